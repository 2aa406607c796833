// The design editor against the seeded fake store: the home sections (add, edit, reorder by
// the handle, hide, delete after the question), the theme's header and footer rule, the save
// of the nine design keys and its failure, and a failed load.

#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include "screens/design/design_frame.h"
#include "screens/design/section_fields_screen.h"
#include "screens/design/store_design_screen.h"
#include "support/screen_test.h"
#include "support/harness.h"
#include "kit/page.h"
#include "kit/controls.h"
#include "ui/overlay_route.h"

namespace {

using screen_test::u;

class DesignEditorTest : public screen_test::ScreenTest {
protected:
    QSize windowSize() const override { return {1000, 820}; }

    // Opens the design screen, optionally on one area, and waits for the save button. The button
    // only appears once the settings load succeeds, so the failed-load test opens the screen
    // directly instead.
    StoreDesignScreen* openDesign(const QString& area = {}) {
        auto* s = open<StoreDesignScreen>(area);
        EXPECT_TRUE(until([&] { return shown("saveDesign") != nullptr; }));
        return s;
    }
    // Switches areas by clicking the tile "areaTile_<area>" and waiting for the panel
    // "designArea_<area>". For example, goTo("chrome") clicks areaTile_chrome and waits for
    // designArea_chrome.
    void goTo(const char* area) {
        click(shown((std::string("areaTile_") + area).c_str()));
        EXPECT_TRUE(until([&] { return shown((std::string("designArea_") + area).c_str()) != nullptr; }));
    }
    // Reads whether the RadioMark named `radio` inside the shown widget `card` is on. It returns
    // false when the card is not shown, has no such child, or the child is not a RadioMark, so a
    // missing widget reads as off instead of crashing.
    bool radioOn(const char* card, const char* radio) const {
        QWidget* c = shown(card);
        auto* mark = c ? dynamic_cast<design::RadioMark*>(c->findChild<QWidget*>(QString::fromLatin1(radio))) : nullptr;
        return mark && mark->isOn();
    }
    // Only visible rows count, so a deleted row drops out of these lists. A row hidden from the
    // store stays in them and is told apart by its "hiddenSection" property.
    QStringList rowTitles() const { return texts(visible<QLabel>("sectionTitle")); }
    QStringList rowLabels() const { return texts(visible<QLabel>("sectionLabel")); }
    std::vector<QWidget*> rows() const { return visible("sectionRow"); }
    // The body of the last settings update.
    Json lastSave() const {
        // Takes the newest recorded PUT, so after several saves it returns the latest body. With
        // no PUT at all it returns an empty Json instead of failing.
        const auto puts = requests("PUT", "/dashboard/settings");
        return puts.empty() ? Json() : puts.back().json();
    }
    void saveAndWait() {
        // Counting the PUTs before the click lets the check below prove that exactly one request
        // went out for this save.
        const size_t before = requests("PUT", "/dashboard/settings").size();
        click(shown("saveDesign"));
        // An ASSERT inside a void helper only leaves the helper, not the test, so a missed snack
        // also shows up as later mismatches.
        ASSERT_TRUE(sawSnack(u("حُفظ تصميم متجرك. افتح متجرك لترى الشكل الجديد.")));
        EXPECT_EQ(requests("PUT", "/dashboard/settings").size(), before + 1);
        // Clears the snack history so a later sawSnack cannot match this save's message.
        snacks.clear();
    }
    // Presses a row's handle and drags it to `y` in the list's coordinates, then drops it.
    void drag(QWidget* handle, QWidget* list, int y) {
        // Starts at the handle's centre in its own coordinates. Each global position is mapped
        // from the same local point, so both event arguments agree.
        const QPoint start = handle->rect().center();
        QMouseEvent press(QEvent::MouseButtonPress, start, handle->mapToGlobal(start), Qt::LeftButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(handle, &press);
        // Four steps at a quarter, half, three quarters and all of `y` walk the pointer over the
        // rows in between instead of jumping. For example, y = 400 gives 100, 200, 300 and 400 in
        // list coordinates, with x held at 10 inside the list.
        for (int step = 1; step <= 4; ++step) {
            const QPoint at = handle->mapFrom(list, QPoint(10, y * step / 4));
            // Each move reports no button change but the left button held, which describes a drag
            // in progress.
            QMouseEvent move(QEvent::MouseMove, at, handle->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, {});
            QCoreApplication::sendEvent(handle, &move);
        }
        const QPoint end = handle->mapFrom(list, QPoint(10, y));
        QMouseEvent release(QEvent::MouseButtonRelease, end, handle->mapToGlobal(end), Qt::LeftButton, Qt::NoButton, {});
        // The press, the moves and the release all go to the handle itself, as a mouse grab would
        // deliver them, even when the pointer is over other rows.
        QCoreApplication::sendEvent(handle, &release);
        // Lets the drop's reordering and relayout run before the caller reads the rows.
        harness::drainEvents(20);
    }
};

TEST_F(DesignEditorTest, HomeSectionsAreAddedEditedReorderedHiddenAndDeleted) {
    openDesign(QStringLiteral("sections"));
    // The seeded store holds three home sections, and the third starts hidden from the store.
    ASSERT_EQ(rows().size(), 3u);
    EXPECT_EQ(rowTitles(), (QStringList{u("القسم الترحيبي"), u("شبكة منتجات"), u("مزايا المتجر")}));
    EXPECT_EQ(rowLabels(), (QStringList{u("تشكيلة الموسم الجديد"), u("وصل حديثاً"), u("1 عنصر")}));
    EXPECT_TRUE(rows()[2]->property("hiddenSection").toBool());
    harness::saveScreenshot(window.get(), QStringLiteral("design_sections"));

    // The sheet leaves out the single-use hero that is already placed.
    click(shown("addSection"));
    // A null here means the add button opened no sheet, and the child lookups below would crash.
    QWidget* sheet = top("addSectionSheet");
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->findChild<QWidget*>("addType_hero"), nullptr);
    EXPECT_NE(sheet->findChild<QWidget*>("addType_categories"), nullptr);
    EXPECT_NE(sheet->findChild<QWidget*>("addType_products"), nullptr);
    // Every card lies whole inside the sheet, with room on both sides.
    harness::drainEvents(50);
    // The panel rectangle is in the route's coordinates, so each card is mapped into the route
    // before the two are compared.
    OverlayRoute* route = OverlayRoute::of(sheet);
    ASSERT_NE(route, nullptr);
    const QRect panel = route->panelRect();
    for (QWidget* card : sheet->findChildren<QWidget*>()) {
        if (!card->objectName().startsWith(QStringLiteral("addType_"))) continue;
        // Maps the card's top-left into the route and keeps its size. Both side gaps must then be
        // at least AppTheme::space::sm, and the object name on failure tells which card
        // overflowed.
        const QRect at(card->mapTo(route, QPoint(0, 0)), card->size());
        EXPECT_GE(at.left() - panel.left(), AppTheme::space::sm) << card->objectName().toStdString();
        EXPECT_GE(panel.right() - at.right(), AppTheme::space::sm) << card->objectName().toStdString();
    }
    // A hero is already placed, so gallery is one of the types the sheet offers.
    click(sheet->findChild<QWidget*>("addType_gallery"));
    // The new gallery opens its fields editor at once; "تم" brings its data back.
    ASSERT_TRUE(until([&] { return shown("sectionFieldsScreen") != nullptr; }));
    // The fields editor is titled with the new section's type name.
    EXPECT_EQ(shown<SectionFieldsScreen>("sectionFieldsScreen")->title(), u("معرض صور"));
    click(shown("fieldsDone"));
    // Waits for both the appended fourth row and the closed editor, so the last row read below is
    // the new gallery.
    ASSERT_TRUE(until([&] { return rows().size() == 4u && shown("sectionFieldsScreen") == nullptr; }));
    EXPECT_EQ(rowTitles().last(), u("معرض صور"));
    EXPECT_EQ(rowLabels().last(), u("من متجرنا"));

