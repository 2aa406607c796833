/*
 * These tests cover the digital-delivery section of the add-product form and the digital card on
 * the edit form. They drive widgets by object name against the fake store and a fake file picker.
 * A save first creates the product, then PUTs its /digital setup, then POSTs each picked file to
 * /files one at a time, then POSTs codes to /codes. The tests check those requests, the snack
 * messages, and the dg_* copies each pick leaves in the picked folder. One plain test covers
 * digital_section::sizeText.
 */
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPointer>

#include "products/media/media_fixture.h"
#include "screens/digital/digital_product_screen.h"
#include "screens/products/section_digital.h"
#include "widgets/choice_chip.h"

#include <gtest/gtest.h>

namespace product_media_test {
namespace {

// Below 1 MiB the size is whole kibibytes rounded up: 500 gives 1, 1025 gives 2 and 1048575 gives
// 1024. From 1048576 bytes it switches to mebibytes with one decimal, so 1572864 / 1048576 gives
// 1.5.
TEST(DigitalFileSize, KibibytesRoundedUpThenMebibytesWithOneDecimal) {
    const std::vector<std::pair<qint64, const char*>> cases = {
        {0, "0 ك.ب"},          {500, "1 ك.ب"},         {1024, "1 ك.ب"},          {1025, "2 ك.ب"},
        {1048575, "1024 ك.ب"}, {1048576, "1.0 م.ب"},   {1572864, "1.5 م.ب"},     {52428800, "50.0 م.ب"},
    };
    // The streamed byte count names the failing case in the test output.
    for (const auto& [bytes, text] : cases) EXPECT_EQ(digital_section::sizeText(bytes), u(text)) << bytes;
}

class DigitalSectionTest : public MediaTest {
protected:
    // The store type has to be set before the form opens, because the delivery group only appears
    // for a digital kind of store. The method waits for that group to show.
    AddProductScreen* openDigitalAdd(const std::string& storeType) {
        setStoreType(storeType);
        AddProductScreen* page = openAdd();
        EXPECT_TRUE(until([&] { return !visible<QWidget>("deliveryGroup").empty(); }));
        return page;
    }
    // A file outside the app's folders with that much content.
    QString makeFile(const QString& name, const QByteArray& content) {
        // The folder is outside the app's picked folder, so the form has to make its own copy of
        // the file. The file is closed when f goes out of scope.
        const QString dir = supportPath(QStringLiteral("outside"));
        QDir().mkpath(dir);
        const QString path = dir + QLatin1Char('/') + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path;
    }
    // Picks one file; `added` false when the list is expected to stay as it is.
    void pickFile(const QString& path, bool added = true) {
        // The row count taken beforehand is what shows that a new row appeared. When no row is
        // expected, there is nothing to wait for, so events are drained for a fixed spell.
        const size_t before = visible<QWidget>("digitalFileRow").size();
        // The file is queued on the fake picker before the click, so the dialog the click opens
        // returns exactly this path.
        fakes().filePicker->nextFiles = {path};
        click(find("pickDigitalFile"));
        if (added) EXPECT_TRUE(until([&] { return visible<QWidget>("digitalFileRow").size() > before; }));
        else harness::drainEvents(100);
    }
    void chooseKind(const char* kind) {
        click(find((std::string("digitalKind_") + kind).c_str()));
        harness::drainEvents(20);
    }
    // Returns false when no chip of that name is visible, not only when it is unchecked.
    bool chosen(const std::string& objectName) {
        const auto chips = visible<ChoiceChip>(objectName.c_str());
        return !chips.empty() && chips.front()->isChecked();
    }
    // For example, setupPath("7", "/files") gives "/dashboard/products/7/digital/files", which is
    // the path the setup's file uploads go to.
    std::string setupPath(const std::string& id, const std::string& tail = "") {
        return "/dashboard/products/" + id + "/digital" + tail;
    }
    // The id of the product the form created.
    std::string createdId() {
        // The first PUT under the products path belongs to the product the save created.
        const auto sent = requestsLike("PUT", "/dashboard/products/");
        if (sent.empty()) return {};
        const std::string path = sent.front().path;
        const std::string prefix = api("/dashboard/products/");
        // The id runs from the end of the prefix up to the next slash. For example, prefix +
        // "7/digital" gives "7". With no slash, find returns npos, the length overflows, and
        // substr takes the rest of the path.
        return path.substr(prefix.size(), path.find('/', prefix.size()) - prefix.size());
    }
    QStringList fileNames(const QString& productId) {
        QStringList out;
        const Json row = productRow(productId);
        // This reads what the fake store kept for the product's digital files, not what the form
        // shows.
        for (const Json& f : row["digital_setup"]["files"]) out << QString::fromStdString(f["name"].get<std::string>());
        return out;
    }
};

TEST_F(DigitalSectionTest, AGameTopupStoreStartsWithCodes) {
    openDigitalAdd("game_topup");
    // The kind chip is set only after the store's kind has been read, so the check has to wait for
    // it.
    EXPECT_TRUE(until([&] { return chosen("digitalKind_codes"); }));  // once the store's kind is read
    EXPECT_FALSE(visible<QWidget>("digitalCodes").empty());
}

TEST_F(DigitalSectionTest, ADigitalStoreStartsWithAFile) {
    openDigitalAdd("digital");
    EXPECT_TRUE(until([&] { return chosen("digitalKind_file"); }));  // once the store's kind is read
    EXPECT_EQ(find<QPushButton>("pickDigitalFile")->text(), u("اختر الملف (PDF، EPUB، ZIP…)"));
    EXPECT_TRUE(chosen("digitalAccess_download"));
    harness::saveScreenshot(find("deliveryGroup"), QStringLiteral("digital_section_file"));
}

TEST_F(DigitalSectionTest, APhysicalStoreShowsNoDeliverySection) {
    setStoreType("retail");
    openAdd();
    harness::drainEvents(50);
    EXPECT_TRUE(visible<QWidget>("deliveryGroup").empty());
    // A retail store gets neither the delivery group nor the digital section itself.
    EXPECT_TRUE(visible<QWidget>("digitalSection").empty());
}

TEST_F(DigitalSectionTest, APickerThatCannotOpenSaysSoAndAddsNoFile) {
    openDigitalAdd("digital");
    ASSERT_TRUE(until([&] { return chosen("digitalKind_file"); }));
    // While filesError is set, the fake picker fails, so the pick is expected to add no row.
    fakes().filePicker->filesError = "no portal";
    pickFile(makeFile(u("الدليل.pdf"), "first file"), false);
    EXPECT_TRUE(sawSnack(u("تعذّر اختيار الملف")));
    EXPECT_TRUE(visible<QWidget>("digitalFileRow").empty());
    fakes().filePicker->filesError.reset();
    // After the error is cleared, the same pick goes through. This shows the failure left nothing
    // behind to block it.
    pickFile(makeFile(u("الدليل.pdf"), "first file"));
    EXPECT_EQ(visible<QWidget>("digitalFileRow").size(), 1u);
}

TEST_F(DigitalSectionTest, ThreeFilesWhoseSecondUploadFailsEndWithTheWarningNamingIt) {
    openDigitalAdd("digital");
    pickFile(makeFile(u("الدليل.pdf"), "first file"));
    // The empty file is accepted when picked. It is the store that refuses it on upload.
    pickFile(makeFile(u("فارغ.epub"), ""));  // the store refuses an empty file
    pickFile(makeFile(u("ملحق.zip"), "third file"));
    ASSERT_EQ(visible<QWidget>("digitalFileRow").size(), 3u);
    // Once at least one file is listed, the pick button's label changes.
    EXPECT_EQ(find<QPushButton>("pickDigitalFile")->text(), u("أضف ملفًا آخر"));

    const Json body = saveAdd(u("كتاب الطبخ"), QStringLiteral("900"));
    // The product's own body carries none of the digital fields. Those go only in the separate
    // setup request.
    EXPECT_EQ(body["track_inventory"], false);
    EXPECT_FALSE(body.contains("sku"));
    EXPECT_FALSE(body.contains("digital_kind"));
    ASSERT_TRUE(sawSnack(u("حُفظ المنتج، لكن «فارغ.epub» لم يُرفع — ارفعه من تعديل المنتج ← التسليم الرقمي.")));
    // On a partial failure the warning replaces the usual success snack.
    EXPECT_EQ(std::count(snacks.begin(), snacks.end(), u("تمت إضافة «كتاب الطبخ» لمتجرك")), 0);

    const std::string id = createdId();
    ASSERT_FALSE(id.empty());
    const auto setup = requests("PUT", setupPath(id));
    ASSERT_EQ(setup.size(), 1u);
    EXPECT_EQ(setup[0].json(), Json({{"digital_kind", "file"}, {"access_mode", "download"}}));
    const auto uploads = requests("POST", setupPath(id, "/files"));
    // The uploads stop at the first failure. The second was refused, and the third file was never
    // posted.
    ASSERT_EQ(uploads.size(), 2u);  // the third was never sent
    const product_forms_test::Form first = product_forms_test::parseMultipart(uploads[0]);
    EXPECT_EQ(first.field("is_sample"), "0");
    ASSERT_EQ(first.files.size(), 1u);
    // The upload carries the picked name, not that of the dg_ copy kept for it.
    EXPECT_EQ(first.files[0], "file:الدليل.pdf");  // the name the merchant picked, not the copy's
    EXPECT_EQ(fileNames(QString::fromStdString(id)), QStringList({u("الدليل.pdf")}));
    // The form goes on as after a success.
    EXPECT_TRUE(until([&] { return resultCame; }));
}

TEST_F(DigitalSectionTest, AllFilesUpThenTheCopiesAreReleased) {
    openDigitalAdd("digital");
    pickFile(makeFile(QStringLiteral("a.pdf"), "aaaa"));
    pickFile(makeFile(QStringLiteral("b.pdf"), "bbbb"));
    // The access mode can change after files are picked and is still read when saving.
    click(find("digitalAccess_both"));
    harness::drainEvents(20);
    const QString pickedDir = supportPath(QStringLiteral("picked"));
    // Each pick made its own dg_ copy folder, one per file.
    ASSERT_EQ(QDir(pickedDir).entryList({QStringLiteral("dg_*")}, QDir::Dirs).size(), 2);

    saveAdd(u("ملفات"), QStringLiteral("10"));
    ASSERT_TRUE(sawSnack(u("تمت إضافة «ملفات» لمتجرك")));
    const std::string id = createdId();
    EXPECT_EQ(requests("PUT", setupPath(id)).at(0).json(), Json({{"digital_kind", "file"}, {"access_mode", "both"}}));
    EXPECT_EQ(fileNames(QString::fromStdString(id)), QStringList({u("a.pdf"), u("b.pdf")}));
    // The release runs after the uploads finish, so the check waits for the folders to disappear.
    EXPECT_TRUE(until([&] { return QDir(pickedDir).entryList({QStringLiteral("dg_*")}, QDir::Dirs).isEmpty(); }));
}

TEST_F(DigitalSectionTest, TheChecksBeforeSendingStopTheSave) {
    openDigitalAdd("digital");
    type(field("productName"), u("كتاب"));
    type(field("salePrice"), QStringLiteral("10"));
    click(find("addProduct"));
    // Saving with the file kind chosen and no file picked is stopped before any request.
    ASSERT_TRUE(sawSnack(u("اختر ملف الكتاب/المنتج (PDF أو EPUB…) قبل الحفظ")));

    // One byte over 50 MiB, picked while the kind was "file", still counts after a switch
    // to codes. A sparse file keeps the disk free.
    const QString big = makeFile(QStringLiteral("big.zip"), "");
    {
        QFile f(big);
        // resize extends the empty file without writing data. This makes it one byte past
        // kMaxFileBytes.
        ASSERT_TRUE(f.resize(digital_section::kMaxFileBytes + 1));
    }
    pickFile(makeFile(QStringLiteral("small.pdf"), "ok"));
    pickFile(big);
    ASSERT_EQ(visible<QWidget>("digitalFileRow").size(), 2u);
    // 52428801 bytes / 1048576 is just over 50, which shows with one decimal as 50.0.
    EXPECT_EQ(visible<QLabel>("digitalFileSize").back()->text(), u("50.0 م.ب"));
    // The size check still applies after switching to codes, because the picked files are kept and
    // still uploaded.
    chooseKind("codes");
    click(find("addProduct"));
    ASSERT_TRUE(sawSnack(u("«big.zip» أكبر من 50 ميغابايت")));
    harness::drainEvents(50);
    // Nothing reached the product-creation endpoint.
    EXPECT_TRUE(requests("POST", "/dashboard/products").empty());
}

// Two picks count as the same file when their name and size match, even if they sit in different
// folders. book2.pdf has the same size but a different name, so it is added.
TEST_F(DigitalSectionTest, TheSameNameAndSizeIsOneFile) {
    openDigitalAdd("digital");
    const QString a = makeFile(QStringLiteral("book.pdf"), "12345");
    pickFile(a);
    pickFile(a, false);
    QDir().mkpath(supportPath(QStringLiteral("elsewhere")));
    const QString twin = supportPath(QStringLiteral("elsewhere/book.pdf"));
    ASSERT_TRUE(QFile::copy(a, twin));
    pickFile(twin, false);
    EXPECT_EQ(visible<QWidget>("digitalFileRow").size(), 1u);
    pickFile(makeFile(QStringLiteral("book2.pdf"), "12345"));
    EXPECT_EQ(visible<QWidget>("digitalFileRow").size(), 2u);
    // The first remove button belongs to the first row. Removing it leaves only book2.pdf.
    click(visible<QWidget>("removeDigitalFile").front());
    EXPECT_TRUE(until([&] { return visible<QWidget>("digitalFileRow").size() == 1u; }));
    EXPECT_EQ(visible<QLabel>("digitalFileName").front()->text(), u("book2.pdf"));
}

TEST_F(DigitalSectionTest, CodesGoToTheWholeProductAfterTheSetupAndFilesPickedEarlier) {
    openDigitalAdd("game_topup");
    chooseKind("file");
    pickFile(makeFile(QStringLiteral("guide.pdf"), "guide"));
    chooseKind("codes");
    auto* codes = find<QPlainTextEdit>("digitalCodes");
    codes->setPlainText(QStringLiteral("AAA-1\n BBB-2 \n"));
    saveAdd(u("بطاقة شحن"), QStringLiteral("5"));
    ASSERT_TRUE(sawSnack(u("تمت إضافة «بطاقة شحن» لمتجرك")));
    const std::string id = createdId();
    // For the codes kind, the setup body holds only the kind, with no access mode.
    EXPECT_EQ(requests("PUT", setupPath(id)).at(0).json(), Json({{"digital_kind", "codes"}}));
    // The file picked while the kind was file is still uploaded after the switch to codes.
    EXPECT_EQ(fileNames(QString::fromStdString(id)), QStringList({u("guide.pdf")}));
    const auto sent = requests("POST", setupPath(id, "/codes"));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].json(), Json({{"codes", "AAA-1\n BBB-2 \n"}}));  // as typed
    // Setup, then the file, then the codes: one after another.
    std::vector<std::string> order;
    for (const auto& r : server.requests())
        if (r.path.find("/digital") != std::string::npos) order.push_back(r.method + " " + r.path.substr(r.path.rfind('/')));
    EXPECT_EQ(order, (std::vector<std::string>{"PUT /digital", "POST /files", "POST /codes"}));
}

