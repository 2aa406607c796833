/*
 * Drives the checkout sheet against the fake store through its visible widgets and checks what
 * reaches the transactions endpoint. The cases are cash with change, card refusals, sales on
 * account with a picked or typed debtor, two-currency tender, server refusals and retries, input
 * ignored while sending, a sheet closed mid-send, and writes the local queue refuses. CheckoutTest
 * opens a shift in SetUp and builds each sale from the same basket. Its helpers read summary rows
 * and posted bodies, and each sale is awaited through a Pending on the sheet's result.
 */
#include <gmock/gmock.h>

#include "counter_fixture.h"
#include "screens/pos/checkout_sheet.h"
#include "screens/pos/debtor_picker.h"
#include "screens/pos/shift_sheets.h"
#include "services/offline_store.h"
#include "ui/app_sheet.h"

using namespace counter_test;

namespace counter_test {

class CheckoutTest : public CounterTest {
protected:
    void SetUp() override {
        CounterTest::SetUp();
        // The shortest search delay lets debtor chips appear within the tests' waits.
        DebtCustomerPicker::setSearchDelayForTest(1);
        // Every sale needs an open shift; its id is what the body must carry as pos_session_id.
        const auto opened = runTask(PosService::openSessionSmart(0));
        ASSERT_TRUE(opened.session);
        shiftId = opened.session->id;
    }

    CheckoutArgs args(std::optional<PosCurrencyConfig> fx = std::nullopt, bool altShown = false) {
        CheckoutArgs a;
        a.shiftId = shiftId;
        // 2 × 1000 + 1 × 1250 = 3250, the total every test starts from.
        a.lines = {{product("v1", 1000), 2}, {product("v2", 1250), 1}};  // 3250
        a.fx = std::move(fx);
        a.altShown = altShown;
        return a;
    }

    QString rowValue(QWidget* sheet, const char* row) {
        // Events are drained first so the row reflects the last typing; a missing or hidden row
        // reads as empty, the same as a blank value.
        harness::drainEvents();
        QWidget* r = in(sheet, row);
        if (!r || !r->isVisibleTo(sheet)) return {};
        auto* v = r->findChild<QLabel*>(QStringLiteral("lineValue"));
        return v ? v->text() : QString();
    }

    std::vector<Json> sales() const { return bodies("POST", "/dashboard/pos/transactions"); }

    QString shiftId;
};

PosCurrencyConfig dollars() {
    PosCurrencyConfig c;
    c.enabled = true;
    c.base = "SYP";
    c.alt = "USD";
    c.local = "SYP";
    // 13000 base units per dollar: the 3250 basket is 0.25 $, and a tendered 1 $ is 13000.
    c.rate = 13000;
    return c;
}

}  // namespace counter_test

TEST_F(CheckoutTest, CashSaleWithChangeIsPostedOnceHoweverFastTheButtonIsPressed) {
    Pending<std::optional<PosReceipt>> sale(checkout_sheet::show(page, args()));
    QWidget* sheet = top("checkoutSheet");
    ASSERT_NE(sheet, nullptr);
    // Cash starts with the whole total in the paid field, so there is no change yet.
    EXPECT_EQ(in<QLineEdit>(sheet, "basePaid")->text(), "3250");
    EXPECT_EQ(rowValue(sheet, "rowChange"), "");
    type(in<QLineEdit>(sheet, "basePaid"), "٥٠٠٠");  // Arabic-Indic digits are a number too
    EXPECT_EQ(rowValue(sheet, "rowChange"), "1,750 ل.س");
    harness::drainEvents(50);
    harness::saveScreenshot(sheet, "checkout_cash");

    auto* confirm = in<QPushButton>(sheet, "confirmSale");
    click(confirm);
    // The second press calls the button directly while the first request is still out; only one
    // POST may come of the two.
    confirm->click();  // pressed again while the first is on its way
    const auto receipt = sale.wait();
    ASSERT_TRUE(receipt);
    EXPECT_FALSE(receipt->offline);
    ASSERT_EQ(sales().size(), 1u);
    const Json body = sales()[0];
    EXPECT_EQ(body["pos_session_id"], shiftId.toStdString());
    // 5000 paid − 3250 total = 1750, sent as change_amount on the cash payment.
    EXPECT_EQ(body["payments"], Json::parse(R"([{"method": "cash", "amount": 5000, "change_amount": 1750}])"));
    EXPECT_EQ(body["items"].size(), 2u);
    // Debtors are looked up only for a sale on account.
    EXPECT_EQ(server.requestCount("GET", pos_test::api("/dashboard/pos/debts/customers")), 0u);
}

