// Theme cards with their screenshot or drawn miniature, the wireframes, template cards, preset
// chips and the area bar. With KAVREL_SCREENSHOT_DIR set, the gallery is saved as PNGs.

#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "widgets/elided_label.h"
#include "design_fixture.h"
#include "models/store_design.h"
#include "screens/design/design_frame.h"
#include "screens/design/design_options.h"
#include "screens/design/theme_card.h"
#include "screens/design/design_style.h"

namespace design_test {
namespace {

using design::ThemeCard;

// Returns the catalogue entry for a key by reference.
const StoreThemeDef& theme(const char* key) { return StoreThemes::of(QString::fromUtf8(key)); }

// A column of views in a page-wide holder, shown in the window's navigator.
QWidget* holder(Navigator* root, int width) {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("holder"));
    // The fixed width sets the card size. For example, 400 px is what the 400 : 297 ratio check
    // relies on.
    page->setFixedWidth(width);
    // A layout built with the page as its parent installs itself as the page's layout, so
    // page->layout() returns it later.
    new QVBoxLayout(page);
    (void)root->push(page);
    return page;
}

QImage grab(QWidget* w) { return w->grab().toImage(); }

TEST_F(DesignTest, ThemeCardShowsThePublishedScreenshotAndTheMiniatureWithoutOne) {
    // Only spot's screenshot answers 404, so spot falls back to its drawn miniature while lumina
    // loads its picture.
    server.on("GET", "/themes/spot\\.webp", [](const fakestore::Request&) {
        return fakestore::Response::text("not found", 404);
    });
    QWidget* page = holder(root, 400);
    int selected = 0, previewed = 0;
    // Lumina is built selected and spot is not. The counters are captured by reference so the
    // clicks below can be counted.
    auto* lumina = new ThemeCard(theme("lumina"), true, [&] { ++selected; }, [&] { ++previewed; });
    auto* spot = new ThemeCard(theme("spot"), false, [] {}, [] {});
    page->layout()->addWidget(lumina);
    page->layout()->addWidget(spot);
    ASSERT_TRUE(until([&] { return lumina->shot()->showsScreenshot(); }));
    ASSERT_TRUE(until([&] { return spot->shot()->screenshotFailed(); }));
    EXPECT_FALSE(spot->shot()->showsScreenshot());
    EXPECT_TRUE(spot->findChild<QWidget*>(QStringLiteral("themeMini_spot"))->isVisible());
    EXPECT_FALSE(lumina->findChild<QWidget*>(QStringLiteral("themeMini_lumina"))->isVisible());
    // The screenshot comes from the web host with no sign-in attached.
    const auto shots = requests("GET", "/themes/lumina.webp");
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots.front().header("Authorization"), "");
    // The picture fills the 400 : 297 area (the card alone in its column, as in the gallery's
    // scrolling grid, where nothing squeezes it).
    spot->hide();
    // With spot hidden and a stretch added, lumina keeps its natural height. The ratio check
    // allows 297/400 = 0.7425 ± 0.01.
    static_cast<QVBoxLayout*>(page->layout())->addStretch(1);
    harness::drainEvents(30);
    EXPECT_NEAR(double(lumina->shot()->height()) / lumina->shot()->width(), 297.0 / 400.0, 0.01);

    // The strip previews without selecting; the rest of the card selects.
    click(lumina->findChild<QWidget*>(QStringLiteral("themePreview_lumina")));
    EXPECT_EQ(previewed, 1);
    EXPECT_EQ(selected, 0);
    click(lumina->shot());
    EXPECT_EQ(selected, 1);
    click(lumina->findChild<QWidget*>(QStringLiteral("themeName")));
    EXPECT_EQ(selected, 2);
    EXPECT_EQ(previewed, 1);
    // A dark theme carries the dark chip; a first-generation dark one would carry both.
    EXPECT_NE(spot->findChild<QWidget*>(QStringLiteral("chipDark")), nullptr);
    EXPECT_EQ(spot->findChild<QWidget*>(QStringLiteral("chipLegacy")), nullptr);
    // The radio mark is on for the card built as selected.
    EXPECT_NE(lumina->findChild<design::RadioMark*>(QStringLiteral("themeRadio"))->isOn(), false);
    harness::saveScreenshot(page, QStringLiteral("design_theme_cards_shot_and_missing"));
}

