// Store API: the books. A chart of accounts with types, parents and system accounts that the
// seed creates (booking the stock on hand as opening inventory), journal entries (draft,
// posted, voided; unbalanced ones refused with 422), automatic entries for counter sales and
// purchase receipts, and account ledgers with running balances. Expenses post entries of
// their own (cash from the drawer tied to the open shift), categories carry the account
// their expenses go to, tax rates keep one default, a closed fiscal year refuses writes
// dated inside it, and the five reports are computed from the posted entries.

#include "fakestore/seeded_accounting.h"

#include "fakestore/seeded_pos_data.h"
#include "fakestore/seeded_state.h"

#include <algorithm>
#include <cmath>

namespace fakestore {

// Holds the accounting state of every store, keyed by store id. Each Book owns its chart, entries,
// expenses, categories, tax rates and fiscal years, and handlers reach it through
// SeededState::books. Rows are found by linear search on string ids taken from SeededState::newId.
struct BooksData {
  struct Account {
    std::string id, code, name, type, parentId;
    // leaf marks an account that can carry lines; only leaves show a balance, and only active
    // leaves are accepted in manual journal lines. System accounts cannot be edited or deleted.
    bool leaf = true, system = false, active = true;
  };
  struct Line {
    std::string accountId, note;
    double debit = 0, credit = 0;
  };
  struct Entry {
    // status moves from draft to posted and from posted to voided. Only posted entries count in
    // balances, ledgers and reports.
    std::string id, number, description, status = "draft", date, referenceType, creator;
    bool automatic = false;
    std::vector<Line> lines;
  };
  struct Expense {
    // sessionId ties a cash expense to a shift. entryId names the automatic entry posted for the
    // expense, and is empty when none was posted.
    std::string id, description, date, method, categoryId, reference, sessionId, entryId;
    double amount = 0, tax = 0;
  };
  struct Category {
    std::string id, name, accountId, parentId;
  };
  struct TaxRate {
    std::string id, name, appliesTo = "sales";
    double rate = 0;
    bool isDefault = false, active = true;
  };
  struct FiscalYear {
    std::string id, name, start, end, status = "open";
    bool current = false;
  };
  struct Book {
    // Becomes true once the default chart is seeded. Until then no automatic entries are written
    // and manual entries are refused.
    bool chart = false;
    std::vector<Account> accounts;
    std::vector<Entry> entries;  // in the order written
    std::vector<Expense> expenses;  // in the order written
    std::vector<Category> categories;
    std::vector<TaxRate> taxRates;
    std::vector<FiscalYear> years;
    // Ids of counter sales already considered, whether booked or skipped, so each sale is booked
    // at most once however often bookSales runs.
    std::set<std::string> bookedSales;
    // Feeds the entry numbers. It only counts up, so a number is never reused, even after a draft
    // is deleted.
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
// Account types accepted on creation; debitNormal and the reports branch on these exact names.
const std::set<std::string> kTypes{"asset", "liability", "equity", "revenue", "cogs", "expense"};

// Rounds to two decimals with std::round, halves away from zero: 12.346 gives 1234.6, then 1235,
// then 12.35.
double round2(double v) { return std::round(v * 100.0) / 100.0; }
// The date part of the state's wall clock in UTC, the form entry and expense dates are compared
// in.
std::string today(const SeededState& st) { return isoUtc(st.wallNow()).substr(0, 10); }

// What a unit is booked at: its cost, or its price while the catalogue holds no cost (as the
// stock figures value it).
double unitValue(const posdb::Variant& v) { return v.cost > 0 ? v.cost : v.price; }

// Assets, cost of goods and expenses grow on the debit side; liability, equity and revenue
// accounts grow on the credit side.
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

// The error returned wherever a write would land inside a closed fiscal year.
const char* const kClosedYear = "السنة المالية لهذا التاريخ مغلقة — لا يُضاف أو يُعدَّل شيء بتواريخها.";

// Whether `date` ("yyyy-MM-dd") falls inside a closed fiscal year.
bool closedOn(const Book& b, const std::string& date) {
  // Dates compare as text, which orders them correctly because they are zero-padded "yyyy-MM-dd".
  // Both ends are inclusive, and years missing either bound are ignored.
  for (const BooksData::FiscalYear& y : b.years)
    if (y.status == "closed" && !y.start.empty() && !y.end.empty() && date >= y.start && date <= y.end) return true;
  return false;
}

// The account's signed movement of one line: positive on its normal side.
double signedOf(const Account& a, const Line& l) { return debitNormal(a.type) ? l.debit - l.credit : l.credit - l.debit; }

// Sums only posted entries, so drafts and voided entries leave the balance alone. A debit-normal
// account debited 100 and credited 30 in posted lines shows 70.
double balanceOf(const Book& b, const Account& a) {
  double sum = 0;
  for (const Entry& e : b.entries) {
    if (e.status != "posted") continue;
    for (const Line& l : e.lines)
      if (l.accountId == a.id) sum += signedOf(a, l);
  }
  return round2(sum);
}

// Unlike balanceOf, drafts and voided entries count too, so an account used by any entry at all
// cannot be deleted.
bool hasMovements(const Book& b, const std::string& accountId) {
  for (const Entry& e : b.entries)
    for (const Line& l : e.lines)
      if (l.accountId == accountId) return true;
  return false;
}

// Group accounts report a balance of zero rather than the sum of their children.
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

// Totals are summed from the lines rather than stored. A line whose account no longer resolves
// shows a null account.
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

// Every entry, manual or automatic, goes through here, so ids and numbers share one sequence; the
// first call on a book gives "JE-00001". The entry starts as a draft. The returned reference
// points into b.entries and stays valid only until that vector grows again.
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
  // Nothing is written when either code is absent from the chart or the amount is zero or
  // negative, so a sale with no cost leaves no cost entry.
  if (!dr || !cr || amount <= 0) return;
  Entry& e = write(st, b, std::move(description), std::move(date),
                   {Line{dr->id, "", round2(amount), 0}, Line{cr->id, "", 0, round2(amount)}});
  e.status = "posted";
  e.automatic = true;
  e.referenceType = ref;
}

// Counter sales since the chart was made post their sale and their cost.
void bookSales(SeededState& st, Book& b, const StoreRecord& store) {
  // bookOf runs this on each accounting request. Sales are therefore booked the next time the
  // books are read or written, not when they happen.
  if (!b.chart) return;
  posdb::StorePos& sp = posdb::storeFor(st, store);
  for (const posdb::Sale& sale : sp.sales) {
    // The id is recorded before the status check, so a sale already voided when first seen is
    // marked and never booked later.
    if (!b.bookedSales.insert(sale.id).second || sale.status == "voided") continue;
    // Falls back to today when the sale's timestamp is too short to hold a date.
    const std::string date = sale.soldAt.size() >= 10 ? sale.soldAt.substr(0, 10) : today(st);
    postAuto(st, b, "pos_sale", "بيع كاشير " + sale.number, date, "1010", "4010", sale.total);
    double cost = 0;
    for (const Json& item : sale.items) {
      const posdb::Variant* v = posdb::variantIn(sp, textOf(item["variant_id"]));
      // Two units of a variant costing 4.5 plus one unit priced 10 with no cost give a cost of 19.
      // Items whose variant is no longer found add nothing.
      if (v) cost += unitValue(*v) * static_cast<double>(item["quantity"].get<int64_t>());
    }
    // Each sale gives two posted entries: drawer 1010 against counter sales 4010 for the total,
    // and cost 5010 against inventory 1040 for the cost.
    postAuto(st, b, "pos_cogs", "تكلفة بيع " + sale.number, date, "5010", "1040", cost);
  }
}

// Every handler except seedDefaults fetches its book here. operator[] creates an empty book for a
// store seen the first time, and pending counter sales are booked before the handler reads
// anything.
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
      {"6090", "مصاريف عامة", "expense", "6000", true, true},
  };
  for (const Row& r : rows) {
    Account a;
    a.id = std::to_string(st.newId());
    a.code = r.code;
    a.name = r.name;
    a.type = r.type;
    // Rows list each group before its children, so the lookup by parent code always finds an
    // account already added.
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
    // postable=1 keeps only active leaves, the accounts a journal line may use, while all=1 adds
    // inactive accounts. Both lists are ordered by code as text.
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
  // Any method other than GET creates an account. New accounts are never system accounts and start
  // as active leaves, so they can take lines at once but can never take children.
  const Json body = req.json();
  Account a;
  a.code = trimmed(asciiDigits(textField(body, "code")));
  a.name = trimmed(textField(body, "name"));
  a.type = textField(body, "type");
  if (a.code.empty()) return validationError("code", "رمز الحساب مطلوب.");
  if (a.name.empty()) return validationError("name", "اسم الحساب مطلوب.");
  if (!kTypes.count(a.type)) return validationError("type", "نوع الحساب غير صحيح.");
  // Codes are unique within a book, and a new account can only hang under a group, never under a
  // leaf.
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
  // Reads the book directly instead of through bookOf, so no sales are booked before the chart
  // exists. A second call is refused.
  if (b.chart) return validationError("chart", "دليل الحسابات موجود مسبقًا.");
  seedChart(st, b);
  // What the counter sold before the books existed is not booked afterwards.
  for (const posdb::Sale& sale : posdb::storeFor(st, *who.store).sales) b.bookedSales.insert(sale.id);
  double opening = 0;
  // Opening inventory: 3 units at cost 2.5 plus 4 units of a variant with no cost priced 10 give
  // 7.5 + 40 = 47.5. This is posted as inventory 1040 against opening balances 3020, and stock at
  // zero or below is left out.
  for (const posdb::Variant& v : posdb::storeFor(st, *who.store).products)
    if (v.stock > 0) opening += unitValue(v) * static_cast<double>(v.stock);
  opening = round2(opening);
  postAuto(st, b, "opening_stock", "مخزون أول المدة", today(st), "1040", "3020", opening);
  return Response::json({{"message", "تم تفعيل المحاسبة"}, {"opening_inventory", opening}});
}

Response accountById(SeededState& st, const Caller& who, const Request& req) {
  Book& b = bookOf(st, who);
  // The id is the segment after "/chart-of-accounts/" (19 characters); a further segment means the
  // route's "/ledger" form.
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
        // Posted movements dated before from form the opening balance, those up to and including
        // to are listed, and later ones are ignored.
        if (e.date < from) opening += signedOf(*a, l);
        else if (e.date <= to) moves.emplace_back(&e, &l);
      }
    }
    // Lines come out by date; within a day the stable sort keeps the order they were written.
    std::stable_sort(moves.begin(), moves.end(), [](const auto& x, const auto& y) { return x.first->date < y.first->date; });
    double running = opening;
    Json lines = Json::array();
    for (const auto& [e, l] : moves) {
      // The running balance starts from the opening. With opening 50 on a debit-normal account, a
      // debit of 20 and then a credit of 5 show 70 and then 65.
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
  // System accounts can still be read and their ledger listed; only changes and deletion are
  // refused.
  if (a->system) return validationError("id", "حساب نظامي لا يُعدَّل ولا يُحذف.");
  if (req.method == "DELETE") {
    // An account is deleted only when no account names it as parent and no entry, in any status,
    // has a line on it.
    for (const Account& c : b.accounts)
      if (c.parentId == id) return validationError("id", "لا يمكن حذف حساب تحته حسابات.");
    if (hasMovements(b, id)) return validationError("id", "لا يمكن حذف حساب عليه قيود.");
    b.accounts.erase(std::remove_if(b.accounts.begin(), b.accounts.end(), [&](const Account& x) { return x.id == id; }),
                     b.accounts.end());
    return Response::json({{"message", "تم حذف الحساب"}});
  }
  const Json body = req.json();
  // Only name and is_active can change, each only when present; code, type and parent stay as
  // created.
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
    // Each filter applies only when given; from and to compare dates as text and include both
    // ends.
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
  // Manual entries need the chart. They are written as drafts and count nowhere until posted
  // through the post action.
  if (!b.chart) return validationError("lines", "فعّل المحاسبة أولًا.");
  const Json body = req.json();
  const std::string description = trimmed(textField(body, "description"));
  std::string date = textField(body, "entry_date");
  if (description.empty()) return validationError("description", "وصف القيد مطلوب.");
  // The date must be exactly ten characters and parse as UTC midnight, which keeps the later text
  // comparisons on dates valid.
  if (date.size() != 10 || !parseIsoUtc(date + "T00:00:00Z")) return validationError("entry_date", "تاريخ القيد غير صحيح.");
  if (closedOn(b, date)) return validationError("entry_date", kClosedYear);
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
    // Each line carries exactly one positive side. A debit of 50 with credit 0 passes; debit and
    // credit both 50, both zero, or any negative value is refused.
    if (l.debit < 0 || l.credit < 0 || (l.debit > 0) == (l.credit > 0))
      return validationError("lines", "كل سطر إما مدين وإما دائن.");
    debit += l.debit;
    credit += l.credit;
    out.push_back(std::move(l));
  }
  // Balance is checked to within a cent: debits of 100.004 against credits of 100 pass, 100.01
  // against 100 does not.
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
  // action is the segment after the id, "post" or "void" by the route pattern, and empty for the
  // entry itself.
  const std::string action = slash == std::string::npos ? "" : rest.substr(slash + 1);
  Entry* e = entryIn(b, id);
  if (!e) return validationError("id", "القيد غير موجود.", 404);
  if (action.empty() && req.method == "GET") return Response::json({{"data", entryJson(b, *e)}});
  if (action.empty() && req.method == "DELETE") {
    // Only drafts can be removed. Posted work is undone by voiding, which keeps the entry but
    // drops it from every balance.
    if (e->status != "draft") return validationError("status", "لا تُحذف إلا المسودّات.");
    b.entries.erase(std::remove_if(b.entries.begin(), b.entries.end(), [&](const Entry& x) { return x.id == id; }),
                    b.entries.end());
    return Response::json({{"message", "تم حذف المسودّة"}});
  }
  if (action == "post" && req.method == "POST") {
    if (e->status != "draft") return validationError("status", "القيد مرحّل أو ملغى.");
    // The closed-year check repeats at posting, so a draft dated in a year closed after it was
    // written cannot be posted.
    if (closedOn(b, e->date)) return validationError("entry_date", kClosedYear);
    e->status = "posted";
    return Response::json({{"message", "تم الترحيل"}, {"data", entryJson(b, *e)}});
  }
  if (action == "void" && req.method == "POST") {
    if (e->status != "posted") return validationError("status", "لا يُلغى إلا قيد مرحّل.");
    // Automatic entries come from sales, receipts and expenses and cannot be voided here; an
    // expense's entry is replaced when the expense is edited or removed.
    if (e->automatic) return validationError("status", "القيد التلقائي يُعدَّل من العملية نفسها.");
    e->status = "voided";
    return Response::json({{"message", "تم إلغاء القيد"}, {"data", entryJson(b, *e)}});
  }
  return validationError("id", "طلب غير معروف.", 404);
}

