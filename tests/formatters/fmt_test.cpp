// Money, numbers, plurals, dates and the lenient JSON readers.

#include <gtest/gtest.h>

#include "formatters/qt_print.h"

#include <QDateTime>
#include <cmath>
#include <limits>

#include "core/clock.h"
#include "core/formatters.h"

namespace {

// Every negative result below is expected to start with this prefix: a left-to-right mark (U+200E)
// and then an ASCII minus, so the sign stays in front of the digits inside right-to-left text.
const QString kLrmMinus = QStringLiteral("\u200E-");

// One row of the money table: the amount, the currency code exactly as passed, and the whole
// string Fmt::money must return for them.
struct MoneyCase {
    double amount;
    QString currency;
    QString expected;
};

// The rows show two rules. Digits after the point depend on the code: SYP gets none and the other
// listed codes two. A whole amount shows no fraction at all (12 → "12 $"), but an amount with a
// fraction keeps the currency's digits even when rounding makes it whole (999.995 → "1,000.00 $").
// Codes are matched case by case: "syp" misses the table and is handled like an unknown code, with
// two digits and the code itself as the symbol.
TEST(FmtMoney, FollowsTheCurrencyTable) {
    const MoneyCase cases[] = {
        {1500, QStringLiteral("SYP"), QStringLiteral("1,500 ل.س")},
        {1500.4, QStringLiteral("SYP"), QStringLiteral("1,500 ل.س")},
        {1500.5, QStringLiteral("SYP"), QStringLiteral("1,501 ل.س")},
        {12, QStringLiteral("USD"), QStringLiteral("12 $")},
        {12.5, QStringLiteral("USD"), QStringLiteral("12.50 $")},
        {7.25, QStringLiteral("SAR"), QStringLiteral("7.25 ر.س")},
        {1234567.891, QStringLiteral("AED"), QStringLiteral("1,234,567.89 د.إ")},
        {9.5, QStringLiteral("EUR"), QStringLiteral("9.50 €")},
        {100, QStringLiteral("TRY"), QStringLiteral("100 ₺")},
        // Unknown, empty, absent and differently cased codes.
        {3, QStringLiteral("IQD"), QStringLiteral("3 IQD")},
        {5, QStringLiteral(""), QStringLiteral("5 ")},
        {5, QString(), QStringLiteral("5 ")},
        {12.5, QStringLiteral("syp"), QStringLiteral("12.50 syp")},
        {1500, QStringLiteral("syp"), QStringLiteral("1,500 syp")},
        // Halves go away from zero, judged on the decimal the amount was written as.
        {0.005, QStringLiteral("USD"), QStringLiteral("0.01 $")},
        {2.675, QStringLiteral("USD"), QStringLiteral("2.68 $")},
        {999.995, QStringLiteral("USD"), QStringLiteral("1,000.00 $")},
        {999999.5, QStringLiteral("SYP"), QStringLiteral("1,000,000 ل.س")},
        {0.1 + 0.2, QStringLiteral("USD"), QStringLiteral("0.30 $")},
        // Negative amounts keep the minus in front with a left-to-right mark.
        {-1500.5, QStringLiteral("SYP"), kLrmMinus + QStringLiteral("1,501 ل.س")},
        {-0.005, QStringLiteral("USD"), kLrmMinus + QStringLiteral("0.01 $")},
        {-12, QStringLiteral("USD"), kLrmMinus + QStringLiteral("12 $")},
        // Something that rounds to nothing is not shown as a negative zero.
        {-0.4, QStringLiteral("SYP"), QStringLiteral("0 ل.س")},
        {-0.0, QStringLiteral("USD"), QStringLiteral("0 $")},
        {1e20, QStringLiteral("SYP"), QStringLiteral("100,000,000,000,000,000,000 ل.س")},
    };
    // A failing row prints its amount and code, so the row can be found in the table.
    for (const auto& c : cases)
        EXPECT_EQ(Fmt::money(c.amount, c.currency), c.expected)
            << c.amount << " " << c.currency.toStdString();
}

// The qint64 overload must not lose the lowest int64: its magnitude, 9,223,372,036,854,775,808, is
// one more than the largest int64 and is still expected in full after the marked minus.
TEST(FmtMoney, WholeNumberAmountsAndNonFiniteValues) {
    EXPECT_EQ(Fmt::money(1500, QStringLiteral("SYP")), QStringLiteral("1,500 ل.س"));
    EXPECT_EQ(Fmt::money(qint64{-2500}, QStringLiteral("USD")),
              kLrmMinus + QStringLiteral("2,500 $"));
    EXPECT_EQ(Fmt::money(std::numeric_limits<int64_t>::min(), QStringLiteral("USD")),
              kLrmMinus + QStringLiteral("9,223,372,036,854,775,808 $"));
    // With no code the blank is still written, so the text ends in a space.
    EXPECT_EQ(Fmt::money(0, QString()), QStringLiteral("0 "));

    // Values that are not finite use fixed words in place of digits. Negative infinity keeps the
    // same marked minus as any negative amount.
    EXPECT_EQ(Fmt::money(std::nan(""), QStringLiteral("USD")), QStringLiteral("ليس رقمًا $"));
    EXPECT_EQ(Fmt::money(HUGE_VAL, QStringLiteral("SYP")), QStringLiteral("∞ ل.س"));
    EXPECT_EQ(Fmt::money(-HUGE_VAL, QStringLiteral("SYP")), kLrmMinus + QStringLiteral("∞ ل.س"));
    // The largest double is whole, so SYP shows it with no fraction. It has 309 integer digits,
    // and grouping them in threes adds (309 - 1) / 3 = 102 commas. The blank adds 1 and the
    // three-character symbol adds 3, for 415 in all.
    EXPECT_EQ(Fmt::money(std::numeric_limits<double>::max(), QStringLiteral("SYP")).size(),
              309 + 102 + 4);  // 309 digits, 102 commas, blank and symbol
}

// Lookups are case-sensitive. "syp" and the empty code both fall to two decimals. An unknown code
// is its own symbol, and an empty code gives an empty symbol.
TEST(FmtMoney, DecimalsAndSymbols) {
    EXPECT_EQ(Fmt::decimalsFor(QStringLiteral("SYP")), 0);
    EXPECT_EQ(Fmt::decimalsFor(QStringLiteral("syp")), 2);
    EXPECT_EQ(Fmt::decimalsFor(QString()), 2);
    EXPECT_EQ(Fmt::currencySymbol(QStringLiteral("IQD")), QStringLiteral("IQD"));
    EXPECT_TRUE(Fmt::currencySymbol(QString()).isEmpty());
}

// Fmt::number shows no digits after the point. Halves round away from zero on both sides (2.5 → 3,
// -2.5 → marked minus and 3). A negative that rounds to 0 shows no sign. NaN and infinity get the
// same texts as in money.
TEST(FmtNumber, RoundsHalvesAwayFromZeroAndGroups) {
    const struct {
        double n;
        QString expected;
    } cases[] = {
        {1234567.5, QStringLiteral("1,234,568")},
        {999.5, QStringLiteral("1,000")},
        {0.4, QStringLiteral("0")},
        {2.5, QStringLiteral("3")},
        {-2.5, kLrmMinus + QStringLiteral("3")},
        {-0.3, QStringLiteral("0")},
        {123, QStringLiteral("123")},
        {std::nan(""), QStringLiteral("ليس رقمًا")},
        {HUGE_VAL, QStringLiteral("∞")},
    };
    for (const auto& c : cases) EXPECT_EQ(Fmt::number(c.n), c.expected) << c.n;
    // The integer overloads group the same way and use the same marked minus.
    EXPECT_EQ(Fmt::number(1000000), QStringLiteral("1,000,000"));
    EXPECT_EQ(Fmt::number(int64_t{-1000}), kLrmMinus + QStringLiteral("1,000"));
}

// Fmt::count receives four forms, passed here in order as first to fourth. The rows show the
// choice is made on the remainder of n by 100. A count of 1 or 2 gives the first or second form
// with no number. Other counts put the number in front: n = 0 and remainders 3 to 10 take the
// third form, and all the rest take the fourth. For example, 103 leaves 3 and takes the third
// form, 1000 leaves 0 but is not 0 and takes the fourth, and -97 leaves 3 and takes the third.
TEST(FmtCount, ArabicPluralOfDays) {
    const auto days = [](int64_t n) {
        return Fmt::count(n, QStringLiteral("يوم"), QStringLiteral("يومين"), QStringLiteral("أيام"),
                          QStringLiteral("يومًا"));
    };
    const struct {
        int64_t n;
        QString expected;
    } cases[] = {
        {0, QStringLiteral("0 أيام")},
        {1, QStringLiteral("يوم")},
        {2, QStringLiteral("يومين")},
        {3, QStringLiteral("3 أيام")},
        {7, QStringLiteral("7 أيام")},
        {10, QStringLiteral("10 أيام")},
        {11, QStringLiteral("11 يومًا")},
        {99, QStringLiteral("99 يومًا")},
        {100, QStringLiteral("100 يومًا")},
        {101, QStringLiteral("101 يومًا")},
        {102, QStringLiteral("102 يومًا")},
        {103, QStringLiteral("103 أيام")},
        {1000, QStringLiteral("1,000 يومًا")},
        {1005, QStringLiteral("1,005 أيام")},
        // Negative counts take their remainder in 0..99: -3 leaves 97.
        {-3, kLrmMinus + QStringLiteral("3 يومًا")},
        {-97, kLrmMinus + QStringLiteral("97 أيام")},
    };
    for (const auto& c : cases) EXPECT_EQ(days(c.n), c.expected) << c.n;
}

// trimNum writes the shortest text that reads back to the same double, without rounding, so 0.1 +
// 0.2 shows all its digits. Only a ".0" ending is dropped. A minus is plain, with no mark, and
// -0.0 loses its sign. Exponent form starts at 1e21 and below 1e-6: 1e20 and 0.000001 are written
// in full, 1e21 and 1e-7 are not.
TEST(FmtTrimNum, DropsOnlyATrailingPointZero) {
    const struct {
        double n;
        QString expected;
    } cases[] = {
        {3.0, QStringLiteral("3")},
        {3.05, QStringLiteral("3.05")},
        {2.5, QStringLiteral("2.5")},
        {-2.0, QStringLiteral("-2")},
        {0.0, QStringLiteral("0")},
        {-0.0, QStringLiteral("0")},
        {100.0, QStringLiteral("100")},
        {1e6, QStringLiteral("1000000")},
        {1e20, QStringLiteral("100000000000000000000")},
        {1e21, QStringLiteral("1e+21")},
        {1e-7, QStringLiteral("1e-7")},
        {0.000001, QStringLiteral("0.000001")},
        {0.1 + 0.2, QStringLiteral("0.30000000000000004")},
    };
    for (const auto& c : cases) EXPECT_EQ(Fmt::trimNum(c.n), c.expected) << c.n;
    // The integer overload gives the plain digits.
    EXPECT_EQ(Fmt::trimNum(15), QStringLiteral("15"));
}

// A fixed "now" through the app clock; restored after each case.
class FmtClockTest : public ::testing::Test {
  protected:
    // A fixed instant; every timeAgo case subtracts its seconds from it.
    const QDateTime now{QDate(2024, 3, 5), QTime(15, 7, 30)};
    void SetUp() override {
        // The init-capture copies now, so the installed clock returns its own value and does not
        // refer back to the fixture.
        app_clock::setNowForTest([n = now] { return n; });
    }
    // An empty function undoes the override, so the fixed time does not carry into later tests.
    void TearDown() override { app_clock::setNowForTest({}); }
};

// The steps floor at each unit: 59 min 59 s is still 59 minutes, and 24 h - 1 s is 23 hours. A
// time in the future is treated as just now. From 30 days on, a short date is shown with no year.
// Counting back 400 days from 2024-03-05 gives 2023-01-30, shown as "30" and the month name with
// no year.
TEST_F(FmtClockTest, TimeAgoSteps) {
    const struct {
        qint64 secsAgo;
        QString expected;
    } cases[] = {
        {0, QStringLiteral("الآن")},
        {59, QStringLiteral("الآن")},
        {-3600, QStringLiteral("الآن")},  // in the future
        {60, QStringLiteral("منذ 1 د")},
        {59 * 60 + 59, QStringLiteral("منذ 59 د")},
        {3600, QStringLiteral("منذ 1 س")},
        {24 * 3600 - 1, QStringLiteral("منذ 23 س")},
        {24 * 3600, QStringLiteral("منذ يوم")},
        {48 * 3600, QStringLiteral("منذ يومين")},
        {5 * 86400, QStringLiteral("منذ 5 أيام")},
        {12 * 86400, QStringLiteral("منذ 12 يومًا")},
        {30 * 86400 - 1, QStringLiteral("منذ 29 يومًا")},
        {30 * 86400, QStringLiteral("4 فبراير")},
        {400 * 86400, QStringLiteral("30 يناير")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Fmt::timeAgo(now.addSecs(-c.secsAgo)), c.expected) << c.secsAgo;
    // A null date gives empty text, not a relative phrase.
    EXPECT_TRUE(Fmt::timeAgo(QDateTime()).isEmpty());
}

// Digits stay Latin and months are named in Arabic. The clock has 12 hours: midnight reads 12:00
// with the morning marker and 12:30 takes the afternoon one. Hours are not padded and minutes are.
// ymd pads the year to four digits (987 → 0987).
TEST(FmtDates, PatternsWithLatinDigitsAndArabicNames) {
    const struct {
        QDateTime t;
        QString shortDate, dateTime, ymd;
    } cases[] = {
        {QDateTime(QDate(2024, 3, 5), QTime(15, 7)), QStringLiteral("5 مارس"),
         QStringLiteral("5 مارس 2024 - 3:07 م"), QStringLiteral("2024-03-05")},
        {QDateTime(QDate(2023, 1, 31), QTime(0, 0)), QStringLiteral("31 يناير"),
         QStringLiteral("31 يناير 2023 - 12:00 ص"), QStringLiteral("2023-01-31")},
        {QDateTime(QDate(2025, 12, 9), QTime(12, 30)), QStringLiteral("9 ديسمبر"),
         QStringLiteral("9 ديسمبر 2025 - 12:30 م"), QStringLiteral("2025-12-09")},
        {QDateTime(QDate(2024, 6, 15), QTime(11, 59)), QStringLiteral("15 يونيو"),
         QStringLiteral("15 يونيو 2024 - 11:59 ص"), QStringLiteral("2024-06-15")},
        {QDateTime(QDate(987, 8, 1), QTime(9, 5)), QStringLiteral("1 أغسطس"),
         QStringLiteral("1 أغسطس 987 - 9:05 ص"), QStringLiteral("0987-08-01")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Fmt::shortDate(c.t), c.shortDate);
        EXPECT_EQ(Fmt::dateTime(c.t), c.dateTime);
        EXPECT_EQ(Fmt::ymd(c.t), c.ymd);
    }
    // Null dates give empty text here as well.
    EXPECT_TRUE(Fmt::dateTime(QDateTime()).isEmpty());
    EXPECT_TRUE(Fmt::ymd(QDateTime()).isEmpty());
}

// Every zoned form names the same instant: 18:07 at +03:00 is 15:07 UTC, and 13:07:00.250 at -02
// is 15:07:00.250 UTC. Z may be lower case, the offset may omit its colon or its minutes, and the
// fraction may run to six digits.
TEST(FmtTryDate, ReadsIsoTextsAsLocalTime) {
    const QDateTime utc1507(QDate(2024, 3, 5), QTime(15, 7), Qt::UTC);
    const struct {
        const char* text;
        QDateTime instant;
    } zoned[] = {
        {"2024-03-05T15:07:00Z", utc1507},
        {"2024-03-05T15:07:00.000000Z", utc1507},
        {"2024-03-05 15:07z", utc1507},
        {"2024-03-05T18:07:00+03:00", utc1507},
        {"2024-03-05T18:07:00+0300", utc1507},
        {"2024-03-05T13:07:00.250-02", utc1507.addMSecs(250)},
    };
    for (const auto& c : zoned) {
        const auto d = Fmt::tryDate(Json(c.text));
        ASSERT_TRUE(d.has_value()) << c.text;
        EXPECT_EQ(d->toMSecsSinceEpoch(), c.instant.toMSecsSinceEpoch()) << c.text;
        // The result is converted to local time rather than kept in UTC or at the offset given.
        EXPECT_EQ(d->timeSpec(), Qt::LocalTime) << c.text;
    }

    // A text with no zone is read as local wall-clock time, and a date alone means local midnight.
    const auto dateOnly = Fmt::tryDate(Json("2024-03-05"));
    ASSERT_TRUE(dateOnly.has_value());
    EXPECT_EQ(*dateOnly, QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
    const auto local = Fmt::tryDate(Json("2024-03-05 15:07:09"));
    ASSERT_TRUE(local.has_value());
    EXPECT_EQ(*local, QDateTime(QDate(2024, 3, 5), QTime(15, 7, 9)));
    EXPECT_EQ(local->timeSpec(), Qt::LocalTime);

    // Refused inputs: non-string JSON values (even the number 20240305), words, calendar dates
    // that do not exist (February 30, month 13), hour 25, an offset of +25:00, and a leading
    // blank, which is not trimmed.
    for (const Json& bad :
         {Json(""), Json(20240305), Json(nullptr), Json(true), Json::object(), Json("yesterday"),
          Json("2024-02-30"), Json("2024-13-01"), Json("2024-03-05T25:00"),
          Json("2024-03-05T10:00+25:00"), Json(" 2024-03-05")})
        EXPECT_FALSE(Fmt::tryDate(bad).has_value()) << bad.dump();
}

// Strings come back without quotes and null as empty text. A double keeps its ".0" even when whole
// (5.0 → "5.0"). Arrays come back as compact JSON text, and the largest uint64 comes back exact.
TEST(Formatters, AsStringGivesTheTextForm) {
    const struct {
        Json v;
        QString expected;
    } cases[] = {
        {Json(nullptr), QString()},
        {Json(5), QStringLiteral("5")},
        {Json(2.5), QStringLiteral("2.5")},
        {Json(5.0), QStringLiteral("5.0")},
        {Json(1500000.0), QStringLiteral("1500000.0")},
        {Json(true), QStringLiteral("true")},
        {Json("نص"), QStringLiteral("نص")},
        {Json(std::numeric_limits<uint64_t>::max()), QStringLiteral("18446744073709551615")},
        {Json::array({1, 2}), QStringLiteral("[1,2]")},
    };
    for (const auto& c : cases) EXPECT_EQ(formatters::asString(c.v), c.expected) << c.v.dump();
}

// Text is trimmed and a leading plus is accepted. A fraction is cut toward zero (-7.9 → -7) for
// text and numbers alike. Booleans, null, containers and non-numeric text give 0, and so does the
// text "NaN". Out-of-range values clamp: the largest uint64, a 23-digit text and -1e300 give the
// int64 limits.
TEST(Formatters, AsIntIsLenientAndNeverFails) {
    const struct {
        Json v;
        int64_t expected;
    } cases[] = {
        {Json("7"), 7},
        {Json(" 7 "), 7},
        {Json("7.9"), 7},
        {Json("12.9"), 12},
        {Json("-7.9"), -7},
        {Json("+7"), 7},
        {Json("abc"), 0},
        {Json(""), 0},
        {Json(7.9), 7},
        {Json(-7.9), -7},
        {Json(true), 0},
        {Json(nullptr), 0},
        {Json::array({7}), 0},
        {Json::object({{"a", 7}}), 0},
        {Json(std::numeric_limits<uint64_t>::max()), std::numeric_limits<int64_t>::max()},
        {Json("99999999999999999999999"), std::numeric_limits<int64_t>::max()},
        {Json(-1e300), std::numeric_limits<int64_t>::min()},
        {Json("NaN"), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(formatters::asInt(c.v), c.expected) << c.v.dump();
    (void)formatters::asInt(Json("Infinity"));  // defined by nothing; must simply not crash
}

TEST(Formatters, AsDoubleReadsNumbersAndNumericTexts) {
    const struct {
        Json v;
        double expected;
    } cases[] = {
        {Json("2.5"), 2.5},    {Json(" 2.5 "), 2.5}, {Json(3), 3.0},
        {Json(2.25), 2.25},    {Json("x"), 0.0},     {Json(nullptr), 0.0},
        {Json::object(), 0.0}, {Json(true), 0.0},    {Json("-1e3"), -1000.0},
    };
    // EXPECT_DOUBLE_EQ allows a difference of a few units in the last place, so 2.25 and -1000
    // need not match bit for bit.
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(formatters::asDouble(c.v), c.expected) << c.v.dump();
}

// Typed input accepts Arabic-Indic and Persian digits along with the Arabic decimal (٫) and
// thousands (٬) signs. Surrounding blanks and a leading left-to-right mark are ignored. A comma is
// taken only as a separator of full groups of three, so "1,5" and "15,00" are refused. Unlike
// asDouble, which reads "-1e3", exponents are refused here, as are a lone sign or point and a
// second point.
TEST(Formatters, TypedNumbersAcceptArabicDigitsAndSeparators) {
    const struct {
        QString text;
        std::optional<double> expected;
    } cases[] = {
        {QStringLiteral("١٥٠٠"), 1500},
        {QStringLiteral("۱۵۰۰"), 1500},
        {QStringLiteral("١٥٠٠٫٥"), 1500.5},
        {QStringLiteral("1500.25"), 1500.25},
        {QStringLiteral("١٬٥٠٠"), 1500},
        {QStringLiteral("1,500,000"), 1500000},
        {QStringLiteral(" 12.5 "), 12.5},
        {QStringLiteral("-3"), -3},
        {QStringLiteral("\u200E-3"), -3},  // copied from a formatted amount
        {QStringLiteral("٠"), 0},
        {QStringLiteral(".5"), 0.5},
        {QStringLiteral("5."), 5},
        {QStringLiteral("1,5"), std::nullopt},  // not a grouping: refuse rather than read 15
        {QStringLiteral("15,00"), std::nullopt},
        {QStringLiteral(""), std::nullopt},
        {QStringLiteral("abc"), std::nullopt},
        {QStringLiteral("12abc"), std::nullopt},
        {QStringLiteral("NaN"), std::nullopt},
        {QStringLiteral("1e5"), std::nullopt},
        {QStringLiteral("-"), std::nullopt},
        {QStringLiteral("."), std::nullopt},
        {QStringLiteral("1.2.3"), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatters::parseTypedNumber(c.text), c.expected) << c.text.toStdString();
}

}  // namespace
