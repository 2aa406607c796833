/*
 * Supplies the static currency table with its Arabic names and symbols, lookups by exact code,
 * drop-down items and the exchange-rate sentence. It also holds the FxConfig record and the rules
 * of the accepted-currencies editor. FxConfig is decoded from the settings record and then edited
 * through its with-methods, each returning a changed copy. accepted_currencies turns typed text
 * into rates, margins and lists of codes. Codes outside the table still pass through, since
 * lookups fall back to the code itself.
 */
#include "models/currency_settings.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

#include "core/formatters.h"
#include "models/decode_error.h"

namespace currency_settings {

const std::vector<CurrencyRow>& currencyTable() {
    // Each row holds the code, the Arabic name, the symbol as a UTF-8 literal and whether the
    // currency is Arab; all Arab rows come before the rest.
    static const std::vector<CurrencyRow> rows = {
        {"SYP", "ليرة سورية", "ل.س", true},       {"SAR", "ريال سعودي", "ر.س", true},
        {"AED", "درهم إماراتي", "د.إ", true},     {"KWD", "دينار كويتي", "د.ك", true},
        {"QAR", "ريال قطري", "ر.ق", true},        {"BHD", "دينار بحريني", "د.ب", true},
        {"OMR", "ريال عماني", "ر.ع", true},       {"JOD", "دينار أردني", "د.أ", true},
        {"LBP", "ليرة لبنانية", "ل.ل", true},     {"IQD", "دينار عراقي", "د.ع", true},
        {"EGP", "جنيه مصري", "ج.م", true},        {"YER", "ريال يمني", "ر.ي", true},
        {"SDG", "جنيه سوداني", "ج.س", true},      {"LYD", "دينار ليبي", "د.ل", true},
        {"TND", "دينار تونسي", "د.ت", true},      {"DZD", "دينار جزائري", "د.ج", true},
        {"MAD", "درهم مغربي", "د.م", true},       {"MRU", "أوقية موريتانية", "أ.م", true},
        {"SOS", "شلن صومالي", "ش.ص", true},       {"DJF", "فرنك جيبوتي", "ف.ج", true},
        {"KMF", "فرنك قمري", "ف.ق", true},        {"USD", "دولار أمريكي", "$", false},
        {"EUR", "يورو", "€", false},              {"TRY", "ليرة تركية", "₺", false},
        {"GBP", "جنيه إسترليني", "£", false},     {"CAD", "دولار كندي", "C$", false},
        {"AUD", "دولار أسترالي", "A$", false},    {"CHF", "فرنك سويسري", "CHF", false},
        {"SEK", "كرونة سويدية", "kr", false},     {"NOK", "كرونة نرويجية", "kr", false},
        {"DKK", "كرونة دنماركية", "kr", false},   {"JPY", "ين ياباني", "¥", false},
        {"CNY", "يوان صيني", "CN¥", false},       {"INR", "روبية هندية", "₹", false},
        {"RUB", "روبل روسي", "₽", false},         {"MYR", "رينغيت ماليزي", "RM", false},
        {"ILS", "شيكل", "₪", false},
    };
    return rows;
}

namespace {

const CurrencyRow* rowOf(const QString& code) {
    // Linear search; the returned pointer points into the static table, so it never dangles.
    for (const CurrencyRow& row : currencyTable())
        if (code == QLatin1String(row.code)) return &row;
    return nullptr;
}

// Whole above 100, else 2 or 4 decimals with trailing zeros (and a bare point) dropped.
QString rateNumber(double x) {
    // Example: 13000.4 prints as "13000", 1.5 as "1.50" and then "1.5", 2 as "2.00" and then "2",
    // and 0.0125 keeps its four decimals.
    if (x >= 100) return QString::number(std::llround(x));
    QString text = QString::number(x, 'f', x >= 1 ? 2 : 4);
    static const QRegularExpression trailing(QStringLiteral("\\.?0+$"));
    if (text.contains(QLatin1Char('.'))) text.remove(trailing);
    return text;
}

}  // namespace

QString currencySymbol(const QString& code) {
    const CurrencyRow* row = rowOf(code);
    // The symbol text is UTF-8, so it is decoded as such; symbols like "₺" would break under
    // Latin-1.
    return row ? QString::fromUtf8(row->symbol) : code;
}

QString currencyName(const QString& code) {
    const CurrencyRow* row = rowOf(code);
    return row ? QString::fromUtf8(row->name) : code;
}

bool currencyKnown(const QString& code) { return rowOf(code) != nullptr; }

bool currencyIsArab(const QString& code) {
    const CurrencyRow* row = rowOf(code);
    return row && row->arab;
}

std::vector<ChoiceItem> currencyItems() {
    std::vector<ChoiceItem> items;
    for (const CurrencyRow& row : currencyTable()) {
        // Codes are plain ASCII, so Latin-1 decoding is enough for them, while the name and symbol
        // need UTF-8.
        items.push_back({QString::fromLatin1(row.code),
                         QString::fromUtf8(row.name) + QStringLiteral(" (") + QString::fromUtf8(row.symbol) +
                             QStringLiteral(")")});
    }
    return items;
}

std::vector<ChoiceItem> currencyItemsWith(const QString& current) {
    std::vector<ChoiceItem> items = currencyItems();
    // An empty current code adds nothing, and a known one is already listed, so no code appears
    // twice.
    if (!current.isEmpty() && !currencyKnown(current)) items.push_back({current, current});
    return items;
}

QString describeRate(const QString& a, const QString& b, double rate) {
    // A NaN fails both comparisons, which is why it is tested with isfinite rather than left to
    // rate <= 0.
    if (!std::isfinite(rate) || rate <= 0) return {};
    // A rate of 0.5 between a and b is turned round, so it reads "1 b = 2 a".
    if (rate >= 1) return QStringLiteral("1 ") + a + QStringLiteral(" = ") + rateNumber(rate) + QLatin1Char(' ') + b;
    return QStringLiteral("1 ") + b + QStringLiteral(" = ") + rateNumber(1 / rate) + QLatin1Char(' ') + a;
}

QString fxLocal(const QString& storeCurrency, const QString& pair) {
    // A TRY store uses TRY, a USD store uses the chosen pair, and every other store uses SYP.
    if (storeCurrency == QLatin1String("TRY")) return QStringLiteral("TRY");
    if (storeCurrency == QLatin1String("USD")) return pair;
    return QStringLiteral("SYP");
}

}  // namespace currency_settings

