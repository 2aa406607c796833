#pragma once

#include <QString>
#include <memory>

#include "kit/page.h"

// Changes an order the customer already placed: quantities, prices, lines, delivery data,
// a discount; shows a live estimate, and after saving what changed and the money to
// collect or give back. Closes with whether the save changed the order.
class OrderEditScreen : public kit::Page {
    Q_OBJECT
public:
    explicit OrderEditScreen(const QString& orderId, QWidget* parent = nullptr);
    ~OrderEditScreen() override;

    // Something typed or chosen differs from what was loaded (and no result is shown).
    bool isDirty() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
