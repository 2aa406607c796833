#pragma once

// The seeded store's books, for the route families whose events post automatic entries.

#include <string>

namespace fakestore {

struct SeededState;
struct StoreRecord;

namespace books {

// Posts the automatic entry of goods received on a purchase order (stock against the
// supplier's payable), when the store's accounting is switched on. Expects `mu` held.
void postPurchaseReceipt(SeededState& st, const StoreRecord& store, const std::string& orderId,
                         const std::string& orderNumber, double value);

// Cash paid out of a shift's drawer for expenses. Expects `mu` held.
double drawerExpensesIn(SeededState& st, const StoreRecord& store, const std::string& sessionId);

}  // namespace books

}  // namespace fakestore
