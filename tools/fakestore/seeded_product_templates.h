#pragma once

#include "fakestore/seeded_state.h"

namespace fakestore {

// After the catalogue: saving, listing and deleting product templates.
void registerProductTemplateRoutes(Server& server, const StatePtr& state);

}  // namespace fakestore