    // The first row dragged by its handle below the last one becomes the last.
    QWidget* list = shown("sectionsList");
    ASSERT_NE(list, nullptr);
    // list->height() - 2 aims just inside the list's bottom edge, below the last row, so the drop
    // lands after every row.
    drag(rows()[0]->findChild<QWidget*>("sectionHandle"), list, list->height() - 2);
    // Waiting on the last title alone lets a slow relayout finish before the whole order is
    // compared.
    ASSERT_TRUE(until([&] { const QStringList t = rowTitles(); return !t.isEmpty() && t.last() == u("القسم الترحيبي"); }));
    EXPECT_EQ(rowTitles(), (QStringList{u("شبكة منتجات"), u("مزايا المتجر"), u("معرض صور"), u("القسم الترحيبي")}));

    // Hiding and showing swaps the eye's words; the hidden trust section is shown again.
    auto* eye = rows()[1]->findChild<QToolButton*>("sectionEye");
    EXPECT_EQ(eye->toolTip(), u("إظهار في المتجر"));
    click(eye);
    ASSERT_TRUE(until([&] { const auto r = rows(); return r.size() > 1 && !r[1]->property("hiddenSection").toBool(); }));
    EXPECT_EQ(rows()[1]->findChild<QToolButton*>("sectionEye")->toolTip(), u("إخفاء من المتجر"));
    // Row 0 is now the products section, which this click hides. That hidden state is what the
    // save below sends.
    click(rows()[0]->findChild<QToolButton*>("sectionEye"));
    ASSERT_TRUE(until([&] { const auto r = rows(); return !r.empty() && r[0]->property("hiddenSection").toBool(); }));

