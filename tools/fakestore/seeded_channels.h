#pragma once

#include "fakestore/seeded_state.h"

namespace fakestore {

// The online payment gateways (descriptors with masked stored secrets), the store's own
// domain with its DNS records, and the team's accounts with their roles. After the team
// routes: the accounts here replace that family's simpler list.
void registerChannelRoutes(Server& server, const StatePtr& state);

}  // namespace fakestore
