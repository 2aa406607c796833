// Store API: visitor traffic and the visitors on the storefront now, tracked and referral
// links, the referral programme's welcome discount, the store's advice and the four
// detailed reports, counted from the store's orders, counter sales and catalogue, with their
// spreadsheet exports.

#include <chrono>
#include <map>
#include <memory>
#include <optional>

#include "fakestore/seeded_catalog_rows.h"
#include "fakestore/seeded_order_rows.h"
#include "fakestore/seeded_pos_data.h"
#include "fakestore/seeded_state.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>

namespace fakestore {

namespace {

// Holds one store's tracked and referral links and its referral programme. The seeded flag means
// the demo links are added on the first access only, and later edits to the list are kept.
struct StoreAnalytics {
  std::vector<Json> links;
  // The programme starts disabled, with a percent type and zeros. The PUT route overwrites only
  // the keys the merchant sends.
  Json program = {{"welcome_enabled", false}, {"type", "percent"}, {"value", 0}, {"min_order", 0}};
  bool seeded = false;
};

// Maps a store id to its analytics row. Every link and programme route shares one instance through
// a shared_ptr. A row is created by operator[] the first time a store is looked up.
struct AnalyticsData {
  std::map<int, StoreAnalytics> stores;

  // Returns the caller's row and fills it with three demo links on the first call. Each link id
  // comes from st.newId() as a string, the same way links created later get theirs.
  StoreAnalytics& of(SeededState& st, const Caller& c) {
    StoreAnalytics& a = stores[c.store->id];
    if (!a.seeded) {
      a.seeded = true;
      // Builds one link. Both status and is_active come from the one active flag, and the PATCH
      // route changes the two together too.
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

// Returns the text after the last slash, e.g. "/dashboard/store-links/42" gives "42". A path with
// no slash is returned whole.
std::string lastSegment(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Returns the same fixed figures for every store and every call. The totals agree with each other:
// 37 orders out of 1284 visits is 2.88%, shown as 2.9.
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

// A "yyyy-MM-dd" query date as a day; none when it does not read.
std::optional<std::chrono::sys_days> queryDay(const std::string& text) {
  // Appending midnight UTC lets the timestamp parser read a bare date. An empty or malformed
  // parameter parses to nothing, so the caller's default applies.
  const auto at = parseIsoUtc(text + "T00:00:00Z");
  if (!at) return std::nullopt;
  return std::chrono::floor<std::chrono::days>(*at);
}

// Adds one to the row of `label` in a breakdown, keeping the order of first appearance.
void countIn(Json& rows, const std::string& label) {
  // Scans the rows one by one for the label, so the rows keep the order in which labels were first
  // seen.
  for (Json& r : rows)
    if (r["label"] == label) {
      r["count"] = r["count"].get<int>() + 1;
      return;
    }
  // A label not seen before gets a new row with a count of one.
  rows.push_back({{"label", label}, {"count", 1}});
}

// A key with no label is shown as it stands, and an empty key gives an empty label.
std::string labelOf(const std::map<std::string, std::string>& labels, const std::string& key) {
  const auto it = labels.find(key);
  return it == labels.end() ? key : it->second;
}

// The period of a report: "from" and "to" as days of the store (UTC), the last 30 days when
// they are missing, at most a year and a day.
std::pair<std::chrono::sys_days, std::chrono::sys_days> periodOf(SeededState& st, const Request& req) {
  using std::chrono::days;
  // Both ends of the period are whole UTC days taken from the state's clock.
  const auto today = std::chrono::floor<days>(st.wallNow());
  auto to = queryDay(req.param("to")).value_or(today);
  // With no parameters the period is today and the 29 days before it, which is 30 days counting
  // both ends.
  auto from = queryDay(req.param("from")).value_or(to - days(29));
  // Dates sent in reverse order are swapped, not rejected.
  if (from > to) std::swap(from, to);
  // A longer range keeps its end and moves its start. For example, to = day 500 and from = day 0
  // becomes from = day 134, which is 367 days counting both ends.
  if (to - from > days(366)) from = to - days(366);
  return {from, to};
}

// One line sold, online or at the counter, on its day.
struct SoldLine {
  // The UTC day of the sale, which soldIn has already checked lies within the period.
  std::chrono::sys_days day;
  std::string name, sku, variantId;
  // Pieces actually kept. For counter sales this is net of returned pieces.
  int64_t quantity = 0;
  // The money this line brought in. Online it is the item's total; at the counter it is the pieces
  // scaled by the sale's total-to-subtotal share.
  double revenue = 0;
};
// What the store sold in a period: the lines of the online orders that were not cancelled or
// refunded, and of the counter's sales that were not voided (less the pieces taken back, at
// what the customer paid for them).
struct Sold {
  // Counts and totals of whole orders and sales. They are kept apart from the lines, so the totals
  // come from each order's total and need not equal the sum of line revenues.
  int orders = 0, counterSales = 0;
  double ordersTotal = 0, counterTotal = 0;
  std::vector<SoldLine> lines;
};

// Collects the online orders and then the counter sales whose day lies from `from` to `to`, both
// days included, in the order the stores hold them.
Sold soldIn(SeededState& st, const StoreRecord& store, std::chrono::sys_days from, std::chrono::sys_days to) {
  Sold out;
  // Returns the record's UTC day when it parses and falls in the period. An unreadable timestamp
  // drops the record.
  auto dayIn = [&](const std::string& at) -> std::optional<std::chrono::sys_days> {
    const auto t = parseIsoUtc(at);
    if (!t) return std::nullopt;
    const auto day = std::chrono::floor<std::chrono::days>(*t);
    if (day < from || day > to) return std::nullopt;
    return day;
  };
  // Treats any non-numeric field as zero, so missing prices or quantities add nothing.
  auto number = [](const Json& v) { return v.is_number() ? v.get<double>() : 0.0; };
  // A store without order rows contributes no online sales.
  if (const OrderRows rows = orderRows(st, store.id); rows.orders) {
    for (const Json& o : *rows.orders) {
      const std::string status = textField(o, "status");
      // Cancelled and refunded orders add nothing to counts, totals or lines.
      if (status == "cancelled" || status == "refunded") continue;
      const auto day = dayIn(textField(o, "created_at"));
      if (!day) continue;
      ++out.orders;
      out.ordersTotal += number(member(o, "total"));
      for (const Json& item : member(o, "items")) {
        // Quantities are truncated to whole pieces.
        const int64_t qty = static_cast<int64_t>(number(member(item, "quantity")));
        const Json& line = member(item, "total_price");
        // Uses the item's total_price when present; otherwise uses unit_price times quantity, e.g.
        // 15000 × 3 = 45000.
        out.lines.push_back({*day, textField(item, "product_name"), textField(item, "sku"), textField(item, "variant_id"), qty,
                             line.is_number() ? line.get<double>() : number(member(item, "unit_price")) * static_cast<double>(qty)});
      }
    }
  }
  // Counter sales are read only when the state has a point-of-sale store.
  if (st.pos) {
    for (const posdb::Sale& sale : posdb::storeFor(st, store).sales) {
      if (sale.status == "voided") continue;
      const auto day = dayIn(sale.soldAt);
      if (!day) continue;
      ++out.counterSales;
      // The counter total is net of what was refunded on the sale.
      out.counterTotal += sale.total - sale.refunded;
      // What a piece brought in: its share of the sale's total (discount and tax included).
      const double share = sale.subtotal > 0 ? sale.total / sale.subtotal : 0;
      // For example, a subtotal of 100000 with a total of 90000 gives a share of 0.9. Two pieces
      // at 20000 with one returned then leave 1 × 20000 × 0.9 = 18000.
      for (const Json& item : sale.items) {
        int64_t qty = item["quantity"].get<int64_t>();
        // Subtracts every returned quantity that points back at this item's id, across all of the
        // sale's returns.
        for (const Json& r : member(sale.extra, "returns"))
          for (const Json& back : member(r, "items"))
            if (textField(back, "original_item_id") == textField(item, "id")) qty -= static_cast<int64_t>(number(member(back, "quantity")));
        // Lines returned in full leave no sold line behind.
        if (qty <= 0) continue;
        // Counter lines carry no SKU, so they match the catalogue by variant id or by name.
        out.lines.push_back({*day, textField(item, "product_name"), "", textField(item, "variant_id"), qty,
                             number(member(item, "unit_price")) * static_cast<double>(qty) * share});
      }
    }
  }
  return out;
}

// Rounds to one decimal, e.g. 2.345 becomes 23.45, rounds to 23, and ends as 2.3. reportRound2
// does the same with two decimals.
double round1(double v) { return std::round(v * 10.0) / 10.0; }
double reportRound2(double v) { return std::round(v * 100.0) / 100.0; }

// The catalogue's product a sold line names: by its variant, its SKU, else its name.
const Json* productOfLine(const std::vector<Json>& products, const SoldLine& line) {
  // Checks each product in turn against the variant id, then the product SKU, then its variants'
  // SKUs. The first product that matches any of these wins.
  for (const Json& p : products) {
    if (!line.variantId.empty())
      for (const Json& v : member(p, "variants"))
        if (textOf(member(v, "id")) == line.variantId) return &p;
    if (!line.sku.empty() && textField(p, "sku") == line.sku) return &p;
    for (const Json& v : member(p, "variants"))
      if (!line.sku.empty() && textField(v, "sku") == line.sku) return &p;
  }
  // Falls back to the product name only when no product matched by id or SKU.
  for (const Json& p : products)
    if (textField(p, "name") == line.name) return &p;
  return nullptr;
}

Json salesReport(SeededState& st, const Caller& who, const Request& req) {
  const auto [from, to] = periodOf(st, req);
  const Sold sold = soldIn(st, *who.store, from, to);
  // Counts the days of the period with both ends included, so 1 to 30 gives 30 entries.
  const auto count = static_cast<size_t>((to - from).count() + 1);
  std::vector<double> byDay(count, 0.0);
  int64_t pieces = 0;
  std::map<std::string, std::pair<int64_t, double>> byName;
  std::vector<std::string> order;  // names in order of first sale, for ties
  for (const SoldLine& l : sold.lines) {
    // The index is within range because soldIn keeps only lines whose day is from `from` to `to`.
    byDay[static_cast<size_t>((l.day - from).count())] += l.revenue;
    pieces += l.quantity;
    if (!byName.count(l.name)) order.push_back(l.name);
    byName[l.name].first += l.quantity;
    byName[l.name].second += l.revenue;
  }
  Json daily = Json::array();
  for (size_t i = 0; i < count; ++i)
    daily.push_back({{"date", isoUtc(from + std::chrono::days(i)).substr(0, 10)}, {"total", reportRound2(byDay[i])}});
  // Sorts by revenue, highest first. Because the sort is stable, names with equal revenue keep the
  // order of their first sale.
  std::stable_sort(order.begin(), order.end(), [&](const std::string& a, const std::string& b) { return byName[a].second > byName[b].second; });
  Json top = Json::array();
  // Keeps at most the ten highest-earning names.
  for (size_t i = 0; i < order.size() && i < 10; ++i)
    top.push_back({{"name", order[i]}, {"quantity", byName[order[i]].first}, {"revenue", reportRound2(byName[order[i]].second)}});
  // The total adds the online and counter totals, which are each computed net of cancellations,
  // voids and refunds.
  return {{"summary",
           {{"total", reportRound2(sold.ordersTotal + sold.counterTotal)},
            {"orders", sold.orders},
            {"orders_total", reportRound2(sold.ordersTotal)},
            {"pos_count", sold.counterSales},
            {"pos_total", reportRound2(sold.counterTotal)},
            {"items", pieces}}},
          {"daily", daily},
          {"top_products", top}};
}

// Visits come from the storefront, which this double does not serve: each active product gets a
// fixed number of visits a day from its id. Its orders are the store's own, online and at the counter.
Json productViewsReport(SeededState& st, const Caller& who, const Request& req) {
  const auto [from, to] = periodOf(st, req);
  const Sold sold = soldIn(st, *who.store, from, to);
  static const std::vector<Json> kNone;
  const CatalogRows catalog = catalogRows(st, who.store->id);
  const std::vector<Json>& products = catalog.products ? *catalog.products : kNone;
  // The number of days in the period, both ends included, which scales the made-up visits.
  const int64_t days = (to - from).count() + 1;
  struct Row {
    std::string name;
    int64_t views = 0, orders = 0;
  };
  std::vector<Row> rows;
  // Keys on the address of each product inside `products`, which is the same vector productOfLine
  // returns pointers into.
  std::map<const Json*, size_t> at;
  for (const Json& p : products) {
    if (textField(p, "status") != "active") continue;
    at[&p] = rows.size();
    // An id that does not parse as a number reads as 0, which gives the product zero views.
    const int64_t id = std::atoll(textField(p, "id").c_str());
    // Views are (id × 7 mod 13) × days / 3 in integers. For id 5 over 30 days: 35 mod 13 = 9, 9 ×
    // 30 = 270, and 270 / 3 = 90.
    rows.push_back({textField(p, "name"), (id * 7 % 13) * days / 3, 0});
  }
  for (const SoldLine& l : sold.lines) {
    // Lines with no matching product, or whose product is not active, find no row and are not
    // counted.
    const auto it = at.find(productOfLine(products, l));
    // Counts sold lines, not pieces: one order line of three pieces counts once.
    if (it != at.end()) rows[it->second].orders += 1;
  }
  std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
    return a.orders != b.orders ? a.orders > b.orders : a.views > b.views;  // what sells first, then what is seen
  });
  int64_t views = 0, orders = 0, idle = 0;
  Json list = Json::array();
  for (const Row& r : rows) {
    views += r.views;
    orders += r.orders;
    // Counts products that had visits but no sales.
    idle += r.views > 0 && r.orders == 0;
    // The list stops at twenty products, but the summary totals include every active product.
    if (list.size() < 20)
      list.push_back({{"name", r.name}, {"views", r.views}, {"orders", r.orders},
                      {"conversion", r.views > 0 ? round1(100.0 * static_cast<double>(r.orders) / static_cast<double>(r.views)) : 0.0}});
  }
  return {{"summary",
           {{"views", views},
            {"orders", orders},
            {"conversion", views > 0 ? Json(round1(100.0 * static_cast<double>(orders) / static_cast<double>(views))) : Json(nullptr)},
            {"viewed_not_ordered", idle}}},
          {"products", list}};
}

// Sales grouped by the products' supplier or brand as the merchant typed them; products
// without one share the unnamed row.
Json bySourceReport(SeededState& st, const Caller& who, const Request& req) {
  const auto [from, to] = periodOf(st, req);
  // Any value other than "brand", including none, groups by supplier.
  const std::string key = req.param("by") == "brand" ? "brand" : "supplier";
  const Sold sold = soldIn(st, *who.store, from, to);
  static const std::vector<Json> kNone;
  const CatalogRows catalog = catalogRows(st, who.store->id);
  const std::vector<Json>& products = catalog.products ? *catalog.products : kNone;
  struct Group {
    int64_t quantity = 0;
    double revenue = 0;
    std::set<std::string> products;
  };
  std::map<std::string, Group> groups;
  std::vector<std::string> names;
  double total = 0;
  for (const SoldLine& l : sold.lines) {
    const Json* p = productOfLine(products, l);
    // Sold lines with no catalogue product, and products with a blank field, fall into the unnamed
    // "" group.
    const std::string name = p ? trimmed(textField(*p, key)) : std::string();
    if (!groups.count(name)) names.push_back(name);
    Group& g = groups[name];
    g.quantity += l.quantity;
    g.revenue += l.revenue;
    // A matched line counts its product id once per group; an unmatched line counts its name
    // instead.
    g.products.insert(p ? textField(*p, "id") : l.name);
    total += l.revenue;
  }
  // Sorts groups by revenue, highest first. Ties keep the order in which each group was first
  // seen.
  std::stable_sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) { return groups[a].revenue > groups[b].revenue; });
  Json rows = Json::array();
  for (const std::string& n : names) {
    const Group& g = groups[n];
    rows.push_back({{"name", n}, {"quantity", g.quantity}, {"products", g.products.size()},
                    {"share", total > 0 ? round1(100.0 * g.revenue / total) : 0.0}, {"revenue", reportRound2(g.revenue)}});
  }
  return {{"total", reportRound2(total)}, {"rows", rows}};
}

// The orders of the period counted from the store's own orders, a day at a time (the
// store's days are UTC), with the breakdowns of the whole period.
Json ordersReport(SeededState& st, const Caller& who, const Request& req) {
  using std::chrono::days;
  const auto [from, to] = periodOf(st, req);
  // Labels for the raw codes. A code not listed here is shown as is, through labelOf.
  static const std::map<std::string, std::string> statuses = {
      {"pending", "قيد الانتظار"}, {"confirmed", "مؤكد"},  {"processing", "قيد التجهيز"}, {"shipped", "تم الشحن"},
      {"delivered", "تم التسليم"}, {"cancelled", "ملغي"}, {"refunded", "مسترجع"}};
  static const std::map<std::string, std::string> payments = {
      {"cod", "الدفع عند الاستلام"}, {"sham_cash", "شام كاش"}, {"transfer", "حوالة"}};
  static const std::map<std::string, std::string> fulfilments = {{"delivery", "توصيل"}, {"pickup", "استلام"}};
  static const std::map<std::string, std::string> sources = {{"online", "المتجر"}, {"manual", "يدوي"}};

  const auto count = static_cast<size_t>((to - from).count() + 1);
  // Every day of the period gets a row, even when it has no orders.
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
      // Unlike soldIn, this keeps cancelled and refunded orders, so they show in the totals and
      // breakdowns.
      if (day < from || day > to) continue;
      ++total;
      Json& d = daily[static_cast<size_t>((day - from).count())];
      const std::string status = textField(o, "status");
      d["orders"] = d["orders"].get<int>() + 1;
      // Each order falls into exactly one bucket: delivered, cancelled (which takes refunded too),
      // or open for every other status.
      const char* bucket = status == "delivered" ? "delivered"
                           : status == "cancelled" || status == "refunded" ? "cancelled"
                                                                            : "open";
      d[bucket] = d[bucket].get<int>() + 1;
      // The breakdowns cover the whole period, and each lists labels in the order of first
      // appearance.
      countIn(byStatus, labelOf(statuses, status));
      countIn(byPayment, labelOf(payments, textField(o, "payment_method")));
      countIn(byFulfilment, labelOf(fulfilments, textField(o, "fulfillment_type")));
      countIn(bySource, labelOf(sources, textField(o, "source")));
    }
  }
  return {{"total", total}, {"daily", daily}, {"by_status", byStatus}, {"by_payment", byPayment},
          {"by_fulfillment", byFulfilment}, {"by_source", bySource}};
}