// ---- Expenses, their categories, tax rates and fiscal years ----

using Expense = BooksData::Expense;
using Category = BooksData::Category;
using TaxRate = BooksData::TaxRate;
using FiscalYear = BooksData::FiscalYear;

constexpr int kExpensesPerPage = 20;
const std::set<std::string> kMethods{"cash", "card", "bank_transfer", "other"};

bool validDate(const std::string& date) { return date.size() == 10 && parseIsoUtc(date + "T00:00:00Z").has_value(); }

// Returns the segment after "/collection/" up to the next slash, so ".../expenses/42" gives "42".
std::string idAfter(const Request& req, const std::string& collection) {
  const std::string marker = "/" + collection + "/";
  std::string rest = req.path.substr(req.path.find(marker) + marker.size());
  const size_t slash = rest.find('/');
  return slash == std::string::npos ? rest : rest.substr(0, slash);
}

template <typename T>
T* byId(std::vector<T>& rows, const std::string& id) {
  for (T& r : rows)
    if (r.id == id) return &r;
  return nullptr;
}
template <typename T>
void eraseId(std::vector<T>& rows, std::string id) {  // a copy: it may name a row being moved
  rows.erase(std::remove_if(rows.begin(), rows.end(), [&](const T& r) { return r.id == id; }), rows.end());
}

