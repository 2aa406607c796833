// Store API: the home dashboard's snapshot (figures, the last seven days, the latest orders)
// and the store's achievements.

#include <ctime>

#include "fakestore/seeded_state.h"

namespace fakestore {

namespace {

std::string dayText(int daysAgo) {
  const std::time_t t = std::time(nullptr) - static_cast<std::time_t>(daysAgo) * 86400;
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT12:00:00Z", &tm);
  return buf;
}

Response stats(SeededState&, const Caller&, const Request&) {
  Json chart = Json::array();
  const double revenue[] = {12000, 0, 18500, 9000, 26000, 15500, 31000};
  for (int i = 0; i < 7; ++i) chart.push_back({{"date", dayText(6 - i)}, {"revenue", revenue[i]}});
  const char* names[] = {"سارة الحلبي", "", "عمر الشامي", "ليلى خوري", "محمد العلي", "رنا يوسف", "باسل حداد"};
  const char* statuses[] = {"pending", "confirmed", "processing", "shipped", "delivered", "pending", "cancelled"};
  Json recent = Json::array();
  for (int i = 0; i < 7; ++i)
    recent.push_back({{"id", std::to_string(9100 + i)},
                      {"number", "ORD-" + std::to_string(1200 - i)},
                      {"customer", names[i]},
                      {"total", 4500.0 + 1500.0 * i},
                      {"status", statuses[i]},
                      {"created_at", dayText(i / 3)}});
  return Response::json({{"stats",
                          {{"revenue_today", 31000},
                           {"revenue_week", 112000},
                           {"revenue_month", 386500},
                           {"orders_today", 4},
                           {"orders_pending", 3},
                           {"orders_month", 37},
                           {"low_stock", 2},
                           {"out_of_stock", 1},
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

}  // namespace

void registerHomeRoutes(Server& server, const StatePtr& state) {
  onStore(server, state, "GET", "/dashboard/stats", stats);
  onStore(server, state, "GET", "/dashboard/achievements", achievements);
}

}  // namespace fakestore
