// Store API: stock levels, adjustments, warehouses, suppliers and purchase orders with
// their life cycle (draft -> sent -> partial -> received, or cancelled).

#include "fakestore/seeded_state.h"

#include <algorithm>

namespace fakestore {

namespace {

struct Stock {
  bool seeded = false;
  std::vector<Json> warehouses;
  std::vector<Json> suppliers;
  std::vector<Json> levels;  // one per variant, "stock_quantity" in the default warehouse
  std::vector<Json> orders;  // purchase orders
  std::vector<Json> movements;
};

struct StockBook {
  std::map<int, Stock> stores;
};
using BookPtr = std::shared_ptr<StockBook>;

std::string statusFor(int64_t qty) { return qty <= 0 ? "out" : (qty <= 3 ? "low" : "in_stock"); }

Stock& stockOf(SeededState& st, const BookPtr& book, int storeId) {
  Stock& s = book->stores[storeId];
  if (s.seeded) return s;
  s.seeded = true;
  s.warehouses.push_back({{"id", st.newId()}, {"name", "المستودع الرئيسي"}, {"is_default", true}, {"is_active", true}});
  s.warehouses.push_back({{"id", st.newId()}, {"name", "مستودع حلب"}, {"is_default", false}, {"is_active", false}});
  s.suppliers.push_back({{"id", st.newId()}, {"name", "مورد الأقمشة"}, {"phone", "0933111222"}});
  const char* names[] = {"قميص قطن", "بنطال جينز", "حذاء رياضي", "جاكيت شتوي", "وشاح صوف"};
  for (int i = 0; i < 30; ++i) {
    const int64_t qty = i % 6;
    s.levels.push_back({{"variant_id", st.newId()},
                        {"product_name", std::string(names[i % 5]) + " " + std::to_string(i + 1)},
                        {"variant_name", "افتراضي"},
                        {"sku", "SKU-" + std::to_string(100 + i)},
                        {"stock_quantity", qty},
                        {"status", statusFor(qty)}});
  }
  s.orders.push_back({{"id", st.newId()},
                      {"po_number", "PO-0001"},
                      {"status", "draft"},
                      {"supplier", {{"name", "مورد الأقمشة"}}},
                      {"warehouse", {{"name", "المستودع الرئيسي"}}},
                      {"total", 50000.0},
                      {"paid_amount", 0.0},
                      {"returned_amount", 0.0},
                      {"items", Json::array({{{"id", st.newId()}, {"product_name", "قميص قطن"}, {"quantity", 10},
                                              {"received_quantity", 0}, {"returned_quantity", 0}, {"total", 30000.0}},
                                             {{"id", st.newId()}, {"product_name", "وشاح صوف"}, {"quantity", 5},
                                              {"received_quantity", 0}, {"returned_quantity", 0}, {"total", 20000.0}}})},
                      {"payments", Json::array()}});
  return s;
}

Json* byKey(std::vector<Json>& rows, const char* key, const std::string& id) {
  for (Json& r : rows)
    if (textOf(r[key]) == id) return &r;
  return nullptr;
}

std::string segment(const std::string& path, size_t index) {
  size_t start = 0;
  for (size_t i = 0; i < index; ++i) {
    start = path.find('/', start);
    if (start == std::string::npos) return {};
    ++start;
  }
  const size_t end = path.find('/', start);
  return path.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

Response levels(SeededState& st, const BookPtr& book, const Caller& who, const Request& req) {
  Stock& s = stockOf(st, book, who.store->id);
  const std::string search = req.param("search");
  const std::string status = req.param("status");
  std::vector<Json> rows;
  for (const Json& l : s.levels) {
    if (!search.empty() && !containsFolded(textOf(l["product_name"]), search) && !containsFolded(textOf(l["sku"]), search))
      continue;
    if (!status.empty() && textOf(l["status"]) != status) continue;
    rows.push_back(l);
  }
  return Response::json(pagedAnswer(rows, req, 20, true));
}

Response stats(SeededState& st, const BookPtr& book, const Caller& who, const Request&) {
  Stock& s = stockOf(st, book, who.store->id);
  int low = 0, out = 0;
  for (const Json& l : s.levels) {
    low += l["status"] == "low";
    out += l["status"] == "out";
  }
  return Response::json({{"data", {{"total_variants", s.levels.size()}, {"low_stock", low}, {"out_of_stock", out}}}});
}

Response adjust(SeededState& st, const BookPtr& book, const Caller& who, const Request& req) {
  Stock& s = stockOf(st, book, who.store->id);
  const Json body = req.json();
  Json* level = byKey(s.levels, "variant_id", textField(body, "variant_id"));
  if (!level) return validationError("variant_id", "الصنف غير موجود.");
  const Json& q = member(body, "quantity");
  if (!q.is_number_integer() || q.get<int64_t>() < 0) return validationError("quantity", "الكمية غير صحيحة.");
  const std::string action = textField(body, "action");
  int64_t qty = (*level)["stock_quantity"].get<int64_t>();
  const int64_t n = q.get<int64_t>();
  if (action == "increase") qty += n;
  else if (action == "decrease" || action == "damage") qty -= n;
  else if (action == "set") qty = n;
  else return validationError("action", "إجراء غير معروف.");
  if (qty < 0) return validationError("quantity", "لا يكفي المخزون لهذه الكمية.");
  (*level)["stock_quantity"] = qty;
  (*level)["status"] = statusFor(qty);
  s.movements.insert(s.movements.begin(), {{"id", st.newId()}, {"type", action}, {"quantity", n},
                                           {"product_name", (*level)["product_name"]}});
  return Response::json({{"data", {{"variant_id", (*level)["variant_id"]}, {"current_stock", qty}}}});
}

Response warehouses(SeededState& st, const BookPtr& book, const Caller& who, const Request& req) {
  Stock& s = stockOf(st, book, who.store->id);
  if (req.method == "POST") {
    const Json body = req.json();
    if (trimmed(textField(body, "name")).empty()) return validationError("name", "اسم المستودع مطلوب.");
    const bool makeDefault = member(body, "is_default") == Json(true);
    if (makeDefault)
      for (Json& w : s.warehouses) w["is_default"] = false;
    s.warehouses.push_back({{"id", st.newId()}, {"name", trimmed(textField(body, "name"))},
                            {"address", member(body, "address")}, {"is_default", makeDefault}, {"is_active", true}});
    return Response::json({{"data", s.warehouses.back()}}, 201);
  }
  const bool all = req.param("all") == "1";
  std::vector<Json> rows;
  for (const Json& w : s.warehouses)
    if (all || w["is_active"] == true) rows.push_back(w);
  return Response::json({{"data", rows}});
}

Response warehouseById(SeededState& st, const BookPtr& book, const Caller& who, const Request& req) {
  Stock& s = stockOf(st, book, who.store->id);
  const std::string id = segment(req.path, 6);
  Json* w = byKey(s.warehouses, "id", id);
  if (!w) return validationError("id", "المستودع غير موجود.", 404);
  if (req.method == "DELETE") {
    if ((*w)["is_default"] == true) return validationError("id", "لا يمكن حذف المستودع الافتراضي.");
    std::erase_if(s.warehouses, [&](const Json& r) { return textOf(r["id"]) == id; });
    return Response::json({{"message", "حُذف المستودع."}});
  }
  const Json body = req.json();
  if (member(body, "is_default") == Json(true)) {
    for (Json& other : s.warehouses) other["is_default"] = false;
    (*w)["is_default"] = true;
    (*w)["is_active"] = true;
  }
  if (member(body, "is_active").is_boolean()) {
    if (body["is_active"] == false && (*w)["is_default"] == true)
      return validationError("is_active", "لا يمكن إيقاف المستودع الافتراضي.");
    (*w)["is_active"] = body["is_active"];
  }
  return Response::json({{"data", *w}});
}

Response suppliers(SeededState& st, const BookPtr& book, const Caller& who, const Request& req) {
  Stock& s = stockOf(st, book, who.store->id);
  if (req.method == "GET") return Response::json({{"data", s.suppliers}});
  if (req.method == "DELETE") {
    const std::string id = segment(req.path, 6);
    std::erase_if(s.suppliers, [&](const Json& r) { return textOf(r["id"]) == id; });
    return Response::json({{"message", "حُذف المورد."}});
  }
  const Json body = req.json();
  if (trimmed(textField(body, "name")).empty()) return validationError("name", "اسم المورد مطلوب.");
  s.suppliers.push_back({{"id", st.newId()}, {"name", trimmed(textField(body, "name"))}, {"phone", member(body, "phone")}});
  return Response::json({{"data", s.suppliers.back()}}, 201);
}

void settleStatus(Json& po) {
  int64_t ordered = 0, received = 0;
  for (const Json& item : po["items"]) {
    ordered += item["quantity"].get<int64_t>();
    received += item["received_quantity"].get<int64_t>();
  }
  po["status"] = received == 0 ? "sent" : (received >= ordered ? "received" : "partial");
}

Response purchaseOrders(SeededState& st, const BookPtr& book, const Caller& who, const Request& req) {
  Stock& s = stockOf(st, book, who.store->id);
  return Response::json(pagedAnswer(s.orders, req, 20, true));
}

Response purchaseOrder(SeededState& st, const BookPtr& book, const Caller& who, const Request& req) {
  Stock& s = stockOf(st, book, who.store->id);
  Json* po = byKey(s.orders, "id", segment(req.path, 6));
  if (!po) return validationError("id", "أمر الشراء غير موجود.", 404);
  const std::string action = segment(req.path, 7);
  if (action.empty()) return Response::json({{"data", *po}});
  const std::string status = textOf((*po)["status"]);
  const Json body = req.json();
  if (action == "send") {
    if (status != "draft") return validationError("status", "أُرسل أمر الشراء من قبل.");
    (*po)["status"] = "sent";
  } else if (action == "cancel") {
    if (status == "received" || status == "cancelled") return validationError("status", "لا يمكن إلغاء هذا الأمر.");
    (*po)["status"] = "cancelled";
  } else if (action == "receive") {
    if (status != "sent" && status != "partial") return validationError("status", "أرسل أمر الشراء قبل الاستلام.");
    const Json& lines = member(body, "items");
    if (!lines.is_array() || lines.empty()) return validationError("items", "لا يوجد ما يُستلم.");
    for (const Json& line : lines) {
      Json* item = byKey((*po)["items"].get_ref<Json::array_t&>(), "id", textField(line, "purchase_order_item_id"));
      const Json& q = member(line, "received_quantity");
      if (!item || !q.is_number_integer()) return validationError("items", "بند غير صحيح.");
      const int64_t remaining = (*item)["quantity"].get<int64_t>() - (*item)["received_quantity"].get<int64_t>();
      if (q.get<int64_t>() <= 0 || q.get<int64_t>() > remaining)
        return validationError("items", "الكمية المستلمة أكبر من المتبقي.");
      (*item)["received_quantity"] = (*item)["received_quantity"].get<int64_t>() + q.get<int64_t>();
    }
    settleStatus(*po);
  } else if (action == "pay" || action == "refund") {
    const Json& amount = member(body, "amount");
    if (!amount.is_number() || amount.get<double>() <= 0) return validationError("amount", "المبلغ غير صحيح.");
    const double signedAmount = action == "pay" ? amount.get<double>() : -amount.get<double>();
    const double paid = (*po)["paid_amount"].get<double>() + signedAmount;
    if (paid < 0) return validationError("amount", "المبلغ المسترد أكبر من المدفوع.");
    (*po)["paid_amount"] = paid;
    (*po)["payments"].push_back({{"amount", signedAmount}, {"method", member(body, "method")}, {"note", member(body, "note")}});
  } else if (action == "return") {
    for (const Json& line : member(body, "items")) {
      Json* item = byKey((*po)["items"].get_ref<Json::array_t&>(), "id", textField(line, "purchase_order_item_id"));
      if (!item) return validationError("items", "بند غير صحيح.");
      const int64_t returnable = (*item)["received_quantity"].get<int64_t>() - (*item)["returned_quantity"].get<int64_t>();
      const int64_t q = member(line, "quantity").is_number_integer() ? line["quantity"].get<int64_t>() : 0;
      if (q <= 0 || q > returnable) return validationError("items", "الكمية المرتجعة أكبر من المستلم.");
      (*item)["returned_quantity"] = (*item)["returned_quantity"].get<int64_t>() + q;
    }
  }
  return Response::json({{"data", *po}});
}

Response movements(SeededState& st, const BookPtr& book, const Caller& who, const Request& req) {
  Stock& s = stockOf(st, book, who.store->id);
  return Response::json(pagedAnswer(s.movements, req, 20, true));
}

}  // namespace

void registerInventoryRoutes(Server& server, const StatePtr& state) {
  auto book = std::make_shared<StockBook>();
  auto bind = [book](auto fn) {
    return [book, fn](SeededState& st, const Caller& who, const Request& req) { return fn(st, book, who, req); };
  };
  onStore(server, state, "GET", "/dashboard/inventory/stock/levels", bind(levels));
  onStore(server, state, "GET", "/dashboard/inventory/stock/stats", bind(stats));
  onStore(server, state, "POST", "/dashboard/inventory/stock/adjust", bind(adjust));
  onStore(server, state, "*", "/dashboard/inventory/warehouses", bind(warehouses));
  onStore(server, state, "*", "/dashboard/inventory/warehouses/[^/]+", bind(warehouseById));
  onStore(server, state, "*", "/dashboard/inventory/suppliers(/[^/]+)?", bind(suppliers));
  onStore(server, state, "GET", "/dashboard/inventory/purchase-orders", bind(purchaseOrders));
  onStore(server, state, "*", "/dashboard/inventory/purchase-orders/[^/]+(/(send|cancel|receive|pay|refund|return))?",
          bind(purchaseOrder));
  onStore(server, state, "GET", "/dashboard/inventory/transactions", bind(movements));
}

}  // namespace fakestore
