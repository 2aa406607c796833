// Store API: the point of sale's customer debt book. A payment or opening debt whose
// client reference is already known is not recorded again: the first result is answered.

#include "fakestore/seeded_state.h"

namespace fakestore {

namespace {

struct Debtor {
  Json customer;  // {id, name, phone}
  double balance = 0;
  std::vector<Json> entries;
};

struct DebtBook {
  std::map<int, bool> seeded;
  std::map<int, std::vector<Debtor>> stores;
  std::map<int, std::map<std::string, Json>> references;  // store -> client reference -> answer
};
using DebtsBookPtr = std::shared_ptr<DebtBook>;

std::vector<Debtor>& debtorsOf(SeededState& st, const DebtsBookPtr& book, int storeId) {
  std::vector<Debtor>& list = book->stores[storeId];
  if (book->seeded[storeId]) return list;
  book->seeded[storeId] = true;
  const char* names[] = {"أبو سمير", "أم خالد", "Nour Saleh"};
  const double balances[] = {45000, 12500, 0};
  for (int i = 0; i < 3; ++i) {
    Debtor d;
    d.customer = {{"id", st.newId()}, {"name", names[i]}, {"phone", "+96393320000" + std::to_string(i)}};
    if (i == 0) d.customer["whatsapp"] = "+963933200000";
    d.balance = balances[i];
    if (d.balance > 0) d.entries.push_back({{"label", "دين افتتاحي"}, {"amount", d.balance}});
    list.push_back(d);
  }
  return list;
}

Json debtsRowOf(const Debtor& d) {
  return {{"customer", d.customer}, {"balance", d.balance}, {"last_at", "2026-12-10T09:00:00Z"}};
}

Debtor* find(std::vector<Debtor>& list, const std::string& id) {
  for (Debtor& d : list)
    if (textOf(d.customer["id"]) == id) return &d;
  return nullptr;
}

std::string customerIdOf(const Request& req) {
  // "/api/v1/dashboard/pos/debts/{id}[/...]"
  const std::string prefix = std::string(kApiPrefix) + "/dashboard/pos/debts/";
  const std::string rest = req.path.substr(prefix.size());
  return rest.substr(0, rest.find('/'));
}

bool matches(const Debtor& d, const std::string& q) {
  return q.empty() || containsFolded(textOf(d.customer["name"]), q) || containsFolded(textOf(d.customer["phone"]), q);
}

Response debtors(SeededState& st, const DebtsBookPtr& book, const Caller& who, const Request& req) {
  auto& list = debtorsOf(st, book, who.store->id);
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

Response pick(SeededState& st, const DebtsBookPtr& book, const Caller& who, const Request& req) {
  auto& list = debtorsOf(st, book, who.store->id);
  const std::string q = trimmed(req.param("q"));
  Json rows = Json::array();
  for (const Debtor& d : list)
    if (matches(d, q)) rows.push_back(debtsRowOf(d));
  return Response::json({{"data", rows}});
}

Response statement(SeededState& st, const DebtsBookPtr& book, const Caller& who, const Request& req) {
  Debtor* d = find(debtorsOf(st, book, who.store->id), customerIdOf(req));
  if (!d) return validationError("customer", "الزبون غير موجود.", 404);
  Json data = {{"customer", d->customer}, {"balance", d->balance}, {"entries", d->entries}};
  // The server words the reminder itself; the client sends it as it is.
  if (d->balance > 0)
    data["reminder"] = "مرحبا " + textOf(d->customer["name"]) + "، نذكّرك بمبلغ " +
                       std::to_string(static_cast<long long>(d->balance)) + " ل.س عندنا. شكرًا لك!";
  return Response::json({{"data", data}});
}

// Returns the recorded answer for a known reference, or none.
std::optional<Json> replay(const DebtsBookPtr& book, int storeId, const std::string& reference) {
  if (reference.empty()) return std::nullopt;
  auto& known = book->references[storeId];
  const auto it = known.find(reference);
  if (it == known.end()) return std::nullopt;
  return it->second;
}

Response movement(SeededState& st, const DebtsBookPtr& book, const Caller& who, const Request& req) {
  const bool payment = req.path.ends_with("/payments");
  const Json body = req.json();
  const std::string reference = textField(body, "client_reference");
  if (payment && reference.empty()) return validationError("client_reference", "مرجع العملية مطلوب.");
  if (payment) {
    if (auto known = replay(book, who.store->id, reference)) return Response::json(*known);
  }
  Debtor* d = find(debtorsOf(st, book, who.store->id), customerIdOf(req));
  if (!d) return validationError("customer", "الزبون غير موجود.", 404);
  const Json& amount = member(body, "amount");
  if (!amount.is_number() || amount.get<double>() <= 0) return validationError("amount", "المبلغ غير صحيح.");
  if (amount.get<double>() > d->balance + 1e-9) return validationError("amount", "المبلغ أكبر من الدين.");
  d->balance -= amount.get<double>();
  d->entries.push_back({{"label", payment ? "دفعة" : "مسامحة"}, {"amount", -amount.get<double>()},
                        {"note", member(body, "note")}});
  const Json answer = {{"balance", d->balance}, {"message", payment ? "سُجّلت الدفعة." : "تمت المسامحة."}};
  if (payment) book->references[who.store->id][reference] = answer;
  return Response::json(answer);
}

Response opening(SeededState& st, const DebtsBookPtr& book, const Caller& who, const Request& req) {
  const Json body = req.json();
  const std::string reference = textField(body, "client_reference");
  if (reference.empty()) return validationError("client_reference", "مرجع العملية مطلوب.");
  if (auto known = replay(book, who.store->id, reference)) return Response::json(*known);
  auto& list = debtorsOf(st, book, who.store->id);
  const Json& amount = member(body, "amount");
  if (!amount.is_number() || amount.get<double>() <= 0) return validationError("amount", "المبلغ غير صحيح.");
  Debtor* d = nullptr;
  if (!textField(body, "customer_id").empty()) {
    d = find(list, textField(body, "customer_id"));
    if (!d) return validationError("customer_id", "الزبون غير موجود.");
  } else {
    // A debtor known only by a phone number is named by it.
    const std::string phone = trimmed(textField(body, "phone"));
    std::string name = trimmed(textField(body, "name"));
    if (name.empty()) name = phone;
    if (name.empty()) return validationError("name", "اسم الزبون أو رقمه مطلوب.");
    Debtor fresh;
    fresh.customer = {{"id", st.newId()}, {"name", name}, {"phone", member(body, "phone")}};
    list.push_back(fresh);
    d = &list.back();
  }
  d->balance += amount.get<double>();
  d->entries.push_back({{"label", "دين افتتاحي"}, {"amount", amount.get<double>()}, {"note", member(body, "note")}});
  const Json answer = {{"balance", d->balance}, {"customer", d->customer}};
  book->references[who.store->id][reference] = answer;
  return Response::json(answer, 201);
}

}  // namespace

void registerDebtRoutes(Server& server, const StatePtr& state) {
  auto book = std::make_shared<DebtBook>();
  auto bind = [book](auto fn) {
    return [book, fn](SeededState& st, const Caller& who, const Request& req) { return fn(st, book, who, req); };
  };
  onStore(server, state, "GET", "/dashboard/pos/debts", bind(debtors));
  onStore(server, state, "GET", "/dashboard/pos/debts/[^/]+", bind(statement));
  onStore(server, state, "GET", "/dashboard/pos/debts/customers", bind(pick));
  onStore(server, state, "POST", "/dashboard/pos/debts/[^/]+/(payments|forgive)", bind(movement));
  onStore(server, state, "POST", "/dashboard/pos/debts/opening", bind(opening));
}

}  // namespace fakestore
