// Store API: the point of sale (shifts, catalogue, search, currency, sales and their
// invoices, figures), with the server's rules: one open shift per store, a sale whose
// "client_reference" is known is answered with the receipt recorded the first time, a
// sale into a closed shift is refused, stock goes down with every sale. A switch drops
// the counter's connections on demand.

#include "fakestore/seeded_pos.h"

#include "fakestore/seeded_state.h"
#include "fakestore/seeded_accounting.h"
#include "fakestore/seeded_catalog_rows.h"
#include "fakestore/seeded_debts.h"
#include "fakestore/seeded_pos_data.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <map>
#include <random>

namespace fakestore {

namespace {

using posdb::Sale;
using posdb::Shift;
using posdb::StorePos;
using posdb::Variant;

}  // namespace

namespace {

constexpr const char* kClosedShift = "الوردية مغلقة — افتح وردية جديدة.";

// Returns the current UTC time as an ISO-8601 string. The clock gives whole seconds, so the
// six-digit fraction is always zeros. It stamps shift opening and closing times, and a sale's
// sold_at when the body gives none.
std::string nowIso() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  // gmtime_r fills the caller's own tm, so concurrent requests do not share the static result that
  // plain gmtime returns.
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S.000000Z", &tm);
  return buf;
}

// Reads a JSON value as a double. A number is taken directly. A string goes through std::stod, so
// "12.5" gives 12.5 and "12abc" gives 12. Null, a missing member, an object or unparsable text
// such as "abc" gives the fallback.
double number(const Json& v, double fallback = 0) {
  if (v.is_number()) return v.get<double>();
  if (v.is_string()) {
    try {
      return std::stod(v.get<std::string>());
    } catch (...) {
    }
  }
  return fallback;
}

// Rounds to cents, with halves rounded away from zero: 1.234 becomes 123.4, then 123, then 1.23;
// 0.125 becomes 12.5, then 13, then 0.13.
double posRound2(double v) { return std::round(v * 100.0) / 100.0; }

// Lowercases byte by byte with std::tolower. In the default C locale only ASCII letters change, so
// the bytes of multibyte UTF-8 text such as Arabic names pass through unchanged.
std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// Fills a fresh counter with the ten demo variants and sets the currency settings, with the second
// currency disabled and no rate. It then marks the store seeded, so posStoreOf runs this only once
// per store.
void seedDemo(StorePos& sp, const std::string& currency) {
  struct Seed {
    const char* name;
    const char* variant;
    const char* sku;
    const char* barcode;
    double price;
    int64_t stock;
    bool backorder;
  };
  const Seed seeds[] = {
      {"مياه معدنية", "1.5 لتر", "WAT-15", "012345678905", 2500, 120, false},
      {"مياه معدنية", "0.5 لتر", "WAT-05", "6291041500213", 1200, 200, false},
      {"خبز عربي", "Default", "BRD-01", "6210000000017", 3000, 40, true},
      {"شاي أسود", "Default", "TEA-500", "8690000000012", 18000, 25, false},
      {"قهوة عربية", "250 غ", "COF-250", "6211111111116", 32000, 15, false},
      {"سكر", "1 كغ", "SUG-1", "6212222222224", 9000, 60, false},
      {"أرز", "5 كغ", "RIC-5", "6213333333332", 55000, 18, false},
      {"زيت زيتون", "1 لتر", "OIL-1", "6214444444440", 75000, 10, false},
      {"علبة مناديل", "Default", "TIS-01", "", 6000, 35, false},
      {"بطارية AA", "Default", "BAT-AA", "4006381333931", 4000, 80, false},
  };
  for (const Seed& s : seeds) {
    Variant v;
    // The variant and product ids take the same counter value, for example v7 and p7, and the
    // counter moves once per seed.
    const std::string number = std::to_string(sp.nextProduct++);
    v.id = "v" + number;
    v.productId = "p" + number;
    v.productName = s.name;
    v.variantName = s.variant;
    v.sku = s.sku;
    v.barcode = s.barcode;
    v.price = s.price;
    v.stock = s.stock;
    v.allowBackorder = s.backorder;
    sp.products.push_back(v);
  }
  // base is the store's own currency. alt and local are fixed here. rate, rate_source, manual_rate
  // and sale_currency stay null until currencyPut writes them.
  sp.currency = {{"enabled", false},   {"base", currency},  {"alt", "USD"},          {"local", "SYP"},
                 {"rate", nullptr},    {"rate_source", nullptr}, {"manual_rate", nullptr}, {"sale_currency", nullptr}};
  sp.seeded = true;
}

// Gets the counter state keyed by store id; operator[] creates it on first use, and it is seeded
// lazily, so every route can call this without a setup step. st.pos must already exist, and
// registerPosRoutes creates it.
StorePos& posStoreOf(SeededState& st, const StoreRecord& store) {
  StorePos& sp = st.pos->stores[store.id];
  if (!sp.seeded) seedDemo(sp, store.currency);
  return sp;
}

// With a shared catalogue the counter's variants are rebuilt from the catalogue before each
// request and their stock written back after it, so the catalogue stays the one place that
// holds stock while the sale, void, return and replacement code works on the counter's rows.
void pullCatalogue(SeededState& st, const StoreRecord& store) {
  StorePos& sp = posStoreOf(st, store);
  // The rows are rebuilt from scratch on every pull, so stock, price and name changes made in the
  // shared catalogue show at the counter on the next request.
  std::vector<Variant> rows;
  for (const SharedVariant& s : sharedVariants(st, store.id)) {
    Variant v;
    v.id = s.id;
    v.productId = s.productId;
    v.productName = s.productName;
    // The counter's word for a product's only variant.
    v.variantName = s.variantName.empty() || s.variantName == "افتراضي" ? "Default" : s.variantName;
    v.sku = s.sku;
    v.barcode = s.barcode;
    v.price = s.price;
    v.stock = s.stock;
    // A catalogue variant that does not track inventory is marked as allowing backorder at the
    // counter.
    v.allowBackorder = !s.trackInventory;
    rows.push_back(std::move(v));
  }
  // Quick products live only at the counter, so they are carried over from the previous rows and
  // placed after the catalogue rows.
  for (const Variant& v : sp.products) {
    if (v.quick) rows.push_back(v);
  }
  sp.products = std::move(rows);
}

// Writes back the stock of every non-quick row, keyed by variant id. Quick rows are left out
// because the catalogue does not hold them.
void pushStock(SeededState& st, const StoreRecord& store) {
  std::map<std::string, int64_t> stock;
  for (const Variant& v : posStoreOf(st, store).products) {
    if (!v.quick) stock[v.id] = v.stock;
  }
  setSharedStock(st, store.id, stock);
}

// Used by the pos:: helpers, which run outside onPos, so it pulls the shared catalogue itself but
// pushes nothing back. It returns null for an unknown subdomain.
StorePos* storeBySubdomain(SeededState& st, const std::string& subdomain) {
  StoreRecord* store = st.findStore(subdomain);
  if (!store) return nullptr;
  if (st.sharedCatalogue) pullCatalogue(st, *store);
  return &posStoreOf(st, *store);
}

// The one row shape used by the catalogue, search and quick-product answers. image_url is always
// null.
Json rowJson(const Variant& v) {
  return {{"variant_id", v.id},        {"product_id", v.productId}, {"product_name", v.productName},
          {"variant_name", v.variantName}, {"sku", v.sku},           {"barcode", v.barcode},
          {"price", v.price},          {"stock_quantity", v.stock}, {"allow_backorder", v.allowBackorder},
          {"tax_rate", v.taxRate},     {"image_url", nullptr}};
}

// Linear scan by variant id. The pointer it returns points into sp.products, so it stops being
// valid when that vector grows or pullCatalogue replaces it.
Variant* posFindVariant(StorePos& sp, const std::string& id) {
  for (auto& v : sp.products) {
    if (v.id == id) return &v;
  }
  return nullptr;
}

// Returns the first open shift in creation order. openShiftRoute refuses to open a second one, so
// at most one is open through these routes.
Shift* openShift(StorePos& sp) {
  for (auto& s : sp.shifts) {
    if (s.open) return &s;
  }
  return nullptr;
}

// `baseAmount` in `currency`, at a sale's rate (units of the local currency per US dollar).
double fromBaseAt(double baseAmount, const std::string& currency, const std::string& base, double rate) {
  // Converts a base-currency amount at the sale's rate. With base SYP, currency USD and rate
  // 13000, 26000 becomes 2.00; with base USD and currency SYP, 2 becomes 26000. A same-currency
  // amount, or a rate that is missing, zero or NaN, is returned unchanged.
  if (currency == base || !(rate > 0)) return baseAmount;
  return posRound2(base == "USD" ? baseAmount * rate : baseAmount / rate);
}

// What a sale left in the drawer, per currency: the cash handed over in each currency, less
// the change given back in the change currency. The change is what was paid beyond the
// sale's total, out of the cash it was paid with (a card pays the total and no more).
void addToDrawer(const Sale& sale, const std::string& base, std::map<std::string, double>& drawer) {
  // A sale without fx_rate reads as 0, so fromBaseAt leaves every amount unconverted.
  const double rate = number(member(sale.extra, "fx_rate"));
  double paid = 0, cash = 0;
  for (const Json& p : sale.payments) {
    const double amount = number(member(p, "amount"));
    paid += amount;
    // Card and other non-cash payments still count towards paid, and so towards the change, but
    // put nothing in the drawer.
    if (member(p, "method") != "cash") continue;
    cash += amount;
    const std::string currency = textField(p, "currency").empty() ? base : textField(p, "currency");
    const Json& tendered = member(p, "tendered_amount");
    // For second-currency cash, the tendered_amount the cashier entered is what was counted, if it
    // is a number. Otherwise the base-currency amount is converted at the sale's rate.
    drawer[currency] += currency != base && tendered.is_number() ? tendered.get<double>() : fromBaseAt(amount, currency, base, rate);
  }
  // The change is clamped between zero and the cash paid. Total 9000 with cash 10000 gives change
  // 1000. Total 9000 with card 9000 and cash 2000 gives 2000. A card alone overpaying a 4000 total
  // with 5000 gives 0.
  const double change = std::clamp(posRound2(paid - sale.total), 0.0, cash);
  if (change <= 0) return;
  const std::string changeCurrency = textField(sale.extra, "change_currency").empty() ? base : textField(sale.extra, "change_currency");
  // The change currency defaults to the base currency, and the change is converted at the same
  // rate as the payments.
  drawer[changeCurrency] -= fromBaseAt(change, changeCurrency, base, rate);
}

// A cash refund leaves the drawer of the shift that was open when it was given.
double cashRefundsIn(const StorePos& sp, const Shift& s) {
  double refunds = 0;
  for (const Sale& sale : sp.sales) {
    for (const Json& r : member(sale.extra, "returns")) {
      const std::string shift = textField(r, "pos_session_id").empty() ? sale.sessionId : textField(r, "pos_session_id");
      if (shift == s.id && member(r, "refund_method") == "cash") refunds += number(member(r, "total"));
    }
  }
  return refunds;
}

// The shift with what its drawer should hold: in the store currency, and, once the counter
// sells in two currencies (or the shift opened with second-currency cash), in the second
// currency apart, since the cashier counts each currency on its own.
Json shiftJson(SeededState& st, const StoreRecord& store, const StorePos& sp, const Shift& s) {
  const std::string base = store.currency;
  std::string alt = textOf(member(sp.currency, "alt"));
  double sales = 0;
  std::map<std::string, double> drawer;
  for (const Sale& sale : sp.sales) {
    // Sales of other shifts and voided sales count neither in the sales figure nor in the drawer.
    if (sale.sessionId != s.id || sale.status == "voided") continue;
    sales += sale.total;
    addToDrawer(sale, base, drawer);
    // The last counted sale that recorded an fx_currency decides which currency is reported as the
    // second, in place of the settings' alt.
    if (!textField(sale.extra, "fx_currency").empty()) alt = textField(sale.extra, "fx_currency");
  }
  // The counter counts as selling in two currencies only when the setting is enabled and it holds
  // a positive rate.
  const bool twoCurrencies = member(sp.currency, "enabled") == true && number(member(sp.currency, "rate")) > 0;
  bool foreign = false;
  // Amounts under 0.004 are treated as zero, so rounding residue in the second currency does not
  // bring up its summary.
  for (const auto& [currency, amount] : drawer) foreign = foreign || (currency != base && std::abs(amount) > 0.004);
  const bool altPart = !alt.empty() && alt != base && (s.hasAltOpening || twoCurrencies || foreign);
  // Reading drawer[base] inserts zero when the shift took no base cash.
  const double cashIn = posRound2(drawer[base]);
  const double refunds = posRound2(cashRefundsIn(sp, s));
  const double debtIn = posRound2(debts::cashCollectedIn(st, store.id, s.id));
  const double expensesOut = posRound2(books::drawerExpensesIn(st, store, s.id));
  Json j = {{"id", s.id},
            {"session_number", s.number},
            {"status", s.open ? "open" : "closed"},
            {"opening_balance", s.opening},
            {"opened_at", s.openedAt}};
  if (s.hasAltOpening) j["alt_opening"] = s.altOpening;
  if (!s.warehouseId.empty()) {
    j["warehouse_id"] = s.warehouseId;
    j["warehouse"] = {{"id", s.warehouseId}, {"name", "المستودع " + s.warehouseId}};
  }
  if (!s.open) {
    j["closed_at"] = s.closedAt;
    j["actual_closing"] = s.actualClosing;
    if (altPart) j["alt_actual"] = s.altActual;
  }
  j["summary"] = {{"sales", posRound2(sales)},
                  {"cash_in", cashIn},
                  {"cash_refunds", refunds},
                  {"debt_cash_in", debtIn},
                  {"expenses_out", expensesOut},
                  {"expected_closing", posRound2(s.opening + cashIn + debtIn - refunds - expensesOut)}};
  if (altPart) {
    const double altIn = posRound2(drawer[alt]);
    // The second-currency expectation is its opening plus its sales cash. Refunds, debt
    // collections and expenses reach only the base figure.
    j["summary"]["alt"] = {{"currency", alt}, {"opening", s.altOpening}, {"cash_in", altIn},
                           {"expected", posRound2(s.altOpening + altIn)}};
  }
  return j;
}

// Serialises the fixed fields, then copies every key of extra on top. Keys such as currency,
// fx_rate, on_account and customer therefore appear at top level, and an extra key with a fixed
// field's name replaces that field. created_at repeats sold_at.
Json saleJson(const Sale& s) {
  Json j = {{"id", s.id},
            {"transaction_number", s.number},
            {"status", s.status},
            {"pos_session_id", s.sessionId},
            {"client_reference", s.clientReference},
            {"customer_name", s.customerName.empty() ? Json(nullptr) : Json(s.customerName)},
            {"sold_at", s.soldAt},
            {"created_at", s.soldAt},
            {"subtotal", s.subtotal},
            {"discount_amount", s.discount},
            {"tax_amount", s.tax},
            {"total", s.total},
            {"credit_amount", s.credit},
            {"items", s.items},
            {"payments", s.payments}};
  for (auto it = s.extra.begin(); it != s.extra.end(); ++it) j[it.key()] = it.value();
  return j;
}

// Builds an answer flagged with drop instead of a body, for the network switch.
Response dropped() {
  Response r;
  r.drop = true;
  return r;
}

// Registers a point-of-sale route under the network switch.
void onPos(Server& server, const StatePtr& state, std::string method, std::string path, StoreHandler h) {
  // Each route gets the same sequence: possible early drop, catalogue pull, handler, stock push,
  // then possible replaced status, late drop and delay.
  onStore(server, state, std::move(method), std::move(path),
          [h = std::move(h)](SeededState& st, const Caller& who, const Request& req) {
            PosData& d = *st.pos;
            // "down" drops every request. dropBefore is compared with d.roll(), so the pattern of
            // drops depends on the seed that setNetwork sets. Either way the handler never runs,
            // so the state is untouched.
            if (d.faults.down || (d.faults.dropBefore > 0 && d.roll() < d.faults.dropBefore)) {
              Response r = dropped();
              r.delayMs = d.faults.delayMs;
              return r;
            }
            // Pulling before the handler and pushing after it keep the shared catalogue the single
            // holder of stock.
            if (st.sharedCatalogue) pullCatalogue(st, *who.store);
            Response res = h(st, who, req);
            if (st.sharedCatalogue) pushStock(st, *who.store);
            // The handler has already changed the state by now. Replacing its answer with an HTML
            // gateway page lets a client see a failure for a sale that was in fact recorded, which
            // is the case a repeated client_reference answers.
            if (d.faults.statusAfter != 0) res = Response::text("<html><body>gateway</body></html>", d.faults.statusAfter, "text/html");
            // A late drop likewise loses the answer after the state has changed.
            if (d.faults.dropAfter > 0 && d.roll() < d.faults.dropAfter) res.drop = true;
            res.delayMs = d.faults.delayMs;
            return res;
          });
}

// Takes a path segment counted from the end. "/dashboard/pos/sessions/sess-7/close" with fromEnd 1
// moves end to the slash before "close" and yields "sess-7". With fromEnd 0,
// ".../transactions/tx-3" yields "tx-3".
std::string posLastSegment(const std::string& path, int fromEnd) {
  // fromEnd 0: the last segment, 1: the one before it.
  size_t end = path.size();
  for (int i = 0; i < fromEnd; ++i) end = path.rfind('/', end - 1);
  const size_t start = path.rfind('/', end - 1) + 1;
  return path.substr(start, end - start);
}

// ---- shifts

Response currentShift(SeededState& st, const Caller& who, const Request&) {
  StorePos& sp = posStoreOf(st, *who.store);
  const Shift* s = openShift(sp);
  // When no shift is open, data is null rather than a 404.
  return Response::json({{"data", s ? shiftJson(st, *who.store, sp, *s) : Json(nullptr)}});
}

Response openShiftRoute(SeededState& st, const Caller& who, const Request& req) {
  StorePos& sp = posStoreOf(st, *who.store);
  const Json body = req.json();
  // Only one shift may be open per store.
  if (openShift(sp)) return validationError("opening_balance", "يوجد شفت مفتوح بالفعل — أغلقه قبل فتح شفت جديد.");
  const Json& opening = member(body, "opening_balance");
  // opening_balance must be a JSON number of zero or more; a numeric string is refused here,
  // unlike with number().
  if (!opening.is_number() || opening.get<double>() < 0)
    return validationError("opening_balance", "أدخل رصيد افتتاح صحيحًا.");
  Shift s;
  // The id comes from the state-wide newId, while the visible number comes from a per-store
  // counter, giving S-1, S-2 and so on in each store.
  s.id = "sess-" + std::to_string(st.newId());
  s.number = "S-" + std::to_string(sp.nextShift++);
  s.opening = opening.get<double>();
  s.warehouseId = textField(body, "warehouse_id");
  // hasAltOpening is set whenever a second-currency opening is given, even 0, and that alone makes
  // shiftJson show the second-currency figures.
  if (member(body, "alt_opening").is_number()) {
    s.hasAltOpening = true;
    s.altOpening = member(body, "alt_opening").get<double>();
  }
  s.openedAt = nowIso();
  sp.shifts.push_back(s);
  return Response::json({{"data", shiftJson(st, *who.store, sp, s)}}, 201);
}

Response closeShiftRoute(SeededState& st, const Caller& who, const Request& req) {
  StorePos& sp = posStoreOf(st, *who.store);
  // The shift id is the path segment before "/close".
  const std::string id = posLastSegment(req.path, 1);
  const Json body = req.json();
  for (Shift& s : sp.shifts) {
    if (s.id != id) continue;
    if (!s.open) return validationError("pos_session_id", "الشفت مُغلق من قبل.");
    if (!member(body, "actual_closing").is_number())
      return validationError("actual_closing", "أدخل المبلغ الفعلي في الدرج.");
    s.open = false;
    s.actualClosing = member(body, "actual_closing").get<double>();
    // alt_actual is optional; when missing it is stored as 0.
    s.altActual = number(member(body, "alt_actual"));
    s.notes = textField(body, "notes");
    s.closedAt = nowIso();
    return Response::json({{"data", shiftJson(st, *who.store, sp, s)}});
  }
  return Response::json({{"message", "الشفت غير موجود."}}, 404);
}

// ---- catalogue, search, currency, quick products

Response catalog(SeededState& st, const Caller& who, const Request& req) {
  StorePos& sp = posStoreOf(st, *who.store);
  // The catalogue is served 200 rows per page. A missing or non-numeric page gives page 1. With
  // 450 rows last_page is 3 and page 3 holds rows 400 to 449; a page past the end comes back with
  // empty data.
  constexpr int perPage = 200;
  int page = 1;
  try {
    page = std::max(1, std::stoi(req.param("page")));
  } catch (...) {
  }
  const int total = static_cast<int>(sp.products.size());
  const int lastPage = std::max(1, (total + perPage - 1) / perPage);
  Json data = Json::array();
  for (int i = (page - 1) * perPage; i < std::min(total, page * perPage); ++i) data.push_back(rowJson(sp.products[i]));
  return Response::json({{"data", data}, {"current_page", page}, {"last_page", lastPage}, {"per_page", perPage}, {"total", total}});
}

Response searchRoute(SeededState& st, const Caller& who, const Request& req) {
  // Passing no stock override means the rows' own stock is reported.
  return posdb::searchProducts(st, who, req, nullptr);
}

Response currencyGet(SeededState& st, const Caller& who, const Request&) {
  return Response::json({{"data", posStoreOf(st, *who.store).currency}});
}

// Enabling requires a positive numeric rate; disabling accepts none. A non-numeric rate is stored
// as null. manual_rate mirrors rate, rate_source becomes "manual", and alt is replaced only when
// it is given as a string.
Response currencyPut(SeededState& st, const Caller& who, const Request& req) {
  StorePos& sp = posStoreOf(st, *who.store);
  const Json body = req.json();
  const bool enabled = member(body, "enabled") == true;
  const Json& rate = member(body, "rate");
  if (enabled && !(rate.is_number() && rate.get<double>() > 0))
    return validationError("rate", "أدخل سعر صرف أكبر من صفر.");
  sp.currency["enabled"] = enabled;
  sp.currency["rate"] = rate.is_number() ? rate : Json(nullptr);
  sp.currency["manual_rate"] = sp.currency["rate"];
  sp.currency["rate_source"] = "manual";
  if (member(body, "alt").is_string()) sp.currency["alt"] = member(body, "alt");
  return Response::json({{"data", sp.currency}});
}

Response quickProductRoute(SeededState& st, const Caller& who, const Request& req) {
  StorePos& sp = posStoreOf(st, *who.store);
  const Json body = req.json();
  const std::string name = trimmed(textField(body, "name"));
  if (name.empty()) return validationError("name", "اكتب اسم المنتج.");
  if (!member(body, "price").is_number() || member(body, "price").get<double>() < 0)
    return validationError("price", "أدخل سعرًا صحيحًا.");
  // The barcode goes through asciiDigits and trimmed. A non-empty barcode already used by any
  // counter row, catalogue or quick, is refused.
  const std::string barcode = trimmed(asciiDigits(textField(body, "barcode")));
  if (!barcode.empty()) {
    for (const Variant& v : sp.products) {
      if (v.barcode == barcode) return validationError("barcode", "هذا الباركود مستخدم لمنتج آخر.");
    }
  }
  Variant v;
  // The variant and product take the same counter value, and the counter moves only after both ids
  // are built.
  v.id = "v" + std::to_string(sp.nextProduct);
  v.productId = "p" + std::to_string(sp.nextProduct++);
  v.productName = name;
  v.sku = "Q-" + std::to_string(st.newId());
  v.barcode = barcode;
  v.price = member(body, "price").get<double>();
  v.cost = number(member(body, "cost"));
  // A missing quantity gives 0 stock, a fractional one is truncated toward zero, and a missing
  // cost gives 0.
  v.stock = static_cast<int64_t>(number(member(body, "quantity")));
  // The quick flag keeps the row out of pushStock and carries it across pullCatalogue.
  v.quick = true;
  sp.products.push_back(v);
  return Response::json({{"data", rowJson(v)}}, 201);
}

// ---- sales

// A sale on account is answered with what its debtor owes now, in the debt book.
Response saleAnswer(SeededState& st, const StoreRecord& store, const Sale& s, int status) {
  // customer_balance is added only for on-account sales; a debtor id the debt book does not know
  // reports 0.
  Json answer = {{"data", saleJson(s)}};
  if (s.extra.contains("on_account")) {
    const debts::Debtor* d = debts::debtorById(st, store.id, textField(s.extra, "customer_id"));
    answer["customer_balance"] = d ? d->balance : 0.0;
  }
  return Response::json(answer, status);
}

Response postSale(SeededState& st, const Caller& who, const Request& req) {
  StorePos& sp = posStoreOf(st, *who.store);
  const Json body = req.json();
  // A body that is not a JSON object is refused before any lookup or change.
  if (!body.is_object()) return validationError("items", "طلب غير صالح.");
  const std::string reference = textField(body, "client_reference");
  if (!reference.empty()) {
    // The same sale sent again (a lost answer, a replay): recorded once, same receipt.
    const auto known = sp.byReference.find(reference);
    // The stored sale is answered with 200 instead of 201. The stock and the debt book are not
    // touched again, even if the repeated body differs.
    if (known != sp.byReference.end()) return saleAnswer(st, *who.store, sp.sales[known->second], 200);
  }

  const std::string sessionId = textField(body, "pos_session_id");
  Shift* shift = nullptr;
  // An empty session id, or "@offline", means the shift that is open now, such as for a sale
  // queued while offline.
  if (sessionId.empty() || sessionId == "@offline") {
    shift = openShift(sp);
    if (!shift) return validationError("pos_session_id", "لا توجد وردية مفتوحة — افتح وردية أولًا.");
  } else {
    for (Shift& s : sp.shifts) {
      if (s.id == sessionId) shift = &s;
    }
    if (!shift) return validationError("pos_session_id", "الوردية غير موجودة.");
    if (!shift->open) return validationError("pos_session_id", kClosedShift);
  }

  const Json& items = member(body, "items");
  if (!items.is_array() || items.empty()) return validationError("items", "السلة فارغة.");
  Sale sale;
  // Every line is validated and priced before anything changes, so a refused cart leaves stock and
  // counters as they were.
  for (const Json& item : items) {
    Variant* v = posFindVariant(sp, textField(item, "variant_id"));
    const double qty = number(member(item, "quantity"));
    if (!v) return validationError("items", "منتج غير موجود في الكتالوج.");
    if (qty < 1) return validationError("items", "الكمية يجب أن تكون 1 على الأقل.");
    // A unit_price in the body replaces the catalogue price. Price 2500 with quantity 3 gives a
    // line of 7500, and a 5% tax rate adds 375.
    const double price = number(member(item, "unit_price"), v->price);
    const double line = posRound2(price * qty);
    sale.subtotal += line;
    sale.tax += posRound2(line * v->taxRate / 100.0);
    sale.items.push_back({{"id", "ti-" + std::to_string(sp.nextItem++)},
                          {"variant_id", v->id},
                          {"product_name", v->productName},
                          {"variant_name", v->variantName},
                          {"quantity", static_cast<int64_t>(qty)},
                          {"unit_price", price},
                          {"tax_rate", v->taxRate},
                          {"total", line}});
  }
  // Stock is lowered only once every line has passed.
  for (const Json& item : sale.items) posFindVariant(sp, item["variant_id"].get<std::string>())->stock -= item["quantity"].get<int64_t>();

  sale.id = "tx-" + std::to_string(st.newId());
  char number[16];
  // The counter is zero-padded, so 42 becomes "POS-000042".
  std::snprintf(number, sizeof number, "POS-%06d", sp.nextSale++);
  sale.number = number;
  sale.sessionId = shift->id;
  sale.clientReference = reference;
  // The function is called with its namespace because the local array `number` hides it.
  sale.discount = fakestore::number(member(body, "discount_amount"));
  // Subtotal 10000, discount 500 and tax 475 give a total of 9975.
  sale.total = posRound2(sale.subtotal - sale.discount + sale.tax);
  sale.soldAt = textField(body, "sold_at").empty() ? nowIso() : textField(body, "sold_at");
  sale.customerName = textField(body, "customer_name");
  if (member(body, "payments").is_array()) sale.payments = member(body, "payments");
  for (const Json& p : sale.payments) sale.paid += fakestore::number(member(p, "amount"));
  // Only the exchange keys present in the body are copied, and saleJson later shows them at top
  // level.
  for (const char* key : {"fx_currency", "fx_rate", "change_currency"}) {
    if (body.contains(key)) sale.extra[key] = body[key];
  }
  sale.extra["currency"] = who.store->currency;
  if (!textField(body, "customer_id").empty()) sale.extra["customer_id"] = body["customer_id"];
  if (member(body, "on_account").is_object()) {
    sale.extra["on_account"] = body["on_account"];
    sale.customerName = textField(body["on_account"], "name");
    // The unpaid part becomes credit: total 9975 with 5000 paid leaves 4975, and an overpaid sale
    // leaves 0.
    sale.credit = std::max(0.0, posRound2(sale.total - sale.paid));
    // What is left unpaid is owed in the debt book, by the debtor picked or a new one.
    const debts::Debtor& debtor =
        debts::charge(st, who.store->id, body["on_account"], sale.credit, "بيع على الحساب — " + sale.number);
    // The debtor that charge returns, whether picked or newly made, supplies the id and name the
    // sale keeps, in place of those in the body.
    sale.extra["customer_id"] = debtor.customer["id"];
    sale.customerName = textOf(debtor.customer["name"]);
    sale.extra["customer"] = {{"name", sale.customerName}, {"phone", member(body["on_account"], "phone")}};
  }
  sp.sales.push_back(sale);
  // byReference holds an index into sales. Sales are only ever appended, so the index stays valid.
  if (!reference.empty()) sp.byReference[reference] = sp.sales.size() - 1;
  return saleAnswer(st, *who.store, sp.sales.back(), 201);
}

Sale* findSale(StorePos& sp, const std::string& id) {
  for (Sale& s : sp.sales) {
    if (s.id == id) return &s;
  }
  return nullptr;
}

Response listSales(SeededState& st, const Caller& who, const Request& req) {
  StorePos& sp = posStoreOf(st, *who.store);
  constexpr int perPage = 20;
  int page = 1;
  try {
    page = std::max(1, std::stoi(req.param("page")));
  } catch (...) {
  }
  const int total = static_cast<int>(sp.sales.size());
  const int lastPage = std::max(1, (total + perPage - 1) / perPage);
  Json data = Json::array();
  // Newest first.
  for (int i = (page - 1) * perPage; i < std::min(total, page * perPage); ++i) data.push_back(saleJson(sp.sales[total - 1 - i]));
  return Response::json({{"data", data}, {"current_page", page}, {"last_page", lastPage}, {"total", total}});
}

Response getSale(SeededState& st, const Caller& who, const Request& req) {
  Sale* s = findSale(posStoreOf(st, *who.store), posLastSegment(req.path, 0));
  if (!s) return Response::json({{"message", "الفاتورة غير موجودة."}}, 404);
  return Response::json({{"data", saleJson(*s)}});
}

Response voidSale(SeededState& st, const Caller& who, const Request&  req) {
  StorePos& sp = posStoreOf(st, *who.store);
  Sale* s = findSale(sp, posLastSegment(req.path, 1));
  if (!s) return Response::json({{"message", "الفاتورة غير موجودة."}}, 404);
  // A second void is refused, so stock and debt are given back only once.
  if (s->status == "voided") return validationError("status", "الفاتورة ملغاة من قبل.");
  s->status = "voided";
  for (const Json& item : s->items) {
    // Every line's quantity goes back to stock; a variant no longer at the counter is skipped.
    if (Variant* v = posFindVariant(sp, item["variant_id"].get<std::string>())) v->stock += item["quantity"].get<int64_t>();
  }
  // A voided sale owes nothing: its unpaid part leaves the debt book.
  if (s->credit > 0) debts::settle(st, who.store->id, textField(s->extra, "customer_id"), s->credit, "إلغاء الفاتورة " + s->number);
  return Response::json({{"data", saleJson(*s)}, {"message", "أُلغيت الفاتورة."}});
}

// Each requested line is matched to sold items by transaction_item_id. Lines with no match add
// nothing, and restock is done only when asked.
Response returnSale(SeededState& st, const Caller& who, const Request& req) {
  StorePos& sp = posStoreOf(st, *who.store);
  Sale* s = findSale(sp, posLastSegment(req.path, 1));
  if (!s) return Response::json({{"message", "الفاتورة غير موجودة."}}, 404);
  const Json body = req.json();
  double total = 0;
  for (const Json& line : member(body, "items")) {
    const std::string itemId = textField(line, "transaction_item_id");
    const int64_t qty = static_cast<int64_t>(number(member(line, "quantity")));
    for (const Json& item : s->items) {
      if (item["id"] != itemId) continue;
      if (qty < 1 || qty > item["quantity"].get<int64_t>()) return validationError("items", "كمية الإرجاع غير صحيحة.");
      // A refund is priced at the sold unit price: returning 2 at 2500 gives 5000.
      total += posRound2(item["unit_price"].get<double>() * static_cast<double>(qty));
      if (member(line, "restock") == true) {
        if (Variant* v = posFindVariant(sp, item["variant_id"].get<std::string>())) v->stock += qty;
      }
    }
  }
  s->refunded += total;
  // The 0.005 tolerance absorbs rounding. On a 9975 sale, 9975 refunded gives "refunded" and 5000
  // gives "partial_refund".
  s->status = s->refunded + 0.005 >= s->total ? "refunded" : "partial_refund";
  return Response::json({{"data", {{"total", total}}}});
}

// ---- figures

Response posStats(SeededState& st, const Caller& who, const Request&) {
  // The "today" figures add up every non-voided sale held, whatever its sold_at.
  StorePos& sp = posStoreOf(st, *who.store);
  double sales = 0;
  int64_t count = 0, items = 0;
  for (const Sale& s : sp.sales) {
    if (s.status == "voided") continue;
    sales += s.total;
    ++count;
    for (const Json& i : s.items) items += i["quantity"].get<int64_t>();
  }
  Json data = {{"today_sales", sales}, {"today_tx_count", count}, {"today_items", items}};
  if (const Shift* open = openShift(sp)) data["open_session"] = shiftJson(st, *who.store, sp, *open);
  return Response::json({{"data", data}});
}

Response posSalesReport(SeededState& st, const Caller& who, const Request&) {
  StorePos& sp = posStoreOf(st, *who.store);
  // Sales are grouped by product name, so variants sharing a name merge into one entry. The
  // std::map lists names in byte order, not by quantity.
  std::map<std::string, std::pair<int64_t, double>> byName;
  for (const Sale& s : sp.sales) {
    if (s.status == "voided") continue;
    for (const Json& i : s.items) {
      auto& agg = byName[i["product_name"].get<std::string>()];
      agg.first += i["quantity"].get<int64_t>();
      agg.second += i["total"].get<double>();
    }
  }
  Json top = Json::array();
  for (const auto& [name, agg] : byName) top.push_back({{"product_name", name}, {"qty", agg.first}, {"total", agg.second}});
  return Response::json({{"data", {{"top_products", top}}}});
}

// ---- the switch, for tests driving devstore from outside

Response networkSwitch(const StatePtr& state, const Request& req) {
  // Each call replaces the whole fault set, and missing fields read as 0 or false, so posting {}
  // clears every fault. The seed defaults to 1.
  const Json body = req.json();
  pos::NetworkFaults f;
  f.down = member(body, "down") == true;
  f.dropBefore = number(member(body, "drop_before"));
  f.dropAfter = number(member(body, "drop_after"));
  f.statusAfter = static_cast<int>(number(member(body, "status_after")));
  f.delayMs = static_cast<int>(number(member(body, "delay_ms")));
  f.seed = static_cast<uint32_t>(number(member(body, "seed"), 1));
  pos::setNetwork(state, f);
  return Response::json({{"ok", true}});
}

}  // namespace

