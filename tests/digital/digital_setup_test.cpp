// The product's digital set-up against the fake store: a file product with its file and
// sample, codes per variant, a manual kind's supplier secret, refused numbers and a failed
// first load.

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "screens/digital/digital_product_screen.h"
#include "support/platform_fakes.h"
#include "digital/digital_fixture.h"
#include "widgets/app_switch.h"

namespace digital_test {
namespace {

// Fixture that opens the digital set-up screen and writes files to pick into a temporary
// directory.
class DigitalSetupTest : public DigitalTest {
protected:
    // Waits for the file-kind choice, which shows that the first load has finished. The wait is an
    // EXPECT, not an ASSERT, so the screen is returned even on timeout.
    DigitalProductScreen* openSetup(const QString& id, std::optional<QString> kind = std::nullopt) {
        auto* s = open<DigitalProductScreen>(id, QStringLiteral("كتاب الطبخ"), kind);
        EXPECT_TRUE(until([&] { return shown("kind_file") != nullptr; }));
        return s;
    }
    // The QFile closes when it leaves scope, so the bytes are on disk before the path is handed to
    // the fake picker.
    QString file(const char* name, const QByteArray& bytes) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    QStringList fileNames() const { return texts(visible<QLabel>("digitalFileName")); }
    // Removed with its contents when the fixture is destroyed.
    QTemporaryDir dir;
};

TEST_F(DigitalSetupTest, FileProductTakesAFileAndASampleAndDeletesWithUndo) {
    const auto [id, name] = product();
    // The file, code and setting requests all hang off this path.
    const std::string path = "/dashboard/products/" + id.toStdString() + "/digital";
    openSetup(id, QStringLiteral("file"));
    // A file kind that has not yet been saved shows the save-kind prompt and the kind-only label,
    // and has no upload button yet.
    ASSERT_TRUE(until([&] { return shown("saveKindFirst") != nullptr; }));
    EXPECT_EQ(shown<QPushButton>("saveDigital")->text(), u("احفظ نوع التسليم"));
    EXPECT_EQ(shown("uploadDigitalFile"), nullptr);

    // Letters in a number field are refused aloud, never sent as "no limit".
    type("downloadLimit", u("خمسة"));
    click(shown("saveDigital"));
    ASSERT_TRUE(sawSnack(u("اكتب رقمًا في «مرّات التنزيل».")));
    EXPECT_TRUE(requests("PUT", path).empty());

    // An Arabic-Indic five is accepted: it reaches the store as the number 5 in download_limit.
    type("downloadLimit", u("٥"));
    click(shown("saveDigital"));
    ASSERT_TRUE(sawSnack(u("حُفظ ✓")));
    EXPECT_EQ(lastBody("PUT", path).at("download_limit"), 5);
    ASSERT_TRUE(until([&] { return shown("uploadDigitalFile") != nullptr; }));
    // Once the kind is stored, the button goes back to a plain save label.
    EXPECT_EQ(shown<QPushButton>("saveDigital")->text(), u("احفظ"));

    // Cancelling the picker does nothing.
    fakes().filePicker->nextFiles = {};
    click(shown("uploadDigitalFile"));
    harness::drainEvents(100);
    EXPECT_TRUE(requests("POST", path + "/files").empty());

    // 2,500,000 bytes ÷ 1,048,576 ≈ 2.38, which the size label further down rounds to 2.4.
    fakes().filePicker->nextFiles = {file("book.epub", QByteArray(2500000, 'x'))};
    click(shown("uploadDigitalFile"));
    ASSERT_TRUE(sawSnack(u("رُفع الملف")));
    // The sample's file is queued before the button is enabled. The wait on the next line covers
    // the time the button is disabled while the first upload runs.
    fakes().filePicker->nextFiles = {file("taste.pdf", QByteArray(2500000, 'y'))};
    ASSERT_TRUE(until([&] { return shown<QPushButton>("uploadDigitalSample") && shown<QPushButton>("uploadDigitalSample")->isEnabled(); }));
    click(shown("uploadDigitalSample"));
    ASSERT_TRUE(sawSnack(u("رُفعت العيّنة")));
    ASSERT_TRUE(until([&] { return fileNames() == QStringList({QStringLiteral("book.epub"), QStringLiteral("taste.pdf")}); }));
    EXPECT_EQ(texts(visible<QLabel>("digitalFileSize")), QStringList({u("2.4 م.ب"), u("عيّنة مجانية · 2.4 م.ب")}));
    const auto uploads = requests("POST", path + "/files");
    ASSERT_EQ(uploads.size(), 2u);
    // The sample goes as the second multipart upload, with an is_sample field of 1 next to the
    // file part.
    EXPECT_NE(uploads[1].body.find("name=\"is_sample\"\r\n\r\n1"), std::string::npos);
    EXPECT_NE(uploads[1].body.find("name=\"file\"; filename=\"taste.pdf\""), std::string::npos);

    // Undone: the file stays and nothing is sent.
    click(visible("deleteDigitalFile").front());
    // The delete first shows a snack with an undo action. Clicking that action before the snack
    // ends sends no DELETE.
    ASSERT_TRUE(until([&] { return shown<QAbstractButton>("appSnackAction") != nullptr; }));
    click(shown("appSnackAction"));
    harness::drainEvents(200);
    EXPECT_EQ(count("DELETE", "/digital/files/"), 0u);
    EXPECT_EQ(fileNames().size(), 2);

    // Shortening snack time lets the undo window run out, so the delayed DELETE is sent. Removing
    // the front row, book.epub, leaves only taste.pdf.
    SnackMessenger::instance().setTimeScale(0.01);
    click(visible("deleteDigitalFile").front());
    ASSERT_TRUE(until([&] { return fileNames() == QStringList{QStringLiteral("taste.pdf")}; }, 8000));
    EXPECT_EQ(count("DELETE", "/digital/files/"), 1u);
}

TEST_F(DigitalSetupTest, CodesGoToTheChosenVariantOrToAll) {
    const std::string path = "/dashboard/products/p9/digital";
    // v2 has no available count, and its chip shows 0. The answer's codes object has only
    // available and assigned, so the count read below shows 0.
    answer("GET", path,
           {{"data", {{"digital_kind", "codes"},
                      {"codes", {{"available", 3}, {"assigned", 1}}},
                      {"variants", Json::array({{{"id", "v1"}, {"name", "10$"}, {"available", 3}}, {{"id", "v2"}, {"name", "25$"}}})}}}});
    answer("POST", path + "/codes", {{"message", "أُضيف 2 كود."}});
    openSetup(QStringLiteral("p9"));
    ASSERT_TRUE(until([&] { return shown("codesText") != nullptr; }));
    EXPECT_EQ(texts(visible<QLabel>("variantCodesChip")), QStringList({QStringLiteral("10$: 3"), QStringLiteral("25$: 0")}));
    EXPECT_EQ(shown<QLabel>("codesVoidNumber")->text(), QStringLiteral("0"));
    // The target list starts on the first variant.
    EXPECT_EQ(shown<QComboBox>("codesTarget")->currentData().toString(), QStringLiteral("v1"));

    // The text is sent as typed, blank lines included. Counting codes is left to the store.
    shown<QPlainTextEdit>("codesText")->setPlainText(QStringLiteral("\nA1\nA2\n\n"));
    click(shown("addCodes"));
    ASSERT_TRUE(sawSnack(u("أُضيف 2 كود.")));
    EXPECT_EQ(lastBody("POST", path + "/codes"), Json({{"codes", "\nA1\nA2\n\n"}, {"variant_id", "v1"}}));
    ASSERT_TRUE(until([&] { return shown<QPlainTextEdit>("codesText") && shown<QPlainTextEdit>("codesText")->toPlainText().isEmpty(); }));

    auto* target = shown<QComboBox>("codesTarget");
    // Choosing "shared" drops variant_id from the request entirely instead of sending an empty
    // one.
    target->setCurrentIndex(target->findData(QStringLiteral("shared")));
    shown<QPlainTextEdit>("codesText")->setPlainText(QStringLiteral("B1"));
    // The canned answer repeats the same message, so old snacks are cleared to make sawSnack wait
    // for a new one.
    snacks.clear();
    click(shown("addCodes"));
    ASSERT_TRUE(sawSnack(u("أُضيف 2 كود.")));
    EXPECT_EQ(lastBody("POST", path + "/codes"), Json({{"codes", "B1"}}));
    // After the reload the drop-down shows the first variant again.
    ASSERT_TRUE(until([&] { return shown<QComboBox>("codesTarget") && shown<QComboBox>("codesTarget")->currentData() == QStringLiteral("v1"); }));
}

TEST_F(DigitalSetupTest, ManualKindGeneratesASecretThatIsThenOnlySaidToBeStored) {
    const auto [id, name] = product(1);
    const std::string path = "/dashboard/products/" + id.toStdString() + "/digital";
    openSetup(id);
    // product(1) is opened with no suggested kind.
    EXPECT_EQ(shown("saveDigital"), nullptr);  // no kind yet: nothing to save
    click(shown("kind_manual"));
    ASSERT_TRUE(until([&] { return shown("supplierSwitch") != nullptr; }));
    click(shown("supplierSwitch"));
    ASSERT_TRUE(until([&] { return shown("supplierSecret") != nullptr; }));
    type("supplierUrl", QStringLiteral("https://supplier.test/hook"));
    click(shown("generateSecret"));
    const QString secret = shown<QLineEdit>("supplierSecret")->text();
    // Expected shape: three lowercase letters, an underscore, then 24 hexadecimal digits.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[a-z]{3}_[0-9a-f]{24}$")).match(secret).hasMatch()) << secret.toStdString();
    click(shown("saveDigital"));
    ASSERT_TRUE(sawSnack(u("حُفظ ✓")));
    const Json sent = lastBody("PUT", path).at("supplier");
    EXPECT_EQ(sent, Json({{"enabled", true}, {"url", "https://supplier.test/hook"}, {"secret", secret.toStdString()}}));
    // After a save the secret field is emptied, and the box only says that a secret is stored.
    ASSERT_TRUE(until([&] { return shown<QLineEdit>("supplierSecret") && shown<QLineEdit>("supplierSecret")->text().isEmpty(); }));
    QStringList labels;
    for (QLabel* l : shown("supplierSecretBox")->findChildren<QLabel*>()) labels << l->text();
    EXPECT_TRUE(labels.contains(u("السرّ محفوظ — اكتب سرًّا جديدًا لتغييره"))) << labels.join(QLatin1Char('|')).toStdString();
    // The store never answers with the secret, only that there is one.
    const Json stored = harness::runTask(ApiClient::get(QString::fromStdString(path)));
    EXPECT_EQ(stored.dump().find(secret.toStdString()), std::string::npos);
    EXPECT_EQ(stored.at("data").at("supplier").at("has_secret"), true);

    // An empty secret field keeps the stored secret.
    click(shown("saveDigital"));
    // The second save is detected by PUT count, since its snack text is the same as the first.
    ASSERT_TRUE(until([&] { return requests("PUT", path).size() == 2; }));
    EXPECT_FALSE(lastBody("PUT", path).at("supplier").contains("secret"));
}

// The members' discount comes back as the merchant wrote it and is saved back unchanged.
TEST_F(DigitalSetupTest, TheMembersDiscountKeepsItsDecimals) {
    const auto [id, name] = product(2);
    const std::string path = "/dashboard/products/" + id.toStdString() + "/digital";
    // Each case holds the value seeded in the store, the text the field must show, and the value a
    // save must send back. For example, a stored 12.5 shows "12.5" and is sent as 12.5, and a
    // stored null shows an empty field and is sent as null.
    struct Case {
        Json stored;
        const char* shown;
        Json sentAgain;
    } cases[] = {
        {12.5, "12.5", 12.5},
        {15, "15", 15.0},
        {0.25, "0.25", 0.25},
        {nullptr, "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.dump());
        // The case is seeded with a direct PUT before the screen opens, so the first load reads
        // this value.
        const Json body = {{"digital_kind", "membership"}, {"membership_days", 30}, {"membership_discount", c.stored},
                           {"membership_scope", {{"all", true}}}};
        (void)harness::runTask(ApiClient::put(QString::fromStdString(path), body));
        openSetup(id);
        ASSERT_TRUE(until([&] { return shown<QLineEdit>("membershipDiscount") != nullptr; }));
        EXPECT_EQ(shown<QLineEdit>("membershipDiscount")->text(), QString::fromLatin1(c.shown));
        // The PUT count is taken before clicking, so the wait can recognise the one new request.
        const size_t puts = requests("PUT", path).size();
        click(shown("saveDigital"));
        ASSERT_TRUE(until([&] { return requests("PUT", path).size() == puts + 1; }));
        EXPECT_EQ(lastBody("PUT", path).at("membership_discount"), c.sentAgain);
        ASSERT_TRUE(sawSnack(u("حُفظ ✓")));
        snacks.clear();
        (void)root->pushAndRemoveAll(new QWidget);
        ASSERT_TRUE(gone("digitalProductScreen"));
    }
}

TEST_F(DigitalSetupTest, FailedFirstLoadOffersRetryAndNoSave) {
    // The handler holds a shared flag, so the test can switch the answer from failing to
    // succeeding after the handler is registered.
    auto failing = std::make_shared<bool>(true);
    server.on("GET", api("/dashboard/products/p1/digital"), [failing](const Request&) {
        if (*failing) return Response::json({{"message", "المنتج غير متاح الآن."}}, 503);
        return Response::json({{"data", {{"digital_kind", "membership"}, {"membership_days", 90}, {"membership_included_count", 12}}}});
    });
    // This opens the screen directly rather than through openSetup, whose wait for the file-kind
    // choice would never succeed while the load fails.
    open<DigitalProductScreen>(QStringLiteral("p1"), QStringLiteral("ذهبية"), std::nullopt);
    ASSERT_TRUE(until([&] { return shown("digitalSetupError") != nullptr; }));
    // A failed first load offers neither saving nor kind choices, only the error with its retry
    // button.
    EXPECT_EQ(shown("saveDigital"), nullptr);
    EXPECT_EQ(shown("kind_file"), nullptr);
    *failing = false;
    // The retry is taken as the first push button inside the error box.
    auto* retry = shown("digitalSetupError")->findChild<QPushButton*>();
    ASSERT_NE(retry, nullptr);
    click(retry);
    ASSERT_TRUE(until([&] { return shown<QLineEdit>("membershipDays") != nullptr; }));
    // After the retry, the settings from the second answer fill the form: 90 days and an included
    // count of 12.
    EXPECT_EQ(shown<QLineEdit>("membershipDays")->text(), QStringLiteral("90"));
    EXPECT_EQ(shown<QLabel>("membershipIncluded")->text(), u("تشمل حاليًا 12 منتجًا."));
}

}  // namespace
}  // namespace digital_test