// Turning on variants and adding one option with three values gives three combinations. Each
// combination gets its own codes field, and the whole-product field is hidden.
TEST_F(DigitalSectionTest, EachCombinationSendsItsOwnCodesToItsVariant) {
    openDigitalAdd("game_topup");
    find<AppSwitchListTile>("variantsSwitch")->appSwitch()->toggle();
    ASSERT_TRUE(until([&] { return find("variantsSection") != nullptr; }));
    click(find("addOptionGroup"));
    harness::drainEvents(20);
    keys(window->findChildren<QLineEdit*>(QStringLiteral("optionGroupName")).back(), u("الشدات"));
    auto* input = window->findChildren<QLineEdit*>(QStringLiteral("optionValueInput")).back();
    // All three values go into the input in a single entry. Return commits them.
    keys(input, u("60، 325، 660"));
    QTest::keyClick(input, Qt::Key_Return);
    ASSERT_TRUE(until([&] { return visible<QPlainTextEdit>("digitalComboCodes").size() == 3u; }));
    EXPECT_FALSE(find("digitalCodes")->isVisibleTo(window.get()));
    auto fields = visible<QPlainTextEdit>("digitalComboCodes");
    // The middle combination is left empty, so it sends no request. That is why two posts are
    // expected, not three.
    fields[0]->setPlainText(QStringLiteral("S60-A\nS60-B"));
    fields[2]->setPlainText(QStringLiteral("  S660-A  "));
    harness::saveScreenshot(find("deliveryGroup"), QStringLiteral("digital_codes_per_combination"));

    type(field("productName"), u("شدات"));
    type(field("salePrice"), QStringLiteral("5"));
    click(find("addProduct"));
    ASSERT_TRUE(sawSnack(u("تمت إضافة «شدات» لمتجرك")));
    const std::string id = createdId();
    const auto sent = requests("POST", setupPath(id, "/codes"));
    ASSERT_EQ(sent.size(), 2u);
    const Json row = productRow(QString::fromStdString(id));
    std::map<std::string, std::string> variantByName;
    // This maps each variant name in the stored product to its id, to check which variant each
    // post targeted.
    for (const Json& v : row["variants"]) variantByName[v["name"].get<std::string>()] = fakestore::textOf(v["id"]);
    EXPECT_EQ(sent[0].json(), Json({{"codes", "S60-A\nS60-B"}, {"variant_id", variantByName["60"]}}));
    // Per-combination codes are trimmed, unlike whole-product codes, which are sent exactly as
    // typed.
    EXPECT_EQ(sent[1].json(), Json({{"codes", "S660-A"}, {"variant_id", variantByName["660"]}}));
    EXPECT_EQ(requests("GET", setupPath(id)).size(), 1u);
}