// PosData is created once, under the state lock, before any route can reach posStoreOf.
void registerPosRoutes(Server& server, const StatePtr& state) {
  {
    std::lock_guard lk(state->mu);
    if (!state->pos) state->pos = std::make_shared<PosData>();
  }
  // The id pattern matches exactly one path segment.
  const std::string id = "/([^/]+)";
  onPos(server, state, "GET", "/dashboard/pos/sessions/current", currentShift);
  onPos(server, state, "POST", "/dashboard/pos/sessions", openShiftRoute);
  onPos(server, state, "POST", "/dashboard/pos/sessions" + id + "/close", closeShiftRoute);
  onPos(server, state, "GET", "/dashboard/pos/products/catalog", catalog);
  onPos(server, state, "GET", "/dashboard/pos/products/search", searchRoute);
  onPos(server, state, "POST", "/dashboard/pos/products/quick", quickProductRoute);
  onPos(server, state, "GET", "/dashboard/pos/currency", currencyGet);
  onPos(server, state, "PUT", "/dashboard/pos/currency", currencyPut);
  onPos(server, state, "GET", "/dashboard/pos/stats", posStats);
  onPos(server, state, "GET", "/dashboard/pos/reports/sales", posSalesReport);
  onPos(server, state, "GET", "/dashboard/pos/transactions", listSales);
  onPos(server, state, "POST", "/dashboard/pos/transactions", postSale);
  onPos(server, state, "GET", "/dashboard/pos/transactions" + id, getSale);
  onPos(server, state, "POST", "/dashboard/pos/transactions" + id + "/void", voidSale);
  onPos(server, state, "POST", "/dashboard/pos/transactions" + id + "/return", returnSale);
  // The switch is registered directly rather than through onPos, so the faults it sets never drop
  // or delay it.
  server.on("POST", "/_fake/pos/network", [state](const Request& req) { return networkSwitch(state, req); });
}

