/*
 * Turns numbers, JSON values and dates into the text screens show, and typed text back into
 * numbers. Real amounts go through formatReal, which rounds the decimal text from to_chars, groups
 * thousands with commas and puts a minus with a left-to-right mark in front; whole amounts go
 * through formatWhole. plainDouble gives the shortest round-trip text used by asString and
 * trimNum. tryDate parses ISO-like strings into local time, and the Fmt date functions write them
 * with fixed month names and a 12-hour clock. timeAgo reads app_clock, so tests control "now".
 */
#include "core/formatters.h"

#include <QRegularExpression>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "core/clock.h"

namespace {

// Symbols of the Arabic locale with Latin digits. Written out here because the
// platform's "ar" data switches to Arabic-Indic digits, which the app never shows.
const QString kMinus = QStringLiteral("\u200E-");
const QString kInfinity = QStringLiteral("∞");
const QString kNaN = QStringLiteral("ليس رقمًا");

// Fraction digits of the three shared number patterns ("#,##0.###" and its variants).
struct Pattern {
    int minFraction;
    int maxFraction;
};
// kMoney0 rounds to a whole number (2.5 shows "3"); kMoney2 always shows two digits (3.1 shows
// "3.10").
constexpr Pattern kMoney0{0, 0};
constexpr Pattern kMoney2{2, 2};
// The plain "#,##0.###" pattern is only ever given whole numbers, so it shares kMoney0.

const std::array<QString, 12>& monthNames() {
    // Indexed by month minus one in shortDate, so a valid date's months 1 to 12 map to entries 0
    // to 11.
    static const std::array<QString, 12> names{
        QStringLiteral("يناير"),  QStringLiteral("فبراير"), QStringLiteral("مارس"),
        QStringLiteral("أبريل"),  QStringLiteral("مايو"),   QStringLiteral("يونيو"),
        QStringLiteral("يوليو"),  QStringLiteral("أغسطس"),  QStringLiteral("سبتمبر"),
        QStringLiteral("أكتوبر"), QStringLiteral("نوفمبر"), QStringLiteral("ديسمبر")};
    return names;
}

// Converts a real number to a whole one, truncated toward zero, without the
// undefined behaviour of casting NaN or an out-of-range value.
int64_t truncToInt(double d) {
    // 9.2233720368547758e18 is 2^63, the first double outside int64. At or beyond it in either
    // direction the value is clamped instead of cast, and NaN becomes 0.
    if (std::isnan(d)) return 0;
    if (d >= 9.2233720368547758e18) return std::numeric_limits<int64_t>::max();
    if (d <= -9.2233720368547758e18) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(std::trunc(d));
}

// Expects digits only. A comma goes before each digit that has a multiple of three digits after
// it: "1234567" has n = 7, so commas go before i = 1 and i = 4, giving "1,234,567".
QString groupThousands(const std::string& digits) {
    QString out;
    out.reserve(static_cast<qsizetype>(digits.size() + digits.size() / 3));
    const size_t n = digits.size();
    for (size_t i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out += QLatin1Char(',');
        out += QLatin1Char(digits[i]);
    }
    return out;
}

// For the smallest int64, 0 minus its unsigned cast gives 9223372036854775808, which a signed
// negation could not hold.
QString formatWhole(int64_t v) {
    // The magnitude as unsigned, so that the smallest int64 has one too.
    const uint64_t mag = v < 0 ? uint64_t{0} - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    const QString body = groupThousands(std::to_string(mag));
    return v < 0 ? kMinus + body : body;
}

// Rounds the decimal text of a real number rather than the binary value, so an
// amount typed as 2.675 shows as 2.68: halves go away from zero.
QString formatReal(double v, Pattern p) {
    if (std::isnan(v)) return kNaN;
    if (std::isinf(v)) return v < 0 ? kMinus + kInfinity : kInfinity;

    // to_chars in fixed form without a precision writes the shortest digits that read back to the
    // value, so 2.675 arrives as "2.675" rather than its longer binary expansion; that is what
    // makes the later rounding decimal.
    std::array<char, 400> buf{};  // the longest fixed form of a double is about 330
    const auto res =
        std::to_chars(buf.data(), buf.data() + buf.size(), std::fabs(v), std::chars_format::fixed);
    const std::string text(buf.data(), res.ptr);
    const size_t dot = text.find('.');
    std::string whole = dot == std::string::npos ? text : text.substr(0, dot);
    std::string frac = dot == std::string::npos ? std::string() : text.substr(dot + 1);

    // Only the first dropped digit decides, and it works on the magnitude, so halves round away
    // from zero. The carry runs through whole and fraction together: 9.995 with two digits gives
    // frac "99", all "999" becomes "000", a leading 1 is inserted, and the result is whole "10",
    // frac "00", shown as "10.00".
    if (frac.size() > static_cast<size_t>(p.maxFraction)) {
        const bool up = frac[static_cast<size_t>(p.maxFraction)] >= '5';
        frac.resize(static_cast<size_t>(p.maxFraction));
        if (up) {
            std::string all = whole + frac;
            int i = static_cast<int>(all.size()) - 1;
            while (i >= 0 && all[static_cast<size_t>(i)] == '9')
                all[static_cast<size_t>(i--)] = '0';
            if (i >= 0)
                ++all[static_cast<size_t>(i)];
            else
                all.insert(all.begin(), '1');
            whole = all.substr(0, all.size() - frac.size());
            frac = all.substr(all.size() - frac.size());
        }
    }
    while (frac.size() > static_cast<size_t>(p.minFraction) && frac.back() == '0') frac.pop_back();
    while (frac.size() < static_cast<size_t>(p.minFraction)) frac.push_back('0');

    QString body = groupThousands(whole);
    if (!frac.empty())
        body += QLatin1Char('.') + QString::fromLatin1(frac.data(), qsizetype(frac.size()));

    // An amount that rounds to zero shows no sign ("-0" reads as a debt of nothing).
    const bool isZero = whole.find_first_not_of('0') == std::string::npos &&
                        frac.find_first_not_of('0') == std::string::npos;
    return v < 0 && !isZero ? kMinus + body : body;
}

// The plain text form of a real number: the shortest decimal that reads back to
// the same value, with ".0" on whole values, and an exponent only when |v| is
// below 1e-6 or from 1e21 on ("1e+21", "1.5e-7").
QString plainDouble(double v) {
    // Splits the shortest scientific form into digits and exponent, then places the point. 1234.5
    // gives "1.2345e+03", point 4, so "1234.5". 0.00012 gives point -3, so "0.00012". 100 gives
    // digits "1" and point 3, so "100.0". 1e21 keeps the exponent form "1e+21".
    if (std::isnan(v)) return QStringLiteral("NaN");
    if (std::isinf(v)) return v < 0 ? QStringLiteral("-Infinity") : QStringLiteral("Infinity");
    // Zero is answered first, keeping the sign of -0.0.
    if (v == 0) return std::signbit(v) ? QStringLiteral("-0.0") : QStringLiteral("0.0");

    std::array<char, 64> buf{};
    const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), std::fabs(v),
                                   std::chars_format::scientific);
    const std::string sci(buf.data(), res.ptr);  // "d.ddde+XX"
    const size_t e = sci.find('e');
    std::string digits;
    for (size_t i = 0; i < e; ++i)
        if (sci[i] != '.') digits.push_back(sci[i]);
    const int exponent = std::stoi(sci.substr(e + 1));
    const int len = static_cast<int>(digits.size());

    std::string out;
    if (exponent >= -6 && exponent < 21) {
        const int point = exponent + 1;  // digits before the decimal point
        if (point <= 0) {
            out = "0." + std::string(static_cast<size_t>(-point), '0') + digits;
        } else if (point >= len) {
            out = digits + std::string(static_cast<size_t>(point - len), '0') + ".0";
        } else {
            out = digits.substr(0, static_cast<size_t>(point)) + "." +
                  digits.substr(static_cast<size_t>(point));
        }
    } else {
        out = digits.substr(0, 1);
        if (len > 1) out += "." + digits.substr(1);
        out += exponent < 0 ? "e-" : "e+";
        out += std::to_string(std::abs(exponent));
    }
    if (v < 0) out.insert(out.begin(), '-');
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

