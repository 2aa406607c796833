/*
 * Turns a receipt and a shift count into label/value rows with a tone, formatting every amount
 * through Fmt so the views only lay the rows out. receiptRows appends rows in a fixed order
 * (items, total, second-currency total, tenders, change, credit) and skips any block whose data is
 * absent. shiftDifference and queueTimeLabel are independent helpers that each give a single
 * value.
 */
#include "models/counter_lines.h"

#include <cmath>

#include "core/formatters.h"
#include "models/currency_config.h"

namespace counter_lines {

std::vector<Row> receiptRows(const PosReceipt& r, const QString& storeCurrency) {
    // An absent or empty receipt currency falls back to the store currency for every row that is
    // not tied to a tender or to the change currency.
    const QString currency = r.currency && !r.currency->isEmpty() ? *r.currency : storeCurrency;
    std::vector<Row> rows;
    for (const PosReceiptItem& item : r.items) {
        rows.push_back({item.name + QStringLiteral(" ×") + Fmt::number(static_cast<double>(item.qty)),
                        Fmt::money(item.total, currency)});
    }
    // The total row is bold and carries a divider so it separates from the item rows above it.
    rows.push_back({QStringLiteral("الإجمالي"), Fmt::money(r.total, currency), Tone::Bold, true});

    // A temporary configuration whose base is the receipt currency lets fromBase convert the
    // total. For a base other than USD the total is divided by the rate, and for a USD base it is
    // multiplied.
    if (r.fxCurrency && r.fxRate) {
        PosCurrencyConfig c;
        c.enabled = true;
        c.base = currency;
        c.alt = *r.fxCurrency;
        c.local = currency == QLatin1String("USD") ? *r.fxCurrency : currency;
        c.rate = *r.fxRate;
        rows.push_back({QStringLiteral("بـ") + Fmt::currencySymbol(*r.fxCurrency) + QStringLiteral(" (1$ = ") +
                            Fmt::trimNum(*r.fxRate) + QLatin1Char(')'),
                        Fmt::money(c.fromBase(*r.fxCurrency, r.total), *r.fxCurrency)});
    }
    // Each tender gets its own row in the currency it was paid in, unconverted.
    for (const TenderedAmount& t : r.tenders) {
        rows.push_back({QStringLiteral("المدفوع ") + Fmt::currencySymbol(t.currency), Fmt::money(t.amount, t.currency)});
    }
    const double change = r.change.value_or(0);
    if (change > 0) {
        // The change shows in the currency it was handed back in only when both that currency and
        // that amount are recorded; otherwise it is the change in the receipt currency.
        const QString value = r.changeCurrency && r.changeTendered ? Fmt::money(*r.changeTendered, *r.changeCurrency)
                                                                   : Fmt::money(change, currency);
        rows.push_back({QStringLiteral("الباقي للزبون"), value, Tone::Success});
    }
    // The credit block appears only for a positive credit amount; the paid and balance rows inside
    // it are added only when present.
    if (r.creditAmount > 0) {
        const double paid = r.paid.value_or(0);
        if (paid > 0) rows.push_back({QStringLiteral("المدفوع"), Fmt::money(paid, currency)});
        const QString who = r.customerName && !r.customerName->isEmpty() ? *r.customerName : QStringLiteral("الزبون");
        rows.push_back({QStringLiteral("على حساب ") + who, Fmt::money(r.creditAmount, currency), Tone::Warning});
        if (r.balance) rows.push_back({QStringLiteral("رصيده الكلّي"), Fmt::money(*r.balance, currency)});
    }
    return rows;
}

Difference shiftDifference(double counted, double expected, const QString& currency) {
    const double d = counted - expected;
    // Differences under one cent count as a match, so 100.004 counted against 100 matches. 95
    // against 100 gives a shortfall of 5 in the danger tone.
    if (std::fabs(d) < 0.01) return {QStringLiteral("مطابق ✓"), Tone::Success};
    if (d > 0) return {QStringLiteral("زيادة ") + Fmt::money(d, currency), Tone::Warning};
    return {QStringLiteral("عجز ") + Fmt::money(std::fabs(d), currency), Tone::Danger};
}

QString queueTimeLabel(const QString& iso) {
    QDateTime t = QDateTime::fromString(iso.trimmed(), Qt::ISODateWithMs);
    // Text with milliseconds is tried first, then plain ISO; text that parses as neither gives an
    // empty label.
    if (!t.isValid()) t = QDateTime::fromString(iso.trimmed(), Qt::ISODate);
    if (!t.isValid()) return {};
    t = t.toLocalTime();
    return t.toString(QStringLiteral("HH:mm")) + QStringLiteral(" · ") + t.toString(QStringLiteral("yyyy/MM/dd"));
}

}  // namespace counter_lines
