/*
 * End-to-end tests of the counter's secondary sheets: the receipt dialog, the open- and
 * close-shift sheets, the currency sheet, the pending-operations sheet and the quick-add product
 * sheet. Each test opens a sheet as a coroutine held in Pending, finds it with top(), and types
 * and clicks as a cashier would. It then checks the sheet's labels, the snacks shown, the requests
 * the fake server recorded, and the offline store's queue and catalogue. Screenshots are saved
 * once events have drained. settle and done adapt sheet tasks so they can be spawned detached or
 * waited on for a boolean. labels reads text from plain and eliding labels alike.
 */
#include <QSet>
#include <gmock/gmock.h>

#include "core/async.h"
#include "core/bidi_text.h"
#include "core/formatters.h"
#include "counter_fixture.h"
#include "screens/guidance/lesson_button.h"
#include "ui/app_sheet.h"
#include "widgets/app_switch.h"
#include "widgets/elided_label.h"
#include "screens/pos/currency_sheet.h"
#include "screens/pos/pending_sheet.h"
#include "screens/pos/quick_product_sheet.h"
#include "screens/pos/receipt_dialog.h"
#include "screens/pos/shift_sheets.h"
#include "services/printer_prefs.h"

using namespace counter_test;

namespace counter_test {

// Awaits a sheet and forgets its answer.
template <typename T>
QCoro::Task<> settle(QCoro::Task<T> t) {
    (void)co_await std::move(t);
}

// Turns a valueless task into one that yields true, so a test can wait on the dialog and assert
// that it finished.
QCoro::Task<bool> done(QCoro::Task<> t) {
    co_await std::move(t);
    co_return true;
}

// Text is gathered in findChildren order from QLabel and ElidedLabel children with that name.
// Widgets of other types are skipped, so ElementsAre sees only the text lines.
QStringList labels(QWidget* root, const char* name) {
    QStringList out;
    for (auto* w : root->findChildren<QWidget*>(QString::fromLatin1(name))) {
        if (auto* l = qobject_cast<QLabel*>(w)) out << l->text();
        else if (auto* cut = qobject_cast<ElidedLabel*>(w)) out << cut->text();
    }
    return out;
}

class ReceiptDialogTest : public CounterTest {
protected:
    // Saves a chosen printer with two copies and returns its PrinterInfo. Later print clicks then
    // go straight to that printer instead of the system dialog.
    platform::PrinterInfo chooseShopPrinter() {
        PrinterPrefs p;
        p.url = "KavrelPDF";
        p.name = QStringLiteral("طابعة المحل");
        p.copies = 2;
        // The save is awaited through runTask, so the stored choice is in place before the next
        // print click.
        EXPECT_TRUE(runTask(p.save()));
        return {*p.url, *p.name, false, true};
    }
};

}  // namespace counter_test