// isfinite comes first because fmod of an infinity is NaN, which would compare false anyway but is
// kept out explicitly.
bool isWhole(double v) {
    return std::isfinite(v) && std::fmod(v, 1.0) == 0.0;
}

}  // namespace

namespace formatters {

// The unsigned case is tested before the signed one, so a large unsigned value keeps its own
// digits. Arrays and objects fall through to their serialized text.
QString asString(const Json& v) {
    if (v.is_null()) return {};
    if (v.is_string()) return QString::fromStdString(v.get_ref<const std::string&>());
    if (v.is_boolean()) return v.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    if (v.is_number_unsigned()) return QString::number(v.get<uint64_t>());
    if (v.is_number_integer()) return QString::number(v.get<int64_t>());
    if (v.is_number_float()) return plainDouble(v.get<double>());
    return QString::fromStdString(v.dump());
}

// Unsigned values above int64's maximum are clamped to it, and floats are truncated toward zero
// (-2.7 gives -2). Strings are tried as whole numbers first, then as reals: "12.9" gives 12. Any
// other text, and null or bool, gives 0.
int64_t asInt(const Json& v) {
    if (v.is_number_unsigned()) {
        const uint64_t u = v.get<uint64_t>();
        return u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())
                   ? std::numeric_limits<int64_t>::max()
                   : static_cast<int64_t>(u);
    }
    if (v.is_number_integer()) return v.get<int64_t>();
    if (v.is_number_float()) return truncToInt(v.get<double>());
    if (v.is_string()) {
        const QString s = QString::fromStdString(v.get_ref<const std::string&>()).trimmed();
        bool ok = false;
        const qlonglong i = s.toLongLong(&ok);
        if (ok) return i;
        const double d = s.toDouble(&ok);
        if (ok) return truncToInt(d);  // "NaN" gives 0, "Infinity" the largest value
        return 0;
    }
    return 0;
}

