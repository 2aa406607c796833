/*
 * Builds a receipt model either from a sale the POS just completed or from a stored transaction in
 * JSON, and renders it as plain text. fromPosReceipt copies typed fields. fromTransactionJson
 * reads loose JSON through small helpers that fall back to empty text, 0 or an empty list instead
 * of failing. Returns are attached by matching each returned entry's original_item_id to the sold
 * items and reusing the lines already built from them. toText then joins the labels, the
 * foreign-currency total, the returns and the net total, with money rounded to cents.
 */
#include "services/receipt_data.h"

#include <cmath>

#include "core/api_client.h"
#include "core/clock.h"
#include "core/formatters.h"

namespace {

// Text of a key: its text form, empty when missing or null.
QString receiptDataTextOf(const Json& obj, const char* key) {
    // A non-object or missing key gives empty text, so any element can be passed without checking
    // its type first.
    if (!obj.is_object()) return {};
    const auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return {};
    return formatters::asString(*it);
}

// Separates an absent or null key from a present zero, which lets callers such as fx_rate and
// change_tendered stay unset instead of becoming 0.
bool holds(const Json& obj, const char* key) {
    if (!obj.is_object()) return false;
    const auto it = obj.find(key);
    return it != obj.end() && !it->is_null();
}

// Number of a key: a JSON number as is, else its text read as a decimal, else 0.
double numberOf(const Json& obj, const char* key) {
    // A number written as text such as "12.5" gives 12.5, while text that fails to parse or parses
    // to a non-finite value gives 0.
    if (!holds(obj, key)) return 0;
    const Json& v = obj.at(key);
    if (v.is_number()) return v.get<double>();
    bool ok = false;
    const double d = formatters::asString(v).trimmed().toDouble(&ok);
    return ok && std::isfinite(d) ? d : 0;
}

// Rounds to cents, so 3.14159 becomes 314.159, then 314, then 3.14.
double receiptDataRound2(double v) {
    return std::round(v * 100.0) / 100.0;  // std::round: halves away from zero
}

// Elements that are not objects are dropped, so an index into the result can differ from the same
// index in the raw array.
std::vector<Json> objectsIn(const Json& obj, const char* key) {
    std::vector<Json> out;
    if (!obj.is_object()) return out;
    const auto it = obj.find(key);
    if (it == obj.end() || !it->is_array()) return out;
    for (const Json& e : *it)
        if (e.is_object()) out.push_back(e);
    return out;
}

// The return records of a stored transaction: its "returns" list, else its single
// "pos_return", each with the sold lines it took back.
std::vector<ReceiptReturn> returnsOf(const Json& j, const std::vector<Json>& items, const std::vector<ReceiptLine>& lines) {
    std::vector<Json> records = objectsIn(j, "returns");
    // The single pos_return is read only when "returns" is not an array, so an empty "returns"
    // array also hides pos_return.
    if (!(j.is_object() && j.contains("returns") && j.at("returns").is_array()) && j.is_object() &&
        j.contains("pos_return") && j.at("pos_return").is_object())
        records.push_back(j.at("pos_return"));
    std::vector<ReceiptReturn> out;
    for (const Json& rec : records) {
        ReceiptReturn r;
        r.number = receiptDataTextOf(rec, "return_number");
        r.refund = numberOf(rec, "total");
        for (const Json& entry : objectsIn(rec, "items")) {
            const QString itemId = receiptDataTextOf(entry, "original_item_id");
            // The first sold item with the same id wins, and lines[i] assumes lines were built
            // from this same items vector in the same order.
            for (size_t i = 0; i < items.size(); ++i) {
                if (itemId.isEmpty() || receiptDataTextOf(items[i], "id") != itemId) continue;
                // Keeps the sold line's name, variant and unit price but uses the returned
                // quantity, so a unit price of 2.5 and a quantity of 3 give a total of 7.5.
                ReceiptLine back = lines[i];
                back.qty = static_cast<int64_t>(std::llround(numberOf(entry, "quantity")));
                back.total = receiptDataRound2(back.unitPrice * double(back.qty));
                r.lines.push_back(back);
                break;
            }
        }
        // A record is kept even when none of its entries matched, so its refund still counts in
        // netTotal.
        out.push_back(r);
    }
    return out;
}

}  // namespace

// Unknown keys come back unchanged, and an empty key stays empty.
QString ReceiptData::methodName(const QString& key) {
    if (key == QLatin1String("cash")) return QStringLiteral("نقدي");
    if (key == QLatin1String("card")) return QStringLiteral("بطاقة");
    if (key == QLatin1String("bank_transfer")) return QStringLiteral("حوالة");
    if (key == QLatin1String("other")) return QStringLiteral("غير ذلك");
    return key;
}

