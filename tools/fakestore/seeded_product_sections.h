#pragma once

#include "fakestore/seeded_state.h"

namespace fakestore {

// After the product editor's routes: what the sections of the product forms read.
void registerProductSectionRoutes(Server& server, const StatePtr& state);

}  // namespace fakestore
