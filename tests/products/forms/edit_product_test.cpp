/*
 * Drives the edit-product page against a fake store seeded with one product. SetUp seeds the
 * product and keeps its id. openEdit opens a new page and waits only until the load view leaves
 * Loading, so a test sees either Content or Error. Tests check the loaded fields and, through
 * saveAndClose, the PUT body. Other tests cover the image upload that follows the PUT, stored
 * image deletes, preview links, currency captions, digital stores, and the discard dialog that
 * guards leaving.
 */
#include <QComboBox>
#include <QLabel>
#include <QFile>
#include <atomic>

#include "products/forms/product_forms_fixture.h"
#include "screens/guidance/lesson_button.h"
#include "screens/products/edit_product_screen.h"
#include "screens/products/product_form.h"
#include "kit/load_view.h"
#include "widgets/app_switch.h"

namespace product_forms_test {
namespace {

using fakestore::Request;
using fakestore::Response;

class EditProductTest : public FormsTest {
protected:
    void SetUp() override {
        FormsTest::SetUp();
        id = seedProduct();
    }
    EditProductScreen* openEdit() {
        page = open(new EditProductScreen(id));
        (void)until([&] { return find<kit::LoadView>("editLoad")->state() != kit::LoadView::State::Loading; });
        return page;
    }
    QLineEdit* field(const char* name) { return find<QLineEdit>(name); }
    // All PUTs sent to this product's path so far, in order, so size() counts saves and back() is
    // the latest body.
    std::vector<fakestore::Request> puts() { return requests("PUT", "/dashboard/products/" + id.toStdString()); }
    // Presses save and requires the page to close with a true result. A refused PUT therefore
    // fails here rather than later.
    void saveAndClose() {
        click(find("saveProduct"));
        ASSERT_TRUE(until([&] { return resultCame; }));
        ASSERT_TRUE(result->has_value() && (*result)->toBool());
    }

    QString id;
    EditProductScreen* page = nullptr;
};

TEST_F(EditProductTest, LoadsTheProductAndSendsThePutBody) {
    openEdit();
    ASSERT_EQ(find<kit::LoadView>("editLoad")->state(), kit::LoadView::State::Content);
    EXPECT_EQ(field("productName")->text(), u("قميص كتان"));
    EXPECT_EQ(field("salePrice")->text(), QStringLiteral("1500"));
    EXPECT_EQ(field("costPrice")->text(), QStringLiteral("900"));
    EXPECT_EQ(field("compareAtPrice")->text(), QStringLiteral("2000"));
    EXPECT_EQ(find<QComboBox>("categoryPicker")->currentText(), u("ملابس"));
    EXPECT_EQ(visible<QWidget>("storedImage").size(), 2u);
    const auto cards = visible<QWidget>("comboCard");
    // The seeded product loads two option groups and four combination cards. None of its stored
    // variants carries is_active, and each card must still show as active.
    ASSERT_EQ(cards.size(), 4u);
    // A stored variant without "is_active" is on.
    for (QWidget* card : cards) EXPECT_TRUE(card->findChild<AppSwitch*>(QStringLiteral("comboActive"))->value());
    EXPECT_EQ(window->findChildren<QLineEdit*>(QStringLiteral("optionGroupName")).size(), 2);
    // The variants section carries its lesson button under its explanation.
    QStringList lessons;
    for (auto* lesson : find("variantsSection")->findChildren<LessonButton*>()) lessons << lesson->pageKey();
    EXPECT_EQ(lessons, QStringList{QStringLiteral("products.variants")});

    type(field("salePrice"), QStringLiteral("1700"));
    saveAndClose();
    ASSERT_EQ(puts().size(), 1u);
    EXPECT_TRUE(requestsLike("POST", "/dashboard/products/" + id.toStdString() + "/images").empty());
    const Json body = puts().back().json();
    std::vector<std::string> keys;
    // Collects the body's keys in iteration order, so the check covers both which keys are sent
    // and their order.
    for (auto it = body.begin(); it != body.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"sku", "tags", "is_bundle", "bundle_items", "extra_category_ids",
                                              "sale_price", "sale_starts_at", "sale_ends_at", "video_url", "brand",
                                              "supplier",
                                              "price_tiers", "name", "base_price", "cost_price",
                                              // the store's pricing settings loaded: a hand-set price
                                              "auto_price", "markup_percent", "compare_at_price",
                                              "category_id", "status", "track_inventory", "variants",
                                              "checkout_fields", "country_prices"}));
    EXPECT_EQ(body["tags"], Json::array({"صيفي", "قطن"}));
    EXPECT_EQ(body["price_tiers"], Json::parse(R"([{"min_qty":10,"price":1300.0}])"));
    EXPECT_EQ(body["base_price"], 1700.0);
    EXPECT_EQ(body["checkout_fields"], Json::array());
    EXPECT_EQ(body["country_prices"], Json::object());
    // Each of the four variants goes back without its id, keeping stock 4, active and price 1500
    // as loaded. Only base_price changes, to 1700.
    ASSERT_EQ(body["variants"].size(), 4u);
    for (const Json& v : body["variants"]) {
        EXPECT_FALSE(v.contains("id")) << v.dump();
        EXPECT_EQ(v["initial_stock"], 4);
        EXPECT_EQ(v["is_active"], true);
        EXPECT_EQ(v["price"], 1500.0);
    }
    EXPECT_EQ(body["variants"][0]["options"], (Json{{"اللون", "أحمر"}, {"المقاس", "S"}}));
    EXPECT_TRUE(sawSnack(u("تم حفظ التعديلات")));
    // Reads the fake store's row to confirm the new price was stored, not only sent.
    EXPECT_EQ(productRow(id)["base_price"], 1700.0);
}

