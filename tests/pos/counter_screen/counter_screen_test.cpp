#include <atomic>
#include <QScrollBar>
#include <gmock/gmock.h>

#include "core/async.h"
#include "kit/controls.h"
#include "counter_screen_fixture.h"
#include "screens/pos/pos_terminal.h"
#include "services/auth_service.h"
#include "services/change_notices.h"
#include "services/offline_store.h"
#include "services/printer_prefs.h"

using namespace counter_screen_test;

namespace {

QString pendingText(QWidget* counter) {
    auto* l = counter->findChild<QLabel*>(QStringLiteral("pendingText"));
    return l ? l->text() : QString();
}

}  // namespace

// A cashier's day: sign in, open a shift, scan and search, pay cash; then sell twice with
// the network gone and let the automatic replay bring both sales to the store once each.
TEST_F(CounterScreenTest, CashierSellsOnlineThenOfflineAndTheQueueEmptiesByItself) {
    runTask(AuthService::login(QString::fromLatin1(fakestore::SeededStore::kCashierEmail),
                               QString::fromLatin1(fakestore::SeededStore::kPassword), QStringLiteral("demo")));
    ASSERT_TRUE(ApiClient::isCashier());
    PosScreen::syncInterval = std::chrono::milliseconds(30);
    openCounter();
    EXPECT_TRUE(visible("noShiftView"));
    EXPECT_TRUE(visible("cashierLogout"));
    startShift();
    ASSERT_EQ(shifts().size(), 1u);

    scan(barcodeOf(1));
    ASSERT_TRUE(waitCart({"v1:1"}));
    EXPECT_TRUE(sawSnack(QStringLiteral("منتج 1 ×1")));
    scan(QStringLiteral("٦٢٠٠٠٠٠٠٠٠٠٠٢"));  // Arabic-Indic digits from the reader's keyboard layout
    ASSERT_TRUE(waitCart({"v1:1", "v2:1"}));
    type(part<QLineEdit>("posSearch"), QStringLiteral("منتج 3"));
    clickTile(QStringLiteral("v3"));
    ASSERT_TRUE(waitCart({"v1:1", "v2:1", "v3:1"}));
    EXPECT_EQ(part<QPushButton>("payButton")->text(), QStringLiteral("الدفع — ") + Fmt::money(3750.0, "SYP") +
                                                          QStringLiteral("   (F9)"));
    harness::saveScreenshot(window.get(), QStringLiteral("counter_cart_online"));

    key(part<QLineEdit>("posSearch"), Qt::Key_F9);
    payCash();
    closeReceipt();
    EXPECT_TRUE(waitCart({}));
    // Back at the field, ready for the next scan (the window's focus child: offscreen, the
    // window need not be active any more).
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->focusWidget() == part("posSearch"); }, 2000));
    ASSERT_EQ(sales().size(), 1u);
    EXPECT_DOUBLE_EQ(sales()[0].total, 3750);

    // No network: two sales go to the queue.
    network(false);
    for (int i = 0; i < 2; ++i) {
        scan(barcodeOf(1));
        ASSERT_TRUE(waitCart({"v1:1"}));
        key(part<QLineEdit>("posSearch"), Qt::Key_F9);
        payCash();
        closeReceipt();
        ASSERT_TRUE(waitCart({}));
    }
    EXPECT_TRUE(visible("offlineBanner"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return visible("pendingBar"); }, 3000));
    EXPECT_EQ(pendingText(counter), QStringLiteral("عمليتان بانتظار المزامنة"));
    harness::saveScreenshot(window.get(), QStringLiteral("counter_offline_pending"));
    EXPECT_EQ(sales().size(), 1u);

    // The network comes back: the periodic replay empties the queue without a touch.
    network(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !visible("pendingBar"); }, 8000));
    EXPECT_TRUE(sawSnack(QStringLiteral("تمت مزامنة عمليتين مع السيرفر")));
    EXPECT_FALSE(visible("offlineBanner"));
    EXPECT_EQ(runTask(OfflineStore::pendingCount()), 0);
    const auto recorded = sales();
    ASSERT_EQ(recorded.size(), 3u);
    std::set<std::string> refs;
    for (const auto& s : recorded) refs.insert(s.clientReference);
    EXPECT_EQ(refs.size(), 3u);
    EXPECT_DOUBLE_EQ(recorded[1].total, 1000);
    EXPECT_DOUBLE_EQ(recorded[2].total, 1000);
}