// ---------------------------------------------------------------- FxConfig

FxConfig FxConfig::fromRecord(const Json& record) {
    FxConfig out;
    const Json& list = json::field(record, "currencies");
    // An absent or null list leaves no currencies, and any other non-list value aborts decoding.
    if (!list.is_null() && !list.is_array()) throw DecodeError("settings: \"currencies\" is not a list");
    if (list.is_array())
        for (const Json& code : list) out.currencies << formatters::asString(code);
    const Json& rates = json::field(record, "fx_manual_rates");
    if (rates.is_object()) {
        for (auto it = rates.begin(); it != rates.end(); ++it) {
            bool ok = false;
            // Each rate is read as text and parsed. Unparsable, non-finite, zero or negative rates
            // are dropped rather than rejected, so every kept rate is above 0.
            const double rate = formatters::asString(it.value()).trimmed().toDouble(&ok);
            if (ok && std::isfinite(rate) && rate > 0) out.manual[QString::fromStdString(it.key())] = rate;
        }
    }
    bool ok = false;
    const double markup = formatters::asString(json::field(record, "fx_markup_percent")).trimmed().toDouble(&ok);
    // An unreadable or non-finite margin counts as 0. It is not bounded here, unlike in
    // markupFrom.
    out.markup = ok && std::isfinite(markup) ? markup : 0;
    return out;
}

FxConfig FxConfig::withCurrencies(QStringList codes) const {
    // Each with-method copies the whole configuration and replaces one field, so the original
    // stays untouched and an edited copy can be compared with it through operator==.
    FxConfig next = *this;
    next.currencies = std::move(codes);
    return next;
}

FxConfig FxConfig::withManual(std::map<QString, double> rates) const {
    FxConfig next = *this;
    next.manual = std::move(rates);
    return next;
}

FxConfig FxConfig::withMarkup(double percent) const {
    FxConfig next = *this;
    next.markup = percent;
    return next;
}

// ---------------------------------------------------------------- the editor's rules

namespace accepted_currencies {

QStringList accepted(const FxConfig& value, const QString& storeCurrency) {
    QStringList out;
    // Order is kept, and duplicates among the other codes are not removed.
    for (const QString& code : value.currencies)
        if (code != storeCurrency) out << code;
    return out;
}

QStringList rateCodes(const FxConfig& value, const QString& storeCurrency) {
    QStringList out;
    // Example: a store in SYP with currencies USD, TRY, SYP gives SYP, USD, TRY; USD is then
    // dropped, leaving SYP, TRY.
    const QStringList all = QStringList{storeCurrency} + accepted(value, storeCurrency);
    for (const QString& code : all)
        if (code != QLatin1String("USD") && !out.contains(code)) out << code;
    return out;
}

double markupFrom(const QString& typed) {
    const std::optional<double> n = formatters::parseTypedNumber(typed.trimmed());
    const double v = n.value_or(0);
    // "15" gives 10, while "-3" and "abc" give 0.
    return std::clamp(v, 0.0, 10.0);
}

std::map<QString, double> manualWith(const std::map<QString, double>& manual, const QString& code,
                                     const QString& typed) {
    std::map<QString, double> next = manual;
    const std::optional<double> n = formatters::parseTypedNumber(typed.trimmed());
    // "0", a negative number, empty text or unreadable text removes the code's rate instead of
    // storing it.
    if (n && *n > 0) next[code] = *n;
    else next.erase(code);
    return next;
}

QStringList addable(const FxConfig& value, const QString& storeCurrency) {
    const QStringList taken = accepted(value, storeCurrency);
    QStringList out;
    for (const currency_settings::CurrencyRow& row : currency_settings::currencyTable()) {
        const QString code = QString::fromLatin1(row.code);
        // Codes outside the table never appear here, even when they are among the accepted ones.
        if (code != storeCurrency && !taken.contains(code)) out << code;
    }
    return out;
}

QString numText(double n) { return Fmt::trimNum(n); }

}  // namespace accepted_currencies