namespace posdb {

// The invoice routes of seeded_invoices.cpp work on the same sales and shifts.
StorePos& storeFor(SeededState& st, const StoreRecord& store) { return posStoreOf(st, store); }
Variant* variantIn(StorePos& sp, const std::string& id) { return posFindVariant(sp, id); }
Shift* openShiftIn(StorePos& sp) { return openShift(sp); }
Sale* saleIn(StorePos& sp, const std::string& id) { return findSale(sp, id); }
Json saleJsonOf(const Sale& s) { return saleJson(s); }
// Returns at most 20 matches in counter order. An empty query returns the first 20 rows. The query
// is normalised, then matched case-insensitively against name and sku and as a substring of the
// barcode. A 12-digit query also matches the same code with a leading zero, and a 13-digit query
// that starts with 0 matches it without.
Response searchProducts(SeededState& st, const Caller& who, const Request& req,
                        const std::function<int64_t(const Variant&)>& stockOf) {
  StorePos& sp = posStoreOf(st, *who.store);
  const std::string q = lower(trimmed(asciiDigits(req.param("q"))));
  Json data = Json::array();
  for (const Variant& v : sp.products) {
    if (data.size() >= 20) break;
    if (q.empty() || lower(v.productName).find(q) != std::string::npos || lower(v.sku).find(q) != std::string::npos ||
        v.barcode.find(q) != std::string::npos || (q.size() == 12 && v.barcode == "0" + q) ||
        (q.size() == 13 && q[0] == '0' && v.barcode == q.substr(1))) {
      Json row = rowJson(v);
      // stockOf lets the invoice routes report their own stock figure in place of the row's.
      if (stockOf) row["stock_quantity"] = stockOf(v);
      data.push_back(std::move(row));
    }
  }
  return Response::json({{"data", data}});
}
// Pulls only when the shared-catalogue switch is on, like onPos does.
void pullSharedCatalogue(SeededState& st, const StoreRecord& store) {
  if (st.sharedCatalogue) pullCatalogue(st, store);
}
void pushSharedStock(SeededState& st, const StoreRecord& store) {
  if (st.sharedCatalogue) pushStock(st, store);
}
void onPosRoute(Server& server, const StatePtr& state, std::string method, std::string path, StoreHandler h) {
  onPos(server, state, std::move(method), std::move(path), std::move(h));
}
// Gives the invoice routes the same timestamp format.
std::string nowUtc() { return nowIso(); }

}  // namespace posdb