// ------------------------------------------------------------------ the cart on the screen

// Queued operations are counted in the form their sentence needs: the waiting bar's subject
// and the sync snack's object.
TEST(CounterCounts, QueuedOperationsTakeTheCountsForms) {
    struct Case {
        int n;
        const char* subject;
        const char* object;
    };
    const Case cases[] = {
        {1, "عملية واحدة", "عملية واحدة"},
        {2, "عمليتان", "عمليتين"},
        {3, "3 عمليات", "3 عمليات"},
        {10, "10 عمليات", "10 عمليات"},
        {11, "11 عملية", "11 عملية"},
        {103, "103 عمليات", "103 عمليات"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pos_terminal::operations(c.n, true), QString::fromUtf8(c.subject)) << c.n;
        EXPECT_EQ(pos_terminal::operations(c.n, false), QString::fromUtf8(c.object)) << c.n;
    }
}

TEST_F(CounterScreenTest, PlusMinusRemoveAndClearKeepTheBadgeAndTotalsTrue) {
    openCounter();
    startShift();
    scan(barcodeOf(1));
    scan(barcodeOf(2));
    scan(barcodeOf(2));
    ASSERT_TRUE(waitCart({"v1:1", "v2:2"}));
    EXPECT_EQ(part<QLabel>("cartBadge")->text(), QStringLiteral("3"));

    click(cartLine("v1")->findChild<QToolButton*>(QStringLiteral("linePlus")));
    ASSERT_TRUE(waitCart({"v1:2", "v2:2"}));
    auto* minus = cartLine("v2")->findChild<QToolButton*>(QStringLiteral("lineMinus"));
    EXPECT_EQ(minus->toolTip(), QStringLiteral("إنقاص الكمية"));
    click(minus);
    ASSERT_TRUE(waitCart({"v1:2", "v2:1"}));
    EXPECT_EQ(minus->toolTip(), QStringLiteral("حذف من السلّة"));
    click(minus);
    ASSERT_TRUE(waitCart({"v1:2"}));
    EXPECT_EQ(part<QLabel>("totalSubtotalValue")->text(), Fmt::money(2000.0, "SYP"));
    EXPECT_FALSE(part("totalTax")->isVisibleTo(counter));  // nothing taxed

    click(part<QToolButton>("cartClear"));
    ASSERT_TRUE(waitCart({}));
    EXPECT_TRUE(visible("cartEmpty"));
    EXPECT_FALSE(visible("payButton"));
    key(part<QLineEdit>("posSearch"), Qt::Key_F9);  // nothing to pay
    harness::drainEvents(50);
    EXPECT_EQ(window->findChild<QWidget*>(QStringLiteral("checkoutSheet")), nullptr);
}

