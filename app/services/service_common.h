#pragma once

#include <QObject>
#include <QString>
#include <optional>
#include <vector>

#include "core/json.h"
#include "core/text_fields.h"
#include "models/decode_error.h"

// What every service class shares: how bodies, queries and paged answers are written
// and read, the decoding error, and the process-wide sales change counter.
namespace services {

// An answer whose shape a service cannot use (a missing "data" object, a list key
// holding something else): the records' own decoding error, so callers catch one type.
// Deliberately not an ApiException.
using DecodeError = ::DecodeError;

// ---- request bodies: optional keys are left out, never sent as null

// Sets key only when value is present.
void putIfPresent(Json& body, const char* key, const std::optional<QString>& value);
// Sets key only when value is not empty.
void putIfNotEmpty(Json& body, const char* key, const QString& value);
// Trims value and sets key only when something remains.
void putTrimmedIfNotEmpty(Json& body, const char* key, const QString& value);

// ---- queries: texts only; optional filters are left out when absent or empty

inline const QString kPageSize20 = QStringLiteral("20");
inline const QString kPageSize50 = QStringLiteral("50");

// {"page": decimal page, "per_page": size}.
TextFields pageQuery(int page, const QString& perPage);
void addFilter(TextFields& query, const QString& key, const std::optional<QString>& value);

// ---- answers

// The answer's "data" object; DecodeError when it is missing or not an object.
const Json& dataObject(const Json& answer);
// The answer's "data" when it is an object, else an empty object.
Json dataObjectOrEmpty(const Json& answer);
// The object elements of the answer's "data" array, in order (none when missing or
// null); DecodeError when "data" holds something other than an array.
std::vector<Json> dataList(const Json& answer);
// The answer's "message" as text when the key is present, else fallback.
QString messageOr(const Json& answer, const QString& fallback);

template <typename T>
std::vector<T> listOf(const Json& answer) {
    std::vector<T> records;
    for (const Json& item : dataList(answer)) records.push_back(T::fromJson(item));
    return records;
}

// ---- paging: the three rules for the number of the last page

// meta.last_page when "meta" is an object (0 when the key is missing), else 1.
int lastPageByMeta(const Json& answer);
// As lastPageByMeta, but 0 becomes 1.
int lastPageByMetaWithFloor(const Json& answer);
// The top-level "last_page" (0 when missing).
int lastPageAtTop(const Json& answer);

template <typename T>
struct Page {
    std::vector<T> items;
    int lastPage = 1;
};

// ---- multipart: structured values as text fields

// Writes value under key: maps as key[name], sequences as key[i], booleans as "1"/"0",
// numbers and texts as text; null writes nothing. A later write of a key replaces it.
void flattenForMultipart(TextFields& out, const QString& key, const Json& value);


}  // namespace services
