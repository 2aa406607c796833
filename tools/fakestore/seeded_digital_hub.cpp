// The digital hub of the seeded store: the delivery overview, automatic confirmation of
// transfers with its private link, memberships, loyalty rules and point moves, API keys and
// signed webhooks, and the spreadsheet exports of memberships and points. Secrets (the
// private link, tokens, webhook secrets) are answered once and never listed again.

#include <xlsxwriter.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "fakestore/seeded_catalog_rows.h"
#include "fakestore/seeded_customers.h"
#include "fakestore/seeded_order_rows.h"
#include "fakestore/seeded_state.h"

namespace fakestore {

namespace {

// Serves a store dashboard's digital section from in-memory state kept apart from SeededState.
// registerDigitalHubRoutes creates one DigitalBook, and `with` binds it into each route handler.
// Every handler first calls hubOf, which seeds the caller's StoreHub on first use with sample
// payments, loyalty rules, point moves and memberships built from the store's first customers,
// then reads or edits that record. Customers, orders and products are not copied here; each
// request reads them through customers::heldArea, orderRows and catalogRows. Memberships and
// points are exported through xlsx, which writes a workbook file on disk and returns its bytes.
struct StoreHub {
  // Set by hubOf the first time the store is seen, so the sample data is built once and later
  // edits are kept.
  bool seeded = false;
  // Turned on only by rotate; while it is false, autoConfirmData reports last_seen_at as null.
  bool configured = false;
  bool enabled = false;
  // Amount ceiling saved by saveAutoConfirm: null or a number of at least 0, stored as sent.
  Json cap = nullptr;
  Json lastSeen = nullptr;
  // Token of the private link. Each rotate replaces it, and only that rotate's response shows it.
  std::string hookToken;
  Json payments = Json::array();
  std::vector<Json> memberships;  // newest first
  Json loyalty = Json::object();
  // A customer's balance is the sum of the signed points in their list (see digitalHubBalanceOf).
  // adjustLoyalty inserts new moves at the front.
  std::map<std::string, std::vector<Json>> moves;  // customer id -> moves, newest first
  std::vector<Json> apiKeys;
  std::vector<Json> webhooks;
  // overview reports this as it stands; no route here changes it.
  Json codeStock = Json::array();
};

// One book exists per registerDigitalHubRoutes call, shared by all its routes. In hubOf, map
// operator[] creates a store's record on first access.
struct DigitalBook {
  std::map<int, StoreHub> stores;
};
using DigitalHubBookPtr = std::shared_ptr<DigitalBook>;

// Counts whole days of 24 hours from the state's wall clock. A negative count gives a past time;
// for example, -20 is a start twenty days ago.
std::string daysFromNow(SeededState& st, int days) { return isoUtc(st.wallNow() + std::chrono::hours(24 * days)); }

// Searches the store's held customers in order, comparing ids as text. It returns null when none
// matches, and callers turn that into a validation error.
Json customerById(SeededState& st, int storeId, const std::string& id) {
  for (const Json& c : customers::heldArea(st, storeId).customers)
    if (textOf(member(c, "id")) == id) return c;
  return nullptr;
}

// Returns the caller's hub, seeding it only once. After the seeded guard is set, later calls
// return the record unchanged, so seeded values are only a starting point.
StoreHub& hubOf(SeededState& st, const DigitalHubBookPtr& book, const Caller& who) {
  StoreHub& h = book->stores[who.store->id];
  if (h.seeded) return h;
  h.seeded = true;
  // Same instant as the first sample payment, 42 minutes back.
  h.lastSeen = isoUtc(st.wallNow() - std::chrono::minutes(42));
  h.payments = Json::array({
      {{"amount", 150000}, {"sender", "سامر خليل"}, {"status", "matched"}, {"note", nullptr},
       {"order_id", nullptr}, {"order_number", "ORD-1044"}, {"created_at", isoUtc(st.wallNow() - std::chrono::minutes(42))}},
      {{"amount", 75000}, {"sender", nullptr}, {"status", "needs_review"}, {"note", "طلبان بنفس المبلغ"},
       {"order_id", nullptr}, {"order_number", nullptr}, {"created_at", isoUtc(st.wallNow() - std::chrono::hours(5))}},
      {{"amount", nullptr}, {"sender", nullptr}, {"status", "unreadable"}, {"note", nullptr},
       {"order_id", nullptr}, {"order_number", nullptr}, {"created_at", isoUtc(st.wallNow() - std::chrono::hours(30))}},
  });
  h.loyalty = {{"enabled", true},         {"earn_per", 1000},      {"point_value", 10},
               {"min_redeem", 50},        {"max_redeem_percent", 30}, {"signup_bonus", 20},
               {"expiry_days", 365},      {"earn_min_order", 5000}, {"redeem_min_order", 10000},
               {"stack_coupon", true},    {"with_discounts", false}};
  // Seeding uses the customers present at first access; a store with none gets no moves and no
  // memberships.
  const std::vector<Json>& people = customers::heldArea(st, who.store->id).customers;
  if (!people.empty()) {
    const std::string first = textOf(people[0]["id"]);
    // Newest first. The three moves sum to 90 points (-50 + 120 + 20), which is the first
    // customer's starting balance.
    h.moves[first] = {
        {{"type", "redeem"}, {"points", -50}, {"note", "خصم على طلب"}, {"created_at", isoUtc(st.wallNow() - std::chrono::hours(20))}},
        {{"type", "earn"}, {"points", 120}, {"note", nullptr}, {"created_at", isoUtc(st.wallNow() - std::chrono::hours(24 * 6))}},
        {{"type", "signup"}, {"points", 20}, {"note", "هدية أول طلب"}, {"created_at", isoUtc(st.wallNow() - std::chrono::hours(24 * 9))}},
    };
  }
  // At most two memberships are made: the first customer's ends in 10 days and is active, the
  // second's ended 3 days ago and is expired.
  for (size_t i = 0; i < people.size() && i < 2; ++i) {
    h.memberships.push_back({{"id", std::to_string(st.newId())},
                             {"customer_id", people[i]["id"]},
                             {"customer_name", people[i]["name"]},
                             {"customer_phone", member(people[i], "phone")},
                             {"product_id", nullptr},
                             {"plan_name", "عضوية المكتبة"},
                             {"starts_at", daysFromNow(st, -20)},
                             {"ends_at", daysFromNow(st, i == 0 ? 10 : -3)},
                             {"status", i == 0 ? "active" : "expired"}});
  }
  h.codeStock = Json::array({{{"name", "بطاقة جوجل بلاي 10$"}, {"available", 0}},
                             {{"name", "آيتونز 25$"}, {"available", 4}},
                             {{"name", "ببجي 660 UC"}, {"available", 12}}});
  return h;
}

// What waits to be handed over: every entitlement of the store's orders that waits for the
// merchant or for codes, so opening a row opens an order that can deliver it.
Json deliveryQueue(SeededState& st, int storeId) {
  Json queue = Json::array();
  const OrderRows rows = orderRows(st, storeId);
  // Without orders or digital records there is nothing to hand over, so the list is empty.
  if (!rows.orders || !rows.digital) return queue;
  for (const Json& o : *rows.orders) {
    const auto d = rows.digital->find(textOf(member(o, "id")));
    // Orders with no digital record are skipped; the digital map is keyed by the order id as text.
    if (d == rows.digital->end()) continue;
    for (const Json& e : member(d->second, "entitlements")) {
      const std::string status = textField(e, "status");
      // Only entitlements waiting for delivery or for stock are listed; all other states are left
      // out.
      if (status != "awaiting_delivery" && status != "awaiting_stock") continue;
      // Each entitlement gets its own row, so quantity is 1, and an order with three waiting codes
      // gives three rows.
      Json row = {{"product_name", member(e, "product_name")}, {"quantity", 1}, {"order_number", member(o, "number")},
                  {"order_id", member(o, "id")}, {"customer_name", member(o, "customer")}, {"status", status}};
      // Checkout answers come from the order item with the same product name, turned into a
      // label-to-value object. If several items match, the last one's answers are kept.
      for (const Json& item : member(o, "items"))
        if (member(item, "checkout_values").is_array() && textField(item, "product_name") == textField(e, "product_name")) {
          Json answers = Json::object();
          for (const Json& v : item["checkout_values"]) answers[textField(v, "label")] = member(v, "value");
          row["checkout_values"] = answers;
        }
      queue.push_back(std::move(row));
    }
  }
  return queue;
}

// Adds up the signed points of the customer's moves, giving 0 for a customer with no moves. Each
// move's points are read as int64_t.
int64_t digitalHubBalanceOf(const StoreHub& h, const std::string& customerId) {
  int64_t sum = 0;
  const auto found = h.moves.find(customerId);
  if (found != h.moves.end())
    for (const Json& m : found->second) sum += m["points"].get<int64_t>();
  return sum;
}

// Membership products of the catalogue: the plans that can be granted.
Json plansOf(SeededState& st, int storeId) {
  Json plans = Json::array();
  const CatalogRows rows = catalogRows(st, storeId);
  // With no products there are no plans, and grant then rejects every product_id.
  if (!rows.products) return plans;
  for (const Json& p : *rows.products) {
    const Json& setup = member(p, "digital_setup");
    if (textField(setup, "digital_kind") != "membership") continue;
    const Json& days = member(setup, "membership_days");
    // Days default to 30 when the product gives no number; a plan with membership_days missing is
    // granted for 30 days.
    plans.push_back({{"id", p["id"]}, {"name", member(p, "name")}, {"membership_days", days.is_number() ? days : Json(30)}});
  }
  return plans;
}

// A real workbook, so that a saved export opens in a spreadsheet program.
void workbook(const std::string& sheet, const std::vector<std::string>& heads, const std::vector<std::vector<std::string>>& rows,
              bool* ok, std::string* bytes) {
  // libxlsxwriter writes to a file path, so the book goes to a temp file with a random name, which
  // is read back and then deleted.
  const auto path = std::filesystem::temp_directory_path() /
                    ("fakestore-" + randomHex(8) + ".xlsx");
  lxw_workbook* book = workbook_new(path.string().c_str());
  lxw_worksheet* ws = workbook_add_worksheet(book, sheet.c_str());
  // Row 0 holds the headings and data starts at row 1; every cell is written as a string.
  for (size_t c = 0; c < heads.size(); ++c) worksheet_write_string(ws, 0, static_cast<lxw_col_t>(c), heads[c].c_str(), nullptr);
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < rows[r].size(); ++c)
      worksheet_write_string(ws, static_cast<lxw_row_t>(r + 1), static_cast<lxw_col_t>(c), rows[r][c].c_str(), nullptr);
  *ok = workbook_close(book) == LXW_NO_ERROR;
  // The file is read only after workbook_close has finished writing it. A file that cannot be
  // opened leaves bytes empty, which xlsx answers with 500.
  std::ifstream in(path, std::ios::binary);
  *bytes = std::string(std::istreambuf_iterator<char>(in), {});
  // This overload of remove reports errors through error_code instead of throwing, so a temp file
  // left behind does not fail the export.
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

}  // namespace

// Turns rows into a download. A failed close or an empty file gives a 500 JSON message; otherwise
// the bytes go out as an xlsx attachment named fileName.
Response xlsx(const std::string& fileName, const std::string& sheet, const std::vector<std::string>& heads,
              const std::vector<std::vector<std::string>>& rows) {
  bool ok = false;
  std::string bytes;
  workbook(sheet, heads, rows, &ok, &bytes);
  if (!ok || bytes.empty()) return Response::json({{"message", "تعذّر تجهيز الملف."}}, 500);
  Response r = Response::text(bytes, 200, "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
  r.headers.emplace_back("Content-Disposition", "attachment; filename=\"" + fileName + "\"");
  return r;
}

namespace {

// ---- overview

Response overview(SeededState& st, const DigitalHubBookPtr& book, const Caller& who, const Request&) {
  StoreHub& h = hubOf(st, book, who);
  const Json queue = deliveryQueue(st, who.store->id);
  int awaitingDelivery = 0, awaitingStock = 0, members = 0;
  // Each queue row is counted once, under awaiting_stock or else under awaiting_delivery.
  for (const Json& q : queue) (textField(q, "status") == "awaiting_stock" ? awaitingStock : awaitingDelivery)++;
  // Only memberships whose status is active are counted.
  for (const Json& m : h.memberships) members += textField(m, "status") == "active";
  // The last 30 days of orders with digital goods, counted from the store's orders.
  int orders = 0, codes = 0, autoConfirmed = 0;
  double revenue = 0;
  const OrderRows rows = orderRows(st, who.store->id);
  if (rows.orders && rows.digital) {
    for (const Json& o : *rows.orders) {
      const auto d = rows.digital->find(textOf(member(o, "id")));
      const auto at = parseIsoUtc(textField(o, "created_at"));
      // Skips orders without a digital record, with a created_at that does not parse, or older
      // than 30 days by the wall clock.
      if (d == rows.digital->end() || !at || st.wallNow() - *at > std::chrono::hours(24 * 30)) continue;
      ++orders;
      // A total that is not a number adds nothing to revenue.
      revenue += member(o, "total").is_number() ? o["total"].get<double>() : 0;
      // Counts entitlements of kind codes, one per entitlement.
      for (const Json& e : member(d->second, "entitlements")) codes += textField(e, "kind") == "codes";
    }
  }
  // Counts matched payments across the whole list, not just the 30-day window used above.
  for (const Json& p : h.payments) autoConfirmed += textField(p, "status") == "matched";
  Json data = {{"awaiting_delivery", awaitingDelivery},
               {"awaiting_stock", awaitingStock},
               {"active_members", members},
               {"stats", {{"days", 30}, {"orders", orders}, {"revenue", revenue}, {"codes_sold", codes}, {"auto_confirmed", autoConfirmed}}},
               {"queue", queue},
               {"code_stock", h.codeStock}};
  return Response::json({{"data", data}});
}

// ---- automatic confirmation

Json autoConfirmData(const StoreHub& h) {
  return {{"configured", h.configured}, {"enabled", h.enabled},   {"max_auto_amount", h.cap},
          {"last_seen_at", h.configured ? h.lastSeen : Json(nullptr)}, {"payments", h.payments}};
}

Response autoConfirm(SeededState& st, const DigitalHubBookPtr& book, const Caller& who, const Request&) {
  StoreHub& h = hubOf(st, book, who);
  return Response::json({{"data", autoConfirmData(h)}});
}

// Both fields are checked before anything is stored, so a bad request changes nothing. enabled
// must be a boolean, and max_auto_amount must be null or a number of at least 0.
Response saveAutoConfirm(SeededState& st, const DigitalHubBookPtr& book, const Caller& who, const Request& req) {
  StoreHub& h = hubOf(st, book, who);
  const Json body = req.json();
  const Json& cap = member(body, "max_auto_amount");
  if (!cap.is_null() && (!cap.is_number() || cap.get<double>() < 0))
    return validationError("max_auto_amount", "السقف يجب أن يكون رقمًا موجبًا.");
  if (!member(body, "enabled").is_boolean()) return validationError("enabled", "قيمة التفعيل غير صالحة.");
  h.enabled = body["enabled"].get<bool>();
  h.cap = cap;
  return Response::json({{"message", "حُفظت إعدادات التأكيد التلقائي."}});
}

// Marks the link as configured and makes a new random token. hook_url appears only in this
// response, because autoConfirmData never includes the token.
Response rotate(SeededState& st, const DigitalHubBookPtr& book, const Caller& who, const Request&) {
  StoreHub& h = hubOf(st, book, who);
  h.configured = true;
  h.hookToken = randomHex(16);
  Json data = autoConfirmData(h);
  data["hook_url"] = st.origin() + "/hooks/sham-cash/" + h.hookToken;
  return Response::json({{"data", data}});
}

// ---- memberships

Response memberships(SeededState& st, const DigitalHubBookPtr& book, const Caller& who, const Request& req) {
  StoreHub& h = hubOf(st, book, who);
  const std::string status = req.param("status");
  Json rows = Json::array();
  for (const Json& m : h.memberships) {
    const std::string s = textField(m, "status");
    // A missing status or "all" lists everything. "expired" also takes any status other than
    // active and scheduled, so cancelled memberships show up under expired.
    if (status == "all" || status.empty() || s == status || (status == "expired" && s != "active" && s != "scheduled"))
      rows.push_back(m);
  }
  // The catalogue's membership products come with the list as plans.
  return Response::json({{"data", rows}, {"plans", plansOf(st, who.store->id)}});
}

Response grant(SeededState& st, const DigitalHubBookPtr& book, const Caller& who, const Request& req) {
  StoreHub& h = hubOf(st, book, who);
  const Json body = req.json();
  // The customer must be among the store's customers, and the product must be one of plansOf's
  // membership products.
  const Json customer = customerById(st, who.store->id, textField(body, "customer_id"));
  if (customer.is_null()) return validationError("customer_id", "الزبون غير موجود.");
  Json plan = nullptr;
  for (const Json& p : plansOf(st, who.store->id))
    if (textOf(p["id"]) == textField(body, "product_id")) plan = p;
  if (plan.is_null()) return validationError("product_id", "العضوية غير موجودة.");
  // Starts from the plan's days and uses the body's days when given. A days value that is present
  // but not a positive integer is rejected: days 0 gives an error, not the plan's length.
  int days = plan["membership_days"].get<int>();
  if (body.contains("days")) {
    if (!body["days"].is_number_integer() || body["days"].get<int>() <= 0)
      return validationError("days", "عدد الأيام يجب أن يكون أكبر من صفر.");
    days = body["days"].get<int>();
  }
  // One object: a braced list given straight to insert would be a list of elements instead.
  Json granted = {{"id", std::to_string(st.newId())},
                  {"customer_id", customer["id"]},
                  {"customer_name", customer["name"]},
                  {"customer_phone", member(customer, "phone")},
                  {"product_id", plan["id"]},
                  {"plan_name", plan["name"]},
                  {"starts_at", daysFromNow(st, 0)},
                  {"ends_at", daysFromNow(st, days)},
                  {"status", "active"}};
  // Inserted at the front to keep the list newest first.
  h.memberships.insert(h.memberships.begin(), std::move(granted));
  return Response::json({{"message", "مُنحت العضوية لمدة " + std::to_string(days) + " يومًا."}}, 201);
}

// Returns a pointer into the vector, which stays valid only until the vector grows or shrinks.
Json* membershipOf(StoreHub& h, const std::string& id) {
  for (Json& m : h.memberships)
    if (textOf(m["id"]) == id) return &m;
  return nullptr;
}

// Splits the path on '/' and returns the part fromEnd places from the end, or an empty string when
// there are too few parts. For /dashboard/memberships/42/extend the parts are '', dashboard,
// memberships, 42 and extend, so fromEnd 1 gives 42. A trailing slash makes the last part empty.
std::string idAt(const std::string& path, size_t fromEnd) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    const size_t slash = path.find('/', start);
    parts.push_back(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return parts.size() > fromEnd ? parts[parts.size() - 1 - fromEnd] : std::string();
}

Response extend(SeededState& st, const DigitalHubBookPtr& book, const Caller& who, const Request& req) {
  StoreHub& h = hubOf(st, book, who);
  Json* m = membershipOf(h, idAt(req.path, 1));
  if (!m) return validationError("id", "العضوية غير موجودة.", 404);
  const Json body = req.json();
  if (!member(body, "days").is_number_integer() || body["days"].get<int>() <= 0)
    return validationError("days", "عدد الأيام يجب أن يكون أكبر من صفر.");
  const auto ends = parseIsoUtc(textField(*m, "ends_at"));
  // Extends from whichever is later, the current end or now. A membership ending in 5 days,
  // extended by 10, ends 15 days from now; one that ended 3 days ago ends 10 days from now.
  const auto from = ends && *ends > st.wallNow() ? *ends : st.wallNow();
  (*m)["ends_at"] = isoUtc(from + std::chrono::hours(24 * body["days"].get<int>()));
  (*m)["status"] = "active";
  return Response::json({{"message", "مُدّدت العضوية."}});
}

// Only the status changes; the entry stays listed, and extend can make it active again.
Response cancel(SeededState& st, const DigitalHubBookPtr& book, const Caller& who, const Request& req) {
  StoreHub& h = hubOf(st, book, who);
  Json* m = membershipOf(h, idAt(req.path, 1));
  if (!m) return validationError("id", "العضوية غير موجودة.", 404);
  (*m)["status"] = "cancelled";
  return Response::json({{"message", "أُلغيت العضوية."}});
}

// One row per membership, in list order (newest first), whatever its status.
Response exportMemberships(SeededState& st, const DigitalHubBookPtr& book, const Caller& who, const Request&) {
  StoreHub& h = hubOf(st, book, who);
  std::vector<std::vector<std::string>> rows;
  for (const Json& m : h.memberships)
    rows.push_back({textField(m, "customer_name"), textField(m, "customer_phone"), textField(m, "plan_name"),
                    textField(m, "ends_at"), textField(m, "status")});
  return xlsx(who.store->subdomain + "-memberships.xlsx", "العضويات", {"الزبون", "الهاتف", "العضوية", "تنتهي", "الحالة"}, rows);
}

// ---- loyalty

Response loyaltySettings(SeededState& st, const DigitalHubBookPtr& book, const Caller& who, const Request&) {
  StoreHub& h = hubOf(st, book, who);
  Json data = h.loyalty;
  // A customer counts only with a balance above zero, and outstanding sums those balances, so a
  // customer at 0 after redeeming adds nothing.
  int64_t holders = 0, outstanding = 0;
  for (const auto& [id, list] : h.moves) {
    const int64_t b = digitalHubBalanceOf(h, id);
    if (b > 0) {
      ++holders;
      outstanding += b;
    }
  }
  data["customers_with_points"] = holders;
  data["points_outstanding"] = outstanding;
  return Response::json({{"data", data}});
}

Response saveLoyalty(SeededState& st, const DigitalHubBookPtr& book, const Caller& who, const Request& req) {
  StoreHub& h = hubOf(st, book, who);
  const Json body = req.json();
  // The body must be an object, and max_redeem_percent must be an integer from 1 to 100 on every
  // save, even when only other keys change.
  if (!body.is_object()) return validationError("body", "الطلب غير صالح.");
  const Json& percent = member(body, "max_redeem_percent");
  if (!percent.is_number_integer() || percent.get<int>() < 1 || percent.get<int>() > 100)
    return validationError("max_redeem_percent", "النسبة بين 1 و100.");
  // Only these keys are copied, and none is checked except the percent. Keys missing from the body
  // keep their values; unknown keys are dropped.
  for (const char* key : {"enabled", "earn_per", "point_value", "min_redeem", "max_redeem_percent", "signup_bonus",
                          "expiry_days", "earn_min_order", "redeem_min_order", "stack_coupon", "with_discounts"})
    if (body.contains(key)) h.loyalty[key] = body[key];
  return Response::json({{"message", "حُفظت إعدادات النقاط."}});
}

Response customerLoyalty(SeededState& st, const DigitalHubBookPtr& book, const Caller& who, const Request& req) {
  StoreHub& h = hubOf(st, book, who);
  const std::string id = idAt(req.path, 1);
  // Answers 404 when the store holds no customer with this id.
  if (customerById(st, who.store->id, id).is_null()) return validationError("id", "الزبون غير موجود.", 404);
  Json history = Json::array();
  // operator[] adds an empty list for a customer with no moves. That list adds no balance, no
  // holder and no export rows.
  for (const Json& m : h.moves[id]) history.push_back(m);
  Json memberships = Json::array();
  // Only this customer's active memberships are listed, cut down to plan name and end.
  for (const Json& m : h.memberships)
    if (textField(m, "customer_id") == id && textField(m, "status") == "active")
      memberships.push_back({{"plan_name", m["plan_name"]}, {"ends_at", m["ends_at"]}});
  return Response::json({{"data", {{"balance", digitalHubBalanceOf(h, id)}, {"history", history}, {"memberships", memberships}}}});
}

Response adjustLoyalty(SeededState& st, const DigitalHubBookPtr& book, const Caller& who, const Request& req) {
  StoreHub& h = hubOf(st, book, who);
  const std::string id = idAt(req.path, 1);
  if (customerById(st, who.store->id, id).is_null()) return validationError("id", "الزبون غير موجود.", 404);
  const Json body = req.json();
  // points must be a non-zero integer; a negative value takes points away.
  if (!member(body, "points").is_number_integer() || body["points"].get<int64_t>() == 0)
    return validationError("points", "اكتب عدد النقاط.");
  const int64_t points = body["points"].get<int64_t>();
  // Refuses a move that would take the balance below zero: with 90 points, -100 fails and -90
  // leaves 0.
  if (digitalHubBalanceOf(h, id) + points < 0) return validationError("points", "الرصيد لا يكفي.");
  const std::string note = trimmed(textField(body, "note"));
  // A note that is empty after trimming is stored as null.
  Json move = {{"type", "manual"}, {"points", points}, {"note", note.empty() ? Json(nullptr) : Json(note)},
               {"created_at", isoUtc(st.wallNow())}};
  h.moves[id].insert(h.moves[id].begin(), std::move(move));
  return Response::json({{"message", "عُدّل الرصيد."}});
}

Response exportLoyalty(SeededState& st, const DigitalHubBookPtr& book, const Caller& who, const Request&) {
  StoreHub& h = hubOf(st, book, who);
  std::vector<std::vector<std::string>> rows;
  // One row per move, grouped by customer in the map's id order. Names come from the store's
  // current customers.
  for (const auto& [id, list] : h.moves) {
    const Json c = customerById(st, who.store->id, id);
    for (const Json& m : list)
      rows.push_back({textField(c, "name"), textField(m, "type"), textField(m, "points"), textField(m, "note"),
                      textField(m, "created_at")});
  }
  return xlsx(who.store->subdomain + "-loyalty.xlsx", "النقاط", {"الزبون", "النوع", "النقاط", "ملاحظة", "التاريخ"}, rows);
}

// ---- API keys and webhooks

Response integrations(SeededState& st, const DigitalHubBookPtr& book, const Caller& who, const Request&) {
  StoreHub& h = hubOf(st, book, who);
  // Fixed list of the events a webhook can subscribe to.
  Json events = Json::array({{{"key", "order.created"}, {"label", "طلب جديد"}},
                             {{"key", "payment.confirmed"}, {"label", "تأكيد دفع"}},
                             {{"key", "digital.delivered"}, {"label", "تسليم رقمي"}},
                             {{"key", "loyalty.changed"}, {"label", "تغيّر النقاط"}}});
  Json keys = Json::array();
  for (const Json& k : h.apiKeys) keys.push_back(k);
  Json hooks = Json::array();
  for (const Json& w : h.webhooks) hooks.push_back(w);
  // Keys are listed without tokens, because createKey stores only id, name and last_used_at.
  return Response::json({{"data", {{"events", events},
                                   {"webhooks", hooks},
                                   {"api_keys", keys},
                                   {"api_base", st.origin() + "/public/" + who.store->subdomain + "/v1"}}}});
}

Response createKey(SeededState& st, const DigitalHubBookPtr& book, const Caller& who, const Request& req) {
  StoreHub& h = hubOf(st, book, who);
  const std::string name = trimmed(textField(req.json(), "name"));
  if (name.empty()) return validationError("name", "اكتب اسمًا للمفتاح.");
  // A key is told apart by its name in the list (its token is shown once), so names are unique.
  for (const Json& k : h.apiKeys)
    if (textField(k, "name") == name) return validationError("name", "يوجد مفتاح بهذا الاسم — اختر اسمًا آخر.");
  const std::string id = std::to_string(st.newId());
  h.apiKeys.push_back({{"id", id}, {"name", name}, {"last_used_at", nullptr}});
  // The token is made here and returned once. It is not stored, so it cannot be shown again.
  return Response::json({{"data", {{"id", id}, {"name", name}, {"token", "kvk_" + randomHex(24)}}}}, 201);
}

// Calls fn with an iterator to the first entry whose id matches as text, or answers 404. fn may
// erase through the iterator, since nothing uses it afterwards.
template <typename Fn>
Response onListed(std::vector<Json>& list, const std::string& id, Fn fn) {
  for (auto it = list.begin(); it != list.end(); ++it)
    if (textOf((*it)["id"]) == id) return fn(it);
  return validationError("id", "غير موجود.", 404);
}

Response deleteKey(SeededState& st, const DigitalHubBookPtr& book, const Caller& who, const Request& req) {
  StoreHub& h = hubOf(st, book, who);
  return onListed(h.apiKeys, idAt(req.path, 0), [&](auto it) {
    h.apiKeys.erase(it);
    return Response::json({{"message", "حُذف المفتاح."}});
  });
}

Response createWebhook(SeededState& st, const DigitalHubBookPtr& book, const Caller& who, const Request& req) {
  StoreHub& h = hubOf(st, book, who);
  const Json body = req.json();
  const std::string url = trimmed(textField(body, "url"));
  if (url.rfind("https://", 0) != 0) return validationError("url", "الرابط يجب أن يبدأ بـ https://");
  const Json& events = member(body, "events");
  // events must be a non-empty array. Its entries are stored as sent and are not checked against
  // the list in integrations.
  if (!events.is_array() || events.empty()) return validationError("events", "اختر حدثًا واحدًا على الأقل.");
  const std::string id = std::to_string(st.newId());
  h.webhooks.push_back({{"id", id}, {"url", url}, {"events", events}, {"is_active", true},
                        {"last_status", nullptr}, {"failure_count", 0}});
  // The secret is generated for this response only; the stored hook has no secret field.
  return Response::json({{"data", {{"id", id}, {"secret", "whsec_" + randomHex(24)}}}}, 201);
}

Response setWebhook(SeededState& st, const DigitalHubBookPtr& book, const Caller& who, const Request& req) {
  StoreHub& h = hubOf(st, book, who);
  const Json body = req.json();
  // An unknown id gives 404 before is_active is checked.
  return onListed(h.webhooks, idAt(req.path, 0), [&](auto it) {
    if (!member(body, "is_active").is_boolean()) return validationError("is_active", "قيمة غير صالحة.");
    (*it)["is_active"] = body["is_active"];
    return Response::json({{"message", "حُفظ."}});
  });
}

Response deleteWebhook(SeededState& st, const DigitalHubBookPtr& book, const Caller& who, const Request& req) {
  StoreHub& h = hubOf(st, book, who);
  return onListed(h.webhooks, idAt(req.path, 0), [&](auto it) {
    h.webhooks.erase(it);
    return Response::json({{"message", "حُذف."}});
  });
}

Response testWebhook(SeededState& st, const DigitalHubBookPtr& book, const Caller& who, const Request& req) {
  StoreHub& h = hubOf(st, book, who);
  // Takes the id from the part just before /test. It only records last_status 200 on the hook;
  // nothing is sent from here.
  return onListed(h.webhooks, idAt(req.path, 1), [&](auto it) {
    (*it)["last_status"] = 200;
    return Response::json({{"message", "أُرسلت تجربة إلى الرابط."}});
  });
}

// Wraps a handler as a StoreHandler and captures the book by shared pointer, so the book lives as
// long as the routes.
StoreHandler with(const DigitalHubBookPtr& book, Response (*fn)(SeededState&, const DigitalHubBookPtr&, const Caller&, const Request&)) {
  return [book, fn](SeededState& st, const Caller& who, const Request& req) { return fn(st, book, who, req); };
}

}  // namespace

void registerDigitalHubRoutes(Server& server, const StatePtr& state) {
  // One book per registration, shared by every route below; hubOf creates each store's record
  // inside it.
  auto book = std::make_shared<DigitalBook>();
  onStore(server, state, "GET", "/dashboard/digital/overview", with(book, overview));
  onStore(server, state, "GET", "/dashboard/payments/auto-confirm", with(book, autoConfirm));
  onStore(server, state, "PUT", "/dashboard/payments/auto-confirm", with(book, saveAutoConfirm));
  onStore(server, state, "POST", "/dashboard/payments/auto-confirm/rotate", with(book, rotate));
  onStore(server, state, "GET", "/dashboard/memberships", with(book, memberships));
  onStore(server, state, "POST", "/dashboard/memberships", with(book, grant));
  // Each [^/]+ matches one path part holding the id, which the handler reads back with idAt: 1
  // from the end where an action follows the id, 0 where the id ends the path.
  onStore(server, state, "POST", "/dashboard/memberships/[^/]+/extend", with(book, extend));
  onStore(server, state, "POST", "/dashboard/memberships/[^/]+/cancel", with(book, cancel));
  onStore(server, state, "GET", "/dashboard/exports/memberships", with(book, exportMemberships));
  onStore(server, state, "GET", "/dashboard/loyalty/settings", with(book, loyaltySettings));
  onStore(server, state, "PUT", "/dashboard/loyalty/settings", with(book, saveLoyalty));
  onStore(server, state, "GET", "/dashboard/customers/[^/]+/loyalty", with(book, customerLoyalty));
  onStore(server, state, "POST", "/dashboard/customers/[^/]+/loyalty", with(book, adjustLoyalty));
  onStore(server, state, "GET", "/dashboard/exports/loyalty", with(book, exportLoyalty));
  onStore(server, state, "GET", "/dashboard/integrations", with(book, integrations));
  onStore(server, state, "POST", "/dashboard/integrations/api-keys", with(book, createKey));
  onStore(server, state, "DELETE", "/dashboard/integrations/api-keys/[^/]+", with(book, deleteKey));
  onStore(server, state, "POST", "/dashboard/integrations/webhooks", with(book, createWebhook));
  onStore(server, state, "PUT", "/dashboard/integrations/webhooks/[^/]+", with(book, setWebhook));
  onStore(server, state, "DELETE", "/dashboard/integrations/webhooks/[^/]+", with(book, deleteWebhook));
  onStore(server, state, "POST", "/dashboard/integrations/webhooks/[^/]+/test", with(book, testWebhook));
}

}  // namespace fakestore
