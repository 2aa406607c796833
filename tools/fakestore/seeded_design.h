#pragma once

#include "fakestore/seeded_state.h"

namespace fakestore {

// The design keys a seeded store starts with (theme, colours, header and footer, the
// announcement bar, page settings and a few home sections), merged into its settings.
Json seededDesignKeys();

// The theme screenshots of the service's web host ("/themes/{key}.webp"), served without
// any sign-in like the real ones.
void registerDesignRoutes(Server& server, const StatePtr& state);

}  // namespace fakestore