// Stock limits, back-orders and a sale the server refuses, on the offline catalogue.
TEST_F(CounterScreenTest, StockLimitRefusesBackOrderDoesNotAndAFailedCheckoutKeepsTheCart) {
    auto scarce = pos_test::row("s1", "زيت", "111222333", "", 2);
    auto backorder = pos_test::row("b1", "خبز", "444555666", "", 0);
    backorder["allow_backorder"] = true;
    runTask(OfflineStore::saveCatalog({scarce, backorder}));
    network(false);
    openCounter();
    startShift();
    EXPECT_TRUE(visible("offlineBanner"));

    scan(QStringLiteral("111222333"));
    scan(QStringLiteral("111222333"));
    ASSERT_TRUE(waitCart({"s1:2"}));
    snacks.clear();
    scan(QStringLiteral("111222333"));
    EXPECT_TRUE(sawSnack(QStringLiteral("الكمية المتوفرة من «زيت» 2 فقط")));
    EXPECT_EQ(cartLines(), (std::vector<std::string>{"s1:2"}));
    snacks.clear();
    click(cartLine("s1")->findChild<QToolButton*>(QStringLiteral("linePlus")));
    EXPECT_TRUE(sawSnack(QStringLiteral("الكمية المتوفرة من «زيت» 2 فقط")));

    for (int i = 0; i < 3; ++i) scan(QStringLiteral("444555666"));
    ASSERT_TRUE(waitCart({"s1:2", "b1:3"}));

    // Back online, the server refuses the sale: the sheet says so and the cart stays.
    network(true);
    server.on("POST", "/api/v1/dashboard/pos/transactions", [](const fakestore::Request&) {
        return fakestore::Response::json(Json{{"message", "الصنف موقوف"}}, 422);
    });
    key(part<QLineEdit>("posSearch"), Qt::Key_F9);
    QWidget* sheet = top("checkoutSheet");
    ASSERT_NE(sheet, nullptr);
    click(in<QPushButton>(sheet, "confirmSale"));
    EXPECT_TRUE(sawSnack(QStringLiteral("الصنف موقوف")));
    key(sheet, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->findChild<QWidget*>(QStringLiteral("checkoutSheet")); }, 3000));
    EXPECT_EQ(cartLines(), (std::vector<std::string>{"s1:2", "b1:3"}));
    EXPECT_EQ(window->findChild<QWidget*>(QStringLiteral("receiptDialog")), nullptr);
}

// ------------------------------------------------------------------ Enter and scanning

struct UnknownTextCase {
    const char* name;
    const char* typed;
    bool online;
    const char* nameField;     // what the quick sheet's name field holds
    bool codeInExplanation;    // the sheet names the text as an unregistered barcode
    const char* offlineSnack;  // or, offline, the red refusal
};

class UnknownTextTest : public CounterScreenTest, public ::testing::WithParamInterface<UnknownTextCase> {};

TEST_P(UnknownTextTest, OnlyCodeLikeTextBecomesABarcode) {
    const UnknownTextCase& c = GetParam();
    openCounter();
    startShift();
    if (!c.online) network(false);
    scan(QString::fromUtf8(c.typed));
    if (!c.online) {
        EXPECT_TRUE(sawSnack(QString::fromUtf8(c.offlineSnack)));
        EXPECT_EQ(window->findChild<QWidget*>(QStringLiteral("quickAddSheet")), nullptr);
        return;
    }
    QWidget* sheet = top("quickAddSheet");
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(in<QLineEdit>(sheet, "quickName")->text(), QString::fromUtf8(c.nameField));
    auto* explain = in<QLabel>(sheet, "quickExplain");
    ASSERT_NE(explain, nullptr);
    EXPECT_EQ(explain->text().contains(QString::fromUtf8(c.typed).trimmed()), c.codeInExplanation) << explain->text().toStdString();
    key(sheet, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->findChild<QWidget*>(QStringLiteral("quickAddSheet")); }, 3000));
    EXPECT_TRUE(cartLines().empty());
    EXPECT_TRUE(part<QLineEdit>("posSearch")->text().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Counter, UnknownTextTest,
    ::testing::Values(
        UnknownTextCase{"code", "9990001112223", true, "", true, ""},
        UnknownTextCase{"skuLike", "AB-77", true, "", true, ""},
        UnknownTextCase{"name", "شاي أخضر", true, "شاي أخضر", false, ""},
        UnknownTextCase{"nameWithNumber", "كولا 2 لتر", true, "كولا 2 لتر", false, ""},
        UnknownTextCase{"offline", "9990001112223", false, "", false,
                        "هذا الباركود غير مسجّل — أضفه كصنف جديد عندما يعود الاتصال"}),
    [](const auto& info) { return std::string(info.param.name); });