// Each case opens a fresh form and chooses a kind. It may type an ETA or tap a membership-length
// chip, then compares the setup PUT's body.
TEST_F(DigitalSectionTest, ManualAndMembershipSetups) {
    struct Case {
        const char* kind;
        const char* eta;       // typed into the delivery time; null: left alone
        const char* lengthChip;  // the membership chip tapped; null: the first one stays
        Json setup;
    };
    const std::vector<Case> cases = {
        {"manual", "  خلال ساعة ", nullptr, {{"digital_kind", "manual"}, {"delivery_eta", "خلال ساعة"}}},
        {"manual", nullptr, nullptr, {{"digital_kind", "manual"}}},
        {"membership", nullptr, "digitalDays_90",
         {{"digital_kind", "membership"}, {"membership_days", 90}, {"membership_scope", {{"all", true}}}}},
        {"membership", nullptr, nullptr,
         {{"digital_kind", "membership"}, {"membership_days", 30}, {"membership_scope", {{"all", true}}}}},
    };
    int n = 0;
    for (const Case& c : cases) {
        // The QPointer turns null when the screen is deleted. That lets the loop wait for one form
        // to close before opening the next.
        QPointer<AddProductScreen> page = openDigitalAdd("digital");
        chooseKind(c.kind);
        if (c.eta) type(field("digitalEta"), u(c.eta));
        if (c.lengthChip) click(find(c.lengthChip));
        harness::drainEvents(20);
        const QString name = u("منتج ") + QString::number(++n);
        // Counting beforehand isolates this case's PUT from those of earlier iterations.
        const size_t before = requestsLike("PUT", "/dashboard/products/").size();
        saveAdd(name, QStringLiteral("3"));
        ASSERT_TRUE(sawSnack(u("تمت إضافة «") + name + u("» لمتجرك"))) << c.kind;
        const auto puts = requestsLike("PUT", "/dashboard/products/");
        ASSERT_EQ(puts.size(), before + 1) << c.kind;
        EXPECT_EQ(puts.back().json(), c.setup) << c.kind;
        // The next case can only start once the form has reported its result and gone away.
        ASSERT_TRUE(until([&] { return resultCame && page.isNull(); })) << c.kind;
    }
}