TEST_F(CheckoutTest, CardSaleShortOfTheTotalIsRefusedThenPosted) {
    Pending<std::optional<PosReceipt>> sale(checkout_sheet::show(page, args()));
    QWidget* sheet = top("checkoutSheet");
    click(in(sheet, "method_card"));
    // 250 off leaves a total of 3000, which card copies into the paid field.
    type(in<QLineEdit>(sheet, "discount"), "250");  // a new total refills the paid field
    EXPECT_EQ(in<QLineEdit>(sheet, "basePaid")->text(), "3000");
    type(in<QLineEdit>(sheet, "basePaid"), "2000");
    // 3000 − 2000 = 1000 missing; the change row stays hidden.
    EXPECT_EQ(rowValue(sheet, "rowMissing"), "1,000 ل.س");
    EXPECT_EQ(rowValue(sheet, "rowChange"), "");
    // A card may not pay less than the total, so nothing is posted.
    click(in(sheet, "confirmSale"));
    EXPECT_TRUE(sawSnack("المبلغ المدفوع أقل من الإجمالي — أو اختر «على الحساب»"));
    EXPECT_TRUE(sales().empty());

    type(in<QLineEdit>(sheet, "basePaid"), "3000");
    click(in(sheet, "confirmSale"));
    ASSERT_TRUE(sale.wait());
    const Json body = sales().at(0);
    EXPECT_EQ(body["discount_amount"], 250);
    // A card payment that matches the total carries no change_amount.
    EXPECT_EQ(body["payments"], Json::parse(R"([{"method": "card", "amount": 3000}])"));
}

TEST_F(CheckoutTest, OnAccountWithAPickedDebtorKeepsWhatIsPaidNowWhenTheDiscountChanges) {
    Pending<std::optional<PosReceipt>> sale(checkout_sheet::show(page, args()));
    QWidget* sheet = top("checkoutSheet");
    click(in(sheet, "method_account"));
    // On account the paid field starts at 0 and the whole 3250 becomes credit.
    EXPECT_EQ(in<QLineEdit>(sheet, "basePaid")->text(), "0");
    EXPECT_EQ(rowValue(sheet, "rowCredit"), "3,250 ل.س");

    click(in(sheet, "confirmSale"));  // nobody to owe it yet
    EXPECT_TRUE(sawSnack("اختر الزبون أو اكتب اسمه — يجب أن يكون الدين على شخص"));

    type(in<QLineEdit>(sheet, "basePaid"), "1000");
    type(in<QLineEdit>(sheet, "discount"), "250");
    EXPECT_EQ(in<QLineEdit>(sheet, "basePaid")->text(), "1000");  // still a sale on account
    // 3250 − 250 − 1000 = 2000 owed; unlike the card case, a new total leaves what is paid now
    // alone.
    EXPECT_EQ(rowValue(sheet, "rowCredit"), "2,000 ل.س");

    QPushButton* chip = nullptr;
    // The chip exists only after the debtor search returns, so it is polled for up to three
    // seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (chip = in<QPushButton>(sheet, "debtorChip0")) != nullptr; }, 3000));
    EXPECT_EQ(chip->text(), QString("أبو سمير · 45,000 ل.س"));
    click(chip);
    EXPECT_TRUE(in(sheet, "debtorPicked")->isVisibleTo(sheet));
    harness::drainEvents(50);
    harness::saveScreenshot(sheet, "checkout_account");
    click(in(sheet, "confirmSale"));
    ASSERT_TRUE(sale.wait());
    const Json body = sales().at(0);
    EXPECT_EQ(body["on_account"]["name"], "أبو سمير");
    EXPECT_TRUE(body["on_account"].contains("customer_id"));
    EXPECT_EQ(body["on_account"]["phone"], "+963933200000");
    // What is paid now on account goes as a cash payment; the debtor's id and phone come from the
    // picked chip.
    EXPECT_EQ(body["payments"], Json::parse(R"([{"method": "cash", "amount": 1000}])"));
}

