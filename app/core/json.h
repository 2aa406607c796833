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

// Parses text into a Json value; invalid text gives nullopt rather than throwing.
std::optional<Json> tryParse(std::string_view text);

}  // namespace json
