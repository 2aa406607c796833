// The barcode label screen against the seeded store: search with a selection that
// outlives it, copies within 1..999, quick selection, barcodes made after a question,
// printing, sharing and the label settings.

#include <QAction>
#include <QComboBox>
#include <QRadioButton>
#include <QToolButton>
#include <gtest/gtest.h>

#include "pos/counter_sheets/counter_fixture.h"
#include "pos/labels_debts/label_pages.h"
#include "pos/printing/text_util.h"
#include "screens/pos/label_sheets_screen.h"
#include "services/label_prefs.h"
#include "support/harness.h"
#include "kit/controls.h"
#include "widgets/app_switch.h"

namespace {

// These tests drive the barcode label screen against the fake server's seeded store, with
// `DrawingPrinters` installed so prints can be decoded afterwards. The fixture zeroes the search
// delay so typing queries at once, and restores the static delay afterwards. Its helpers find
// widgets by object names built from the variant id: cards, copy counts, plus and minus buttons,
// and quick-selection actions. They also read back the recorded list and barcode-creation
// requests. The selection is built by pressing buttons, then printing, sharing or the settings
// sheet are exercised.
class LabelScreenTest : public counter_test::CounterTest {
protected:
    void SetUp() override {
        counter_test::CounterTest::SetUp();
        // The delay is a static setting, so it is restored in `TearDown` to keep it from leaking
        // into other tests.
        BarcodeLabelsScreen::setSearchDelayForTest(0);
        printers = std::make_shared<label_pages::DrawingPrinters>();
        platform::get().printers = printers;
        ApiClient::storeName = t("دكان سامر");
    }
    void TearDown() override {
        BarcodeLabelsScreen::setSearchDelayForTest(350);
        counter_test::CounterTest::TearDown();
    }

    BarcodeLabelsScreen* open() {
        auto* screen = new BarcodeLabelsScreen;
        (void)root->push(screen);
        // The screen counts as loaded once the first seeded item's card is shown.
        EXPECT_TRUE(QTest::qWaitFor([&] { return card("lv1") != nullptr; }, 5000));
        return screen;
    }
    QWidget* card(const QString& id) {
        QWidget* w = window->findChild<QWidget*>("labelItem_" + id);
        // A card that exists but is hidden counts as absent, so a search that filters an item out
        // reads as nullptr.
        return w && w->isVisible() ? w : nullptr;
    }
    QString copies(const QString& id) {
        auto* l = window->findChild<QLabel*>("labelCopies_" + id);
        return l ? l->text() : QString();
    }
    void press(const QString& name, int times = 1) {
        for (int i = 0; i < times; ++i) click(window->findChild<QWidget*>(name));
    }
    void quick(const char* value) {
        // `ASSERT_NE` works here because the helper returns void. A missing action stops the test
        // before it is dereferenced.
        auto* action = window->findChild<QAction*>(QString("quick_") + value);
        ASSERT_NE(action, nullptr);
        action->trigger();
    }
    kit::BusyButton* printButton() { return window->findChild<kit::BusyButton*>("labelPrint"); }
    fakestore::Request lastListRequest() const {
        fakestore::Request last;
        // The last matching GET wins. If there is none, a default `Request` is returned and its
        // parameters are empty.
        for (const auto& r : server.requests())
            if (r.method == "GET" && r.path == pos_test::api("/dashboard/product-labels")) last = r;
        return last;
    }
    std::vector<Json> barcodeRequests() const { return bodies("POST", "/dashboard/product-labels/barcodes"); }

    std::shared_ptr<label_pages::DrawingPrinters> printers;
};

TEST_F(LabelScreenTest, TheSelectionOutlivesASearchAndPrintsInTheOrderChosen) {
    open();
    // The pressing order sets the printing order: lv3 twice, then lv1, and later lv5.
    press("labelPlus_lv3", 2);
    press("labelPlus_lv1");
    EXPECT_EQ(copies("lv3"), "2");
    EXPECT_EQ(printButton()->label(), t("اطبع 3 ملصقات"));
    harness::saveScreenshot(window.get(), "labels-screen");

    auto* search = window->findChild<QLineEdit*>("labelSearch");
    type(search, t("كيس"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return card("lv1") == nullptr && card("lv5") != nullptr; }, 5000));
    const fakestore::Request asked = lastListRequest();
    // The search asks the server again, starting at page 1 with 40 items per page.
    EXPECT_EQ(asked.param("q"), "كيس");
    EXPECT_EQ(asked.param("page"), "1");
    EXPECT_EQ(asked.param("per_page"), "40");
    // lv1 is hidden by the search but keeps its copy, so the total goes from 3 to 4.
    press("labelPlus_lv5");
    EXPECT_EQ(printButton()->label(), t("اطبع 4 ملصقات"));

