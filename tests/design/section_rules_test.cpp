// The readers and writers of the home sections' fields, the editor's design rules and the
// pop-up form: table cases of what is shown and what is written.

#include <gtest/gtest.h>

#include "models/store_sections.h"

namespace {

// Turns a UTF-8 literal, Arabic or Latin, into a QString.
QString ar(const char* s) { return QString::fromUtf8(s); }

// Finds a field of a real section by its key. For a missing key it records a failure naming the
// type and key, and returns the first field so the test can go on.
const SectionField& fieldOf(const char* type, const char* key) {
    const StoreSectionDef* def = StoreSectionDef::of(QString::fromLatin1(type));
    EXPECT_NE(def, nullptr) << type;
    for (const SectionField& f : def->fields)
        if (std::string(f.key) == key) return f;
    ADD_FAILURE() << type << "." << key;
    return def->fields.front();
}

// Text is trimmed and read as a number, a fraction is cut down (3.9 gives 3) and the result is
// clamped to 0..5. Null or text that is not a number gives 5.
TEST(SectionFieldValues, StarsReadAsWholeNumbersClampedAndFallBackToFive) {
    struct Case {
        Json stored;
        int stars;
    } cases[] = {
        {Json("4"), 4}, {Json(9), 5}, {Json(), 5}, {Json(3.9), 3}, {Json("كثير"), 5}, {Json(-2), 0}, {Json(" 2 "), 2},
    };
    for (const Case& c : cases) EXPECT_EQ(section_rules::stars(c.stored), c.stars) << c.stored.dump();
}

// number(stored, 2) shows the stored value without clamping (20, and −3) and falls back to 2 for
// null or "x". 6.7 becomes 6. Only the slider position is clamped into 2..8.
TEST(SectionFieldValues, NumberShowsTheStoredValueWhileTheSliderStaysInRange) {
    struct Case {
        Json stored;
        int64_t shown;
        int slider;
    } cases[] = {
        {Json(20), 20, 8}, {Json(), 2, 2}, {Json("5"), 5, 5}, {Json(6.7), 6, 6}, {Json(-3), -3, 2}, {Json("x"), 2, 2},
    };
    for (const Case& c : cases) {
        const int64_t shown = section_rules::number(c.stored, 2);
        EXPECT_EQ(shown, c.shown) << c.stored.dump();
        EXPECT_EQ(section_rules::sliderPosition(shown, 2, 8), c.slider) << c.stored.dump();
    }
}

// parseColor trims spaces, ignores case and allows at most one "#". It takes six digits as opaque,
// or eight digits with alpha first (0x804338CA). colorText drops the alpha and writes "#" plus six
// upper-case digits.
TEST(SectionFieldValues, ColourTextsAreReadStrictlyAndWrittenAsSixUpperCaseDigits) {
    struct Case {
        const char* text;
        std::optional<uint32_t> color;
    } cases[] = {
        {"#4338CA", 0xFF4338CA},   {"4338ca", 0xFF4338CA},   {"ff4338ca", 0xFF4338CA}, {"  #4338Ca  ", 0xFF4338CA},
        {"#804338CA", 0x804338CA}, {"#abc", std::nullopt},   {"#GG38CA", std::nullopt}, {"", std::nullopt},
        {"##4338CA", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(section_rules::parseColor(ar(c.text)), c.color) << c.text;
    EXPECT_EQ(section_rules::colorText(0xFF4338CA), ar("#4338CA"));
    EXPECT_EQ(section_rules::colorText(0x000000FF), ar("#0000FF"));
    EXPECT_EQ(section_rules::colorText(0x80ABC123), ar("#ABC123"));
}

// The stored date and time are shown as written. Seconds are dropped, a bare date shows 00:00, and
// +03:00 or Z is ignored rather than converted. dateTimeText pads year 987 to 0987 and drops the
// seconds.
TEST(SectionFieldValues, DateTimesShowTheStoredPartsWithoutZoneConversion) {
    struct Case {
        const char* stored;
        std::optional<QString> shown;
    } cases[] = {
        {"2026-03-05T18:30", ar("2026-03-05  —  18:30")},
        {"2026-03-05T18:30:45", ar("2026-03-05  —  18:30")},
        {"2026-03-05", ar("2026-03-05  —  00:00")},
        {"2026-03-05T18:30:00+03:00", ar("2026-03-05  —  18:30")},
        {"2026-03-05T18:30:00Z", ar("2026-03-05  —  18:30")},
        {"غداً", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(section_rules::dateTimeShown(ar(c.stored)), c.shown) << c.stored;
    EXPECT_EQ(section_rules::dateTimeText(QDateTime(QDate(987, 1, 2), QTime(3, 4, 59))), ar("0987-01-02T03:04"));
}

// The index is the stored value's position among the options. Unknown text or null falls back to
// 0.
TEST(SectionFieldValues, ChoiceFallsBackToTheFirstOption) {
    const SectionField& source = fieldOf("products", "source");
    EXPECT_EQ(section_rules::choiceIndex(source, Json("picked")), 3);
    EXPECT_EQ(section_rules::choiceIndex(source, Json("nonsense")), 0);
    EXPECT_EQ(section_rules::choiceIndex(source, Json()), 0);
}

// product_ids is shown only when source is exactly "picked", so "PICKED" fails.
TEST(SectionFieldVisibility, SwitchesAndTheProductSourceDecideWhatShows) {
    const SectionField& picked = fieldOf("products", "product_ids");
    struct Case {
        Json data;
        bool shown;
    } sourceCases[] = {
        {Json::object(), false},
        {{{"source", "latest"}}, false},
        {{{"source", "picked"}}, true},
        {{{"source", "PICKED"}}, false},
    };
    for (const Case& c : sourceCases) EXPECT_EQ(section_rules::fieldShown(picked, c.data), c.shown) << c.data.dump();

    // A showIf switch counts as on only for JSON true. "true" and 1 both leave the field hidden,
    // and a field with no showIf is always shown.
    const SectionField withSwitch{.key = "eyebrow", .label = "x", .kind = FieldKind::text, .showIf = "show_eyebrow"};
    const Case switchCases[] = {
        {Json::object(), false}, {{{"show_eyebrow", false}}, false}, {{{"show_eyebrow", "true"}}, false},
        {{{"show_eyebrow", 1}}, false}, {{{"show_eyebrow", true}}, true},
    };
    for (const Case& c : switchCases) EXPECT_EQ(section_rules::fieldShown(withSwitch, c.data), c.shown) << c.data.dump();
    const SectionField plain{.key = "title", .label = "x", .kind = FieldKind::text};
    EXPECT_TRUE(section_rules::fieldShown(plain, Json::object()));
}

// listRows keeps only the object entries of an array. pickedIds keeps only the string entries of
// an array. Any other JSON type gives an empty result for both.
TEST(SectionFieldValues, ListsAndPickedIdsKeepOnlyWhatTheyCanEdit) {
    const Json mixed = Json::array({Json("a"), Json{{"title", "x"}}, Json(5), Json{{"title", "y"}}});
    const auto rows = section_rules::listRows(mixed);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1]["title"], "y");
    EXPECT_TRUE(section_rules::listRows(Json("x")).empty());
    EXPECT_EQ(section_rules::pickedIds(Json::array({"p1", 2, "p3"})), (QStringList{"p1", "p3"}));
    EXPECT_TRUE(section_rules::pickedIds(Json("p1")).empty());
    EXPECT_TRUE(section_rules::pickedIds(Json{{"0", "p1"}}).empty());
}

// A numeric id 7 becomes "7", and a missing sku stays a null QString. The URL comes from the image
// marked is_primary, else the first object image; the string "bad" is skipped. With no images
// there is no URL.
TEST(SectionFieldValues, PickedRowTakesThePrimaryPictureElseTheFirst) {
    const Json p = {{"id", 7},
                    {"name", "قميص"},
                    {"images", Json::array({"bad", {{"url", "a.jpg"}}, {{"url", "b.jpg"}, {"is_primary", true}}})}};
    const auto row = section_rules::PickedRow::fromJson(p);
    EXPECT_EQ(row.id, ar("7"));
    EXPECT_EQ(row.sku, QString());
    EXPECT_EQ(row.url, ar("b.jpg"));
    EXPECT_EQ(section_rules::PickedRow::fromJson({{"id", "1"}, {"images", Json::array({{{"url", "a.jpg"}}})}}).url, ar("a.jpg"));
    EXPECT_FALSE(section_rules::PickedRow::fromJson({{"id", "1"}}).url.has_value());
}

// The label is the trimmed title. Failing that, it is the badge, even the number 12, or the item
// count of a non-empty list. Otherwise it is the untitled placeholder.
TEST(HomeSectionRows, SubtitleAndAddableTypes) {
    struct Case {
        Json section;
        QString label;
    } cases[] = {
        {{{"type", "gallery"}, {"data", {{"title", " من متجرنا "}}}}, ar("من متجرنا")},
        {{{"type", "trust"}, {"data", {{"items", Json::array({Json::object(), Json::object(), Json::object()})}}}}, ar("3 عنصر")},
        {{{"type", "trust"}, {"data", {{"items", Json::array()}}}}, ar("— بلا عنوان —")},
        {{{"type", "hero"}, {"data", {{"title", "  "}, {"badge", 12}}}}, ar("12")},
        {{{"type", "hero"}}, ar("— بلا عنوان —")},
    };
    for (const Case& c : cases) EXPECT_EQ(section_rules::label(c.section), c.label) << c.section.dump();

    // With these six types already on the page, 15 types are offered, every one repeatable. An
    // empty page offers 21.
    std::vector<Json> page;
    for (const char* t : {"hero", "categories", "ugc", "newsletter", "cover", "catalog"}) page.push_back({{"type", t}});
    const auto offered = section_rules::addable(page);
    EXPECT_EQ(offered.size(), 15u);
    for (const StoreSectionDef* d : offered) EXPECT_TRUE(d->repeatable) << d->type;
    EXPECT_EQ(section_rules::addable({}).size(), 21u);

    // A missing "visible" key counts as shown, and only JSON false hides a section; the string
    // "false" does not.
    EXPECT_TRUE(section_rules::isShown({{"type", "hero"}}));
    EXPECT_TRUE(section_rules::isShown({{"visible", "false"}}));
    EXPECT_FALSE(section_rules::isShown({{"visible", false}}));
}

// When the first argument is false, the theme "nova" sets the pair to minimal and bold. When it is
// true, the given pair comes back unchanged.
TEST(DesignRules, ThemeChangeFollowsTheThemeUntilTheMerchantChoseTheChrome) {
    EXPECT_EQ(design_rules::chromeAfterTheme(false, ar("classic"), ar("columns"), ar("nova")),
              std::make_pair(ar("minimal"), ar("bold")));
    EXPECT_EQ(design_rules::chromeAfterTheme(true, ar("search"), ar("columns"), ar("nova")),
              std::make_pair(ar("search"), ar("columns")));
}

// Texts are trimmed before they are written. A blank title removes its key, while other keys stay
// and the subtitle is added. switchOn gives true for an absent key.
TEST(DesignRules, PageTextsAreTrimmedAndAClearedTextRemovesItsKey) {
    Json listing = {{"title", "كل القطع"}, {"show_sort", false}, {"extra", 1}};
    design_rules::applyPageTexts(listing, {{ar("title"), ar("   ")}, {ar("subtitle"), ar("  جديدنا  ")}});
    EXPECT_EQ(listing, (Json{{"show_sort", false}, {"extra", 1}, {"subtitle", "جديدنا"}}));
    EXPECT_TRUE(design_rules::switchOn(listing, "show_filters"));
    EXPECT_FALSE(design_rules::switchOn(listing, "show_sort"));
}

// Delay is taken as a number or numeric text, and anything else gives 0. enabled is true only for
// JSON true. A blank frequency gives "once", unknown pages give "home", and the coupon is trimmed.
TEST(PopupFormRules, FillAndSave) {
    struct Case {
        Json record;
        Json saved;  // the keys of the saved record this case is about
        bool warns;
    } cases[] = {
        {{{"delay_seconds", 75}}, {{"delay_seconds", 75}}, false},
        {{{"delay_seconds", "12"}}, {{"delay_seconds", 12}}, false},
        {{{"delay_seconds", "soon"}}, {{"delay_seconds", 0}}, false},
        {{{"enabled", "true"}}, {{"enabled", false}}, false},
        {{{"enabled", 1}}, {{"enabled", false}}, false},
        {{{"enabled", true}, {"title", "  "}, {"body", " \n "}}, {{"enabled", true}, {"title", ""}, {"body", ""}}, true},
        {{{"enabled", true}, {"image_url", "http://x/p.jpg"}}, {{"image_url", "http://x/p.jpg"}}, false},
        {{{"frequency", "weekly"}}, {{"frequency", "weekly"}}, false},
        {{{"frequency", ""}}, {{"frequency", "once"}}, false},
        {{{"pages", "everywhere"}}, {{"pages", "home"}}, false},
        {{{"pages", "all"}}, {{"pages", "all"}}, false},
        {{{"coupon_code", "  welcome10 "}}, {{"coupon_code", "welcome10"}}, false},
    };
    for (const Case& c : cases) {
        const PopupForm f = PopupForm::fromRecord(c.record);
        const Json saved = f.toRecord();
        // Only the keys listed in saved are compared. The rest of the record is not checked.
        for (auto it = c.saved.begin(); it != c.saved.end(); ++it)
            EXPECT_EQ(saved[it.key()], it.value()) << c.record.dump() << " " << it.key();
        // The form warns only when it is enabled with a blank title and body. An image alone is
        // enough to avoid the warning.
        EXPECT_EQ(f.looksEmpty(), c.warns) << c.record.dump();
    }
    // The saved record's keys must come out in this fixed order.
    const Json keys = PopupForm{}.toRecord();
    std::vector<std::string> order;
    for (auto it = keys.begin(); it != keys.end(); ++it) order.push_back(it.key());
    EXPECT_EQ(order, (std::vector<std::string>{"enabled", "title", "body", "coupon_code", "button_text", "button_link",
                                               "image_url", "delay_seconds", "frequency", "pages"}));
}

}  // namespace
