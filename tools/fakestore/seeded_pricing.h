#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "fakestore/seeded_state.h"

namespace fakestore {

// The pricing tools of one store: the markup and rounding of purchase-price pricing, the
// sale currency, the bulk changes with what they replaced, and the exchange-rate guard.
struct StorePricing {
  std::optional<double> markup;
  double rounding = 0;
  bool enabled = false;
  std::optional<std::string> saleCurrency;
  std::optional<double> saleRate;
  std::vector<double> roundingSteps{0, 1, 5, 10, 50, 100, 500, 1000};
  Json fx;                 // the guard's "data"; null: no move of the dollar rate
  std::vector<Json> history;  // newest first, each with its "restore" list kept server-side
};

// The pricing state of a store of `state` (created on first use); `mu` must be held.
StorePricing& storePricing(SeededState& state, int storeId);

// After the catalogue: settings, sale currency, bulk preview and change, history, undo, guard.
void registerPricingRoutes(Server& server, const StatePtr& state);

}  // namespace fakestore
