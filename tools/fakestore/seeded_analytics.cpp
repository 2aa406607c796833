// Store API: visitor traffic and the visitors on the storefront now, tracked and referral
// links, the referral programme's welcome discount, the store's advice and the four
// detailed reports with their spreadsheet exports.

#include <chrono>
#include <map>
#include <memory>
#include <optional>

#include "fakestore/seeded_order_rows.h"
#include "fakestore/seeded_state.h"

namespace fakestore {

namespace {

struct StoreAnalytics {
  std::vector<Json> links;
  Json program = {{"welcome_enabled", false}, {"type", "percent"}, {"value", 0}, {"min_order", 0}};
  bool seeded = false;
};

struct AnalyticsData {
  std::map<int, StoreAnalytics> stores;

  StoreAnalytics& of(SeededState& st, const Caller& c) {
    StoreAnalytics& a = stores[c.store->id];
    if (!a.seeded) {
      a.seeded = true;
      const auto link = [&](const char* kind, const char* name, const char* code, const char* channel, Json target,
                            bool active, int visits, int signups, int orders, double revenue) {
        a.links.push_back({{"id", std::to_string(st.newId())}, {"kind", kind}, {"name", name}, {"code", code},
                           {"channel", channel}, {"target_path", std::move(target)}, {"status", active ? "active" : "paused"},
                           {"is_active", active}, {"expires_at", nullptr}, {"max_uses", nullptr},
                           {"stats", {{"visits", visits}, {"signups", signups}, {"orders", orders}, {"revenue", revenue}}}});
      };
      link("tracked", "منشور العيد", "eid-post", "instagram", "/products?sort=new", true, 412, 0, 9, 118000);
      link("tracked", "قصة التخفيضات", "sale-story", "facebook", nullptr, false, 96, 0, 2, 21500);
      link("referral", "سارة المؤثرة", "sara", "instagram", nullptr, true, 230, 31, 12, 164000);
    }
    return a;
  }
};

std::string lastSegment(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

Json trafficReport() {
  return {{"totals", {{"visits", 1284}, {"visitors", 903}, {"orders", 37}, {"revenue", 386500}, {"conversion", 2.9}}},
          {"sources",
           Json::array({{{"source", "instagram"}, {"visits", 612}, {"orders", 21}, {"revenue", 224000}},
                        {{"source", "whatsapp"}, {"visits", 301}, {"orders", 9}, {"revenue", 88500}},
                        {{"source", "google"}, {"visits", 188}, {"orders", 4}, {"revenue", 41000}},
                        {{"source", "direct"}, {"visits", 121}, {"orders", 2}, {"revenue", 23000}},
                        {{"source", "referral"}, {"visits", 62}, {"orders", 1}, {"revenue", 10000}}})},
          {"funnel", {{"visits", 1284}, {"viewed", 702}, {"cart", 188}, {"checkout", 61}, {"ordered", 37}}},
          {"searches",
           {{"total", 57},
            {"missing", Json::array({{{"term", "حقيبة جلد"}, {"n", 7}}, {{"term", "عطر عود"}, {"n", 2}},
                                     {{"term", "ساعة"}, {"n", 1}}})}}},
          {"peak",
           {{"busiest_day", 4},
            {"busiest_hour", 21},
            {"weekdays", Json::array({180, 150, 162, 171, 240, 201, 180})},
            {"hours", Json::array({8, 4, 2, 1, 0, 0, 3, 9, 18, 30, 42, 51, 60, 58, 49, 52, 61, 70, 82, 96, 110, 131, 87, 39})}}}};
}

Json dailySeries(int days, const std::function<Json(int)>& item) {
  Json daily = Json::array();
  for (int i = 0; i < days; ++i) daily.push_back(item(i));
  return daily;
}

Json salesReport() {
  return {{"summary", {{"total", 386500}, {"orders", 37}, {"orders_total", 301000}, {"pos_count", 14}, {"pos_total", 85500}, {"items", 96}}},
          {"daily", dailySeries(14, [](int i) { return Json{{"date", i}, {"total", (i * 37 % 11) * 4500 + (i % 4 == 0 ? 0 : 3000)}}; })},
          {"top_products", Json::array({{{"name", "قميص قطني أبيض"}, {"quantity", 21}, {"revenue", 126000}},
                                        {{"name", "حقيبة يد صغيرة"}, {"quantity", 2}, {"revenue", 38000}},
                                        {{"name", "عطر زهر الليمون"}, {"quantity", 1}, {"revenue", 22500}}})}};
}

// A "yyyy-MM-dd" query date as a day; none when it does not read.
std::optional<std::chrono::sys_days> queryDay(const std::string& text) {
  const auto at = parseIsoUtc(text + "T00:00:00Z");
  if (!at) return std::nullopt;
  return std::chrono::floor<std::chrono::days>(*at);
}

// Adds one to the row of `label` in a breakdown, keeping the order of first appearance.
void countIn(Json& rows, const std::string& label) {
  for (Json& r : rows)
    if (r["label"] == label) {
      r["count"] = r["count"].get<int>() + 1;
      return;
    }
  rows.push_back({{"label", label}, {"count", 1}});
}

std::string labelOf(const std::map<std::string, std::string>& labels, const std::string& key) {
  const auto it = labels.find(key);
  return it == labels.end() ? key : it->second;
}

// The orders of the period counted from the store's own orders, a day at a time (the
// store's days are UTC), with the breakdowns of the whole period.
Json ordersReport(SeededState& st, const Caller& who, const Request& req) {
  using std::chrono::days;
  const auto today = std::chrono::floor<days>(st.wallNow());
  auto to = queryDay(req.param("to")).value_or(today);
  auto from = queryDay(req.param("from")).value_or(to - days(29));
  if (from > to) std::swap(from, to);
  if (to - from > days(366)) from = to - days(366);
  static const std::map<std::string, std::string> statuses = {
      {"pending", "قيد الانتظار"}, {"confirmed", "مؤكد"},  {"processing", "قيد التجهيز"}, {"shipped", "تم الشحن"},
      {"delivered", "تم التسليم"}, {"cancelled", "ملغي"}, {"refunded", "مسترجع"}};
  static const std::map<std::string, std::string> payments = {
      {"cod", "الدفع عند الاستلام"}, {"sham_cash", "شام كاش"}, {"transfer", "حوالة"}};
  static const std::map<std::string, std::string> fulfilments = {{"delivery", "توصيل"}, {"pickup", "استلام"}};
  static const std::map<std::string, std::string> sources = {{"online", "المتجر"}, {"manual", "يدوي"}};

  const auto count = static_cast<size_t>((to - from).count() + 1);
  std::vector<Json> daily(count);
  for (size_t i = 0; i < count; ++i)
    daily[i] = {{"date", isoUtc(from + days(i)).substr(0, 10)}, {"orders", 0}, {"delivered", 0}, {"cancelled", 0}, {"open", 0}};
  Json byStatus = Json::array(), byPayment = Json::array(), byFulfilment = Json::array(), bySource = Json::array();
  int total = 0;
  if (const OrderRows rows = orderRows(st, who.store->id); rows.orders) {
    for (const Json& o : *rows.orders) {
      const auto at = parseIsoUtc(textField(o, "created_at"));
      if (!at) continue;
      const auto day = std::chrono::floor<days>(*at);
      if (day < from || day > to) continue;
      ++total;
      Json& d = daily[static_cast<size_t>((day - from).count())];
      const std::string status = textField(o, "status");
      d["orders"] = d["orders"].get<int>() + 1;
      const char* bucket = status == "delivered" ? "delivered"
                           : status == "cancelled" || status == "refunded" ? "cancelled"
                                                                            : "open";
      d[bucket] = d[bucket].get<int>() + 1;
      countIn(byStatus, labelOf(statuses, status));
      countIn(byPayment, labelOf(payments, textField(o, "payment_method")));
      countIn(byFulfilment, labelOf(fulfilments, textField(o, "fulfillment_type")));
      countIn(bySource, labelOf(sources, textField(o, "source")));
    }
  }
  return {{"total", total}, {"daily", daily}, {"by_status", byStatus}, {"by_payment", byPayment},
          {"by_fulfillment", byFulfilment}, {"by_source", bySource}};
}

Json productViewsReport() {
  return {{"summary", {{"views", 2210}, {"orders", 41}, {"conversion", 1.9}, {"viewed_not_ordered", 6}}},
          {"products", Json::array({{{"name", "قميص قطني أبيض"}, {"views", 840}, {"orders", 21}, {"conversion", 2.5}},
                                    {{"name", "حقيبة يد صغيرة"}, {"views", 312}, {"orders", 0}, {"conversion", 0}},
                                    {{"name", "عطر زهر الليمون"}, {"views", 1}, {"orders", 1}, {"conversion", 100}}})}};
}

Json bySourceReport(const std::string& by) {
  const bool brand = by == "brand";
  return {{"total", 386500},
          {"rows", Json::array({{{"name", brand ? "نسيج" : "مصنع الشام"}, {"quantity", 40}, {"products", 6}, {"share", 61.5}, {"revenue", 237700}},
                                {{"name", ""}, {"quantity", 12}, {"products", 3}, {"share", 38.5}, {"revenue", 148800}}})}};
}

Json fixedAdvice() {
  return Json::array({{{"severity", "medium"}, {"icon", "share"}, {"title", "شارك رابط متجرك"},
                         {"body", "أغلب زوارك من إنستغرام؛ ضع الرابط في السيرة الذاتية."}},
                        {{"severity", "low"}, {"icon", "trophy"}, {"title", "أداء ممتاز هذا الأسبوع"},
                         {"body", "مبيعاتك أعلى بـ 12٪ من الأسبوع الماضي."}}});
}

std::string waitingTitle(int n) {
  if (n == 1) return "طلب واحد ينتظر التأكيد";
  if (n == 2) return "طلبان ينتظران التأكيد";
  return std::to_string(n) + (n <= 10 ? " طلبات تنتظر التأكيد" : " طلبًا ينتظر التأكيد");
}

// The advice on waiting orders counts the store's pending orders, and goes once there are none.
Json insights(SeededState& st, const Caller& who) {
  int pending = 0;
  if (const OrderRows rows = orderRows(st, who.store->id); rows.orders)
    for (const Json& o : *rows.orders) pending += textField(o, "status") == "pending" ? 1 : 0;
  Json advice = Json::array();
  if (pending > 0)
    advice.push_back({{"severity", "high"}, {"icon", "clock"}, {"title", waitingTitle(pending)},
                      {"body", "الزبائن ينتظرون ردّك؛ أكّد الطلبات المعلّقة قبل نهاية اليوم."}});
  for (Json& a : fixedAdvice()) advice.push_back(std::move(a));
  return {{"advice", advice}};
}

Response exportSheet(const std::string& name, const Request& req) {
  // Not a real workbook: the period is enough to check what was exported.
  std::string body = "PK\x03\x04" + req.param("from") + ".." + req.param("to");
  Response r = Response::text(body, 200, "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
  r.headers.emplace_back("Content-Disposition", "attachment; filename=\"" + name + "-report.xlsx\"");
  return r;
}

}  // namespace

void registerAnalyticsRoutes(Server& server, const StatePtr& state) {
  auto data = std::make_shared<AnalyticsData>();
  onStore(server, state, "GET", "/dashboard/traffic", [](SeededState&, const Caller&, const Request&) {
    return Response::json(trafficReport());
  });
  onStore(server, state, "GET", "/dashboard/traffic/live", [](SeededState&, const Caller&, const Request&) {
    return Response::json({{"count", 6},
                           {"in_cart", 2},
                           {"pages", Json::array({{{"path", "/products/white-cotton-shirt"}, {"n", 3}}, {{"path", "/"}, {"n", 2}},
                                                  {{"path", "/cart"}, {"n", 1}}})},
                           {"sources", {{"instagram", 4}, {"whatsapp", 1}, {"direct", 1}}}});
  });
  onStore(server, state, "GET", "/dashboard/store-links", [data](SeededState& st, const Caller& c, const Request& req) {
    Json list = Json::array();
    const std::string kind = req.param("kind");
    for (const Json& l : data->of(st, c).links)
      if (kind.empty() || textField(l, "kind") == kind) list.push_back(l);
    return Response::json({{"data", list}, {"store_url", "https://" + c.store->subdomain + ".kavrel.test/"}});
  });
  onStore(server, state, "POST", "/dashboard/store-links", [data](SeededState& st, const Caller& c, const Request& req) {
    const Json body = req.json();
    const std::string name = trimmed(textField(body, "name"));
    if (name.empty()) return validationError("name", "اكتب اسم الرابط.");
    const std::string kind = textField(body, "kind") == "referral" ? "referral" : "tracked";
    std::string code = trimmed(textField(body, "code"));
    const std::string id = std::to_string(st.newId());
    if (code.empty()) code = "l" + id;
    for (const Json& l : data->of(st, c).links)
      if (textField(l, "code") == code) return validationError("code", "هذا الرمز مستخدم لرابط آخر.");
    Json link = {{"id", id}, {"kind", kind}, {"name", name}, {"code", code}, {"channel", member(body, "channel")},
                 {"target_path", member(body, "target_path")}, {"status", "active"}, {"is_active", true},
                 {"expires_at", member(body, "expires_at")}, {"max_uses", member(body, "max_uses")},
                 {"stats", {{"visits", 0}, {"signups", 0}, {"orders", 0}, {"revenue", 0}}}};
    data->of(st, c).links.push_back(link);
    return Response::json({{"data", link}}, 201);
  });
  onStore(server, state, "PATCH", "/dashboard/store-links/[^/]+", [data](SeededState& st, const Caller& c, const Request& req) {
    const std::string id = lastSegment(req.path);
    for (Json& l : data->of(st, c).links) {
      if (textField(l, "id") != id) continue;
      const Json body = req.json();
      for (const char* key : {"name", "channel", "target_path", "expires_at", "max_uses"})
        if (body.is_object() && body.contains(key)) l[key] = body[key];
      if (body.is_object() && body.contains("is_active")) {
        const bool active = body["is_active"].is_boolean() && body["is_active"].get<bool>();
        l["is_active"] = active;
        l["status"] = active ? "active" : "paused";
      }
      return Response::json({{"data", l}});
    }
    return validationError("id", "الرابط غير موجود.", 404);
  });
  onStore(server, state, "DELETE", "/dashboard/store-links/[^/]+", [data](SeededState& st, const Caller& c, const Request& req) {
    auto& links = data->of(st, c).links;
    const std::string id = lastSegment(req.path);
    const auto before = links.size();
    std::erase_if(links, [&](const Json& l) { return textField(l, "id") == id; });
    if (links.size() == before) return validationError("id", "الرابط غير موجود.", 404);
    return Response::json({{"message", "حُذف الرابط."}});
  });
  onStore(server, state, "GET", "/dashboard/referral-program", [data](SeededState& st, const Caller& c, const Request&) {
    return Response::json({{"data", data->of(st, c).program}});
  });
  onStore(server, state, "PUT", "/dashboard/referral-program", [data](SeededState& st, const Caller& c, const Request& req) {
    const Json body = req.json();
    if (!body.is_object()) return validationError("value", "بيانات غير صالحة.");
    Json& program = data->of(st, c).program;
    for (const char* key : {"welcome_enabled", "type", "value", "min_order"})
      if (body.contains(key)) program[key] = body[key];
    return Response::json({{"data", program}, {"message", "حُفظت الإعدادات."}});
  });
  onStore(server, state, "GET", "/dashboard/insights", [](SeededState& st, const Caller& who, const Request&) {
    return Response::json(insights(st, who));
  });
  onStore(server, state, "GET", "/dashboard/reports/sales", [](SeededState&, const Caller&, const Request&) {
    return Response::json(salesReport());
  });
  onStore(server, state, "GET", "/dashboard/reports/orders", [](SeededState& st, const Caller& who, const Request& req) {
    return Response::json(ordersReport(st, who, req));
  });
  onStore(server, state, "GET", "/dashboard/reports/product-views", [](SeededState&, const Caller&, const Request&) {
    return Response::json(productViewsReport());
  });
  onStore(server, state, "GET", "/dashboard/reports/by-source", [](SeededState&, const Caller&, const Request& req) {
    return Response::json(bySourceReport(req.param("by")));
  });
  for (const char* name : {"sales", "orders", "product-views"}) {
    const std::string n = name;
    onStore(server, state, "GET", "/dashboard/reports/" + n + "/export",
            [n](SeededState&, const Caller&, const Request& req) { return exportSheet(n, req); });
  }
}

}  // namespace fakestore
