#pragma once

#include <memory>

#include "kit/page.h"

struct StockStats;

// The stock of every variant, with the stock figures, search and scan, status and warehouse
// filters and paging; a row opens the adjustment sheet.
class InventoryScreen : public kit::Page {
    Q_OBJECT
public:
    explicit InventoryScreen(QWidget* parent = nullptr);
    ~InventoryScreen() override;

    // A full load with the current search and filters (the screen also reloads by itself).
    void reload();

private:
    void showFigures(const StockStats& stats);
    struct Impl;
    std::unique_ptr<Impl> d;
};
