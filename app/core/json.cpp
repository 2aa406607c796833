/*
 * Reads object members leniently and parses JSON text behind a nesting check. Both parsers first
 * scan the raw text with nestsDeeperThan and only then hand it to nlohmann's parser: tryParse
 * turns a refusal into nullopt, parse turns it into a parse_error.
 */
#include "core/json.h"

namespace json {

const Json& field(const Json& obj, std::string_view key) {
    // A static null lets a missing member be returned by reference without a dangling temporary.
    static const Json kNull;
    if (!obj.is_object()) return kNull;
    auto it = obj.find(std::string(key));
    return it == obj.end() ? kNull : *it;
}

bool nestsDeeperThan(std::string_view text, int limit) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string.
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        switch (c) {
            case '"':
                inString = true;
                break;
            case '[':
            case '{':
                // Only an opening bracket is checked: with limit 2, "[[[" returns true at its
                // third bracket.
                if (++depth > limit) return true;
                break;
            case ']':
            case '}':
                --depth;
                break;
            default:
                break;
        }
    }
    return false;
}

std::optional<Json> tryParse(std::string_view text) {
    if (nestsDeeperThan(text)) return std::nullopt;
    // With exceptions off, invalid text yields a discarded value instead of throwing.
    Json j = Json::parse(text.begin(), text.end(), nullptr, false);
    if (j.is_discarded()) return std::nullopt;
    return j;
}

Json parse(std::string_view text) {
    if (nestsDeeperThan(text)) {
        throw Json::parse_error::create(
            101, 0, "nesting deeper than " + std::to_string(kMaxDepth) + " levels", static_cast<const Json*>(nullptr));
    }
    return Json::parse(text.begin(), text.end());
}

}  // namespace json
