// Store API: the books. A chart of accounts with types, parents and system accounts that the
// seed creates (booking the stock on hand as opening inventory), journal entries (draft,
// posted, voided; unbalanced ones refused with 422), automatic entries for counter sales and
// purchase receipts, and account ledgers with running balances.

#include "fakestore/seeded_accounting.h"

#include "fakestore/seeded_pos_data.h"
#include "fakestore/seeded_state.h"

#include <algorithm>
#include <cmath>

namespace fakestore {

struct BooksData {
  struct Account {
    std::string id, code, name, type, parentId;
    bool leaf = true, system = false, active = true;
  };
  struct Line {
    std::string accountId, note;
    double debit = 0, credit = 0;
  };
  struct Entry {
    std::string id, number, description, status = "draft", date, referenceType, creator;
    bool automatic = false;
    std::vector<Line> lines;
  };
  struct Book {
    bool chart = false;
    std::vector<Account> accounts;
    std::vector<Entry> entries;  // in the order written
    std::set<std::string> bookedSales;
    int nextNumber = 1;
  };
  std::map<int, Book> stores;
};

namespace {

using Book = BooksData::Book;
using Account = BooksData::Account;
using Entry = BooksData::Entry;
using Line = BooksData::Line;

constexpr int kPerPage = 15;
const std::set<std::string> kTypes{"asset", "liability", "equity", "revenue", "cogs", "expense"};

double round2(double v) { return std::round(v * 100.0) / 100.0; }
std::string today(const SeededState& st) { return isoUtc(st.wallNow()).substr(0, 10); }

// What a unit is booked at: its cost, or its price while the catalogue holds no cost (as the
// stock figures value it).
double unitValue(const posdb::Variant& v) { return v.cost > 0 ? v.cost : v.price; }

bool debitNormal(const std::string& type) { return type == "asset" || type == "cogs" || type == "expense"; }

Account* accountIn(Book& b, const std::string& id) {
  for (Account& a : b.accounts)
    if (a.id == id) return &a;
  return nullptr;
}
Account* accountByCode(Book& b, const std::string& code) {
  for (Account& a : b.accounts)
    if (a.code == code) return &a;
  return nullptr;
}
Entry* entryIn(Book& b, const std::string& id) {
  for (Entry& e : b.entries)
    if (e.id == id) return &e;
  return nullptr;
}

// The account's signed movement of one line: positive on its normal side.
double signedOf(const Account& a, const Line& l) { return debitNormal(a.type) ? l.debit - l.credit : l.credit - l.debit; }

double balanceOf(const Book& b, const Account& a) {
  double sum = 0;
  for (const Entry& e : b.entries) {
    if (e.status != "posted") continue;
    for (const Line& l : e.lines)
      if (l.accountId == a.id) sum += signedOf(a, l);
  }
  return round2(sum);
}

bool hasMovements(const Book& b, const std::string& accountId) {
  for (const Entry& e : b.entries)
    for (const Line& l : e.lines)
      if (l.accountId == accountId) return true;
  return false;
}

Json accountJson(const Book& b, const Account& a) {
  return {{"id", a.id},
          {"code", a.code},
          {"name", a.name},
          {"type", a.type},
          {"parent_id", a.parentId.empty() ? Json(nullptr) : Json(a.parentId)},
          {"is_leaf", a.leaf},
          {"is_system", a.system},
          {"is_active", a.active},
          {"balance", a.leaf ? balanceOf(b, a) : 0.0}};
}

Json entryJson(Book& b, const Entry& e) {
  Json lines = Json::array();
  double debit = 0, credit = 0;
  for (const Line& l : e.lines) {
    const Account* a = accountIn(b, l.accountId);
    lines.push_back({{"account_id", l.accountId},
                     {"account", a ? Json{{"id", a->id}, {"code", a->code}, {"name", a->name}} : Json(nullptr)},
                     {"debit", l.debit},
                     {"credit", l.credit},
                     {"description", l.note.empty() ? Json(nullptr) : Json(l.note)}});
    debit += l.debit;
    credit += l.credit;
  }
  return {{"id", e.id},
          {"entry_number", e.number},
          {"description", e.description},
          {"status", e.status},
          {"entry_date", e.date},
          {"total_debit", round2(debit)},
          {"total_credit", round2(credit)},
          {"is_auto", e.automatic},
          {"reference_type", e.referenceType.empty() ? Json(nullptr) : Json(e.referenceType)},
          {"creator", e.creator.empty() ? Json(nullptr) : Json{{"name", e.creator}}},
          {"lines", lines}};
}

Entry& write(SeededState& st, Book& b, std::string description, std::string date, std::vector<Line> lines) {
  Entry e;
  e.id = std::to_string(st.newId());
  char number[16];
  std::snprintf(number, sizeof number, "JE-%05d", b.nextNumber++);
  e.number = number;
  e.description = std::move(description);
  e.date = std::move(date);
  e.lines = std::move(lines);
  b.entries.push_back(std::move(e));
  return b.entries.back();
}

// An automatic entry between two accounts of the default chart.
void postAuto(SeededState& st, Book& b, const std::string& ref, std::string description, std::string date,
              const std::string& debitCode, const std::string& creditCode, double amount) {
  const Account* dr = accountByCode(b, debitCode);
  const Account* cr = accountByCode(b, creditCode);
  if (!dr || !cr || amount <= 0) return;
  Entry& e = write(st, b, std::move(description), std::move(date),
                   {Line{dr->id, "", round2(amount), 0}, Line{cr->id, "", 0, round2(amount)}});
  e.status = "posted";
  e.automatic = true;
  e.referenceType = ref;
}

// Counter sales since the chart was made post their sale and their cost.
void bookSales(SeededState& st, Book& b, const StoreRecord& store) {
  if (!b.chart) return;
  posdb::StorePos& sp = posdb::storeFor(st, store);
  for (const posdb::Sale& sale : sp.sales) {
    if (!b.bookedSales.insert(sale.id).second || sale.status == "voided") continue;
    const std::string date = sale.soldAt.size() >= 10 ? sale.soldAt.substr(0, 10) : today(st);
    postAuto(st, b, "pos_sale", "بيع كاشير " + sale.number, date, "1010", "4010", sale.total);
    double cost = 0;
    for (const Json& item : sale.items) {
      const posdb::Variant* v = posdb::variantIn(sp, textOf(item["variant_id"]));
      if (v) cost += unitValue(*v) * static_cast<double>(item["quantity"].get<int64_t>());
    }
    postAuto(st, b, "pos_cogs", "تكلفة بيع " + sale.number, date, "5010", "1040", cost);
  }
}

Book& bookOf(SeededState& st, const Caller& who) {
  Book& b = st.books->stores[who.store->id];
  bookSales(st, b, *who.store);
  return b;
}

void seedChart(SeededState& st, Book& b) {
  struct Row {
    const char *code, *name, *type, *parent;
    bool leaf, system;
  };
  static const Row rows[] = {
      {"1000", "الأصول", "asset", "", false, true},
      {"1010", "الصندوق", "asset", "1000", true, true},
      {"1020", "البنك", "asset", "1000", true, false},
      {"1030", "ذمم العملاء", "asset", "1000", true, true},
      {"1040", "المخزون", "asset", "1000", true, true},
      {"2000", "الخصوم", "liability", "", false, true},
      {"2010", "الموردون", "liability", "2000", true, true},
      {"2020", "ضريبة مستحقة", "liability", "2000", true, true},
      {"3000", "حقوق الملكية", "equity", "", false, true},
      {"3010", "رأس المال", "equity", "3000", true, false},
      {"3020", "أرصدة افتتاحية", "equity", "3000", true, true},
      {"4000", "الإيرادات", "revenue", "", false, true},
      {"4010", "مبيعات الكاشير", "revenue", "4000", true, true},
      {"4020", "مبيعات المتجر", "revenue", "4000", true, false},
      {"5000", "تكلفة البضاعة", "cogs", "", false, true},
      {"5010", "تكلفة المبيعات", "cogs", "5000", true, true},
      {"6000", "المصاريف", "expense", "", false, true},
      {"6010", "الإيجار", "expense", "6000", true, false},
      {"6020", "الرواتب", "expense", "6000", true, false},
      {"6030", "الكهرباء والماء", "expense", "6000", true, false},
  };
  for (const Row& r : rows) {
    Account a;
    a.id = std::to_string(st.newId());
    a.code = r.code;
    a.name = r.name;
    a.type = r.type;
    if (*r.parent) a.parentId = accountByCode(b, r.parent)->id;
    a.leaf = r.leaf;
    a.system = r.system;
    b.accounts.push_back(a);
  }
  b.chart = true;
}

Response chart(SeededState& st, const Caller& who, const Request& req) {
  Book& b = bookOf(st, who);
  if (req.method == "GET") {
    const bool postable = req.param("postable") == "1";
    const bool all = req.param("all") == "1";
    std::vector<const Account*> rows;
    for (const Account& a : b.accounts) {
      if (!a.active && !all) continue;
      if (postable && (!a.leaf || !a.active)) continue;
      rows.push_back(&a);
    }
    std::sort(rows.begin(), rows.end(), [](const Account* x, const Account* y) { return x->code < y->code; });
    Json data = Json::array();
    for (const Account* a : rows) data.push_back(accountJson(b, *a));
    return Response::json({{"data", data}});
  }
  const Json body = req.json();
  Account a;
  a.code = trimmed(asciiDigits(textField(body, "code")));
  a.name = trimmed(textField(body, "name"));
  a.type = textField(body, "type");
  if (a.code.empty()) return validationError("code", "رمز الحساب مطلوب.");
  if (a.name.empty()) return validationError("name", "اسم الحساب مطلوب.");
  if (!kTypes.count(a.type)) return validationError("type", "نوع الحساب غير صحيح.");
  if (accountByCode(b, a.code)) return validationError("code", "الرمز مستخدم لحساب آخر.");
  const std::string parent = textField(body, "parent_id");
  if (!parent.empty()) {
    const Account* p = accountIn(b, parent);
    if (!p) return validationError("parent_id", "الحساب الرئيسي غير موجود.");
    if (p->leaf) return validationError("parent_id", "الحساب الرئيسي يجب أن يكون حساب تجميع.");
    a.parentId = parent;
  }
  a.id = std::to_string(st.newId());
  b.accounts.push_back(a);
  return Response::json({{"message", "تمت إضافة الحساب"}, {"data", accountJson(b, b.accounts.back())}}, 201);
}

Response seedDefaults(SeededState& st, const Caller& who, const Request&) {
  Book& b = st.books->stores[who.store->id];
  if (b.chart) return validationError("chart", "دليل الحسابات موجود مسبقًا.");
  seedChart(st, b);
  // What the counter sold before the books existed is not booked afterwards.
  for (const posdb::Sale& sale : posdb::storeFor(st, *who.store).sales) b.bookedSales.insert(sale.id);
  double opening = 0;
  for (const posdb::Variant& v : posdb::storeFor(st, *who.store).products)
    if (v.stock > 0) opening += unitValue(v) * static_cast<double>(v.stock);
  opening = round2(opening);
  postAuto(st, b, "opening_stock", "مخزون أول المدة", today(st), "1040", "3020", opening);
  return Response::json({{"message", "تم تفعيل المحاسبة"}, {"opening_inventory", opening}});
}

Response accountById(SeededState& st, const Caller& who, const Request& req) {
  Book& b = bookOf(st, who);
  const std::string rest = req.path.substr(req.path.find("/chart-of-accounts/") + 19);
  const size_t slash = rest.find('/');
  const std::string id = rest.substr(0, slash);
  Account* a = accountIn(b, id);
  if (!a) return validationError("id", "الحساب غير موجود.", 404);
  if (slash != std::string::npos) {  // the ledger
    const std::string from = req.param("from"), to = req.param("to");
    if (from.empty() || to.empty()) return validationError("from", "الفترة مطلوبة.");
    double opening = 0, debit = 0, credit = 0;
    std::vector<std::pair<const Entry*, const Line*>> moves;
    for (const Entry& e : b.entries) {
      if (e.status != "posted") continue;
      for (const Line& l : e.lines) {
        if (l.accountId != id) continue;
        if (e.date < from) opening += signedOf(*a, l);
        else if (e.date <= to) moves.emplace_back(&e, &l);
      }
    }
    std::stable_sort(moves.begin(), moves.end(), [](const auto& x, const auto& y) { return x.first->date < y.first->date; });
    double running = opening;
    Json lines = Json::array();
    for (const auto& [e, l] : moves) {
      running += signedOf(*a, *l);
      debit += l->debit;
      credit += l->credit;
      lines.push_back({{"entry_id", e->id},
                       {"entry_number", e->number},
                       {"description", l->note.empty() ? e->description : l->note},
                       {"entry_date", e->date},
                       {"debit", l->debit},
                       {"credit", l->credit},
                       {"balance", round2(running)}});
    }
    return Response::json({{"data",
                            {{"account", accountJson(b, *a)},
                             {"opening_balance", round2(opening)},
                             {"closing_balance", round2(running)},
                             {"totals", {{"debit", round2(debit)}, {"credit", round2(credit)}}},
                             {"lines", lines}}}});
  }
  if (req.method == "GET") return Response::json({{"data", accountJson(b, *a)}});
  if (a->system) return validationError("id", "حساب نظامي لا يُعدَّل ولا يُحذف.");
  if (req.method == "DELETE") {
    for (const Account& c : b.accounts)
      if (c.parentId == id) return validationError("id", "لا يمكن حذف حساب تحته حسابات.");
    if (hasMovements(b, id)) return validationError("id", "لا يمكن حذف حساب عليه قيود.");
    b.accounts.erase(std::remove_if(b.accounts.begin(), b.accounts.end(), [&](const Account& x) { return x.id == id; }),
                     b.accounts.end());
    return Response::json({{"message", "تم حذف الحساب"}});
  }
  const Json body = req.json();
  if (body.contains("name")) {
    const std::string name = trimmed(textField(body, "name"));
    if (name.empty()) return validationError("name", "اسم الحساب مطلوب.");
    a->name = name;
  }
  if (body.contains("is_active")) {
    if (!body["is_active"].is_boolean()) return validationError("is_active", "قيمة غير صحيحة.");
    a->active = body["is_active"].get<bool>();
  }
  return Response::json({{"message", "تم حفظ الحساب"}, {"data", accountJson(b, *a)}});
}

Response journal(SeededState& st, const Caller& who, const Request& req) {
  Book& b = bookOf(st, who);
  if (req.method == "GET") {
    const std::string status = req.param("status"), from = req.param("from"), to = req.param("to");
    std::vector<const Entry*> rows;
    for (const Entry& e : b.entries) {
      if (!status.empty() && e.status != status) continue;
      if (!from.empty() && e.date < from) continue;
      if (!to.empty() && e.date > to) continue;
      rows.push_back(&e);
    }
    // Newest first; within a day, the last written first.
    std::stable_sort(rows.begin(), rows.end(), [](const Entry* x, const Entry* y) { return x->date > y->date; });
    std::vector<Json> out;
    for (auto it = rows.begin(); it != rows.end(); ++it) out.push_back(entryJson(b, **it));
    // stable_sort kept the written order within a day; the list shows the last written first.
    for (size_t i = 0; i < out.size();) {
      size_t j = i;
      while (j < out.size() && out[j]["entry_date"] == out[i]["entry_date"]) ++j;
      std::reverse(out.begin() + static_cast<long>(i), out.begin() + static_cast<long>(j));
      i = j;
    }
    return Response::json(pagedAnswer(out, req, kPerPage, true));
  }
  if (!b.chart) return validationError("lines", "فعّل المحاسبة أولًا.");
  const Json body = req.json();
  const std::string description = trimmed(textField(body, "description"));
  std::string date = textField(body, "entry_date");
  if (description.empty()) return validationError("description", "وصف القيد مطلوب.");
  if (date.size() != 10 || !parseIsoUtc(date + "T00:00:00Z")) return validationError("entry_date", "تاريخ القيد غير صحيح.");
  const Json& lines = member(body, "lines");
  if (!lines.is_array() || lines.size() < 2) return validationError("lines", "يحتاج القيد إلى سطرين على الأقل.");
  std::vector<Line> out;
  double debit = 0, credit = 0;
  for (const Json& line : lines) {
    Line l;
    l.accountId = textField(line, "account_id");
    const Json& d = member(line, "debit");
    const Json& c = member(line, "credit");
    l.debit = d.is_number() ? d.get<double>() : 0;
    l.credit = c.is_number() ? c.get<double>() : 0;
    l.note = textField(line, "description");
    const Account* a = accountIn(b, l.accountId);
    if (!a || !a->leaf || !a->active) return validationError("lines", "حساب غير صالح للقيد.");
    if (l.debit < 0 || l.credit < 0 || (l.debit > 0) == (l.credit > 0))
      return validationError("lines", "كل سطر إما مدين وإما دائن.");
    debit += l.debit;
    credit += l.credit;
    out.push_back(std::move(l));
  }
  if (std::abs(debit - credit) >= 0.01) return validationError("lines", "القيد غير متوازن: المدين لا يساوي الدائن.");
  Entry& e = write(st, b, description, date, std::move(out));
  e.creator = who.user ? who.user->name : std::string();
  return Response::json({{"message", "تم حفظ القيد"}, {"data", entryJson(b, e)}}, 201);
}

Response entryById(SeededState& st, const Caller& who, const Request& req) {
  Book& b = bookOf(st, who);
  const std::string rest = req.path.substr(req.path.find("/journal-entries/") + 17);
  const size_t slash = rest.find('/');
  const std::string id = rest.substr(0, slash);
  const std::string action = slash == std::string::npos ? "" : rest.substr(slash + 1);
  Entry* e = entryIn(b, id);
  if (!e) return validationError("id", "القيد غير موجود.", 404);
  if (action.empty() && req.method == "GET") return Response::json({{"data", entryJson(b, *e)}});
  if (action.empty() && req.method == "DELETE") {
    if (e->status != "draft") return validationError("status", "لا تُحذف إلا المسودّات.");
    b.entries.erase(std::remove_if(b.entries.begin(), b.entries.end(), [&](const Entry& x) { return x.id == id; }),
                    b.entries.end());
    return Response::json({{"message", "تم حذف المسودّة"}});
  }
  if (action == "post" && req.method == "POST") {
    if (e->status != "draft") return validationError("status", "القيد مرحّل أو ملغى.");
    e->status = "posted";
    return Response::json({{"message", "تم الترحيل"}, {"data", entryJson(b, *e)}});
  }
  if (action == "void" && req.method == "POST") {
    if (e->status != "posted") return validationError("status", "لا يُلغى إلا قيد مرحّل.");
    if (e->automatic) return validationError("status", "القيد التلقائي يُعدَّل من العملية نفسها.");
    e->status = "voided";
    return Response::json({{"message", "تم إلغاء القيد"}, {"data", entryJson(b, *e)}});
  }
  return validationError("id", "طلب غير معروف.", 404);
}

}  // namespace

namespace books {

void postPurchaseReceipt(SeededState& st, const StoreRecord& store, const std::string& orderId,
                         const std::string& orderNumber, double value) {
  (void)orderId;
  if (!st.books) return;
  Book& b = st.books->stores[store.id];
  if (!b.chart) return;
  postAuto(st, b, "po_receipt", "استلام مشتريات " + orderNumber, today(st), "1040", "2010", value);
}

}  // namespace books

void registerAccountingRoutes(Server& server, const StatePtr& state) {
  state->books = std::make_shared<BooksData>();
  const std::string base = "/dashboard/accounting";
  onStore(server, state, "*", base + "/chart-of-accounts", chart);
  onStore(server, state, "*", base + "/chart-of-accounts/[^/]+(/ledger)?", accountById);
  // After the item route, which would otherwise take it (later registrations win).
  onStore(server, state, "POST", base + "/chart-of-accounts/seed-defaults", seedDefaults);
  onStore(server, state, "*", base + "/journal-entries", journal);
  onStore(server, state, "*", base + "/journal-entries/[^/]+(/(post|void))?", entryById);
}

}  // namespace fakestore