// On account with the debtor chips, at 1366×800: the sheet is taller than its room and
// scrolls; the new debtor's phone field keeps its whole height.
TEST_F(CheckoutTest, OnAccountAtTheCommonLaptopSizeScrollsAndSqueezesNoField) {
    window->resize(1366, 800);
    root->setGeometry(window->rect());
    harness::drainEvents(20);
    Pending<std::optional<PosReceipt>> sale(checkout_sheet::show(page, args()));
    QWidget* sheet = top("checkoutSheet");
    click(in(sheet, "method_account"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return in<QPushButton>(sheet, "debtorChip0") != nullptr; }, 3000));
    harness::drainEvents(50);
    OverlayRoute* route = OverlayRoute::of(sheet);
    ASSERT_NE(route, nullptr);
    // The panel may take at most 86% of the window height, 688 of 800 pixels, so the rest of the
    // sheet must scroll.
    EXPECT_LE(route->panelRect().height(), int(800 * 0.86));
    QWidget* phone = in(sheet, "debtorPhone");
    auto* number = in<QLineEdit>(sheet, "phoneNumber");
    ASSERT_NE(phone, nullptr);
    ASSERT_NE(number, nullptr);
    EXPECT_GE(phone->height(), phone->minimumSizeHint().height());
    EXPECT_GE(number->height(), number->sizeHint().height());
    harness::saveScreenshot(window.get(), "checkout_account_1366x800");
    app_sheet::close(sheet);
    // Closing without confirming yields an empty result, not a receipt.
    EXPECT_FALSE(sale.wait().has_value());
}

TEST_F(CheckoutTest, OnAccountWithATypedDebtor) {
    Pending<std::optional<PosReceipt>> sale(checkout_sheet::show(page, args()));
    QWidget* sheet = top("checkoutSheet");
    click(in(sheet, "method_account"));
    type(in<QLineEdit>(sheet, "basePaid"), "4000");
    type(in<QLineEdit>(sheet, "debtorName"), "  سامر الجديد ");
    click(in(sheet, "confirmSale"));
    // Paying more than the total is refused on account.
    EXPECT_TRUE(sawSnack("المدفوع أكبر من الإجمالي — اختر «نقدي»"));
    type(in<QLineEdit>(sheet, "basePaid"), "0");
    click(in(sheet, "confirmSale"));
    ASSERT_TRUE(sale.wait());
    const Json body = sales().at(0);
    // The typed name is sent trimmed and without customer_id; with nothing paid now, payments is
    // an empty array.
    EXPECT_EQ(body["on_account"], Json::parse(R"({"name": "سامر الجديد"})"));
    EXPECT_EQ(body["payments"], Json::array());

    // Back to cash, the paid field is the total again.
}

TEST_F(CheckoutTest, TwoCurrencySaleSendsTenderedAmountsAndTheChangeCurrency) {
    Pending<std::optional<PosReceipt>> sale(checkout_sheet::show(page, args(dollars(), true)));
    QWidget* sheet = top("checkoutSheet");
    // 3250 SYP at 13000 is 0.25 $.
    EXPECT_EQ(in<QLineEdit>(sheet, "basePaid")->text(), "");
    EXPECT_EQ(in<QLineEdit>(sheet, "altPaid")->text(), "0.25");
    type(in<QLineEdit>(sheet, "altPaid"), "1");
    // 1 $ is 13000, minus 3250 gives 9750 change in the base currency; switching the change
    // currency shows the same 9750 as 0.75 $.
    EXPECT_EQ(rowValue(sheet, "rowChange"), "9,750 ل.س");
    click(in(sheet, "changeIn_USD"));
    harness::drainEvents();
    EXPECT_EQ(rowValue(sheet, "rowChange"), "0.75 $");
    harness::drainEvents(50);
    harness::saveScreenshot(sheet, "checkout_two_currencies");
    click(in(sheet, "confirmSale"));
    const auto receipt = sale.wait();
    ASSERT_TRUE(receipt);
    const Json body = sales().at(0);
    EXPECT_EQ(body["fx_currency"], "USD");
    EXPECT_EQ(body["fx_rate"], 13000);
    EXPECT_EQ(body["change_currency"], "USD");
    EXPECT_EQ(body["payments"],
              Json::parse(R"([{"method": "cash", "amount": 13000, "currency": "USD", "tendered_amount": 1}])"));
}