Json categoryJson(const Category& c) {
  return {{"id", c.id},
          {"name", c.name},
          {"account_id", c.accountId.empty() ? Json(nullptr) : Json(c.accountId)},
          {"parent_id", c.parentId.empty() ? Json(nullptr) : Json(c.parentId)}};
}

Json expenseJson(Book& b, const Expense& e) {
  const Category* c = byId(b.categories, e.categoryId);
  return {{"id", e.id},
          {"description", e.description},
          {"amount", e.amount},
          {"tax_amount", e.tax},
          {"total_amount", round2(e.amount + e.tax)},
          {"payment_method", e.method},
          {"category_id", e.categoryId.empty() ? Json(nullptr) : Json(e.categoryId)},
          {"category", c ? Json{{"id", c->id}, {"name", c->name}} : Json(nullptr)},
          {"reference", e.reference.empty() ? Json(nullptr) : Json(e.reference)},
          {"expense_date", e.date},
          {"pos_session_id", e.sessionId.empty() ? Json(nullptr) : Json(e.sessionId)},
          {"journal_entry_id", e.entryId.empty() ? Json(nullptr) : Json(e.entryId)}};
}

// The entry of an expense: its category's account (or general expenses) and the tax against
// the drawer for cash and other, the bank for card and transfer. None while the books are off.
void postExpense(SeededState& st, Book& b, Expense& e) {
  // The old id is cleared first, so an expense that posts nothing never points at an entry left
  // from before an edit.
  e.entryId.clear();
  if (!b.chart) return;
  const Category* c = byId(b.categories, e.categoryId);
  const Account* target = c && !c->accountId.empty() ? accountIn(b, c->accountId) : nullptr;
  // Falls back to general expenses 6090 when there is no category, the category has no account, or
  // that account is gone or is a group.
  if (!target || !target->leaf) target = accountByCode(b, "6090");
  const Account* tax = accountByCode(b, "2020");
  const bool bank = e.method == "card" || e.method == "bank_transfer";
  const Account* paid = accountByCode(b, bank ? "1020" : "1010");
  if (!target || !paid) return;
  std::vector<Line> lines{Line{target->id, "", round2(e.amount), 0}};
  if (e.tax > 0 && tax) lines.push_back(Line{tax->id, "", round2(e.tax), 0});
  // Amount 100 and tax 15 paid in cash give debits of 100 to the expense account and 15 to tax
  // 2020, against a credit of 115 to the drawer 1010. Without a 2020 account the tax line is
  // dropped and the credit is 100, so the entry stays balanced.
  lines.push_back(Line{paid->id, "", 0, round2(e.amount + (tax ? e.tax : 0))});
  Entry& entry = write(st, b, "مصروف: " + e.description, e.date, std::move(lines));
  entry.status = "posted";
  entry.automatic = true;
  entry.referenceType = "expense";
  e.entryId = entry.id;
}