// The week's praise only when the store's takings of the last seven days beat the seven before.
std::optional<Json> weekAdvice(SeededState& st, const StoreRecord& store) {
  using std::chrono::days;
  const auto today = std::chrono::floor<days>(st.wallNow());
  // Compares today with the six days before it against the seven days before those, both windows
  // in UTC days.
  const Sold thisWeek = soldIn(st, store, today - days(6), today);
  const Sold lastWeek = soldIn(st, store, today - days(13), today - days(7));
  const double now = thisWeek.ordersTotal + thisWeek.counterTotal, before = lastWeek.ordersTotal + lastWeek.counterTotal;
  // No advice is given when the earlier week sold nothing or this week did not sell more.
  if (before <= 0 || now <= before) return std::nullopt;
  // For example, 100000 before and 125000 now gives 25, rounded to a whole percent.
  const long long up = std::llround(100.0 * (now - before) / before);
  return Json{{"severity", "low"}, {"icon", "trophy"}, {"title", "أداء ممتاز هذا الأسبوع"},
              {"body", "مبيعاتك أعلى بـ " + std::to_string(up) + "٪ من الأسبوع الماضي."}};
}

// Uses separate wordings for one, for two, for three to ten, and for more than ten.
std::string waitingTitle(int n) {
  if (n == 1) return "طلب واحد ينتظر التأكيد";
  if (n == 2) return "طلبان ينتظران التأكيد";
  return std::to_string(n) + (n <= 10 ? " طلبات تنتظر التأكيد" : " طلبًا ينتظر التأكيد");
}

