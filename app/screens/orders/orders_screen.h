#pragma once

#include <memory>

#include "kit/page.h"

// The store's orders, page after page, by status and search; a selection for changing the
// status of several orders at once, and the spreadsheet export.
class OrdersScreen : public kit::Page {
    Q_OBJECT
public:
    explicit OrdersScreen(const QString& initialStatus = {}, QWidget* parent = nullptr);
    ~OrdersScreen() override;

    // Runs the first-page load again (what a chip, the search and the detail's return do).
    void reload();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
