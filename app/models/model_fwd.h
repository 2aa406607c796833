#pragma once

// The JSON type for record headers that only pass it by reference; see core/json.h.
#include <nlohmann/json_fwd.hpp>

using Json = nlohmann::ordered_json;