// A reader typing while the focus is on the grid (not in the field) still scans.
TEST_F(CounterScreenTest, ReaderScansWhereverTheFocusIsOnTheCounter) {
    openCounter();
    startShift();
    auto* grid = part<ProductGrid>("productGrid");
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid->isVisible(); }, 3000));
    grid->setFocus();
    keys(grid, barcodeOf(2));
    ASSERT_TRUE(waitCart({"v2:1"}));
    EXPECT_TRUE(part<QLineEdit>("posSearch")->text().isEmpty());

    // F2 takes the focus back to the field; Esc empties it.
    grid->setFocus();
    key(grid, Qt::Key_F2);
    EXPECT_EQ(QApplication::focusWidget(), part("posSearch"));
    type(part<QLineEdit>("posSearch"), QStringLiteral("منتج"));
    key(part<QLineEdit>("posSearch"), Qt::Key_Escape);
    EXPECT_TRUE(part<QLineEdit>("posSearch")->text().isEmpty());
    EXPECT_EQ(window->findChild<QWidget*>(QStringLiteral("posScreen")), counter);  // Esc did not leave
}

// The cashier's only page: no back control, and the page itself (what the window hands the
// keyboard to when nothing else holds it) passes F2 and scans to the counter.
TEST_F(CounterScreenTest, AsTheOnlyPageTheCounterHasNoBackAndTakesKeysWhenThePageHoldsTheFocus) {
    window->activateWindow();
    (void)QTest::qWaitForWindowActive(window.get(), 2000);
    counter = screens::open(routes::Pos{});
    async::spawn(root->pushAndRemoveAll(counter));
    ASSERT_TRUE(QTest::qWaitFor([&] { return root->depth() == 1 && root->currentPage() == counter; }, 3000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return visible("noShiftView") || visible("terminal"); }, 5000));
    startShift();
    EXPECT_FALSE(part("appBarBack")->isVisibleTo(counter));

    counter->setFocus();
    key(counter, Qt::Key_F2);
    EXPECT_EQ(QApplication::focusWidget(), part("posSearch"));
    counter->setFocus();
    keys(counter, barcodeOf(2));
    ASSERT_TRUE(waitCart({"v2:1"}));
}

// ------------------------------------------------------------------ cashier sign-out

TEST_F(CounterScreenTest, CashierSignOutWithUnsentSalesWarnsAndBothAnswersWork) {
    runTask(AuthService::login(QString::fromLatin1(fakestore::SeededStore::kCashierEmail),
                               QString::fromLatin1(fakestore::SeededStore::kPassword), QStringLiteral("demo")));
    openCounter();
    startShift();
    clickTile(QStringLiteral("v1"));  // the snapshot is on the device
    ASSERT_TRUE(waitCart({"v1:1"}));
    network(false);
    key(part<QLineEdit>("posSearch"), Qt::Key_F9);
    payCash();
    closeReceipt();
    const int queued = runTask(OfflineStore::pendingCount());
    ASSERT_EQ(queued, 1);

    const auto signOut = [&](const char* answer) {
        click(part<QToolButton>("cashierLogout"));
        QWidget* first = top("logoutDialog");
        ASSERT_NE(first, nullptr);
        click(in<QPushButton>(first, "logoutConfirm"));
        QWidget* warn = top("unsyncedDialog");
        ASSERT_NE(warn, nullptr);
        const QString said = QStringLiteral("لديك عملية بيع واحدة لم تصل إلى الخادم. إذا خرجت الآن ستُحذف من الجهاز.");
        bool found = false;
        for (QLabel* l : warn->findChildren<QLabel*>()) found = found || l->text() == said;
        EXPECT_TRUE(found);
        click(in<QPushButton>(warn, answer));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return !window->findChild<QWidget*>(QStringLiteral("unsyncedDialog")) &&
                       !window->findChild<QWidget*>(QStringLiteral("logoutDialog"));
            },
            3000));
    };

    signOut("unsyncedKeep");
    harness::drainEvents(100);
    EXPECT_TRUE(ApiClient::token.has_value());
    EXPECT_EQ(runTask(OfflineStore::pendingCount()), queued);
    EXPECT_TRUE(visible("terminal"));

    signOut("unsyncedDiscard");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ApiClient::token || ApiClient::token->isEmpty(); }, 15000));
    EXPECT_EQ(runTask(OfflineStore::pendingCount()), 0);
}

// ------------------------------------------------------------------ stock on the tiles