// A stored picture the store cannot give keeps a whole tile, as the product list shows it,
// not a speck under its ✕.
TEST_F(EditProductTest, AStoredPictureThatFailsToLoadKeepsAWholeTile) {
    // Every image request answers 404, so both stored pictures fail to load and show their missing
    // placeholder.
    server.on("GET", "/images/.*", [](const fakestore::Request&) {
        return fakestore::Response::json(Json::object(), 404);
    });
    openEdit();
    ASSERT_TRUE(until([&] { return visible<QWidget>("storedImageMissing").size() == 2u; }));
    for (QWidget* missing : visible<QWidget>("storedImageMissing")) {
        // The placeholder sits two levels under the tile and must fill the tile's whole size.
        QWidget* tile = missing->parentWidget()->parentWidget();
        ASSERT_EQ(tile->objectName(), QStringLiteral("storedImage"));
        EXPECT_EQ(missing->size(), tile->size());
    }
    harness::saveScreenshot(find("storedImage")->parentWidget(), QStringLiteral("edit_product_missing_pictures"));
}

TEST_F(EditProductTest, StorePreviewLinksThatAreNotWebLinksAreNeverOpened) {
    const char* const links[] = {"javascript:alert(1)", "file:///etc/passwd", "smb://files.example/share", "http:///x",
                                 "https:///x", "http://demo.kavrel.test/products/p-1"};
    openEdit();
    ASSERT_TRUE(until([&] { return find("storePreview") && find("storePreview")->isVisible(); }));
    for (const char* link : links) {
        SCOPED_TRACE(link);
        // Registered again before each press so that this press receives this link. Every link in
        // the list must give the failure snack and reach the launcher nothing.
        server.on("GET", api("/dashboard/products/[^/]+/preview-link"),
                  [link](const Request&) { return Response::json({{"url", link}}); });
        fakes().urlLauncher->opened.clear();
        snacks.clear();
        click(find("storePreview"));
        EXPECT_TRUE(sawSnack(u("تعذّر فتح المعاينة — تأكّد من الاتصال وجرّب مرّة تانية.")));
        EXPECT_TRUE(fakes().urlLauncher->opened.empty());
    }
}

TEST_F(EditProductTest, PriceCaptionsNameTheCurrencyAsTheRestOfTheProgramDoes) {
    openEdit();
    ASSERT_EQ(ApiClient::currency, QStringLiteral("SYP"));
    // The captions of the combination prices, by where they sit.
    auto captions = [&](const char* holder, const QString& start) {
        QStringList out;
        for (QWidget* w : window->findChildren<QWidget*>(QString::fromLatin1(holder)))
            for (QLabel* l : w->findChildren<QLabel*>())
                if (l->text().startsWith(start)) out << l->text();
        return out;
    };
    // Four combination cards must each show one price caption naming the currency, which the test
    // first asserts is SYP.
    ASSERT_TRUE(until([&] { return captions("comboCard", u("السعر")).size() == 4; }));
    for (const QString& c : captions("comboCard", u("السعر"))) EXPECT_EQ(c, u("السعر (ل.س)"));
}