void unpostExpense(Book& b, const Expense& e) {
  // The entry is removed outright rather than voided, so it also disappears from the journal
  // listing.
  if (!e.entryId.empty()) eraseId(b.entries, e.entryId);
}

// Reads an expense body into `e`; the first problem as a 422, none when it reads.
std::optional<Response> readExpense(SeededState& st, Book& b, const Caller& who, const Json& body, Expense& e) {
  e.description = trimmed(textField(body, "description"));
  if (e.description.empty()) return validationError("description", "وصف المصروف مطلوب.");
  const Json& amount = member(body, "amount");
  if (!amount.is_number() || amount.get<double>() <= 0) return validationError("amount", "المبلغ يجب أن يكون أكبر من صفر.");
  e.amount = round2(amount.get<double>());
  const Json& tax = member(body, "tax_amount");
  e.tax = tax.is_number() ? round2(tax.get<double>()) : 0;
  if (e.tax < 0) return validationError("tax_amount", "الضريبة لا تكون سالبة.");
  e.date = textField(body, "expense_date");
  if (!validDate(e.date)) return validationError("expense_date", "تاريخ المصروف غير صحيح.");
  if (closedOn(b, e.date)) return validationError("expense_date", kClosedYear);
  e.method = textField(body, "payment_method");
  if (!kMethods.count(e.method)) return validationError("payment_method", "طريقة الدفع غير صحيحة.");
  e.categoryId = textField(body, "category_id");
  if (!e.categoryId.empty() && !byId(b.categories, e.categoryId))
    return validationError("category_id", "الفئة غير موجودة.");
  e.reference = trimmed(textField(body, "reference"));
  const Json& drawer = member(body, "from_drawer");
  // from_drawer counts only for cash; any other method, or a missing or false flag, clears the
  // shift link.
  const bool fromDrawer = drawer.is_boolean() && drawer.get<bool>() && e.method == "cash";
  // An expense already tied to a shift keeps it when edited, because the copy being read carries
  // its sessionId. One newly taken from the drawer stays untied when no shift is open.
  if (!fromDrawer) {
    e.sessionId.clear();
  } else if (e.sessionId.empty()) {
    // Cash out of the drawer belongs to the shift that is open now.
    if (const posdb::Shift* shift = posdb::openShiftIn(posdb::storeFor(st, *who.store))) e.sessionId = shift->id;
  }
  return std::nullopt;
}

Response expenses(SeededState& st, const Caller& who, const Request& req) {
  Book& b = bookOf(st, who);
  if (req.method == "GET") {
    const std::string category = req.param("category_id"), from = req.param("from"), to = req.param("to");
    std::vector<const Expense*> rows;
    for (auto it = b.expenses.rbegin(); it != b.expenses.rend(); ++it) {
      const Expense& e = *it;
      // A category filter also matches the category's direct sub-categories. Expenses whose
      // category no longer exists are left out once a filter is given.
      if (!category.empty()) {
        const Category* c = byId(b.categories, e.categoryId);
        // A main category also lists the expenses of its sub-categories.
        if (!c || (c->id != category && c->parentId != category)) continue;
      }
      if (!from.empty() && e.date < from) continue;
      if (!to.empty() && e.date > to) continue;
      rows.push_back(&e);
    }
    // Newest date first; within a day the last written first (the reverse walk above).
    std::stable_sort(rows.begin(), rows.end(), [](const Expense* x, const Expense* y) { return x->date > y->date; });
    std::vector<Json> out;
    for (const Expense* e : rows) out.push_back(expenseJson(b, *e));
    return Response::json(pagedAnswer(out, req, kExpensesPerPage, true));
  }
  Expense e;
  // The body is checked before an id is taken, so a refused request consumes no id.
  if (auto problem = readExpense(st, b, who, req.json(), e)) return *problem;
  e.id = std::to_string(st.newId());
  // Posting happens before the push, so entryId is already set on the copy stored in b.expenses.
  postExpense(st, b, e);
  b.expenses.push_back(e);
  return Response::json({{"message", "تم تسجيل المصروف"}, {"data", expenseJson(b, b.expenses.back())}}, 201);
}