// The tiles show the stock the counter knows after each sale: the store's after an online
// sale and after a replay, the lowered snapshot after an offline one.
TEST_F(CounterScreenTest, TheSoldProductsTileShowsItsStockAfterTheSale) {
    openCounter();
    startShift();
    auto* grid = part<ProductGrid>("productGrid");
    const auto stockOnTile = [&](const QString& id) -> double {
        for (int row = 0; row < grid->productModel()->count(); ++row)
            if (grid->productModel()->at(row)->variantId == id) return grid->productModel()->at(row)->stockQuantity;
        return -1;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return stockOnTile("v1") == 1000; }, 5000));
    const auto sellOne = [&] {
        clickTile(QStringLiteral("v1"));
        ASSERT_TRUE(waitCart({"v1:1"}));
        key(part<QLineEdit>("posSearch"), Qt::Key_F9);
        payCash();
        closeReceipt();
    };

    sellOne();
    ASSERT_TRUE(QTest::qWaitFor([&] { return stockOnTile("v1") == 999; }, 5000)) << stockOnTile("v1");
    harness::drainEvents(50);
    harness::saveScreenshot(window.get(), QStringLiteral("counter_tile_after_sale"));

    network(false);
    sellOne();
    ASSERT_TRUE(QTest::qWaitFor([&] { return stockOnTile("v1") == 998; }, 5000)) << stockOnTile("v1");

    network(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return visible("syncNow"); }, 3000));
    click(part("syncNow"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !visible("pendingBar"); }, 8000));
    EXPECT_EQ(fakestore::pos::stockOf(store->state(), "demo", "v1"), 998);
    ASSERT_TRUE(QTest::qWaitFor([&] { return stockOnTile("v1") == 998; }, 5000)) << stockOnTile("v1");

    // A sale voided from the invoice list gives its stock back: the tile follows at once,
    // not at the next catalogue refresh.
    const auto recorded = fakestore::pos::sales(store->state(), "demo");
    ASSERT_FALSE(recorded.empty());
    (void)runTask(PosService::voidInvoice(QString::fromStdString(recorded.front().id), QStringLiteral("خطأ")));
    EXPECT_EQ(fakestore::pos::stockOf(store->state(), "demo", "v1"), 999);
    ASSERT_TRUE(QTest::qWaitFor([&] { return stockOnTile("v1") == 999; }, 5000)) << stockOnTile("v1");
}

// A catalogue refresh while the cashier looks far down the grid (stock moved elsewhere, a
// product the store gained) repaints the tiles where they stand and adds the new one at the
// end: the grid neither jumps to its top nor lays out every tile again.
TEST_F(CounterScreenTest, ARefreshedCatalogueKeepsTheGridWhereTheCashierScrolled) {
    fakestore::pos::seedProducts(store->state(), "demo", 80);
    openCounter();
    startShift();
    auto* grid = part<ProductGrid>("productGrid");
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid->isVisible() && grid->productModel()->count() == 80; }, 5000));
    QScrollBar* bar = grid->verticalScrollBar();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->maximum() > 0; }, 3000));
    bar->setValue(bar->maximum());
    const int scrolled = bar->value();
    ASSERT_GT(scrolled, 0);
    int resets = 0;
    QObject::connect(grid->productModel(), &QAbstractItemModel::modelReset, grid, [&resets] { ++resets; });

    fakestore::pos::seedProducts(store->state(), "demo", 81);
    services::changes::stock().bump();
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid->productModel()->count() == 81; }, 5000));
    harness::drainEvents(50);
    EXPECT_EQ(bar->value(), scrolled);
    EXPECT_EQ(resets, 0);
    EXPECT_EQ(grid->productModel()->at(80)->variantId, QStringLiteral("v81"));
}

// ------------------------------------------------------------------ search answers