    // Delete asks first: "إلغاء" keeps the section, "حذف" removes it.
    click(rows()[2]->findChild<QWidget*>("sectionDelete"));
    // Cancelling must close the dialog and leave all four rows.
    press("deleteSectionDialog", "deleteCancel");
    ASSERT_TRUE(gone("deleteSectionDialog"));
    EXPECT_EQ(rows().size(), 4u);
    // Row 2 is the gallery added above. Deleting it leaves products, trust and hero.
    click(rows()[2]->findChild<QWidget*>("sectionDelete"));
    press("deleteSectionDialog", "deleteConfirm");
    ASSERT_TRUE(gone("deleteSectionDialog"));
    ASSERT_TRUE(until([&] { return rows().size() == 3u; }));

    saveAndWait();
    // The saved list mirrors every edit: products hidden, trust shown and hero last. The hero
    // keeps its seeded id, so moving a section does not renumber it.
    const Json sent = lastSave()["home_sections"];
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0]["type"], "products");
    EXPECT_EQ(sent[0]["visible"], false);
    EXPECT_EQ(sent[1]["type"], "trust");
    EXPECT_EQ(sent[1]["visible"], true);
    EXPECT_EQ(sent[2]["type"], "hero");
    EXPECT_EQ(sent[2]["id"], "sec_1a2b3c");
}

TEST_F(DesignEditorTest, LeavingASectionsEditorWithoutDoneKeepsTheSection) {
    openDesign(QStringLiteral("sections"));
    // Clicking the row itself, not its handle, eye or delete, opens the fields editor for the
    // second section.
    click(rows()[1]);
    ASSERT_TRUE(until([&] { return shown("sectionFieldsScreen") != nullptr; }));
    auto* title = shown("field_title")->findChild<QLineEdit*>("fieldText");
    ASSERT_NE(title, nullptr);
    title->selectAll();
    QTest::keyClicks(title, "Sale");
    // goBack leaves without "تم", so the typed "Sale" must be dropped and the seeded label must
    // stay.
    shown<kit::Page>("sectionFieldsScreen")->goBack();
    ASSERT_TRUE(until([&] { return shown("sectionFieldsScreen") == nullptr; }));
    ASSERT_TRUE(until([&] { const QStringList l = rowLabels(); return l.size() > 1 && l[1] == u("وصل حديثاً"); }));
    click(rows()[1]);
    ASSERT_TRUE(until([&] { return shown("sectionFieldsScreen") != nullptr; }));
    // The first editor was closed, so the field is looked up again in the newly opened one.
    title = shown("field_title")->findChild<QLineEdit*>("fieldText");
    title->selectAll();
    QTest::keyClicks(title, "Sale");
    // "تم" carries the edit back, and the row's label becomes "Sale".
    click(shown("fieldsDone"));
    ASSERT_TRUE(until([&] {
        const QStringList l = rowLabels();
        return shown("sectionFieldsScreen") == nullptr && l.size() > 1 && l[1] == u("Sale");
    }));
}

