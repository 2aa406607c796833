/*
 * Writes the shared request pieces and reads the shared answer shapes for the service classes.
 * Body setters and query builders leave out absent values, and readers pull "data" as an object or
 * as a list of objects. The file also holds the three last-page rules and the recursive flattening
 * of JSON into multipart text fields. The readers throw DecodeError where the shape cannot be used
 * and otherwise fall back to empty or default values.
 */
#include "services/service_common.h"

#include "core/formatters.h"

namespace services {

// A present but empty text is still written, unlike in putIfNotEmpty.
void putIfPresent(Json& body, const char* key, const std::optional<QString>& value) {
    if (value) body[key] = value->toStdString();
}

void putIfNotEmpty(Json& body, const char* key, const QString& value) {
    if (!value.isEmpty()) body[key] = value.toStdString();
}

void putTrimmedIfNotEmpty(Json& body, const char* key, const QString& value) {
    putIfNotEmpty(body, key, value.trimmed());
}

TextFields pageQuery(int page, const QString& perPage) {
    TextFields query;
    query.set(QStringLiteral("page"), QString::number(page));
    query.set(QStringLiteral("per_page"), perPage);
    return query;
}

// An empty text counts as absent, so no key with an empty value is ever sent.
void addFilter(TextFields& query, const QString& key, const std::optional<QString>& value) {
    if (value && !value->isEmpty()) query.set(key, *value);
}

const Json& dataObject(const Json& answer) {
    const Json& data = json::field(answer, "data");
    if (!data.is_object()) throw DecodeError("the answer holds no \"data\" object");
    return data;
}

Json dataObjectOrEmpty(const Json& answer) {
    const Json& data = json::field(answer, "data");
    return data.is_object() ? data : Json::object();
}

std::vector<Json> dataList(const Json& answer) {
    const Json& data = json::field(answer, "data");
    std::vector<Json> items;
    // A null or missing "data" gives an empty list. Elements that are not objects are dropped
    // without error, so [{"id":1}, 2, null] yields one item.
    if (data.is_null()) return items;
    if (!data.is_array()) throw DecodeError("the answer's \"data\" is not a list");
    for (const Json& item : data) {
        if (item.is_object()) items.push_back(item);
    }
    return items;
}

QString messageOr(const Json& answer, const QString& fallback) {
    if (answer.is_object() && answer.contains("message")) return formatters::asString(answer["message"]);
    return fallback;
}

namespace {
// Keeps out-of-range 64-bit figures from wrapping: 3000000000 becomes 2147483647, and very large
// negatives become the int minimum.
int clampToInt(int64_t value) {
    return static_cast<int>(std::clamp<int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}
}  // namespace

int lastPageByMeta(const Json& answer) {
    const Json& meta = json::field(answer, "meta");
    if (!meta.is_object()) return 1;
    return clampToInt(formatters::asInt(json::field(meta, "last_page")));
}

int lastPageByMetaWithFloor(const Json& answer) {
    const int last = lastPageByMeta(answer);
    // Only zero is raised; a negative figure passes through as it is.
    return last == 0 ? 1 : last;
}

int lastPageAtTop(const Json& answer) { return clampToInt(formatters::asInt(json::field(answer, "last_page"))); }

void flattenForMultipart(TextFields& out, const QString& key, const Json& value) {
    // Recursion builds the bracketed keys: under "x", {"a":{"b":[true]}} writes x[a][b][0] = "1".
    // A null at any depth writes nothing, and so does an empty map or list, since its loop never
    // runs.
    if (value.is_null()) return;
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it) {
            flattenForMultipart(out, key + QLatin1Char('[') + QString::fromStdString(it.key()) + QLatin1Char(']'),
                                it.value());
        }
        return;
    }
    if (value.is_array()) {
        for (size_t i = 0; i < value.size(); ++i) {
            flattenForMultipart(out, key + QLatin1Char('[') + QString::number(i) + QLatin1Char(']'), value[i]);
        }
        return;
    }
    if (value.is_boolean()) {
        out.set(key, value.get<bool>() ? QStringLiteral("1") : QStringLiteral("0"));
        return;
    }
    // Texts unchanged, integers in decimal, reals in their shortest form with a point.
    out.set(key, formatters::asString(value));
}


}  // namespace services