    // No printer chosen: the system dialog, on the 40×30 roll.
    press("labelPrint");
    ASSERT_TRUE(sawSnack(t("أُرسل 4 ملصقات إلى الطابعة ✓")));
    EXPECT_EQ(printers->sent, QStringList{"dialog"});
    const std::vector<QImage> pages = label_pages::render(printers->pdf, "labels-screen-print");
    QStringList codes;
    for (const QImage& page : pages) codes << label_pages::decoded(page);
    // On the roll each page is one label. The codes follow the order pressed, lv3, lv3, lv1, lv5,
    // not the list order.
    EXPECT_EQ(codes, QStringList({"4006381333931 EAN-13", "4006381333931 EAN-13", "6291041500213 EAN-13",
                                  "036000291452 UPC-A"}));

    // The dialog closed without printing: nothing is said to have gone to the printer.
    common::hideCurrentSnack();
    ASSERT_TRUE(QTest::qWaitFor([&] { return common::pendingSnackCount() == 0; }, 3000));
    snacks.clear();
    printers->dialogPrints = false;
    press("labelPrint");
    // Two sent jobs and an enabled button together mean the second print has finished.
    ASSERT_TRUE(QTest::qWaitFor([&] { return printers->sent.size() == 2 && printButton()->isEnabled(); }, 5000));
    harness::drainEvents(50);
    EXPECT_EQ(common::pendingSnackCount(), 0) << common::currentSnackText().toStdString();
    EXPECT_TRUE(snacks.empty());
    harness::saveScreenshot(window.get(), "labels-screen-dialog-closed");
}

TEST_F(LabelScreenTest, CopiesStayWithinTheirRangeAndQuickSelectionFillsTheList) {
    open();
    // Copies follow stock: 8 stays 8, 5000 is held to 999, and items with no stock or no stock
    // tracking get 0.
    quick("stock");
    EXPECT_EQ(copies("lv1"), "8");
    EXPECT_EQ(copies("lv3"), "999");  // 5000 in stock
    EXPECT_EQ(copies("lv4"), "0");    // none in stock
    EXPECT_EQ(copies("lv5"), "0");    // stock not tracked
    press("labelPlus_lv3");
    EXPECT_EQ(copies("lv3"), "999");

    // Minus at 0 does not go below zero, and the button is disabled there.
    press("labelPlus_lv4");
    press("labelMinus_lv4");
    EXPECT_EQ(copies("lv4"), "0");
    EXPECT_FALSE(window->findChild<QWidget*>("labelMinus_lv4")->isEnabled());

    quick("one");
    for (const char* id : {"lv1", "lv2", "lv3", "lv4", "lv5"}) EXPECT_EQ(copies(id), "1") << id;
    EXPECT_EQ(printButton()->label(), t("اطبع 5 ملصقات"));

    quick("clear");
    EXPECT_EQ(printButton()->label(), t("اختر أصنافًا للطباعة"));
    EXPECT_FALSE(printButton()->isEnabled());
    EXPECT_FALSE(window->findChild<QWidget*>("labelShare")->isEnabled());
    press("labelPlus_lv1");
    // One and two labels have wordings of their own without a numeral, unlike the count form used
    // for 3 and more.
    EXPECT_EQ(printButton()->label(), t("اطبع ملصقًا واحدًا"));
    press("labelPlus_lv1");
    EXPECT_EQ(printButton()->label(), t("اطبع ملصقين"));
}

TEST_F(LabelScreenTest, MissingBarcodesAreMadeOnlyAfterTheMerchantAgrees) {
    open();
    press("labelPlus_lv2");
    press("labelPlus_lv4");
    auto* meta = window->findChild<QLabel*>("labelMeta_lv2");
    // The card already says a barcode will be made for the item, before anything is printed.
    EXPECT_TRUE(meta->text().contains(t("بلا باركود — سيُنشأ له واحد")));

    press("labelPrint");
    QWidget* dialog = top("missingBarcodesDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->findChild<QLabel*>() != nullptr);
    bool saidTwo = false;
    for (QLabel* l : dialog->findChildren<QLabel*>())
        saidTwo |= l->text() == t("سننشئ باركودًا لصنفين ويُحفظ عليه — بعدها يجده الكاشير حين تمسحه.");
    EXPECT_TRUE(saidTwo);
    // Going back sends no request and prints nothing, and it gives the print button back.
    click(in(dialog, "missingBack"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return printButton()->isEnabled(); }, 3000));
    EXPECT_TRUE(barcodeRequests().empty());
    EXPECT_TRUE(printers->sent.isEmpty());

    press("labelPrint");
    dialog = top("missingBarcodesDialog");
    ASSERT_NE(dialog, nullptr);
    click(in(dialog, "missingCreate"));
    ASSERT_TRUE(sawSnack(t("أُرسل ملصقان إلى الطابعة ✓")));
    ASSERT_EQ(barcodeRequests().size(), 1u);
    // Both missing barcodes are asked for in one request, with ids in the order chosen.
    EXPECT_EQ(barcodeRequests()[0], Json::parse(R"({"variant_ids": ["lv2", "lv4"]})"));
    meta = window->findChild<QLabel*>("labelMeta_lv2");
    EXPECT_FALSE(meta->text().contains(t("بلا باركود")));
    EXPECT_TRUE(meta->text().contains("200000000001"));

    // The made codes scan, and a second print asks nothing.
    QStringList codes;
    for (const QImage& page : label_pages::render(printers->pdf)) codes << label_pages::decoded(page);
    // The server's 12-digit bases gain their EAN-13 check digits: 200000000001 sums to 5 and
    // 200000000002 to 8, giving 5 and 2.
    EXPECT_EQ(codes, QStringList({"2000000000015 EAN-13", "2000000000022 EAN-13"}));
    press("labelPrint");
    ASSERT_TRUE(QTest::qWaitFor([&] { return printers->sent.size() == 2; }, 5000));
    // The items now carry barcodes, so the second print goes straight out without another request.
    EXPECT_EQ(barcodeRequests().size(), 1u);
}

