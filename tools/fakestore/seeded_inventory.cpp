// Store API: stock per variant and per warehouse, adjustments and transfers with their
// movements, warehouses, suppliers and purchase orders with their life cycle (draft -> sent
// -> partial -> received, or cancelled). The counter's catalogue is the list of variants and
// its stock figure the total, so a sale at the counter lowers what these routes show.

#include "fakestore/seeded_accounting.h"
#include "fakestore/seeded_pos_data.h"
#include "fakestore/seeded_state.h"

#include <algorithm>

namespace fakestore {

namespace {

using posdb::StorePos;
using posdb::Variant;

// The limit statusFor uses: 0 or less is "out", 1 to 15 is "low", 16 and up is "in".
constexpr int64_t kLowStock = 15;  // at or below: "low"

// One store's inventory. It is filled once by stockOf, and held is brought back in line with the
// counter's variant stock on every request.
struct Stock {
  bool seeded = false;
  std::vector<Json> warehouses;  // {"id", "name", "address", "phone", "manager_name", "is_default", "is_active"}
  std::vector<Json> suppliers;
  // variant id -> warehouse id -> units; the sum is the counter's stock figure.
  std::map<std::string, std::map<std::string, int64_t>> held;
  std::vector<Json> orders;     // purchase orders
  std::vector<Json> movements;  // newest first
  // Appended by supplierReturn in the order the returns are made.
  std::vector<Json> supplierReturns;
};

// Per-store inventory keyed by store id. The one book is captured by bind, so every route of a
// registration sees the same state.
struct StockBook {
  std::map<int, Stock> stores;
};
using InventoryBookPtr = std::shared_ptr<StockBook>;

// With 15 as the limit: qty -2 is "out", qty 15 is "low", qty 16 is "in".
std::string statusFor(int64_t qty) { return qty <= 0 ? "out" : (qty <= kLowStock ? "low" : "in"); }

// Owners and admins may do everything; a cashier nothing here; staff what their rights say.
bool mayUse(const Caller& who, bool write) {
  // Any role other than owner, admin or staff gets nothing. A staff member with no permissions
  // list gets everything. Otherwise a write needs "inventory.manage" and a read needs
  // "inventory.view"; holding only the manage right does not allow reads.
  const std::string& role = who.member->role;
  if (role == "owner" || role == "admin") return true;
  if (role != "staff") return false;
  const auto& rights = who.member->permissions;
  if (!rights) return true;
  const std::string need = write ? "inventory.manage" : "inventory.view";
  return std::find(rights->begin(), rights->end(), need) != rights->end();
}

Json* byKey(std::vector<Json>& rows, const char* key, const std::string& id) {
  // Compares through textOf, so an id stored as a number and one sent as text match alike. The
  // pointer it returns points into the vector and stops being valid if the vector grows or loses a
  // row.
  for (Json& r : rows)
    if (textOf(r[key]) == id) return &r;
  return nullptr;
}

Json& defaultWarehouse(Stock& s) {
  for (Json& w : s.warehouses)
    if (w["is_default"] == true) return w;
  // Falls back to the first row when none is marked default. The list must not be empty: stockOf
  // seeds two rows and warehouseById refuses to delete the default one.
  return s.warehouses.front();
}

int64_t heldIn(const Stock& s, const std::string& variantId, const std::string& warehouseId) {
  // Returns 0 for an unknown variant or warehouse and inserts nothing, unlike the operator[]
  // writes elsewhere.
  const auto v = s.held.find(variantId);
  if (v == s.held.end()) return 0;
  const auto w = v->second.find(warehouseId);
  return w == v->second.end() ? 0 : w->second;
}

void record(SeededState& st, Stock& s, const Caller& who, const Variant& v, const Json& warehouse, const std::string& type,
            int64_t change) {
  // quantity_after is read from held at this moment, so callers update held first and then record
  // the movement. performer's name is empty when the caller has no user.
  Json movement = {{"id", st.newId()},
                      {"type", type},
                      {"quantity_change", change},
                      {"quantity_after", heldIn(s, v.id, textOf(warehouse["id"]))},
                      {"created_at", isoUtc(st.wallNow())},
                      {"performer", {{"name", who.user ? who.user->name : std::string()}}},
                      {"variant", {{"id", v.id}, {"name", v.variantName}, {"product", {{"name", v.productName}}}}},
                      {"warehouse", {{"id", warehouse["id"]}, {"name", warehouse["name"]}}}};
  s.movements.insert(s.movements.begin(), std::move(movement));
}

// Brings the per-warehouse units in line with the counter's figure: a new variant's stock
// lies in the default warehouse; what the counter sold (or took back) since is taken from
// (or put back into) the default warehouse first, and logged as such.
void reconcile(SeededState& st, Stock& s, StorePos& sp, const Caller& who) {
  // For example, if held is {home: 2, other: 3} and the counter now shows 1, delta is -4. Home
  // gives its 2, leaving delta at -2. The loop passes home again and takes 0, then takes 2 from
  // other, leaving {home: 0, other: 1}.
  Json& home = defaultWarehouse(s);
  const std::string homeId = textOf(home["id"]);
  for (const Variant& v : sp.products) {
    auto found = s.held.find(v.id);
    if (found == s.held.end()) {
      // A variant seen for the first time puts its whole stock in the default warehouse, and no
      // movement is logged for it.
      s.held[v.id][homeId] = v.stock;
      continue;
    }
    int64_t sum = 0;
    for (const auto& [id, qty] : found->second) sum += qty;
    int64_t delta = v.stock - sum;
    // Nothing changed since the last request, so no movement is logged.
    if (delta == 0) continue;
    const int64_t change = delta;
    auto& places = found->second;
    if (delta > 0) {
      places[homeId] += delta;
    } else {
      // The max with 0 means a warehouse already below zero gives nothing.
      const int64_t fromHome = std::min<int64_t>(-delta, std::max<int64_t>(places[homeId], 0));
      places[homeId] -= fromHome;
      delta += fromHome;
      // This covers inactive warehouses too, and it passes the default one again, which by now has
      // nothing left to give.
      for (Json& w : s.warehouses) {  // then the others, in order
        if (delta == 0) break;
        int64_t& q = places[textOf(w["id"])];
        const int64_t take = std::min<int64_t>(-delta, std::max<int64_t>(q, 0));
        q -= take;
        delta += take;
      }
      // Anything left of delta goes onto the default warehouse, which can go negative, so held
      // still sums to v.stock.
      places[homeId] += delta;  // a backorder sale beyond every warehouse
    }
    // The movement is typed by the sign of the whole change and logged against the default
    // warehouse, whichever warehouses actually gave the units.
    record(st, s, who, v, home, change < 0 ? "sale" : "return", change);
  }
}

Stock& stockOf(SeededState& st, const InventoryBookPtr& book, const Caller& who) {
  // Seeding comes before reconcile, because reconcile needs a default warehouse to exist.
  Stock& s = book->stores[who.store->id];
  if (!s.seeded) {
    s.seeded = true;
    // Ids are text made from st.newId(). The first warehouse is default and active; the second is
    // inactive.
    s.warehouses.push_back({{"id", std::to_string(st.newId())}, {"name", "المستودع الرئيسي"}, {"address", "دمشق، المزة"},
                            {"phone", nullptr}, {"manager_name", "سامر"}, {"is_default", true}, {"is_active", true}});
    s.warehouses.push_back({{"id", std::to_string(st.newId())}, {"name", "مستودع حلب"}, {"address", nullptr},
                            {"phone", nullptr}, {"manager_name", nullptr}, {"is_default", false}, {"is_active", false}});
    s.suppliers.push_back({{"id", std::to_string(st.newId())}, {"name", "مورد الأقمشة"}, {"phone", "0933111222"},
                           {"email", nullptr}, {"contact_person", "أبو سليم"}});
    // One draft order for two of the catalogue's variants, so receiving it raises their stock.
    const StorePos& sp = posdb::storeFor(st, *who.store);
    Json items = Json::array();
    double total = 0;
    // At most two variants. With fewer products the order has fewer items, and with none it has no
    // items and a total of 0.
    for (size_t i = 0; i < std::min<size_t>(2, sp.products.size()); ++i) {
      const Variant& v = sp.products[i];
      // The first line is 10 units at 3000, which is 30000; the second is 5 at 4000, which is
      // 20000; the order total is 50000.
      const int64_t qty = i == 0 ? 10 : 5;
      const double unit = i == 0 ? 3000.0 : 4000.0;
      items.push_back({{"id", std::to_string(st.newId())},
                       {"variant_id", v.id},
                       {"variant", {{"id", v.id}, {"name", v.variantName}, {"product", {{"name", v.productName}}}}},
                       {"quantity", qty},
                       {"received_quantity", 0},
                       {"returned_quantity", 0},
                       {"unit_cost", unit},
                       {"total", unit * static_cast<double>(qty)}});
      total += unit * static_cast<double>(qty);
    }
    // The order points at the first warehouse, which at seeding time is the default one.
    s.orders.push_back({{"id", std::to_string(st.newId())},
                        {"po_number", "PO-0001"},
                        {"status", "draft"},
                        {"supplier", {{"id", s.suppliers.front()["id"]}, {"name", "مورد الأقمشة"}}},
                        {"warehouse", {{"id", s.warehouses.front()["id"]}, {"name", "المستودع الرئيسي"}}},
                        {"order_date", isoUtc(st.wallNow())},
                        {"total", total},
                        {"paid_amount", 0.0},
                        {"returned_amount", 0.0},
                        {"items", items},
                        {"payments", Json::array()}});
  }
  // Runs on every call, so each route works on per-warehouse figures that add up to the counter's
  // stock.
  reconcile(st, s, posdb::storeFor(st, *who.store), who);
  return s;
}

// Uses cost when it is positive and falls back to price otherwise.
double inventoryUnitValue(const Variant& v) { return v.cost > 0 ? v.cost : v.price; }

std::string inventorySegment(const std::string& path, size_t index) {
  // Segments are counted from the start of the path, and because of the leading '/' index 0 is
  // empty. For "/a/b/c", index 1 is "a", index 3 is "c" and index 4 is "". Callers read the id at
  // index 6 and the action at index 7.
  size_t start = 0;
  for (size_t i = 0; i < index; ++i) {
    start = path.find('/', start);
    if (start == std::string::npos) return {};
    ++start;
  }
  const size_t end = path.find('/', start);
  return path.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

Json warehouseJson(const Stock& s, const StorePos& sp, const Json& w) {
  const std::string id = textOf(w["id"]);
  // units adds every signed quantity. variants counts only quantities above 0, and value counts
  // only quantities above 0, so a negative balance adds no value. Only variants in the counter's
  // catalogue are counted.
  int64_t units = 0, variants = 0;
  double value = 0;
  for (const Variant& v : sp.products) {
    const int64_t q = heldIn(s, v.id, id);
    units += q;
    variants += q > 0;
    value += static_cast<double>(std::max<int64_t>(q, 0)) * inventoryUnitValue(v);
  }
  Json out = w;
  out["units"] = units;
  out["variants"] = variants;
  out["value"] = value;
  return out;
}

Response levels(SeededState& st, const InventoryBookPtr& book, const Caller& who, const Request& req) {
  if (!mayUse(who, false)) return forbidden();
  Stock& s = stockOf(st, book, who);
  const StorePos& sp = posdb::storeFor(st, *who.store);
  const std::string search = req.param("search");
  const std::string status = req.param("status");
  const std::string warehouseId = req.param("warehouse_id");
  // An unknown warehouse is rejected, but an inactive one may be filtered on.
  if (!warehouseId.empty() && !byKey(s.warehouses, "id", warehouseId))
    return validationError("warehouse_id", "المستودع غير موجود.");
  std::vector<Json> rows;
  for (const Variant& v : sp.products) {
    // A product matches by a case-folded substring of its name or SKU, or by an exact barcode.
    if (!search.empty() && !containsFolded(v.productName, search) && !containsFolded(v.sku, search) &&
        v.barcode != search)
      continue;
    // With a warehouse filter, stock_quantity, status and value are that warehouse's figures,
    // while total_quantity stays the counter's total.
    const int64_t qty = warehouseId.empty() ? v.stock : heldIn(s, v.id, warehouseId);
    if (!status.empty() && statusFor(qty) != status) continue;
    Json places = Json::array();
    for (const Json& w : s.warehouses) {
      const int64_t q = heldIn(s, v.id, textOf(w["id"]));
      // Warehouses holding exactly zero are left out, but negative balances are listed.
      if (q != 0) places.push_back({{"warehouse_id", w["id"]}, {"name", w["name"]}, {"quantity", q}});
    }
    rows.push_back({{"variant_id", v.id},
                    {"product_name", v.productName},
                    {"variant_name", v.variantName},
                    {"sku", v.sku},
                    {"stock_quantity", qty},
                    {"total_quantity", v.stock},
                    {"status", statusFor(qty)},
                    {"value", static_cast<double>(qty) * inventoryUnitValue(v)},
                    {"warehouses", places}});
  }
  return Response::json(pagedAnswer(rows, req, 20, true));
}

Response inventoryStats(SeededState& st, const InventoryBookPtr& book, const Caller& who, const Request&) {
  if (!mayUse(who, false)) return forbidden();
  Stock& s = stockOf(st, book, who);
  const StorePos& sp = posdb::storeFor(st, *who.store);
  int64_t low = 0, out = 0, units = 0;
  double value = 0;
  for (const Variant& v : sp.products) {
    // These figures come from the counter's totals, not from the per-warehouse balances.
    low += statusFor(v.stock) == "low";
    out += statusFor(v.stock) == "out";
    units += v.stock;
    value += static_cast<double>(std::max<int64_t>(v.stock, 0)) * inventoryUnitValue(v);
  }
  int64_t pending = 0;
  // Only sent and partial orders are pending; drafts are not.
  for (const Json& po : s.orders) pending += po["status"] == "sent" || po["status"] == "partial";
  return Response::json({{"data",
                          {{"total_variants", sp.products.size()},
                           {"total_stock_units", units},
                           {"stock_value", value},
                           {"low_stock_count", low},
                           {"out_of_stock_count", out},
                           {"pending_po_count", pending},
                           {"recent_movements", std::min<size_t>(s.movements.size(), 10)}}}});
}

// The warehouse a change names, or the default one; none when the id is unknown or stopped.
Json* placeFor(Stock& s, const Json& body, const char* key) {
  const std::string id = textField(body, key);
  // With no id given this is the default warehouse, which warehouseById always keeps active.
  if (id.empty()) return &defaultWarehouse(s);
  Json* w = byKey(s.warehouses, "id", id);
  return w && (*w)["is_active"] == true ? w : nullptr;
}

Response adjust(SeededState& st, const InventoryBookPtr& book, const Caller& who, const Request& req) {
  if (!mayUse(who, true)) return forbidden();
  Stock& s = stockOf(st, book, who);
  StorePos& sp = posdb::storeFor(st, *who.store);
  const Json body = req.json();
  Variant* v = posdb::variantIn(sp, textField(body, "variant_id"));
  if (!v) return validationError("variant_id", "الصنف غير موجود.");
  const Json& q = member(body, "quantity");
  // Zero is accepted, so "set" with 0 empties the warehouse.
  if (!q.is_number_integer() || q.get<int64_t>() < 0) return validationError("quantity", "الكمية غير صحيحة.");
  Json* place = placeFor(s, body, "warehouse_id");
  if (!place) return validationError("warehouse_id", "المستودع غير موجود أو موقوف.");
  const std::string action = textField(body, "action");
  const std::string placeId = textOf((*place)["id"]);
  const int64_t before = heldIn(s, v->id, placeId);
  const int64_t n = q.get<int64_t>();
  int64_t after = before;
  if (action == "increase") after += n;
  else if (action == "decrease" || action == "damage") after -= n;
  else if (action == "set") after = n;
  else return validationError("action", "إجراء غير معروف.");
  // For example, a balance of 4 with "decrease" 5 would give -1, so it is refused and nothing
  // changes.
  if (after < 0) return validationError("quantity", "لا يكفي المخزون لهذه الكمية.");
  // held is written before the counter stock and before record, so the movement's quantity_after
  // shows the new balance. With before 4 and "set" 10, the change is +6 both here and on the
  // counter.
  s.held[v->id][placeId] = after;
  v->stock += after - before;
  record(st, s, who, *v, *place, action == "damage" ? "damage" : "adjustment", after - before);
  // Without a warehouse_id the answer gives the counter total; with one, it gives that warehouse's
  // new balance.
  const int64_t current = textField(body, "warehouse_id").empty() ? v->stock : after;
  return Response::json({{"data", {{"variant_id", v->id}, {"current_stock", current}}}});
}

Response transfer(SeededState& st, const InventoryBookPtr& book, const Caller& who, const Request& req) {
  if (!mayUse(who, true)) return forbidden();
  Stock& s = stockOf(st, book, who);
  StorePos& sp = posdb::storeFor(st, *who.store);
  const Json body = req.json();
  Variant* v = posdb::variantIn(sp, textField(body, "variant_id"));
  if (!v) return validationError("variant_id", "الصنف غير موجود.");
  Json* from = byKey(s.warehouses, "id", textField(body, "from_warehouse_id"));
  // The source only has to exist, so it may be inactive. The destination must be named outright
  // and must be active.
  Json* to = placeFor(s, body, "to_warehouse_id");
  if (!from || textField(body, "to_warehouse_id").empty() || !to)
    return validationError("to_warehouse_id", "المستودع غير موجود أو موقوف.");
  // Pointer comparison works because both pointers come from the same warehouses vector.
  if (from == to) return validationError("to_warehouse_id", "اختر مستودعاً آخر.");
  const Json& q = member(body, "quantity");
  if (!q.is_number_integer() || q.get<int64_t>() <= 0) return validationError("quantity", "الكمية غير صحيحة.");
  const int64_t n = q.get<int64_t>();
  // operator[] creates a zero entry when the variant has no balance there, so any positive
  // quantity is refused.
  int64_t& source = s.held[v->id][textOf((*from)["id"])];
  if (n > source) return validationError("quantity", "الكمية أكبر من الموجود في المستودع.");
  source -= n;
  s.held[v->id][textOf((*to)["id"])] += n;
  // Two movements are logged and they cancel out, so the counter stock v->stock does not change.
  record(st, s, who, *v, *from, "transfer", -n);
  record(st, s, who, *v, *to, "transfer", n);
  return Response::json({{"data", {{"variant_id", v->id}, {"quantity", n}}}});
}

Response warehouses(SeededState& st, const InventoryBookPtr& book, const Caller& who, const Request& req) {
  // GET needs the view right; any other method needs the manage right.
  if (!mayUse(who, req.method != "GET")) return forbidden();
  Stock& s = stockOf(st, book, who);
  const StorePos& sp = posdb::storeFor(st, *who.store);
  // Any method other than POST falls through to the listing below.
  if (req.method == "POST") {
    const Json body = req.json();
    const std::string name = trimmed(textField(body, "name"));
    if (name.empty()) return validationError("name", "اسم المستودع مطلوب.");
    const bool makeDefault = member(body, "is_default") == Json(true);
    // A new default first takes the flag off every other warehouse, so only one stays default.
    if (makeDefault)
      for (Json& w : s.warehouses) w["is_default"] = false;
    // Copies the field as sent, explicit null included, and uses null when the field is absent.
    auto optional = [&](const char* key) { return body.contains(key) ? body[key] : Json(nullptr); };
    s.warehouses.push_back({{"id", std::to_string(st.newId())}, {"name", name}, {"address", optional("address")},
                            {"phone", optional("phone")}, {"manager_name", optional("manager_name")},
                            {"is_default", makeDefault}, {"is_active", true}});
    return Response::json({{"data", warehouseJson(s, sp, s.warehouses.back())}}, 201);
  }
  // Lists only active warehouses unless all=1 is given.
  const bool all = req.param("all") == "1";
  Json rows = Json::array();
  for (const Json& w : s.warehouses)
    if (all || w["is_active"] == true) rows.push_back(warehouseJson(s, sp, w));
  return Response::json({{"data", rows}});
}

int64_t unitsIn(const Stock& s, const std::string& warehouseId) {
  // Adds signed balances across every variant in held, including variants no longer in the
  // catalogue.
  int64_t units = 0;
  for (const auto& [variant, places] : s.held) {
    const auto it = places.find(warehouseId);
    if (it != places.end()) units += it->second;
  }
  return units;
}

Response warehouseById(SeededState& st, const InventoryBookPtr& book, const Caller& who, const Request& req) {
  // Every method on this path needs the manage right, GET included.
  if (!mayUse(who, true)) return forbidden();
  Stock& s = stockOf(st, book, who);
  const std::string id = inventorySegment(req.path, 6);
  Json* w = byKey(s.warehouses, "id", id);
  if (!w) return validationError("id", "المستودع غير موجود.", 404);
  if (req.method == "DELETE") {
    if ((*w)["is_default"] == true) return validationError("id", "لا يمكن حذف المستودع الافتراضي.");
    // A non-zero balance blocks deletion, negative balances included.
    if (unitsIn(s, id) != 0) return validationError("id", "في المستودع بضاعة — انقلها أولاً.");
    std::erase_if(s.warehouses, [&](const Json& r) { return textOf(r["id"]) == id; });
    // Drops the deleted warehouse's entries so held keeps summing to the counter's stock.
    for (auto& [variant, places] : s.held) places.erase(id);
    return Response::json({{"message", "حُذف المستودع."}});
  }
  const Json body = req.json();
  const Json& active = member(body, "is_active");
  if (active == Json(false)) {
    // Stopping the default warehouse, or asking to stop a warehouse while also making it default,
    // is refused.
    if ((*w)["is_default"] == true || member(body, "is_default") == Json(true))
      return validationError("is_active", "لا يمكن إيقاف المستودع الافتراضي.");
    if (unitsIn(s, id) != 0) return validationError("is_active", "في المستودع بضاعة — انقلها أولاً.");
  }
  if (member(body, "is_default") == Json(true)) {
    // Moving the default flag also makes that warehouse active.
    for (Json& other : s.warehouses) other["is_default"] = false;
    (*w)["is_default"] = true;
    (*w)["is_active"] = true;
  }
  // An explicit boolean sets the flag last. The checks above have already ruled out stopping the
  // default warehouse or one holding stock.
  if (active.is_boolean()) (*w)["is_active"] = active;
  return Response::json({{"data", warehouseJson(s, posdb::storeFor(st, *who.store), *w)}});
}

Response suppliers(SeededState& st, const InventoryBookPtr& book, const Caller& who, const Request& req) {
  // GET lists, DELETE removes the id found at path segment 6, and every other method creates a
  // supplier.
  if (!mayUse(who, req.method != "GET")) return forbidden();
  Stock& s = stockOf(st, book, who);
  if (req.method == "GET") return Response::json({{"data", s.suppliers}});
  if (req.method == "DELETE") {
    const std::string id = inventorySegment(req.path, 6);
    // A DELETE with no id in the path finds no supplier and gets 404.
    if (!byKey(s.suppliers, "id", id)) return validationError("id", "المورد غير موجود.", 404);
    std::erase_if(s.suppliers, [&](const Json& r) { return textOf(r["id"]) == id; });
    return Response::json({{"message", "حُذف المورد."}});
  }
  const Json body = req.json();
  const std::string name = trimmed(textField(body, "name"));
  if (name.empty()) return validationError("name", "اسم المورد مطلوب.");
  auto optional = [&](const char* key) { return body.contains(key) ? body[key] : Json(nullptr); };
  s.suppliers.push_back({{"id", std::to_string(st.newId())}, {"name", name}, {"phone", optional("phone")},
                         {"email", optional("email")}, {"contact_person", optional("contact_person")}});
  return Response::json({{"data", s.suppliers.back()}}, 201);
}

void settleStatus(Json& po) {
  // Sums ordered and received units over all items. For example, 10 and 5 ordered with 10 received
  // gives "partial". Called only after a receipt, so a draft moves straight on to partial or
  // received.
  int64_t ordered = 0, received = 0;
  for (const Json& item : po["items"]) {
    ordered += item["quantity"].get<int64_t>();
    received += item["received_quantity"].get<int64_t>();
  }
  po["status"] = received == 0 ? "sent" : (received >= ordered ? "received" : "partial");
}

Response purchaseOrders(SeededState& st, const InventoryBookPtr& book, const Caller& who, const Request& req) {
  if (!mayUse(who, req.method != "GET")) return forbidden();
  Stock& s = stockOf(st, book, who);
  return Response::json(pagedAnswer(s.orders, req, 20, true));
}

Response purchaseOrder(SeededState& st, const InventoryBookPtr& book, const Caller& who, const Request& req) {
  if (!mayUse(who, req.method != "GET")) return forbidden();
  Stock& s = stockOf(st, book, who);
  // Path segment 6 is the order id and segment 7 the action. With no action, the order is returned
  // as it stands, whatever the method.
  Json* po = byKey(s.orders, "id", inventorySegment(req.path, 6));
  if (!po) return validationError("id", "أمر الشراء غير موجود.", 404);
  const std::string action = inventorySegment(req.path, 7);
  if (action.empty()) return Response::json({{"data", *po}});
  const std::string status = textOf((*po)["status"]);
  const Json body = req.json();
  // The order's goods come into (and go back out of) the order's warehouse.
  StorePos& sp = posdb::storeFor(st, *who.store);
  Json* place = byKey(s.warehouses, "id", textOf(member((*po)["warehouse"], "id")));
  // If the order's warehouse has been deleted, goods go to the default one.
  if (!place) place = &defaultWarehouse(s);
  auto itemOf = [&](const Json& line) {
    // Finds the order's own item through the line's purchase_order_item_id.
    return byKey((*po)["items"].get_ref<Json::array_t&>(), "id", textField(line, "purchase_order_item_id"));
  };
  auto moveStock = [&](const Json& item, int64_t change) {
    Variant* v = posdb::variantIn(sp, textOf(item["variant_id"]));
    // A variant that is no longer in the catalogue moves no stock, but the item's counts are still
    // updated by the caller.
    if (!v) return;
    s.held[v->id][textOf((*place)["id"])] += change;
    v->stock += change;
    record(st, s, who, *v, *place, change > 0 ? "purchase" : "return", change);
  };
  // A missing count reads as 0.
  auto number = [](const Json& item, const char* key) { return item.contains(key) ? item[key].get<int64_t>() : 0; };
  if (action == "send") {
    if (status != "draft") return validationError("status", "أُرسل أمر الشراء من قبل.");
    (*po)["status"] = "sent";
  } else if (action == "cancel") {
    bool received = false;
    for (const Json& item : (*po)["items"]) received |= number(item, "received_quantity") > 0;
    // Cancelling is allowed only from draft or sent, and only when nothing has been received and
    // nothing has been paid.
    if ((status != "draft" && status != "sent") || received || (*po)["paid_amount"].get<double>() > 0)
      return validationError("status", "لا يمكن إلغاء أمر استُلم منه شيء أو دُفع عليه.");
    (*po)["status"] = "cancelled";
  } else if (action == "receive") {
    if (status != "draft" && status != "sent" && status != "partial")
      return validationError("status", "لا يمكن الاستلام على هذا الأمر.");
    const Json& lines = member(body, "items");
    if (!lines.is_array() || lines.empty()) return validationError("items", "لا يوجد ما يُستلم.");
    // Because every line is checked before any change, one bad line leaves the order and the stock
    // untouched.
    for (const Json& line : lines) {  // every line is checked before anything moves
      Json* item = itemOf(line);
      const Json& q = member(line, "received_quantity");
      if (!item || !q.is_number_integer()) return validationError("items", "بند غير صحيح.");
      const int64_t remaining = number(*item, "quantity") - number(*item, "received_quantity");
      if (q.get<int64_t>() <= 0 || q.get<int64_t>() > remaining)
        return validationError("items", "الكمية المستلمة أكبر من المتبقي.");
    }
    double receivedValue = 0;
    for (const Json& line : lines) {
      Json* item = itemOf(line);
      const int64_t q = line["received_quantity"].get<int64_t>();
      (*item)["received_quantity"] = number(*item, "received_quantity") + q;
      // Receiving 4 units at a unit_cost of 3000 adds 12000 to the value posted for this receipt.
      receivedValue += static_cast<double>(q) * (*item)["unit_cost"].get<double>();
      moveStock(*item, q);
    }
    settleStatus(*po);
    // Posts only this receipt's value, not the order's total.
    books::postPurchaseReceipt(st, *who.store, textOf((*po)["id"]), textOf((*po)["po_number"]), receivedValue);
  } else if (action == "pay" || action == "refund") {
    if (status == "cancelled") return validationError("status", "أمر الشراء ملغى.");
    const Json& amount = member(body, "amount");
    if (!amount.is_number() || amount.get<double>() <= 0) return validationError("amount", "المبلغ غير صحيح.");
    // A refund is stored as a negative amount. With 50000 paid, a refund of 20000 leaves 30000,
    // and a refund of 60000 is refused.
    const double signedAmount = action == "pay" ? amount.get<double>() : -amount.get<double>();
    const double paid = (*po)["paid_amount"].get<double>() + signedAmount;
    if (paid < 0) return validationError("amount", "المبلغ المسترد أكبر من المدفوع.");
    (*po)["paid_amount"] = paid;
    (*po)["payments"].push_back({{"id", st.newId()},
                                 {"amount", signedAmount},
                                 {"method", member(body, "method")},
                                 {"note", member(body, "note")},
                                 {"paid_at", isoUtc(st.wallNow())}});
  } else if (action == "return") {
    if (status == "cancelled") return validationError("status", "أمر الشراء ملغى.");
    const Json& lines = member(body, "items");
    if (!lines.is_array() || lines.empty()) return validationError("items", "اختر ما يُرجع.");
    for (const Json& line : lines) {
      Json* item = itemOf(line);
      if (!item) return validationError("items", "بند غير صحيح.");
      // Only units received and not yet returned can go back to the supplier.
      const int64_t returnable = number(*item, "received_quantity") - number(*item, "returned_quantity");
      const int64_t q = member(line, "quantity").is_number_integer() ? line["quantity"].get<int64_t>() : 0;
      if (q <= 0 || q > returnable) return validationError("items", "الكمية المرتجعة أكبر من المستلم.");
    }
    double value = 0;
    for (const Json& line : lines) {
      Json* item = itemOf(line);
      const int64_t q = line["quantity"].get<int64_t>();
      (*item)["returned_quantity"] = number(*item, "returned_quantity") + q;
      value += static_cast<double>(q) * (*item)["unit_cost"].get<double>();
      // Takes the units out of the order's warehouse and off the counter, logged as "return".
      moveStock(*item, -q);
    }
    (*po)["returned_amount"] = (*po)["returned_amount"].get<double>() + value;
  }
  return Response::json({{"data", *po}});
}

// Goods back to a supplier outside any order: they leave the named (or default) warehouse.
Response supplierReturn(SeededState& st, const InventoryBookPtr& book, const Caller& who, const Request& req) {
  // The supplier must exist, the warehouse must be active, and the settlement must be one of four
  // values. Every line needs a positive integer quantity, a positive unit_cost and enough units in
  // that warehouse; all lines are checked before anything moves.
  if (!mayUse(who, true)) return forbidden();
  Stock& s = stockOf(st, book, who);
  StorePos& sp = posdb::storeFor(st, *who.store);
  const Json body = req.json();
  if (!byKey(s.suppliers, "id", textField(body, "supplier_id"))) return validationError("supplier_id", "المورد غير موجود.");
  Json* place = placeFor(s, body, "warehouse_id");
  if (!place) return validationError("warehouse_id", "المستودع غير موجود أو موقوف.");
  const std::string settlement = textField(body, "settlement");
  if (settlement != "credit" && settlement != "cash" && settlement != "bank_transfer" && settlement != "card")
    return validationError("settlement", "طريقة التسوية غير معروفة.");
  const Json& lines = member(body, "items");
  if (!lines.is_array() || lines.empty()) return validationError("items", "أضف صنفاً واحداً على الأقل.");
  const std::string placeId = textOf((*place)["id"]);
  for (const Json& line : lines) {
    const Variant* v = posdb::variantIn(sp, textField(line, "variant_id"));
    const Json& q = member(line, "quantity");
    const Json& cost = member(line, "unit_cost");
    if (!v || !q.is_number_integer() || q.get<int64_t>() <= 0) return validationError("items", "بند غير صحيح.");
    if (!cost.is_number() || cost.get<double>() <= 0) return validationError("items", "سعر الإرجاع غير صحيح.");
    if (q.get<int64_t>() > heldIn(s, v->id, placeId)) return validationError("items", "الكمية أكبر من الموجود في المستودع.");
  }
  double value = 0;
  for (const Json& line : lines) {
    Variant* v = posdb::variantIn(sp, textField(line, "variant_id"));
    const int64_t q = line["quantity"].get<int64_t>();
    s.held[v->id][placeId] -= q;
    v->stock -= q;
    // The total uses the unit_cost sent with each line, not the variant's own cost.
    value += static_cast<double>(q) * line["unit_cost"].get<double>();
    record(st, s, who, *v, *place, "return", -q);
  }
  // The saved lines are kept exactly as they were sent.
  Json saved = {{"id", std::to_string(st.newId())}, {"supplier_id", body["supplier_id"]}, {"warehouse_id", placeId},
                {"settlement", settlement},         {"total", value},                  {"items", lines}};
  if (body.contains("note")) saved["note"] = body["note"];
  s.supplierReturns.push_back(saved);
  return Response::json({{"data", saved}}, 201);
}

// The counter's product search; with a warehouse, each product's stock is what lies there.
Response searchInWarehouse(SeededState& st, const InventoryBookPtr& book, const Caller& who, const Request& req) {
  const std::string warehouseId = req.param("warehouse_id");
  // Without a warehouse the counter's own search runs, with no inventory rights check here.
  if (warehouseId.empty()) return posdb::searchProducts(st, who, req, nullptr);
  if (!mayUse(who, false)) return forbidden();
  Stock& s = stockOf(st, book, who);
  if (!byKey(s.warehouses, "id", warehouseId)) return validationError("warehouse_id", "المستودع غير موجود.");
  // The lambda holds s by reference; it is used only during this call.
  return posdb::searchProducts(st, who, req, [&](const Variant& v) { return heldIn(s, v.id, warehouseId); });
}

Response stockMovements(SeededState& st, const InventoryBookPtr& book, const Caller& who, const Request& req) {
  if (!mayUse(who, false)) return forbidden();
  Stock& s = stockOf(st, book, who);
  // Paged in stored order, which is newest first.
  return Response::json(pagedAnswer(s.movements, req, 20, true));
}

}  // namespace

void registerInventoryRoutes(Server& server, const StatePtr& state) {
  // One book for all the inventory routes.
  auto book = std::make_shared<StockBook>();
  // Adjustments, transfers, receipts and returns move the counter's stock, which with a shared
  // catalogue lives on the catalogue: read it before and write it back after.
  auto bind = [book](auto fn) {
    // Wraps every handler, reads included, so each one works on the shared catalogue's current
    // stock and writes its changes back.
    return [book, fn](SeededState& st, const Caller& who, const Request& req) {
      posdb::pullSharedCatalogue(st, *who.store);
      Response res = fn(st, book, who, req);
      posdb::pushSharedStock(st, *who.store);
      return res;
    };
  };
  onStore(server, state, "GET", "/dashboard/inventory/stock/levels", bind(levels));
  onStore(server, state, "GET", "/dashboard/inventory/stock/stats", bind(inventoryStats));
  onStore(server, state, "POST", "/dashboard/inventory/stock/adjust", bind(adjust));
  onStore(server, state, "POST", "/dashboard/inventory/stock/transfer", bind(transfer));
  onStore(server, state, "*", "/dashboard/inventory/warehouses", bind(warehouses));
  onStore(server, state, "*", "/dashboard/inventory/warehouses/[^/]+", bind(warehouseById));
  onStore(server, state, "*", "/dashboard/inventory/suppliers(/[^/]+)?", bind(suppliers));
  onStore(server, state, "GET", "/dashboard/inventory/purchase-orders", bind(purchaseOrders));
  onStore(server, state, "*", "/dashboard/inventory/purchase-orders/[^/]+(/(send|cancel|receive|pay|refund|return))?",
          bind(purchaseOrder));
  onStore(server, state, "GET", "/dashboard/inventory/transactions", bind(stockMovements));
  onStore(server, state, "POST", "/dashboard/inventory/supplier-returns", bind(supplierReturn));
  // Registered after the counter's own: the per-warehouse search answers first.
  posdb::onPosRoute(server, state, "GET", "/dashboard/pos/products/search", bind(searchInWarehouse));
}

}  // namespace fakestore