namespace pos {

// Flipping the switch under the lock means no request sees a half-changed state.
void shareCatalogue(const std::shared_ptr<SeededState>& state, bool on) {
  std::lock_guard lk(state->mu);
  state->sharedCatalogue = on;
}

// Reseeding the generator makes the same seed give the same sequence of drops. state->pos must
// already exist.
void setNetwork(const std::shared_ptr<SeededState>& state, NetworkFaults faults) {
  std::lock_guard lk(state->mu);
  state->pos->faults = faults;
  state->pos->rng.seed(faults.seed);
}

// Takes the lock itself, so it must not be called while the lock is held. An unknown subdomain
// gives an empty list.
std::vector<SaleRecord> sales(const std::shared_ptr<SeededState>& state, const std::string& subdomain) {
  std::lock_guard lk(state->mu);
  std::vector<SaleRecord> out;
  if (StorePos* sp = storeBySubdomain(*state, subdomain)) {
    for (const Sale& s : sp->sales) out.push_back({s.id, s.clientReference, s.sessionId, s.total, s.status == "voided"});
  }
  return out;
}

std::vector<ShiftRecord> shifts(const std::shared_ptr<SeededState>& state, const std::string& subdomain) {
  std::lock_guard lk(state->mu);
  std::vector<ShiftRecord> out;
  if (StorePos* sp = storeBySubdomain(*state, subdomain)) {
    for (const Shift& s : sp->shifts)
      out.push_back({s.id, s.open, s.opening, s.altOpening, s.actualClosing, s.altActual, s.notes});
  }
  return out;
}

// Returns 0 for an unknown store or variant as well as for true zero stock.
int64_t stockOf(const std::shared_ptr<SeededState>& state, const std::string& subdomain, const std::string& variantId) {
  std::lock_guard lk(state->mu);
  StorePos* sp = storeBySubdomain(*state, subdomain);
  if (!sp) return 0;
  const Variant* v = posFindVariant(*sp, variantId);
  return v ? v->stock : 0;
}

// Replaces every row, quick products included, and restarts numbering at 1. With the shared
// catalogue on, the next pull rebuilds the rows and drops these.
void seedProducts(const std::shared_ptr<SeededState>& state, const std::string& subdomain, int count) {
  std::lock_guard lk(state->mu);
  StorePos* sp = storeBySubdomain(*state, subdomain);
  if (!sp) return;
  sp->products.clear();
  sp->nextProduct = 1;
  for (int i = 0; i < count; ++i) {
    Variant v;
    const std::string number = std::to_string(sp->nextProduct++);
    v.id = "v" + number;
    v.productId = "p" + number;
    v.productName = "منتج " + std::to_string(i + 1);
    v.sku = "SKU-" + std::to_string(i + 1);
    char code[16];
    // The barcode is "62" and eleven zero-padded digits, 13 characters in all: i = 0 gives
    // "6200000000001".
    std::snprintf(code, sizeof code, "62%011d", i + 1);
    v.barcode = code;
    // Prices cycle every 50 products, from 1000 up to 13250 at i = 49 in steps of 250.
    v.price = 1000 + (i % 50) * 250;
    v.stock = 1000;
    sp->products.push_back(v);
  }
}

// Renames a counter row in place. With the shared catalogue on, the next pull takes the
// catalogue's names again.
void nameVariant(const std::shared_ptr<SeededState>& state, const std::string& subdomain, const std::string& variantId,
                 const std::string& productName, const std::string& variantName) {
  std::lock_guard lk(state->mu);
  StorePos* sp = storeBySubdomain(*state, subdomain);
  if (!sp) return;
  if (Variant* v = posFindVariant(*sp, variantId)) {
    v->productName = productName;
    v->variantName = variantName;
  }
}

}  // namespace pos
}  // namespace fakestore
