#pragma once

#include "fakestore/seeded_order_rows.h"

namespace fakestore {

// After the order and catalogue routes: order editing and the order's invoice.
void registerOrderEditRoutes(Server& server, const StatePtr& state);

}  // namespace fakestore
