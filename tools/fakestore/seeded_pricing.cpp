// Store API: the pricing tools. The server decides every price; a bulk change remembers
// what it replaced so that it can be undone, and an undo never runs twice.

#include "fakestore/seeded_pricing.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <memory>

#include "fakestore/seeded_catalog_rows.h"

namespace fakestore {

namespace {

// Holds every store's pricing, keyed first by the SeededState's address and then by store id. The
// function-local static is built on first call and lives for the whole process. It is reached only
// through storePricing and registerPricingRoutes, so its entries share the state's mutex.
std::map<const SeededState*, std::map<int, StorePricing>>& registry() {
  static std::map<const SeededState*, std::map<int, StorePricing>> all;
  return all;
}

// Takes a JSON number as it is. A string counts only when stod consumes all of it and the result
// is finite, so "12.5" gives 12.5 while "12abc", "inf" or an unparsable string give nothing. Any
// other JSON type gives nothing, which callers read as missing or invalid.
std::optional<double> pricingNumberOf(const Json& v) {
  if (v.is_number()) return v.get<double>();
  if (v.is_string()) {
    try {
      size_t used = 0;
      const std::string s = v.get<std::string>();
      const double d = std::stod(s, &used);
      if (used == s.size() && std::isfinite(d)) return d;
    } catch (...) {
    }
  }
  return std::nullopt;
}

// Rounds to cents, half away from zero: 19.996 becomes 20.
double pricingRound2(double v) { return std::round(v * 100) / 100; }

// Snaps a price to the nearest multiple of `step`, then to cents; a step of zero or less only
// rounds to cents. With step 5, 23.4 gives round(4.68)=5, so 25. With step 5, 2 gives
// round(0.4)=0, and the guard below lifts that to 5 so a positive price never rounds down to free.
double roundStep(double p, double step) {
  if (step > 0) {
    double q = std::round(p / step) * step;
    if (!(q > 0) && p > 0) q = step;
    p = q;
  }
  return pricingRound2(p);
}

// Stamps history entries and undos with the current UTC time as "YYYY-MM-DDTHH:MM:SSZ", read from
// the system clock.
std::string isoNow(const SeededState& st) {
  (void)st;
  const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

// An empty optional goes out as JSON null, so the settings answer always carries the key.
Json jsonOr(const std::optional<double>& v) { return v ? Json(*v) : Json(nullptr); }

// Only a real boolean true marks a product as auto-priced; a string "true" or a number 1 does not.
bool isAuto(const Json& p) { return member(p, "auto_price").is_boolean() && member(p, "auto_price").get<bool>(); }

// A purchase price counts only when it parses as a number above zero. Zero, negative, missing or
// malformed costs all read as no cost, which keeps the product out of markup pricing.
std::optional<double> costOf(const Json& p) {
  const std::optional<double> c = pricingNumberOf(member(p, "cost_price"));
  if (c && *c > 0) return c;
  return std::nullopt;
}

// autoCount counts the auto-priced products; autoFollowing counts those among them that also have
// a usable cost and can follow the markup.
struct Counts {
  int autoCount = 0;
  int autoFollowing = 0;
};

// Makes one pass over the store's catalogue rows; a store without a product list gives zeros.
Counts autoCounts(SeededState& st, int storeId) {
  Counts c;
  const CatalogRows rows = catalogRows(st, storeId);
  if (!rows.products) return c;
  for (const Json& p : *rows.products) {
    if (!isAuto(p)) continue;
    ++c.autoCount;
    if (costOf(p)) ++c.autoFollowing;
  }
  return c;
}

// Joins the saved pricing with counts taken live from the catalogue, so the counts reflect the
// rows at the moment of the call. putSettings and putSaleCurrency return it after they write.
Json settingsJson(SeededState& st, const Caller& caller) {
  const StorePricing& s = storePricing(st, caller.store->id);
  const Counts c = autoCounts(st, caller.store->id);
  Json steps = Json::array();
  for (double d : s.roundingSteps) steps.push_back(d);
  return {{"base_currency", caller.store->currency},
          {"sale_currency", s.saleCurrency ? Json(*s.saleCurrency) : Json(nullptr)},
          {"sale_rate", jsonOr(s.saleRate)},
          {"markup", jsonOr(s.markup)},
          {"rounding", s.rounding},
          {"rounding_steps", steps},
          {"auto_count", c.autoCount},
          {"auto_following", c.autoFollowing},
          {"enabled", s.enabled}};
}

// Sets a product's sale price everywhere the catalogue shows it.
void setPrice(Json& p, double price) {
  p["base_price"] = price;
  p["effective_price"] = price;
  Json& variants = p["variants"];
  // A lone variant with a price of its own would keep selling at the old one.
  if (variants.is_array() && variants.size() == 1 && variants[0].contains("price") && !variants[0]["price"].is_null())
    variants[0]["price"] = price;
}

// Records the fields a markup reprice or bulk change may overwrite, taken before the write. undo
// restores base_price through setPrice, and puts back or erases the other three.
Json pricingSnapshot(const Json& p) {
  return {{"id", p.contains("id") ? p["id"] : Json(nullptr)},
          {"base_price", member(p, "base_price")},
          {"compare_at_price", member(p, "compare_at_price")},
          {"cost_price", member(p, "cost_price")},
          {"auto_price", member(p, "auto_price")}};
}

Json* pricingProductById(std::vector<Json>& rows, const Json& id) {
  for (Json& p : rows)
    if (textOf(p["id"]) == textOf(id)) return &p;
  return nullptr;
}

Response getSettings(SeededState& st, const Caller& caller, const Request&) {
  return Response::json({{"data", settingsJson(st, caller)}});
}

// Both markup and rounding are validated before anything is stored, so a rejected request leaves
// the settings as they were. `enabled` changes only when the body sends a real boolean.
Response putSettings(SeededState& st, const Caller& caller, const Request& req) {
  const Json body = req.json();
  StorePricing& s = storePricing(st, caller.store->id);
  const Json& m = member(body, "markup");
  std::optional<double> markup;
  // A null markup is not an error: it clears the stored markup, and with no markup the reprice
  // below does not run.
  if (!m.is_null()) {
    markup = pricingNumberOf(m);
    if (!markup || *markup < 0) return validationError("markup", "نسبة الربح غير صالحة.");
  }
  const std::optional<double> rounding = pricingNumberOf(member(body, "rounding"));
  if (!rounding || *rounding < 0) return validationError("rounding", "التقريب غير صالح.");
  s.markup = markup;
  s.rounding = *rounding;
  if (member(body, "enabled").is_boolean()) s.enabled = member(body, "enabled").get<bool>();

  int repriced = 0;
  // Repricing needs a boolean true in reprice_auto, a markup and a product list. It touches only
  // auto-priced products that have a usable cost.
  const bool reprice = member(body, "reprice_auto").is_boolean() && member(body, "reprice_auto").get<bool>();
  const CatalogRows rows = catalogRows(st, caller.store->id);
  if (reprice && markup && rows.products) {
    Json restore = Json::array();
    for (Json& p : *rows.products) {
      const std::optional<double> cost = costOf(p);
      if (!isAuto(p) || !cost) continue;
      // With cost 40, markup 25 and rounding 5, the price is 40*1.25=50, already a multiple of 5.
      // With markup 30 it is 52, which snaps to 50.
      const double price = roundStep(*cost * (1 + *markup / 100), s.rounding);
      // Products already at the target are left out of both the count and the restore list, so
      // undoing this entry never rewrites them. A missing base price never equals the target.
      if (pricingNumberOf(member(p, "base_price")) == price) continue;
      restore.push_back(pricingSnapshot(p));
      setPrice(p, price);
      ++repriced;
    }
    // An entry is recorded only when something changed. It goes in at the front to keep the
    // history newest first, and its restore list is what undo writes back.
    if (repriced > 0) {
      s.history.insert(s.history.begin(), Json{{"id", st.newId()},
                                               {"mode", "markup"},
                                               {"value", *markup},
                                               {"products_count", repriced},
                                               {"options", {{"scope", "auto"}}},
                                               {"created_at", isoNow(st)},
                                               {"restore", restore}});
    }
  }
  const std::string message =
      repriced > 0 ? "تم الحفظ وتحديث " + std::to_string(repriced) + " منتج." : std::string("تم حفظ نسبة الربح.");
  return Response::json({{"message", message}, {"repriced", repriced}, {"data", settingsJson(st, caller)}});
}

Response putSaleCurrency(SeededState& st, const Caller& caller, const Request& req) {
  const Json body = req.json();
  StorePricing& s = storePricing(st, caller.store->id);
  const Json& currency = member(body, "sale_currency");
  // A null or empty currency clears both the currency and the rate, and the store sells in its own
  // currency again; this branch needs no rate.
  if (currency.is_null() || (currency.is_string() && currency.get<std::string>().empty())) {
    s.saleCurrency.reset();
    s.saleRate.reset();
    return Response::json({{"message", "صار البيع بعملة المتجر."}, {"data", settingsJson(st, caller)}});
  }
  // Only the store's currency is checked here; the code of the second currency is stored as sent,
  // without validation.
  if (caller.store->currency != "USD")
    return validationError("sale_currency", "البيع بعملة ثانية متاح لمتاجر الدولار فقط.");
  const std::optional<double> rate = pricingNumberOf(member(body, "rate"));
  if (!rate || *rate <= 0) return validationError("rate", "سعر الصرف غير صالح.");
  s.saleCurrency = textOf(currency);
  s.saleRate = *rate;
  return Response::json({{"message", "تم حفظ سعر الصرف."}, {"data", settingsJson(st, caller)}});
}

// The parsed options of one bulk request. `value` may be filled later from the saved markup, and
// `rounding` defaults to 0 (cents only).
struct Bulk {
  std::string mode, scope, categoryId;
  std::optional<double> value;
  double rounding = 0;
  bool compareAt = false, cost = false, setAuto = false;
};

// The change a product would get; none when it is left as it is (and why, in `skip`).
std::optional<double> newPrice(const Bulk& b, const Json& p, int& skipNoCost, int& skipAuto) {
  // A missing or malformed base price counts as 0. Markup mode prices from cost alone and ignores
  // the current price. The other modes skip auto-priced products unless the request also scales
  // cost, because those products' prices follow their cost.
  const double price = pricingNumberOf(member(p, "base_price")).value_or(0);
  if (b.mode == "markup") {
    const std::optional<double> cost = costOf(p);
    if (!cost) {
      ++skipNoCost;
      return std::nullopt;
    }
    return roundStep(*cost * (1 + *b.value / 100), b.rounding);
  }
  if (isAuto(p) && !b.cost) {
    ++skipAuto;
    return std::nullopt;
  }
  // Percent -10 gives factor 0.9, so 120 with rounding 0 becomes 108. Multiply 1.5 turns 120 into
  // 180.
  const double factor = b.mode == "percent" ? 1 + *b.value / 100 : *b.value;
  return roundStep(price * factor, b.rounding);
}

Response pricingBulk(SeededState& st, const Caller& caller, const Request& req) {
  const Json body = req.json();
  const StorePricing& s = storePricing(st, caller.store->id);
  Bulk b;
  b.mode = textField(body, "mode");
  b.scope = textField(body, "scope");
  b.categoryId = textField(body, "category_id");
  b.value = pricingNumberOf(member(body, "value"));
  b.rounding = pricingNumberOf(member(body, "rounding")).value_or(0);
  b.compareAt = member(body, "compare_at").is_boolean() && member(body, "compare_at").get<bool>();
  b.cost = member(body, "cost").is_boolean() && member(body, "cost").get<bool>();
  b.setAuto = member(body, "set_auto").is_boolean() && member(body, "set_auto").get<bool>();
  // Preview is on unless the body sends the boolean false. A request that omits it, or sends the
  // string "false", only reports and writes nothing.
  const bool preview = !member(body, "preview").is_boolean() || member(body, "preview").get<bool>();

  if (b.mode != "percent" && b.mode != "multiply" && b.mode != "markup")
    return validationError("mode", "طريقة التعديل غير معروفة.");
  if (b.scope != "all" && b.scope != "category") return validationError("scope", "نطاق التعديل غير معروف.");
  if (b.rounding < 0) return validationError("rounding", "التقريب غير صالح.");
  // Markup mode without a value falls back to the store's saved markup. If neither exists, the
  // next check rejects the request.
  if (b.mode == "markup" && !b.value) b.value = s.markup;
  if (!b.value) return validationError("value", b.mode == "markup" ? "حدّد نسبة الربح أولًا." : "اكتب قيمة التعديل.");
  if (b.mode == "multiply" && *b.value <= 0) return validationError("value", "اكتب رقمًا أكبر من صفر.");
  // A cut of 100% or more would give a zero or negative factor.
  if (b.mode == "percent" && *b.value <= -100) return validationError("value", "لا يمكن تخفيض الأسعار 100٪ أو أكثر.");
  if (b.mode == "markup" && *b.value < 0) return validationError("value", "نسبة الربح غير صالحة.");

  const CatalogRows rows = catalogRows(st, caller.store->id);
  // Category scope must name a category in the store's category rows; with no category list, every
  // id is unknown.
  if (b.scope == "category") {
    bool known = false;
    if (rows.categories)
      for (const Json& c : *rows.categories) known |= textOf(c["id"]) == b.categoryId;
    if (!known) return validationError("category_id", "اختر الفئة.");
  }
  int products = 0, changed = 0, skipNoCost = 0, skipAuto = 0;
  Json samples = Json::array();
  Json restore = Json::array();
  if (rows.products) {
    for (Json& p : *rows.products) {
      if (b.scope == "category" &&
          (!member(p, "category").is_object() || textOf(p["category"]["id"]) != b.categoryId))
        continue;
      ++products;
      const std::optional<double> next = newPrice(b, p, skipNoCost, skipAuto);
      const double before = pricingNumberOf(member(p, "base_price")).value_or(0);
      // Skipped products and products whose price would not change count in `products` but not in
      // `changed`.
      if (!next || *next == before) continue;
      ++changed;
      // Up to five before/after samples are collected, in a preview and in a real run alike.
      if (samples.size() < 5) samples.push_back({{"name", member(p, "name")}, {"before", before}, {"after", *next}});
      // A preview stops here for every product, so no row is written and the restore list stays
      // empty.
      if (preview) continue;
      // The snapshot is taken before any field is written, so undo gets the old values.
      restore.push_back(pricingSnapshot(p));
      // Compare-at and cost are scaled by the same factor only in percent and multiply modes;
      // markup mode can instead mark the product auto-priced. With percent 10 and rounding 5, a
      // compare-at price of 200 becomes 220, and a cost of 50 becomes 55 (rounded only to cents).
      if (b.mode != "markup") {
        const double factor = b.mode == "percent" ? 1 + *b.value / 100 : *b.value;
        if (b.compareAt)
          if (const auto was = pricingNumberOf(member(p, "compare_at_price")); was && *was > 0)
            p["compare_at_price"] = roundStep(*was * factor, b.rounding);
        if (b.cost)
          if (const auto was = costOf(p)) p["cost_price"] = pricingRound2(*was * factor);
      } else if (b.setAuto) {
        p["auto_price"] = true;
      }
      setPrice(p, *next);
    }
  }
  if (preview) {
    return Response::json({{"data",
                            {{"products", products},
                             {"changed", changed},
                             {"skipped_no_cost", skipNoCost},
                             {"skipped_auto", skipAuto},
                             {"samples", samples}}}});
  }
  if (changed > 0) {
    // The reference taken earlier was read-only, so a writable one is fetched here, just before
    // the history is changed.
    StorePricing& w = storePricing(st, caller.store->id);
    w.history.insert(w.history.begin(), Json{{"id", st.newId()},
                                             {"mode", b.mode},
                                             {"value", *b.value},
                                             {"products_count", changed},
                                             {"options", {{"scope", b.scope}}},
                                             {"created_at", isoNow(st)},
                                             {"restore", restore}});
  }
  return Response::json({{"message", "تم تعديل سعر " + std::to_string(changed) + " منتج."},
                         {"data", {{"changed", changed}}}});
}

// Lists the history with each entry's restore list removed, so the snapshots stay on the server.
Response history(SeededState& st, const Caller& caller, const Request&) {
  Json out = Json::array();
  for (const Json& e : storePricing(st, caller.store->id).history) {
    Json shown = e;
    shown.erase("restore");
    out.push_back(shown);
  }
  return Response::json({{"data", out}});
}

// For ".../history/42/undo", dropping "/undo" leaves ".../history/42", and the text after the last
// slash, "42", is the id.
Response undo(SeededState& st, const Caller& caller, const Request& req) {
  // ".../history/{id}/undo"
  const std::string tail = req.path.substr(0, req.path.size() - std::string("/undo").size());
  const std::string id = tail.substr(tail.rfind('/') + 1);
  StorePricing& s = storePricing(st, caller.store->id);
  for (Json& e : s.history) {
    if (textOf(e["id"]) != id) continue;
    // The undone_at stamp is what makes each entry undoable only once; the entry itself stays in
    // the history.
    if (e.contains("undone_at")) return validationError("id", "تم التراجع عن هذا التعديل من قبل.");
    const CatalogRows rows = catalogRows(st, caller.store->id);
    if (rows.products) {
      // Products missing from the catalogue are skipped. A snapshot whose base_price is not a
      // number leaves the current price. A null in the snapshot removes that key from the product.
      for (const Json& was : e["restore"]) {
        Json* p = pricingProductById(*rows.products, was["id"]);
        if (!p) continue;
        if (const auto price = pricingNumberOf(was["base_price"])) setPrice(*p, *price);
        for (const char* key : {"compare_at_price", "cost_price", "auto_price"}) {
          if (was[key].is_null()) p->erase(key);
          else (*p)[key] = was[key];
        }
      }
    }
    // The stamp is written even when the store has no product list, so the entry still counts as
    // undone.
    e["undone_at"] = isoNow(st);
    return Response::json({{"message", "رجعت الأسعار كما كانت."}});
  }
  // The lookup covers only this store's history, so an id from another store also gets the 404.
  return Response::json({{"message", "التعديل غير موجود."}}, 404);
}

Response fxGuard(SeededState& st, const Caller& caller, const Request&) {
  return Response::json({{"data", storePricing(st, caller.store->id).fx}});
}

}  // namespace

// Both map lookups create their entries on first use, so an unseen store starts with default
// settings.
StorePricing& storePricing(SeededState& state, int storeId) { return registry()[&state][storeId]; }

void registerPricingRoutes(Server& server, const StatePtr& state) {
  {
    std::lock_guard lock(state->mu);
    // Clearing on registration drops pricing left under the same SeededState address by an earlier
    // state.
    registry()[state.get()].clear();  // a new store at a reused address starts fresh
  }
  onStore(server, state, "GET", "/dashboard/pricing/settings", getSettings);
  onStore(server, state, "PUT", "/dashboard/pricing/settings", putSettings);
  onStore(server, state, "PUT", "/dashboard/pricing/sale-currency", putSaleCurrency);
  onStore(server, state, "POST", "/dashboard/pricing/bulk", pricingBulk);
  onStore(server, state, "GET", "/dashboard/pricing/history", history);
  // The [^/]+ segment is the history id that undo cuts out of the path.
  onStore(server, state, "POST", "/dashboard/pricing/history/[^/]+/undo", undo);
  onStore(server, state, "GET", "/dashboard/pricing/fx-guard", fxGuard);
}

}  // namespace fakestore
