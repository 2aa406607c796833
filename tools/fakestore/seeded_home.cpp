// Store API: the home dashboard's snapshot (figures, the last seven days, the latest orders)
// and the store's achievements; and the service's news feed from its main web site. The figures
// are counted from the store's data at each request, by the store's clock, so what the merchant
// does shows in them.

#include <chrono>

#include "fakestore/seeded_catalog_rows.h"
#include "fakestore/seeded_customers.h"
#include "fakestore/seeded_order_rows.h"
#include "fakestore/seeded_pos_data.h"
#include "fakestore/seeded_state.h"

namespace fakestore {

namespace {

using WallClock = std::chrono::system_clock;
using Days = std::chrono::days;

Days dayOf(WallClock::time_point at) { return std::chrono::floor<Days>(at).time_since_epoch(); }

// Noon of a day, as the chart's points are dated.
std::string noonOf(Days day) { return isoUtc(WallClock::time_point(day) + std::chrono::hours(12)); }

bool sameMonth(Days a, Days b) {
  const std::chrono::year_month_day x{std::chrono::sys_days(a)}, y{std::chrono::sys_days(b)};
  return x.year() == y.year() && x.month() == y.month();
}

// Money that came in, by the day it came in: online orders that were not cancelled or
// refunded, and the counter's sales that were not voided, less what was handed back.
std::vector<std::pair<Days, double>> takings(SeededState& st, const StoreRecord& store, const std::vector<Json>& orders) {
  std::vector<std::pair<Days, double>> out;
  for (const Json& o : orders) {
    const std::string status = textField(o, "status");
    if (status == "cancelled" || status == "refunded") continue;
    const auto at = parseIsoUtc(textField(o, "created_at"));
    if (at && member(o, "total").is_number()) out.emplace_back(dayOf(*at), o["total"].get<double>());
  }
  if (st.pos) {
    for (const posdb::Sale& sale : posdb::storeFor(st, store).sales) {
      if (sale.status == "voided") continue;
      if (const auto at = parseIsoUtc(sale.soldAt)) out.emplace_back(dayOf(*at), sale.total - sale.refunded);
    }
  }
  return out;
}

// The home figures counted from the store's own orders, sales, catalogue and customers.
Response stats(SeededState& st, const Caller& who, const Request&) {
  const int storeId = who.store->id;
  static const std::vector<Json> kNone;
  const OrderRows orderRowsOf = orderRows(st, storeId);
  const std::vector<Json>& orders = orderRowsOf.orders ? *orderRowsOf.orders : kNone;
  const CatalogRows catalog = catalogRows(st, storeId);
  const std::vector<Json>& products = catalog.products ? *catalog.products : kNone;
  const Days today = dayOf(st.wallNow());

  double revenueToday = 0, revenueWeek = 0, revenueMonth = 0;
  double byDay[7] = {};
  for (const auto& [day, amount] : takings(st, *who.store, orders)) {
    const auto back = (today - day).count();
    if (back == 0) revenueToday += amount;
    if (back >= 0 && back < 7) {
      revenueWeek += amount;
      byDay[6 - back] += amount;
    }
    if (back >= 0 && sameMonth(day, today)) revenueMonth += amount;
  }
  int ordersToday = 0, ordersMonth = 0, ordersPending = 0;
  for (const Json& o : orders) {
    if (textField(o, "status") == "pending") ++ordersPending;
    const auto at = parseIsoUtc(textField(o, "created_at"));
    if (!at || dayOf(*at) > today) continue;
    if (dayOf(*at) == today) ++ordersToday;
    if (sameMonth(dayOf(*at), today)) ++ordersMonth;
  }
  // Stock is counted where it is tracked, with the warehouse's threshold of a low level.
  int lowStock = 0, outOfStock = 0;
  for (const Json& p : products) {
    if (member(p, "track_inventory") == Json(false) || member(p, "is_bundle") == Json(true)) continue;
    const Json& stock = member(p, "total_stock");
    const long long n = stock.is_number() ? stock.get<long long>() : 0;
    if (n <= 0) ++outOfStock;
    else if (n <= 3) ++lowStock;
  }

  Json chart = Json::array();
  for (int i = 0; i < 7; ++i) chart.push_back({{"date", noonOf(today - Days(6 - i))}, {"revenue", byDay[i]}});
  Json recent = Json::array();
  for (size_t i = 0; i < orders.size() && i < 7; ++i) {
    Json row = Json::object();
    for (const char* key : {"id", "number", "customer", "total", "status", "created_at"}) row[key] = member(orders[i], key);
    row["id"] = textOf(row["id"]);
    recent.push_back(row);
  }
  return Response::json({{"stats",
                          {{"revenue_today", revenueToday},
                           {"revenue_week", revenueWeek},
                           {"revenue_month", revenueMonth},
                           {"orders_today", ordersToday},
                           {"orders_pending", ordersPending},
                           {"orders_month", ordersMonth},
                           {"total_products", products.size()},
                           {"low_stock", lowStock},
                           {"out_of_stock", outOfStock},
                           {"total_customers", customers::heldArea(st, storeId).customers.size()},
                           // Visits come from the storefront, which this double does not serve.
                           {"store_visits", 842},
                           {"visits_today", 26}}},
                         {"chart_data", chart},
                         {"recent_orders", recent}});
}

Response achievements(SeededState&, const Caller&, const Request&) {
  return Response::json(Json::parse(R"({
    "reward": {"unlocked": false, "label": "شهر مجاني"},
    "tiers": [
      {"label": "البداية", "items": [
        {"key": "setup", "title": "جهّز متجرك", "icon": "settings", "done": true},
        {"key": "share", "title": "شارك رابطك", "icon": "share", "done": true},
        {"key": "first_order", "title": "أوّل طلب", "icon": "bag", "done": true}]},
      {"label": "النمو", "reward": "gift", "items": [
        {"key": "orders_10", "title": "10 طلبات", "icon": "bag", "done": true, "current": 10, "target": 10},
        {"key": "visits_500", "title": "500 زيارة", "icon": "eye", "done": false, "current": 342, "target": 500}]}]})"));
}

// The service's news for its merchants, as its main web site publishes it: one feed, newest
// first, read without a session or store headers.
Json newsFeed() {
  return Json::parse(R"({"items": [
    {"slug": "global-search", "date": "2026-12-10", "kind": "feature", "kind_label": "ميزة جديدة",
     "area": "dashboard", "area_label": "لوحة التحكم", "title": "البحث الشامل",
     "description": "ابحث عن الطلبات والمنتجات والزبائن من مكان واحد.",
     "highlights": ["اختصار Ctrl+K من أي شاشة", "نتائج مجمّعة حسب النوع"], "where": "الشريط العلوي",
     "url": "https://kavrel.example/news/global-search"},
    {"slug": "counter-offline", "date": "2026-11-20", "kind": "improvement", "kind_label": "تحسين",
     "area": "pos", "area_label": "الكاشير", "title": "البيع بلا إنترنت أسرع",
     "description": "تُرسل المبيعات المحفوظة تلقائيًا فور عودة الاتصال.", "highlights": [], "where": null,
     "url": "https://kavrel.example/news/counter-offline"}]})");
}

}  // namespace

void registerHomeRoutes(Server& server, const StatePtr& state) {
  onStore(server, state, "GET", "/dashboard/stats", stats);
  onStore(server, state, "GET", "/dashboard/achievements", achievements);
  server.on("GET", "/news/feed\\.json", [](const Request&) { return Response::json(newsFeed()); });
}

}  // namespace fakestore