// Runs without a fixture, so only painting and size arithmetic are involved: no window and no
// server.
TEST(ThemeMini, DrawsTheHeroLayoutsAndHeadingStylesOfTheCatalogue) {
    // The hero block's height tells the layout: the panel sits inside a margin.
    for (const StoreThemeDef& t : StoreThemes::all()) {
        const double hero = design::ThemeMini::naturalHeight(t);
        const bool panel = std::string_view(t.heroLayout) == "panel";
        const bool souq = std::string_view(t.key) == "souq";
        const bool centred = std::string_view(t.headingStyle) == "center";
        // header 18, hero 66 or 74, body top 13 (9), heading row, gap 11 (8), card, bottom 14
        const double gap = souq ? 5 : 7;
        // Four cards share 340 px less three gaps. A plain theme has gap 7, so each card is (340 −
        // 21) / 4 = 79.75.
        const double card = (360 - 20 - 3 * gap) / 4;
        // For a theme that is neither panel, souq nor centred: 18 + 66 + 13 + 14 + 11 + 79.75 + 18
        // + 14 = 233.75.
        const double expected = 18 + (panel ? 74 : 66) + (souq ? 9 : 13) + (centred ? 20 : 14) + (souq ? 8 : 11) +
                                card + 18 + 14;
        EXPECT_NEAR(hero, expected, 0.01) << t.key;
    }
    // A dark theme's cards cast no shadow: the pixels just under a card are the page colour.
    const auto render = [](const char* key) {
        const StoreThemeDef& t = theme(key);
        // One row taller than the natural height, and filled with transparent pixels, so anything
        // found there was painted by paint().
        QImage img(360, int(design::ThemeMini::naturalHeight(t)) + 1, QImage::Format_ARGB32);
        img.fill(0);
        QPainter p(&img);
        design::ThemeMini::paint(p, t, true);
        return img;
    };
    const QImage pulse = render("pulse");
    const QImage botanica = render("botanica");
    // Three pixels below the card's bottom edge, which sits 14 px above the natural height.
    const int underCard = int(design::ThemeMini::naturalHeight(theme("pulse"))) - 14 + 3;
    EXPECT_EQ(pulse.pixel(60, underCard), AppTheme::catalogColor(theme("pulse").page).rgba());
    const int underCardLight = int(design::ThemeMini::naturalHeight(theme("botanica"))) - 14 + 3;
    // Botanica's pixel at the same place differs from its page colour, which is the shadow the
    // dark theme lacks.
    EXPECT_NE(botanica.pixel(60, underCardLight), AppTheme::catalogColor(theme("botanica").page).rgba());
    // Right to left: the logo block sits at the right end of the header strip.
    EXPECT_EQ(QColor(pulse.pixel(360 - 12, 9)), AppTheme::designBrand);
    EXPECT_NE(QColor(pulse.pixel(12, 9)), AppTheme::designBrand);
}

