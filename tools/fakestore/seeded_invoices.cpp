// Store API: the counter's invoices after the sale, with the server's rules. The list is
// newest first, 20 to a page, and "today=1" keeps the sales of the current UTC day. A
// return takes back at most the pieces not returned before, refunds each piece's share of
// what the customer paid (discount and tax included), and offers the debt and the
// customer's credit only where there is a customer (and, for the debt, a credit part). A
// replacement voids the old invoice and records the corrected one in the shift open now;
// without an open shift it is refused, and a known "client_reference" is answered with the
// replacement recorded the first time.

#include "fakestore/seeded_debts.h"
#include "fakestore/seeded_pos_data.h"

#include <algorithm>
#include <cmath>

namespace fakestore {

namespace {

using posdb::Sale;
using posdb::StorePos;
using posdb::Variant;

// Reads a JSON number as is, or parses a numeric string with std::stod; any other value, or a
// string stod rejects, gives the fallback.
double num(const Json& v, double fallback = 0) {
  if (v.is_number()) return v.get<double>();
  if (v.is_string()) {
    try {
      return std::stod(v.get<std::string>());
    } catch (...) {
    }
  }
  return fallback;
}

// Rounds to two decimals, halves away from zero: 7.125 becomes 712.5, then 713, then 7.13, up to
// the usual floating-point error.
double invoicesRound2(double v) { return std::round(v * 100.0) / 100.0; }

// Returns the path segment that lies fromEnd segments before the last one. For
// "/dashboard/pos/transactions/tx-7/return" with fromEnd 1, end stops at the slash before "return"
// and start lands just after the slash before "tx-7", giving "tx-7". The path needs at least
// fromEnd + 1 slashes.
std::string invoicesSegment(const std::string& path, int fromEnd) {
  size_t end = path.size();
  for (int i = 0; i < fromEnd; ++i) end = path.rfind('/', end - 1);
  const size_t start = path.rfind('/', end - 1) + 1;
  return path.substr(start, end - start);
}

Response invoicesNotFound() { return Response::json({{"message", "الفاتورة غير موجودة."}}, 404); }

// The sales vector is walked from its back, so the last-recorded sale comes first. A page that is
// missing or not a number stays 1. A page past the last one returns empty data but still reports
// the requested current_page.
Response listInvoices(SeededState& st, const Caller& who, const Request& req) {
  StorePos& sp = posdb::storeFor(st, *who.store);
  constexpr int perPage = 20;
  int page = 1;
  try {
    page = std::max(1, std::stoi(req.param("page")));
  } catch (...) {
  }
  const bool today = req.param("today") == "1";
  // Only the first ten characters of nowUtc and of each soldAt are compared.
  const std::string day = posdb::nowUtc().substr(0, 10);
  std::vector<const Sale*> rows;
  for (auto it = sp.sales.rbegin(); it != sp.sales.rend(); ++it) {
    if (today && it->soldAt.substr(0, 10) != day) continue;
    rows.push_back(&*it);
  }
  const int total = static_cast<int>(rows.size());
  // Ceiling division with a floor of one: 0 sales give 1 page, and 41 sales give (41 + 19) / 20 =
  // 3.
  const int lastPage = std::max(1, (total + perPage - 1) / perPage);
  Json data = Json::array();
  // Page 2 of 45 rows takes indices 20 through 39, and page 3 takes 40 through 44.
  for (int i = (page - 1) * perPage; i < std::min(total, page * perPage); ++i) data.push_back(posdb::saleJsonOf(*rows[i]));
  return Response::json({{"data", data}, {"current_page", page}, {"last_page", lastPage}, {"total", total}});
}

// Adds up the quantities of one original item across every return already stored in
// extra["returns"]. A sale with no returns gives 0.
int64_t returnedOf(const Sale& s, const std::string& itemId) {
  int64_t n = 0;
  for (const Json& r : member(s.extra, "returns")) {
    for (const Json& i : member(r, "items")) {
      if (textField(i, "original_item_id") == itemId) n += static_cast<int64_t>(num(member(i, "quantity")));
    }
  }
  return n;
}

// Checks the status, the refund method and every line before anything is changed. It then
// restocks, settles debt, stores the return record and recomputes the sale's status. The invoice
// id comes from the path segment before "/return".
Response returnInvoice(SeededState& st, const Caller& who, const Request& req) {
  StorePos& sp = posdb::storeFor(st, *who.store);
  Sale* s = posdb::saleIn(sp, invoicesSegment(req.path, 1));
  if (!s) return invoicesNotFound();
  if (s->status != "completed" && s->status != "partial_refund")
    return validationError("status", "لا يمكن إرجاع فاتورة ملغاة أو مُعادة بالكامل.");
  const Json body = req.json();
  const std::string method = textField(body, "refund_method");
  const bool hasCustomer = !textField(s->extra, "customer_id").empty();
  if (method != "cash" && method != "card" && method != "store_credit" && method != "on_account")
    return validationError("refund_method", "طريقة الإرجاع غير معروفة.");
  if (method == "store_credit" && !hasCustomer) return validationError("refund_method", "لا زبون على الفاتورة لرصيد.");
  // on_account lowers the customer's debt, so it needs both a customer and a credit part on this
  // sale.
  if (method == "on_account" && !(hasCustomer && s->credit > 0))
    return validationError("refund_method", "لا دين على هذه الفاتورة ليُخصم منه.");
  const Json& lines = member(body, "items");
  if (!lines.is_array() || lines.empty()) return validationError("items", "اختر القطع المرتجعة.");
  // Checked whole before anything changes: a refused return changes nothing.
  double gross = 0;
  Json recorded = Json::array();
  for (const Json& line : lines) {
    const std::string itemId = textField(line, "transaction_item_id");
    const int64_t qty = static_cast<int64_t>(num(member(line, "quantity")));
    const Json* item = nullptr;
    for (const Json& i : s->items) {
      // Scans every item without stopping, so if two items share an id the last one is used.
      if (textField(i, "id") == itemId) item = &i;
    }
    if (!item) return validationError("items", "صنف غير موجود في الفاتورة.");
    const int64_t left = static_cast<int64_t>(num(member(*item, "quantity"))) - returnedOf(*s, itemId);
    // A missing or non-numeric quantity reads as 0 and is refused here, just like a quantity above
    // what is left.
    if (qty < 1 || qty > left) return validationError("items", "الكمية أكبر من المتبقي للإرجاع.");
    // gross is at list unit price. The refund total then scales it by total / subtotal: for a
    // gross of 10000 on a sale with subtotal 20000 and total 21000, the refund is 10500. A
    // subtotal of 0 refunds 0.
    gross += num(member(*item, "unit_price")) * static_cast<double>(qty);
    recorded.push_back({{"original_item_id", itemId}, {"quantity", qty}, {"restock", member(line, "restock") == true},
                        {"variant_id", member(*item, "variant_id")}});
  }
  // Each piece carries its share of the discount and of the tax: what the customer paid.
  const double total = s->subtotal > 0 ? invoicesRound2(gross * s->total / s->subtotal) : 0;
  // Only lines flagged restock go back on the shelf. A variant that no longer exists is skipped
  // without error.
  for (const Json& r : recorded) {
    if (r["restock"] == true) {
      if (Variant* v = posdb::variantIn(sp, textField(r, "variant_id"))) v->stock += r["quantity"].get<int64_t>();
    }
  }
  char number[24];
  // The counter is used, then incremented, so the first return is "RET-000001".
  std::snprintf(number, sizeof number, "RET-%06d", sp.nextReturn++);
  if (method == "on_account")
    debts::settle(st, who.store->id, textField(s->extra, "customer_id"), total, std::string("مرتجع ") + number);
  Json record = {{"id", "ret-" + std::to_string(st.newId())}, {"return_number", number}, {"total", invoicesRound2(total)},
                 {"refund_method", method}, {"items", recorded}};
  // Cash given back leaves the drawer of the shift open now.
  if (const posdb::Shift* open = posdb::openShiftIn(sp)) record["pos_session_id"] = open->id;
  // The first return creates the array, and later ones append to it. returnedOf reads this same
  // array.
  if (!s->extra.contains("returns")) s->extra["returns"] = Json::array();
  s->extra["returns"].push_back(record);
  s->refunded = invoicesRound2(s->refunded + total);
  // The sale becomes "refunded" only when each item's returned count reaches its sold quantity.
  // With item A ×2 and B ×1, returning both A leaves it at "partial_refund".
  bool everything = true;
  for (const Json& i : s->items) {
    if (returnedOf(*s, textField(i, "id")) < static_cast<int64_t>(num(member(i, "quantity")))) everything = false;
  }
  s->status = everything ? "refunded" : "partial_refund";
  return Response::json({{"data", {{"total", invoicesRound2(total)}, {"return_number", number}}}});
}

// A client_reference seen before is answered first, even though the old invoice is voided by then.
// After that come the old-invoice, shift and line checks, all before the old invoice is touched.
Response replaceInvoice(SeededState& st, const Caller& who, const Request& req) {
  StorePos& sp = posdb::storeFor(st, *who.store);
  const std::string oldId = invoicesSegment(req.path, 1);
  const Json body = req.json();
  if (!body.is_object()) return validationError("items", "طلب غير صالح.");
  const std::string reference = textField(body, "client_reference");
  if (!reference.empty()) {
    // The same correction sent again after a lost answer: replaced once, same answer.
    const auto known = sp.replacedByReference.find(reference);
    if (known != sp.replacedByReference.end()) {
      // If the recorded replacement can no longer be found, the request goes through as a new one.
      if (Sale* done = posdb::saleIn(sp, known->second))
        return Response::json({{"data", posdb::saleJsonOf(*done)}, {"message", "عُدّلت الفاتورة ✅"}});
    }
  }
  Sale* old = posdb::saleIn(sp, oldId);
  if (!old) return invoicesNotFound();
  // A returns array of any length, even an empty one, blocks the replacement.
  if (old->status != "completed" || member(old->extra, "returns").is_array())
    return validationError("status", "لا تُعدَّل إلا فاتورة مكتملة لم يُرجَع منها شيء.");
  posdb::Shift* shift = posdb::openShiftIn(sp);
  if (!shift) return validationError("pos_session_id", "لا توجد وردية مفتوحة — افتح وردية أولًا.");
  // The body must name exactly the shift that is open now.
  if (textField(body, "pos_session_id") != shift->id)
    return validationError("pos_session_id", "تُسجَّل الفاتورة المصحّحة في الوردية المفتوحة فقط.");
  const Json& items = member(body, "items");
  if (!items.is_array() || items.empty()) return validationError("items", "الفاتورة بلا أصناف.");

  Sale sale;
  for (const Json& item : items) {
    Variant* v = posdb::variantIn(sp, textField(item, "variant_id"));
    const double qty = num(member(item, "quantity"));
    if (!v) return validationError("items", "منتج غير موجود في الكتالوج.");
    if (qty < 1) return validationError("items", "الكمية يجب أن تكون 1 على الأقل.");
    // unit_price is optional and falls back to the catalogue price. A string price is parsed by
    // num.
    const double price = num(member(item, "unit_price"), v->price);
    const double line = invoicesRound2(price * qty);
    sale.subtotal += line;
    sale.items.push_back({{"id", "ti-" + std::to_string(sp.nextItem++)},
                          {"variant_id", v->id},
                          {"product_name", v->productName},
                          {"variant_name", v->variantName},
                          {"quantity", static_cast<int64_t>(qty)},
                          {"unit_price", price},
                          {"tax_rate", v->taxRate},
                          {"total", line}});
  }
  // The discount is held between 0 and the subtotal.
  sale.discount = std::clamp(num(member(body, "discount_amount")), 0.0, sale.subtotal);
  for (const Json& item : sale.items) {
    const double g = item["total"].get<double>();
    const double taxable = sale.subtotal > 0 ? std::max(0.0, g - sale.discount * g / sale.subtotal) : 0;
    sale.tax += invoicesRound2(taxable * item["tax_rate"].get<double>() / 100.0);
  }
  sale.total = invoicesRound2(std::max(0.0, sale.subtotal - sale.discount) + sale.tax);

  // The old invoice goes: its goods back on the shelf, its debt off the book.
  old->status = "voided";
  for (const Json& item : old->items) {
    if (Variant* v = posdb::variantIn(sp, textField(item, "variant_id"))) v->stock += item["quantity"].get<int64_t>();
  }
  if (old->credit > 0)
    debts::settle(st, who.store->id, textField(old->extra, "customer_id"), old->credit, "تعديل الفاتورة " + old->number);
  // Each variant was already found during line validation, so the lookup here is not checked for
  // null.
  for (const Json& item : sale.items) posdb::variantIn(sp, item["variant_id"].get<std::string>())->stock -= item["quantity"].get<int64_t>();

  sale.id = "tx-" + std::to_string(st.newId());
  char number[16];
  std::snprintf(number, sizeof number, "POS-%06d", sp.nextSale++);
  sale.number = number;
  sale.sessionId = shift->id;
  sale.clientReference = reference;
  // A non-empty sold_at from the body is used as given; otherwise the current UTC time is used.
  sale.soldAt = textField(body, "sold_at").empty() ? posdb::nowUtc() : textField(body, "sold_at");
  if (member(body, "payments").is_array()) sale.payments = member(body, "payments");
  for (const Json& p : sale.payments) sale.paid += num(member(p, "amount"));
  sale.extra["currency"] = who.store->currency;
  sale.extra["replaces"] = old->id;
  if (member(body, "on_account").is_object()) {
    const Json& debtor = body["on_account"];
    sale.extra["on_account"] = debtor;
    // The unpaid part becomes debt, floored at zero: a total of 9900 with 5000 paid charges 4900.
    sale.credit = std::max(0.0, invoicesRound2(sale.total - sale.paid));
    const debts::Debtor& owes =
        debts::charge(st, who.store->id, debtor, sale.credit, "بيع على الحساب — " + sale.number);
    sale.customerName = textOf(owes.customer["name"]);
    sale.extra["customer_id"] = owes.customer["id"];
    sale.extra["customer"] = {{"name", sale.customerName}, {"phone", member(debtor, "phone")}};
  } else {
    sale.customerName = textField(body, "customer_name");
    if (!textField(body, "customer_id").empty()) sale.extra["customer_id"] = body["customer_id"];
  }
  old->extra["replaced_by"] = sale.id;
  sp.sales.push_back(sale);
  if (!reference.empty()) {
    // byReference keeps the new sale's index in the sales vector, and replacedByReference keeps
    // its id for the repeat check above.
    sp.byReference[reference] = sp.sales.size() - 1;
    sp.replacedByReference[reference] = sale.id;
  }
  return Response::json({{"data", posdb::saleJsonOf(sp.sales.back())},
                         {"message", "عُدّلت الفاتورة — الجديدة " + sale.number}},
                        201);
}

}  // namespace

// Each id is a regex capture of one path segment. The handlers read it back from the path with
// invoicesSegment.
void registerInvoiceRoutes(Server& server, const StatePtr& state) {
  const std::string id = "/([^/]+)";
  posdb::onPosRoute(server, state, "GET", "/dashboard/pos/transactions", listInvoices);
  posdb::onPosRoute(server, state, "POST", "/dashboard/pos/transactions" + id + "/return", returnInvoice);
  posdb::onPosRoute(server, state, "POST", "/dashboard/pos/transactions" + id + "/replace", replaceInvoice);
}

}  // namespace fakestore