TEST_F(DigitalSectionTest, AFailedSetupStillKeepsTheProduct) {
    openDigitalAdd("digital");
    pickFile(makeFile(QStringLiteral("a.pdf"), "a"));
    // Only the setup PUT fails, with a 422 and a message. The product creation still succeeds.
    server.on("PUT", api("/dashboard/products/[^/]+/digital"), [](const fakestore::Request&) {
        return fakestore::Response::json({{"message", "الخدمة الرقمية غير مفعّلة."}}, 422);
    });
    saveAdd(u("كتاب"), QStringLiteral("10"));
    ASSERT_TRUE(sawSnack(u("حُفظ المنتج، لكن التسليم الرقمي لم يُحفظ: الخدمة الرقمية غير مفعّلة. — أكمله من تعديل المنتج.")));
    // The trailing slash matches per-product POSTs such as file uploads, but not the
    // product-creation POST. No upload was attempted once the setup failed.
    EXPECT_TRUE(requestsLike("POST", "/dashboard/products/").empty());  // no file was sent
    // As with a success, the form still reports its result.
    EXPECT_TRUE(until([&] { return resultCame; }));
}

TEST_F(DigitalSectionTest, TheEditFormLeadsToTheDigitalSetup) {
    setStoreType("digital");
    // seedVariants gives a product with a single variant and no options.
    const QString id = seedVariants({{"افتراضي", {}}});
    openEdit(id);
    QWidget* card = find("digitalCard");
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->isVisibleTo(window.get()));
    EXPECT_EQ(find<QLabel>("digitalCardSubtitle")->text(),
              u("ارفع الملف، أو الصق الأكواد، أو اربط المزوّد — كيف يصل المنتج إلى الزبون بعد الدفع."));
    harness::saveScreenshot(card, QStringLiteral("digital_card_edit"));
    click(card);
    // Tapping the card pushes the digital setup screen, which then fetches this product's setup.
    ASSERT_TRUE(until([&] { return qobject_cast<DigitalProductScreen*>(root->currentPage()) != nullptr; }));
    // The set-up opens on this product.
    EXPECT_TRUE(until([&] { return !requestsLike("GET", "/dashboard/products/" + id.toStdString() + "/digital").empty(); }));
}