QString ReceiptData::statusLabel(const QString& key) {
    if (key == QLatin1String("completed")) return QStringLiteral("مكتملة");
    if (key == QLatin1String("voided")) return QStringLiteral("ملغاة");
    if (key == QLatin1String("held")) return QStringLiteral("معلّقة");
    if (key == QLatin1String("refunded")) return QStringLiteral("مُعادة");
    if (key == QLatin1String("partial_refund")) return QStringLiteral("مُعادة جزئيًا");
    return key;
}

ReceiptData ReceiptData::fromPosReceipt(const PosReceipt& r, const StoreHeader& header) {
    ReceiptData d;
    d.header = header;
    d.number = r.transactionNumber;
    // A sale without a sold time is dated at the current clock.
    d.date = r.soldAt.value_or(app_clock::now());
    for (const PosReceiptItem& item : r.items) {
        ReceiptLine line;
        line.name = item.name;
        line.qty = item.qty;
        line.total = item.total;
        // Derives the unit price from the line total, so 9 over 3 gives 3; a zero quantity avoids
        // dividing by zero by using the total itself.
        line.unitPrice = item.qty == 0 ? item.total : item.total / double(item.qty);
        d.lines.push_back(line);
    }
    d.subtotal = r.subtotal;
    d.discount = r.discountAmount;
    d.tax = r.taxAmount;
    d.total = r.total;
    // Currency and cashier are read from the client's shared state at the moment of the call.
    d.currency = ApiClient::currency;
    d.cashier = ApiClient::userName.value_or(QString());
    d.customer = r.customerName.value_or(QString());
    d.method = r.method.value_or(QString());
    d.paid = r.paid.value_or(0);
    d.change = r.change.value_or(0);
    d.offline = r.offline;
    d.status = QStringLiteral("completed");
    d.fxCurrency = r.fxCurrency;
    d.fxRate = r.fxRate;
    d.tendered = r.tenders;
    d.changeCurrency = r.changeCurrency;
    d.changeAmount = r.changeTendered;
    d.creditAmount = r.creditAmount;
    d.balance = r.balance;
    return d;
}

ReceiptData ReceiptData::fromTransactionJson(const Json& j, const StoreHeader& header) {
    ReceiptData d;
    d.header = header;
    const std::vector<Json> payments = objectsIn(j, "payments");
    // The method comes from the first payment only, while paid and change are summed over every
    // payment.
    if (!payments.empty()) d.method = receiptDataTextOf(payments.front(), "method");
    for (const Json& p : payments) {
        d.paid += numberOf(p, "amount");
        d.change += numberOf(p, "change_amount");
    }
    d.number = receiptDataTextOf(j, "transaction_number");
    QString when = receiptDataTextOf(j, "sold_at");
    if (when.isEmpty()) when = receiptDataTextOf(j, "created_at");
    // A date that is missing or cannot be parsed falls back to now.
    d.date = Fmt::tryDate(Json(when.toStdString())).value_or(app_clock::now());
    const std::vector<Json> items = objectsIn(j, "items");
    for (const Json& item : items) {
        ReceiptLine line;
        line.name = receiptDataTextOf(item, "product_name");
        line.variant = receiptDataTextOf(item, "variant_name");
        // The placeholder variant is cleared so that lineName shows only the product name.
        if (line.variant == QLatin1String("Default")) line.variant.clear();
        line.qty = static_cast<int64_t>(std::llround(numberOf(item, "quantity")));
        line.unitPrice = numberOf(item, "unit_price");
        line.total = numberOf(item, "total");
        d.lines.push_back(line);
    }
    d.subtotal = numberOf(j, "subtotal");
    d.discount = numberOf(j, "discount_amount");
    d.tax = numberOf(j, "tax_amount");
    d.total = numberOf(j, "total");
    const QString currency = receiptDataTextOf(j, "currency");
    d.currency = currency.isEmpty() ? ApiClient::currency : currency;
    d.customer = receiptDataTextOf(j, "customer_name");
    // The nested customer name is used only when the flat customer_name is empty.
    if (d.customer.isEmpty() && j.is_object() && j.contains("customer") && j.at("customer").is_object() &&
        holds(j.at("customer"), "name"))
        d.customer = receiptDataTextOf(j.at("customer"), "name");
    const QString status = receiptDataTextOf(j, "status");
    d.status = status.isEmpty() ? QStringLiteral("completed") : status;
    const QString fx = receiptDataTextOf(j, "fx_currency");
    if (!fx.isEmpty()) d.fxCurrency = fx;
    if (holds(j, "fx_rate")) d.fxRate = numberOf(j, "fx_rate");
    for (const Json& p : payments) {
        const QString cur = receiptDataTextOf(p, "currency");
        if (cur.isEmpty()) continue;
        // Only payments that carry a currency become tenders, and tendered_amount is preferred
        // over amount when it is present.
        const double amount = holds(p, "tendered_amount") ? numberOf(p, "tendered_amount") : numberOf(p, "amount");
        d.tendered.push_back(TenderedAmount{amount, cur});
    }
    const QString changeCur = receiptDataTextOf(j, "change_currency");
    if (!changeCur.isEmpty()) d.changeCurrency = changeCur;
    if (holds(j, "change_tendered")) d.changeAmount = numberOf(j, "change_tendered");
    d.creditAmount = numberOf(j, "credit_amount");
    // This must run after d.lines is filled, because returnsOf indexes lines by the position of
    // each item.
    d.returns = returnsOf(j, items, d.lines);
    return d;
}

