#pragma once

// Orders typed in by the merchant (a WhatsApp or telephone order) and the courier areas
// their delivery is priced by. They join the online orders, so the order list and the
// order detail show them like any other.

#include "fakestore/seeded_state.h"

namespace fakestore {

struct OrderRows {
  std::vector<Json>* orders = nullptr;  // newest first
};
using OrderRowsFn = std::function<OrderRows(SeededState&, int storeId)>;

// Set by the order routes of a state; read with the state's `mu` held. Rows of a state
// whose orders are not registered are none.
void setOrderRows(const SeededState* state, OrderRowsFn rows);
OrderRows orderRows(SeededState& state, int storeId);

// After the orders, the catalogue, the settings and the customers: manual order options and
// creation, and the courier areas.
void registerManualOrderRoutes(Server& server, const StatePtr& state);

}  // namespace fakestore
