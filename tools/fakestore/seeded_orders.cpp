// Store API: online orders (paging, search, status filter, status changes), their shipments,
// team notes, digital delivery and export, the AI WhatsApp draft, and customers.

#include "fakestore/seeded_state.h"
#include "fakestore/seeded_order_rows.h"
#include "fakestore/seeded_catalog_rows.h"

#include <cstdio>
#include <set>

namespace fakestore {

namespace {

// One store's sales, filled on first use by salesOf; every handler reads and changes this same
// copy, so changes last as long as the book does.
struct Sales {
  // Set before the data is filled, so a store is seeded at most once per book.
  bool seeded = false;
  std::vector<Json> orders;  // newest first
  std::vector<Json> customers;
  // Holds at most one shipment per order: dispatch refuses a second one, and cancelling erases the
  // entry.
  std::map<std::string, Json> shipments;  // order id -> its live shipment
  std::map<std::string, Json> digital;    // order id -> {"ready", "has_digital_items", "entitlements"}
  // Barcode counter for dispatched shipments; the first becomes MRS-7001, after the seeded
  // MRS-7000.
  int nextWaybill = 7001;
};

// Keyed by store id; std::map keeps each Sales at a fixed address, which the order rows registered
// in registerOrderRoutes point into.
struct SalesBook {
  std::map<int, Sales> stores;
};
using OrdersBookPtr = std::shared_ptr<SalesBook>;

// Where an order may go next; anything else is refused as the real server does.
const std::map<std::string, std::set<std::string>>& transitions() {
  // Statuses that are absent as keys, cancelled and refunded, cannot move at all, and any pair not
  // listed is refused: shipped may go only to delivered, so cancelling a shipped order fails.
  static const std::map<std::string, std::set<std::string>> next = {
      {"pending", {"confirmed", "cancelled"}},
      {"confirmed", {"processing", "cancelled"}},
      {"processing", {"shipped", "cancelled"}},
      {"shipped", {"delivered"}},
      {"delivered", {"refunded"}},
  };
  return next;
}

// The seeded history is dated back from the store's clock on the hour, so today's and this
// month's figures hold orders whatever day the store runs.
std::string hoursAgo(const SeededState& st, int hours) {
  // The clock is floored to the hour before subtracting: at 14:37, hours 17 gives 21:00 the day
  // before.
  return isoUtc(std::chrono::floor<std::chrono::hours>(st.wallNow()) - std::chrono::hours(hours));
}

// Every field starts at its empty value; file goods then count one of five downloads, and manual
// goods get a delivery estimate and the customer's checkout answers.
Json entitlement(const std::string& id, const std::string& product, const std::string& kind, const std::string& status) {
  Json e = {{"entitlement_id", id}, {"product_name", product}, {"kind", kind}, {"status", status},
            {"download_count", 0}, {"download_limit", nullptr}, {"codes_count", 0}, {"codes_revealed", false},
            {"delivered_text", nullptr}, {"delivery_eta", nullptr}, {"expires_at", nullptr},
            {"revoke_reason", nullptr}, {"checkout_values", Json::object()}};
  if (kind == "file") {
    e["download_count"] = 1;
    e["download_limit"] = 5;
  }
  if (kind == "manual") {
    e["delivery_eta"] = "خلال ساعة";
    e["checkout_values"] = {{"اسم الحساب", "player_77"}, {"المنصة", "PlayStation"}};
  }
  return e;
}

// Seven statuses in turn, newest first, one every 16 hours over the last month: every status
// is on the first page. The first few orders carry what the detail screen shows beyond the basics.
Sales& salesOf(SeededState& st, const OrdersBookPtr& book, int storeId) {
  // Seeding happens on the first call for a store, whichever route it comes through, and it draws
  // on st.newId, so the ids depend on which store is touched first.
  Sales& s = book->stores[storeId];
  if (s.seeded) return s;
  s.seeded = true;
  const char* names[] = {"أحمد الحلبي", "سارة الشامي", "محمد العلي", "ريم الخطيب", "Omar Haddad"};
  for (int i = 0; i < 5; ++i) {
    // Customer i gets orders_count 9 - i and total_spent 25000 × (i + 1); only the fifth customer
    // has an email.
    s.customers.push_back({{"id", st.newId()},
                           {"name", names[i]},
                           {"email", i == 4 ? Json("omar@example.test") : Json(nullptr)},
                           {"phone", "+96393310000" + std::to_string(i)},
                           {"orders_count", 9 - i},
                           {"total_spent", 25000.0 * (i + 1)}});
  }
  const char* statuses[] = {"pending", "confirmed", "processing", "shipped", "delivered", "cancelled", "refunded"};
  const char* cities[] = {"دمشق", "حلب", "حمص", "اللاذقية", "حماة"};
  for (int i = 0; i < 45; ++i) {
    // Order i goes to customer i % 5 and gets status i % 7 (i = 7 is pending again). Its number is
    // ORD-(1045 - i), from ORD-1045 down to ORD-1001, and its total is 1500 × (i % 9 + 1), so i =
    // 10 gives 3000. It is dated 1 + 16i hours back, so i = 44 lies 705 hours ago.
    const Json& customer = s.customers[i % 5];
    const int id = st.newId();
    Json o = {{"id", id},
              {"number", "ORD-" + std::to_string(1000 + 45 - i)},
              {"customer", customer["name"]},
              {"phone", customer["phone"]},
              {"email", customer["email"].is_null() ? "" : customer["email"]},
              {"total", 1500.0 * (i % 9 + 1)},
              {"status", statuses[i % 7]},
              {"created_at", hoursAgo(st, 1 + 16 * i)},
              {"payment_method", "cod"},
              {"payment_status", "pending"},
              {"shipping_address", {{"address", "شارع بغداد، بناء " + std::to_string(i + 3)}, {"city", cities[i % 5]}}},
              {"notes", nullptr},
              {"fulfillment_type", "delivery"},
              {"source", "online"},
              {"internal_notes", Json::array()},
              {"items", Json::array({{{"product_name", "قميص قطن"}, {"variant_name", "افتراضي"}, {"sku", "SH-01"},
                                      {"quantity", 1}, {"unit_price", 1500.0 * (i % 9 + 1)},
                                      {"total_price", 1500.0 * (i % 9 + 1)}}})}};
    s.orders.push_back(std::move(o));
  }
  // ORD-1045, pending: collected at the shop, paid there in cash, though the customer's
  // saved address carries a map pin; two lines, notes, a manual order taken by a team
  // member, with one team note.
  Json& first = s.orders[0];
  // The first five orders are overridden in place; they hold statuses 0 to 4 of the turn, and each
  // total still equals the sum of its lines, here 15000 + 12000.
  first["total"] = 27000.0;
  first["notes"] = "سيمرّ على المحل بعد العصر";
  first["shipping_address"] = {{"address", "المزة، جانب الجامع"}, {"city", "دمشق"}, {"lat", 33.5011}, {"lng", 36.2465}};
  first["items"] = Json::array(
      {{{"product_name", "قميص قطن"}, {"variant_name", "أحمر / L"}, {"sku", "SH-01-R-L"}, {"quantity", 2},
        {"unit_price", 7500.0}, {"total_price", 15000.0},
        {"checkout_values", Json::array({{{"label", "الاسم على القميص"}, {"value", "Sami"}}})}},
       {{"product_name", "حقيبة جلد"}, {"variant_name", "Default"}, {"sku", "BG-2"}, {"quantity", 1},
        {"unit_price", 12000.0}, {"total_price", 12000.0}}});
  first["source"] = "manual";
  first["created_by"] = "رامي";
  first["fulfillment_type"] = "pickup";
  first["pickup"] = {{"address", "محل الحمرا، دمشق"}, {"hours", "من 10 صباحًا حتى 8 مساءً"}};
  first["internal_notes"] = Json::array(
      {{{"id", std::to_string(st.newId())}, {"body", "اتصلت ولم يردّ"}, {"author_name", "رامي"}, {"created_at", hoursAgo(st, 0)}}});
  // ORD-1044, confirmed: Sham Cash with a reference, a deposit, a receipt and a foreign
  // currency; its digital goods are ready to hand over.
  Json& second = s.orders[1];
  second["payment_method"] = "sham_cash";
  second["payment_reference"] = "SC-99812";
  second["payment_company"] = "الهرم";
  second["deposit_amount"] = 5000.0;
  second["deposit_method_label"] = "شام كاش";
  second["remaining_cod"] = 4000.0;
  second["has_receipt"] = true;
  second["receipt_url"] = st.origin() + "/api/v1/media/receipts/" + textOf(second["id"]) + ".png";
  second["presentment"] = {{"label", "دولار أمريكي"}, {"symbol", "$"}, {"rate", 0.0001}};
  // ready is true with no entitlements yet, which is the state that fulfill needs.
  s.digital[textOf(second["id"])] = {{"ready", true}, {"has_digital_items", true}, {"entitlements", Json::array()}};
  // ORD-1043, processing: delivered by courier to a map pin.
  Json& processing = s.orders[2];
  processing["notes"] = "الرجاء الاتصال قبل التوصيل";
  processing["shipping_address"] = {{"address", "المزة، جانب الجامع"}, {"city", "دمشق"}, {"lat", 33.5011}, {"lng", 36.2465}};
  // ORD-1042, shipped: with the courier, tracked.
  Json& shipped = s.orders[3];
  // Keyed by order id like every shipment; its can_cancel lets cancelShipment remove it, and its
  // last event is flagged unrecognised.
  s.shipments[textOf(shipped["id"])] = {
      {"id", std::to_string(st.newId())}, {"barcode", "MRS-7000"}, {"state_label", "مع المندوب"},
      {"state_color", "blue"}, {"carrier_label", "مرسال"}, {"cod", shipped["total"]}, {"cost", 5},
      {"area_label", "دمشق — المزة"}, {"driver_name", "خالد"}, {"driver_phone", "0944 123 456"},
      {"notes", ""}, {"failure_reason", ""}, {"recall_hint", ""},
      {"proof_urls", Json::array()}, {"dispatched_at", hoursAgo(st, 40)}, {"delivered_at", nullptr},
      {"is_test", false}, {"can_cancel", true}, {"can_recall", false},
      {"events", Json::array({{{"status", "created"}, {"label", "سُجّلت الشحنة"}, {"notes", ""}, {"occurred_at", hoursAgo(st, 40)}},
                              {{"status", "picked_up"}, {"label", "استلمها المندوب"}, {"notes", "من المحل"}, {"occurred_at", hoursAgo(st, 36)}},
                              {{"status", "x_hold"}, {"label", ""}, {"notes", ""}, {"occurred_at", nullptr}, {"unrecognised", true}}})}};
  // ORD-1041, delivered: digital goods handed over, one still waiting for the merchant. Its
  // lines are those goods, so the delivery queue's row opens the order that sold it.
  Json& delivered = s.orders[4];
  const Json uc = entitlement(std::to_string(st.newId()), "شحن 60 UC", "manual", "awaiting_delivery");
  s.digital[textOf(delivered["id"])] = {
      {"ready", true}, {"has_digital_items", true},
      {"entitlements", Json::array({entitlement(std::to_string(st.newId()), "كتاب الطبخ", "file", "active"), uc})}};
  Json ucAnswers = Json::array();
  // The manual entitlement's checkout answers are turned into the label/value list that order
  // lines use, so the line and the delivery row show the same answers.
  for (const auto& [label, value] : uc["checkout_values"].items()) ucAnswers.push_back({{"label", label}, {"value", value}});
  // 7500 = 3000 + 4500, the totals of the two lines.
  delivered["total"] = 7500.0;
  delivered["items"] = Json::array(
      {{{"product_name", "كتاب الطبخ"}, {"variant_name", "افتراضي"}, {"sku", "DG-BOOK"}, {"quantity", 1},
        {"unit_price", 3000.0}, {"total_price", 3000.0}},
       {{"product_name", "شحن 60 UC"}, {"variant_name", "افتراضي"}, {"sku", "DG-UC60"}, {"quantity", 1},
        {"unit_price", 4500.0}, {"total_price", 4500.0}, {"checkout_values", ucAnswers}}});
  if (st.sharedCatalogue) {
    // One shop: the orders' lines name the catalogue's products, in turn (their prices stay);
    // a line of digital goods keeps its name, which its delivery rows carry.
    const std::vector<SharedVariant> goods = sharedVariants(st, storeId);
    // next runs across all orders, so lines take the shared variants in turn and wrap with %
    // goods.size(); an empty list leaves every line unchanged.
    size_t next = 0;
    for (Json& order : s.orders) {
      std::set<std::string> digitalGoods;
      if (const auto d = s.digital.find(textOf(order["id"])); d != s.digital.end())
        for (const Json& e : d->second["entitlements"]) digitalGoods.insert(textField(e, "product_name"));
      for (Json& item : order["items"]) {
        if (goods.empty()) break;
        // Lines named after one of the order's entitlements keep their name and do not use up a
        // variant.
        if (digitalGoods.count(textField(item, "product_name"))) continue;
        const SharedVariant& v = goods[next++ % goods.size()];
        item["product_name"] = v.productName;
        item["variant_name"] = v.variantName;
        item["sku"] = v.sku;
      }
    }
  }
  return s;
}

Json summaryOf(const Json& order) {
  Json s = Json::object();
  // Lists carry only these six fields; the detail route sends the whole order.
  for (const char* key : {"id", "number", "customer", "total", "status", "created_at"}) s[key] = order[key];
  return s;
}

Json* orderById(Sales& s, const std::string& id) {
  for (Json& o : s.orders)
    if (textOf(o["id"]) == id) return &o;
  return nullptr;
}

// Uses the same segment counting as the edit routes: segment 0 is the text before the leading
// slash.
std::string ordersSegmentAt(const std::string& path, size_t index) {
  size_t start = 0;
  for (size_t i = 0; i < index; ++i) {
    start = path.find('/', start);
    if (start == std::string::npos) return {};
    ++start;
  }
  const size_t end = path.find('/', start);
  return path.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// "/api/v1/dashboard/orders/{id}/..." -> id
std::string orderIdOf(const Request& req) { return ordersSegmentAt(req.path, 5); }

Response ordersNotFound() { return validationError("id", "الطلب غير موجود.", 404); }

// status must match exactly, and search matches the order number, customer name or phone through
// containsFolded. Rows stay newest first and are handed to pagedAnswer with 20.
Response listOrders(SeededState& st, const OrdersBookPtr& book, const Caller& who, const Request& req) {
  Sales& s = salesOf(st, book, who.store->id);
  const std::string status = req.param("status");
  const std::string search = trimmed(req.param("search"));
  std::vector<Json> rows;
  for (const Json& o : s.orders) {
    if (!status.empty() && textOf(o["status"]) != status) continue;
    if (!search.empty() && !containsFolded(textOf(o["number"]), search) &&
        !containsFolded(textOf(o["customer"]), search) && !containsFolded(textOf(o["phone"]), search))
      continue;
    rows.push_back(summaryOf(o));
  }
  return Response::json(pagedAnswer(rows, req, 20, false));
}

Response orderDetail(SeededState& st, const OrdersBookPtr& book, const Caller& who, const Request& req) {
  Sales& s = salesOf(st, book, who.store->id);
  Json* o = orderById(s, orderIdOf(req));
  if (!o) return ordersNotFound();
  return Response::json({{"data", *o}});
}

Response orderAction(SeededState& st, const OrdersBookPtr& book, const Caller& who, const Request& req) {
  Sales& s = salesOf(st, book, who.store->id);
  Json* o = orderById(s, orderIdOf(req));
  if (!o) return ordersNotFound();
  // Segment 6 is the word after the order id; anything other than status, invoice or
  // send-confirmation is handled as review-request.
  const std::string action = ordersSegmentAt(req.path, 6);
  if (action == "status") {
    const std::string next = textField(req.json(), "status");
    const auto it = transitions().find(textOf((*o)["status"]));
    // For example, pending may become confirmed or cancelled, while pending to shipped, or any
    // move out of cancelled, is refused.
    if (it == transitions().end() || !it->second.count(next))
      return validationError("status", "لا يمكن نقل الطلب إلى هذه الحالة.");
    (*o)["status"] = next;
    return Response::json({{"data", summaryOf(*o)}});
  }
  if (action == "invoice") {
    // A short invoice read straight from the stored order: its number, customer, total and lines.
    return Response::json({{"data", {{"number", (*o)["number"]}, {"customer", (*o)["customer"]},
                                     {"total", (*o)["total"]}, {"items", (*o)["items"]}}}});
  }
  if (action == "send-confirmation") {
    // Only orders with a non-empty email get a confirmation; in the seeded data those are the
    // orders of the fifth customer, where i % 5 == 4.
    if (textOf((*o)["email"]).empty()) return validationError("email", "لا يوجد بريد لهذا الطلب.");
    return Response::json({{"message", "أُرسل التأكيد إلى بريد الزبون."}});
  }
  // review-request
  const bool can = textOf((*o)["status"]) == "delivered";
  return Response::json({{"data", {{"can", can}, {"hint", can ? "" : "يُطلب التقييم بعد التسليم."},
                                   {"message", "أهلًا " + textOf((*o)["customer"]) + "، شاركنا رأيك بطلبك " + textOf((*o)["number"])},
                                   {"wa_link", can ? "https://wa.me/963933100000?text=review" : ""}}}});
}

// ---- shipments: one live shipment per order, booked with the store's courier

bool mayDispatch(const Json& order) {
  // These are the same three statuses as order editing: once an order is shipped, delivered or
  // closed, no shipment is booked.
  const std::string status = textOf(order["status"]);
  return status == "pending" || status == "confirmed" || status == "processing";
}

Response shipmentCard(SeededState& st, const OrdersBookPtr& book, const Caller& who, const Request& req) {
  Sales& s = salesOf(st, book, who.store->id);
  Json* o = orderById(s, orderIdOf(req));
  if (!o) return ordersNotFound();
  const auto it = s.shipments.find(textOf((*o)["id"]));
  // Dispatch is offered only when the order has no live shipment and its status allows one.
  return Response::json({{"shipment", it == s.shipments.end() ? Json(nullptr) : it->second},
                         {"can_dispatch", it == s.shipments.end() && mayDispatch(*o)},
                         {"carrier_label", "مرسال"}});
}

Response dispatchOrder(SeededState& st, const OrdersBookPtr& book, const Caller& who, const Request& req) {
  Sales& s = salesOf(st, book, who.store->id);
  Json* o = orderById(s, orderIdOf(req));
  if (!o) return ordersNotFound();
  const std::string id = textOf((*o)["id"]);
  // An existing shipment is checked before the status, so an order with a shipment always gets the
  // existing-shipment error.
  if (s.shipments.count(id)) return validationError("order", "للطلب شحنة قائمة.");
  if (!mayDispatch(*o)) return validationError("order", "لا يُشحن طلب بهذه الحالة.");
  // The cash to collect is the order total unless payment_status is paid, in which case it is 0;
  // this reads payment_status alone, unlike the edit routes' paid test.
  const bool collect = textOf((*o)["payment_status"]) != "paid";
  // nextWaybill++ hands out each number once per store, giving MRS-7001, MRS-7002 and so on.
  Json shipment = {{"id", std::to_string(st.newId())}, {"barcode", "MRS-" + std::to_string(s.nextWaybill++)},
                   {"state_label", "بانتظار المندوب"}, {"state_color", "yellow"}, {"carrier_label", "مرسال"},
                   {"cod", collect ? (*o)["total"] : Json(0)}, {"cost", 4.5}, {"area_label", textOf((*o)["shipping_address"]["city"])},
                   {"driver_name", ""}, {"driver_phone", ""}, {"notes", ""}, {"failure_reason", ""}, {"recall_hint", ""},
                   {"proof_urls", Json::array()}, {"dispatched_at", nullptr}, {"delivered_at", nullptr},
                   {"is_test", true}, {"can_cancel", true}, {"can_recall", false},
                   {"events", Json::array({{{"status", "created"}, {"label", "سُجّلت الشحنة"}, {"notes", ""}, {"occurred_at", isoUtc(st.wallNow())}}})}};
  s.shipments[id] = shipment;
  return Response::json({{"shipment", shipment}}, 201);
}

Response cancelShipment(SeededState& st, const OrdersBookPtr& book, const Caller& who, const Request& req) {
  Sales& s = salesOf(st, book, who.store->id);
  // The path names the shipment's own id, not the order's, so every live shipment of the store is
  // searched.
  const std::string shipmentId = ordersSegmentAt(req.path, 5);
  for (auto it = s.shipments.begin(); it != s.shipments.end(); ++it) {
    if (textOf(it->second["id"]) != shipmentId) continue;
    // A shipment whose can_cancel is anything but true is refused.
    if (it->second["can_cancel"] != Json(true)) return validationError("shipment", "لا تُلغى الشحنة بعد أن استلمها المندوب.");
    Json cancelled = it->second;
    cancelled["state_label"] = "ملغاة";
    cancelled["state_color"] = "red";
    cancelled["can_cancel"] = false;
    // Erasing the entry, rather than keeping a cancelled one, lets the order be dispatched again;
    // the reply is a copy marked cancelled.
    s.shipments.erase(it);
    return Response::json({{"shipment", cancelled}});
  }
  return validationError("shipment", "الشحنة غير موجودة.", 404);
}

Response waybills(SeededState& st, const OrdersBookPtr& book, const Caller& who, const Request& req) {
  Sales& s = salesOf(st, book, who.store->id);
  Json urls = Json::array();
  const Json body = req.json();
  // Each requested id that matches a live shipment adds one URL built from its barcode; unknown
  // ids are skipped, and only a request that matches none is refused.
  for (const Json& wanted : member(body, "shipment_ids")) {
    for (const auto& [orderId, shipment] : s.shipments)
      if (textOf(shipment["id"]) == textOf(wanted))
        urls.push_back("https://waybills.example.test/" + textOf(shipment["barcode"]) + ".pdf");
  }
  if (urls.empty()) return validationError("shipment_ids", "لا توجد شحنات بهذه الأرقام.");
  return Response::json({{"urls", urls}});
}

// ---- the team's internal notes

Response addNote(SeededState& st, const OrdersBookPtr& book, const Caller& who, const Request& req) {
  Sales& s = salesOf(st, book, who.store->id);
  Json* o = orderById(s, orderIdOf(req));
  if (!o) return ordersNotFound();
  const std::string body = trimmed(textField(req.json(), "body"));
  if (body.empty()) return validationError("body", "اكتب الملاحظة.");
  // The limit is counted in bytes: 8000, which is room for 2000 characters of up to four UTF-8
  // bytes each.
  if (body.size() > 2000 * 4) return validationError("body", "الملاحظة أطول من اللازم.");
  // The author is the signed-in user; note ids come from st.newId as text, which is what
  // deleteNote compares against.
  Json note = {{"id", std::to_string(st.newId())}, {"body", body}, {"author_name", who.user->name}, {"created_at", isoUtc(st.wallNow())}};
  (*o)["internal_notes"].push_back(note);
  return Response::json({{"data", note}}, 201);
}

Response deleteNote(SeededState& st, const OrdersBookPtr& book, const Caller& who, const Request& req) {
  Sales& s = salesOf(st, book, who.store->id);
  Json* o = orderById(s, orderIdOf(req));
  if (!o) return ordersNotFound();
  // Segment 7 is the note id in "/api/v1/dashboard/orders/{id}/notes/{note}".
  const std::string noteId = ordersSegmentAt(req.path, 7);
  Json& notes = (*o)["internal_notes"];
  for (auto it = notes.begin(); it != notes.end(); ++it) {
    if (textOf((*it)["id"]) != noteId) continue;
    notes.erase(it);
    return Response::json({{"message", "حُذفت الملاحظة."}});
  }
  return validationError("note", "الملاحظة غير موجودة.", 404);
}

// ---- digital delivery

std::string multipartField(const Request& req, const std::string& name) {
  // Reads a field from a multipart body: after the part's name="..." header comes a blank line,
  // and the value runs to the next line starting with "--", or to the end of the body. A missing
  // field or a missing header end gives empty text.
  const std::string marker = "name=\"" + name + "\"";
  const size_t at = req.body.find(marker);
  if (at == std::string::npos) return {};
  const size_t start = req.body.find("\r\n\r\n", at);
  if (start == std::string::npos) return {};
  const size_t end = req.body.find("\r\n--", start + 4);
  return req.body.substr(start + 4, end == std::string::npos ? std::string::npos : end - start - 4);
}

Response digitalAction(SeededState& st, const OrdersBookPtr& book, const Caller& who, const Request& req) {
  Sales& s = salesOf(st, book, who.store->id);
  Json* o = orderById(s, orderIdOf(req));
  if (!o) return ordersNotFound();
  const std::string id = textOf((*o)["id"]);
  auto found = s.digital.find(id);
  // Orders without digital goods still answer GET with an empty, not-ready state, while any POST
  // on them is refused.
  if (found == s.digital.end()) {
    if (req.method == "GET")
      return Response::json({{"data", {{"ready", false}, {"has_digital_items", false}, {"entitlements", Json::array()}}}});
    return validationError("order", "لا منتجات رقمية في هذا الطلب.");
  }
  Json& d = found->second;
  if (req.method == "GET") return Response::json({{"data", d}});
  // Segment 7 is either the word fulfill or resend, or an entitlement id whose action is segment
  // 8.
  const std::string first = ordersSegmentAt(req.path, 7);
  if (first == "fulfill") {
    // fulfill needs ready to be true and no entitlements yet, so it succeeds only once; it adds
    // two fixed goods, one file and one manual.
    if (d["ready"] != Json(true)) return validationError("order", "أكّد الدفع أولًا.");
    if (!d["entitlements"].empty()) return validationError("order", "سُلّمت المنتجات من قبل.");
    d["entitlements"].push_back(entitlement(std::to_string(st.newId()), "دليل التصوير", "file", "active"));
    d["entitlements"].push_back(entitlement(std::to_string(st.newId()), "اشتراك شهري", "manual", "awaiting_delivery"));
    return Response::json({{"data", d}});
  }
  if (first == "resend") {
    // Resending needs at least one active entitlement; revoked and awaiting ones do not count.
    for (const Json& e : d["entitlements"])
      if (textOf(e["status"]) == "active") return Response::json({{"message", "أُرسل الرابط إلى الزبون من جديد."}});
    return validationError("order", "لا يوجد ما يُرسل.");
  }
  const std::string action = ordersSegmentAt(req.path, 8);
  for (Json& e : d["entitlements"]) {
    if (textOf(e["entitlement_id"]) != first) continue;
    if (action == "revoke") {
      if (textOf(e["status"]) == "revoked") return validationError("entitlement", "الوصول مسحوب من قبل.");
      e["status"] = "revoked";
      e["revoke_reason"] = textField(req.json(), "reason");
    } else if (action == "restore") {
      if (textOf(e["status"]) != "revoked") return validationError("entitlement", "الوصول قائم.");
      // A restored manual entitlement that was never handed anything goes back to
      // awaiting_delivery; every other entitlement becomes active.
      e["status"] = e["delivered_text"].is_null() && textOf(e["kind"]) == "manual" ? "awaiting_delivery" : "active";
      e["revoke_reason"] = nullptr;
    } else {  // deliver
      if (textOf(e["kind"]) != "manual") return validationError("entitlement", "يُسلَّم هذا تلقائيًا.");
      const std::string text = multipartField(req, "text");
      // An attached picture is detected only by the presence of a part named file; its content is
      // neither read nor kept.
      const bool picture = req.body.find("name=\"file\"") != std::string::npos;
      // A delivery needs text, a picture, or text delivered before, so a manual entitlement can be
      // marked active again without sending anything new.
      if (text.empty() && !picture && e["delivered_text"].is_null())
        return validationError("text", "اكتب ما تسلّمه أو أرفق صورة.");
      if (!text.empty()) e["delivered_text"] = text;
      e["status"] = "active";
    }
    return Response::json({{"data", d}});
  }
  // Reached when no entitlement of this order has the id in segment 7.
  return validationError("entitlement", "غير موجود.", 404);
}

// ---- spreadsheet export: a small workbook named after its range

Response exportOrders(SeededState& st, const OrdersBookPtr& book, const Caller& who, const Request& req) {
  Sales& s = salesOf(st, book, who.store->id);
  if (req.param("format") != "xlsx") return validationError("format", "الصيغة غير مدعومة.");
  const std::string from = req.param("from"), to = req.param("to");
  // from and to must each be ten characters long, the length of YYYY-MM-DD, and they are compared
  // as text, which puts such dates in order; they only name the file and do not filter rows.
  if (from.size() != 10 || to.size() != 10 || from > to) return validationError("from", "المدة غير صحيحة.");
  // The body is a fixed four-byte opening followed by the matching order numbers, one per line,
  // filtered by status when one is given.
  std::string body = "PK\x03\x04";
  for (const Json& o : s.orders)
    if (req.param("status").empty() || textOf(o["status"]) == req.param("status")) body += textOf(o["number"]) + "\n";
  Response r = Response::text(body, 200, "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
  r.headers.push_back({"Content-Disposition", "attachment; filename=\"orders-" + from + "-" + to + ".xlsx\""});
  return r;
}

Response whatsappDraft(SeededState&, const OrdersBookPtr&, const Caller&, const Request& req) {
  const Json body = req.json();
  const std::string number = textField(body, "order_number");
  const std::string intent = textField(body, "intent");
  if (number.empty()) return validationError("order_number", "رقم الطلب مطلوب.");
  // Each known intent gives its opening, which is followed by the order number and a flower emoji;
  // no order is looked up, so any number is accepted.
  static const std::map<std::string, std::string> opening = {
      {"confirm", "أهلًا! وصلنا طلبك "}, {"shipping_update", "طلبك في الطريق إليك: "},
      {"delay_apology", "نعتذر عن تأخّر طلبك "}, {"ask_payment", "لإتمام طلبك نرجو تحويل المبلغ، رقم الطلب "},
      {"thanks", "شكرًا لثقتك! استلمت طلبك "}};
  const auto it = opening.find(intent);
  if (it == opening.end()) return validationError("intent", "نوع الرسالة غير معروف.");
  return Response::json({{"data", {{"message", it->second + number + " 🌷"}}}});
}

Response listCustomers(SeededState& st, const OrdersBookPtr& book, const Caller& who, const Request& req) {
  Sales& s = salesOf(st, book, who.store->id);
  const std::string search = trimmed(req.param("search"));
  std::vector<Json> rows;
  for (const Json& c : s.customers) {
    // Customers match by name or phone through containsFolded; an empty search keeps all five.
    if (!search.empty() && !containsFolded(textOf(c["name"]), search) && !containsFolded(textOf(c["phone"]), search))
      continue;
    rows.push_back(c);
  }
  return Response::json(pagedAnswer(rows, req, 20, false));
}

}  // namespace

void registerOrderRoutes(Server& server, const StatePtr& state) {
  // One book per registration, shared through the captured shared_ptr by every handler below and
  // by the rows function.
  auto book = std::make_shared<SalesBook>();
  // bind adapts a handler that takes the book to the signature onStore expects, by capturing the
  // book.
  auto bind = [book](auto fn) {
    return [book, fn](SeededState& st, const Caller& who, const Request& req) { return fn(st, book, who, req); };
  };
  // The pointers handed out point into the book's Sales, which std::map keeps in place and the
  // captured book keeps alive; asking for rows also seeds the store.
  setOrderRows(state.get(), [book](SeededState& st, int storeId) {
    Sales& s = salesOf(st, book, storeId);
    return OrderRows{&s.orders, &s.digital};
  });
  onStore(server, state, "GET", "/dashboard/orders", bind(listOrders));
  onStore(server, state, "GET", "/dashboard/orders/[^/]+", bind(orderDetail));
  onStore(server, state, "PATCH", "/dashboard/orders/[^/]+/status", bind(orderAction));
  onStore(server, state, "GET", "/dashboard/orders/[^/]+/(invoice|review-request)", bind(orderAction));
  onStore(server, state, "POST", "/dashboard/orders/[^/]+/send-confirmation", bind(orderAction));
  onStore(server, state, "GET", "/dashboard/customers", bind(listCustomers));
  onStore(server, state, "GET", "/dashboard/orders/export", bind(exportOrders));
  // One route for every method: GET reads the shipment card, and any other method books a
  // shipment.
  onStore(server, state, "*", "/dashboard/orders/[^/]+/shipment", [book](SeededState& st, const Caller& who, const Request& req) {
    return req.method == "GET" ? shipmentCard(st, book, who, req) : dispatchOrder(st, book, who, req);
  });
  onStore(server, state, "DELETE", "/dashboard/shipments/[^/]+", bind(cancelShipment));
  onStore(server, state, "POST", "/dashboard/shipments/waybills", bind(waybills));
  onStore(server, state, "POST", "/dashboard/orders/[^/]+/notes", bind(addNote));
  onStore(server, state, "DELETE", "/dashboard/orders/[^/]+/notes/[^/]+", bind(deleteNote));
  onStore(server, state, "GET", "/dashboard/orders/[^/]+/digital", bind(digitalAction));
  // The payment receipt a customer sent with an order, served to the signed-in store.
  onStore(server, state, "GET", "/media/receipts/[0-9]+\\.png", [](SeededState&, const Caller&, const Request& req) {
    // The picture is produced by placeholderPicture from the request path, not from any stored
    // upload.
    return Response::text(placeholderPicture(req.path), 200, "image/bmp");
  });
  onStore(server, state, "POST", "/dashboard/orders/[^/]+/digital/(fulfill|resend|[^/]+/(deliver|revoke|restore))", bind(digitalAction));
  onStore(server, state, "POST", "/dashboard/ai/whatsapp-draft", bind(whatsappDraft));
}

}  // namespace fakestore