TEST_F(DesignEditorTest, DesignIsSavedWithItsNineKeysAndTrimmedPageTexts) {
    openDesign(QStringLiteral("listing"));
    auto* title = shown<QLineEdit>("text_title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), u("كل القطع"));
    // Empties the title and pads the subtitle with spaces. The save must send the subtitle trimmed
    // and leave the emptied title out, so listing is only {subtitle}.
    title->clear();
    typeText(shown("text_subtitle"), u("  تشكيلتنا  "));
    goTo("chrome");
    auto* promo = shown<QLineEdit>("promoText");
    promo->clear();
    // The promo is padded on both sides and must be saved trimmed.
    typeText(promo, u("  عرض اليوم "));
    saveAndWait();
    const Json body = lastSave();
    std::vector<std::string> keys;
    // Collects the keys in the order the Json object yields them. The comparison below therefore
    // checks both the nine keys and that order.
    for (auto it = body.begin(); it != body.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"theme", "home_sections", "header_style", "footer_style", "announcement_text",
                                              "announcement_link", "primary_color", "accent_color", "page_config"}));
    EXPECT_EQ(body["theme"], "lumina");
    EXPECT_EQ(body["announcement_text"], "عرض اليوم");
    EXPECT_EQ(body["page_config"]["listing"], (Json{{"subtitle", "تشكيلتنا"}}));
    // The product page's config is sent too, although this test never edits it.
    EXPECT_EQ(body["page_config"]["product"], (Json{{"show_share", false}}));
    EXPECT_EQ(body["home_sections"].size(), 3u);
    // Nothing chosen by the merchant: the theme's own styles are written.
    EXPECT_EQ(body["header_style"], "centered");
    EXPECT_EQ(body["footer_style"], "columns");
}

TEST_F(DesignEditorTest, ThemeChangesTheChromeUntilTheMerchantPicksAStyle) {
    openDesign();
    harness::drainEvents(50);
    // The cards keep their picture's shape in a page this size: the page scrolls instead.
    auto* shot = shown("themeShot_lumina");
    ASSERT_NE(shot, nullptr);
    // Cards keep a 400:297 picture ratio, within 2 px. For example, a width of 400 gives 297 and a
    // width of 320 gives 237 by integer division.
    EXPECT_NEAR(shot->height(), shot->width() * 297 / 400, 2);
    harness::saveScreenshot(window.get(), QStringLiteral("design_themes"));
    // Picking nova without touching the chrome makes its own header and footer the chosen ones, as
    // the radios in the chrome area show.
    click(shown("themeSelect_nova"));
    ASSERT_TRUE(until([&] { return radioOn("themeCard_nova", "themeRadio"); }));
    goTo("chrome");
    EXPECT_TRUE(radioOn("header_minimal", "chromeRadio"));
    EXPECT_TRUE(radioOn("footer_bold", "chromeRadio"));
    // The header is now picked by hand, while the footer is still left to the theme.
    click(shown("header_search"));
    ASSERT_TRUE(until([&] { return radioOn("header_search", "chromeRadio"); }));
    goTo("theme");
    // After a second theme change, the hand-picked header must survive in the save, and the
    // unpicked footer is saved as bold.
    click(shown("themeSelect_pulse"));
    // No wait on the radio follows this click, so the drain lets the choice settle before saving.
    harness::drainEvents(20);
    saveAndWait();
    EXPECT_EQ(lastSave()["theme"], "pulse");
    EXPECT_EQ(lastSave()["header_style"], "search");
    EXPECT_EQ(lastSave()["footer_style"], "bold");
}

