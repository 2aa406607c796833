#pragma once

#include <nlohmann/json.hpp>

#include <QString>

// The one JSON type of the app. Document order matters: the first member of an
// "errors" object is the one shown, and request bodies keep their key order.
using Json = nlohmann::ordered_json;

namespace json {

inline QString toQ(const std::string& s) { return QString::fromStdString(s); }
inline std::string toStd(const QString& s) { return s.toStdString(); }

// The member `key` of `obj`, or a null value when `obj` is not an object or lacks it.
const Json& field(const Json& obj, std::string_view key);

// The deepest nesting of arrays and objects any JSON text may have. Deeper texts are refused
// before parsing: the parsed value would overflow the stack when copied, compared or
// written out.
inline constexpr int kMaxDepth = 512;

// Whether arrays and objects in `text` nest deeper than `limit` (brackets inside strings do
// not count).
bool nestsDeeperThan(std::string_view text, int limit = kMaxDepth);

// Parses text into a Json value; invalid or too deeply nested text gives nullopt rather
// than throwing.
std::optional<Json> tryParse(std::string_view text);

// Parses text into a Json value; throws Json::parse_error for invalid text and for text
// nested deeper than kMaxDepth.
Json parse(std::string_view text);

}  // namespace json