// The advice on waiting orders counts the store's pending orders, and goes once there are none.
Json insights(SeededState& st, const Caller& who) {
  int pending = 0;
  // Counts pending orders of any date, not just those in a report period.
  if (const OrderRows rows = orderRows(st, who.store->id); rows.orders)
    for (const Json& o : *rows.orders) pending += textField(o, "status") == "pending" ? 1 : 0;
  Json advice = Json::array();
  if (pending > 0)
    advice.push_back({{"severity", "high"}, {"icon", "clock"}, {"title", waitingTitle(pending)},
                      {"body", "الزبائن ينتظرون ردّك؛ أكّد الطلبات المعلّقة قبل نهاية اليوم."}});
  // The sharing advice is always included, between the pending-orders advice and the weekly
  // advice.
  advice.push_back({{"severity", "medium"}, {"icon", "share"}, {"title", "شارك رابط متجرك"},
                    {"body", "أغلب زوارك من إنستغرام؛ ضع الرابط في السيرة الذاتية."}});
  if (auto week = weekAdvice(st, *who.store)) advice.push_back(std::move(*week));
  return {{"advice", advice}};
}

// The report of the period as a workbook: a row a day, or a row a product for the visits.
Response exportSheet(SeededState& st, const Caller& who, const std::string& name, const Request& req) {
  // Builds rows from the same JSON reports the report routes return, so an export matches what the
  // screen shows for the same parameters.
  std::vector<std::vector<std::string>> rows;
  const std::string file = name + "-report.xlsx";
  if (name == "product-views") {
    const Json report = productViewsReport(st, who, req);
    for (const Json& p : report["products"])
      rows.push_back({textField(p, "name"), textField(p, "views"), textField(p, "orders"), textField(p, "conversion")});
    return xlsx(file, "الزيارات", {"المنتج", "الزيارات", "الطلبات", "نسبة التحويل"}, rows);
  }
  if (name == "orders") {
    const Json report = ordersReport(st, who, req);
    for (const Json& d : report["daily"])
      rows.push_back({textField(d, "date"), textField(d, "orders"), textField(d, "delivered"), textField(d, "cancelled"),
                      textField(d, "open")});
    return xlsx(file, "الطلبات", {"اليوم", "الطلبات", "سُلّمت", "أُلغيت", "مفتوحة"}, rows);
  }
  // Any other name exports the sales report, one row per day.
  const Json report = salesReport(st, who, req);
  for (const Json& d : report["daily"]) rows.push_back({textField(d, "date"), textField(d, "total")});
  return xlsx(file, "المبيعات", {"اليوم", "المبيعات"}, rows);
}

}  // namespace

