#pragma once

#include "kit/page.h"

// The entry of the inventory section: one tile per section, each opening its screen.
class InventoryHubScreen : public kit::Page {
    Q_OBJECT
public:
    explicit InventoryHubScreen(QWidget* parent = nullptr);
};
