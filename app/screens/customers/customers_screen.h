#pragma once

#include <memory>

#include "kit/page.h"

// The store's customers: search on Enter, city / repeat-buyer / sort chips, endless pages,
// a detail sheet per customer, spreadsheet export and CSV import.
class CustomersScreen : public kit::Page {
    Q_OBJECT
public:
    explicit CustomersScreen(QWidget* parent = nullptr);
    ~CustomersScreen() override;

    // Reloads from the first page.
    void reload();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