TEST_F(CheckoutTest, ARefusedSaleKeepsTheSheetAndWhatWasTyped) {
    server.on("POST", pos_test::api("/dashboard/pos/transactions"), [](const fakestore::Request&) {
        // Every POST is refused with 422 and a message, which the sheet must show unchanged.
        return fakestore::Response::json(Json{{"message", "المخزون غير كافٍ"}}, 422);
    });
    Pending<std::optional<PosReceipt>> sale(checkout_sheet::show(page, args()));
    QWidget* sheet = top("checkoutSheet");
    type(in<QLineEdit>(sheet, "customerName"), "ليلى");
    type(in<QLineEdit>(sheet, "basePaid"), "4000");
    click(in(sheet, "confirmSale"));
    EXPECT_TRUE(sawSnack("المخزون غير كافٍ"));
    // The button comes back once the refusal is handled; the sale is still open and the typed
    // fields are kept.
    ASSERT_TRUE(QTest::qWaitFor([&] { return in<QPushButton>(sheet, "confirmSale")->isEnabled(); }, 3000));
    EXPECT_FALSE(sale.done());
    EXPECT_EQ(in<QLineEdit>(sheet, "customerName")->text(), "ليلى");
    EXPECT_EQ(in<QLineEdit>(sheet, "basePaid")->text(), "4000");
}

// One reference per checkout: a refused attempt and the retry that goes through are the same
// sale to the store, so a retry can never record the goods twice.
TEST_F(CheckoutTest, ARetryAfterARefusalKeepsTheCheckoutsReference) {
    // The count is shared through a pointer so the copied handler can change it: the first POST is
    // refused and every later one succeeds.
    auto attempts = std::make_shared<int>(0);
    server.on("POST", pos_test::api("/dashboard/pos/transactions"), [attempts](const fakestore::Request&) {
        if ((*attempts)++ == 0) return fakestore::Response::json(Json{{"message", "المخزون غير كافٍ"}}, 422);
        return fakestore::Response::json(
            Json{{"data", {{"id", "t-9"}, {"transaction_number", "POS-9"}, {"total", 3250}, {"items", Json::array()}}}});
    });
    Pending<std::optional<PosReceipt>> sale(checkout_sheet::show(page, args()));
    QWidget* sheet = top("checkoutSheet");
    click(in(sheet, "confirmSale"));
    EXPECT_TRUE(sawSnack("المخزون غير كافٍ"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return in<QPushButton>(sheet, "confirmSale")->isEnabled(); }, 3000));
    EXPECT_FALSE(sale.done());
    click(in(sheet, "confirmSale"));
    ASSERT_TRUE(sale.wait());
    const auto sent = sales();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_FALSE(sent[0]["client_reference"].get<std::string>().empty());
    EXPECT_EQ(sent[1]["client_reference"], sent[0]["client_reference"]);
    // The successful retry leaves nothing in the offline queue.
    EXPECT_TRUE(runTask(OfflineStore::queue()).empty());
}

