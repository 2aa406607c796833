#pragma once

// The inventory screens in a window like the app's, against the seeded fake store with
// its owner signed in to "demo".

#include "support/screen_test.h"
#include "ui/theme.h"

namespace inventory_test {

using api_test::api;
using harness::runTask;
using screen_test::u;

class InventoryTest : public screen_test::ScreenTest {
protected:
    QSize windowSize() const override { return {900, 760}; }
    bool pageUnder() const override { return false; }
};

}  // namespace inventory_test