Response expenseById(SeededState& st, const Caller& who, const Request& req) {
  Book& b = bookOf(st, who);
  Expense* e = byId(b.expenses, idAfter(req, "expenses"));
  if (!e) return validationError("id", "المصروف غير موجود.", 404);
  if (req.method == "GET") return Response::json({{"data", expenseJson(b, *e)}});
  // Reading is always allowed, but deleting or editing an expense dated in a closed year is
  // refused; readExpense then also checks the new date.
  if (closedOn(b, e->date)) return validationError("expense_date", kClosedYear);
  if (req.method == "DELETE") {
    unpostExpense(b, *e);
    eraseId(b.expenses, e->id);
    return Response::json({{"message", "تم حذف المصروف"}});
  }
  Expense changed = *e;
  if (auto problem = readExpense(st, b, who, req.json(), changed)) return *problem;
  // The edit is validated on a copy first, so a refused edit leaves both the expense and its entry
  // unchanged. Only then is the old entry removed and a new one posted.
  unpostExpense(b, *e);
  postExpense(st, b, changed);
  *e = changed;
  return Response::json({{"message", "تم تعديل المصروف"}, {"data", expenseJson(b, *e)}});
}

std::optional<Response> readCategory(Book& b, const Json& body, Category& c) {
  c.name = trimmed(textField(body, "name"));
  if (c.name.empty()) return validationError("name", "اسم الفئة مطلوب.");
  c.accountId = textField(body, "account_id");
  // The account is only checked to exist. A group or inactive account is accepted here, and
  // postExpense falls back to 6090 for a group.
  if (!c.accountId.empty() && !accountIn(b, c.accountId)) return validationError("account_id", "الحساب غير موجود.");
  return std::nullopt;
}

Response categories(SeededState& st, const Caller& who, const Request& req) {
  Book& b = bookOf(st, who);
  if (req.method == "GET") {
    Json data = Json::array();
    for (const Category& root : b.categories) {
      // Only roots are listed at the top, each with its direct children, which matches the one
      // level of nesting the create path allows.
      if (!root.parentId.empty()) continue;
      Json row = categoryJson(root);
      Json children = Json::array();
      for (const Category& c : b.categories)
        if (c.parentId == root.id) children.push_back(categoryJson(c));
      row["children"] = children;
      data.push_back(row);
    }
    return Response::json({{"data", data}});
  }
  const Json body = req.json();
  Category c;
  if (auto problem = readCategory(b, body, c)) return *problem;
  c.parentId = textField(body, "parent_id");
  if (!c.parentId.empty()) {
    const Category* parent = byId(b.categories, c.parentId);
    if (!parent) return validationError("parent_id", "الفئة الرئيسية غير موجودة.");
    if (!parent->parentId.empty()) return validationError("parent_id", "الفئات مستوى واحد تحت الرئيسية فقط.");
  }
  c.id = std::to_string(st.newId());
  b.categories.push_back(c);
  return Response::json({{"message", "تمت إضافة الفئة"}, {"data", categoryJson(c)}}, 201);
}

Response categoryById(SeededState& st, const Caller& who, const Request& req) {
  Book& b = bookOf(st, who);
  Category* c = byId(b.categories, idAfter(req, "expense-categories"));
  if (!c) return validationError("id", "الفئة غير موجودة.", 404);
  // A category is deleted only when nothing hangs under it and no expense uses it, so deletion
  // never leaves an expense pointing at a missing category.
  if (req.method == "DELETE") {
    for (const Category& x : b.categories)
      if (x.parentId == c->id) return validationError("id", "لا يمكن حذف فئة تحتها فئات.");
    for (const Expense& e : b.expenses)
      if (e.categoryId == c->id) return validationError("id", "لا يمكن حذف فئة عليها مصاريف.");
    eraseId(b.categories, c->id);
    return Response::json({{"message", "تم حذف الفئة"}});
  }
  Category changed = *c;
  // readCategory leaves parentId alone, so an edit can rename a category or change its account but
  // never move it.
  if (auto problem = readCategory(b, req.json(), changed)) return *problem;
  *c = changed;
  return Response::json({{"message", "تم حفظ الفئة"}, {"data", categoryJson(*c)}});
}

Json taxRateJson(const TaxRate& r) {
  return {{"id", r.id},           {"name", r.name},           {"rate", r.rate},
          {"applies_to", r.appliesTo}, {"is_default", r.isDefault}, {"is_active", r.active}};
}

std::optional<Response> readTaxRate(const Json& body, TaxRate& r) {
  r.name = trimmed(textField(body, "name"));
  if (r.name.empty()) return validationError("name", "اسم النسبة مطلوب.");
  const Json& rate = member(body, "rate");
  // Rates are percentages from 0 to 100 inclusive.
  if (!rate.is_number() || rate.get<double>() < 0 || rate.get<double>() > 100)
    return validationError("rate", "النسبة بين 0 و100.");
  r.rate = rate.get<double>();
  r.appliesTo = textField(body, "applies_to");
  if (r.appliesTo != "sales" && r.appliesTo != "purchases" && r.appliesTo != "both")
    return validationError("applies_to", "قيمة غير صحيحة.");
  const Json& isDefault = member(body, "is_default");
  r.isDefault = isDefault.is_boolean() && isDefault.get<bool>();
  const Json& active = member(body, "is_active");
  // A missing is_default reads as false but a missing is_active reads as true, so a bare body
  // makes an active, non-default rate.
  r.active = !active.is_boolean() || active.get<bool>();
  return std::nullopt;
}

