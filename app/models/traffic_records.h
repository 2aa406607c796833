#pragma once

#include <QString>
#include <optional>
#include <utility>
#include <vector>

#include "core/json.h"

// One row of a traffic report's sources.
struct TrafficSource {
    QString source;
    int64_t visits = 0;
    int64_t orders = 0;
    double revenue = 0;

    static TrafficSource fromJson(const Json& j);
};

struct SearchTerm {
    QString term;
    int64_t n = 0;
};

// A traffic report over a period; keeps the whole answer and reads it on demand, leniently.
class TrafficReport {
public:
    TrafficReport() = default;
    explicit TrafficReport(Json data) : data_(std::move(data)) {}

    int64_t visits() const;
    int64_t visitors() const;
    int64_t orders() const;
    double revenue() const;
    // Only a missing or null value is none; anything else is read as a number.
    std::optional<double> conversion() const;
    std::vector<TrafficSource> sources() const;
    // The "funnel" object as it came ("visits", "viewed", "cart", "checkout", "ordered").
    Json funnel() const;
    int64_t searchTotal() const;
    std::vector<SearchTerm> terms() const;
    std::optional<int> busiestDay() const;
    std::optional<int> busiestHour() const;
    // Indexed from Sunday; seven zeros when absent.
    std::vector<int64_t> weekdays() const;
    // Indexed from hour 0; twenty-four zeros when absent.
    std::vector<int64_t> hours() const;

    const Json& data() const { return data_; }

private:
    const Json& totals() const;
    const Json& peak() const;
    const Json& searches() const;

    Json data_ = Json::object();
};

struct LivePage {
    QString path;
    int64_t n = 0;
};

// Who is on the storefront at this moment.
struct LiveVisitors {
    int64_t count = 0;
    int64_t inCart = 0;
    std::vector<LivePage> pages;
    std::vector<std::pair<QString, int64_t>> sources;  // in the server's order

    static LiveVisitors fromJson(const Json& j);
};

// A tracked or referral link as the API gave it.
class StoreLink {
public:
    StoreLink() = default;
    explicit StoreLink(Json data) : data_(std::move(data)) {}

    QString id() const;
    QString code() const;
    std::optional<QString> targetPath() const;
    // The "stats" object, empty when absent.
    Json stats() const;
    // The public address: the store URL without trailing slashes, the target path when it
    // starts with "/" (else "/"), then "?" or "&" and "l=" with the code query-encoded.
    QString url(const QString& storeUrl) const;

    const Json& data() const { return data_; }

private:
    Json data_ = Json::object();
};

// The referral programme's welcome discount; edited in place before it is saved.
struct ReferralProgram {
    bool welcomeEnabled = false;
    QString type = QStringLiteral("percent");  // "percent" or "fixed"
    double value = 0;
    double minOrder = 0;

    static ReferralProgram fromJson(const Json& j);
    Json toJson() const;
};

namespace traffic_labels {
// The display name of a source or channel key; an unknown key is shown as itself.
QString label(const QString& key);
}  // namespace traffic_labels