// A sheet that is sending stays: Esc, a click beside it and back are ignored until the sale
// has an outcome, and the outcome is handed back.
TEST_F(CheckoutTest, EscDuringASlowSaleDoesNotCloseTheSheet) {
    fakestore::pos::NetworkFaults slow;
    // Each request takes 400 ms, long enough for Esc, an outside click and a pop attempt to land
    // while the sale is sending.
    slow.delayMs = 400;
    fakestore::pos::setNetwork(store->state(), slow);
    Pending<std::optional<PosReceipt>> sale(checkout_sheet::show(page, args()));
    QWidget* sheet = top("checkoutSheet");
    auto* route = OverlayRoute::of(sheet);
    ASSERT_NE(route, nullptr);
    Navigator* nav = Navigator::of(route);
    ASSERT_NE(nav, nullptr);
    click(in(sheet, "confirmSale"));
    QTest::keyClick(in<QLineEdit>(sheet, "basePaid"), Qt::Key_Escape);
    QTest::keyClick(route, Qt::Key_Escape);
    QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(4, 4));
    // A pop asked for while the sale is in flight is declined.
    EXPECT_FALSE(runTask(nav->maybePop()));
    harness::drainEvents(20);
    EXPECT_FALSE(sale.done());
    // Still on the stack: a closed sheet would be sliding out, visible a moment longer.
    EXPECT_TRUE(nav->pages().contains(route));
    EXPECT_TRUE(sheet->isVisible());
    const auto receipt = sale.wait();
    ASSERT_TRUE(receipt);
    EXPECT_FALSE(receipt->offline);
    EXPECT_EQ(pos_test::SeededPosTest::sales().size(), 1u);
    // Once sold, the sheet went with the receipt; nothing was sent twice.
    EXPECT_EQ(sales().size(), 1u);
}

// When the sheet goes anyway while its sale is sending (its window closed), the sale's
// outcome still reaches the counter: the receipt, or the sale kept on the device.
TEST_F(CheckoutTest, ASheetTakenAwayWhileSendingStillHandsBackTheSale) {
    fakestore::pos::NetworkFaults lost;
    lost.delayMs = 200;
    // The answer comes back as 502 after 200 ms, yet the store still records the sale, as the last
    // check confirms.
    lost.statusAfter = 502;
    fakestore::pos::setNetwork(store->state(), lost);
    Pending<std::optional<PosReceipt>> sale(checkout_sheet::show(page, args()));
    QWidget* sheet = top("checkoutSheet");
    auto* route = OverlayRoute::of(sheet);
    click(in(sheet, "confirmSale"));
    // The route is closed right after confirming, while the request is still pending.
    route->close();
    const auto receipt = sale.wait();
    ASSERT_TRUE(receipt);
    EXPECT_TRUE(receipt->offline);
    const auto queued = runTask(OfflineStore::queue());
    ASSERT_EQ(queued.size(), 1u);
    // The offline receipt's id is the queued entry's reference.
    EXPECT_EQ(queued[0].ref, receipt->id);
    EXPECT_EQ(pos_test::SeededPosTest::sales().size(), 1u);  // the store had it all along
}

// Without a network a sale or a shift is kept on the device; when the device refuses the
// write, the cashier reads why, in the device's own words, and the sheet stays open.
TEST_F(CheckoutTest, AWriteTheDeviceRefusesIsShownInItsOwnWords) {
    network(false);
    // A temporary trigger aborts every insert into the queue table, so any offline save fails with
    // the database's own message.
    OfflineStore::execForTest(QStringLiteral(
        "CREATE TEMP TRIGGER refuse BEFORE INSERT ON queue BEGIN SELECT RAISE(ABORT, 'disk full'); END"));

    Pending<std::optional<PosReceipt>> sale(checkout_sheet::show(page, args()));
    QWidget* sheet = top("checkoutSheet");
    ASSERT_NE(sheet, nullptr);
    click(in(sheet, "confirmSale"));
    EXPECT_TRUE(sawSnack(OfflineSaveError::kMessage));
    ASSERT_TRUE(QTest::qWaitFor([&] { return in<QPushButton>(sheet, "confirmSale")->isEnabled(); }, 3000));
    EXPECT_FALSE(sale.done());
    harness::drainEvents(50);
    harness::saveScreenshot(window.get(), "checkout_device_refused");
    app_sheet::close(sheet);
    harness::drainEvents(30);

    snacks.clear();
    // Clearing the cached session lets the open-shift sheet attempt its own offline write, which
    // the same trigger refuses.
    runTask(OfflineStore::cacheSession(std::nullopt));
    Pending<std::optional<bool>> opening(shift_sheets::openShift(page, std::nullopt));
    QWidget* shift = top("openShiftSheet");
    ASSERT_NE(shift, nullptr);
    click(in(shift, "openShift"));
    EXPECT_TRUE(sawSnack(OfflineSaveError::kMessage));
    // The refused shift leaves the opening pending, as the refused sale did.
    EXPECT_FALSE(opening.done());
}