TEST_F(EditProductTest, ClearedFieldsAreSentAsNullAndTheDescriptionOnlyWhenChanged) {
    openEdit();
    // Emptied cost, compare and sku fields are sent as null. The description was not touched, so
    // it is left out of the body and the store keeps its text.
    type(field("costPrice"), QString());
    type(field("compareAtPrice"), QString());
    type(field("sku"), QString());
    saveAndClose();
    Json body = puts().back().json();
    EXPECT_TRUE(body.contains("cost_price") && body["cost_price"].is_null());
    EXPECT_TRUE(body["compare_at_price"].is_null());
    EXPECT_TRUE(body["sku"].is_null());
    EXPECT_FALSE(body.contains("description"));
    EXPECT_TRUE(productRow(id)["cost_price"].is_null());
    EXPECT_EQ(productRow(id)["description"], "قماش خفيف");  // kept on the server

    // A second page opens on the saved product. Clearing its description counts as a change, so
    // the key is sent with an empty string.
    openEdit();
    find<QPlainTextEdit>("description")->setPlainText(QString());
    saveAndClose();
    body = puts().back().json();
    ASSERT_TRUE(body.contains("description"));
    EXPECT_EQ(body["description"], "");
}

TEST_F(EditProductTest, DigitalStoresSendNoStockNorSku) {
    // In a "game_topup" store the page shows no inventory switch and no quantity fields. The body
    // drops sku and every initial_stock and sends track_inventory false.
    setStoreType("game_topup");
    openEdit();
    EXPECT_EQ(find("trackInventory"), nullptr);
    EXPECT_TRUE(visible<QWidget>("comboQty").empty());
    saveAndClose();
    const Json body = puts().back().json();
    EXPECT_FALSE(body.contains("sku"));
    EXPECT_EQ(body["track_inventory"], false);
    for (const Json& v : body["variants"]) EXPECT_FALSE(v.contains("initial_stock"));
}

TEST_F(EditProductTest, AStoredPictureGoesOnlyWhenTheServerConfirms) {
    openEdit();
    // Path of one of the seeded product's stored images. Its DELETE count shows how many deletes
    // reached the store.
    const std::string path = "/dashboard/products/" + id.toStdString() + "/images/71";
    // Cancel sends nothing.
    click(visible<QWidget>("deleteStoredImage")[0]);
    ASSERT_NE(top("deleteImageDialog"), nullptr);
    click(find("deleteImageDialogCancel"));
    harness::drainEvents(50);
    EXPECT_TRUE(requests("DELETE", path).empty());

    // A refused delete keeps the picture.
    std::atomic<bool> refuse{true};
    server.on("DELETE", api(path), [&](const Request&) {
        return refuse ? Response::json({{"message", "x"}}, 500) : Response::json({{"message", "ok"}});
    });
    click(visible<QWidget>("deleteStoredImage")[0]);
    ASSERT_NE(top("deleteImageDialog"), nullptr);
    click(find("deleteImageDialogOk"));
    // The refused delete shows a failure snack, keeps both pictures and closes the dialog.
    ASSERT_TRUE(sawSnack(u("تعذّر حذف الصورة")));
    EXPECT_EQ(visible<QWidget>("storedImage").size(), 2u);
    ASSERT_TRUE(gone("deleteImageDialog"));

    // A bin tapped twice (or the other bin meanwhile) asks once and deletes once.
    refuse = false;
    click(visible<QWidget>("deleteStoredImage")[0]);
    // Two taps on one bin and one on the other open a single dialog. The final count of 2 DELETEs
    // is the refused one plus this confirmed one.
    click(visible<QWidget>("deleteStoredImage")[0]);
    click(visible<QWidget>("deleteStoredImage")[1]);
    ASSERT_NE(top("deleteImageDialog"), nullptr);
    harness::drainEvents(50);
    EXPECT_EQ(visible<QWidget>("deleteImageDialog").size(), 1u);
    click(find("deleteImageDialogOk"));
    ASSERT_TRUE(sawSnack(u("حُذفت الصورة")));
    ASSERT_TRUE(until([&] { return visible<QWidget>("storedImage").size() == 1u; }));
    EXPECT_EQ(requests("DELETE", path).size(), 2u);
    // Not part of the save: leaving now asks nothing.
    auto leaving = root->maybePop();
    EXPECT_TRUE(runTask(std::move(leaving)));
}

