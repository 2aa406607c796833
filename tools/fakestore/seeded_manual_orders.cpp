// Store API: manual orders (the options the form offers and the create request, with the
// server's rules on customers, stock, prices, discounts and shipping) and the courier areas.

#include "fakestore/seeded_manual_orders.h"

#include <cmath>
#include <cstdio>

#include "fakestore/seeded_catalog_rows.h"
#include "fakestore/seeded_customers.h"

namespace fakestore {

namespace {

// Two couriers; the first is the store's own when the request names none.
struct AreaSeed {
  // village is the key that areaById searches for. city and region label the area, and region
  // groups it.
  int64_t village, city, region;
  const char *villageName, *cityName, *regionName;
  // A negative cost means no known price: groupsOf reports null and createManual charges nothing.
  double usd;
  bool provisional;
};
// groupsOf starts a new group whenever the region changes from the previous entry, so areas of one
// region must stay next to each other in these tables.
const AreaSeed kMirsalAreas[] = {
    {501, 50, 5, "المزة", "دمشق", "دمشق", 3.0, false},
    {502, 50, 5, "كفرسوسة", "دمشق", "دمشق", 3.0, false},
    {503, 50, 5, "باب توما", "دمشق", "دمشق", 2.5, true},
    {511, 51, 6, "جرمانا", "جرمانا", "ريف دمشق", 4.0, false},
    {512, 52, 6, "صحنايا", "أشرفية صحنايا", "ريف دمشق", -1, false},
    {521, 53, 7, "الفرقان", "حلب", "حلب", 5.0, false},
};
const AreaSeed kBabelAreas[] = {
    {601, 60, 8, "الحمراء", "حمص", "حمص", 4.5, false},
    {602, 60, 8, "الوعر", "حمص", "حمص", 4.5, true},
    {611, 61, 9, "الزراعة", "اللاذقية", "اللاذقية", 6.0, false},
};
// What one dollar of courier cost is charged in the store's currency.
constexpr double kUsdRate = 2000;

// For kMirsalAreas this gives three groups: region 5 with three areas, region 6 with two, and
// region 7 with one.
template <size_t N>
Json groupsOf(const AreaSeed (&seeds)[N]) {
  Json groups = Json::array();
  for (const AreaSeed& a : seeds) {
    if (groups.empty() || groups.back()["region_id"] != a.region)
      groups.push_back({{"region", a.regionName}, {"region_id", a.region}, {"areas", Json::array()}});
    Json area = {{"village_id", a.village}, {"city_id", a.city},       {"region_id", a.region},
                 {"village", a.villageName}, {"city", a.cityName},
                 {"label", std::string(a.cityName) + " — " + a.villageName}};
    area["carrier_cost_usd"] = a.usd < 0 ? Json(nullptr) : Json(a.usd);
    area["cost_provisional"] = a.provisional;
    groups.back()["areas"].push_back(area);
  }
  return groups;
}

// "babel" and "mirsal" search only their own table. Any other carrier, including an empty one,
// searches the mirsal table first and then the babel table.
const AreaSeed* areaById(const std::string& carrier, int64_t village) {
  auto find = [village](const auto& seeds) -> const AreaSeed* {
    for (const AreaSeed& a : seeds)
      if (a.village == village) return &a;
    return nullptr;
  };
  if (carrier == "babel") return find(kBabelAreas);
  if (carrier == "mirsal") return find(kMirsalAreas);
  const AreaSeed* a = find(kMirsalAreas);
  return a ? a : find(kBabelAreas);
}

// These fixed options are both what the form is shown and what createManual validates the request
// against.
Json options() {
  return {{"shipping_zones", Json::array({{{"name", "دمشق"}, {"fee", 5000}}, {{"name", "ريف دمشق"}, {"fee", 8000}}})},
          {"shipping_mode", "carrier"},
          {"shipping_carriers", Json::array({{{"key", "mirsal"}, {"label", "مرسال"}}, {{"key", "babel"}, {"label", "بابل إكسبرس"}}})},
          {"shipping_cost", 7000},
          {"free_shipping_threshold", 0},
          {"pickup_enabled", true},
          {"pickup_address", "محل الحمرا، دمشق"},
          {"payment_methods", Json::array({{{"label", "الدفع عند الاستلام"}, {"value", "cod"}},
                                           {{"label", "شام كاش"}, {"value", "sham_cash"}},
                                           {{"label", "حوالة"}, {"value", "transfer"}}})},
          {"statuses", Json::array({{{"label", "قيد الانتظار"}, {"value", "pending"}},
                                    {{"label", "مؤكد"}, {"value", "confirmed"}},
                                    {{"label", "قيد التجهيز"}, {"value", "processing"}}})}};
}

// Tells whether any entry's field, read as text, equals value. An empty list gives false.
bool listed(const Json& list, const char* key, const std::string& value) {
  for (const Json& item : list)
    if (textOf(item[key]) == value) return true;
  return false;
}

// Only real JSON numbers count here. A numeric string gives nullopt.
std::optional<double> numberOf(const Json& v) {
  if (v.is_number()) return v.get<double>();
  return std::nullopt;
}

// The variant and its product, or none.
std::pair<Json*, Json*> variantById(const CatalogRows& rows, const std::string& id) {
  if (!rows.products) return {nullptr, nullptr};
  // The first product holding a variant with that id wins.
  for (Json& p : *rows.products)
    for (Json& v : p["variants"])
      if (textOf(v["id"]) == id) return {&p, &v};
  return {nullptr, nullptr};
}

// Stock limits apply only when track_inventory is exactly true, and neither backorder nor digital
// is set to true.
bool stockLimited(const Json& product) {
  return product["track_inventory"] == Json(true) && member(product, "allow_backorder") != Json(true) &&
         member(product, "is_digital") != Json(true);
}

// Takes the highest numeric suffix among "ORD-" numbers, with a floor of 1000, so the first order
// is ORD-1001. Other numbers are ignored.
std::string nextNumber(const std::vector<Json>& orders) {
  int highest = 1000;
  for (const Json& o : orders) {
    const std::string n = textOf(o["number"]);
    if (n.rfind("ORD-", 0) == 0) highest = std::max(highest, std::atoi(n.c_str() + 4));
  }
  return "ORD-" + std::to_string(highest + 1);
}

Response createManual(SeededState& st, const Caller& who, const Request& req) {
  const Json body = req.json();
  const Json opts = options();
  const OrderRows orders = orderRows(st, who.store->id);
  const CatalogRows catalog = catalogRows(st, who.store->id);
  // Failing to reach the order or catalogue rows is answered with status 500.
  if (!orders.orders || !catalog.products) return validationError("order", "تعذّر إنشاء الطلب.", 500);
  customers::Area& people = customers::heldArea(st, who.store->id);

  // The customer: a known one by id, or a name and number, joined to the customer whose
  // number is the same however it was typed.
  Json* customer = nullptr;
  if (body.contains("customer_id")) {
    for (Json& c : people.customers)
      if (textOf(c["id"]) == textField(body, "customer_id")) customer = &c;
    if (!customer) return validationError("customer_id", "الزبون غير موجود.");
  } else {
    const Json& typed = member(body, "customer");
    const std::string name = trimmed(textField(typed, "name"));
    const std::string phone = trimmed(textField(typed, "phone"));
    if (name.empty() || phone.empty()) return validationError("customer", "اسم الزبون ورقمه مطلوبان.");
    for (Json& c : people.customers)
      if (identifierKey(textOf(c["phone"])) == identifierKey(phone)) customer = &c;
    if (!customer) {
      const Json added = {{"id", st.newId()},      {"name", name},         {"email", nullptr},
                          {"phone", phone},         {"city", nullptr},      {"orders_count", 0},
                          {"total_spent", 0.0},     {"last_order_at", nullptr}};
      // The new customer goes to the front of the list, and customer points at that front element.
      people.customers.insert(people.customers.begin(), added);
      customer = &people.customers.front();
    }
  }

  // The lines: every variant sellable, the quantities within the stock, prices not negative.
  const Json& items = member(body, "items");
  if (!items.is_array() || items.empty()) return validationError("items", "أضف منتجًا واحدًا على الأقل.");
  // Quantities are totalled per variant, so split lines are checked together: with stock 5, lines
  // of 3 and 3 fail on the second line, since 6 > 5.
  std::map<std::string, int64_t> wanted;
  Json lines = Json::array();
  double subtotal = 0;
  for (const Json& item : items) {
    const std::string variantId = textField(item, "variant_id");
    auto [product, variant] = variantById(catalog, variantId);
    if (!variant) return validationError("items", "منتج غير موجود في المتجر.");
    if (product->value("is_coming_soon", false) == true) return validationError("items", "هذا المنتج لم يُطرح بعد.");
    const Json& quantity = member(item, "quantity");
    // The quantity must be a JSON integer of at least 1. A float or a string is refused.
    if (!quantity.is_number_integer() || quantity.get<int64_t>() < 1) return validationError("items", "الكمية غير صحيحة.");
    wanted[variantId] += quantity.get<int64_t>();
    if (stockLimited(*product) && wanted[variantId] > (*variant)["stock_quantity"].get<int64_t>())
      return validationError("items", "الكمية المطلوبة من «" + textOf((*product)["name"]) + "» أكبر من المتوفّر.");
    const Json& typedPrice = member(item, "unit_price");
    // A unit_price that is absent or null takes the list price. Otherwise it must be a number that
    // is not negative.
    if (!typedPrice.is_null() && (!typedPrice.is_number() || typedPrice.get<double>() < 0))
      return validationError("items", "السعر غير صحيح.");
    // If the list price is not a number, it counts as 0.
    const double listPrice = numberOf(variantPrice(*product, *variant)).value_or(0);
    const double price = typedPrice.is_null() ? listPrice : typedPrice.get<double>();
    subtotal += price * quantity.get<int64_t>();
    lines.push_back({{"product_name", (*product)["name"]}, {"variant_name", (*variant)["name"]},
                     {"sku", (*product)["sku"]}, {"quantity", quantity}, {"unit_price", price},
                     {"total_price", price * quantity.get<int64_t>()}, {"variant_id", variantId}});
  }

  const std::string fulfillment = textField(body, "fulfillment");
  if (fulfillment != "pickup" && fulfillment != "delivery") return validationError("fulfillment", "طريقة الاستلام غير معروفة.");
  if (fulfillment == "pickup" && opts["pickup_enabled"] != Json(true))
    return validationError("fulfillment", "الاستلام من المحل غير مفعّل.");
  double shipping = 0;
  std::string city = trimmed(textField(body, "city"));
  // Shipping is chosen in this order: an explicit shipping_amount, then village_id, then
  // shipping_region, then the flat cost. Pickup charges 0.
  if (fulfillment == "delivery") {
    const Json& typed = member(body, "shipping_amount");
    if (!typed.is_null()) {
      if (!typed.is_number() || typed.get<double>() < 0) return validationError("shipping_amount", "أجور الشحن غير صحيحة.");
      shipping = typed.get<double>();
    } else if (body.contains("village_id")) {
      const Json& village = member(body, "village_id");
      const AreaSeed* area = village.is_number_integer() ? areaById(textField(body, "carrier"), village.get<int64_t>()) : nullptr;
      if (!area) return validationError("village_id", "المنطقة غير موجودة لدى شركة الشحن.");
      // The dollar cost is multiplied by kUsdRate: village 501 at 3.0 gives 6000, and village 512
      // with no price gives 0.
      shipping = area->usd < 0 ? 0 : area->usd * kUsdRate;
      // A city typed in the body takes precedence over the area's city.
      if (city.empty()) city = area->cityName;
    } else if (body.contains("shipping_region")) {
      bool known = false;
      for (const Json& zone : opts["shipping_zones"])
        if (textOf(zone["name"]) == textField(body, "shipping_region")) {
          // A matching zone sets its fixed fee; for example, the second zone gives 8000.
          shipping = zone["fee"].get<double>();
          known = true;
        }
      if (!known) return validationError("shipping_region", "منطقة الشحن غير معروفة.");
    } else if (opts["shipping_mode"] != "carrier") {
      // options() fixes shipping_mode to "carrier", so this flat cost is not reached, and a
      // delivery with no area is refused.
      shipping = opts["shipping_cost"].get<double>();
    } else {
      return validationError("village_id", "اختر منطقة الزبون.");
    }
  }

  const std::string payment = textField(body, "payment_method");
  // Payment method and status must each equal one of the values in options().
  if (!listed(opts["payment_methods"], "value", payment)) return validationError("payment_method", "طريقة الدفع غير معروفة.");
  const std::string status = textField(body, "status");
  if (!listed(opts["statuses"], "value", status)) return validationError("status", "حالة الطلب غير معروفة.");
  const std::string paymentStatus = textField(body, "payment_status");
  if (paymentStatus != "paid" && paymentStatus != "pending") return validationError("payment_status", "حالة الدفع غير معروفة.");

  double discount = 0;
  if (body.contains("discount_type")) {
    const std::string type = textField(body, "discount_type");
    const double value = numberOf(member(body, "discount_value")).value_or(0);
    // A discount_type with a missing or non-positive discount_value is refused.
    if ((type != "percent" && type != "amount") || value <= 0) return validationError("discount_value", "الخصم غير صحيح.");
    // A percent is capped at 100, and then any discount is capped at the subtotal. For a subtotal
    // of 50000, 10 percent gives 5000, and an amount of 70000 becomes 50000.
    discount = type == "percent" ? subtotal * std::min(value, 100.0) / 100 : value;
    discount = std::min(discount, subtotal);
  }

  // Recorded: the stock goes down and the order joins the list, newest first.
  for (const auto& [variantId, quantity] : wanted) {
    // Every variant in wanted was found during validation. Only stock-limited products lose stock,
    // and total_stock changes only when it is a number.
    auto [product, variant] = variantById(catalog, variantId);
    if (!stockLimited(*product)) continue;
    (*variant)["stock_quantity"] = (*variant)["stock_quantity"].get<int64_t>() - quantity;
    if ((*product)["total_stock"].is_number()) (*product)["total_stock"] = (*product)["total_stock"].get<int64_t>() - quantity;
  }
  // For a subtotal of 50000, a discount of 5000 and shipping of 6000, the total is 51000.
  const double total = subtotal - discount + shipping;
  (*customer)["orders_count"] = (*customer)["orders_count"].get<int64_t>() + 1;
  const int id = st.newId();
  const std::string createdAt = isoUtc(st.wallNow());
  // An order collected at the shop goes to no address: none is recorded unless one was given.
  const std::string address = trimmed(textField(body, "address"));
  // Pickup with neither an address nor a city records an empty object. Any other case records both
  // fields, even if they are empty.
  const Json shippingAddress =
      fulfillment == "pickup" && address.empty() && city.empty() ? Json::object() : Json{{"address", address}, {"city", city}};
  Json notes = Json::array();
  if (!trimmed(textField(body, "internal_note")).empty())
    notes.push_back({{"id", std::to_string(st.newId())}, {"body", textField(body, "internal_note")},
                     {"author_name", who.user->name}, {"created_at", createdAt}});
  // The number is computed before this order joins the list, so it is one above the highest one
  // already there.
  Json order = {{"id", id},
                {"number", nextNumber(*orders.orders)},
                {"customer", (*customer)["name"]},
                {"phone", (*customer)["phone"]},
                {"email", textOf((*customer)["email"])},
                {"subtotal", subtotal},
                {"discount_amount", discount},
                {"shipping_amount", shipping},
                {"total", total},
                {"status", status},
                {"created_at", createdAt},
                {"payment_method", payment},
                {"payment_status", paymentStatus},
                {"shipping_address", shippingAddress},
                {"notes", body.contains("notes") ? body["notes"] : Json(nullptr)},
                {"fulfillment_type", fulfillment},
                {"source", "manual"},
                {"created_by", who.user->name},
                {"internal_notes", notes},
                {"items", lines}};
  if (fulfillment == "pickup") order["pickup"] = {{"address", opts["pickup_address"]}, {"hours", nullptr}};
  // Inserting at the front keeps the list newest first.
  orders.orders->insert(orders.orders->begin(), order);
  return Response::json({{"data", {{"id", id}, {"number", order["number"]}, {"total", total},
                                   {"shipping_amount", shipping}, {"fulfillment_type", fulfillment}}}},
                        201);
}

Response shippingAreas(SeededState&, const Caller&, const Request& req) {
  // When the carrier parameter is absent, the default is mirsal. When it is present but empty, it
  // matches neither carrier and is refused.
  const bool named = req.params.count("carrier") > 0;
  const std::string carrier = named ? req.param("carrier") : "mirsal";
  if (carrier == "mirsal") return Response::json({{"data", groupsOf(kMirsalAreas)}});
  if (carrier == "babel") return Response::json({{"data", groupsOf(kBabelAreas)}});
  return validationError("carrier", "شركة الشحن غير معروفة.");
}

}  // namespace

void registerManualOrderRoutes(Server& server, const StatePtr& state) {
  onStore(server, state, "GET", "/dashboard/orders/manual/options",
          [](SeededState&, const Caller&, const Request&) { return Response::json(options()); });
  onStore(server, state, "POST", "/dashboard/orders", createManual);
  onStore(server, state, "GET", "/dashboard/shipping/areas", shippingAreas);
}

}  // namespace fakestore