TEST_F(ReceiptDialogTest, OfflineReceiptSaysSoAndEnterStartsANewSale) {
    PosReceipt r;
    // An offline sale put on credit for a named customer should show the offline headline, the
    // upload note, the offline icon and a credit line naming the customer.
    r.offline = true;
    r.transactionNumber = "OFF-101502";
    r.items = {{"كولا", 2, 2000}};
    r.total = 2000;
    r.creditAmount = 2000;
    r.customerName = "سامر";
    Pending<bool> shown(done(receipt_dialog::show(page, r)));
    QWidget* dialog = top("receiptDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(in<QLabel>(dialog, "receiptHeadline")->text(), "تم تسجيل البيع — دون اتصال");
    EXPECT_EQ(in<QLabel>(dialog, "receiptNumber")->text(), "OFF-101502");
    EXPECT_NE(in(dialog, "uploadNote"), nullptr);
    EXPECT_NE(in(dialog, "offlineIcon"), nullptr);
    EXPECT_THAT(labels(dialog, "lineLabel"), testing::ElementsAre("كولا ×2", "الإجمالي", "على حساب سامر"));
    harness::drainEvents(50);
    harness::saveScreenshot(dialog, "receipt_offline");
    harness::drainEvents(20);
    // Return goes to whichever widget holds focus, or to the dialog if none does. The dialog
    // should then finish, and done yields true.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : dialog, Qt::Key_Return);
    EXPECT_TRUE(shown.wait());
}

// A long item name is cut on its one line; the dialog keeps its width.
TEST_F(ReceiptDialogTest, ALongItemNameIsCutAndTheDialogDoesNotWiden) {
    PosReceipt r;
    r.transactionNumber = "T-78";
    r.items = {{"بنطال جينز رجالي قصّة مستقيمة بخصر عالٍ ولون أزرق داكن مع جيوب جانبية وخلفية — مقاس 42", 1, 1000}};
    r.total = 1000;
    Pending<bool> shown(done(receipt_dialog::show(page, r)));
    QWidget* dialog = top("receiptDialog");
    ASSERT_NE(dialog, nullptr);
    harness::drainEvents(50);
    OverlayRoute* route = OverlayRoute::of(dialog);
    ASSERT_NE(route, nullptr);
    // The panel may be at most 462 pixels wide, however long the item name.
    EXPECT_LE(route->panelRect().width(), 460 + 2);
    auto* name = qobject_cast<ElidedLabel*>(in(dialog, "lineLabel"));
    ASSERT_NE(name, nullptr);
    // shownText is what the label draws. It ends with the ellipsis U+2026 when the name was cut.
    EXPECT_TRUE(name->shownText().endsWith(QChar(0x2026))) << name->shownText().toStdString();
    harness::saveScreenshot(dialog, "receipt_long_name");
    // The dialog is closed without pressing new sale. The wait makes sure its task has ended
    // before teardown.
    app_sheet::close(dialog);
    shown.wait();
}

TEST_F(ReceiptDialogTest, OnlineTwoCurrencyReceiptPrintsThroughTheDialogOrTheChosenPrinter) {
    PosReceipt r;
    r.transactionNumber = "T-77";
    r.items = {{"خبز", 1, 26000}};
    r.total = 26000;
    r.currency = "SYP";
    r.fxCurrency = "USD";
    // Three USD at 13000 each is 39000 against a total of 26000. That leaves 13000 in change,
    // handed back as 1 USD.
    r.fxRate = 13000;
    r.tenders = {{3, "USD"}};
    r.change = 13000;
    r.changeCurrency = "USD";
    r.changeTendered = 1;
    // In the fake printers, dialogPrints decides whether the system dialog prints, dialogs counts
    // how often the dialog was shown, and jobs records each job sent.
    auto& printers = *fakes().printers;
    Pending<bool> shown(done(receipt_dialog::show(page, r)));
    QWidget* dialog = top("receiptDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(in<QLabel>(dialog, "receiptHeadline")->text(), "تمت عملية البيع");
    EXPECT_EQ(in(dialog, "uploadNote"), nullptr);
    EXPECT_THAT(labels(dialog, "lineLabel"),
                testing::ElementsAre("خبز ×1", "الإجمالي", "بـ$ (1$ = 13000)", "المدفوع $", "الباقي للزبون"));
    harness::drainEvents(50);
    harness::saveScreenshot(dialog, "receipt_two_currencies");

    // No printer chosen: the system print dialog asks, and a cancelled one sent nothing.
    printers.dialogPrints = false;
    click(in(dialog, "printReceipt"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return printers.dialogs == 1; }, 3000));
    harness::drainEvents(50);
    // A 100 ms window is enough to show that the success snack never came after the cancel.
    EXPECT_FALSE(sawSnack("أُرسلت إلى الطابعة ✓", 100));
    EXPECT_TRUE(printers.jobs.empty());

    printers.dialogPrints = true;
    click(in(dialog, "printReceipt"));
    EXPECT_TRUE(sawSnack("أُرسلت إلى الطابعة ✓"));
    ASSERT_EQ(printers.jobs.size(), 1u);
    // A job sent through the system dialog is recorded under the printer "dialog". The job name
    // carries the transaction number.
    EXPECT_EQ(printers.jobs[0].printer, "dialog");
    EXPECT_EQ(printers.jobs[0].name, "فاتورة T-77");

    // A chosen printer gets its copies directly; a refusal is said in the printer's name.
    const platform::PrinterInfo shop = chooseShopPrinter();
    // Cleared so the check below cannot match the success snack from the earlier print.
    snacks.clear();
    click(in(dialog, "printReceipt"));
    EXPECT_TRUE(sawSnack("أُرسلت إلى الطابعة ✓"));
    // Two copies add two jobs, jobs[1] and jobs[2], both to the saved printer. No new dialog
    // appears, so dialogs stays at the two from before.
    ASSERT_EQ(printers.jobs.size(), 3u);
    EXPECT_EQ(printers.jobs[1].printer, shop.url);
    EXPECT_EQ(printers.jobs[2].printer, shop.url);
    EXPECT_EQ(printers.dialogs, 2);

    // Three jobs are already recorded, so with acceptJobs at 3 the next print is refused. The
    // refusal snack names the saved printer.
    printers.acceptJobs = 3;
    snacks.clear();
    click(in(dialog, "printReceipt"));
    EXPECT_TRUE(sawSnack("الطابعة «طابعة المحل» لم تقبل الطباعة — تأكّد أنها تعمل وموصولة."));
    EXPECT_FALSE(sawSnack("أُرسلت إلى الطابعة ✓", 100));
    EXPECT_TRUE(dialog->isVisible());  // the receipt can be printed again

    // Pressing new sale ends the dialog, and done turns that into true.
    click(in(dialog, "newSale"));
    EXPECT_TRUE(shown.wait());
}

// The counter's sheets carry the lesson button of their own page key next to their title.
TEST_F(CounterTest, TheCountersSheetsCarryTheirLessonButtons) {
    PosSessionInfo shift;
    shift.id = QStringLiteral("s-1");
    shift.sessionNumber = QStringLiteral("#1");
    PosCurrencyConfig config;
    config.base = "SYP";
    config.alt = "USD";
    config.local = "SYP";
    struct Case {
        const char* sheet;
        const char* key;
        std::function<void()> open;
    };
    // The page pointer is copied into each lambda because the openers run later, inside the loop.
    QWidget* on = page;
    const Case cases[] = {
        {"openShiftSheet", "pos.open-shift", [on] { async::spawn(settle(shift_sheets::openShift(on, std::nullopt))); }},
        {"closeShiftSheet", "pos.close-shift", [on, shift] { async::spawn(settle(shift_sheets::closeShift(on, shift, std::nullopt))); }},
        {"currencySheet", "pos.two-currencies", [on, config] { async::spawn(settle(currency_sheet::show(on, config))); }},
        {"quickAddSheet", "pos.quick-add",
         [on] { async::spawn(settle(PosQuickAddSheet::show(on, QStringLiteral("6290000000001"), std::nullopt))); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sheet);
        c.open();
        QWidget* sheet = top(c.sheet);
        ASSERT_NE(sheet, nullptr);
        QStringList keys;
        for (auto* lesson : sheet->findChildren<LessonButton*>()) keys << lesson->pageKey();
        // Exactly one lesson button, carrying this sheet's key. A second button of any key would
        // make the list longer.
        EXPECT_EQ(keys, QStringList{QString::fromLatin1(c.key)});
        app_sheet::close(sheet);
        // Events drain between cases, so the closed sheet is gone before top() looks up the next
        // name.
        harness::drainEvents(20);
    }
}

TEST_F(CounterTest, OpenShiftOnlineThenCloseWithTheDrawerDifference) {
    Pending<std::optional<bool>> opening(shift_sheets::openShift(page, std::nullopt));
    QWidget* sheet = top("openShiftSheet");
    ASSERT_NE(sheet, nullptr);
    harness::drainEvents(50);
    harness::saveScreenshot(sheet, "open_shift");
    // A negative opening amount is refused with a snack, and the sheet stays open for another try.
    type(in<QLineEdit>(sheet, "openingCash"), "-5");
    click(in(sheet, "openShift"));
    EXPECT_TRUE(sawSnack("أدخل مبلغاً صحيحاً"));
    // Arabic-Indic digits are parsed as 1000.
    type(in<QLineEdit>(sheet, "openingCash"), "١٠٠٠");
    click(in(sheet, "openShift"));
    EXPECT_EQ(opening.wait(), std::optional<bool>(true));
    EXPECT_TRUE(sawSnack("فُتح الشفت — بيعًا موفقًا!"));
    ASSERT_EQ(shifts().size(), 1u);
    EXPECT_EQ(shifts()[0].openingBalance, 1000);

    const auto current = runTask(PosService::currentSessionSmart());
    ASSERT_TRUE(current.session);
    Pending<std::optional<bool>> closing(shift_sheets::closeShift(page, *current.session, std::nullopt));
    sheet = top("closeShiftSheet");
    ASSERT_NE(sheet, nullptr);
    // The shift summary arrives from the server after the sheet appears, so the test waits for it
    // before typing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return in(sheet, "shiftSummary")->isVisible(); }, 3000));
    auto* diff = in<QLabel>(sheet, "difference");
    // Against the expected 1000 from the opening cash, 1000.004 reads as a match, 1200 as a
    // surplus of 200 and 990 as a shortage of 10.
    type(in<QLineEdit>(sheet, "countedCash"), "1000.004");
    EXPECT_EQ(diff->text(), "مطابق ✓");
    type(in<QLineEdit>(sheet, "countedCash"), "1200");
    EXPECT_EQ(diff->text(), "زيادة 200 ل.س");
    type(in<QLineEdit>(sheet, "countedCash"), "990");
    EXPECT_EQ(diff->text(), "عجز 10 ل.س");
    harness::drainEvents(50);
    harness::saveScreenshot(sheet, "close_shift");
    type(in<QLineEdit>(sheet, "closeNotes"), "نقص فكّة");
    click(in(sheet, "closeShift"));
    EXPECT_EQ(closing.wait(), std::optional<bool>(true));
    EXPECT_TRUE(sawSnack("تم إغلاق الشفت"));
    EXPECT_FALSE(shifts()[0].open);
    // The stored closing amount is the last value typed, 990.
    EXPECT_EQ(shifts()[0].actualClosing, 990);
    EXPECT_EQ(shifts()[0].notes, "نقص فكّة");
}

// More refunded than taken in cash: the summary's negative figures keep their signs beside
// their numbers in the right-to-left lines ("نقدي -1,000 ل.س", never "نقدي 1,000- ل.س").
TEST_F(CounterTest, TheCloseShiftSummaryKeepsEachSignBesideItsNumber) {
    // The current-session endpoint is overridden to return a negative expected closing and a
    // negative cash-in, so the summary must lay out minus signs.
    server.on("GET", pos_test::api("/dashboard/pos/sessions/current"), [](const fakestore::Request&) {
        const Json summary = {{"expected_closing", -500}, {"cash_in", -1000}, {"cash_refunds", 0}, {"sales", 0}};
        return fakestore::Response::json(Json{{"data", {{"id", "s-1"}, {"opening_balance", 500}, {"summary", summary}}}});
    });
    PosSessionInfo shift;
    shift.id = QStringLiteral("s-1");
    Pending<std::optional<bool>> closing(shift_sheets::closeShift(page, shift, std::nullopt));
    QWidget* sheet = top("closeShiftSheet");
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return in(sheet, "shiftSummary")->isVisible(); }, 3000));
    const QString expected = in<QLabel>(sheet, "shiftExpected")->text();
    const QString breakdown = in<QLabel>(sheet, "shiftBreakdown")->text();
    // Each part is listed in reading order, with each minus sign directly before its number.
    EXPECT_TRUE(harness::readsInOrder(expected, {"المتوقّع في الدرج", "-500", "ل.س"}));
    EXPECT_TRUE(harness::readsInOrder(breakdown, {"الافتتاح", "500", "ل.س", "نقدي", "-1,000", "ل.س"}));
    harness::drainEvents(100);
    harness::saveScreenshot(sheet, "close_shift_negative");
    app_sheet::close(sheet);
    closing.wait();
}