QString ReceiptData::methodLabel() const {
    const QString onAccount = QStringLiteral("على الحساب");
    // Credit with nothing paid shows only the on-account label; credit together with a payment
    // shows the method name plus that label.
    if (creditAmount > 0 && !(paid > 0)) return onAccount;
    if (creditAmount > 0) return methodName(method) + QStringLiteral(" + ") + onAccount;
    return methodName(method);
}

QString ReceiptData::changeLabel() const {
    // The tendered change is used only when both its currency and its amount are present;
    // otherwise the summed change is shown in the receipt currency.
    if (changeCurrency && changeAmount) return Fmt::money(*changeAmount, *changeCurrency);
    return Fmt::money(change, currency);
}

std::optional<double> ReceiptData::fxTotal() const {
    // A rate that is NaN also fails the !(>0) test, and a foreign currency equal to the receipt
    // currency gives none.
    if (!fxCurrency || !fxRate || !(*fxRate > 0) || *fxCurrency == currency) return std::nullopt;
    // USD totals are multiplied by the rate and other totals are divided by it, so 10 at a rate of
    // 1500 gives 15000, and 15000 at that rate gives 10.
    const double v = currency == QLatin1String("USD") ? total * *fxRate : total / *fxRate;
    return receiptDataRound2(v);
}

// Subtracts every refund, so a total of 100 with refunds of 30 and 20.5 gives 49.5.
double ReceiptData::netTotal() const {
    double refunded = 0;
    for (const ReceiptReturn& r : returns) refunded += r.refund;
    return receiptDataRound2(total - refunded);
}

QString ReceiptData::lineName(const ReceiptLine& line) {
    return line.variant.isEmpty() ? line.name : line.name + QStringLiteral(" — ") + line.variant;
}

// The empty strings become blank lines that separate the header, the items and the totals, and the
// final trimmed() drops trailing whitespace.
QString ReceiptData::toText() const {
    QStringList out;
    if (!header.name.isEmpty()) out << header.name;
    if (!header.phone.isEmpty()) out << header.phone;
    out << QStringLiteral("فاتورة رقم ") + number;
    out << Fmt::dateTime(date);
    if (!customer.isEmpty()) out << QStringLiteral("الزبون: ") + customer;
    out << QString();
    for (const ReceiptLine& l : lines) {
        out << QStringLiteral("• ") + lineName(l) + QStringLiteral(" ×") + QString::number(l.qty) + QStringLiteral("   ") +
                   Fmt::money(l.total, currency);
    }
    out << QString();
    if (discount > 0) out << QStringLiteral("الخصم: ") + Fmt::money(discount, currency);
    if (tax > 0) out << QStringLiteral("الضريبة: ") + Fmt::money(tax, currency);
    out << QStringLiteral("الإجمالي: ") + Fmt::money(total, currency);
    if (const auto fx = fxTotal()) {
        out << QStringLiteral("بـ") + Fmt::currencySymbol(*fxCurrency) + QStringLiteral(": ") +
                   Fmt::money(*fx, *fxCurrency) + QStringLiteral(" (1$ = ") + Fmt::trimNum(*fxRate) +
                   QStringLiteral(")");
    }
    // A copy made after a return says what came back, so its total is not taken for what was paid.
    for (const ReceiptReturn& r : returns) {
        out << QStringLiteral("مرتجع ") + r.number + QStringLiteral(": - ") + Fmt::money(r.refund, currency);
        for (const ReceiptLine& l : r.lines) out << QStringLiteral("  ↩ ") + lineName(l) + QStringLiteral(" ×") + QString::number(l.qty);
    }
    if (!returns.empty()) out << QStringLiteral("الصافي بعد المرتجع: ") + Fmt::money(netTotal(), currency);
    // The credit block appears only when there is credit, and the paid line only when something
    // was actually paid.
    if (creditAmount > 0) {
        if (paid > 0) out << QStringLiteral("المدفوع: ") + Fmt::money(paid, currency);
        out << QStringLiteral("على الحساب: ") + Fmt::money(creditAmount, currency);
        if (balance) out << QStringLiteral("رصيدك الكلّي: ") + Fmt::money(*balance, currency);
    }
    return out.join(QLatin1Char('\n')).trimmed();
}
