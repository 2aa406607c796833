// Store API: the point of sale's customer debt book. A payment or opening debt whose
// client reference is already known is not recorded again: the first result is answered.

#include "fakestore/seeded_debts.h"

#include <algorithm>

namespace fakestore {

// The debt book for each store. seeded marks stores whose debtors have already been seeded, so
// each store is seeded once.
struct DebtsData {
  // One payment taken. cashCollectedIn sums these by shift and method.
  struct Payment {
    std::string sessionId, method;
    double amount = 0;
  };
  std::map<int, bool> seeded;
  std::map<int, std::vector<debts::Debtor>> stores;
  std::map<int, std::map<std::string, Json>> references;  // store -> client reference -> answer
  std::map<int, std::vector<Payment>> payments;             // store -> payments taken, in order
};

namespace debts {

// Creates DebtsData on first use and seeds three debtors the first time a store is seen. The
// returned vector can grow, so a Debtor pointer taken from it becomes invalid after a later
// push_back.
std::vector<Debtor>& debtorsOf(SeededState& st, int storeId) {
  if (!st.debts) st.debts = std::make_shared<DebtsData>();
  std::vector<Debtor>& list = st.debts->stores[storeId];
  if (st.debts->seeded[storeId]) return list;
  st.debts->seeded[storeId] = true;
  const char* names[] = {"أبو سمير", "أم خالد", "Nour Saleh"};
  const double balances[] = {45000, 12500, 0};
  for (int i = 0; i < 3; ++i) {
    Debtor d;
    d.customer = {{"id", st.newId()}, {"name", names[i]}, {"phone", "+96393320000" + std::to_string(i)}};
    if (i == 0) d.customer["whatsapp"] = "+963933200000";
    d.balance = balances[i];
    d.lastAt = "2026-12-10T09:00:00Z";
    // Only a debtor with a positive balance gets an opening entry, so the third starts at 0 with
    // no entries.
    if (d.balance > 0) d.entries.push_back({{"label", "دين افتتاحي"}, {"amount", d.balance}, {"occurred_at", d.lastAt}});
    list.push_back(d);
  }
  return list;
}

// Linear search on the text form of the id. It also seeds the store's debtors on first use.
Debtor* debtorById(SeededState& st, int storeId, const std::string& id) {
  for (Debtor& d : debtorsOf(st, storeId))
    if (textOf(d.customer["id"]) == id) return &d;
  return nullptr;
}

// amount is signed: a positive amount adds debt, and a negative one records a payment or
// forgiveness. Each entry is stamped with the wall-clock time, which also becomes the debtor's
// last_at.
void enter(SeededState& st, Debtor& d, const std::string& label, double amount, const Json& note) {
  d.balance += amount;
  d.lastAt = isoUtc(st.wallNow());
  d.entries.push_back({{"label", label}, {"amount", amount}, {"note", note}, {"occurred_at", d.lastAt}});
}

// Looks up the debtor by customer_id first. Only when no id is given does it search by phone
// through identifierKey, and the last match wins.
Debtor& charge(SeededState& st, int storeId, const Json& onAccount, double amount, const std::string& label) {
  std::vector<Debtor>& list = debtorsOf(st, storeId);
  const std::string id = textField(onAccount, "customer_id");
  const std::string phone = trimmed(textField(onAccount, "phone"));
  Debtor* d = id.empty() ? nullptr : debtorById(st, storeId, id);
  if (!d && id.empty() && !phone.empty()) {
    for (Debtor& known : list)
      if (identifierKey(textOf(known.customer["phone"])) == identifierKey(phone)) d = &known;
  }
  // An id that is not found, or a phone with no match, creates a new debtor that keeps the given
  // id. When no name is sent, the debtor is named by the phone.
  if (!d) {
    Debtor fresh;
    std::string name = trimmed(textField(onAccount, "name"));
    if (name.empty()) name = phone;
    fresh.customer = {{"id", id.empty() ? Json(st.newId()) : onAccount["customer_id"]},
                      {"name", name},
                      {"phone", phone.empty() ? Json(nullptr) : Json(phone)}};
    list.push_back(std::move(fresh));
    d = &list.back();
  }
  // An amount of 0 or less adds no entry, so the call only finds or creates the debtor.
  if (amount > 0) enter(st, *d, label, amount);
  return *d;
}

// Takes at most the positive balance: with 12500 owed, settling 20000 takes 12500 and leaves 0. An
// unknown customer, or a balance of 0 or less, takes nothing. Returns the amount taken.
double settle(SeededState& st, int storeId, const std::string& customerId, double amount, const std::string& label) {
  Debtor* d = debtorById(st, storeId, customerId);
  const double taken = d ? std::min(amount, std::max(0.0, d->balance)) : 0;
  if (taken > 0) enter(st, *d, label, -taken);
  return taken;
}

// Sums only cash payments tagged with this shift. An empty session id, or no debt data yet, gives
// 0.
double cashCollectedIn(SeededState& st, int storeId, const std::string& sessionId) {
  if (!st.debts || sessionId.empty()) return 0;
  double sum = 0;
  for (const DebtsData::Payment& p : st.debts->payments[storeId])
    if (p.sessionId == sessionId && p.method == "cash") sum += p.amount;
  return sum;
}

}  // namespace debts

namespace {

using debts::Debtor;
using debts::debtorsOf;

Json debtsRowOf(const Debtor& d) {
  return {{"customer", d.customer}, {"balance", d.balance}, {"last_at", d.lastAt.empty() ? Json(nullptr) : Json(d.lastAt)}};
}

std::string customerIdOf(const Request& req) {
  // "/api/v1/dashboard/pos/debts/{id}[/...]"
  const std::string prefix = std::string(kApiPrefix) + "/dashboard/pos/debts/";
  // The id is the piece after the debts prefix, up to the next slash.
  const std::string rest = req.path.substr(prefix.size());
  return rest.substr(0, rest.find('/'));
}

bool matches(const Debtor& d, const std::string& q) {
  // An empty query matches every debtor.
  return q.empty() || containsFolded(textOf(d.customer["name"]), q) || containsFolded(textOf(d.customer["phone"]), q);
}

// Lists only debtors who owe something. The totals count only the rows shown, so they follow the
// query too.
Response debtors(SeededState& st, const Caller& who, const Request& req) {
  auto& list = debtorsOf(st, who.store->id);
  const std::string q = trimmed(req.param("q"));
  Json rows = Json::array();
  int count = 0;
  double total = 0;
  for (const Debtor& d : list) {
    if (d.balance <= 0 || !matches(d, q)) continue;
    rows.push_back(debtsRowOf(d));
    ++count;
    total += d.balance;
  }
  return Response::json({{"data", rows}, {"totals", {{"customers", count}, {"total", total}}}, {"currency", who.store->currency}});
}

Response pick(SeededState& st, const Caller& who, const Request& req) {
  auto& list = debtorsOf(st, who.store->id);
  const std::string q = trimmed(req.param("q"));
  Json rows = Json::array();
  // Unlike the debtor list, this includes debtors with a zero balance.
  for (const Debtor& d : list)
    if (matches(d, q)) rows.push_back(debtsRowOf(d));
  return Response::json({{"data", rows}});
}

Response statement(SeededState& st, const Caller& who, const Request& req) {
  Debtor* d = debts::debtorById(st, who.store->id, customerIdOf(req));
  if (!d) return validationError("customer", "الزبون غير موجود.", 404);
  // A reminder is added only when money is owed, and the amount is cut to whole units: 12500.75
  // becomes 12500.
  Json data = {{"customer", d->customer}, {"balance", d->balance}, {"entries", d->entries}};
  // The server words the reminder itself; the client sends it as it is.
  if (d->balance > 0)
    data["reminder"] = "مرحبا " + textOf(d->customer["name"]) + "، نذكّرك بمبلغ " +
                       std::to_string(static_cast<long long>(d->balance)) + " ل.س عندنا. شكرًا لك!";
  return Response::json({{"data", data}});
}

// Returns the recorded answer for a known reference, or none.
std::optional<Json> replay(SeededState& st, int storeId, const std::string& reference) {
  // st.debts must already exist. Callers ensure this by calling debtorById or debtorsOf first.
  if (reference.empty()) return std::nullopt;
  auto& known = st.debts->references[storeId];
  const auto it = known.find(reference);
  if (it == known.end()) return std::nullopt;
  return it->second;
}

Response movement(SeededState& st, const Caller& who, const Request& req) {
  const bool payment = req.path.ends_with("/payments");
  const Json body = req.json();
  const std::string reference = textField(body, "client_reference");
  if (payment && reference.empty()) return validationError("client_reference", "مرجع العملية مطلوب.");
  // Looking up the debtor before replay also creates st.debts, which replay dereferences.
  Debtor* d = debts::debtorById(st, who.store->id, customerIdOf(req));
  // A known payment reference is answered before the customer and amount checks, so a retried
  // payment gets its first answer even after the balance has changed. Forgiveness keeps no
  // reference and is never replayed.
  if (payment) {
    if (auto known = replay(st, who.store->id, reference)) return Response::json(*known);
  }
  if (!d) return validationError("customer", "الزبون غير موجود.", 404);
  const Json& amount = member(body, "amount");
  if (!amount.is_number() || amount.get<double>() <= 0) return validationError("amount", "المبلغ غير صحيح.");
  // The 1e-9 slack lets a payment equal to the balance pass despite rounding in the double sums.
  if (amount.get<double>() > d->balance + 1e-9) return validationError("amount", "المبلغ أكبر من الدين.");
  // Payments and forgiveness both lower the balance; only the label differs.
  debts::enter(st, *d, payment ? "دفعة" : "مسامحة", -amount.get<double>(), member(body, "note"));
  const Json answer = {{"balance", d->balance}, {"message", payment ? "سُجّلت الدفعة." : "تمت المسامحة."}};
  // Only payments store their answer and a payment record. A payment with no session id, or with a
  // method other than cash, is never counted by cashCollectedIn.
  if (payment) {
    st.debts->references[who.store->id][reference] = answer;
    // A payment taken at the counter during a shift is cash in (or not) of that shift's drawer.
    st.debts->payments[who.store->id].push_back(
        {textField(body, "pos_session_id"), textField(body, "method"), amount.get<double>()});
  }
  return Response::json(answer);
}

Response opening(SeededState& st, const Caller& who, const Request& req) {
  const Json body = req.json();
  const std::string reference = textField(body, "client_reference");
  if (reference.empty()) return validationError("client_reference", "مرجع العملية مطلوب.");
  // Fetching the list first seeds the store and creates st.debts before replay reads it.
  auto& list = debtorsOf(st, who.store->id);
  // A replayed opening is answered with the stored body, but without the 201 status of the first
  // answer.
  if (auto known = replay(st, who.store->id, reference)) return Response::json(*known);
  const Json& amount = member(body, "amount");
  if (!amount.is_number() || amount.get<double>() <= 0) return validationError("amount", "المبلغ غير صحيح.");
  Debtor* d = nullptr;
  // Here a customer_id that is not found is a validation error, whereas charge creates that
  // debtor.
  if (!textField(body, "customer_id").empty()) {
    d = debts::debtorById(st, who.store->id, textField(body, "customer_id"));
    if (!d) return validationError("customer_id", "الزبون غير موجود.");
  } else {
    // A debtor known only by a phone number is named by it.
    const std::string phone = trimmed(textField(body, "phone"));
    std::string name = trimmed(textField(body, "name"));
    if (name.empty()) name = phone;
    if (name.empty()) return validationError("name", "اسم الزبون أو رقمه مطلوب.");
    Debtor fresh;
    // The phone is stored as it appears in the body, without the trimming used for the name
    // fallback.
    fresh.customer = {{"id", st.newId()}, {"name", name}, {"phone", member(body, "phone")}};
    list.push_back(fresh);
    d = &list.back();
  }
  debts::enter(st, *d, "دين افتتاحي", amount.get<double>(), member(body, "note"));
  const Json answer = {{"balance", d->balance}, {"customer", d->customer}};
  // The answer is stored under the reference only after the entry is made, so a failed request can
  // be retried with the same reference.
  st.debts->references[who.store->id][reference] = answer;
  return Response::json(answer, 201);
}

}  // namespace

void registerDebtRoutes(Server& server, const StatePtr& state) {
  onStore(server, state, "GET", "/dashboard/pos/debts", debtors);
  onStore(server, state, "GET", "/dashboard/pos/debts/[^/]+", statement);
  onStore(server, state, "GET", "/dashboard/pos/debts/customers", pick);
  onStore(server, state, "POST", "/dashboard/pos/debts/[^/]+/(payments|forgive)", movement);
  onStore(server, state, "POST", "/dashboard/pos/debts/opening", opening);
}

}  // namespace fakestore