// With a second currency in the drawer both result lines stand under the second currency's
// field: each names its currency, so "مطابق ✓" is never read as the dollars' match.
TEST_F(CounterTest, WithTwoCurrenciesEachResultLineNamesItsCurrency) {
    server.on("GET", pos_test::api("/dashboard/pos/sessions/current"), [](const fakestore::Request&) {
        // The alt block adds a USD drawer in which an opening of 10 plus a cash-in of 40 makes 50
        // expected.
        const Json alt = {{"currency", "USD"}, {"opening", 10}, {"cash_in", 40}, {"expected", 50}};
        const Json summary = {{"expected_closing", 1000}, {"cash_in", 0}, {"cash_refunds", 0}, {"sales", 0}, {"alt", alt}};
        return fakestore::Response::json(Json{{"data", {{"id", "s-1"}, {"opening_balance", 1000}, {"summary", summary}}}});
    });
    PosSessionInfo shift;
    shift.id = QStringLiteral("s-1");
    Pending<std::optional<bool>> closing(shift_sheets::closeShift(page, shift, std::nullopt));
    QWidget* sheet = top("closeShiftSheet");
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return in(sheet, "countedAlt")->isVisible(); }, 3000));
    const QString pound = Fmt::currencySymbol(ApiClient::currency);
    const QString dollar = Fmt::currencySymbol(QStringLiteral("USD"));
    // If both symbols were the same, the two result lines could not be told apart.
    ASSERT_NE(pound, dollar);
    type(in<QLineEdit>(sheet, "countedCash"), "1000");
    // Counting 1000 pounds matches the expected 1000. Counting 45 dollars against 50 is a shortage
    // of 5.
    type(in<QLineEdit>(sheet, "countedAlt"), "45");
    auto* diff = in<QLabel>(sheet, "difference");
    auto* altDiff = in<QLabel>(sheet, "altDifference");
    ASSERT_TRUE(diff->isVisible() && altDiff->isVisible());
    // The labels are compared in their bidi_text::plain form, so the expected text can be written
    // as plain strings.
    EXPECT_EQ(bidi_text::plain(diff->text()), QStringLiteral("بـ") + pound + QStringLiteral(": مطابق ✓"));
    EXPECT_EQ(bidi_text::plain(altDiff->text()), QStringLiteral("بـ") + dollar + QStringLiteral(": عجز ") + Fmt::money(5.0, QStringLiteral("USD")));
    harness::drainEvents(50);
    harness::saveScreenshot(sheet, "close_shift_two_currencies");
    app_sheet::close(sheet);
    closing.wait();
}

