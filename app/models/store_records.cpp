/*
 * Turns server replies into the store's plain records. Each fromJson reads its keys by name
 * through the model_util readers and fills its struct in one pass. DomainState alone also looks
 * inside a "data" object and collects the DNS records the merchant must create.
 */
#include "models/store_records.h"

#include "models/model_util.h"

using namespace model_util;

DomainState DomainState::fromJson(const Json& j) {
    const Json& data = json::field(j, "data");
    // A reply whose "data" is missing or is not an object is read at its top level. Wrapped and
    // bare replies therefore both work.
    const Json& src = data.is_object() ? data : j;
    DomainState d;
    d.domain = nonEmptyText(src, "domain");
    d.status = nonEmptyText(src, "status");
    d.error = nonEmptyText(src, "error");
    d.subdomainUrl = text(src, "subdomain_url");
    // Any "records" that is not an array gives no records. An entry that is not an object is
    // skipped on its own, so one bad entry does not drop the rest.
    const Json& records = json::field(json::field(src, "dns"), "records");
    if (records.is_array()) {
        for (const Json& r : records)
            if (r.is_object())
                d.records.push_back({text(r, "name"), text(r, "type"), text(r, "value")});
    }
    return d;
}

TeamUser TeamUser::fromJson(const Json& j) {
    // The braced values follow TeamUser's field order: id, name, email, role, isActive. Reordering
    // the struct's fields would silently swap values here.
    return {text(j, "id"), text(j, "name"), text(j, "email"), text(j, "role"),
            flag(j, "is_active")};
}

DashboardStats DashboardStats::fromJson(const Json& j) {
    DashboardStats s;
    s.revenueToday = real(j, "revenue_today");
    s.revenueWeek = real(j, "revenue_week");
    s.revenueMonth = real(j, "revenue_month");
    s.ordersToday = integer(j, "orders_today");
    s.ordersPending = integer(j, "orders_pending");
    s.ordersMonth = integer(j, "orders_month");
    s.totalProducts = integer(j, "total_products");
    s.lowStock = integer(j, "low_stock");
    s.outOfStock = integer(j, "out_of_stock");
    s.totalCustomers = integer(j, "total_customers");
    s.storeVisits = integer(j, "store_visits");
    s.visitsToday = integer(j, "visits_today");
    return s;
}

ChartPoint ChartPoint::fromJson(const Json& j) {
    // Positional, like the two readers below: the values must stay in the struct's field order.
    return {text(j, "date"), real(j, "revenue")};
}

PnlReport PnlReport::fromJson(const Json& j) {
    // The order is revenue, cogs, expenses, net_profit, matching PnlReport's declaration.
    return {real(j, "revenue"), real(j, "cogs"), real(j, "expenses"), real(j, "net_profit")};
}

TaxReport TaxReport::fromJson(const Json& j) {
    return {real(j, "total_collected"), real(j, "tax_payable_balance")};
}
