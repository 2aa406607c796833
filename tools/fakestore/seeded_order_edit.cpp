// Store API: editing an online order (snapshot, variants to add, save with the money to
// collect or give back) and the order's invoice, on the orders of seeded_orders.cpp.

#include "fakestore/seeded_order_edit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "fakestore/seeded_catalog_rows.h"

namespace fakestore {

namespace {

// Returns the path segment at index, where segment 0 is the text before the leading slash:
// "/api/v1/dashboard/orders/42/edit" with index 5 gives "42". A path with too few slashes gives
// empty text.
std::string orderEditSegment(const std::string& path, size_t index) {
  size_t start = 0;
  for (size_t i = 0; i < index; ++i) {
    start = path.find('/', start);
    if (start == std::string::npos) return {};
    ++start;
  }
  const size_t end = path.find('/', start);
  return path.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// "/api/v1/dashboard/orders/{id}/..." -> the order
Json* orderOf(SeededState& st, const Caller& who, const Request& req) {
  // The orders live with the order routes and are reached through the registered rows; with no
  // rows registered for this state, the order is not found and the edit routes answer 404.
  const OrderRows rows = orderRows(st, who.store->id);
  if (!rows.orders) return nullptr;
  const std::string id = orderEditSegment(req.path, 5);
  for (Json& o : *rows.orders)
    if (textOf(o["id"]) == id) return &o;
  return nullptr;
}

Response orderEditNotFound() { return validationError("id", "الطلب غير موجود.", 404); }

// Whole values print without decimals and others with two: 1500.0 gives "1500" and 12.5 gives
// "12.50"; the 1e-9 tolerance treats 3000.0000000001 as whole.
std::string amountText(double v) {
  char buf[64];
  if (std::fabs(v - std::round(v)) < 1e-9)
    std::snprintf(buf, sizeof buf, "%.0f", v);
  else
    std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

// Accepts a number or numeric text, so 12.5 and "12.5" both give 12.5; text that std::stod
// rejects, and any other kind of value, gives 0.
double orderEditNum(const Json& v) {
  if (v.is_number()) return v.get<double>();
  if (v.is_string()) {
    try {
      return std::stod(v.get<std::string>());
    } catch (...) {
    }
  }
  return 0;
}

// What the real server lets an edit touch: nothing once the order left the shop.
std::optional<std::string> blockedReason(const Json& order) {
  // Only the three states before shipping are editable; shipped and delivered get one refusal, and
  // every other status, including an unknown or empty one, gets the closed-order refusal.
  const std::string status = textOf(order["status"]);
  if (status == "pending" || status == "confirmed" || status == "processing") return std::nullopt;
  if (status == "shipped" || status == "delivered") return "الطلب خرج مع المندوب — لا تُعدَّل أصنافه بعد الشحن.";
  return "الطلب مغلق (ملغي أو مسترجع) ولا يُعدَّل.";
}

bool isPaid(const Json& order) {
  // Any payment method other than cod counts as paid, whatever payment_status says; a cod order
  // counts as paid only once payment_status is "paid".
  return textOf(order["payment_status"]) == "paid" || textOf(order["payment_method"]) != "cod";
}

// The order's lines get stable ids and a limit the first time an edit looks at them.
void prepareLines(SeededState& st, Json& order) {
  // This writes into the stored order, and each check keeps a value already present, so ids and
  // limits survive later loads and saves; a seeded line of quantity 2 gets an available limit of
  // 7.
  for (Json& item : order["items"]) {
    if (!item.contains("id")) item["id"] = std::to_string(st.newId());
    if (!item.contains("variant_id")) item["variant_id"] = nullptr;
    if (!item.contains("available")) item["available"] = orderEditNum(item["quantity"]) + 5;
  }
}

// Uses quantity times unit_price, not the lines' stored total_price.
double subtotalOf(const Json& order) {
  double sum = 0;
  for (const Json& item : order["items"]) sum += orderEditNum(item["quantity"]) * orderEditNum(item["unit_price"]);
  return sum;
}

// A missing key counts as 0, so an order without a discount, tax or shipping amount adds nothing
// to the totals.
double numberOr(const Json& order, const char* key) { return order.contains(key) ? orderEditNum(order[key]) : 0.0; }

// Because prepareLines runs here, opening the edit screen already gives the stored lines the ids
// that saveEdit matches. The stored "address" goes out as address_line1 and the customer as the
// recipient name, the same keys saveEdit reads back.
Json snapshot(SeededState& st, const StoreRecord& store, Json& order) {
  prepareLines(st, order);
  const auto reason = blockedReason(order);
  Json items = Json::array();
  for (const Json& item : order["items"])
    items.push_back({{"id", item["id"]}, {"variant_id", item["variant_id"]}, {"product_name", item["product_name"]},
                     {"variant_name", item["variant_name"]}, {"quantity", item["quantity"]},
                     {"unit_price", item["unit_price"]}, {"available", item["available"]}, {"sku", item["sku"]}});
  const Json& address = order["shipping_address"];
  return {{"id", order["id"]},
          {"number", order["number"]},
          {"editable", !reason.has_value()},
          {"blocked_reason", reason ? Json(*reason) : Json(nullptr)},
          {"items", items},
          {"discount_amount", numberOr(order, "discount_amount")},
          {"coupon_code", order.contains("coupon_code") ? order["coupon_code"] : Json(nullptr)},
          {"tax_amount", numberOr(order, "tax_amount")},
          {"shipping_amount", numberOr(order, "shipping_amount")},
          {"total", order["total"]},
          {"currency", store.currency},
          {"paid", isPaid(order)},
          {"shipping_address", {{"name", order["customer"]}, {"phone", order["phone"]},
                                {"city", textField(address, "city")}, {"address_line1", textField(address, "address")}}},
          {"notes", order["notes"].is_null() ? Json("") : order["notes"]}};
}

Response loadEdit(SeededState& st, const Caller& who, const Request& req) {
  Json* o = orderOf(st, who, req);
  if (!o) return orderEditNotFound();
  return Response::json({{"data", snapshot(st, *who.store, *o)}});
}

// Every variant of the catalogue whose product name holds q, with its stock.
Response searchVariants(SeededState& st, const Caller& who, const Request& req) {
  Json* o = orderOf(st, who, req);
  if (!o) return orderEditNotFound();
  // The order must exist even though the results come only from the catalogue; q is trimmed before
  // its length is checked.
  const std::string q = trimmed(req.param("q"));
  if (q.size() < 2) return validationError("q", "اكتب حرفين أو أكثر.");
  const CatalogRows rows = catalogRows(st, who.store->id);
  Json picks = Json::array();
  if (rows.products) {
    for (const Json& p : *rows.products) {
      if (!containsFolded(textOf(p["name"]), q)) continue;
      for (const Json& v : member(p, "variants")) {
        const std::string variantName = textOf(v["name"]);
        const Json& image = member(p, "primary_image");
        // Empty or placeholder variant names show only the product name, and others show "product
        // — variant"; available is the variant's stock, the limit saveEdit applies to new lines.
        picks.push_back({{"variant_id", textOf(v["id"])},
                         {"name", variantName.empty() || variantName == "افتراضي" ? textOf(p["name"])
                                                                                   : textOf(p["name"]) + " — " + variantName},
                         {"price", variantPrice(p, v)},
                         {"available", v["stock_quantity"]},
                         {"sku", p["sku"]},
                         {"image_url", image.is_object() ? image["url"] : Json(nullptr)}});
        if (picks.size() >= 20) break;
      }
      if (picks.size() >= 20) break;
    }
  }
  return Response::json({{"data", picks}});
}

// Copies the matching product into *product and returns a pointer into the catalogue's own variant
// rows, or null when no variant has that id or the store has no catalogue rows.
const Json* findVariant(SeededState& st, int storeId, const std::string& variantId, Json* product) {
  const CatalogRows rows = catalogRows(st, storeId);
  if (!rows.products) return nullptr;
  for (const Json& p : *rows.products)
    for (const Json& v : member(p, "variants"))
      if (textOf(v["id"]) == variantId) {
        *product = p;
        return &v;
      }
  return nullptr;
}

Response saveEdit(SeededState& st, const Caller& who, const Request& req) {
  Json* o = orderOf(st, who, req);
  if (!o) return orderEditNotFound();
  Json& order = *o;
  // Lines are prepared before anything else, so a request can name existing lines by the ids a
  // snapshot hands out even if no snapshot was loaded first.
  prepareLines(st, order);
  if (const auto reason = blockedReason(order)) return validationError("order", *reason);
  const Json body = req.json();
  const Json& items = member(body, "items");
  if (!items.is_array() || items.empty()) return validationError("items", "يجب أن يبقى في الطلب صنف واحد.");

  const Json before = order;
  Json lines = Json::array();
  std::vector<std::string> changes;
  std::set<std::string> kept;
  // A wanted line with an id edits an existing line; one without an id is added from the catalogue
  // variant named by variant_id. Every refusal returns before the order's items are replaced.
  for (const Json& wanted : items) {
    const double quantity = orderEditNum(member(wanted, "quantity"));
    const double price = orderEditNum(member(wanted, "unit_price"));
    // Quantities must be whole and at least 1, so "2.5", 0 and unreadable text are refused; a
    // price of 0 is allowed.
    if (quantity < 1 || quantity != std::floor(quantity)) return validationError("items", "الكمية غير صحيحة.");
    if (price < 0) return validationError("items", "السعر غير صحيح.");
    if (!member(wanted, "id").is_null()) {
      const std::string id = textOf(wanted["id"]);
      const Json* old = nullptr;
      for (const Json& item : before["items"])
        if (textOf(item["id"]) == id) old = &item;
      if (!old) return validationError("items", "صنف غير موجود في الطلب.");
      // An existing line is limited by its own available figure, not by catalogue stock: a seeded
      // line of quantity 2 may rise to 7.
      if (quantity > orderEditNum((*old)["available"])) return validationError("items", "الكمية أكبر من المتوفّر لهذا الطلب.");
      Json line = *old;
      line["quantity"] = static_cast<int>(quantity);
      line["unit_price"] = price;
      line["total_price"] = quantity * price;
      const std::string name = textOf((*old)["product_name"]);
      if (orderEditNum((*old)["quantity"]) != quantity)
        changes.push_back("كمية " + name + ": " + amountText(orderEditNum((*old)["quantity"])) + " ← " + amountText(quantity));
      if (orderEditNum((*old)["unit_price"]) != price)
        changes.push_back("سعر " + name + ": " + amountText(orderEditNum((*old)["unit_price"])) + " ← " + amountText(price));
      kept.insert(id);
      lines.push_back(std::move(line));
      continue;
    }
    Json product;
    const Json* variant = findVariant(st, who.store->id, textOf(member(wanted, "variant_id")), &product);
    if (!variant) return validationError("items", "المنتج غير موجود.");
    if (quantity > orderEditNum((*variant)["stock_quantity"])) return validationError("items", "الكمية أكبر من المخزون.");
    lines.push_back({{"id", std::to_string(st.newId())}, {"variant_id", textOf((*variant)["id"])},
                     {"product_name", product["name"]}, {"variant_name", (*variant)["name"]}, {"sku", product["sku"]},
                     {"quantity", static_cast<int>(quantity)}, {"unit_price", price}, {"total_price", quantity * price},
                     {"available", orderEditNum((*variant)["stock_quantity"])}});
    changes.push_back("أُضيف " + textOf(product["name"]) + " × " + amountText(quantity));
  }
  for (const Json& item : before["items"])
    if (!kept.count(textOf(item["id"]))) changes.push_back("حُذف " + textOf(item["product_name"]));
  order["items"] = lines;

  const double subtotal = subtotalOf(order);
  // The body's shipping amount replaces the stored one on every save, and a negative value becomes
  // 0.
  const double shipping = std::max(0.0, orderEditNum(member(body, "shipping_amount")));
  if (shipping != numberOr(before, "shipping_amount"))
    changes.push_back("الشحن: " + amountText(numberOr(before, "shipping_amount")) + " ← " + amountText(shipping));
  order["shipping_amount"] = shipping;

  // An explicit discount_type sets a new discount and drops the coupon; otherwise a coupon is
  // reapplied to the new subtotal; otherwise the old amount stays. With a subtotal of 20000,
  // percent 15 gives 3000, percent 150 counts as 100, and fixed 25000 is capped to 20000.
  double discount = numberOr(before, "discount_amount");
  if (body.contains("discount_type")) {
    const double value = std::max(0.0, orderEditNum(member(body, "discount_value")));
    discount = textField(body, "discount_type") == "percent" ? subtotal * std::min(value, 100.0) / 100.0 : value;
    order.erase("coupon_code");
  } else if (order.contains("coupon_code")) {
    discount = subtotal * 0.1;  // the seeded coupons take a tenth
  }
  discount = std::min(discount, subtotal);
  if (discount != numberOr(before, "discount_amount"))
    changes.push_back("الخصم: " + amountText(numberOr(before, "discount_amount")) + " ← " + amountText(discount));
  order["discount_amount"] = discount;

  const Json& address = member(body, "shipping_address");
  Json& stored = order["shipping_address"];
  if (!stored.is_object()) stored = Json::object();
  // A field changes only when the body's shipping_address is an object holding that key and its
  // text differs from the value before the save; an absent key leaves the stored value alone.
  auto changeText = [&](const Json& from, const char* key, Json& into, const char* intoKey, const char* label) {
    const std::string value = textField(address, key);
    if (!address.is_object() || !address.contains(key) || textOf(from) == value) return;
    into[intoKey] = value;
    changes.push_back(std::string("تعدّل ") + label);
  };
  changeText(before["customer"], "name", order, "customer", "اسم المستلم");
  changeText(before["phone"], "phone", order, "phone", "رقم المستلم");
  changeText(member(before["shipping_address"], "city"), "city", stored, "city", "المدينة");
  changeText(member(before["shipping_address"], "address"), "address_line1", stored, "address", "العنوان");
  const std::string notes = textField(body, "notes");
  if (body.contains("notes") && notes != textOf(before["notes"])) {
    order["notes"] = notes.empty() ? Json(nullptr) : Json(notes);
    changes.push_back("تعدّلت الملاحظات");
  }

  // Tax is carried over unchanged. With a subtotal of 27000, a coupon discount of 2700, shipping
  // of 5000 and tax of 0, the new total is 29300.
  const double tax = numberOr(before, "tax_amount");
  const double totalBefore = orderEditNum(before["total"]);
  const double totalAfter = subtotal - discount + shipping + tax;
  order["total"] = totalAfter;
  const bool changed = !changes.empty();
  const bool paid = isPaid(before);
  // difference is given only for paid orders, where a positive value is what the customer must add
  // and a negative one is what they get back; for unpaid orders it is null.
  Json data = {{"changed", changed}, {"changes", changes}, {"order", snapshot(st, *who.store, order)},
               {"total_before", totalBefore}, {"total_after", totalAfter},
               {"difference", paid ? Json(totalAfter - totalBefore) : Json(nullptr)}};
  if (changed) {
    // The WhatsApp text is built only when something changed, and only paid orders mention money
    // owed or refunded, using the same totals as difference.
    std::string text = "أهلًا " + textOf(order["customer"]) + "، عدّلنا طلبك " + textOf(order["number"]) +
                       ". المجموع الجديد " + amountText(totalAfter) + " " + who.store->currency + ".";
    if (paid && totalAfter > totalBefore) text += " يبقى عليك " + amountText(totalAfter - totalBefore) + ".";
    if (paid && totalAfter < totalBefore) text += " سنعيد لك " + amountText(totalBefore - totalAfter) + ".";
    data["whatsapp"] = {{"phone", order["phone"]}, {"text", text}};
  }
  return Response::json({{"message", changed ? "حُفظ التعديل." : "لم يتغيّر شيء."}, {"data", data}});
}

std::string methodLabel(const std::string& key) {
  if (key == "cod") return "الدفع عند الاستلام";
  if (key == "sham_cash") return "شام كاش";
  return key;
}

// The order's invoice as the server issues it.
Response invoice(SeededState& st, const Caller& who, const Request& req) {
  Json* o = orderOf(st, who, req);
  if (!o) return orderEditNotFound();
  const Json& order = *o;
  Json items = Json::array();
  for (const Json& item : order["items"]) {
    const std::string variant = textOf(item["variant_name"]);
    items.push_back({{"name", item["product_name"]},
                     {"variant", variant == "افتراضي" || variant == "Default" ? "" : variant},
                     {"quantity", item["quantity"]},
                     {"unit_price", item["unit_price"]},
                     {"total_price", orderEditNum(item["quantity"]) * orderEditNum(item["unit_price"])}});
  }
  const Json& address = order["shipping_address"];
  // The customer's address is the street address and the city joined by an Arabic comma; when one
  // of them is empty, only the other is shown.
  std::string place = textField(address, "address");
  if (!textField(address, "city").empty()) place += (place.empty() ? "" : "، ") + textField(address, "city");
  const double subtotal = subtotalOf(order);
  // The invoice number takes the text after the first '-', so "ORD-1045" gives "INV-1045". With no
  // '-', find gives npos, npos + 1 wraps to 0, and the whole number is kept.
  const std::string digits = textOf(order["number"]).substr(textOf(order["number"]).find('-') + 1);
  return Response::json(
      {{"data",
        {{"invoice_number", "INV-" + digits},
         {"order", {{"number", order["number"]}, {"payment_method", methodLabel(textOf(order["payment_method"]))},
                    {"is_paid", isPaid(order)}}},
         {"store", {{"name", who.store->name}, {"phone", "+963 11 222 3344"}, {"address", "دمشق، شارع الحمرا"},
                    {"tax_number", "300-1122-44"}}},
         {"customer", {{"name", order["customer"]}, {"phone", order["phone"]}, {"address", place}}},
         {"items", items},
         {"totals", {{"subtotal", subtotal}, {"discount", numberOr(order, "discount_amount")},
                     {"shipping", numberOr(order, "shipping_amount")}, {"tax", numberOr(order, "tax_amount")},
                     {"tax_label", ""}, {"total", order["total"]}, {"currency", who.store->currency}}},
         {"notes", order["notes"].is_null() ? Json("") : order["notes"]}}}});
}

}  // namespace

// Depends on registerOrderRoutes having registered order rows for this state; without them every
// route here answers 404. Saving is a PUT on the order's own path.
void registerOrderEditRoutes(Server& server, const StatePtr& state) {
  onStore(server, state, "GET", "/dashboard/orders/[^/]+/edit", loadEdit);
  onStore(server, state, "GET", "/dashboard/orders/[^/]+/edit/products", searchVariants);
  onStore(server, state, "PUT", "/dashboard/orders/[^/]+", saveEdit);
  onStore(server, state, "GET", "/dashboard/orders/[^/]+/invoice", invoice);
}

}  // namespace fakestore