TEST_F(CounterTest, OfflineShiftOpensAndClosesLocally) {
    // With the network off, both opening and closing go to the offline store's queue.
    network(false);
    Pending<std::optional<bool>> opening(shift_sheets::openShift(page, std::nullopt));
    QWidget* sheet = top("openShiftSheet");
    click(in(sheet, "openShift"));  // the untouched "0"
    EXPECT_EQ(opening.wait(), std::optional<bool>(true));
    EXPECT_TRUE(sawSnack("فُتح الشفت محلياً (دون اتصال) — سيُزامَن تلقائياً"));

    PosSessionInfo local;
    // For the offline session id, the close sheet shows neither a server summary nor a difference
    // line.
    local.id = PosService::kOfflineSession;
    local.sessionNumber = "محلي";
    Pending<std::optional<bool>> closing(shift_sheets::closeShift(page, local, std::nullopt));
    sheet = top("closeShiftSheet");
    type(in<QLineEdit>(sheet, "countedCash"), "0");
    EXPECT_FALSE(in(sheet, "shiftSummary")->isVisible());
    EXPECT_FALSE(in(sheet, "difference")->isVisible());
    click(in(sheet, "closeShift"));
    EXPECT_EQ(closing.wait(), std::optional<bool>(true));
    EXPECT_TRUE(sawSnack("سُجّل الإغلاق محلياً — سيُغلق على السيرفر بعد مزامنة المبيعات"));
    const auto ops = runTask(OfflineStore::queue());
    // Exactly two operations are queued: the open and then the close.
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_EQ(ops[0].type, "open_session");
    EXPECT_EQ(ops[1].type, "close_session");
}

