#pragma once

// The customer-side screens in a window like the app's, against the seeded fake store with
// its owner signed in to "demo".

#include "fakestore/seeded_customers.h"
#include "support/screen_test.h"
#include "ui/theme.h"

namespace customers_test {

using api_test::api;
using harness::runTask;
using screen_test::u;

class CustomersTest : public screen_test::ScreenTest {
protected:
    QSize windowSize() const override { return {900, 760}; }
    bool pageUnder() const override { return false; }

    void edit(const std::function<void(fakestore::customers::Area&)>& fn) {
        fakestore::customers::edit(store->state(), "demo", fn);
    }
};

}  // namespace customers_test
