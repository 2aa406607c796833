/*
 * Reads traffic reports, live visitors, store links and referral settings out of parsed JSON,
 * tolerating missing or mistyped fields. TrafficReport and StoreLink keep the whole object and
 * convert a field on each accessor call through json::field and the formatters helpers.
 * TrafficSource, LiveVisitors and ReferralProgram copy their fields once in fromJson. Nested
 * sections are reached through objectAt, so a missing or non-object "totals", "peak" or "searches"
 * reads like an empty object. StoreLink::url builds the public link with a local query encoder,
 * and traffic_labels maps source keys to display names.
 */
#include "models/traffic_records.h"

#include <QHash>

#include "core/formatters.h"

namespace {

// The empty fallback is a function-local static because the result is a reference: a temporary
// returned here would dangle once the call ends.
const Json& objectAt(const Json& obj, std::string_view key) {
    static const Json kEmpty = Json::object();
    const Json& v = json::field(obj, key);
    return v.is_object() ? v : kEmpty;
}

std::vector<int64_t> intList(const Json& v, size_t fallbackSize) {
    // A non-array gives fallbackSize zeros (7 for weekdays, 24 for hours) so callers can index
    // every slot. An array is kept at its own length, longer or shorter than that.
    if (!v.is_array()) return std::vector<int64_t>(fallbackSize, 0);
    std::vector<int64_t> out;
    out.reserve(v.size());
    for (const Json& e : v) out.push_back(formatters::asInt(e));
    return out;
}

// Null is none; any other value goes through asInt and is narrowed to int.
std::optional<int> optionalInt(const Json& v) {
    if (v.is_null()) return std::nullopt;
    return static_cast<int>(formatters::asInt(v));
}

// Letters, digits and "-._~" stay, a space becomes "+", the rest is percent-encoded.
QString queryComponent(const QString& text) {
    QString out;
    // Works on the UTF-8 bytes, so a character outside ASCII becomes one escape per byte.
    for (const char c : text.toUtf8()) {
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-' || u == '.' ||
            u == '_' || u == '~') {
            out += QLatin1Char(c);
        } else if (u == ' ') {
            out += QLatin1Char('+');
        } else {
            // The hex digits are padded and upper-cased: byte 10 gives "a", then "0A", so the
            // output is "%0A".
            out += QLatin1Char('%') + QString::number(static_cast<uint>(u), 16).rightJustified(2, QLatin1Char('0')).toUpper();
        }
    }
    return out;
}

}  // namespace

TrafficSource TrafficSource::fromJson(const Json& j) {
    return {formatters::asString(json::field(j, "source")), formatters::asInt(json::field(j, "visits")),
            formatters::asInt(json::field(j, "orders")), formatters::asDouble(json::field(j, "revenue"))};
}

// These return references into data_ or the static empty object, valid while the report itself
// lives.
const Json& TrafficReport::totals() const { return objectAt(data_, "totals"); }
const Json& TrafficReport::peak() const { return objectAt(data_, "peak"); }
const Json& TrafficReport::searches() const { return objectAt(data_, "searches"); }

int64_t TrafficReport::visits() const { return formatters::asInt(json::field(totals(), "visits")); }
int64_t TrafficReport::visitors() const { return formatters::asInt(json::field(totals(), "visitors")); }
int64_t TrafficReport::orders() const { return formatters::asInt(json::field(totals(), "orders")); }
double TrafficReport::revenue() const { return formatters::asDouble(json::field(totals(), "revenue")); }

std::optional<double> TrafficReport::conversion() const {
    const Json& v = json::field(totals(), "conversion");
    if (v.is_null()) return std::nullopt;
    return formatters::asDouble(v);
}

std::vector<TrafficSource> TrafficReport::sources() const {
    std::vector<TrafficSource> out;
    const Json& list = json::field(data_, "sources");
    // A non-array gives an empty list, and non-object elements are skipped, so positions need not
    // match the server's array.
    if (!list.is_array()) return out;
    for (const Json& e : list)
        if (e.is_object()) out.push_back(TrafficSource::fromJson(e));
    return out;
}

// Returned by value, so a caller's edits never reach data_.
Json TrafficReport::funnel() const { return objectAt(data_, "funnel"); }

int64_t TrafficReport::searchTotal() const { return formatters::asInt(json::field(searches(), "total")); }

std::vector<SearchTerm> TrafficReport::terms() const {
    std::vector<SearchTerm> out;
    // Terms come from the "missing" list under "searches", each read as its "term" and count "n".
    const Json& list = json::field(searches(), "missing");
    if (!list.is_array()) return out;
    for (const Json& e : list)
        if (e.is_object())
            out.push_back({formatters::asString(json::field(e, "term")), formatters::asInt(json::field(e, "n"))});
    return out;
}