TEST_F(CounterTest, CurrencySheetSavesARateAndTheMarketRate) {
    PosCurrencyConfig c;
    c.base = "SYP";
    Pending<std::optional<PosCurrencyConfig>> saving(currency_sheet::show(page, c));
    QWidget* sheet = top("currencySheet");
    ASSERT_NE(sheet, nullptr);
    // The switch shows what it was toggled to, both ways.
    auto* toggle = sheet->findChild<AppSwitchListTile*>(QStringLiteral("twoCurrencySwitch"));
    ASSERT_NE(toggle, nullptr);
    // The switch's value is compared with what it was before each click, so the test holds
    // whatever the config starts with.
    const bool was = toggle->appSwitch()->value();
    click(toggle);
    EXPECT_EQ(toggle->appSwitch()->value(), !was);
    click(toggle);
    EXPECT_EQ(toggle->appSwitch()->value(), was);
    // A rate of 0 is refused with a snack, and nothing is sent.
    type(in<QLineEdit>(sheet, "rate"), "0");
    click(in(sheet, "saveCurrency"));
    EXPECT_TRUE(sawSnack("اكتب سعر صرف صحيح"));
    type(in<QLineEdit>(sheet, "rate"), "13000.5");
    harness::drainEvents(50);
    harness::saveScreenshot(sheet, "currency");
    click(in(sheet, "saveCurrency"));
    ASSERT_TRUE(saving.wait());
    auto puts = bodies("PUT", "/dashboard/pos/currency");
    ASSERT_EQ(puts.size(), 1u);
    // The decimal rate is sent as typed. The body carries no alt key.
    EXPECT_EQ(puts[0]["rate"], 13000.5);
    EXPECT_FALSE(puts[0].contains("alt"));

    Pending<std::optional<PosCurrencyConfig>> market(currency_sheet::show(page, c));
    sheet = top("currencySheet");
    // An empty rate is accepted, and its PUT carries rate as JSON null.
    type(in<QLineEdit>(sheet, "rate"), "");
    click(in(sheet, "saveCurrency"));
    ASSERT_TRUE(market.wait());
    puts = bodies("PUT", "/dashboard/pos/currency");
    ASSERT_EQ(puts.size(), 2u);
    EXPECT_TRUE(puts[1]["rate"].is_null());
}