// One default at most: a rate made the default takes the mark from the others.
void keepOneDefault(Book& b, const std::string& id) {
  for (TaxRate& r : b.taxRates)
    if (r.id != id) r.isDefault = false;
}

Response taxRates(SeededState& st, const Caller& who, const Request& req) {
  Book& b = bookOf(st, who);
  if (req.method == "GET") {
    Json data = Json::array();
    for (const TaxRate& r : b.taxRates)
      if (r.active) data.push_back(taxRateJson(r));
    return Response::json({{"data", data}});
  }
  TaxRate r;
  if (auto problem = readTaxRate(req.json(), r)) return *problem;
  r.id = std::to_string(st.newId());
  // The first rate of a book becomes the default, whatever the body says.
  if (b.taxRates.empty()) r.isDefault = true;
  if (r.isDefault) keepOneDefault(b, r.id);
  b.taxRates.push_back(r);
  return Response::json({{"message", "تمت إضافة النسبة"}, {"data", taxRateJson(r)}}, 201);
}

Response taxRateById(SeededState& st, const Caller& who, const Request& req) {
  Book& b = bookOf(st, who);
  TaxRate* r = byId(b.taxRates, idAfter(req, "tax-rates"));
  if (!r) return validationError("id", "النسبة غير موجودة.", 404);
  if (req.method == "DELETE") {
    // The default rate cannot be deleted; another rate must take the mark first.
    if (r->isDefault) return validationError("id", "لا تُحذف النسبة الافتراضية.");
    eraseId(b.taxRates, r->id);
    return Response::json({{"message", "تم حذف النسبة"}});
  }
  TaxRate changed = *r;
  if (auto problem = readTaxRate(req.json(), changed)) return *problem;
  *r = changed;
  if (r->isDefault) keepOneDefault(b, r->id);
  return Response::json({{"message", "تم حفظ النسبة"}, {"data", taxRateJson(*r)}});
}

Json yearJson(const FiscalYear& y) {
  return {{"id", y.id},         {"name", y.name},         {"status", y.status},
          {"is_current", y.current}, {"start_date", y.start}, {"end_date", y.end}};
}

Response fiscalYears(SeededState& st, const Caller& who, const Request& req) {
  Book& b = bookOf(st, who);
  if (req.method == "GET") {
    std::vector<const FiscalYear*> rows;
    for (const FiscalYear& y : b.years) rows.push_back(&y);
    // Listed from the latest start date down.
    std::stable_sort(rows.begin(), rows.end(), [](const FiscalYear* x, const FiscalYear* y) { return x->start > y->start; });
    Json data = Json::array();
    for (const FiscalYear* y : rows) data.push_back(yearJson(*y));
    return Response::json({{"data", data}});
  }
  const Json body = req.json();
  FiscalYear y;
  y.name = trimmed(textField(body, "name"));
  y.start = textField(body, "start_date");
  y.end = textField(body, "end_date");
  if (y.name.empty()) return validationError("name", "اسم السنة مطلوب.");
  if (!validDate(y.start) || !validDate(y.end) || y.start > y.end)
    return validationError("end_date", "تاريخ النهاية بعد تاريخ البداية.");
  // Bounds compare inclusively, so a year that starts on the day another ends counts as
  // overlapping.
  for (const FiscalYear& other : b.years)
    if (y.start <= other.end && other.start <= y.end) return validationError("start_date", "السنة تتداخل مع سنة أخرى.");
  const Json& current = member(body, "is_current");
  y.current = current.is_boolean() && current.get<bool>();
  y.id = std::to_string(st.newId());
  // At most one year is current: marking a new one current clears the mark on every other.
  if (y.current)
    for (FiscalYear& other : b.years) other.current = false;
  b.years.push_back(y);
  return Response::json({{"message", "تمت إضافة السنة"}, {"data", yearJson(y)}}, 201);
}

Response fiscalYearById(SeededState& st, const Caller& who, const Request& req) {
  Book& b = bookOf(st, who);
  FiscalYear* y = byId(b.years, idAfter(req, "fiscal-years"));
  if (!y) return validationError("id", "السنة غير موجودة.", 404);
  // "/close" is six characters, and the route pattern allows it only directly after the id.
  const bool close = req.path.size() > 6 && req.path.substr(req.path.size() - 6) == "/close";
  if (close && req.method == "POST") {
    if (y->status == "closed") return validationError("status", "السنة مغلقة مسبقًا.");
    // Nothing in these handlers reopens a closed year. From now on, entries and expenses dated
    // inside it are refused.
    y->status = "closed";
    return Response::json({{"message", "تم إغلاق السنة"}, {"data", yearJson(*y)}});
  }
  if (req.method == "DELETE") {
    if (y->status == "closed") return validationError("status", "لا تُحذف سنة مغلقة.");
    if (y->current) return validationError("is_current", "لا تُحذف السنة الحالية.");
    eraseId(b.years, y->id);
    return Response::json({{"message", "تم حذف السنة"}});
  }
  return validationError("id", "طلب غير معروف.", 404);
}

// ---- Reports ----

// Debit and credit of every account over the posted entries dated in [from, to] (an empty
// bound is open).
std::map<std::string, std::pair<double, double>> movements(const Book& b, const std::string& from, const std::string& to) {
  // Each account id maps to its summed debits (first) and credits (second). Accounts without
  // posted lines in the period get no key.
  std::map<std::string, std::pair<double, double>> out;
  for (const Entry& e : b.entries) {
    if (e.status != "posted") continue;
    if (!from.empty() && e.date < from) continue;
    if (!to.empty() && e.date > to) continue;
    for (const Line& l : e.lines) {
      auto& m = out[l.accountId];
      m.first += l.debit;
      m.second += l.credit;
    }
  }
  return out;
}