// Print and share hold one lock: while the question about missing barcodes is open, both
// buttons are locked (without the pulse: the question is not the work yet), presses that
// reach them do nothing, and both come back once the labels went out.
TEST_F(LabelScreenTest, PrintAndShareRunOneAtATimeAndComeBack) {
    open();
    press("labelPlus_lv2");  // no barcode yet: the print asks first
    auto* share = window->findChild<QPushButton*>("labelShare");
    press("labelPrint");
    QWidget* dialog = top("missingBarcodesDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(printButton()->isEnabled());
    EXPECT_FALSE(share->isEnabled());
    EXPECT_FALSE(printButton()->isBusy());
    // Emitting `clicked` directly bypasses the disabled state. This checks that the handlers
    // themselves ignore presses while the lock is held.
    Q_EMIT printButton()->clicked();
    Q_EMIT share->clicked();

    click(in(dialog, "missingCreate"));
    ASSERT_TRUE(sawSnack(t("أُرسل ملصق واحد إلى الطابعة ✓")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return printButton()->isEnabled() && share->isEnabled(); }, 3000));
    harness::drainEvents(50);
    // Exactly one request, one job and no shared file show that the extra presses did nothing.
    EXPECT_EQ(barcodeRequests().size(), 1u);
    EXPECT_EQ(printers->sent.size(), 1);
    EXPECT_TRUE(fakes().share->files.isEmpty());
    EXPECT_FALSE(printButton()->isBusy());
    EXPECT_EQ(printButton()->label(), t("اطبع ملصقًا واحدًا"));
}

TEST_F(LabelScreenTest, SettingsChooseSizeStoreLineAndPrinterThenShare) {
    printers->listed = {{"ipp://shop/labels", t("طابعة الملصقات"), false, true}};
    open();
    auto* line = window->findChild<QLabel*>("labelSettingsLine");
    // Before any settings are saved, the line shows the default 40×30 roll and no printer.
    ASSERT_TRUE(QTest::qWaitFor([&] { return line->text() == t("رول 40×30 مم · بلا طابعة مختارة"); }, 3000));

    press("labelSettings");
    QWidget* sheet = top("labelSettingsSheet");
    ASSERT_NE(sheet, nullptr);
    click(in(sheet, "labelSize_a4"));
    auto* choice = in<QComboBox>(sheet, "labelPrinterChoice");
    // The printer list is loaded asynchronously, so the test waits for the one listed printer to
    // fill the combo.
    ASSERT_TRUE(QTest::qWaitFor([&] { return choice->count() == 1; }, 3000));
    EXPECT_EQ(choice->currentIndex(), -1);  // nothing saved yet: the hint shows
    choice->setCurrentIndex(0);
    // `setCurrentIndex` does not emit `activated`, which Qt sends only for user choices, so the
    // signal is emitted by hand.
    Q_EMIT choice->activated(0);
    // Toggling the switch turns the store line off, which is saved as "0".
    click(in<AppSwitchListTile>(sheet, "labelStoreSwitch")->appSwitch());
    harness::saveScreenshot(window.get(), "labels-settings");
    click(in(sheet, "labelSettingsSave"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return line->text() == t("ورقة A4 — 24 ملصقًا (70×37) · طابعة الملصقات"); }, 3000));
    const LabelPrefs saved = harness::runTask(LabelPrefs::load());
    EXPECT_EQ(saved.toList(), QStringList({"ipp://shop/labels", t("طابعة الملصقات"), "a4", "0"}));

    press("labelPlus_lv1");
    press("labelPrint");
    ASSERT_TRUE(sawSnack(t("أُرسل ملصق واحد إلى الطابعة ✓")));
    EXPECT_EQ(printers->sent, QStringList{t("ipp://shop/labels|طابعة الملصقات")});
    // The job uses the A4 page height in points, 297 × 72/25.4.
    EXPECT_NEAR(printers->format.height, 841.89, 0.01);

    press("labelShare");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fakes().share->files.isEmpty(); }, 5000));
    // Sharing uses the saved settings too and hands over a file named `barcode-labels.pdf`.
    EXPECT_TRUE(fakes().share->files.back().endsWith("/barcode-labels.pdf"));
}

}  // namespace