TEST_F(CounterTest, PendingSheetDeletesARefusedSaleAfterConfirmationAndSyncs) {
    network(false);
    // An offline shift is opened first so the offline sale has a session. The queue then holds
    // that open and the sale.
    const auto shift = runTask(PosService::openSessionSmart(0));
    const auto before = runTask(OfflineStore::catalog());
    PosProduct p = product("v1", 1000);
    const auto sale = runTask(PosService::sellSmart({.lines = {{p, 3}}, .method = "cash", .sessionId = shift.session->id, .discount = 0, .paid = 3000, .subtotal = 3000, .tax = 0, .total = 3000}));
    ASSERT_TRUE(sale.offline);
    auto ops = runTask(OfflineStore::queue());
    ASSERT_EQ(ops.size(), 2u);
    // Marking the sale, ops[1], with a server error makes it the only queued op with a delete
    // button, and puts its reason in an error label.
    ASSERT_TRUE(runTask(OfflineStore::setOpError(ops[1], "الصنف محذوف")));
    runTask(OfflineStore::adjustCachedStock("v1", 0));
    // The stock is read back here, so the later check needs no fixed figure.
    const int64_t stockAfterSale = [&] {
        for (const auto& q : runTask(OfflineStore::catalog()))
            if (q.variantId == "v1") return q.stockQuantity;
        return int64_t(-1);
    }();

    int syncs = 0;
    // The sync callback only counts how often it is called.
    Pending<bool> shown(done(pending_sheet::show(page, [&]() -> QCoro::Task<> {
        ++syncs;
        co_return;
    })));
    QWidget* sheet = top("pendingSheet");
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return in(sheet, "pendingList") != nullptr; }, 3000));
    EXPECT_EQ(sheet->findChildren<QWidget*>(QStringLiteral("deleteOp")).size(), 1);
    EXPECT_THAT(labels(sheet, "opError"), testing::ElementsAre("رفضها السيرفر: الصنف محذوف"));
    harness::drainEvents(50);
    harness::saveScreenshot(sheet, "pending");

    click(in(sheet, "deleteOp"));
    QWidget* confirm = top("deleteOpDialog");
    ASSERT_NE(confirm, nullptr);
    click(in(confirm, "deleteOpCancel"));
    harness::drainEvents(50);
    // Cancelling the confirmation leaves both operations queued.
    EXPECT_EQ(runTask(OfflineStore::queue()).size(), 2u);

    click(in(sheet, "deleteOp"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return in(window.get(), "deleteOpConfirm") != nullptr; }, 3000));
    click(in(window.get(), "deleteOpConfirm"));
    // Deleting the refused sale leaves only the open-shift operation.
    ASSERT_TRUE(QTest::qWaitFor([&] { return runTask(OfflineStore::queue()).size() == 1u; }, 3000));
    for (const auto& q : runTask(OfflineStore::catalog()))
        if (q.variantId == "v1") {
            // Deleting the sale returns its 3 units to v1's cached stock.
            EXPECT_EQ(q.stockQuantity, stockAfterSale + 3);
        }
    (void)before;

    auto* syncButton = in<QPushButton>(sheet, "syncNow");
    click(syncButton);
    // The button must be enabled again once the single sync has run.
    ASSERT_TRUE(QTest::qWaitFor([&] { return syncs == 1 && syncButton->isEnabled(); }, 3000));
}

