#pragma once

#include <QDateTime>
#include <QString>
#include <concepts>
#include <cstdint>
#include <optional>

#include "core/json.h"

// Lenient readers of loosely typed JSON values: a field that arrives as a number,
// as a numeric text or not at all reads the same way everywhere.
namespace formatters {

QString asString(const Json& v);
int64_t asInt(const Json& v);
double asDouble(const Json& v);

// A number as a user typed it into a field: Latin, Arabic-Indic or Persian digits,
// "." or the Arabic decimal separator "٫", an optional sign, and "," or "٬" only
// between proper groups of three ("١٬٥٠٠" and "1,500" are 1500, "1,5" is not a
// number). Surrounding blanks and direction marks are ignored. Anything else,
// including an empty text, gives none; the result is always finite.
[[nodiscard]] std::optional<double> parseTypedNumber(const QString& text);

// The text with Arabic-Indic and Persian digits replaced by "0" to "9".
[[nodiscard]] QString toLatinDigits(const QString& text);

}  // namespace formatters

// Arabic display text for amounts, counts and dates. Digits are always Latin,
// "," groups thousands and "." marks decimals; the minus sign carries a
// left-to-right mark so that it stays in front of the number inside Arabic text.
// A currency code is compared exactly; a null or empty code means none.
class Fmt {
  public:
    Fmt() = delete;

    // Amount, one blank and the currency symbol. "SYP" never shows decimals; every
    // other currency shows none for whole amounts and exactly two otherwise.
    static QString money(double amount, const QString& currency = {});
    static QString money(int64_t amount, const QString& currency = {});
    template <std::integral I>
    static QString money(I amount, const QString& currency = {}) {
        return money(static_cast<int64_t>(amount), currency);
    }

    static QString currencySymbol(const QString& currency);
    static int decimalsFor(const QString& currency);

    // Rounded to a whole number, halves away from zero, and grouped.
    static QString number(double n);
    static QString number(int64_t n);
    template <std::integral I>
    static QString number(I n) {
        return number(static_cast<int64_t>(n));
    }

    // Arabic plural: the one and two forms stand alone, otherwise the number and
    // the few form (0, and 3 to 10 modulo 100) or the many form.
    static QString count(int64_t n, const QString& one, const QString& two, const QString& few,
                         const QString& many);

    // Shortest decimal text of the number without a trailing ".0" (2.0 gives "2").
    static QString trimNum(double n);
    static QString trimNum(int64_t n);
    template <std::integral I>
    static QString trimNum(I n) {
        return trimNum(static_cast<int64_t>(n));
    }

    // "الآن", minutes, hours, days, or the short date after 29 days; against app_clock.
    static QString timeAgo(const QDateTime& t);
    static QString shortDate(const QDateTime& t);  // "5 مارس"
    static QString dateTime(const QDateTime& t);   // "5 مارس 2024 - 3:07 م"
    static QString ymd(const QDateTime& t);        // "2024-03-05", the form the API takes

    // A non-empty ISO-8601 text as local time; anything else gives none.
    static std::optional<QDateTime> tryDate(const Json& v);
};
