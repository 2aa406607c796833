#include "core/json.h"

namespace json {

const Json& field(const Json& obj, std::string_view key) {
    static const Json kNull;
    if (!obj.is_object()) return kNull;
    auto it = obj.find(std::string(key));
    return it == obj.end() ? kNull : *it;
}

std::optional<Json> tryParse(std::string_view text) {
    Json j = Json::parse(text.begin(), text.end(), nullptr, false);
    if (j.is_discarded()) return std::nullopt;
    return j;
}

}  // namespace json
