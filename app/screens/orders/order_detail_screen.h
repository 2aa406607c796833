#pragma once

#include <memory>

#include "kit/page.h"

// One order in full: its header, the allowed status moves, the customer with the ways to
// reach them, shipping, payment checks, lines and totals, notes, and the self-loading
// sections below.
class OrderDetailScreen : public kit::Page {
    Q_OBJECT
public:
    explicit OrderDetailScreen(const QString& id, QWidget* parent = nullptr);
    ~OrderDetailScreen() override;

    // Loads the order again and redraws it (the skeleton shows meanwhile).
    void reload();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