// Choosing a theme far down the gallery keeps the gallery where it is (the card pressed is
// rebuilt chosen, and its focus does not fall to the first control at the top), so the next
// click lands where the owner aims.
TEST_F(DesignEditorTest, ChoosingALowerThemeKeepsTheGalleryInPlace) {
    openDesign();
    auto* page = shown<kit::Page>("storeDesignScreen");
    ASSERT_NE(page, nullptr);
    auto* scroll = page->findChild<QScrollArea*>(QStringLiteral("pageScroll"));
    ASSERT_NE(scroll, nullptr);
    QScrollBar* bar = scroll->verticalScrollBar();
    // Waits until the gallery can scroll more than 400 px, so cards well down the page are
    // reachable.
    ASSERT_TRUE(until([&] { return bar->maximum() > 400; }));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        std::vector<QWidget*> cards;
        for (QWidget* w : page->findChildren<QWidget*>())
            if (w->objectName().startsWith(QStringLiteral("themeSelect_")) && w->isVisible()) cards.push_back(w);
        ASSERT_GE(cards.size(), 3u);
        // Round 0 takes the last visible card and round 1 the one before it. The second round
        // therefore chooses a different theme from the one just chosen.
        QWidget* lower = cards[cards.size() - 1 - size_t(round)];
        // Strips the prefix to get the theme key; for example, themeSelect_pulse gives pulse,
        // which names the card themeCard_pulse.
        const QString key = lower->objectName().mid(QStringLiteral("themeSelect_").size());
        scroll->ensureWidgetVisible(lower, 0, 50);
        harness::drainEvents(10);
        const int before = bar->value();
        // A position past 300 proves the card is truly far down, so a jump back to the top would
        // show in the check below.
        ASSERT_GT(before, 300);
        // Clicks 40 px below the card's top, at its horizontal centre.
        QTest::mouseClick(lower, Qt::LeftButton, {}, QPoint(lower->width() / 2, 40));
        const std::string card = "themeCard_" + key.toStdString();
        ASSERT_TRUE(until([&] { return radioOn(card.c_str(), "themeRadio"); }));
        harness::drainEvents(30);
        // The bar may move by at most 2 px from where it stood before the click.
        EXPECT_LE(std::abs(bar->value() - before), 2) << "was " << before << ", now " << bar->value();
    }
}

// The desktop previews through the app bar's eye: the hints point there, never to a pull of
// the screen.
TEST_F(DesignEditorTest, PreviewHintsPointToTheEye) {
    openDesign();
    // The desktop preview control must exist for the hints to point to it.
    ASSERT_NE(shown("designPreview"), nullptr);
    struct Case {
        const char* area;
        const char* hint;
    } cases[] = {
        {"colors", "اضغط على العين لترى لونك على متجرك الحقيقي قبل الحفظ."},
        {"product", "كيف تُعرض صور المنتج ومعلوماته. اضغط على العين لمعاينته على منتج حقيقي من متجرك."},
        {"listing", "كيف تُصفّ منتجاتك في صفحة «كل المنتجات». اضغط على العين للمعاينة."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.area);
        goTo(c.area);
        QStringList all;
        // Gathers the text of every label in the area's panel. The hint must be among them, and no
        // label may speak of pulling the screen.
        for (QLabel* l : shown((std::string("designArea_") + c.area).c_str())->findChildren<QLabel*>()) all << l->text();
        EXPECT_TRUE(all.contains(u(c.hint))) << all.join(u("|")).toStdString();
        for (const QString& t : all) EXPECT_FALSE(t.contains(u("اسحب الشاشة"))) << t.toStdString();
    }
}

