#pragma once

// Orders typed in by the merchant (a WhatsApp or telephone order) and the courier areas
// their delivery is priced by. They join the online orders, so the order list and the
// order detail show them like any other.

#include "fakestore/seeded_order_rows.h"

namespace fakestore {

// After the orders, the catalogue, the settings and the customers: manual order options and
// creation, and the courier areas.
void registerManualOrderRoutes(Server& server, const StatePtr& state);

}  // namespace fakestore
