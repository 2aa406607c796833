#pragma once

#include "fakestore/seeded_state.h"

namespace fakestore {

// The AI tools: product-import jobs that read pictures and posts step by step into
// suggestions (decided, then created as draft products), the connection for outside AI
// clients with its key and pending suggestions, photo restyling jobs with undo, product texts
// and marketing posts. After the catalogue: drafts and restyled pictures land on its rows.
void registerAiToolRoutes(Server& server, const StatePtr& state);

}  // namespace fakestore
