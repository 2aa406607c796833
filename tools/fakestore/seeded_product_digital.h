#pragma once

#include "fakestore/seeded_state.h"

namespace fakestore {

// After the product editor's routes: a stored variant's own picture, and a product's
// digital delivery setup (kind, files, codes).
void registerProductDigitalRoutes(Server& server, const StatePtr& state);

}  // namespace fakestore