// Null, bool, arrays and unparsable strings all give 0.0.
double asDouble(const Json& v) {
    if (v.is_number()) return v.get<double>();
    if (v.is_string()) {
        bool ok = false;
        const double d =
            QString::fromStdString(v.get_ref<const std::string&>()).trimmed().toDouble(&ok);
        return ok ? d : 0.0;
    }
    return 0.0;
}

// Both Arabic-Indic digit ranges map onto '0' to '9', for example U+0663 becomes '3'. Every other
// character is kept.
QString toLatinDigits(const QString& text) {
    QString out = text;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        if (u >= 0x0660 && u <= 0x0669)
            c = QChar(u'0' + (u - 0x0660));
        else if (u >= 0x06F0 && u <= 0x06F9)
            c = QChar(u'0' + (u - 0x06F0));
    }
    return out;
}

// After normalizing, the shape allows an optional sign, then either correctly grouped thousands or
// plain digits, then an optional fraction. "1,234.5" gives 1234.5, ".5" gives 0.5 and "5." gives
// 5. "1,23", "1e5" and text too large for a finite double give nullopt.
std::optional<double> parseTypedNumber(const QString& text) {
    QString s = toLatinDigits(text);
    // Direction marks come along when a number is copied out of Arabic text.
    s.remove(QChar(0x200E)).remove(QChar(0x200F)).remove(QChar(0x061C));
    s.replace(QChar(0x066B), QLatin1Char('.'));  // Arabic decimal separator
    s.replace(QChar(0x066C), QLatin1Char(','));  // Arabic thousands separator
    s.replace(QChar(0x2212), QLatin1Char('-'));  // the typographic minus sign
    s = s.trimmed();

    static const QRegularExpression shape(
        QStringLiteral(R"(^([+-]?)(\d{1,3}(?:,\d{3})+|\d+)?(?:\.(\d*))?$)"));
    const auto m = shape.match(s);
    // Rejects input with neither whole nor fraction digits, such as "", "+" or ".".
    if (!m.hasMatch() || (m.capturedLength(2) == 0 && m.capturedLength(3) == 0))
        return std::nullopt;

    QString plain = m.captured(1) + m.captured(2).remove(QLatin1Char(','));
    if (m.capturedLength(3) > 0) plain += QLatin1Char('.') + m.captured(3);
    bool ok = false;
    const double d = plain.toDouble(&ok);
    if (!ok || !std::isfinite(d)) return std::nullopt;
    return d;
}

}  // namespace formatters