TEST_F(CounterTest, PendingSheetWithNothingQueued) {
    Pending<bool> shown(done(pending_sheet::show(page, []() -> QCoro::Task<> { co_return; })));
    QWidget* sheet = top("pendingSheet");
    // With nothing queued, the sheet shows a queueEmpty label instead of a list.
    ASSERT_TRUE(QTest::qWaitFor([&] { return in(sheet, "queueEmpty") != nullptr; }, 3000));
    EXPECT_EQ(in<QLabel>(sheet, "queueEmpty")->text(), "لا عمليات معلّقة — كل شيء متزامن ✓");
}

TEST_F(CounterTest, QuickProductValidatesThenJoinsTheCatalogue) {
    Pending<std::optional<PosProduct>> adding(PosQuickAddSheet::show(page, QString("6291041500213"), std::nullopt));
    QWidget* sheet = top("quickAddSheet");
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(in<QLabel>(sheet, "quickExplain")->text().contains("6291041500213"));
    // Each step fills the three fields and must raise its snack: an empty name, a missing or
    // negative price, and a fractional or negative quantity.
    struct Step {
        const char *name, *price, *qty, *message;
    } steps[] = {{"", "5", "", "اكتب اسم الصنف"},
                 {"شاي", "", "", "اكتب سعر البيع"},
                 {"شاي", "-1", "", "اكتب سعر البيع"},
                 {"شاي", "5", "2.5", "يجب أن تكون الكمية رقمًا صحيحًا"},
                 {"شاي", "5", "-2", "يجب أن تكون الكمية رقمًا صحيحًا"}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.message);
        snacks.clear();
        type(in<QLineEdit>(sheet, "quickName"), QString::fromUtf8(s.name));
        type(in<QLineEdit>(sheet, "quickPrice"), QString::fromUtf8(s.price));
        type(in<QLineEdit>(sheet, "quickQuantity"), QString::fromUtf8(s.qty));
        click(in(sheet, "quickSave"));
        EXPECT_TRUE(sawSnack(QString::fromUtf8(s.message)));
    }
    // None of the invalid steps reached the server.
    EXPECT_TRUE(bodies("POST", "/dashboard/pos/products/quick").empty());
    // The last step left the name and price valid. A quantity of 0 is sent as 0, and a cost of 0
    // is left out of the body.
    type(in<QLineEdit>(sheet, "quickQuantity"), "0");
    type(in<QLineEdit>(sheet, "quickCost"), "0");
    harness::drainEvents(50);
    harness::saveScreenshot(sheet, "quick_product");
    click(in(sheet, "quickSave"));
    const auto product = adding.wait();
    ASSERT_TRUE(product);
    EXPECT_EQ(product->barcode, "6291041500213");
    const Json body = bodies("POST", "/dashboard/pos/products/quick").at(0);
    EXPECT_EQ(body["quantity"], 0);
    EXPECT_FALSE(body.contains("cost"));
    bool inCatalogue = false;
    // The new product is also added to the offline catalogue under its variant id.
    for (const auto& q : runTask(OfflineStore::catalog())) inCatalogue |= q.variantId == product->variantId;
    EXPECT_TRUE(inCatalogue);
}