void registerAnalyticsRoutes(Server& server, const StatePtr& state) {
  // Link and programme state lives here, for as long as the registered routes live. The report
  // routes read the store state instead.
  auto data = std::make_shared<AnalyticsData>();
  // The traffic figures are fixed and do not depend on the store.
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
    // An empty kind lists every link. Otherwise only links of that exact kind are listed.
    const std::string kind = req.param("kind");
    for (const Json& l : data->of(st, c).links)
      if (kind.empty() || textField(l, "kind") == kind) list.push_back(l);
    return Response::json({{"data", list}, {"store_url", st.storefrontUrl(*c.store)}});
  });
  onStore(server, state, "POST", "/dashboard/store-links", [data](SeededState& st, const Caller& c, const Request& req) {
    const Json body = req.json();
    const std::string name = trimmed(textField(body, "name"));
    // A blank name is rejected before any id is drawn.
    if (name.empty()) return validationError("name", "اكتب اسم الرابط.");
    // Any kind other than "referral" is stored as "tracked".
    const std::string kind = textField(body, "kind") == "referral" ? "referral" : "tracked";
    std::string code = trimmed(textField(body, "code"));
    const std::string id = std::to_string(st.newId());
    // A blank code defaults to "l" plus the new id, e.g. "l57".
    if (code.empty()) code = "l" + id;
    // Codes must be unique within a store; another store may use the same code.
    for (const Json& l : data->of(st, c).links)
      if (textField(l, "code") == code) return validationError("code", "هذا الرمز مستخدم لرابط آخر.");
    Json link = {{"id", id}, {"kind", kind}, {"name", name}, {"code", code}, {"channel", member(body, "channel")},
                 {"target_path", member(body, "target_path")}, {"status", "active"}, {"is_active", true},
                 {"expires_at", member(body, "expires_at")}, {"max_uses", member(body, "max_uses")},
                 {"stats", {{"visits", 0}, {"signups", 0}, {"orders", 0}, {"revenue", 0}}}};
    // A copy goes into the list, and the response returns the same fields.
    data->of(st, c).links.push_back(link);
    return Response::json({{"data", link}}, 201);
  });
  onStore(server, state, "PATCH", "/dashboard/store-links/[^/]+", [data](SeededState& st, const Caller& c, const Request& req) {
    const std::string id = lastSegment(req.path);
    for (Json& l : data->of(st, c).links) {
      if (textField(l, "id") != id) continue;
      const Json body = req.json();
      // Copies only the keys the body contains, as sent and without checks. A body that is not an
      // object changes nothing.
      for (const char* key : {"name", "channel", "target_path", "expires_at", "max_uses"})
        if (body.is_object() && body.contains(key)) l[key] = body[key];
      if (body.is_object() && body.contains("is_active")) {
        // Any value that is not a boolean counts as false, pausing the link.
        const bool active = body["is_active"].is_boolean() && body["is_active"].get<bool>();
        l["is_active"] = active;
        l["status"] = active ? "active" : "paused";
      }
      return Response::json({{"data", l}});
    }
    // Reached only when no link of this store has the id.
    return validationError("id", "الرابط غير موجود.", 404);
  });
  onStore(server, state, "DELETE", "/dashboard/store-links/[^/]+", [data](SeededState& st, const Caller& c, const Request& req) {
    auto& links = data->of(st, c).links;
    const std::string id = lastSegment(req.path);
    const auto before = links.size();
    // Removes every link with the id. A 404 means nothing was removed.
    std::erase_if(links, [&](const Json& l) { return textField(l, "id") == id; });
    if (links.size() == before) return validationError("id", "الرابط غير موجود.", 404);
    return Response::json({{"message", "حُذف الرابط."}});
  });
  onStore(server, state, "GET", "/dashboard/referral-program", [data](SeededState& st, const Caller& c, const Request&) {
    return Response::json({{"data", data->of(st, c).program}});
  });
  onStore(server, state, "PUT", "/dashboard/referral-program", [data](SeededState& st, const Caller& c, const Request& req) {
    const Json body = req.json();
    // Only a JSON object is accepted. Its four known keys are copied as sent and other keys are
    // ignored.
    if (!body.is_object()) return validationError("value", "بيانات غير صالحة.");
    Json& program = data->of(st, c).program;
    for (const char* key : {"welcome_enabled", "type", "value", "min_order"})
      if (body.contains(key)) program[key] = body[key];
    return Response::json({{"data", program}, {"message", "حُفظت الإعدادات."}});
  });
  onStore(server, state, "GET", "/dashboard/insights", [](SeededState& st, const Caller& who, const Request&) {
    return Response::json(insights(st, who));
  });
  onStore(server, state, "GET", "/dashboard/reports/sales", [](SeededState& st, const Caller& who, const Request& req) {
    return Response::json(salesReport(st, who, req));
  });
  onStore(server, state, "GET", "/dashboard/reports/orders", [](SeededState& st, const Caller& who, const Request& req) {
    return Response::json(ordersReport(st, who, req));
  });
  onStore(server, state, "GET", "/dashboard/reports/product-views", [](SeededState& st, const Caller& who, const Request& req) {
    return Response::json(productViewsReport(st, who, req));
  });
  onStore(server, state, "GET", "/dashboard/reports/by-source", [](SeededState& st, const Caller& who, const Request& req) {
    return Response::json(bySourceReport(st, who, req));
  });
  // Each route captures its own std::string copy of the name, so the lambda holds its own value
  // rather than the loop's pointer.
  for (const char* name : {"sales", "orders", "product-views"}) {
    const std::string n = name;
    onStore(server, state, "GET", "/dashboard/reports/" + n + "/export",
            [n](SeededState& st, const Caller& who, const Request& req) { return exportSheet(st, who, n, req); });
  }
}

}  // namespace fakestore
