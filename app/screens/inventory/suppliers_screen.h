#pragma once

#include <memory>

#include "kit/page.h"

// The store's goods suppliers: add one, delete one after the undo window.
class SuppliersScreen : public kit::Page {
    Q_OBJECT
public:
    explicit SuppliersScreen(QWidget* parent = nullptr);
    ~SuppliersScreen() override;

    void reload();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
