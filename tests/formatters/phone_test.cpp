// Mobile number lengths per calling code, WhatsApp numbers and click-to-chat links.

#include <gtest/gtest.h>

#include "formatters/qt_print.h"

#include "core/phone_length.h"
#include "core/phone_text.h"
#include "core/wa_phone.h"

namespace {

// Each form must reduce to 963 followed by the nine national digits. Digits are mapped to ASCII
// and punctuation and blanks are removed. A leading 00 or +, a doubled code and a national zero
// after the code are stripped, and a bare nine-digit number gets 963 in front. For example,
// "963963912345678" loses one 963, and "+9630912345678" loses the zero after the code.
TEST(WaPhone, EveryWayOfTypingOneSyrianNumberGivesTheSameNumber) {
    const QString typed[] = {
        QStringLiteral("٠٩١٢٣٤٥٦٧٨"),  // Arabic-Indic digits with the national zero
        QStringLiteral("۰۹۱۲۳۴۵۶۷۸"),  // Persian digits
        QStringLiteral("0912345678"),        QStringLiteral("+963 912 345 678"),
        QStringLiteral("00963912345678"),
        QStringLiteral("963963912345678"),  // code typed twice
        QStringLiteral("+9630912345678"),   // zero kept after the code
        QStringLiteral("912345678"),        // neither zero nor code
        QStringLiteral("  (0912) 345-678 "), QStringLiteral("+٩٦٣ ٩١٢ ٣٤٥ ٦٧٨"),
    };
    for (const QString& t : typed)
        EXPECT_EQ(wa_phone::waNumber(t), QStringLiteral("963912345678")) << t.toStdString();
}

// The same stripping applies abroad: "0090 0532 …" drops 00, keeps 90 and drops the zero before
// 532, giving 905321234567. "+966966…" collapses its doubled code. Unusable input gives nullopt,
// not a guess: a national number too short after its zero, a short number no code fits, 16 digits,
// or text with no digits.
TEST(WaPhone, OtherCountriesAndUnusableNumbers) {
    const struct {
        QString typed;
        std::optional<QString> expected;
    } cases[] = {
        {QStringLiteral("+90 532 123 45 67"), QStringLiteral("905321234567")},
        {QStringLiteral("0090 0532 123 45 67"), QStringLiteral("905321234567")},
        {QStringLiteral("+44 7700 900123"), QStringLiteral("447700900123")},
        {QStringLiteral("+966966501234567"), QStringLiteral("966501234567")},
        // "00" is the international prefix, so this is India's 91, not a Syrian 09.
        {QStringLiteral("00912345678"), QStringLiteral("912345678")},
        // Ten or more digits, no zero, no fitting code: left as typed.
        {QStringLiteral("5551234567"), QStringLiteral("5551234567")},
        {QStringLiteral("0912345"), std::nullopt},  // national, 6 digits after the zero
        {QStringLiteral("1234567"), std::nullopt},
        {QStringLiteral("+1234"), std::nullopt},  // no code fits, too short
        {QStringLiteral("+"), std::nullopt},
        {QStringLiteral("0000"), std::nullopt},
        {QStringLiteral("1234567890123456"), std::nullopt},  // 16 digits
        {QStringLiteral("   "), std::nullopt},
        {QStringLiteral("abc"), std::nullopt},
        {QString(), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wa_phone::waNumber(c.typed), c.expected) << c.typed.toStdString();
}

// The link is built from the normalised number. An empty message adds no query. A message is
// percent-encoded as UTF-8 with a space as %20, not +. Letters, digits and - _ . ! ~ * ' ( ) stay
// as they are, while & = ? / # + % are encoded so they cannot break the query. A number waNumber
// refuses gives no link.
TEST(WaPhone, LinkEncodesTheMessageAsAUriComponent) {
    EXPECT_EQ(wa_phone::waLink(QStringLiteral("0912345678"), QString()),
              QStringLiteral("https://wa.me/963912345678"));
    EXPECT_EQ(wa_phone::waLink(QStringLiteral("0912345678"), QStringLiteral("طلبك 12 جاهز")),
              QStringLiteral("https://wa.me/963912345678?text="
                             "%D8%B7%D9%84%D8%A8%D9%83%2012%20%D8%AC%D8%A7%D9%87%D8%B2"));
    EXPECT_EQ(wa_phone::waLink(QStringLiteral("+90 532 123 45 67"),
                               QStringLiteral("a-b_c.d!e~f*g'h(i)&j=k?l/m#n+o%")),
              QStringLiteral("https://wa.me/905321234567?text="
                             "a-b_c.d!e~f*g'h(i)%26j%3Dk%3Fl%2Fm%23n%2Bo%25"));
    EXPECT_FALSE(wa_phone::waLink(QStringLiteral("123"), QStringLiteral("hi")).has_value());
    EXPECT_FALSE(wa_phone::waLink(QString(), QString()).has_value());
}

// Blanks and a plus in the code are ignored, and digits may be Arabic-Indic. Length is checked
// after leading zeros are dropped: "00912345678" leaves the nine Syrian digits. The Syrian message
// counts the digits as typed, zero included ("091234567" reports 9). Other codes count after the
// zero: "05123456789" for 966 reports 10. Without a code in the table, the only check is for 6 to
// 15 digits: "00012" leaves 2 and fails, and an empty code is handled the same way. A number with
// no digits at all is never an error.
TEST(PhoneLength, MessagesByCallingCode) {
    const QString syrian =
        QStringLiteral("رقم الموبايل السوري لازم يكون 10 خانات متل 09XXXXXXXX — كتبت ");
    const QString invalid = QStringLiteral("رقم جوال غير صالح — تأكّد من رمز البلد والرقم كامل.");
    const struct {
        QString code, number;
        std::optional<QString> expected;
    } cases[] = {
        {QStringLiteral("963"), QStringLiteral("0912345678"), std::nullopt},
        {QStringLiteral("+963"), QStringLiteral("0912345678"), std::nullopt},
        {QStringLiteral("963"), QStringLiteral("912345678"), std::nullopt},
        {QStringLiteral("963"), QStringLiteral("00912345678"), std::nullopt},  // zeros never count
        {QStringLiteral("+ 963"), QStringLiteral("٠٩١٢٣٤٥٦٧٨"), std::nullopt},
        {QStringLiteral("963"), QStringLiteral("091234567"), syrian + QStringLiteral("9.")},
        {QStringLiteral("+963"), QStringLiteral("09123456789"), syrian + QStringLiteral("11.")},
        {QStringLiteral("963"), QStringLiteral("٠٩١٢٣٤٥٦٧"), syrian + QStringLiteral("9.")},
        {QStringLiteral("966"), QStringLiteral("05123456789"),
         QStringLiteral("رقم الموبايل لازم يكون 9 خانات (بلا الصفر الأول) لرمز +966 — كتبت 10.")},
        {QStringLiteral("+49"), QStringLiteral("123456"),
         QStringLiteral(
             "رقم الموبايل لازم يكون 10 أو 11 خانات (بلا الصفر الأول) لرمز +49 — كتبت 6.")},
        {QStringLiteral("49"), QStringLiteral("15123456789"), std::nullopt},
        {QStringLiteral("61"), QStringLiteral("412345678"), std::nullopt},
        {QStringLiteral("961"), QStringLiteral("71 123 456"), std::nullopt},
        {QStringLiteral("43"), QStringLiteral("12345678901234"),
         QStringLiteral(
             "رقم الموبايل لازم يكون 10 أو 13 خانات (بلا الصفر الأول) لرمز +43 — كتبت 14.")},
        // Empty fields are not errors, whatever the code.
        {QStringLiteral("963"), QString(), std::nullopt},
        {QStringLiteral("963"), QStringLiteral("   "), std::nullopt},
        {QStringLiteral("999"), QStringLiteral("-"), std::nullopt},
        // Codes outside the table: only a plausible overall length is asked for.
        {QStringLiteral("999"), QStringLiteral("12345"), invalid},
        {QStringLiteral("999"), QStringLiteral("123456"), std::nullopt},
        {QStringLiteral("999"), QStringLiteral("123456789012345"), std::nullopt},
        {QStringLiteral("999"), QStringLiteral("1234567890123456"), invalid},
        {QString(), QStringLiteral("00012"), invalid},
    };
    for (const auto& c : cases)
        EXPECT_EQ(phone_length::phoneLengthError(c.code, c.number), c.expected)
            << c.code.toStdString() << " " << c.number.toStdString();
}


// A phone number inside right-to-left text is one left-to-right island: the plus stays the
// first character the reader meets, whatever marks or digits the number arrived with.
TEST(PhoneText, IsALeftToRightIslandWithThePlusFirst) {
    // The Unicode isolate controls: LRI (U+2066) opens a left-to-right island and PDI (U+2069)
    // closes it.
    const QChar lri(0x2066), pdi(0x2069);
    const struct {
        QString typed, inner;
    } cases[] = {
        {QStringLiteral("+963933200000"), QStringLiteral("+963933200000")},
        {QStringLiteral("  +963 933 200 000 "), QStringLiteral("+963 933 200 000")},
        {QStringLiteral("+٩٦٣٩٣٣٢٠٠٠٠٠"), QStringLiteral("+963933200000")},
        {QStringLiteral("\u200E+963933200000\u200E"), QStringLiteral("+963933200000")},
        {QString(lri) + QStringLiteral("+963933200000") + pdi, QStringLiteral("+963933200000")},
        {QStringLiteral("\u202A0933200000\u202C"), QStringLiteral("0933200000")},
    };
    // shown trims outer blanks and drops marks the input already had: LRM, an existing isolate
    // pair, and the U+202A/U+202C embedding pair. It also maps Arabic-Indic digits and keeps inner
    // spaces.
    for (const auto& c : cases) {
        const QString shown = phone_text::shown(c.typed);
        EXPECT_EQ(shown, lri + c.inner + pdi) << c.typed.toStdString();
        // In logical order the island opens, then the plus or first digit comes.
        ASSERT_GE(shown.size(), 3);
        EXPECT_EQ(shown.front(), lri);
        EXPECT_EQ(shown.back(), pdi);
        // An isolate already in the input is replaced, not nested inside a new one.
        EXPECT_EQ(shown.count(lri), 1);
    }
    // The plus must sit right after the opening control, with nothing between them.
    EXPECT_EQ(phone_text::shown(QStringLiteral("+963933200000")).at(1), QLatin1Char('+'));
    // Empty input, or input of only blanks and marks, gives empty text rather than a bare pair of
    // controls.
    EXPECT_TRUE(phone_text::shown(QString()).isEmpty());
    EXPECT_TRUE(phone_text::shown(QStringLiteral("  \u200E ")).isEmpty());
}

}  // namespace