std::vector<const Account*> byCode(const Book& b) {
  std::vector<const Account*> rows;
  for (const Account& a : b.accounts) rows.push_back(&a);
  // Codes sort as text, so "1000" precedes "1010" and a code "900" would follow "6090".
  std::sort(rows.begin(), rows.end(), [](const Account* x, const Account* y) { return x->code < y->code; });
  return rows;
}

std::optional<Response> needPeriod(const Request& req) {
  // Both bounds must be valid dates; these reports take no open-ended period.
  if (!validDate(req.param("from")) || !validDate(req.param("to"))) return validationError("from", "الفترة مطلوبة.");
  return std::nullopt;
}

Response profitLoss(SeededState& st, const Caller& who, const Request& req) {
  if (auto problem = needPeriod(req)) return *problem;
  Book& b = bookOf(st, who);
  const auto moves = movements(b, req.param("from"), req.param("to"));
  double revenue = 0, cogs = 0, expenses = 0;
  Json revenueLines = Json::array(), cogsLines = Json::array(), expenseLines = Json::array();
  for (const Account* a : byCode(b)) {
    const auto it = moves.find(a->id);
    if (it == moves.end()) continue;
    const auto [debit, credit] = it->second;
    const Json line{{"code", a->code}, {"name", a->name}, {"debit", round2(debit)}, {"credit", round2(credit)}};
    if (a->type == "revenue") {
      // Revenue counts credits minus debits, while cost and expenses count debits minus credits.
      // Sales of 500, cost of 300 and expenses of 120 give gross profit 200 and net profit 80.
      // Asset, liability and equity accounts are left out.
      revenue += credit - debit;
      revenueLines.push_back(line);
    } else if (a->type == "cogs") {
      cogs += debit - credit;
      cogsLines.push_back(line);
    } else if (a->type == "expense") {
      expenses += debit - credit;
      expenseLines.push_back(line);
    }
  }
  return Response::json({{"data",
                          {{"revenue", round2(revenue)},
                           {"cogs", round2(cogs)},
                           {"gross_profit", round2(revenue - cogs)},
                           {"expenses", round2(expenses)},
                           {"net_profit", round2(revenue - cogs - expenses)},
                           {"accounts", {{"revenue", revenueLines}, {"cogs", cogsLines}, {"expenses", expenseLines}}}}}});
}

Response trialBalance(SeededState& st, const Caller& who, const Request& req) {
  if (auto problem = needPeriod(req)) return *problem;
  Book& b = bookOf(st, who);
  const auto moves = movements(b, req.param("from"), req.param("to"));
  Json lines = Json::array();
  double debit = 0, credit = 0;
  for (const Account* a : byCode(b)) {
    const auto it = moves.find(a->id);
    if (it == moves.end()) continue;
    lines.push_back({{"code", a->code},
                     {"name", a->name},
                     {"total_debit", round2(it->second.first)},
                     {"total_credit", round2(it->second.second)}});
    // The two totals match, to within rounding, when every posted entry in the period is balanced.
    debit += it->second.first;
    credit += it->second.second;
  }
  return Response::json({{"data", {{"lines", lines}, {"totals", {{"debit", round2(debit)}, {"credit", round2(credit)}}}}}});
}

Response expenseReport(SeededState& st, const Caller& who, const Request& req) {
  if (auto problem = needPeriod(req)) return *problem;
  Book& b = bookOf(st, who);
  const std::string from = req.param("from"), to = req.param("to");
  std::vector<std::string> order;  // category ids in the order first met ("" for none)
  std::map<std::string, std::pair<double, int64_t>> sums;
  double total = 0;
  for (const Expense& e : b.expenses) {
    // Both bounds are inclusive, and each expense counts amount plus tax whether or not an entry
    // was posted for it.
    if (e.date < from || e.date > to) continue;
    if (!sums.count(e.categoryId)) order.push_back(e.categoryId);
    auto& s = sums[e.categoryId];
    s.first += e.amount + e.tax;
    s.second += 1;
    total += e.amount + e.tax;
  }
  // The largest first.
  std::stable_sort(order.begin(), order.end(), [&](const std::string& x, const std::string& y) {
    // Equal totals keep the order in which their categories were first met.
    return sums[x].first > sums[y].first;
  });
  Json summary = Json::array();
  for (const std::string& id : order) {
    const Category* c = byId(b.categories, id);
    // Expenses without a category are grouped under the empty id and reported with a null
    // category.
    summary.push_back({{"category", c ? Json{{"id", c->id}, {"name", c->name}} : Json(nullptr)},
                       {"total", round2(sums[id].first)},
                       {"count", sums[id].second}});
  }
  return Response::json({{"data", {{"summary", summary}, {"total", round2(total)}}}});
}

