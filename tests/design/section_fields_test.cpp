// The fields editor of one home section and its inputs against the fake store: what each
// kind shows and writes, the colour card, list items added, moved and removed with their
// values, an image uploaded (and removed while it uploads), and the picked products.

#include <QComboBox>
#include <QLineEdit>
#include <QImage>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QSlider>
#include <QToolButton>
#include <atomic>

#include "models/store_sections.h"
#include "screens/design/section_fields_screen.h"
#include "support/screen_test.h"
#include "services/store_design_service.h"
#include "support/harness.h"
#include "support/platform_fakes.h"

namespace {

using screen_test::u;

// Two choice options. A stored value that matches neither option shows the first one: a stored
// "xl" shows the label of "s", as the first test checks.
constexpr FieldOption kSizes[] = {{"s", "صغير"}, {"m", "متوسط"}};
// The fields of each card in the list field: a text name and a star rating. The list test fills in
// both on one card and expects both keys in that card's object.
constexpr SectionField kItem[] = {
    {.key = "name", .label = "الاسم", .kind = FieldKind::text},
    {.key = "rating", .label = "التقييم", .kind = FieldKind::stars},
};
// One field of each kind the editor tests cover. The count slider is bounded to 2..8, the badge
// text is shown only while show_badge is true, and the list allows at most three cards.
constexpr SectionField kFields[] = {
    {.key = "rating", .label = "التقييم", .kind = FieldKind::stars},
    {.key = "count", .label = "العدد", .kind = FieldKind::number, .min = 2, .max = 8},
    {.key = "size", .label = "الحجم", .kind = FieldKind::choice, .options = kSizes},
    {.key = "show_badge", .label = "شارة", .kind = FieldKind::boolean},
    {.key = "badge", .label = "نص الشارة", .kind = FieldKind::text, .showIf = "show_badge"},
    {.key = "ends_at", .label = "ينتهي", .kind = FieldKind::datetime},
    {.key = "image", .label = "الصورة", .kind = FieldKind::image},
    {.key = "items", .label = "العناصر", .kind = FieldKind::list, .itemFields = kItem, .maxItems = 3},
};
// A section definition built only for these tests around kFields. Real sections such as products,
// banner and hero are looked up through StoreSectionDef::of instead.
constexpr StoreSectionDef kSection = {"testing", "قسم تجربة", "قسم للاختبار.", "star", true, kFields, {}};

// Opens one fields screen at a time and finds inputs by object name inside the block of a single
// field, because names such as "fieldText" repeat in every field.
class SectionFieldsTest : public screen_test::ScreenTest {
protected:
    // Overrides the base fixture's window size for every test of this fixture and the one derived
    // from it.
    QSize windowSize() const override { return {1000, 900}; }

    // Builds the screen from the definition and the starting data, keeps it in the guarded
    // pointer, pushes it on the root stack and ignores what the push returns. It then drains
    // events so the field blocks exist before the test looks for them.
    SectionFieldsScreen* openFields(const StoreSectionDef& section, Json data) {
        auto* s = new SectionFieldsScreen(section, std::move(data));
        screen = s;
        (void)root->push(s);
        harness::drainEvents(10);
        return s;
    }
    // Each field is placed in a block named "field_" plus its key. The lookup gives null when that
    // block is not on screen, which is how the tests see that a field is hidden.
    QWidget* block(const char* key) const { return shown((std::string("field_") + key).c_str()); }
    template <typename T = QWidget>
    T* in(const char* key, const char* name) const {
        QWidget* b = block(key);
        return b ? b->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    }
    // The values the screen would save, as opposed to what its widgets show; the tests compare the
    // two throughout.
    const Json& data() const { return screen->data(); }
    // Saves a 64 by 36 image filled with one colour into the support folder and returns its path,
    // which the tests hand to the fake file picker.
    QString picture() {
        const QString path = supportPath(QStringLiteral("picked.png"));
        QImage img(64, 36, QImage::Format_RGB32);
        img.fill(Qt::darkCyan);
        img.save(path);
        return path;
    }

