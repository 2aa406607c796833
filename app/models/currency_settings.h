#pragma once

#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <vector>

#include "core/json.h"

// The currencies a store may price in or accept, with their Arabic names and symbols, and
// the sentence that writes an exchange rate. Codes are compared exactly (case-sensitive).
namespace currency_settings {

struct CurrencyRow {
    const char* code;
    const char* name;
    const char* symbol;
    bool arab;
};

// 37 rows, Arab currencies first; the display order everywhere.
const std::vector<CurrencyRow>& currencyTable();

// The symbol of the row with that code, else the code itself (a symbol such as "kr" is
// shared by several rows, so only a code identifies one).
QString currencySymbol(const QString& code);
// The Arabic name of the row with that code, else the code itself.
QString currencyName(const QString& code);
bool currencyKnown(const QString& code);
bool currencyIsArab(const QString& code);

struct ChoiceItem {
    QString value;
    QString label;
};
// One drop-down item per row: the code, labelled "name (symbol)".
std::vector<ChoiceItem> currencyItems();
// The same, and the current code at the end when it is not in the table, so a store whose
// currency is unknown here keeps it.
std::vector<ChoiceItem> currencyItemsWith(const QString& current);

// "1 a = N b" (the sentence turned round when rate is below 1). Empty for a rate of 0 or
// less, or one that is not finite: there is nothing sensible to say then.
QString describeRate(const QString& a, const QString& b, double rate);

// The local currency of the store's dollar rate: "TRY" for a TRY store, the chosen pair
// for a USD store, "SYP" otherwise.
QString fxLocal(const QString& storeCurrency, const QString& pair);

}  // namespace currency_settings

// The currencies customers may see and pay in besides the store's own, the merchant's own
// rates (units per US dollar, every one above 0) and the margin added to market rates.
struct FxConfig {
    QStringList currencies;
    std::map<QString, double> manual;
    double markup = 0;

    // From the settings record's "currencies", "fx_manual_rates" and "fx_markup_percent".
    // Throws DecodeError when "currencies" is there but is not a list.
    static FxConfig fromRecord(const Json& record);

    FxConfig withCurrencies(QStringList codes) const;
    FxConfig withManual(std::map<QString, double> rates) const;
    FxConfig withMarkup(double percent) const;

    bool operator==(const FxConfig&) const = default;
};

// What the accepted-currencies editor does with what is typed and chosen.
namespace accepted_currencies {

inline constexpr int kMaxAccepted = 12;

// The accepted codes without the store currency, in order.
QStringList accepted(const FxConfig& value, const QString& storeCurrency);
// The codes that get a rate field: the store currency, then the accepted ones, each once,
// never "USD" (a rate is units of the currency per US dollar).
QStringList rateCodes(const FxConfig& value, const QString& storeCurrency);
// The margin typed: empty or not a number counts 0; bounded to 0..10.
double markupFrom(const QString& typed);
// The rates with the typed rate of `code`: a number above 0 is kept, anything else drops it.
std::map<QString, double> manualWith(const std::map<QString, double>& manual, const QString& code,
                                     const QString& typed);
// The table's codes that may still be added, in table order.
QStringList addable(const FxConfig& value, const QString& storeCurrency);
// The shortest text of a number, without a trailing ".0".
QString numText(double n);

}  // namespace accepted_currencies