TEST_F(DesignTest, GalleryOfThemeCardsWireframesTemplatesAndChips) {
    // Every pickable and first-generation theme, first with its screenshot, then drawn.
    QWidget* shots = holder(root, 860);
    auto* grid = new QWidget;
    auto* cols = new QHBoxLayout(grid);
    QVBoxLayout* col[3] = {new QVBoxLayout, new QVBoxLayout, new QVBoxLayout};
    for (auto* c : col) {
        c->setSpacing(10);
        cols->addLayout(c);
    }
    std::vector<ThemeCard*> cards;
    int i = 0;
    for (const StoreThemeDef& t : StoreThemes::all()) {
        auto* card = new ThemeCard(t, std::string_view(t.key) == "lumina", [] {}, [] {});
        card->setFixedWidth(270);
        // Cards are dealt round-robin, so cards 0, 3, 6 and 9 land in the first column.
        col[i++ % 3]->addWidget(card);
        cards.push_back(card);
    }
    // A trailing stretch keeps each card at its natural height instead of spreading the cards down
    // the column.
    for (auto* c : col) c->addStretch(1);
    shots->layout()->addWidget(grid);
    // The 10 s limit allows for every theme's screenshot to arrive before the capture.
    ASSERT_TRUE(until([&] {
        return std::all_of(cards.begin(), cards.end(), [](ThemeCard* c) { return c->shot()->showsScreenshot(); });
    }, 10000));
    harness::drainEvents(600);
    harness::saveScreenshot(shots, QStringLiteral("design_theme_cards_screenshots"));

    // From here on every theme screenshot answers 404.
    server.on("GET", "/themes/[a-z]+\\.webp", [](const fakestore::Request&) {
        return fakestore::Response::text("gone", 404);
    });
    // Clearing the cache keeps the first grid's pictures from satisfying the second grid.
    image_cache::clear();
    QWidget* drawn = holder(root, 860);
    auto* grid2 = new QWidget;
    auto* cols2 = new QHBoxLayout(grid2);
    QVBoxLayout* col2[3] = {new QVBoxLayout, new QVBoxLayout, new QVBoxLayout};
    for (auto* c : col2) {
        c->setSpacing(10);
        cols2->addLayout(c);
    }
    std::vector<ThemeCard*> minis;
    i = 0;
    for (const StoreThemeDef& t : StoreThemes::all()) {
        // In the drawn grid, classic is the selected card.
        auto* card = new ThemeCard(t, std::string_view(t.key) == "classic", [] {}, [] {});
        card->setFixedWidth(270);
        col2[i++ % 3]->addWidget(card);
        minis.push_back(card);
    }
    for (auto* c : col2) c->addStretch(1);
    drawn->layout()->addWidget(grid2);
    ASSERT_TRUE(until([&] {
        return std::all_of(minis.begin(), minis.end(), [](ThemeCard* c) { return c->shot()->screenshotFailed(); });
    }));
    harness::drainEvents(30);
    harness::saveScreenshot(drawn, QStringLiteral("design_theme_cards_miniatures"));

    // Header and footer style cards, template cards, preset chips and the area bar.
    QWidget* options = holder(root, 560);
    auto* area = new design::AreaBar(QStringLiteral("chrome"), [](const QString&) {});
    options->layout()->addWidget(area);
    options->layout()->addWidget(design::chromeLabel(QStringLiteral("شكل الهيدر")));
    // Each header style gets a wireframe and the object name "header_<key>"; only classic is
    // marked selected.
    for (const ChromeOption& o : StoreChrome::headers())
        options->layout()->addWidget(design::chromeCard(o, std::string_view(o.key) == "classic",
                                                        new design::HeaderWire(o.keyText()), [] {},
                                                        QStringLiteral("header_") + o.keyText()));
    options->layout()->addWidget(design::chromeLabel(QStringLiteral("شكل الفوتر")));
    for (const ChromeOption& o : StoreChrome::footers())
        options->layout()->addWidget(design::chromeCard(o, std::string_view(o.key) == "rich",
                                                        new design::FooterWire(o.keyText()), [] {},
                                                        QStringLiteral("footer_") + o.keyText()));
    harness::drainEvents(30);
    harness::saveScreenshot(options, QStringLiteral("design_chrome_cards"));

    QWidget* pages = holder(root, 560);
    pages->layout()->addWidget(design::areaLabel(QStringLiteral("شكل صفحة المنتج")));
    for (const ChromeOption& o : StorePages::templates(QStringLiteral("product")))
        pages->layout()->addWidget(design::templateCard(o, std::string_view(o.key) == "gallery", [] {},
                                                        QStringLiteral("template_") + o.keyText()));
    auto* chips = new QWidget;
    auto* chipRow = new QHBoxLayout(chips);
    bool first = true;
    // Every chip shares the name "preset", and only the first is built checked.
    for (const ColorPreset& p : StoreThemes::presets(QStringLiteral("spot"))) {
        chipRow->addWidget(design::presetChip(QString::fromUtf8(p.name),
                                              AppTheme::catalogColor(design_colors::read(QString::fromUtf8(p.primary))),
                                              AppTheme::catalogColor(design_colors::read(QString::fromUtf8(p.accent))), first,
                                              [] {}, QStringLiteral("preset")));
        first = false;
    }
    chipRow->addStretch(1);
    pages->layout()->addWidget(chips);
    harness::drainEvents(30);
    harness::saveScreenshot(pages, QStringLiteral("design_templates_and_presets"));

    // What the views promise, read off the drawn gallery.
    EXPECT_NE(pages->findChild<QWidget*>(QStringLiteral("templateCheck")), nullptr);
    // Exactly one check each: only the gallery template and the first preset are selected.
    EXPECT_EQ(pages->findChildren<QWidget*>(QStringLiteral("templateCheck")).size(), 1);
    EXPECT_EQ(pages->findChildren<QWidget*>(QStringLiteral("presetCheck")).size(), 1);
    // findChild returns the first "preset" chip, whose accessible name is built from the first
    // preset's name.
    EXPECT_EQ(chips->findChild<QWidget*>(QStringLiteral("preset"))->accessibleName(), u("ألوان برتقالي أمان"));
}