Response balanceSheet(SeededState& st, const Caller& who, const Request& req) {
  const std::string asOf = req.param("as_of");
  if (!validDate(asOf)) return validationError("as_of", "التاريخ مطلوب.");
  Book& b = bookOf(st, who);
  // Everything posted up to and including as_of counts; there is no lower bound.
  const auto moves = movements(b, "", asOf);
  Json assets = Json::array(), liabilities = Json::array(), equity = Json::array();
  double totalAssets = 0, totalLiabilities = 0, totalEquity = 0, earnings = 0;
  for (const Account* a : byCode(b)) {
    const auto it = moves.find(a->id);
    if (it == moves.end()) continue;
    const double net = it->second.first - it->second.second;  // debit side positive
    // earnings collects credit minus debit over revenue, cost and expense accounts, the profit not
    // yet in any equity account. It is taken before the near-zero skip, so small accounts still
    // count.
    if (a->type == "revenue") earnings -= net;
    else if (a->type == "cogs" || a->type == "expense") earnings -= net;
    if (std::abs(net) < 0.005) continue;
    if (a->type == "asset") {
      assets.push_back({{"code", a->code}, {"name", a->name}, {"balance", round2(net)}});
      totalAssets += net;
    } else if (a->type == "liability") {
      // Liability and equity balances flip the sign so that credit balances show as positive.
      liabilities.push_back({{"code", a->code}, {"name", a->name}, {"balance", round2(-net)}});
      totalLiabilities -= net;
    } else if (a->type == "equity") {
      equity.push_back({{"code", a->code}, {"name", a->name}, {"balance", round2(-net)}});
      totalEquity -= net;
    }
  }
  // Cash 1010 at 200 against counter sales 4010 at 200 gives assets of 200 and no liabilities. A
  // retained-earnings line of 200 is then appended to equity, so balanced is true.
  if (std::abs(earnings) >= 0.005) {
    equity.push_back({{"code", ""}, {"name", "أرباح متراكمة"}, {"balance", round2(earnings)}});
    totalEquity += earnings;
  }
  const bool balanced = std::abs(totalAssets - totalLiabilities - totalEquity) < 0.01;
  return Response::json({{"data",
                          {{"as_of", asOf},
                           {"assets", assets},
                           {"liabilities", liabilities},
                           {"equity", equity},
                           {"totals",
                            {{"assets", round2(totalAssets)},
                             {"liabilities", round2(totalLiabilities)},
                             {"equity", round2(totalEquity)},
                             {"balanced", balanced}}}}}});
}

Response taxReport(SeededState& st, const Caller& who, const Request& req) {
  if (auto problem = needPeriod(req)) return *problem;
  Book& b = bookOf(st, who);
  const std::string from = req.param("from"), to = req.param("to");
  double posTax = 0;
  // Collected tax comes from the counter sales themselves, not the journal: non-voided sales dated
  // in the period. Orders contribute a fixed 0.
  for (const posdb::Sale& sale : posdb::storeFor(st, *who.store).sales) {
    if (sale.status == "voided" || sale.soldAt.size() < 10) continue;
    const std::string day = sale.soldAt.substr(0, 10);
    if (day >= from && day <= to) posTax += sale.tax;
  }
  double payable = 0;
  // The payable figure is the all-time balance of account 2020 over posted entries, not limited to
  // the period. It is 0 while the chart has no such account.
  if (Account* a = accountByCode(b, "2020")) payable = balanceOf(b, *a);
  Json rates = Json::array();
  for (const TaxRate& r : b.taxRates)
    if (r.active) rates.push_back(taxRateJson(r));
  return Response::json({{"data",
                          {{"pos_tax", round2(posTax)},
                           {"order_tax", 0.0},
                           {"total_collected", round2(posTax)},
                           {"tax_payable_balance", payable},
                           {"rates", rates}}}});
}

}  // namespace

namespace books {

void postPurchaseReceipt(SeededState& st, const StoreRecord& store, const std::string& orderId,
                         const std::string& orderNumber, double value) {
  (void)orderId;
  // Does nothing until the books exist and the store's chart is seeded. The receipt is dated today
  // and posted as inventory 1040 against suppliers 2010.
  if (!st.books) return;
  Book& b = st.books->stores[store.id];
  if (!b.chart) return;
  postAuto(st, b, "po_receipt", "استلام مشتريات " + orderNumber, today(st), "1040", "2010", value);
}

// Sums amount plus tax over the expenses tied to the given shift. It returns 0 for an empty id or
// a store with no book, and find avoids creating a book.
double drawerExpensesIn(SeededState& st, const StoreRecord& store, const std::string& sessionId) {
  if (!st.books || sessionId.empty()) return 0;
  const auto it = st.books->stores.find(store.id);
  if (it == st.books->stores.end()) return 0;
  double sum = 0;
  for (const Expense& e : it->second.expenses)
    if (e.sessionId == sessionId) sum += e.amount + e.tax;
  return sum;
}

}  // namespace books

void registerAccountingRoutes(Server& server, const StatePtr& state) {
  // Every handler reaches the books through this BooksData, so these routes must be registered
  // before requests arrive. Calling this again replaces all books with empty ones.
  state->books = std::make_shared<BooksData>();
  const std::string base = "/dashboard/accounting";
  // "*" routes take every method; the handlers branch on GET and on the action, and treat the
  // remaining methods as writes.
  onStore(server, state, "*", base + "/chart-of-accounts", chart);
  onStore(server, state, "*", base + "/chart-of-accounts/[^/]+(/ledger)?", accountById);
  // After the item route, which would otherwise take it (later registrations win).
  onStore(server, state, "POST", base + "/chart-of-accounts/seed-defaults", seedDefaults);
  onStore(server, state, "*", base + "/journal-entries", journal);
  onStore(server, state, "*", base + "/journal-entries/[^/]+(/(post|void))?", entryById);
  onStore(server, state, "*", base + "/expenses", expenses);
  onStore(server, state, "*", base + "/expenses/[^/]+", expenseById);
  onStore(server, state, "*", base + "/expense-categories", categories);
  onStore(server, state, "*", base + "/expense-categories/[^/]+", categoryById);
  onStore(server, state, "*", base + "/tax-rates", taxRates);
  onStore(server, state, "*", base + "/tax-rates/[^/]+", taxRateById);
  onStore(server, state, "*", base + "/fiscal-years", fiscalYears);
  onStore(server, state, "*", base + "/fiscal-years/[^/]+(/close)?", fiscalYearById);
  onStore(server, state, "GET", base + "/reports/profit-loss", profitLoss);
  onStore(server, state, "GET", base + "/reports/trial-balance", trialBalance);
  onStore(server, state, "GET", base + "/reports/expenses", expenseReport);
  onStore(server, state, "GET", base + "/reports/balance-sheet", balanceSheet);
  onStore(server, state, "GET", base + "/reports/tax", taxReport);
}

}  // namespace fakestore
