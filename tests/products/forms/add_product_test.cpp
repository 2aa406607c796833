/*
 * Drives the add-product page through its widgets against a fake store and checks what the page
 * sends and how it ends. SetUp opens a fresh AddProductScreen and waits for its category list and
 * the dashboard settings request. Tests then type, pick pictures or flip switches through the
 * small helpers and press a save button. A save without pictures is checked as a JSON body, and a
 * save with pictures as a multipart form. The page's close is read through the fixture's
 * resultCame and result. Other tests cover validation messages that block the POST, vanished
 * pictures, picker failures, repeated presses, lost answers and the abandoned-form event.
 */
#include <QComboBox>
#include "services/change_notices.h"
#include <QFile>

#include "core/api_exception.h"
#include "products/forms/product_forms_fixture.h"
#include "support/lost_answer.h"
#include "screens/products/add_product_screen.h"
#include "screens/products/product_form.h"
#include "services/products_service.h"
#include "services/usage_events.h"
#include "kit/controls.h"
#include "widgets/app_switch.h"

namespace product_forms_test {
namespace {

class AddProductTest : public FormsTest {
protected:
    // Both waits must pass before a test touches the form. The combo needs at least three entries
    // because tests select index 1 or 2 and read its item data. drainEvents(50) then lets queued
    // events run so the page is settled.
    void SetUp() override {
        FormsTest::SetUp();
        page = open(new AddProductScreen);
        ASSERT_TRUE(until([&] { return find<QComboBox>("categoryPicker")->count() >= 3; }));
        ASSERT_TRUE(until([&] { return !requests("GET", "/dashboard/settings").empty(); }));
        harness::drainEvents(50);
    }

    QLineEdit* field(const char* name) { return find<QLineEdit>(name); }
    // Reads the label named after the field with "Error" appended. When that label does not exist
    // it returns "<no field>", which matches no expected message, so a misspelt field name fails
    // the check instead of passing as an empty text.
    QString error(const char* name) {
        auto* line = find<QLabel>((std::string(name) + "Error").c_str());
        return line ? line->text() : QStringLiteral("<no field>");
    }
    // Queues the files on the fake picker, presses the add tile and waits until the strip holds
    // more files than before. Waiting on growth rather than an exact count lets it be called on a
    // strip that already has pictures.
    void pick(const QStringList& files) {
        fakes().filePicker->nextFiles = files;
        const int before = strip()->files().size();
        click(find("addImage"));
        ASSERT_TRUE(until([&] { return strip()->files().size() > before; }));
    }
    ImagesStrip* strip() { return find<ImagesStrip>("imagesStrip"); }
    // The section appears only after the switch toggles, so the wait for "variantsSection" must
    // pass before addGroup can find the group button.
    void turnVariantsOn() {
        find<AppSwitchListTile>("variantsSwitch")->appSwitch()->toggle();
        ASSERT_TRUE(until([&] { return find("variantsSection") != nullptr; }));
    }
    // Adds a group with its values through the section's own fields.
    void addGroup(const QString& name, const QString& values) {
        // The helper takes the last optionGroupName and the last optionValueInput found as the
        // ones this click created. Return commits the typed values, so "أحمر، أزرق" gives two
        // values and "M" gives one.
        click(find("addOptionGroup"));
        harness::drainEvents(20);
        auto names = window->findChildren<QLineEdit*>(QStringLiteral("optionGroupName"));
        ASSERT_FALSE(names.isEmpty());
        const int index = names.size() - 1;
        keys(names.back(), name);
        auto inputs = window->findChildren<QLineEdit*>(QStringLiteral("optionValueInput"));
        keys(inputs.back(), values);
        QTest::keyClick(inputs.back(), Qt::Key_Return);
        harness::drainEvents(50);
        (void)index;
    }
    // Parses the newest product POST as JSON, so it only suits saves sent without pictures.
    Json lastJsonBody() { return requests("POST", "/dashboard/products").back().json(); }

