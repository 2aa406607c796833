#pragma once

#include "fakestore/seeded_state.h"

namespace fakestore {

// The online orders of a store, shared by the route families that work on them (the
// order list and detail, order editing, manual orders).
struct OrderRows {
  std::vector<Json>* orders = nullptr;  // newest first
  // Order id -> its digital goods {"ready", "has_digital_items", "entitlements"}; orders
  // without digital goods have no entry.
  std::map<std::string, Json>* digital = nullptr;
};
using OrderRowsFn = std::function<OrderRows(SeededState&, int storeId)>;

// Set by the order routes of a state; read with the state's `mu` held. Rows of a state
// whose orders are not registered are none.
void setOrderRows(const SeededState* state, OrderRowsFn rows);
OrderRows orderRows(SeededState& state, int storeId);

}  // namespace fakestore
