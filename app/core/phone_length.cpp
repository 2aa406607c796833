/*
 * Checks a phone number's digit count against a range per calling code and, when the count falls
 * outside it, builds an Arabic message for the field. Both inputs are first reduced to ASCII
 * digits, and the number's leading zeros are dropped before counting. Codes missing from the table
 * fall back to a loose check of 6 to 15 digits on the whole number.
 */
#include "core/phone_length.h"

#include <QHash>

#include "core/formatters.h"

namespace phone_length {

namespace {

// Inclusive bounds on the national digit count.
struct Range {
    int min;
    int max;
};

// National digits (without leading zeros) allowed per calling code.
const QHash<QString, Range>& lengths() {
    static const QHash<QString, Range> table{
        {QStringLiteral("963"), {9, 9}},   {QStringLiteral("90"), {10, 10}},
        {QStringLiteral("961"), {7, 8}},   {QStringLiteral("962"), {9, 9}},
        {QStringLiteral("964"), {10, 10}}, {QStringLiteral("966"), {9, 9}},
        {QStringLiteral("971"), {9, 9}},   {QStringLiteral("965"), {8, 8}},
        {QStringLiteral("973"), {8, 8}},   {QStringLiteral("974"), {8, 8}},
        {QStringLiteral("968"), {8, 8}},   {QStringLiteral("970"), {9, 9}},
        {QStringLiteral("967"), {9, 9}},   {QStringLiteral("20"), {10, 10}},
        {QStringLiteral("218"), {9, 9}},   {QStringLiteral("249"), {9, 9}},
        {QStringLiteral("212"), {9, 9}},   {QStringLiteral("216"), {8, 8}},
        {QStringLiteral("213"), {9, 9}},   {QStringLiteral("49"), {10, 11}},
        {QStringLiteral("33"), {9, 9}},    {QStringLiteral("31"), {9, 9}},
        {QStringLiteral("46"), {9, 9}},    {QStringLiteral("45"), {8, 8}},
        {QStringLiteral("43"), {10, 13}},  {QStringLiteral("32"), {9, 9}},
        {QStringLiteral("44"), {10, 10}},  {QStringLiteral("1"), {10, 10}},
        {QStringLiteral("61"), {9, 9}},    {QStringLiteral("7"), {10, 10}},
        {QStringLiteral("380"), {9, 9}},   {QStringLiteral("60"), {9, 10}},
        {QStringLiteral("84"), {9, 9}},    {QStringLiteral("92"), {10, 10}},
        {QStringLiteral("91"), {10, 10}},  {QStringLiteral("47"), {8, 8}},
        {QStringLiteral("41"), {9, 9}},    {QStringLiteral("357"), {8, 8}},
        {QStringLiteral("30"), {10, 10}},  {QStringLiteral("34"), {9, 9}},
        {QStringLiteral("39"), {9, 10}},   {QStringLiteral("98"), {10, 10}},
    };
    return table;
}

// Converts other digit scripts to Latin through formatters, then drops every non-digit, so "+963
// 9" gives "9639".
QString digitsOnly(const QString& text) {
    QString out;
    for (const QChar c : formatters::toLatinDigits(text))
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) out += c;
    return out;
}

}  // namespace

std::optional<QString> phoneLengthError(const QString& code, const QString& number) {
    const QString digits = digitsOnly(number);
    if (digits.isEmpty()) return std::nullopt;

    const QString cc = digitsOnly(code);
    // Counts the leading zeros: "0912345678" has one, so n is 9.
    qsizetype zeros = 0;
    while (zeros < digits.size() && digits[zeros] == QLatin1Char('0')) ++zeros;
    const qsizetype n = digits.size() - zeros;

    const auto it = lengths().constFind(cc);
    if (it == lengths().constEnd()) {
        // Unknown code: here the raw digit count, zeros included, must lie between 6 and 15.
        if (digits.size() < 6 || digits.size() > 15)
            return QStringLiteral("رقم جوال غير صالح — تأكّد من رمز البلد والرقم كامل.");
        return std::nullopt;
    }
    if (n >= it->min && n <= it->max) return std::nullopt;

    // Code 963 gets its own wording, which adds the leading zero back into the count: 8 national
    // digits are reported as 9.
    if (cc == QLatin1String("963")) {
        // The message shows the 10-digit form with its zero, so the count includes one.
        return QStringLiteral("رقم الموبايل السوري لازم يكون 10 خانات متل 09XXXXXXXX — كتبت ") +
               QString::number(n + 1) + QLatin1Char('.');
    }
    // A fixed range prints one number; a span such as 7 to 8 prints both numbers with a connecting
    // word between them.
    const QString allowed = it->min == it->max ? QString::number(it->min)
                                               : QString::number(it->min) + QStringLiteral(" أو ") +
                                                     QString::number(it->max);
    // The generic message reports n, the count without leading zeros, and cc, the code as digits.
    return QStringLiteral("رقم الموبايل لازم يكون ") + allowed +
           QStringLiteral(" خانات (بلا الصفر الأول) لرمز +") + cc + QStringLiteral(" — كتبت ") +
           QString::number(n) + QLatin1Char('.');
}

}  // namespace phone_length