    AddProductScreen* page = nullptr;
};

TEST_F(AddProductTest, CreatesWithoutPicturesAsJsonAndCloses) {
    // Read before the save so the test can check afterwards that the products change notice rose
    // by exactly one.
    const int changedBefore = services::changes::products().value();
    type(field("productName"), u("  حذاء جلد  "));
    type(field("salePrice"), QStringLiteral("25"));
    type(field("compareAtPrice"), QStringLiteral("٣٠"));
    type(field("sku"), QStringLiteral("AB-1"));
    type(field("barcode"), QStringLiteral("6291041500213"));
    type(field("stockQuantity"), QStringLiteral("5"));
    auto* combo = find<QComboBox>("categoryPicker");
    // Index 2 is selected and its item data, not its text, is the id the body must carry as
    // category_id.
    combo->setCurrentIndex(2);
    const QString categoryId = combo->itemData(2).toString();
    click(find("addProduct"));
    ASSERT_TRUE(until([&] { return resultCame; }));
    ASSERT_EQ(requests("POST", "/dashboard/products").size(), 1u);
    const auto sent = requests("POST", "/dashboard/products").back();
    // rfind with position 0 checks that the header starts with application/json, so a charset
    // suffix still passes.
    EXPECT_EQ(sent.header("Content-Type").rfind("application/json", 0), 0u);
    // The expected body shows how the page builds it. The name is trimmed of its outer spaces, and
    // "٣٠" typed in Arabic-Indic digits becomes 30.0. Unset lists go as empty arrays and unset
    // sale fields as null. The one default variant carries the sku, barcode and stock typed above.
    const Json expected = {
        {"sku", "AB-1"},
        {"tags", Json::array()},
        {"is_bundle", false},
        {"bundle_items", Json::array()},
        {"extra_category_ids", Json::array()},
        {"sale_price", nullptr},
        {"sale_starts_at", nullptr},
        {"sale_ends_at", nullptr},
        {"video_url", nullptr},
        {"brand", ""},
        {"supplier", ""},
        {"name", "حذاء جلد"},
        {"base_price", 25.0},
        {"auto_price", false},
        {"compare_at_price", 30.0},
        {"category_id", categoryId.toStdString()},
        {"status", "active"},
        {"track_inventory", true},
        {"variants",
         {{{"name", "افتراضي"}, {"sku", "AB-1"}, {"barcode", "6291041500213"}, {"initial_stock", 5}, {"is_active", true}}}}};
    EXPECT_EQ(sent.json(), expected) << sent.body;
    EXPECT_TRUE(sawSnack(u("تمت إضافة «حذاء جلد» لمتجرك")));
    // result must hold a value that itself holds a value, and that inner value must be true.
    ASSERT_TRUE(result.has_value() && result->has_value());
    EXPECT_TRUE((*result)->toBool());
    EXPECT_EQ(services::changes::products().value(), changedBefore + 1);
}

TEST_F(AddProductTest, CreatesWithPicturesAsMultipartInStripOrder) {
    pick(makePictures(2));
    const QStringList copies = strip()->files();
    ASSERT_EQ(copies.size(), 2);
    type(field("productName"), u("تيشيرت"));
    type(field("salePrice"), QStringLiteral("25"));
    find<QPlainTextEdit>("description")->setPlainText(u("قطن مصري"));
    // The product starts active, so this toggle turns it off and the multipart status below reads
    // "draft".
    find<AppSwitchListTile>("activeSwitch")->appSwitch()->toggle();
    turnVariantsOn();
    addGroup(u("اللون"), u("أحمر، أزرق"));
    addGroup(u("المقاس"), QStringLiteral("M"));
    // Two colour values times one size value give 2 combination rows, each with its own price and
    // quantity field.
    auto prices = window->findChildren<QLineEdit*>(QStringLiteral("comboPrice"));
    ASSERT_EQ(prices.size(), 2);
    // Only the second combination gets a price, so variants[0] sends no price field and
    // variants[1] sends "27.5". Likewise only the first gets stock 3, while the second falls back
    // to "0".
    keys(prices[1], QStringLiteral("27.5"));
    auto qty = window->findChildren<QLineEdit*>(QStringLiteral("comboQty"));
    keys(qty[0], QStringLiteral("3"));
    click(find("addProduct"));
    // Pictures were sent: the offer to restyle them comes before the page closes.
    ASSERT_NE(top("photoOfferDialog"), nullptr);
    click(find("photoOfferNo"));
    ASSERT_TRUE(until([&] { return resultCame; }));

    // Multipart values are text. Prices come as "25.0", booleans as "1" or "0", and each variant's
    // options are keyed by group name.
    const Form form = parseMultipart(requests("POST", "/dashboard/products").back());
    EXPECT_EQ(form.field("name"), "تيشيرت");
    EXPECT_EQ(form.field("base_price"), "25.0");
    EXPECT_EQ(form.field("auto_price"), "0");
    EXPECT_EQ(form.field("is_bundle"), "0");
    EXPECT_EQ(form.field("track_inventory"), "1");
    EXPECT_EQ(form.field("status"), "draft");
    EXPECT_EQ(form.field("description"), "قطن مصري");
    EXPECT_FALSE(form.has("tags[0]"));  // empty lists send no field
    EXPECT_FALSE(form.has("bundle_items"));
    EXPECT_FALSE(form.has("compare_at_price"));
    // The combination name joins its option values with " / " in group order: the colour first,
    // then the size.
    EXPECT_EQ(form.field("variants[0][name]"), "أحمر / M");
    EXPECT_EQ(form.field("variants[0][options][اللون]"), "أحمر");
    EXPECT_EQ(form.field("variants[0][options][المقاس]"), "M");
    EXPECT_EQ(form.field("variants[0][initial_stock]"), "3");
    EXPECT_EQ(form.field("variants[0][is_active]"), "1");
    EXPECT_FALSE(form.has("variants[0][price]"));
    EXPECT_EQ(form.field("variants[1][price]"), "27.5");
    EXPECT_EQ(form.field("variants[1][initial_stock]"), "0");
    ASSERT_EQ(form.files.size(), 2u);
    // Files must arrive as images[] parts in the strip's order, each named after its private copy.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(form.files[i], "images[]:" + QFileInfo(copies[i]).fileName().toStdString()) << i;
    // The private copies are released after the save.
    for (const QString& c : copies) EXPECT_FALSE(QFile::exists(c));
}

TEST_F(AddProductTest, ValidationMessagesStopTheSave) {
    struct Case {
        const char* name;
        const char* price;
        const char* compare;
        const char* stock;
        const char* cost;
        bool advancedOpen;
        const char* field;
        const char* message;
    };
    // The rows run in order and the advanced section's open state carries over from one row to the
    // next. An empty message means the field must show no error.
    const Case cases[] = {
        {"", "25", "", "0", "", false, "productName", "أدخل اسم المنتج"},
        {"x", "0", "", "0", "", false, "salePrice", "أدخل سعراً صحيحاً"},
        {"x", "abc", "", "0", "", false, "salePrice", "أدخل سعراً صحيحاً"},
        {"x", "25", "25", "0", "", false, "compareAtPrice", "أعلى من السعر"},
        {"x", "25", "-1", "0", "", false, "compareAtPrice", "غير صالح"},
        {"x", "abc", "10", "0", "", false, "compareAtPrice", ""},  // only checked as a number then
        {"x", "25", "", "", "", false, "stockQuantity", "قيمة غير صالحة"},
        {"x", "25", "", "1.5", "", false, "stockQuantity", "قيمة غير صالحة"},
        {"x", "25", "", "0", "y", true, "costPrice", "قيمة غير صالحة"},
        {"", "25", "", "0", "y", false, "costPrice", ""},  // a folded field is not checked
    };
    // Tracks whether the advanced section is open, so its toggle is clicked only when a row needs
    // the other state.
    bool open = false;
    for (const Case& c : cases) {
        type(field("productName"), u(c.name));
        type(field("salePrice"), u(c.price));
        type(field("compareAtPrice"), u(c.compare));
        type(field("stockQuantity"), u(c.stock));
        if (open != c.advancedOpen) {
            click(find("advancedToggle"));
            open = c.advancedOpen;
        }
        type(field("costPrice"), u(c.cost));
        // Calls save(false) directly and runs its task to completion, so each row is checked
        // without any dialog or page close.
        runTask(page->save(false));
        // The ASSERT stops at the first row that let a POST through, because every later row would
        // then be judged on a page that had already saved.
        ASSERT_TRUE(requests("POST", "/dashboard/products").empty()) << c.field << " " << c.message;
        EXPECT_EQ(error(c.field), u(c.message)) << c.field << " " << c.message;
    }
    EXPECT_TRUE(requests("POST", "/dashboard/products").empty());
}

TEST_F(AddProductTest, APictureGoneFromDiskIsDroppedAndTheNextPressSaves) {
    pick(makePictures(2));
    const QStringList copies = strip()->files();
    type(field("productName"), u("كوب"));
    type(field("salePrice"), QStringLiteral("10"));
    // The strip holds private copies. Removing the first one from disk before the press simulates
    // a picture that vanished after it was picked.
    ASSERT_TRUE(QFile::remove(copies[0]));
    click(find("addProduct"));
    ASSERT_TRUE(sawSnack(u("هناك صورة لم تعد موجودة على جهازك — اخترها مرة أخرى")));
    // The first press drops the missing picture from the strip, sends nothing and leaves the
    // button enabled. The second press then saves with the one remaining file.
    EXPECT_EQ(strip()->files(), QStringList{copies[1]});
    EXPECT_TRUE(requests("POST", "/dashboard/products").empty());
    EXPECT_TRUE(find<QPushButton>("addProduct")->isEnabled());
    click(find("addProduct"));
    ASSERT_NE(top("photoOfferDialog"), nullptr);
    click(find("photoOfferNo"));
    ASSERT_TRUE(until([&] { return resultCame; }));
    EXPECT_EQ(parseMultipart(requests("POST", "/dashboard/products").back()).files.size(), 1u);
}

TEST_F(AddProductTest, APickerThatCannotOpenSaysSoAndTheNextPickStillAdds) {
    // The fake picker reports an error. The page shows a snack and adds nothing, and reset()
    // clears the error so the next pick succeeds.
    fakes().filePicker->filesError = "no portal";
    click(find("addImage"));
    ASSERT_TRUE(sawSnack(u("تعذّر اختيار الصور")));
    EXPECT_TRUE(strip()->files().isEmpty());
    fakes().filePicker->filesError.reset();
    pick(makePictures(1));
    EXPECT_EQ(strip()->files().size(), 1);
}

TEST_F(AddProductTest, SaveAndAddAnotherOpensAFreshFormWithTheCategory) {
    type(field("productName"), u("وشاح"));
    type(field("salePrice"), QStringLiteral("12"));
    auto* combo = find<QComboBox>("categoryPicker");
    combo->setCurrentIndex(1);
    const QString categoryId = combo->itemData(1).toString();
    // This button closes the page with a true result and opens a new AddProductScreen, which must
    // be a different object from the old page.
    click(find("saveAndAddAnother"));
    ASSERT_TRUE(until([&] { return resultCame; }));
    ASSERT_TRUE(result->has_value() && (*result)->toBool());
    ASSERT_TRUE(until([&] {
        auto* fresh = qobject_cast<AddProductScreen*>(root->currentPage());
        return fresh && fresh != page;
    }));
    auto* fresh = root->currentPage();
    // The fresh page loads its own categories. Once loaded, its picker must already hold the
    // category chosen on the previous page, while its name field starts empty.
    ASSERT_TRUE(until([&] { return fresh->findChild<QComboBox*>(QStringLiteral("categoryPicker"))->count() >= 3; }));
    EXPECT_EQ(fresh->findChild<QComboBox*>(QStringLiteral("categoryPicker"))->currentData().toString(), categoryId);
    EXPECT_TRUE(fresh->findChild<QLineEdit*>(QStringLiteral("productName"))->text().isEmpty());
    EXPECT_EQ(requests("POST", "/dashboard/products").size(), 1u);
}

TEST_F(AddProductTest, ASecondPressWhileSavingSendsNothingMore) {
    pick(makePictures(1));
    type(field("productName"), u("ساعة"));
    type(field("salePrice"), QStringLiteral("40"));
    // Three presses land while the first save is still waiting on the photo offer. Only one offer
    // dialog appears and only one POST is sent.
    click(find("addProduct"));
    click(find("saveAndAddAnother"));
    click(find("addProduct"));
    ASSERT_NE(top("photoOfferDialog"), nullptr);
    click(find("photoOfferNo"));
    ASSERT_TRUE(until([&] { return resultCame; }));
    // Extra events run here so a late second send would still be counted.
    harness::drainEvents(100);
    EXPECT_EQ(requests("POST", "/dashboard/products").size(), 1u);
}

// A new product carries no reference the store could know it again by. When the answer to
// its creation is lost after the store made it, the owner reads that it may have been added,
// and the page leaves as after a save, with the value on which the list reads its rows again:
// one product per press, never a second by a press on the form still ready.
TEST_F(AddProductTest, AProductWhoseAnswerWasLostLeavesForTheListThatReadsItAgain) {
    // Counts the product POSTs so far and numbers each product's name, so every pass creates a
    // name the store has not seen.
    size_t sent = 0;
    for (const harness::LostAnswer& way : harness::lostAnswers()) {
        SCOPED_TRACE(way.name);
        // After the first pass the previous page has already left, so each later pass opens a
        // fresh page and waits for its categories.
        if (sent > 0) {
            page = open(new AddProductScreen);
            ASSERT_TRUE(until([&] { return find<QComboBox>("categoryPicker")->count() >= 3; }));
        }
        // Makes the product POST lose its answer in this pass's way, after the store has made the
        // product.
        harness::loseAnswers(server, "POST", api("/dashboard/products"), way);
        snacks.clear();
        // QPointer turns null if the page is deleted, so the check below accepts a deleted page as
        // well as one that is no longer current.
        QPointer<AddProductScreen> form(page);
        const QString name = u("مصباح ") + QString::number(sent + 1);
        type(field("productName"), name);
        type(field("salePrice"), QStringLiteral("40"));
        click(find("addProduct"));
        ASSERT_TRUE(sawSnack(OutcomeUnknownError::kOutcomeUnknown));
        ASSERT_TRUE(until([&] { return resultCame; }));
        ASSERT_TRUE(result.has_value() && result->has_value());
        EXPECT_TRUE((*result)->toBool()) << "the list reads its rows again";
        EXPECT_TRUE(!form || root->currentPage() != form.data());
        EXPECT_FALSE(shown("discardChangesDialog"));
        EXPECT_EQ(requests("POST", "/dashboard/products").size(), ++sent);
        int stored = 0;
        // Lists the store's products by this pass's name and counts exact matches. A count of 1
        // shows one press made one product.
        for (const Product& p : runTask(ProductsService::list(name)).items) stored += p.name == name ? 1 : 0;
        EXPECT_EQ(stored, 1) << "the store made it once";
    }
}

TEST_F(AddProductTest, LeavingWithATypedNameRecordsTheAbandonedForm) {
    // The form's own event among the others a page leaves behind (the coach's visit record).
    auto abandonments = [this] {
        server.clearRequests();
        runTask(VozurozOrozuv::flush());
        int n = 0;
        for (const auto& r : requests("POST", "/dashboard/events"))
            for (size_t at = r.body.find("form_abandon"); at != std::string::npos; at = r.body.find("form_abandon", at + 1))
                ++n;
        return n;
    };
    // Reset first so events from SetUp or earlier pages are not counted.
    VozurozOrozuv::resetForTest();
    type(field("productName"), u("مسودة"));
    type(field("stockQuantity"), QStringLiteral("3"));
    // Removes the page route directly. A typed name makes the form dirty, so exactly one
    // abandonment must be recorded, and it names add_product.
    root->removeRoute(page);
    harness::drainEvents(50);
    EXPECT_EQ(abandonments(), 1);
    ASSERT_FALSE(requests("POST", "/dashboard/events").empty());
    EXPECT_NE(requests("POST", "/dashboard/events").back().body.find("add_product"), std::string::npos);

    // A page with only a quantity typed is not dirty and records nothing.
    auto* other = open(new AddProductScreen);
    type(other->findChild<QLineEdit*>(QStringLiteral("stockQuantity")), QStringLiteral("9"));
    // maybePop's task resolves true without a dialog, because a typed quantity alone leaves the
    // form clean.
    auto leaving = root->maybePop();
    EXPECT_TRUE(runTask(std::move(leaving)));
    harness::drainEvents(50);
    EXPECT_EQ(abandonments(), 0);
}

}  // namespace
}  // namespace product_forms_test
