/*
 * Implements the shared JSON readers. The lenient readers convert whatever value they find through
 * formatters. The strict readers check the JSON kind and throw DecodeError through fail, naming
 * the key and the kind they expected. The object and list readers return references to
 * function-static empties when nothing fits, so callers may keep the returned reference. roundTo
 * and variantDisplayName are small helpers for the record factories.
 */
#include "models/model_util.h"

#include <cmath>
#include <string>

namespace model_util {

namespace {

[[noreturn]] void fail(std::string_view key, const char* expected) {
    // For example, key "order" with "an object or null" gives the message "order" must be an
    // object or null, with the key in quotes.
    throw DecodeError("\"" + std::string(key) + "\" must be " + expected);
}

const Json& emptyObject() {
    // Being static, the empty value outlives the call, so the reference handed back stays valid.
    static const Json kEmpty = Json::object();
    return kEmpty;
}

const Json& emptyArray() {
    static const Json kEmpty = Json::array();
    return kEmpty;
}

}  // namespace

QString textOr(const Json& o, std::string_view key, const QString& fallback) {
    QString s = text(o, key);
    // Text of only spaces is not empty, so it is returned instead of the fallback.
    return s.isEmpty() ? fallback : s;
}

std::optional<QString> optText(const Json& o, std::string_view key) {
    const Json& v = json::field(o, key);
    if (v.is_null()) return std::nullopt;
    // Unlike nonEmptyText, an empty text stays present here.
    return formatters::asString(v);
}

std::optional<QString> nonEmptyText(const Json& o, std::string_view key) {
    QString s = text(o, key);
    if (s.isEmpty()) return std::nullopt;
    return s;
}

std::optional<QString> strictNonEmptyText(const Json& o, std::string_view key) {
    const Json& v = json::field(o, key);
    if (v.is_null()) return std::nullopt;
    if (!v.is_string()) fail(key, "a text or null");
    // get_ref reads the stored string in place; it is valid only because is_string was checked
    // just above.
    const auto& s = v.get_ref<const std::string&>();
    if (s.empty()) return std::nullopt;
    return QString::fromStdString(s);
}

std::optional<int64_t> optInteger(const Json& o, std::string_view key) {
    const Json& v = json::field(o, key);
    if (v.is_null()) return std::nullopt;
    return formatters::asInt(v);
}

std::optional<double> optReal(const Json& o, std::string_view key) {
    const Json& v = json::field(o, key);
    if (v.is_null()) return std::nullopt;
    return formatters::asDouble(v);
}

std::optional<double> strictNumber(const Json& o, std::string_view key) {
    const Json& v = json::field(o, key);
    if (v.is_null()) return std::nullopt;
    if (!v.is_number()) fail(key, "a number or null");
    // get<double> accepts integer and floating JSON numbers alike.
    return v.get<double>();
}

const Json& strictObject(const Json& o, std::string_view key) {
    const Json& v = json::field(o, key);
    // Missing and null both yield the shared empty object, so reads from it give their defaults.
    if (v.is_null()) return emptyObject();
    if (!v.is_object()) fail(key, "an object or null");
    return v;
}

const Json& objectOrEmpty(const Json& o, std::string_view key) {
    const Json& v = json::field(o, key);
    return v.is_object() ? v : emptyObject();
}

const Json& strictArray(const Json& o, std::string_view key) {
    const Json& v = json::field(o, key);
    if (v.is_null()) return emptyArray();
    if (!v.is_array()) fail(key, "a list or null");
    return v;
}

double roundTo(double v, int decimals) {
    const double scale = std::pow(10.0, decimals);
    // std::round sends halves away from zero. For example, roundTo(1.25, 1) scales to 12.5, rounds
    // to 13 and gives 1.3.
    return std::round(v * scale) / scale;
}

QString variantDisplayName(const Json& line) {
    const Json& variant = objectOrEmpty(line, "variant");
    const Json& product = objectOrEmpty(variant, "product");
    const QString p = text(product, "name");
    const QString v = text(variant, "name");
    // Without a product name, the variant name stands alone; a fixed placeholder is used when both
    // names are empty.
    if (p.isEmpty()) return v.isEmpty() ? QStringLiteral("منتج") : v;
    const QString trimmed = v.trimmed();
    // The default-variant check uses the trimmed name, but the combined form keeps the variant
    // name untrimmed.
    if (v.isEmpty() || trimmed == QLatin1String("Default") || trimmed == QStringLiteral("افتراضي"))
        return p;
    return p + QStringLiteral(" — ") + v;
}

}  // namespace model_util
