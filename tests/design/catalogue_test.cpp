// The design catalogues and rules: colour texts, theme lookups, chrome and template defaults,
// the home-section catalogue and the settings mapping.

#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

#include "models/store_design.h"

namespace {

// Turns a UTF-8 literal into a QString for comparisons.
QString u8(const char* s) { return QString::fromUtf8(s); }

TEST(DesignColors, ReadTolerantlyAndWriteSixUpperCaseDigits) {
    const struct {
        const char* text;
        uint32_t argb;
    } reads[] = {
        {"#abc123", 0xFFABC123}, {"abc123", 0xFFABC123}, {"  #ABC123 ", 0xFFABC123}, {"#4338CA", 0xFF4338CA},
        {"zzz", 0xFF4338CA},     {"", 0xFF4338CA},       {"#12345G", 0xFF4338CA},    {"80FF0000", 0x80FF0000},
    };
    for (const auto& c : reads) EXPECT_EQ(design_colors::read(u8(c.text)), c.argb) << c.text;

    const struct {
        uint32_t argb;
        const char* text;
    } writes[] = {{0xFFABC123, "#ABC123"}, {0x000000FF, "#0000FF"}, {0x80000000, "#000000"}, {0xFFFFFFFF, "#FFFFFF"}};
    for (const auto& c : writes) EXPECT_EQ(design_colors::write(c.argb), u8(c.text)) << c.text;

    // What is written reads back as the same opaque colour.
    for (const char* swatch : design_colors::palette())
        EXPECT_EQ(design_colors::write(design_colors::read(u8(swatch))), u8(swatch));
    EXPECT_EQ(design_colors::palette().size(), 12u);
}

TEST(StoreThemes, UnknownKeysReadAsClassicAndLegacyThemesStayOnlyWhileCurrent) {
    EXPECT_EQ(StoreThemes::normalize(u8("nope")), u8("classic"));
    EXPECT_EQ(StoreThemes::normalize(std::nullopt), u8("classic"));
    // Matching is case-sensitive, so "Lumina" counts as unknown.
    EXPECT_EQ(StoreThemes::normalize(u8("Lumina")), u8("classic"));  // keys are exact
    EXPECT_EQ(StoreThemes::normalize(u8("pulse")), u8("pulse"));
    EXPECT_EQ(u8(StoreThemes::of(u8("nope")).name), u8("صافي"));
    EXPECT_EQ(StoreThemes::all().size(), 12u);

    const auto keys = [](const std::optional<QString>& current) {
        QStringList out;
        for (const StoreThemeDef* t : StoreThemes::pickable(current)) out << u8(t->key);
        return out;
    };
    const QStringList current = {u8("catalog"), u8("lumina"), u8("pulse"), u8("botanica"),
                                 u8("nova"),    u8("rack"),   u8("spot")};
    // An unknown current key adds classic after the seven current themes, and a first-generation
    // current key such as aurora is appended. A current theme adds nothing.
    EXPECT_EQ(keys(u8("nope")), current + QStringList{u8("classic")});
    EXPECT_EQ(keys(u8("aurora")), current + QStringList{u8("aurora")});
    EXPECT_EQ(keys(u8("pulse")), current);

    EXPECT_FALSE(StoreThemes::isAtelier(u8("classic")));
    EXPECT_TRUE(StoreThemes::isAtelier(u8("spot")));
    EXPECT_TRUE(StoreThemes::isFashion(u8("rack")));
    EXPECT_FALSE(StoreThemes::isFashion(u8("pulse")));
    // Presets: four per atelier theme, none elsewhere, every colour a proper colour text.
    static const QRegularExpression hex(QStringLiteral("^#[0-9A-F]{6}$"));
    for (const StoreThemeDef& t : StoreThemes::all()) {
        const auto presets = StoreThemes::presets(u8(t.key));
        // Atelier themes carry four presets each and all others carry none. Both colours must
        // match the upper-case hex form.
        EXPECT_EQ(presets.size(), StoreThemes::isAtelier(u8(t.key)) ? 4u : 0u) << t.key;
        for (const ColorPreset& p : presets) {
            EXPECT_TRUE(hex.match(u8(p.primary)).hasMatch()) << p.name;
            EXPECT_TRUE(hex.match(u8(p.accent)).hasMatch()) << p.name;
        }
    }
}

TEST(StoreChrome, StoredStylesWinOnlyWhenTheyAreKnown) {
    const struct {
        const char* header;
        const char* footer;
        const char* theme;
        const char* wantHeader;
        const char* wantFooter;
    } cases[] = {
        {"", "", "nova", "minimal", "bold"},
        {"search", "zzz", "lumina", "search", "columns"},
        {"", "", "no-such-theme", "classic", "columns"},
        {"centered", "rich", "catalog", "centered", "rich"},
        {"CLASSIC", "", "pulse", "search", "rich"},
    };
    for (const auto& c : cases) {
        const auto [header, footer] = StoreChrome::resolve(u8(c.header), u8(c.footer), u8(c.theme));
        EXPECT_EQ(header, u8(c.wantHeader)) << c.header << " " << c.theme;
        EXPECT_EQ(footer, u8(c.wantFooter)) << c.footer << " " << c.theme;
    }
}

TEST(StorePages, SavedTemplateOnlyWhenItBelongsToThePage) {
    const struct {
        const char* page;
        const char* saved;
        const char* theme;
        const char* want;
    } cases[] = {
        {"product", "gallery", "pulse", "gallery"},   {"product", "grid", "pulse", "classic"},
        {"listing", "", "noir", "list"},               {"listing", "catalog", "lumina", "catalog"},
        {"product", "", "nova", "panorama"},           {"product", "", "unknown", "classic"},
        {"listing", "panorama", "souq", "catalog"},    {"anything", "", "pulse", "catalog"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StorePages::templateOf(u8(c.page), u8(c.saved), u8(c.theme)), u8(c.want))
            << c.page << " " << c.saved << " " << c.theme;
    EXPECT_EQ(StorePages::settings(u8("product")).size(), 8u);
    EXPECT_EQ(StorePages::settings(u8("listing")).size(), 5u);
}

TEST(StoreSections, CatalogueHoldsTheTwentyOneTypesWithTheirLimitsAndStartingData) {
    const auto all = StoreSectionDef::all();
    ASSERT_EQ(all.size(), 21u);
    QStringList once;
    int repeatable = 0;
    QSet<QString> types;
    for (const StoreSectionDef& s : all) {
        types.insert(u8(s.type));
        if (s.repeatable) ++repeatable;
        else once << u8(s.type);
        // Checked by address: of() must hand back that very catalogue entry.
        EXPECT_EQ(StoreSectionDef::of(u8(s.type)), &s);
        // Every choice field's options and every list's item fields are there to edit with.
        for (const SectionField& f : s.fields) {
            if (f.kind == FieldKind::choice) {
                EXPECT_FALSE(f.options.empty()) << s.type << "." << f.key;
            }
            if (f.kind == FieldKind::list) {
                EXPECT_FALSE(f.itemFields.empty()) << s.type << "." << f.key;
                EXPECT_TRUE(f.maxItems && f.itemNoun && f.addLabel) << s.type << "." << f.key;
            }
            // A showIf must name a boolean field of the same section.
            if (f.showIf) {
                const auto flag = std::find_if(s.fields.begin(), s.fields.end(),
                                               [&](const SectionField& o) { return u8(o.key) == u8(f.showIf); });
                ASSERT_NE(flag, s.fields.end()) << f.key;
                EXPECT_EQ(flag->kind, FieldKind::boolean);
            }
        }
    }
    // 21 distinct types means there are no duplicates, and 15 repeatable plus 6 once-only types
    // make up all 21.
    EXPECT_EQ(types.size(), 21);
    EXPECT_EQ(repeatable, 15);
    EXPECT_EQ(once, (QStringList{u8("hero"), u8("categories"), u8("ugc"), u8("newsletter"), u8("cover"), u8("catalog")}));
    EXPECT_EQ(StoreSectionDef::of(u8("nope")), nullptr);

    const auto field = [](const char* type, const char* key) -> const SectionField& {
        const StoreSectionDef* s = StoreSectionDef::of(u8(type));
        for (const SectionField& f : s->fields)
            if (u8(f.key) == u8(key)) return f;
        // A missing key throws, so a misspelt field fails the test instead of returning a dangling
        // reference.
        throw std::runtime_error(std::string(type) + "." + key);
    };
    const struct {
        const char* type;
        const char* key;
        int min;
        int max;
    } limits[] = {{"shelf", "limit", 4, 12}, {"products", "limit", 2, 12}, {"categories", "limit", 2, 12},
                  {"tabs", "limit", 4, 12}};
    for (const auto& l : limits) {
        EXPECT_EQ(field(l.type, l.key).min, l.min) << l.type;
        EXPECT_EQ(field(l.type, l.key).max, l.max) << l.type;
    }
    EXPECT_EQ(field("products", "product_ids").max, 24);
    EXPECT_EQ(field("shelf", "product_ids").kind, FieldKind::products);
    EXPECT_EQ(field("trust", "items").maxItems, 4);
    EXPECT_EQ(field("gallery", "items").maxItems, 12);
    EXPECT_EQ(field("trust", "items").itemFields[0].options.size(), 16u);
    EXPECT_EQ(u8(field("hero", "stat3_label").showIf), u8("show_stats"));
    EXPECT_EQ(fieldKindName(FieldKind::products), u8("FieldKind.products"));
    EXPECT_EQ(fieldKindName(FieldKind::text), u8("FieldKind.text"));
}

TEST(StoreSections, NewSectionsStartFromTheirDefaultsWithAFreshId) {
    // blank() wraps the type's defaults as "data", together with the type and visible = true.
    const Json tabs = StoreSectionDef::blank(*StoreSectionDef::of(u8("tabs")));
    EXPECT_EQ(tabs["type"], "tabs");
    EXPECT_EQ(tabs["visible"], true);
    EXPECT_EQ(tabs["data"]["limit"], 8);
    EXPECT_EQ(tabs["data"]["layout"], "shelf");
    ASSERT_EQ(tabs["data"]["items"].size(), 3u);
    EXPECT_EQ(tabs["data"]["items"][0], (Json{{"label", "الأحدث"}, {"source", "latest"}}));
    EXPECT_EQ(tabs["data"]["items"][1]["source"], "discounted");
    EXPECT_EQ(tabs["data"]["items"][2]["source"], "top_rated");

    const Json trust = StoreSectionDef::blank(*StoreSectionDef::of(u8("trust")));
    EXPECT_EQ(trust["data"], (Json{{"items", Json::array()}}));
    const Json image = StoreSectionDef::of(u8("imagetext"))->defaults();
    EXPECT_EQ(image["height"], "tall");
    EXPECT_EQ(image["align"], "center");
    EXPECT_EQ(image["text_pos"], "middle");
    EXPECT_EQ(image["overlay"], "scrim");
    const Json countdown = StoreSectionDef::of(u8("countdown"))->defaults();
    EXPECT_EQ(countdown["expired"], "hide");
    EXPECT_EQ(countdown["ends_at"], "");
    const Json hero = StoreSectionDef::of(u8("hero"))->defaults();
    EXPECT_EQ(hero["show_stats"], false);
    EXPECT_FALSE(hero.contains("image"));
    // The newsletter's example address is both its starting value and its placeholder.
    const StoreSectionDef* news = StoreSectionDef::of(u8("newsletter"));
    // Relies on the placeholder being the fourth field of the newsletter section.
    EXPECT_EQ(news->defaults()["placeholder"], news->fields[3].hint);

    // Ids are "sec_" followed by one to eight lower-case hex digits.
    static const QRegularExpression id(QStringLiteral("^sec_[0-9a-f]{1,8}$"));
    QSet<QString> seen;
    for (int i = 0; i < 500; ++i) {
        const QString next = StoreSectionDef::newId();
        EXPECT_TRUE(id.match(next).hasMatch()) << next.toStdString();
        seen.insert(next);
        const bool parsed = [&] {
            bool ok = false;
            const qulonglong n = next.mid(4).toULongLong(&ok, 16);
            // The parsed number must be below 0x7FFFFFFF. An eight-digit id such as sec_80000000
            // would fail.
            return ok && n < 0x7FFFFFFFull;
        }();
        EXPECT_TRUE(parsed) << next.toStdString();
    }
    // Allows a few repeats among 500 ids but not a fixed sequence.
    EXPECT_GT(seen.size(), 490);
}

TEST(StoreDesignMapping, MalformedStoredValuesFallBackAndTheSaveSendsTheNineKeys) {
    // Nothing stored: the editor's defaults.
    StoreDesign d = StoreDesign::fromSettings(Json::object());
    EXPECT_EQ(d.theme, u8("classic"));
    EXPECT_EQ(d.primary, u8("#4338CA"));
    EXPECT_EQ(d.accent, u8("#F59E0B"));
    EXPECT_TRUE(d.header.isEmpty());
    EXPECT_TRUE(d.sections.empty());
    EXPECT_EQ(d.product, Json::object());
    EXPECT_EQ(d.listing, Json::object());

    // A text where a map belongs, a list with a text in it, an empty colour kept empty.
    d = StoreDesign::fromSettings(Json{{"theme", "no-such"},
                                       {"page_config", {{"product", "gallery"}, {"listing", {{"template", "list"}}}}},
                                       {"home_sections", Json::array({"oops", {{"id", "sec_1"}, {"type", "hero"}}, 3})},
                                       {"primary_color", ""},
                                       {"accent_color", nullptr},
                                       {"header_style", 7}});
    EXPECT_EQ(d.theme, u8("no-such"));  // kept as stored; the editor normalises it
    EXPECT_EQ(d.product, Json::object());
    EXPECT_EQ(d.listing, (Json{{"template", "list"}}));
    ASSERT_EQ(d.sections.size(), 1u);
    EXPECT_EQ(d.sections[0]["id"], "sec_1");
    EXPECT_EQ(d.primary, QString());
    EXPECT_EQ(d.accent, u8("#F59E0B"));
    EXPECT_EQ(d.header, u8("7"));
    // A page_config given as text leaves listing as an empty object.
    EXPECT_EQ(StoreDesign::fromSettings(Json{{"page_config", "x"}}).listing, Json::object());

    d.promoText = u8("عرض");
    const Json body = d.toSettings();
    std::vector<std::string> keys;
    for (auto it = body.begin(); it != body.end(); ++it) keys.push_back(it.key());
    // The key order is checked, so the saved body keeps its keys in this insertion order.
    EXPECT_EQ(keys, (std::vector<std::string>{"theme", "home_sections", "header_style", "footer_style",
                                              "announcement_text", "announcement_link", "primary_color",
                                              "accent_color", "page_config"}));
    // The product config is still sent, as an empty object, beside the kept listing template.
    EXPECT_EQ(body["page_config"], (Json{{"product", Json::object()}, {"listing", {{"template", "list"}}}}));
    EXPECT_EQ(body["announcement_text"], "عرض");
}

}  // namespace
