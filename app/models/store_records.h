#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "models/model_fwd.h"

// A DNS record the merchant must create for a custom domain.
struct DnsRecord {
    QString name;
    QString type;
    QString value;
};

// The state of the store's custom domain.
struct DomainState {
    std::optional<QString> domain;
    std::optional<QString> status;  // "pending_dns", "verified", "live", "failed"
    std::optional<QString> error;
    QString subdomainUrl;
    std::vector<DnsRecord> records;

    // Reads the reply's "data" object when there is one, else the reply itself. A "dns" or
    // "records" of another kind is ignored rather than an error.
    static DomainState fromJson(const Json& j);
    [[nodiscard]] bool hasDomain() const { return domain && !domain->isEmpty(); }
    [[nodiscard]] bool isLive() const { return status == QLatin1String("live"); }
};

// A member of the store's team.
struct TeamUser {
    QString id;
    QString name;
    QString email;
    QString role;  // "owner", "admin", "staff", "cashier", ...
    bool isActive = false;

    static TeamUser fromJson(const Json& j);
    [[nodiscard]] bool isOwner() const { return role == QLatin1String("owner"); }
};

// The home dashboard's counters, all counted by the server.
struct DashboardStats {
    double revenueToday = 0;
    double revenueWeek = 0;
    double revenueMonth = 0;
    int64_t ordersToday = 0;
    int64_t ordersPending = 0;
    int64_t ordersMonth = 0;
    int64_t totalProducts = 0;
    int64_t lowStock = 0;
    int64_t outOfStock = 0;
    int64_t totalCustomers = 0;
    int64_t storeVisits = 0;
    int64_t visitsToday = 0;

    static DashboardStats fromJson(const Json& j);
};

struct ChartPoint {
    QString date;  // the day as the server writes it
    double revenue = 0;

    static ChartPoint fromJson(const Json& j);
};

// Profit and loss totals of a period, as the server computed them.
struct PnlReport {
    double revenue = 0;
    double cogs = 0;
    double expenses = 0;
    double netProfit = 0;

    static PnlReport fromJson(const Json& j);
};

struct TaxReport {
    double totalCollected = 0;
    double taxPayableBalance = 0;

    static TaxReport fromJson(const Json& j);
};
