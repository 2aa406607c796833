#pragma once

#include <memory>

#include "kit/page.h"

// Goods sent back to a supplier outside any purchase order: supplier, warehouse, settlement,
// and products searched in that warehouse with a quantity and a return price each. Closes
// with true once recorded.
class SupplierReturnScreen : public kit::Page {
    Q_OBJECT
public:
    explicit SupplierReturnScreen(QWidget* parent = nullptr);
    ~SupplierReturnScreen() override;

private:
    void chooseWarehouse(int index);
    void onSearch(const QString& text);
    void runSearch();
    void showResults();
    void refresh();
    struct Impl;
    std::unique_ptr<Impl> d;
};
