#pragma once

#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "models/stock.h"

// One change of a variant's stock (received, sold or missing, counted, damaged), in a chosen
// warehouse when the store has two or more, or a move to another warehouse. Closes the sheet
// with true after a change.
class AdjustStockSheet : public QWidget {
    Q_OBJECT
public:
    AdjustStockSheet(StockLevel row, std::vector<Warehouse> warehouses, std::optional<QString> warehouseId,
                     QWidget* parent = nullptr);
    ~AdjustStockSheet() override;

private:
    void refresh();
    void choose(const QString& action);
    void step(int delta);
    struct Impl;
    std::unique_ptr<Impl> d;
};