std::optional<int> TrafficReport::busiestDay() const { return optionalInt(json::field(peak(), "busiest_day")); }
std::optional<int> TrafficReport::busiestHour() const { return optionalInt(json::field(peak(), "busiest_hour")); }
std::vector<int64_t> TrafficReport::weekdays() const { return intList(json::field(peak(), "weekdays"), 7); }
std::vector<int64_t> TrafficReport::hours() const { return intList(json::field(peak(), "hours"), 24); }

LiveVisitors LiveVisitors::fromJson(const Json& j) {
    LiveVisitors live;
    live.count = formatters::asInt(json::field(j, "count"));
    live.inCart = formatters::asInt(json::field(j, "in_cart"));
    const Json& pages = json::field(j, "pages");
    if (pages.is_array()) {
        for (const Json& p : pages) {
            if (!p.is_object()) continue;
            const Json& path = json::field(p, "path");
            // A null path is shown as the root "/".
            live.pages.push_back({path.is_null() ? QStringLiteral("/") : formatters::asString(path),
                                  formatters::asInt(json::field(p, "n"))});
        }
    }
    const Json& sources = json::field(j, "sources");
    // One pair per key, in the order items() yields them; a non-object leaves the list empty.
    if (sources.is_object())
        for (const auto& [key, value] : sources.items())
            live.sources.emplace_back(QString::fromStdString(key), formatters::asInt(value));
    return live;
}

QString StoreLink::id() const { return formatters::asString(json::field(data_, "id")); }
QString StoreLink::code() const { return formatters::asString(json::field(data_, "code")); }

std::optional<QString> StoreLink::targetPath() const {
    const Json& v = json::field(data_, "target_path");
    if (v.is_null()) return std::nullopt;
    return formatters::asString(v);
}

Json StoreLink::stats() const { return objectAt(data_, "stats"); }

QString StoreLink::url(const QString& storeUrl) const {
    QString base = storeUrl;
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    const std::optional<QString> target = targetPath();
    const QString path = target && target->startsWith(QLatin1Char('/')) ? *target : QStringLiteral("/");
    // A path that already carries a query gets "&", so "l" is added as a further parameter.
    const QString separator = path.contains(QLatin1Char('?')) ? QStringLiteral("&") : QStringLiteral("?");
    return base + path + separator + QStringLiteral("l=") + queryComponent(code());
}

ReferralProgram ReferralProgram::fromJson(const Json& j) {
    ReferralProgram p;
    const Json& enabled = json::field(j, "welcome_enabled");
    // Only a real JSON true enables it; a string "true" or the number 1 reads as false.
    p.welcomeEnabled = enabled.is_boolean() && enabled.get<bool>();
    const Json& type = json::field(j, "type");
    // Anything but the exact string "fixed", including a missing or non-string type, becomes
    // "percent".
    p.type = type.is_string() && type.get<std::string>() == "fixed" ? QStringLiteral("fixed") : QStringLiteral("percent");
    p.value = formatters::asDouble(json::field(j, "value"));
    p.minOrder = formatters::asDouble(json::field(j, "min_order"));
    return p;
}

Json ReferralProgram::toJson() const {
    // Writes the same four keys fromJson reads, with type already narrowed to "percent" or
    // "fixed".
    return {{"welcome_enabled", welcomeEnabled}, {"type", type.toStdString()}, {"value", value}, {"min_order", minOrder}};
}

QString traffic_labels::label(const QString& key) {
    // Built once, on the first call, and shared by later calls.
    static const QHash<QString, QString> labels = {
        {QStringLiteral("instagram"), QStringLiteral("إنستغرام")},
        {QStringLiteral("facebook"), QStringLiteral("فيسبوك")},
        {QStringLiteral("whatsapp"), QStringLiteral("واتساب")},
        {QStringLiteral("google"), QStringLiteral("غوغل")},
        {QStringLiteral("tiktok"), QStringLiteral("تيك توك")},
        {QStringLiteral("telegram"), QStringLiteral("تلغرام")},
        {QStringLiteral("youtube"), QStringLiteral("يوتيوب")},
        {QStringLiteral("snapchat"), QStringLiteral("سناب شات")},
        {QStringLiteral("twitter"), QStringLiteral("إكس (تويتر)")},
        {QStringLiteral("search"), QStringLiteral("محركات بحث أخرى")},
        {QStringLiteral("ai"), QStringLiteral("ChatGPT ومساعدات الذكاء")},
        {QStringLiteral("referral"), QStringLiteral("روابط الإحالة")},
        {QStringLiteral("link"), QStringLiteral("روابط متتبَّعة")},
        {QStringLiteral("other"), QStringLiteral("مواقع أخرى")},
        {QStringLiteral("direct"), QStringLiteral("مباشر")},
        {QStringLiteral("untracked"), QStringLiteral("قبل التتبّع")},
    };
    return labels.value(key, key);
}