// However fast the cashier presses (or presses Enter), each sending sheet posts once.
TEST_F(CounterTest, EverySendingSheetPostsOnceHoweverFastItIsPressed) {
    Pending<std::optional<bool>> opening(shift_sheets::openShift(page, std::nullopt));
    QWidget* sheet = top("openShiftSheet");
    ASSERT_NE(sheet, nullptr);
    type(in<QLineEdit>(sheet, "openingCash"), "500");
    click(in(sheet, "openShift"));
    // A click, an Enter and another click in quick succession must still produce a single POST.
    QTest::keyClick(in<QLineEdit>(sheet, "openingCash"), Qt::Key_Return);
    click(in(sheet, "openShift"));
    EXPECT_EQ(opening.wait(), std::optional<bool>(true));
    EXPECT_EQ(bodies("POST", "/dashboard/pos/sessions").size(), 1u);
    ASSERT_EQ(shifts().size(), 1u);

    const auto current = runTask(PosService::currentSessionSmart());
    ASSERT_TRUE(current.session);
    Pending<std::optional<bool>> closing(shift_sheets::closeShift(page, *current.session, std::nullopt));
    sheet = top("closeShiftSheet");
    type(in<QLineEdit>(sheet, "countedCash"), "500");
    click(in(sheet, "closeShift"));
    click(in(sheet, "closeShift"));
    EXPECT_EQ(closing.wait(), std::optional<bool>(true));
    EXPECT_EQ(bodies("POST", "/dashboard/pos/sessions/" + current.session->id.toStdString() + "/close").size(), 1u);

    PosCurrencyConfig c;
    c.base = "SYP";
    Pending<std::optional<PosCurrencyConfig>> saving(currency_sheet::show(page, c));
    sheet = top("currencySheet");
    type(in<QLineEdit>(sheet, "rate"), "13000");
    click(in(sheet, "saveCurrency"));
    click(in(sheet, "saveCurrency"));
    ASSERT_TRUE(saving.wait());
    EXPECT_EQ(bodies("PUT", "/dashboard/pos/currency").size(), 1u);

    // No barcode is given, only a name, so typing the price alone is enough to save.
    Pending<std::optional<PosProduct>> adding(PosQuickAddSheet::show(page, std::nullopt, QString("شاي")));
    sheet = top("quickAddSheet");
    // Arabic-Indic digits with the Arabic decimal separator parse as 5.5.
    type(in<QLineEdit>(sheet, "quickPrice"), "٥٫٥");
    click(in(sheet, "quickSave"));
    // While the save runs, the button shows a busy label, and the second click must not post
    // again.
    EXPECT_EQ(in<QPushButton>(sheet, "quickSave")->text(), "يُحفظ…");
    click(in(sheet, "quickSave"));
    const auto product = adding.wait();
    ASSERT_TRUE(product);
    const auto posts = bodies("POST", "/dashboard/pos/products/quick");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0]["price"], 5.5);
}

// "بيع جديد" holds the keyboard as the dialog opens; after the cashier's keys it is still one
// fill across (no pale focus block over it).
TEST_F(ReceiptDialogTest, TheFocusedNewSaleButtonIsOneColourAcross) {
    PosReceipt r;
    r.transactionNumber = "T-1";
    r.items = {{"خبز", 1, 1000}};
    r.total = 1000;
    Pending<bool> shown(done(receipt_dialog::show(page, r)));
    QWidget* dialog = top("receiptDialog");
    ASSERT_NE(dialog, nullptr);
    auto* next = in<QPushButton>(dialog, "newSale");
    ASSERT_TRUE(QTest::qWaitFor([&] { return next->hasFocus(); }, 2000));
    // With WA_KeyboardFocusChange set on its window, the button is drawn with keyboard focus.
    next->window()->setAttribute(Qt::WA_KeyboardFocusChange);  // the sale was rung up by keys
    next->update();
    harness::drainEvents(50);
    harness::saveScreenshot(dialog, "receipt_focused_new_sale");
    const QImage shot = next->grab().toImage();
    for (const int y : {3, shot.height() - 4}) {  // above and below the label, between the corners
        QSet<QRgb> fill;
        // Skipping six pixels at each end avoids the rounded corners. Every other pixel must be
        // the theme's primary colour.
        for (int x = 6; x < shot.width() - 6; ++x) fill.insert(shot.pixel(x, y));
        EXPECT_EQ(fill, QSet<QRgb>{AppTheme::primary.rgb()}) << "row " << y;
    }
    app_sheet::close(dialog);
    shown.wait();
}