// The new pictures' add tile says what it does, as the add page's does, whole inside the tile.
TEST_F(EditProductTest, ThePictureTileSaysWhatItDoesAsOnTheAddPage) {
    openEdit();
    QWidget* tile = find("addImage");
    ASSERT_NE(tile, nullptr);
    ASSERT_TRUE(until([&] { return tile->isVisible(); }));
    auto* text = tile->findChild<QLabel*>(QStringLiteral("addImageText"));
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->isVisible());
    EXPECT_EQ(text->text(), u("إضافة صورة"));
    // The label's text width must fit in its own width, and its rectangle mapped into the tile
    // must lie inside the tile.
    EXPECT_LE(text->fontMetrics().horizontalAdvance(text->text()), text->width()) << "not cut";
    EXPECT_TRUE(tile->rect().contains(QRect(text->mapTo(tile, QPoint(0, 0)), text->size())));
    harness::saveScreenshot(tile, QStringLiteral("edit_product_add_picture"));
}

TEST_F(EditProductTest, NewPicturesFollowThePutInOneUpload) {
    openEdit();
    fakes().filePicker->nextFiles = makePictures(2);
    click(find("addImage"));
    auto* strip = find<ImagesStrip>("newImagesStrip");
    ASSERT_TRUE(until([&] { return strip->files().size() == 2; }));
    const QStringList copies = strip->files();
    saveAndClose();
    const auto uploads = requests("POST", "/dashboard/products/" + id.toStdString() + "/images");
    ASSERT_EQ(uploads.size(), 1u);
    ASSERT_EQ(puts().size(), 1u);
    // The PUT came first.
    const auto all = server.requests();
    // The PUT and the image POST are found by their positions in the server's request log, and the
    // PUT must come first.
    const auto putAt = std::find_if(all.begin(), all.end(), [](const Request& r) { return r.method == "PUT"; });
    const auto postAt = std::find_if(all.begin(), all.end(), [](const Request& r) {
        return r.method == "POST" && r.path.ends_with("/images");
    });
    EXPECT_LT(putAt - all.begin(), postAt - all.begin());
    const Form form = parseMultipart(uploads.back());
    // The upload carries files only, no fields. The store's row then has 4 images, the 2 seeded
    // plus the 2 new.
    EXPECT_TRUE(form.fields.empty());
    ASSERT_EQ(form.files.size(), 2u);
    EXPECT_EQ(form.files[0], "images[]:" + QFileInfo(copies[0]).fileName().toStdString());
    EXPECT_EQ(form.files[1], "images[]:" + QFileInfo(copies[1]).fileName().toStdString());
    EXPECT_EQ(productRow(id)["images"].size(), 4u);
    for (const QString& c : copies) EXPECT_FALSE(QFile::exists(c));
}

TEST_F(EditProductTest, AFailedLoadShowsTheErrorWithARetryAndNoSave) {
    std::atomic<bool> fail{true};
    server.on("GET", api("/dashboard/products/" + id.toStdString()), [&](const Request&) {
        // The handler answers 503 while fail is true. The load then ends in Error with a retry
        // button and a hidden save button.
        return fail ? Response::json({{"message", u8"الخادم مشغول"}}, 503) : Response::json({{"message", "x"}}, 404);
    });
    openEdit();
    auto* view = find<kit::LoadView>("editLoad");
    ASSERT_EQ(view->state(), kit::LoadView::State::Error);
    EXPECT_TRUE(view->retryButton()->isVisibleTo(window.get()));
    EXPECT_FALSE(find("saveProduct")->isVisibleTo(window.get()));
    // Calling save directly on a page that never loaded sends no PUT. Leaving resolves true
    // without asking.
    runTask(page->save());
    EXPECT_TRUE(puts().empty());
    // Leaving is not guarded: nothing was loaded that could be lost.
    auto leaving = root->maybePop();
    EXPECT_TRUE(runTask(std::move(leaving)));
}

