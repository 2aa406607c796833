/*
 * Turns a PurchaseOrder and what the merchant typed into what the purchase-order screens show and
 * accept. actionsFor and standingOf both rest on the order's own can-rules and remainingToPay, so
 * the buttons and the payment card's last row agree on which way money is owed. Typed amounts and
 * return prices both go through parseAmount. parseAmount converts Arabic-Indic digits and the
 * Arabic decimal separator, then checks the text's shape. ReturnPicks is built once from an
 * order's items, with each line capped by its returnable() figure. Callers then raise or lower its
 * counts by line id and read result().
 */
#include "models/purchase_rules.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

#include "core/formatters.h"
#include "models/purchasing.h"

namespace purchase_rules {

// The payment card is hidden only for a cancelled order, and both pay and refund need it. Refund
// shows exactly when remainingToPay is negative, meaning the order is overpaid. canPay needs that
// figure above 0, so pay and refund are never on together.
Actions actionsFor(const PurchaseOrder& order) {
    Actions a;
    a.send = order.canSend();
    a.receive = order.canReceive();
    a.giveBack = order.canReturn();
    a.cancel = order.canCancel();
    a.paymentCard = order.status != QLatin1String("cancelled");
    a.pay = a.paymentCard && order.canPay();
    a.refund = a.paymentCard && order.remainingToPay() < 0;
    return a;
}

// Flips the sign for an overpaid order so the amount is never negative. For example, a
// remainingToPay of -12.5 gives 12.5 with supplierOwes true. Exactly 0, including anything within
// the half-cent band that remainingToPay rounds away, takes the owed branch with amount 0.
Standing standingOf(const PurchaseOrder& order) {
    const double left = order.remainingToPay();
    if (left < 0) return {QStringLiteral("لك عند المورد"), -left, true};
    return {QStringLiteral("المتبقي للمورد"), left, false};
}

// An unknown method key comes back unchanged, so it shows as its raw text.
QString methodLabel(const QString& method) {
    if (method == QLatin1String("cash")) return QStringLiteral("نقداً");
    if (method == QLatin1String("card")) return QStringLiteral("بطاقة");
    if (method == QLatin1String("bank_transfer")) return QStringLiteral("حوالة بنكية");
    return method;
}

// The returned part is added only when at least one unit went back. A line with returnedQuantity
// 0, or a negative figure, shows only received out of ordered.
QString lineProgress(const PurchaseOrderItem& item) {
    QString line = QStringLiteral("مستلَم ") + Fmt::number(item.receivedQuantity) + QStringLiteral(" من ") +
                   Fmt::number(item.quantity);
    if (item.returnedQuantity >= 1) line += QStringLiteral(" · مرتجع ") + Fmt::number(item.returnedQuantity);
    return line;
}

// A limit of 250.0 gives "250" and 12.5 gives "12.50". A non-finite limit fails the first test and
// takes the two-decimal branch.
QString amountPrefill(double limit) {
    if (std::isfinite(limit) && limit == std::floor(limit)) return QString::number(limit, 'f', 0);
    return QString::number(limit, 'f', 2);
}

// Trimming and digit conversion run before the pattern, so " ١٢٫٥ " becomes "12.5" and matches.
// The pattern accepts "5.", ".5" and a leading sign. It rejects commas, inner spaces, exponents
// and empty text. The isfinite test drops any value too large for a double.
std::optional<double> parseAmount(const QString& text) {
    QString t = formatters::toLatinDigits(text.trimmed());
    t.replace(QChar(0x066B), QLatin1Char('.'));  // the Arabic decimal separator
    static const QRegularExpression shape(QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)$"));
    if (!shape.match(t).hasMatch()) return std::nullopt;
    bool ok = false;
    const double n = t.toDouble(&ok);
    if (!ok || !std::isfinite(n)) return std::nullopt;
    return n;
}

// Zero and negative amounts get the same message as unreadable text. The 0.009 allowance absorbs
// floating-point noise in the limit: against a limit of 100, 100.005 passes and 100.01 is
// rejected. The refund flag only picks which over-limit message is shown.
AmountCheck checkAmount(const QString& text, double limit, bool refund) {
    const std::optional<double> n = parseAmount(text);
    if (!n || *n <= 0) return {std::nullopt, QStringLiteral("أدخل مبلغاً صحيحاً")};
    if (*n > limit + 0.009)
        return {std::nullopt, refund ? QStringLiteral("المبلغ أكبر مما لك عند المورد")
                                     : QStringLiteral("المبلغ أكبر من المتبقي للمورد")};
    return {n, QString()};
}

// Limits are copied once here from each line's returnable(), so later changes to the items are not
// seen. maxOf stops at the first match, so with duplicate ids only the first limit counts.
ReturnPicks::ReturnPicks(const std::vector<PurchaseOrderItem>& lines) {
    for (const PurchaseOrderItem& line : lines) limits_.emplace_back(line.id, line.returnable());
}

// Linear search; a line never raised reads 0.
int64_t ReturnPicks::countOf(const QString& lineId) const {
    for (const auto& [id, n] : picked_)
        if (id == lineId) return n;
    return 0;
}

// An id that was not among the construction lines has a maximum of 0, so it can never be raised.
int64_t ReturnPicks::maxOf(const QString& lineId) const {
    for (const auto& [id, n] : limits_)
        if (id == lineId) return n;
    return 0;
}

bool ReturnPicks::canRaise(const QString& lineId) const { return countOf(lineId) < maxOf(lineId); }
bool ReturnPicks::canLower(const QString& lineId) const { return countOf(lineId) >= 1; }

// A line enters picked_ at the end, with 1, only on its first raise; this keeps result() in
// first-raised order. Lowering to 0 leaves the entry in place, so raising it again does not move
// it.
void ReturnPicks::raise(const QString& lineId) {
    if (!canRaise(lineId)) return;
    for (auto& [id, n] : picked_)
        if (id == lineId) {
            ++n;
            return;
        }
    picked_.emplace_back(lineId, 1);
}

// Never goes below 0 and never removes the entry; an unknown id is ignored.
void ReturnPicks::lower(const QString& lineId) {
    for (auto& [id, n] : picked_)
        if (id == lineId && n >= 1) --n;
}

int64_t ReturnPicks::total() const {
    int64_t sum = 0;
    for (const auto& [id, n] : picked_) sum += n;
    return sum;
}

// Entries lowered back to 0 are filtered out here rather than erased in lower(), so the order of
// the others stays stable.
std::vector<std::pair<QString, int64_t>> ReturnPicks::result() const {
    std::vector<std::pair<QString, int64_t>> out;
    for (const auto& entry : picked_)
        if (entry.second > 0) out.push_back(entry);
    return out;
}

// Same parsing as amounts but with no limit. Zero and negatives give none, so a caller only ever
// gets a positive price.
std::optional<double> returnPrice(const QString& text) {
    const std::optional<double> n = parseAmount(text);
    if (!n || *n <= 0) return std::nullopt;
    return n;
}

// Built on the first call; the vector's order is the order of the chips.
const std::vector<Settlement>& settlements() {
    static const std::vector<Settlement> all = {
        {"credit", "على حساب المورد", "تنقص القيمة مما له"},
        {"cash", "نقداً", "استلمت المبلغ نقداً"},
        {"bank_transfer", "حوالة بنكية", "استلمت المبلغ حوالة"},
        {"card", "بطاقة", "عاد المبلغ إلى البطاقة"},
    };
    return all;
}

// An unknown key gives an empty hint.
QString settlementHint(const QString& key) {
    for (const Settlement& s : settlements())
        if (key == QLatin1String(s.key)) return QString::fromUtf8(s.hint);
    return {};
}

// The comparison is exact: only "Default" or an empty variant drops the suffix, so "default" is
// still appended.
QString resultTitle(const QString& productName, const QString& variantName) {
    if (variantName.isEmpty() || variantName == QLatin1String("Default")) return productName;
    return productName + QStringLiteral(" — ") + variantName;
}

}  // namespace purchase_rules
