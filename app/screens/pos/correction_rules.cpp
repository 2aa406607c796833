/*
 * Pure rules behind the invoice correction screen. They read a stored transaction into editable
 * lines and a payment, total the edited lines with the checkout formula, word the note comparing
 * the new total with the old one, check what blocks a save, and word a failed save. They take JSON
 * or plain values and return values, with no widgets, so the screen can call them on every redraw
 * or save.
 */
#include "screens/pos/correction_rules.h"

#include <algorithm>
#include <cmath>

#include "core/api_exception.h"
#include "core/async.h"
#include "core/formatters.h"
#include "models/checkout_figures.h"

namespace correction {

namespace {

// A number, or decimal text; anything else is 0.
double decimalOf(const Json& v) {
    // Text goes through the typed-number parser, so it accepts the same digits as the fields;
    // unparsable text gives 0.
    if (v.is_number()) return v.get<double>();
    if (v.is_string()) return formatters::parseTypedNumber(QString::fromStdString(v.get<std::string>()).trimmed()).value_or(0);
    return 0;
}

}  // namespace

QString lineName(const Json& item) {
    const QString product = formatters::asString(json::field(item, "product_name"));
    const QString variant = formatters::asString(json::field(item, "variant_name"));
    const QString v = variant.trimmed();
    // A blank variant, or one of the two default names, shows the product alone. For example, Tea
    // with variant Default gives Tea, and with variant Large gives Tea (Large).
    if (v.isEmpty() || v == QStringLiteral("Default") || v == QStringLiteral("افتراضي")) return product;
    return product + QStringLiteral(" (") + variant + QLatin1Char(')');
}

Start startOf(const Json& tx) {
    Start st;
    for (const Json& item : json::field(tx, "items")) {
        // Non-object items are skipped rather than failing the whole read.
        if (!item.is_object()) continue;
        PosEditLine l;
        l.variantId = formatters::asString(json::field(item, "variant_id"));
        l.name = lineName(item);
        l.unitPrice = decimalOf(json::field(item, "unit_price"));
        l.taxRate = decimalOf(json::field(item, "tax_rate"));
        l.quantity = formatters::asInt(json::field(item, "quantity"));
        st.lines.push_back(l);
    }
    const double discount = decimalOf(json::field(tx, "discount_amount"));
    // A zero or negative discount becomes the text 0.
    st.discount = discount > 0 ? Fmt::trimNum(discount) : QStringLiteral("0");
    std::vector<const Json*> payments;
    for (const Json& p : json::field(tx, "payments"))
        if (p.is_object()) payments.push_back(&p);
    const QString customerId = formatters::asString(json::field(tx, "customer_id"));
    // The invoice is read as on account only when it has a positive credit and a customer id. The
    // debtor's name falls back to the transaction's customer name. The paid-now text is the sum of
    // every payment's amount.
    if (decimalOf(json::field(tx, "credit_amount")) > 0 && !customerId.isEmpty()) {
        const Json& c = json::field(tx, "customer");
        const Json customer = c.is_object() ? c : Json::object();
        InvoiceDebtor d;
        d.id = customerId;
        d.name = formatters::asString(json::field(customer, "name"));
        if (d.name.isEmpty()) d.name = formatters::asString(json::field(tx, "customer_name"));
        const QString phone = formatters::asString(json::field(customer, "phone"));
        if (!phone.isEmpty()) d.phone = phone;
        st.debtor = d;
        st.method = QStringLiteral("account");
        double paid = 0;
        for (const Json* p : payments) paid += decimalOf(json::field(*p, "amount"));
        st.paidNow = Fmt::trimNum(paid);
    } else {
        // Otherwise the first payment's method is kept when it is cash, card or bank transfer. Any
        // other method, or no payment at all, becomes cash, and paid now is 0.
        const QString first = payments.empty() ? QString() : formatters::asString(json::field(*payments.front(), "method"));
        st.method = (first == QStringLiteral("cash") || first == QStringLiteral("card") || first == QStringLiteral("bank_transfer"))
                        ? first
                        : QStringLiteral("cash");
        st.paidNow = QStringLiteral("0");
    }
    return st;
}

Totals totalsOf(const std::vector<PosEditLine>& lines, double typedDiscount) {
    // The checkout's formula: one way of allocating the tax and rounding in the program.
    checkout::Input in;
    for (const PosEditLine& l : lines) in.lines.push_back({l.unitPrice, static_cast<double>(l.quantity), l.taxRate});
    in.discount = typedDiscount;
    const checkout::Figures f = checkout::compute(in);
    return {f.subtotal, f.discount, f.tax, f.total};
}

// For example, 12.5 gives 12.5, while -3, non-numeric text or a non-finite parse each give 0.
double amountOf(const QString& text) {
    const double v = formatters::parseTypedNumber(text.trimmed()).value_or(0);
    return std::isfinite(v) && v > 0 ? v : 0;
}

QString methodLabel(const QString& method) {
    if (method == QStringLiteral("card")) return QStringLiteral("بطاقة");
    if (method == QStringLiteral("bank_transfer")) return QStringLiteral("تحويل");
    return QStringLiteral("نقدي");
}

// On account, the note gives the remainder, never below 0: a total of 80 with 30 paid gives 50.
// For other methods, a former debt comes first; after that, the difference from the old total
// decides, and a difference inside kPayTolerance counts as the same amount.
Note noteOf(const QString& method, double total, double oldTotal, double paidNow, bool hadDebtor,
            const QString& currency) {
    if (method == QStringLiteral("account")) {
        QString text = QStringLiteral("يبقى عليه ") + Fmt::money(std::max(0.0, total - paidNow), currency);
        if (hadDebtor) text += QStringLiteral(" — ويُلغى الدين القديم لهذه الفاتورة");
        return {text, NoteTone::Info};
    }
    if (hadDebtor)
        return {QStringLiteral("يُزال الدين القديم لهذه الفاتورة، وتصبح الفاتورة مدفوعة ") + methodLabel(method) +
                    QLatin1Char('.'),
                NoteTone::Info};
    const double diff = total - oldTotal;
    if (diff >= checkout::kPayTolerance)
        return {QStringLiteral("يدفع لك الزبون ") + Fmt::money(diff, currency) + QStringLiteral(" إضافية."), NoteTone::Due};
    if (diff <= -checkout::kPayTolerance)
        return {QStringLiteral("أعد للزبون ") + Fmt::money(-diff, currency) + QLatin1Char('.'), NoteTone::Due};
    return {QStringLiteral("المبلغ نفسه — لا شيء تحصّله أو تعيده."), NoteTone::Same};
}

// On account, a save needs a non-blank debtor name and a paid amount no greater than the total
// plus tolerance. Any other method needs only a positive total.
std::optional<QString> blockerOf(const QString& method, double total, double paidNow,
                                 const std::optional<QString>& debtorName) {
    if (method == QStringLiteral("account")) {
        if (!debtorName || debtorName->trimmed().isEmpty()) return kNoDebtor;
        // A hair of binary noise above the tolerance is still the tolerance the cashier typed.
        if (paidNow > total + checkout::kPayTolerance + 1e-9) return kOverpaid;
        return std::nullopt;
    }
    if (total <= 0) return kZeroTotal;
    return std::nullopt;
}

// An API error with a status code shows the server's message, and one without a status is taken as
// no connection. Any other failure is worded by async::describe.
QString saveErrorOf(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException& e) {
        return e.statusCode ? e.message : kNoInternet;
    } catch (...) {
        return async::describe(failure);
    }
}

}  // namespace correction