TEST_F(EditProductTest, AFailedExtrasReadLeavesItsKeysOut) {
    std::atomic<int> reads{0};
    const std::string path = api("/dashboard/products/" + id.toStdString());
    const Json row = productRow(id);
    server.on("GET", path, [&, row](const Request&) {
        // Only the second GET of the product fails, which this test treats as the extras read. The
        // extras keys are then left out of the PUT, and the stored tags stay as they were.
        return ++reads == 2 ? Response::json({{"message", "x"}}, 500) : Response::json({{"data", row}});
    });
    openEdit();
    ASSERT_EQ(find<kit::LoadView>("editLoad")->state(), kit::LoadView::State::Content);
    saveAndClose();
    const Json body = puts().back().json();
    for (const char* key : {"tags", "is_bundle", "bundle_items", "price_tiers", "brand", "supplier", "sale_price",
                            "video_url"})
        EXPECT_FALSE(body.contains(key)) << key;
    EXPECT_EQ(productRow(id)["tags"], Json::array({"صيفي", "قطن"}));
}

TEST_F(EditProductTest, EveryChangeTheSaveSendsMakesThePageAsk) {
    openEdit();
    // The page opened unchanged, so popping it resolves true without a dialog.
    auto clean = root->maybePop();
    ASSERT_TRUE(until([&] { return true; }));
    // Reopen and change only a variant's price: the save would send it, so leaving asks.
    EXPECT_TRUE(runTask(std::move(clean)));
    openEdit();
    auto prices = window->findChildren<QLineEdit*>(QStringLiteral("comboPrice"));
    ASSERT_FALSE(prices.isEmpty());
    // Changing one combination price is enough to make the form dirty. Leaving shows the discard
    // dialog, and keepEditing makes the pop resolve false.
    keys(prices[0], QStringLiteral("9"));
    auto leaving = root->maybePop();
    ASSERT_NE(top("discardChangesDialog"), nullptr);
    click(find("keepEditing"));
    EXPECT_FALSE(runTask(std::move(leaving)));
}

TEST_F(EditProductTest, ARefusedSaveStaysUnsavedAndASavedOneLeavesWithoutAsking) {
    openEdit();
    type(field("productName"), u("قميص كتان جديد"));
    std::atomic<bool> refuse{true};
    // While refuse is true the PUT answers 422. The page shows the server's message, re-enables
    // save, does not close and still guards leaving.
    server.on("PUT", api("/dashboard/products/" + id.toStdString()), [&](const Request&) {
        return refuse ? Response::json({{"message", "الاسم مستخدم"}}, 422) : Response::json({{"message", "ok"}});
    });
    click(find("saveProduct"));
    ASSERT_TRUE(sawSnack(u("الاسم مستخدم")));
    ASSERT_TRUE(until([&] { return find("saveProduct")->isEnabled(); }));
    EXPECT_FALSE(resultCame);
    // Nothing was saved: leaving still asks.
    auto leaving = root->maybePop();
    ASSERT_NE(top("discardChangesDialog"), nullptr);
    click(find("keepEditing"));
    EXPECT_FALSE(runTask(std::move(leaving)));

    refuse = false;
    // The second save succeeds. That makes two PUTs in all, the last with the new name, and the
    // page closes without the discard dialog.
    saveAndClose();
    EXPECT_EQ(puts().size(), 2u);
    EXPECT_EQ(puts().back().json()["name"], "قميص كتان جديد");
    EXPECT_TRUE(gone("discardChangesDialog")) << "a saved form leaves without asking";
}

TEST_F(EditProductTest, ASecondPressWhileSavingSendsOnePut) {
    openEdit();
    fakes().filePicker->nextFiles = makePictures(1);
    click(find("addImage"));
    ASSERT_TRUE(until([&] { return find<ImagesStrip>("newImagesStrip")->files().size() == 1; }));
    // Three presses during one save send one PUT and one image upload.
    click(find("saveProduct"));
    click(find("saveProduct"));
    click(find("saveProduct"));
    ASSERT_TRUE(until([&] { return resultCame; }));
    harness::drainEvents(100);
    EXPECT_EQ(puts().size(), 1u);
    EXPECT_EQ(requests("POST", "/dashboard/products/" + id.toStdString() + "/images").size(), 1u);
}

}  // namespace
}  // namespace product_forms_test
