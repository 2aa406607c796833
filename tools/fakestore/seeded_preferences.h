#pragma once

#include <string>

#include "fakestore/seeded_state.h"

namespace fakestore {

// The notification preferences and the follow card's configuration.
void registerPreferenceRoutes(Server& server, const StatePtr& state);

// The "from" of the last switch-on of an add-on in a store; empty when it was never switched
// on here. Expects the state's mutex to be held.
std::string addonEnabledFrom(const SeededState& state, int storeId, const std::string& key);

}  // namespace fakestore