    // A QPointer becomes null once the popped screen is deleted. Tests wait for that before they
    // open another screen.
    QPointer<SectionFieldsScreen> screen;
};

// Values outside the field's rules are shown through fallbacks while data keeps them as stored.
// Count 20 is above max 8, so the label reads 20 and the slider sits at 8. A missing rating shows
// five stars but writes no key.
TEST_F(SectionFieldsTest, FallbacksAreShownButNeverWritten) {
    openFields(kSection, {{"count", 20}, {"size", "xl"}, {"ends_at", "2026-03-05T18:30"}});
    EXPECT_EQ(in<QLabel>("rating", "starsValue")->text(), u("5/5"));
    EXPECT_TRUE(in<QToolButton>("rating", "star5")->property("filled").toBool());
    EXPECT_EQ(in<QLabel>("count", "fieldNumber")->text(), u("20"));
    EXPECT_EQ(in<QSlider>("count", "fieldSlider")->value(), 8);
    EXPECT_EQ(in<QComboBox>("size", "fieldChoice")->currentText(), u("صغير"));
    EXPECT_EQ(in<QPushButton>("ends_at", "dateButton")->text(), u("2026-03-05  —  18:30"));
    // The five-star fallback is only shown; the key stays absent until a star is pressed.
    EXPECT_FALSE(data().contains("rating"));
    EXPECT_EQ(data()["count"], 20);
    EXPECT_EQ(data()["size"], "xl");

    // Pressing a star writes its number; the slider writes whole numbers only.
    click(in("rating", "star4"));
    EXPECT_EQ(data()["rating"], 4);
    EXPECT_EQ(in<QLabel>("rating", "starsValue")->text(), u("4/5"));
    EXPECT_FALSE(in<QToolButton>("rating", "star5")->property("filled").toBool());
    // Setting the slider programmatically still writes the value, and the label follows it.
    in<QSlider>("count", "fieldSlider")->setValue(3);
    EXPECT_EQ(data()["count"], 3);
    EXPECT_EQ(in<QLabel>("count", "fieldNumber")->text(), u("3"));
    // Clearing the date writes an empty string rather than removing the key.
    click(in("ends_at", "dateClear"));
    EXPECT_EQ(data()["ends_at"], "");
    EXPECT_EQ(in<QPushButton>("ends_at", "dateButton")->text(), u("اختر التاريخ والوقت"));
}

// A link field is written left to right, and example hints with Latin pieces read in their
// order inside the Arabic field ("/products" never "products/").
TEST_F(SectionFieldsTest, LinksAndLatinHintsReadInTheirOrder) {
    // These are static because a constexpr definition that points at local arrays needs those
    // arrays to have fixed addresses.
    static constexpr SectionField fields[] = {
        {.key = "cta_link", .label = "رابط الزر", .kind = FieldKind::text, .hint = "/products"},
        {.key = "title", .label = "العنوان", .kind = FieldKind::text, .hint = "تخفيضات Summer حتى -30"},
    };
    static constexpr StoreSectionDef section = {"testing", "قسم تجربة", "قسم للاختبار.", "star", true, fields, {}};
    // The data is empty, so each input shows only its hint as placeholder text.
    openFields(section, Json::object());
    auto* link = in<QLineEdit>("cta_link", "fieldText");
    ASSERT_NE(link, nullptr);
    // The link field is laid out left to right, while the ordinary text field below is right to
    // left.
    EXPECT_EQ(link->layoutDirection(), Qt::LeftToRight);
    EXPECT_TRUE(harness::readsInOrder(link->placeholderText(), {u("/products")}));
    auto* title = in<QLineEdit>("title", "fieldText");
    EXPECT_EQ(title->layoutDirection(), Qt::RightToLeft);
    EXPECT_TRUE(harness::readsInOrder(title->placeholderText(), {u("تخفيضات"), u("Summer"), u("حتى"), u("-30")}));
}

// A rating stored as the text "4" reads as 4, and 9 shows as 5. The stored values themselves are
// never rewritten.
TEST_F(SectionFieldsTest, StarsReadFromTextAndNumbersBeyondFive) {
    struct Case {
        Json stored;
        const char* shown;
    } cases[] = {{Json("4"), "4/5"}, {Json(9), "5/5"}};
    for (const Case& c : cases) {
        // Each case opens a fresh screen. It then pops that screen and waits for the guarded
        // pointer to clear, so the next case never has two screens on the stack.
        openFields(kSection, {{"rating", c.stored}});
        EXPECT_EQ(in<QLabel>("rating", "starsValue")->text(), u(c.shown)) << c.stored.dump();
        // Only reading takes place here, so the string "4" stays a string and 9 stays 9 in the
        // data.
        EXPECT_EQ(data()["rating"], c.stored);
        root->pop();
        ASSERT_TRUE(until([&] { return screen.isNull(); }));
    }
}

// The badge field depends on show_badge. Its stored text is kept while the field is hidden and
// appears unchanged once the switch is turned on.
TEST_F(SectionFieldsTest, ASwitchShowsItsFieldAtOnceWithItsOldValue) {
    openFields(kSection, {{"badge", "جديد"}});
    EXPECT_EQ(block("badge"), nullptr);
    click(in("show_badge", "fieldSwitch"));
    // The block may be built after the click returns, so the test polls for it.
    ASSERT_TRUE(until([&] { return block("badge") != nullptr; }));
    EXPECT_EQ(in<QLineEdit>("badge", "fieldText")->text(), u("جديد"));
    EXPECT_EQ(data()["show_badge"], true);
}

// In the real products section, product_ids is shown only while source is "picked". Index 3 is
// "picked", as the choice test in the rules file confirms.
TEST_F(SectionFieldsTest, PickedProductsShowOnlyForThePickedSource) {
    const StoreSectionDef* products = StoreSectionDef::of(QStringLiteral("products"));
    openFields(*products, {{"source", "latest"}});
    EXPECT_EQ(block("product_ids"), nullptr);
    auto* source = in<QComboBox>("source", "fieldChoice");
    source->setCurrentIndex(3);
    // setCurrentIndex alone does not emit activated, which Qt emits only for user picks, so the
    // test emits it to behave like a user.
    Q_EMIT source->activated(3);
    ASSERT_TRUE(until([&] { return block("product_ids") != nullptr; }));
    EXPECT_EQ(data()["source"], "picked");
}

// The banner stores an eight-digit colour without "#" and a three-digit one. parseColor accepts
// the first and rejects the second.
TEST_F(SectionFieldsTest, SectionColoursAcceptBothFormsWriteUpperCaseAndClear) {
    const StoreSectionDef* banner = StoreSectionDef::of(QStringLiteral("banner"));
    openFields(*banner, {{"bg_color", "ff4338ca"}, {"text_color", "#abc"}});
    // The colour fields sit in a card that stays collapsed until its toggle is clicked.
    EXPECT_FALSE(shown("sectionColorsBody"));
    click(shown("sectionColorsToggle"));
    ASSERT_TRUE(until([&] { return shown("sectionColorsBody") != nullptr; }));
    // The label shows the stored text exactly as stored, not normalised.
    EXPECT_EQ(in<QLabel>("bg_color", "colorValue")->text(), u("ff4338ca"));
    // "#abc" is no colour: the swatch shows the eyedropper while the text stays.
    EXPECT_EQ(in<QLabel>("text_color", "colorValue")->text(), u("#abc"));

    click(in("text_color", "colorBox"));
    // Confirming without changing the picker writes the picker's starting colour.
    press("colorDialog", "colorChoose");
    ASSERT_TRUE(gone("colorDialog"));
    // The picker starts on the fallback indigo for a colour it cannot read.
    EXPECT_EQ(data()["text_color"], "#4338CA");
    EXPECT_EQ(in<QLabel>("text_color", "colorValue")->text(), u("#4338CA"));

    // Clearing writes an empty string, switches the label to the follow-the-theme text and hides
    // the clear button.
    click(in("bg_color", "colorClear"));
    EXPECT_EQ(data()["bg_color"], "");
    EXPECT_EQ(in<QLabel>("bg_color", "colorValue")->text(), u("يتبع لون الثيم"));
    EXPECT_FALSE(in<QWidget>("bg_color", "colorClear")->isVisible());

    // The hero has no colour card.
    root->pop();
    ASSERT_TRUE(until([&] { return screen.isNull(); }));
    openFields(*StoreSectionDef::of(QStringLiteral("hero")), Json::object());
    EXPECT_EQ(shown("sectionColorsToggle"), nullptr);
}

// The stored list has a string between two objects. Only objects become cards, so two cards show.
TEST_F(SectionFieldsTest, ListItemsAreAddedMovedAndRemovedKeepingTheirValues) {
    openFields(kSection, {{"items", Json::array({{{"name", "سارة"}}, "junk", {{"name", "رامي"}}})}});
    auto titles = [&] { return texts(visible<QLabel>("itemTitle")); };
    EXPECT_EQ(titles(), (QStringList{u("عنصر 1"), u("عنصر 2")}));

    // A new card appends an empty object to the stored list.
    click(in("items", "listAdd"));
    ASSERT_TRUE(until([&] { return titles().size() == 3; }));
    EXPECT_EQ(data()["items"].size(), 3u);
    EXPECT_EQ(data()["items"][2], Json::object());
    // Three is this list's limit.
    EXPECT_FALSE(in<QWidget>("items", "listAdd")->isVisible());
    EXPECT_EQ(in<QLabel>("items", "listLimit")->text(), u("وصلت للحد الأقصى (3)."));
    // Cards are found by object name. The names stay with the card they were given rather than
    // following its position, as the drag below shows.
    QWidget* third = block("items")->findChild<QWidget*>("row-2");
    ASSERT_NE(third, nullptr);
    auto* name = third->findChild<QLineEdit*>("fieldText");
    // The typed name and the pressed star both land in the third card's object.
    QTest::keyClicks(name, "Lina");
    click(third->findChild<QWidget*>("star2"));
    EXPECT_EQ(data()["items"][2], (Json{{"name", "Lina"}, {"rating", 2}}));

    // The first card dragged below the last: second, third, first; each card keeps its text.
    QWidget* list = in("items", "listItems");
    // The drag presses at the handle's centre, then moves four times and releases. The positions
    // are taken in list coordinates and mapped into the handle's, because the handle receives
    // every event.
    QWidget* handle = block("items")->findChild<QWidget*>("row-0")->findChild<QWidget*>("itemHandle");
    const QPoint start = handle->rect().center();
    QMouseEvent press(QEvent::MouseButtonPress, start, handle->mapToGlobal(start), Qt::LeftButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(handle, &press);
    // Step y equals (height − 2) × step / 4. For a list 402 pixels high the steps land at 100,
    // 200, 300 and 400, the last just above its bottom edge.
    for (int step = 1; step <= 4; ++step) {
        const QPoint at = handle->mapFrom(list, QPoint(10, (list->height() - 2) * step / 4));
        QMouseEvent move(QEvent::MouseMove, at, handle->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(handle, &move);
    }
    const QPoint end = handle->mapFrom(list, QPoint(10, list->height() - 2));
    // Buttons set to NoButton is the state after the left button is let go.
    QMouseEvent release(QEvent::MouseButtonRelease, end, handle->mapToGlobal(end), Qt::LeftButton, Qt::NoButton, {});
    QCoreApplication::sendEvent(handle, &release);
    // The reorder is given time to settle before data and labels are read.
    harness::drainEvents(20);
    EXPECT_EQ(data()["items"], (Json::array({{{"name", "رامي"}}, {{"name", "Lina"}, {"rating", 2}}, {{"name", "سارة"}}})));
    // The card named row-0 is the dragged one, now last, and it still holds its own text. The
    // titles are renumbered by position.
    EXPECT_EQ(block("items")->findChild<QWidget*>("row-0")->findChild<QLineEdit*>("fieldText")->text(), u("سارة"));
    EXPECT_EQ(titles(), (QStringList{u("عنصر 1"), u("عنصر 2"), u("عنصر 3")}));

    // Removing the middle one (the card added third) renumbers the others and keeps their values.
    QWidget* middle = block("items")->findChild<QWidget*>("row-2");
    ASSERT_NE(middle, nullptr);
    click(middle->findChild<QWidget*>("itemDelete"));
    ASSERT_TRUE(until([&] { return titles().size() == 2; }));
    EXPECT_EQ(titles(), (QStringList{u("عنصر 1"), u("عنصر 2")}));
    EXPECT_EQ(data()["items"], (Json::array({{{"name", "رامي"}}, {{"name", "سارة"}}})));
    // Going back under the limit shows the add button again.
    EXPECT_TRUE(in<QWidget>("items", "listAdd")->isVisible());
}

TEST_F(SectionFieldsTest, AnImageIsPickedAsAPrivateCopyAndUploaded) {
    openFields(kSection, Json::object());
    // Cancelling the picker changes nothing.
    fakes().filePicker->nextImage.reset();
    click(in("image", "imagePick"));
    harness::drainEvents(30);
    EXPECT_EQ(count("POST", "/dashboard/settings/section-image"), 0u);

    fakes().filePicker->nextImage = picture();
    click(in("image", "imagePick"));
    ASSERT_TRUE(until([&] { return data().contains("image"); }));
    // The fake picker records what the screen asked for: a width of 2000 and a quality of 88.
    EXPECT_EQ(fakes().filePicker->lastImageWidth, 2000);
    EXPECT_EQ(fakes().filePicker->lastImageQuality, 88);
    const auto posts = requests("POST", "/dashboard/settings/section-image");
    ASSERT_EQ(posts.size(), 1u);
    // The upload is multipart, with the picture in a part named "image".
    EXPECT_NE(posts[0].body.find("name=\"image\""), std::string::npos);
    const std::string url = data()["image"].get<std::string>();
    EXPECT_NE(url.find("/images/settings-"), std::string::npos);
    // Once an image is set, the pick button gives way to change and remove buttons.
    ASSERT_TRUE(until([&] { return in("image", "imageChange") != nullptr; }));

    click(in("image", "imageRemove"));
    EXPECT_EQ(data()["image"], "");
    ASSERT_TRUE(until([&] { return in("image", "imagePick") != nullptr; }));
}

// The upload answer is delayed by 600 ms, and the picture is removed meanwhile. The late URL must
// not be written once the answer arrives.
TEST_F(SectionFieldsTest, APictureRemovedWhileItsUploadRunsStaysRemoved) {
    openFields(kSection, {{"image", "http://127.0.0.1:1/old.png"}});
    std::atomic<int> answered{0};
    // This handler replaces the fake store's answer for the upload endpoint. answered counts how
    // many uploads it has served.
    server.on("POST", api_test::api("/dashboard/settings/section-image"), [&](const fakestore::Request&) {
        auto r = fakestore::Response::json({{"data", {{"url", "http://127.0.0.1:1/late.png"}}}});
        r.delayMs = 600;
        ++answered;
        return r;
    });
    fakes().filePicker->nextImage = picture();
    click(in("image", "imageChange"));
    ASSERT_TRUE(until([&] { return count("POST", "/dashboard/settings/section-image") == 1u; }));
    click(in("image", "imageRemove"));
    EXPECT_EQ(data()["image"], "");
    // The upload has ended once the handler has answered and the pick button is enabled again. The
    // extra drain gives a late write time to land before the final check.
    ASSERT_TRUE(until([&] { return answered == 1 && in<QPushButton>("image", "imagePick") &&
                                   in<QPushButton>("image", "imagePick")->isEnabled(); }));
    harness::drainEvents(30);
    EXPECT_EQ(data()["image"], "");
}

TEST_F(SectionFieldsTest, AFailedUploadSaysSoAndKeepsTheStoredUrl) {
    openFields(kSection, {{"image", "http://127.0.0.1:1/old.png"}});
    // The upload fails with 422 and a message. The snack shows that message after a fixed prefix.
    answer("POST", "/dashboard/settings/section-image", {{"message", "الصورة كبيرة"}}, 422);
    fakes().filePicker->nextImage = picture();
    click(in("image", "imageChange"));
    ASSERT_TRUE(sawSnack(u("تعذّر رفع الصورة: الصورة كبيرة")));
    EXPECT_EQ(data()["image"], "http://127.0.0.1:1/old.png");
    // A picture that cannot be loaded still offers both buttons.
    EXPECT_TRUE(until([&] { return in("image", "imageChange") && in<QWidget>("image", "imageChange")->isEnabled(); }));
    // The remove button also stays, so the old URL can still be cleared.
    EXPECT_NE(in("image", "imageRemove"), nullptr);
}

// ---------------------------------------------------------------- picked products

class PickedProductsTest : public SectionFieldsTest {
protected:
    // Runs the service search for "SKU" against the fake store and turns the answer into rows.
    // That request is itself one GET of /dashboard/products.
    std::vector<section_rules::PickedRow> catalogue() {
        return section_rules::pickedRows(harness::runTask(StoreDesignService::searchProducts(QStringLiteral("SKU"))));
    }
    // The names in the picked list, in the order they are shown.
    QStringList names() const { return texts(visible<QLabel>("pickedName")); }
    // The ids as stored in data, read through pickedIds, which keeps only string entries.
    QStringList ids() const { return section_rules::pickedIds(screen->data()["product_ids"]); }
    // Only product requests that carry a search parameter, so the look-up of the picked ids is not
    // counted.
    std::vector<fakestore::Request> searches() const {
        std::vector<fakestore::Request> out;
        for (const auto& r : requests("GET", "/dashboard/products"))
            if (!r.param("search").empty()) out.push_back(r);
        return out;
    }
};

// The stored ids mix two real ids, the number 7 and an id with no product. The number is dropped,
// and the unknown id shows as a "…" row in its place.
TEST_F(PickedProductsTest, PickedRowsAreFetchedOnceAndAVanishedProductCanBeRemoved) {
    const auto rows = catalogue();
    ASSERT_GE(rows.size(), 3u);
    EXPECT_LE(rows.size(), 12u);
    const Json stored = Json::array({rows[0].id.toStdString(), 7, "999999", rows[1].id.toStdString()});
    openFields(*StoreSectionDef::of(QStringLiteral("products")), {{"source", "picked"}, {"product_ids", stored}});
    ASSERT_TRUE(until([&] { return names().size() == 3 && names()[0] == rows[0].name; }));
    EXPECT_EQ(names(), (QStringList{rows[0].name, u("…"), rows[1].name}));
    const auto byIds = requests("GET", "/dashboard/products");
    // Exactly two GETs: the catalogue, then one look-up for all the picked ids together.
    ASSERT_EQ(byIds.size(), 2u);  // the catalogue above, then the rows of the picked ids
    // The kept string ids are joined by commas in stored order, and the number 7 is absent.
    EXPECT_EQ(byIds[1].param("ids"), rows[0].id.toStdString() + ",999999," + rows[1].id.toStdString());
    EXPECT_EQ(byIds[1].param("per_page"), "100");

    auto removes = visible<QToolButton>("pickedRemove");
    // Removing the "…" row drops the unknown id from data.
    click(removes[1]);
    ASSERT_TRUE(until([&] { return names().size() == 2; }));
    EXPECT_EQ(ids(), (QStringList{rows[0].id, rows[1].id}));
    // The first row cannot move up; the second swaps with it.
    auto ups = visible<QToolButton>("pickedUp");
    // The first row's up button is disabled. Clicking the second row's swaps the two ids.
    EXPECT_FALSE(ups[0]->isEnabled());
    click(ups[1]);
    EXPECT_EQ(ids(), (QStringList{rows[1].id, rows[0].id}));
}

// One letter sends no search even after 450 ms. A second letter sends exactly one, asking for 12
// results.
TEST_F(PickedProductsTest, SearchWaitsForAPauseNeedsTwoLettersAndAddsUpToTheLimit) {
    const auto rows = catalogue();
    openFields(*StoreSectionDef::of(QStringLiteral("products")), {{"source", "picked"}, {"product_ids", Json::array({rows[0].id.toStdString()})}});
    auto* search = shown<QLineEdit>("pickedSearch");
    ASSERT_NE(search, nullptr);
    const size_t before = searches().size();  // the look-up of the catalogue above
    QTest::keyClicks(search, "S");
    harness::drainEvents(450);
    EXPECT_EQ(searches().size(), before);

    QTest::keyClicks(search, "KU");
    ASSERT_TRUE(until([&] { return !visible("pickedResult").empty(); }));
    ASSERT_EQ(searches().size(), before + 1);
    EXPECT_EQ(searches().back().param("search"), "SKU");
    EXPECT_EQ(searches().back().param("per_page"), "12");
    // The product already picked is listed but cannot be added again.
    auto results = visible("pickedResult");
    // The search uses the catalogue's query, so it returns the same rows.
    ASSERT_EQ(results.size(), rows.size());
    EXPECT_FALSE(results[0]->isEnabled());
    // Adding a result appends its id, empties the search box and hides the results.
    click(results[1]);
    EXPECT_EQ(ids(), (QStringList{rows[0].id, rows[1].id}));
    EXPECT_TRUE(search->text().isEmpty());
    EXPECT_TRUE(visible("pickedResult").empty());
    EXPECT_TRUE(until([&] { const QStringList n = names(); return !n.isEmpty() && n.last() == rows[1].name; }));

    // 24 picked: the search gives way to the limit; one removed brings it back.
    root->pop();
    ASSERT_TRUE(until([&] { return screen.isNull(); }));
    Json full = Json::array();
    for (int i = 0; i < 24; ++i) full.push_back("id" + std::to_string(i));
    openFields(*StoreSectionDef::of(QStringLiteral("products")), {{"source", "picked"}, {"product_ids", full}});
    ASSERT_TRUE(until([&] { return shown<QLabel>("pickedLimit") != nullptr; }));
    EXPECT_EQ(shown<QLabel>("pickedLimit")->text(), u("وصلت للحد الأقصى (24)."));
    EXPECT_EQ(shown("pickedSearch"), nullptr);
    ASSERT_TRUE(until([&] { return !visible<QToolButton>("pickedRemove").empty(); }));
    click(visible<QToolButton>("pickedRemove")[0]);
    ASSERT_TRUE(until([&] { return shown("pickedSearch") != nullptr; }));
    EXPECT_EQ(shown("pickedLimit"), nullptr);
}

// The first search, "ab", is answered after 700 ms, while "abc" is answered at once. The late
// answer arrives during the 900 ms drain and must not replace the newer results.
TEST_F(PickedProductsTest, AnOlderSearchAnswerIsIgnored) {
    std::atomic<int> asked{0};
    server.on("GET", api_test::api("/dashboard/products"), [&](const fakestore::Request& r) {
        const std::string text = r.param("search");
        auto res = fakestore::Response::json(
            {{"data", Json::array({{{"id", "p-" + text}, {"name", "منتج " + text}, {"sku", text}}})}});
        // Only the first request with a search text is delayed. asked counts search requests only.
        if (!text.empty() && ++asked == 1) res.delayMs = 700;
        return res;
    });
    openFields(*StoreSectionDef::of(QStringLiteral("products")), {{"source", "picked"}});
    auto* search = shown<QLineEdit>("pickedSearch");
    QTest::keyClicks(search, "ab");
    // The test waits until "ab" has been sent before it types "c", so two separate searches go
    // out.
    ASSERT_TRUE(until([&] { return asked == 1; }));
    QTest::keyClicks(search, "c");
    ASSERT_TRUE(until([&] { return !visible("pickedResult").empty(); }));
    harness::drainEvents(900);
    const auto results = visible("pickedResult");
    ASSERT_EQ(results.size(), 1u);
    QStringList shownTexts;
    for (QLabel* l : results[0]->findChildren<QLabel*>()) shownTexts << l->text();
    EXPECT_TRUE(shownTexts.contains(u("منتج abc"))) << shownTexts.join(QLatin1Char('|')).toStdString();
    // Exactly two searches went out: "ab" and "abc".
    EXPECT_EQ(asked, 2);
}

}  // namespace
