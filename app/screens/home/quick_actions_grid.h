#pragma once

#include <QWidget>

// The dashboard's shortest roads: new product, coupon, manual order and, when the store has
// an address, its storefront.
class QuickActionsGrid : public QWidget {
    Q_OBJECT
public:
    explicit QuickActionsGrid(int columns = 4, QWidget* parent = nullptr);
};
