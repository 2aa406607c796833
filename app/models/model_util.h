#pragma once

// Readers shared by the record factories. Every reader takes the object and a key and never
// fails on a missing or null member; the "strict" ones throw DecodeError for a value of the
// wrong kind. Only the record sources include this header.

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/formatters.h"
#include "core/json.h"
#include "models/decode_error.h"

namespace model_util {

// Text: "" for missing or null, else the value's text form.
inline QString text(const Json& o, std::string_view key) {
    return formatters::asString(json::field(o, key));
}

// Text with a default: the default replaces an empty text.
QString textOr(const Json& o, std::string_view key, const QString& fallback);

// Text or absent: absent for missing or null, else the value's text form ("" included).
std::optional<QString> optText(const Json& o, std::string_view key);

// Non-empty text or absent, lenient: any value's text form, absent when that is empty.
std::optional<QString> nonEmptyText(const Json& o, std::string_view key);

// Non-empty text or absent, strict: the value must be a JSON text or null.
std::optional<QString> strictNonEmptyText(const Json& o, std::string_view key);

inline int64_t integer(const Json& o, std::string_view key) {
    return formatters::asInt(json::field(o, key));
}
std::optional<int64_t> optInteger(const Json& o, std::string_view key);

inline double real(const Json& o, std::string_view key) {
    return formatters::asDouble(json::field(o, key));
}
std::optional<double> optReal(const Json& o, std::string_view key);

// Number or absent, strict: the value must be a JSON number (a numeric text is refused).
std::optional<double> strictNumber(const Json& o, std::string_view key);

// Flag: true only for the JSON boolean true.
inline bool flag(const Json& o, std::string_view key) {
    const Json& v = json::field(o, key);
    return v.is_boolean() && v.get<bool>();
}

// Flag, default on: false only for the JSON boolean false.
inline bool flagOn(const Json& o, std::string_view key) {
    const Json& v = json::field(o, key);
    return !(v.is_boolean() && !v.get<bool>());
}

// Present and not null.
inline bool present(const Json& o, std::string_view key) {
    return !json::field(o, key).is_null();
}

// Object, strict: the member when it is an object, an empty object for missing or null.
const Json& strictObject(const Json& o, std::string_view key);

// The member when it is an object, else an empty object (never fails).
const Json& objectOrEmpty(const Json& o, std::string_view key);

// The list under `key`: an array, or empty for missing and null; anything else throws.
const Json& strictArray(const Json& o, std::string_view key);

// Decodes the JSON-object elements of the list under `key`, in order; others are skipped.
template <typename T, typename Decode>
std::vector<T> objectList(const Json& o, std::string_view key, Decode decode) {
    const Json& arr = strictArray(o, key);
    std::vector<T> out;
    out.reserve(arr.size());
    for (const Json& e : arr)
        if (e.is_object()) out.push_back(decode(e));
    return out;
}

template <typename T>
std::vector<T> objectList(const Json& o, std::string_view key) {
    return objectList<T>(o, key, &T::fromJson);
}

// Time or absent: a non-empty ISO-8601 text in local time (Fmt::tryDate).
inline std::optional<QDateTime> time(const Json& o, std::string_view key) {
    return Fmt::tryDate(json::field(o, key));
}

// Rounds to `decimals` places, halves away from zero.
double roundTo(double v, int decimals);

// The display name of a stock line from its "variant" object and that object's "product":
// the product name alone for a default variant, "product — variant" otherwise.
QString variantDisplayName(const Json& line);

}  // namespace model_util