TEST_F(DesignTest, WireframesFallBackToTheClassicShapesAndOnlyTheMinimalFooterLacksColumns) {
    // An unknown key measures like classic for headers and like columns for footers.
    EXPECT_EQ(design::HeaderWire::naturalHeight(u("zzz")), design::HeaderWire::naturalHeight(u("classic")));
    EXPECT_EQ(design::FooterWire::naturalHeight(u("zzz")), design::FooterWire::naturalHeight(u("columns")));
    for (const ChromeOption& o : StoreChrome::footers())
        EXPECT_EQ(design::FooterWire::hasColumns(o.keyText()), std::string_view(o.key) != "minimal") << o.key;
    const auto draw = [](QWidget* w) {
        // Sizing at 192 px with the height-for-width result makes equal shapes produce
        // pixel-identical images.
        w->setFixedSize(192, w->heightForWidth(192));
        return grab(w);
    };
    const QImage unknown = draw(new design::HeaderWire(u("zzz")));
    const QImage classic = draw(new design::HeaderWire(u("classic")));
    EXPECT_EQ(unknown, classic);
    EXPECT_EQ(draw(new design::FooterWire(u("zzz"))), draw(new design::FooterWire(u("columns"))));
    // The bold footer must actually draw differently from the columns fallback.
    EXPECT_NE(draw(new design::FooterWire(u("bold"))), draw(new design::FooterWire(u("columns"))));
}

TEST_F(DesignTest, AreaBarReportsEveryTileAndScrollsWhenNarrow) {
    // A 300-px holder is narrower than the row of six tiles, so the scroll area's content is wider
    // than its viewport.
    QWidget* page = holder(root, 300);
    QStringList picked;
    auto* bar = new design::AreaBar(QStringLiteral("theme"), [&](const QString& key) { picked << key; });
    page->layout()->addWidget(bar);
    harness::drainEvents(30);
    click(bar->findChild<QWidget*>(QStringLiteral("areaTile_theme")));
    click(bar->findChild<QWidget*>(QStringLiteral("areaTile_colors")));
    // Clicks are reported in order with the tile's key, taken from the "areaTile_<key>" name.
    EXPECT_EQ(picked, (QStringList{u("theme"), u("colors")}));
    auto* scroll = bar->findChild<QScrollArea*>(QStringLiteral("areaBarScroll"));
    EXPECT_GT(scroll->widget()->width(), scroll->viewport()->width());
    EXPECT_EQ(design::designAreas().size(), 6u);
    // Scrolling sideways, every label is shown whole ("أقسام الرئيسية" was cut in the desktop font).
    const auto labels = bar->findChildren<ElidedLabel*>(QStringLiteral("areaLabel"));
    ASSERT_EQ(labels.size(), 6);
    // shownText equals text only when the label was not elided.
    for (const ElidedLabel* l : labels) EXPECT_EQ(l->shownText(), l->text()) << l->text().toStdString();
    harness::saveScreenshot(page, QStringLiteral("design_area_bar_narrow"));
}

}  // namespace
}  // namespace design_test