TEST_F(DesignEditorTest, AFailedSaveKeepsTheEditsAndTheButton) {
    // The PUT is refused with 422 and a message. The snack below joins a fixed prefix with that
    // message.
    answer("PUT", "/dashboard/settings", {{"message", "الخادم مشغول"}}, 422);
    openDesign(QStringLiteral("colors"));
    // Opening the accent colour dialog and cancelling it must change nothing before the preset
    // sets the colour.
    click(shown("accentColorRow"));
    ASSERT_NE(top("colorDialog"), nullptr);
    harness::drainEvents(50);
    harness::saveScreenshot(window.get(), QStringLiteral("design_color_dialog"));
    press("colorDialog", "colorCancel");
    ASSERT_TRUE(gone("colorDialog"));
    // The second preset sets the shown colour to #6D1F2F, which the failed save must keep.
    click(shown("preset2"));
    ASSERT_TRUE(until([&] { return shown<QLabel>("colorText") && shown<QLabel>("colorText")->text() == u("#6D1F2F"); }));
    click(shown("saveDesign"));
    ASSERT_TRUE(sawSnack(u("تعذّر الحفظ: الخادم مشغول")));
    // Exactly one PUT went out, so a failure causes no retry.
    EXPECT_EQ(requests("PUT", "/dashboard/settings").size(), 1u);
    EXPECT_EQ(shown<QLabel>("colorText")->text(), u("#6D1F2F"));
    // The button is enabled again only after the failure arrives, so the check waits for it.
    EXPECT_TRUE(until([&] { return shown<QPushButton>("saveDesign")->isEnabled(); }));
}

TEST_F(DesignEditorTest, AFailedLoadShowsTheErrorWithARetryAndNoSave) {
    // The settings GET fails with 500. Because the save button never appears, the screen is opened
    // directly instead of through openDesign.
    answer("GET", "/dashboard/settings", {{"message", "تعذّر الاتصال"}}, 500);
    open<StoreDesignScreen>(QString());
    ASSERT_TRUE(until([&] { return shown("designError") != nullptr; }));
    EXPECT_EQ(shown("saveDesign"), nullptr);
}

// While the design is saved the button reads "جارٍ الحفظ…" beside its white pulse and takes no
// press; it reads "حفظ التصميم" again whether the save went through or failed.
TEST_F(DesignEditorTest, TheSaveButtonSaysItIsSavingUntilTheSaveEnds) {
    struct Case {
        const char* name;
        int status;
        const char* snack;
    } cases[] = {
        {"saved", 200, "حُفظ تصميم متجرك. افتح متجرك لترى الشكل الجديد."},
        {"refused", 422, "تعذّر الحفظ: الخادم مشغول"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The gate holds the fake server's reply until it is opened. That leaves the busy state
        // visible between the request and the answer.
        harness::Gate gate;
        const int status = c.status;
        // The handler keeps its own copy of the gate, and opening the test's gate below must
        // release that waiting handler.
        server.on("PUT", api_test::api("/dashboard/settings"), [gate, status](const fakestore::Request&) {
            gate.wait();
            return status == 200 ? fakestore::Response::json({{"data", Json::object()}})
                                 : fakestore::Response::json({{"message", "الخادم مشغول"}}, status);
        });
        openDesign(QStringLiteral("colors"));
        auto* save = shown<kit::BusyButton>("saveDesign");
        ASSERT_NE(save, nullptr);
        EXPECT_EQ(save->text(), u("حفظ التصميم"));
        const size_t before = requests("PUT", "/dashboard/settings").size();
        click(save);
        // Waits until the request has reached the server, which is then blocked on the gate,
        // before the busy state is checked.
        ASSERT_TRUE(until([&] { return requests("PUT", "/dashboard/settings").size() == before + 1; }));
        EXPECT_EQ(save->text(), u("جارٍ الحفظ…"));
        EXPECT_TRUE(save->isBusy());
        EXPECT_FALSE(save->isEnabled());
        EXPECT_NE(shown("saveDesignBusy"), nullptr);
        gate.open();
        ASSERT_TRUE(sawSnack(u(c.snack)));
        ASSERT_TRUE(until([&] { return !save->isBusy() && save->isEnabled(); }));
        EXPECT_EQ(save->text(), u("حفظ التصميم"));
        EXPECT_EQ(shown("saveDesignBusy"), nullptr);
        EXPECT_EQ(requests("PUT", "/dashboard/settings").size(), before + 1);
        snacks.clear();
        // Pops the screen and waits until it is gone, so the next case's openDesign finds its own
        // save button and not this one.
        root->pop();
        ASSERT_TRUE(until([&] { return shown("saveDesign") == nullptr; }));
    }
}

}  // namespace
