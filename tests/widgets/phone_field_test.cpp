/*
 * Tests for the country phone field: splitting a stored number into a country and a national part,
 * joining the two back into an international number, searching the country table, and the widget
 * built on these. The widget tests give CountryPhoneField a callback that appends each reported
 * number to `sent`. They then drive the field through selectCountry, key clicks and the overlay
 * picker, and check the last report. The last test checks that every country in the table has a
 * flag picture that loads and draws at its centre.
 */
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "ui_fixture.h"
#include "widgets/country_phone_field.h"
#include "widgets/country_table.h"

using country_phone_field::internationalPhone;
using country_phone_field::Split;
using country_phone_field::splitPhone;

TEST(CountryPhoneSplitTest, StoredNumbersSplitIntoCountryAndNationalPart) {
    // An absent text (nullopt) is a separate case from a blank string; both must yield SY with an
    // empty national part.
    struct Case {
        std::optional<QString> text;
        Split expected;
    };
    // With a plus sign, the digits are matched against calling codes with the longest match first,
    // so "+1 268…" is AG with 5551234. Ties go to table order, so "+1 555…" is CA. Text without a
    // plus keeps its inner spaces and is only trimmed.
    const Case cases[] = {
        {QStringLiteral("+963 944 123 456"), {QStringLiteral("SY"), QStringLiteral("944123456")}},
        {QStringLiteral(" 0944 123 456 "), {QStringLiteral("SY"), QStringLiteral("0944 123 456")}},
        {std::nullopt, {QStringLiteral("SY"), QString()}},
        {QStringLiteral("   "), {QStringLiteral("SY"), QString()}},
        {QStringLiteral("+1 268 555 1234"),
         {QStringLiteral("AG"), QStringLiteral("5551234")}},  // 1268 beats 1
        {QStringLiteral("+1 555 123 4567"),
         {QStringLiteral("CA"), QStringLiteral("5551234567")}},  // first of CA, DO, US
        {QStringLiteral("+44 7700 900 123"), {QStringLiteral("GG"), QStringLiteral("7700900123")}},
        {QStringLiteral("+7 916 123 4567"), {QStringLiteral("KZ"), QStringLiteral("9161234567")}},
        // Italy is 39, Switzerland keeps 41: an Italian number stays Italian.
        {QStringLiteral("+41 44 123 4567"), {QStringLiteral("CH"), QStringLiteral("441234567")}},
        {QStringLiteral("+39 06 1234 5678"), {QStringLiteral("IT"), QStringLiteral("0612345678")}},
        // No calling code begins the digits: Syria with the text as it was.
        {QStringLiteral(" +999 123 "), {QStringLiteral("SY"), QStringLiteral("+999 123")}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(splitPhone(c.text), c.expected)
            << c.text.value_or(QStringLiteral("<none>")).toStdString();

    // The second argument replaces SY as the country for numbers that carry no calling code.
    EXPECT_EQ(splitPhone(QStringLiteral("0501234567"), QStringLiteral("SA")).iso,
              QStringLiteral("SA"));
    // The search and picker tests below rely on this same count of 243.
    EXPECT_EQ(country_phone_field::countries().size(), 243);
}

TEST(CountryPhoneSplitTest, JoiningDropsEverythingButDigitsAndLeadingZeros) {
    struct Case {
        const char *code, *national, *expected;
    };
    // Per these cases, the plus is added when missing, non-digits and leading zeros are dropped,
    // and nothing left means an empty result. For example, "000" is stripped to no digits and
    // gives "" rather than "+963".
    const Case cases[] = {
        {"+963", "0944 123-456", "+963944123456"},
        {"963", "944", "+963944"},
        {"+963", "000", ""},
        {"+963", "abc", ""},
        {"+963", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(internationalPhone(QString::fromUtf8(c.code), QString::fromUtf8(c.national)),
                  QString::fromUtf8(c.expected))
            << c.national;
}

TEST(CountryPhoneSplitTest, PickerSearchMatchesCodesOrNamesAndKeepsArabicOrder) {
    // An empty query returns the whole table, checked here to be in non-decreasing order of name.
    const auto all = country_phone_field::searchCountries(QString());
    ASSERT_EQ(all.size(), 243);
    for (int i = 1; i < all.size(); ++i) EXPECT_LE(all[i - 1]->name, all[i]->name);

    // The digits 963 must match one country only, Syria.
    const auto byCode = country_phone_field::searchCountries(QStringLiteral("963"));
    ASSERT_EQ(byCode.size(), 1);
    EXPECT_EQ(byCode[0]->iso, QStringLiteral("SY"));
    // A name in Arabic or in English finds Syria as the first result.
    const auto byArabic = country_phone_field::searchCountries(QStringLiteral("سوريا"));
    ASSERT_FALSE(byArabic.isEmpty());
    EXPECT_EQ(byArabic[0]->iso, QStringLiteral("SY"));
    const auto byEnglish = country_phone_field::searchCountries(QStringLiteral("syria"));
    ASSERT_FALSE(byEnglish.isEmpty());
    EXPECT_EQ(byEnglish[0]->iso, QStringLiteral("SY"));
}

TEST_F(UiTest, PhoneFieldReportsTheInternationalNumberAfterEveryChange) {
    QStringList sent;
    CountryPhoneFieldOptions o;
    // Even without a plus, this is split as 963 followed by 944123456.
    o.initial = QStringLiteral("963944123456");  // stored without its plus sign
    auto* field = new CountryPhoneField([&](const QString& n) { sent << n; }, o, window_.get());
    field->show();
    EXPECT_EQ(field->countryIso(), QStringLiteral("SY"));
    EXPECT_EQ(field->field()->text(), QStringLiteral("944123456"));
    // Building the field and setting its initial text must not call the callback.
    EXPECT_TRUE(sent.isEmpty()) << "nothing is reported at start";
    EXPECT_EQ(field->error(), std::nullopt);

    // Picking another country first keeps the digits shown and sends them with the new code.
    field->selectCountry(QStringLiteral("JO"));
    // Changing the country resends the digits already shown: 944123456 under +962.
    EXPECT_EQ(sent.last(), QStringLiteral("+962944123456"));

    field->field()->clear();
    QTest::keyClicks(field->field(), QStringLiteral("09123"));
    // The typed leading zero is dropped, so "09123" becomes +9629123.
    EXPECT_EQ(sent.last(), QStringLiteral("+9629123"));
    ASSERT_TRUE(field->error().has_value()) << "too short for Jordan";

    field->selectCountry(QStringLiteral("SY"));
    // Selecting all first makes the typed digits replace the old text instead of adding to it.
    field->field()->selectAll();
    QTest::keyClicks(field->field(), QStringLiteral("0912345678"));
    EXPECT_EQ(sent.last(), QStringLiteral("+963912345678"));
    EXPECT_EQ(field->error(), std::nullopt);

    field->field()->selectAll();
    QTest::keyClick(field->field(), Qt::Key_Backspace);
    // An empty field reports an empty string, not the bare "+963".
    EXPECT_EQ(sent.last(), QString()) << "a cleared field reports the empty text";
}

TEST_F(UiTest, PhoneFieldPickerChoosesACountry) {
    QStringList sent;
    CountryPhoneFieldOptions o;
    // The spaced text is parsed as IT with dial code +39 and national part 0612345678.
    o.initial = QStringLiteral("+39 06 1234 5678");
    auto* field = new CountryPhoneField([&](const QString& n) { sent << n; }, o, window_.get());
    field->show();
    EXPECT_EQ(field->countryIso(), QStringLiteral("IT"));
    EXPECT_EQ(field->dial(), QStringLiteral("+39"));

    QTest::mouseClick(field->countryButton(), Qt::LeftButton);
    // Clicking the flag button opens the picker as the top overlay of root_.
    OverlayRoute* picker = topOverlay(root_);
    ASSERT_NE(picker, nullptr);
    // The search box and the list are found by these object names, so renaming them breaks this
    // test.
    auto* search = picker->findChild<QLineEdit*>(QStringLiteral("countrySearch"));
    auto* list = picker->findChild<QListWidget*>(QStringLiteral("countryList"));
    ASSERT_TRUE(search && list);
    QTest::keyClicks(search, QStringLiteral("41"));
    QListWidgetItem* swiss = nullptr;
    for (int i = 0; i < list->count(); ++i) {
        EXPECT_TRUE(list->item(i)->text().contains(QStringLiteral("41")));
        // Each list item keeps its ISO code under Qt::UserRole, apart from its display text.
        if (list->item(i)->data(Qt::UserRole).toString() == QStringLiteral("CH"))
            swiss = list->item(i);
    }
    ASSERT_NE(swiss, nullptr);
    // Fewer than ten items shows that "41" filtered the list.
    EXPECT_LT(list->count(), 10);
    // The click point is the item's centre in viewport coordinates.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(swiss).center());
    waitUntil([&] { return field->countryIso() == QStringLiteral("CH"); });
    // The kept national part 0612345678 loses its leading zero under +41.
    EXPECT_EQ(sent.last(), QStringLiteral("+41612345678"));

    CountryPhoneFieldOptions fallback;
    fallback.defaultCountry = QStringLiteral("SA");
    // With an empty callback, no parent and no initial text, defaultCountry picks the country.
    CountryPhoneField saudi({}, fallback);
    EXPECT_EQ(saudi.countryIso(), QStringLiteral("SA"));
    EXPECT_EQ(saudi.dial(), QStringLiteral("+966"));
}

// Flags are pictures bundled with the program: every country of the table has one that
// draws, and neither the button nor the picker falls back to emoji that show as boxes.
TEST_F(UiTest, EveryCountryHasABundledFlagPicture) {
    // Broken codes are collected so that one failure names all of them.
    QStringList broken;
    for (const auto& c : country_phone_field::countries()) {
        const QImage flag = country_phone_field::flagPixmap(c.iso, QSize(24, 18)).toImage();
        // The centre pixel (12, 9) of a 24×18 pixmap must not be fully transparent.
        if (!QFile::exists(c.flagFile) || flag.isNull() || qAlpha(flag.pixel(12, 9)) == 0)
            broken << c.iso;
    }
    EXPECT_TRUE(broken.isEmpty()) << broken.join(QLatin1Char(' ')).toStdString();
    // An ISO code that is not in the table gives a null pixmap.
    EXPECT_TRUE(country_phone_field::flagPixmap(QStringLiteral("XX"), QSize(24, 18)).isNull());

    auto hasEmoji = [](const QString& text) {
        // Flag emoji lie outside the Basic Multilingual Plane, so they show up as UTF-16
        // surrogates.
        return std::any_of(text.begin(), text.end(), [](QChar ch) { return ch.isSurrogate(); });
    };
    CountryPhoneField field({}, {}, window_.get());
    field.show();
    EXPECT_FALSE(field.countryButton()->icon().isNull());
    EXPECT_FALSE(hasEmoji(field.countryButton()->text()));
    // Default options give Syria, whose dial code is shown beside the flag icon.
    EXPECT_TRUE(field.countryButton()->text().contains(QStringLiteral("+963")));

    QTest::mouseClick(field.countryButton(), Qt::LeftButton);
    OverlayRoute* picker = topOverlay(root_);
    ASSERT_NE(picker, nullptr);
    auto* list = picker->findChild<QListWidget*>(QStringLiteral("countryList"));
    ASSERT_NE(list, nullptr);
    // With no search text, the picker lists every country in the table.
    ASSERT_EQ(list->count(), country_phone_field::countries().size());
    for (int i = 0; i < list->count(); ++i) {
        ASSERT_FALSE(list->item(i)->icon().isNull()) << i;
        ASSERT_FALSE(hasEmoji(list->item(i)->text())) << i;
    }
    // The first item is scrolled into view so that the screenshot shows the top of the list.
    list->scrollToItem(list->item(0));
    harness::drainEvents(400);  // the picker's fade-in
    harness::saveScreenshot(window_.get(), QStringLiteral("country_picker"));
}