// After a scan the emptied field stands for the whole catalogue: the search the reader's
// keys started never narrows the grid to the scanned product.
TEST_F(CounterScreenTest, AfterAScanTheGridShowsTheWholeCatalogueAgain) {
    openCounter();
    startShift();
    auto* grid = part<ProductGrid>("productGrid");
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid->isVisible() && grid->productModel()->count() == 3; }, 5000));
    scan(barcodeOf(2));
    ASSERT_TRUE(waitCart({"v2:1"}));
    harness::drainEvents(300);  // a search of the code would have been answered by now
    EXPECT_TRUE(part<QLineEdit>("posSearch")->text().isEmpty());
    EXPECT_TRUE(grid->isVisible());
    EXPECT_EQ(grid->productModel()->count(), 3);
}

// A slow answer to an older query arrives after the newer one: the grid keeps the newer.
TEST_F(CounterScreenTest, AnOlderSearchAnswerNeverReplacesANewerOne) {
    openCounter();
    startShift();
    server.on("GET", "/api/v1/dashboard/pos/products/search", [](const fakestore::Request& r) {
        const bool slow = r.param("q") == "قديم";
        fakestore::Response out = fakestore::Response::json(
            Json{{"data", Json::array({pos_test::row(slow ? "old" : "new", slow ? "قديم" : "جديد")})}});
        if (slow) out.delayMs = 400;
        return out;
    });
    auto* field = part<QLineEdit>("posSearch");
    type(field, QStringLiteral("قديم"));
    harness::drainEvents(60);  // the old query is on its way
    type(field, QStringLiteral("جديد"));
    clickTile(QStringLiteral("new"));
    harness::drainEvents(700);  // the old answer has come back by now
    auto* grid = part<ProductGrid>("productGrid");
    ASSERT_EQ(grid->productModel()->count(), 1);
    EXPECT_EQ(grid->productModel()->at(0)->variantId, QStringLiteral("new"));
}

// A reader sends codes faster than the store answers: the cart keeps the order they were
// read in, even when the first code's answer comes back last.
TEST_F(CounterScreenTest, FastScansJoinTheCartInTheOrderTheyWereRead) {
    openCounter();
    startShift();
    server.on("GET", "/api/v1/dashboard/pos/products/search", [](const fakestore::Request& r) {
        const bool first = r.param("q") == "1111111111116";
        fakestore::Response out = fakestore::Response::json(Json{
            {"data", Json::array({first ? pos_test::row("a", "أول", "1111111111116", "", 9)
                                        : pos_test::row("b", "ثان", "2222222222222", "", 9)})}});
        if (first) out.delayMs = 300;
        return out;
    });
    scan(QStringLiteral("1111111111116"));
    scan(QStringLiteral("2222222222222"));
    scan(QStringLiteral("1111111111116"));
    ASSERT_TRUE(waitCart({"a:2", "b:1"}));
}

// ------------------------------------------------------------------ automatic printing

struct AutoPrintCase {
    const char* name;
    bool autoPrint;
    bool printer;
    int acceptJobs;
    size_t jobs;
    const char* snack;  // the red message, or "" for none
};

class AutoPrintTest : public CounterScreenTest, public ::testing::WithParamInterface<AutoPrintCase> {};