// ---------------------------------------------------------------------------

QString Fmt::currencySymbol(const QString& currency) {
    // Codes match exactly, case included. Any other code, an empty one too, is returned as given.
    if (currency == QLatin1String("SYP")) return QStringLiteral("ل.س");
    if (currency == QLatin1String("SAR")) return QStringLiteral("ر.س");
    if (currency == QLatin1String("AED")) return QStringLiteral("د.إ");
    if (currency == QLatin1String("USD")) return QStringLiteral("$");
    if (currency == QLatin1String("EUR")) return QStringLiteral("€");
    if (currency == QLatin1String("TRY")) return QStringLiteral("₺");
    return currency;  // unknown codes show as themselves; none shows nothing
}

int Fmt::decimalsFor(const QString& currency) {
    return currency == QLatin1String("SYP") ? 0 : 2;
}

QString Fmt::money(double amount, const QString& currency) {
    // SYP amounts and whole amounts show no fraction. Others always show two digits: 12.5 USD
    // gives "12.50 $". The whole test runs on the unrounded value, so 12.001 gives "12.00 $".
    const Pattern p = decimalsFor(currency) == 0 || isWhole(amount) ? kMoney0 : kMoney2;
    return formatReal(amount, p) + QLatin1Char(' ') + currencySymbol(currency);
}

QString Fmt::money(int64_t amount, const QString& currency) {
    return formatWhole(amount) + QLatin1Char(' ') + currencySymbol(currency);
}

QString Fmt::number(double n) {
    return formatReal(n, kMoney0);
}

QString Fmt::number(int64_t n) {
    return formatWhole(n);
}

// 1 and 2 return their own word with no digits. Otherwise the number is followed by `few` for 0 or
// a last two digits of 3 to 10, and by `many` for the rest: 5 gives few, 11 and 102 give many.
QString Fmt::count(int64_t n, const QString& one, const QString& two, const QString& few,
                   const QString& many) {
    if (n == 1) return one;
    if (n == 2) return two;
    // C++ % keeps the sign of n, so 100 is added before the second %: -3 gives 97.
    const int64_t r = ((n % 100) + 100) % 100;
    return number(n) + QLatin1Char(' ') + (n == 0 || (r >= 3 && r <= 10) ? few : many);
}

// -0.0 equals 0, so both zeros give "0". Whole values lose plainDouble's ".0": 3.0 gives "3",
// while 1e21 stays "1e+21".
QString Fmt::trimNum(double n) {
    if (n == 0) return QStringLiteral("0");
    QString s = plainDouble(n);
    if (s.endsWith(QLatin1String(".0"))) s.chop(2);
    return s;
}

QString Fmt::trimNum(int64_t n) {
    return QString::number(n);
}

// Integer division truncates, so 90 minutes reads as one hour and anything up to 23h59m stays in
// hours. A time in the future gives negative minutes and so "now". Days 1 to 29 use count; 30 or
// more show the short date.
QString Fmt::timeAgo(const QDateTime& t) {
    if (!t.isValid()) return {};
    const int64_t ms = t.msecsTo(app_clock::now());
    const int64_t minutes = ms / 60'000;
    const int64_t hours = ms / 3'600'000;
    const int64_t days = ms / 86'400'000;
    if (minutes < 1) return QStringLiteral("الآن");
    if (minutes < 60) return QStringLiteral("منذ ") + number(minutes) + QStringLiteral(" د");
    if (hours <= 23) return QStringLiteral("منذ ") + number(hours) + QStringLiteral(" س");
    if (days > 29) return shortDate(t);
    return QStringLiteral("منذ ") + count(days, QStringLiteral("يوم"), QStringLiteral("يومين"),
                                          QStringLiteral("أيام"), QStringLiteral("يومًا"));
}