// In a non-digital store, the edit form shows the card only for a product with is_digital set. The
// card carries a different subtitle there.
TEST_F(DigitalSectionTest, APhysicalStoreShowsTheCardOnlyForADigitalProduct) {
    const QString plain = seedVariants({{"افتراضي", {}}});
    openEdit(plain);
    EXPECT_TRUE(visible<QWidget>("digitalCard").empty());
    // This pops back from the first edit form before opening the second product.
    root->pop();
    const QString marked = seedVariants({{"افتراضي", {}}});
    changeProduct(marked, [](Json& p) { p["is_digital"] = true; });
    openEdit(marked);
    ASSERT_TRUE(until([&] { return !visible<QWidget>("digitalCard").empty(); }));
    EXPECT_EQ(visible<QLabel>("digitalCardSubtitle").front()->text(),
              u("إذا كان المنتج ملفًا أو كودًا أو خدمة تُسلَّم عبر الإنترنت."));
    // The delivery setup lives on its own screen: the product's save carries none of it.
    const Json body = saveEdit(marked);
    // None of the digital keys may show up in the product's own save.
    for (const char* key : {"digital_kind", "access_mode", "delivery_eta", "membership_days", "codes"})
        EXPECT_FALSE(body.contains(key)) << key;
}

}  // namespace
}  // namespace product_media_test