// Printing starts with the receipt dialog and never holds up the sale; a refusal is shown
// over the dialog, which can print again.
TEST_P(AutoPrintTest, PrintsBesideTheReceiptAndSaysWhenThePrinterRefuses) {
    const AutoPrintCase& c = GetParam();
    PrinterPrefs prefs;
    prefs.autoPrint = c.autoPrint;
    if (c.printer) {
        prefs.url = QStringLiteral("ipp://127.0.0.1/printers/roll");
        prefs.name = QStringLiteral("الكاشير");
    }
    ASSERT_TRUE(runTask(prefs.save()));
    fakes().printers->acceptJobs = c.acceptJobs;
    openCounter();
    startShift();
    scan(barcodeOf(1));
    ASSERT_TRUE(waitCart({"v1:1"}));
    snacks.clear();
    key(part<QLineEdit>("posSearch"), Qt::Key_F9);
    payCash();
    QWidget* dialog = top("receiptDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(cartLines().empty());
    if (*c.snack) {
        EXPECT_TRUE(sawSnack(QString::fromUtf8(c.snack)));
    }
    // The job goes out beside the dialog; a loaded machine takes its time to send it.
    if (c.jobs > 0) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return fakes().printers->jobs.size() >= c.jobs; }, 5000));
    }
    harness::drainEvents(200);
    EXPECT_EQ(fakes().printers->jobs.size(), c.jobs);
    if (!*c.snack) {
        for (const QString& s : snacks) EXPECT_FALSE(s.contains(QStringLiteral("الطابعة"))) << s.toStdString();
    }
    EXPECT_NE(window->findChild<QWidget*>(QStringLiteral("receiptDialog")), nullptr);  // still open over it
    ASSERT_EQ(sales().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Counter, AutoPrintTest,
    ::testing::Values(AutoPrintCase{"printed", true, true, 1000, 1, ""},
                      AutoPrintCase{"refused", true, true, 0, 1,
                                    "الطابعة «الكاشير» لم تقبل الطباعة — تأكّد أنها تعمل وموصولة."},
                      AutoPrintCase{"noPrinterChosen", true, false, 1000, 0, ""},
                      AutoPrintCase{"switchedOff", false, true, 1000, 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------------ how it looks

TEST_F(CounterScreenTest, ScreenshotOfABusyCounter) {
    const char* names[] = {"حليب المراعي كامل الدسم ١ لتر", "خبز عربي", "زيت زيتون بكر ممتاز", "أرز بسمتي ٥ كغ",
                           "سكر أبيض", "شاي أحمر فاخر", "قهوة عربية بالهيل", "معكرونة", "جبنة بيضاء", "عصير برتقال",
                           "مياه معدنية", "تمر مجدول"};
    std::vector<Json> rows;
    for (int i = 0; i < 12; ++i) {
        const std::string number = std::to_string(i);
        const std::string code = std::to_string(100 + i);
        Json r = pos_test::row("p" + number, names[i], "7000000000" + code, "", i == 3 ? 0 : 24 + i);
        r["price"] = 1500 + i * 750;
        if (i == 2) r["tax_rate"] = 5;
        rows.push_back(r);
    }
    runTask(OfflineStore::saveCatalog(rows));
    network(false);
    window->resize(1366, 820);
    root->setGeometry(window->rect());
    openCounter();
    startShift();
    for (const char* id : {"p0", "p0", "p2", "p6", "p9", "p9", "p9"}) clickTile(QString::fromLatin1(id));
    ASSERT_TRUE(waitCart({"p0:2", "p2:1", "p6:1", "p9:3"}));
    harness::drainEvents(100);
    EXPECT_TRUE(visible("totalTax"));
    const QString path = harness::saveScreenshot(window.get(), QStringLiteral("counter_busy"));
    EXPECT_FALSE(path.isEmpty());
}

// The two ways of opening a shift share one lock: while "ابدأ البيع" waits for the store, a
// second press and the opening-cash link do nothing, and both come back whatever the store
// answered.
TEST_F(CounterScreenTest, OpeningAShiftRunsOnceAndItsButtonsComeBackInEveryOutcome) {
    struct Case {
        const char* name;
        bool refused;
    };
    const Case cases[] = {{"opened", false}, {"refused", true}};
    std::atomic<int> opens{0};
    std::atomic<bool> refuse{false};
    server.on("POST", pos_test::api("/dashboard/pos/sessions"), [&](const fakestore::Request&) {
        ++opens;
        fakestore::Response r =
            refuse ? fakestore::Response::json({{"message", "الشفت مفتوح على جهاز آخر"}}, 422)
                   : fakestore::Response::json({{"data", {{"id", "s-lock"}, {"session_number", "S-1"}, {"status", "open"},
                                                          {"opening_balance", 0}}}},
                                               201);
        r.delayMs = 200;
        return r;
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        refuse = c.refused;
        opens = 0;
        openCounter();
        ASSERT_TRUE(visible("noShiftView"));
        auto* start = part<kit::BusyButton>("quickStart");
        auto* withCash = part<QPushButton>("openShiftWithCash");
        ASSERT_NE(start, nullptr);
        ASSERT_NE(withCash, nullptr);

        click(start);
        EXPECT_TRUE(start->isBusy());
        EXPECT_FALSE(start->isEnabled());
        EXPECT_FALSE(withCash->isEnabled());
        // Presses that reach the buttons while they are locked (a key, a stale click).
        Q_EMIT start->clicked();
        Q_EMIT withCash->clicked();

        ASSERT_TRUE(QTest::qWaitFor([&] { return visible("terminal") || start->isEnabled(); }, 5000));
        harness::drainEvents(20);
        EXPECT_EQ(opens, 1);
        EXPECT_EQ(window->findChild<QWidget*>(QStringLiteral("openShiftSheet")), nullptr);
        EXPECT_EQ(visible("terminal"), !c.refused);
        if (c.refused) {
            EXPECT_TRUE(sawSnack(QStringLiteral("الشفت مفتوح على جهاز آخر")));
            EXPECT_TRUE(visible("noShiftView"));
            EXPECT_TRUE(start->isEnabled());
            EXPECT_FALSE(start->isBusy());
            EXPECT_TRUE(withCash->isEnabled());
        }
        root->pop();
        harness::drainEvents(20);
    }
}

// ------------------------------------------------------------------ two currencies

// Store currency SYP, second currency USD at 13000: the rate row shows the dollars owed
// rounded up; with dollars shown, the pay button is in dollars to the cent and the row in
// the store currency.
TEST_F(CounterScreenTest, TwoCurrencyTotalsFollowTheSwitch) {
    const std::optional<QString> alt = QStringLiteral("USD");
    const std::optional<double> rate = 13000;
    const PosCurrencyConfig saved = runTask(PosService::updateCurrency(alt, true, rate));
    ASSERT_TRUE(saved.enabled);
    openCounter();
    startShift();
    scan(barcodeOf(2));
    scan(barcodeOf(2));  // 2500
    ASSERT_TRUE(waitCart({"v2:2"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return visible("totalAlt"); }, 3000));
    EXPECT_EQ(part<QLabel>("totalAltValue")->text(), QStringLiteral("= ") + Fmt::money(0.20, "USD"));
    EXPECT_EQ(part<QPushButton>("payButton")->text(),
              QStringLiteral("الدفع — ") + Fmt::money(2500.0, "SYP") + QStringLiteral("   (F9)"));

    click(part<QPushButton>("showAlt"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return part<QPushButton>("payButton")->text() ==
                   QStringLiteral("الدفع — ") + Fmt::money(0.19, "USD") + QStringLiteral("   (F9)");
        },
        3000));
    EXPECT_EQ(part<QLabel>("totalAltValue")->text(), QStringLiteral("= ") + Fmt::money(2500.0, "SYP"));
    harness::drainEvents(50);
    EXPECT_TRUE(visible("currencyToggle"));
    harness::saveScreenshot(window.get(), QStringLiteral("counter_two_currencies"));
}

namespace {

// A long name on a tile is cut between whole words: the last line never joins the word that
// ended it to the word after it.
TEST(TileNames, ALongNameIsCutWithoutJoiningTwoWords) {
    const QString name = QStringLiteral("بنطال جينز رجالي قصّة مستقيمة وخصر عالي وجيوب جانبية وخلفية");
    const QStringList words = name.split(QLatin1Char(' '));
    const QFont font = AppTheme::font(AppTheme::TextRole::BodyStrong);
    for (int width : {90, 120, 150, 180}) {
        const QStringList lines = tileNameLines(name, font, Qt::RightToLeft, width, 2);
        ASSERT_EQ(lines.size(), 2) << width;
        ASSERT_TRUE(lines.last().endsWith(QChar(0x2026))) << width;
        QStringList tokens = lines.last().chopped(1).trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        ASSERT_FALSE(tokens.isEmpty()) << width;
        // The cut word keeps its joining form before the ellipsis (a zero-width joiner).
        const QString cut = tokens.takeLast().remove(QChar(0x200D));
        for (const QString& token : tokens) EXPECT_TRUE(words.contains(token)) << width << ": " << token.toStdString();
        EXPECT_TRUE(std::any_of(words.begin(), words.end(), [&](const QString& w) { return w.startsWith(cut); }))
            << width << ": " << cut.toStdString();
    }
}

}  // namespace