// The day without padding followed by the month name; no year.
QString Fmt::shortDate(const QDateTime& t) {
    if (!t.isValid()) return {};
    const QDate d = t.date();
    return QString::number(d.day()) + QLatin1Char(' ') + monthNames()[size_t(d.month() - 1)];
}

// Hours 0 and 12 both show as 12, and the marker depends on hour < 12. 00:05 gives 12:05 with the
// morning marker, 13:40 gives 1:40 with the evening one.
QString Fmt::dateTime(const QDateTime& t) {
    if (!t.isValid()) return {};
    const QTime tm = t.time();
    const int h12 = tm.hour() % 12 == 0 ? 12 : tm.hour() % 12;
    return shortDate(t) + QLatin1Char(' ') + QString::number(t.date().year()) +
           QStringLiteral(" - ") + QString::number(h12) + QLatin1Char(':') +
           QStringLiteral("%1").arg(tm.minute(), 2, 10, QLatin1Char('0')) + QLatin1Char(' ') +
           (tm.hour() < 12 ? QStringLiteral("ص") : QStringLiteral("م"));
}

QString Fmt::ymd(const QDateTime& t) {
    if (!t.isValid()) return {};
    const QDate d = t.date();
    return QStringLiteral("%1-%2-%3")
        .arg(d.year(), 4, 10, QLatin1Char('0'))
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.day(), 2, 10, QLatin1Char('0'));
}

// Accepts a date alone, or a date with a time after "T" or a space, with optional seconds, an
// optional fraction after "." or ",", and an optional zone: "Z" or a signed hh, hh:mm or hhmm
// offset. A zone is only read after a time. Zoned values are converted to local time; values
// without a zone are taken as local.
std::optional<QDateTime> Fmt::tryDate(const Json& v) {
    if (!v.is_string()) return std::nullopt;
    const QString s = QString::fromStdString(v.get_ref<const std::string&>());
    if (s.isEmpty()) return std::nullopt;

    static const QRegularExpression iso(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2})(?:[.,](\d+))?)?)"
        R"(\s?(?:([Zz])|([+-])(\d{2})(?::?(\d{2}))?)?)?$)"));
    const auto m = iso.match(s);
    if (!m.hasMatch()) return std::nullopt;

    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid()) return std::nullopt;
    QTime time(0, 0);
    if (m.capturedLength(4) > 0) {
        // QDateTime keeps milliseconds; finer digits are dropped.
        const int ms = m.capturedLength(7) > 0
                           ? m.captured(7).left(3).leftJustified(3, QLatin1Char('0')).toInt()
                           : 0;
        time = QTime(m.captured(4).toInt(), m.captured(5).toInt(),
                     m.capturedLength(6) > 0 ? m.captured(6).toInt() : 0, ms);
        if (!time.isValid()) return std::nullopt;
    }

    if (m.capturedLength(8) > 0) return QDateTime(date, time, Qt::UTC).toLocalTime();
    if (m.capturedLength(9) > 0) {
        const int oh = m.captured(10).toInt();
        const int om = m.capturedLength(11) > 0 ? m.captured(11).toInt() : 0;
        // "2024-03-05T10:00+02:00" has offset 7200 seconds, so it is 08:00 UTC before the
        // conversion to local time. Offsets beyond 23:59 are refused.
        if (oh > 23 || om > 59) return std::nullopt;
        const int offset = (oh * 3600 + om * 60) * (m.captured(9) == QLatin1String("-") ? -1 : 1);
        return QDateTime(date, time, Qt::OffsetFromUTC, offset).toLocalTime();
    }
    const QDateTime local(date, time);
    // A local date and time that QDateTime rejects gives nullopt instead of an invalid value.
    if (!local.isValid()) return std::nullopt;
    return local;
}
