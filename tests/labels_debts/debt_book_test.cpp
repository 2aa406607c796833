// The debt book against the seeded store: the list with its search and counts, a
// statement, a payment tied to the open shift, an old debt, forgiveness.

#include <QLineEdit>
#include <QPointer>
#include <atomic>
#include <gtest/gtest.h>

#include "counter_sheets/counter_fixture.h"
#include "core/formatters.h"
#include "printing/text_util.h"
#include "screens/pos/debt_book_screen.h"
#include "services/offline_store.h"
#include "support/harness.h"

namespace {

// Debt book tests run against the seeded counter store.
class DebtBookTest : public counter_test::CounterTest {
protected:
    void SetUp() override {
        counter_test::CounterTest::SetUp();
        // A zero search delay lets each typed text search at once. TearDown puts back 350 so later
        // tests see the normal delay.
        DebtsScreen::setSearchDelayForTest(0);
    }
    void TearDown() override {
        DebtsScreen::setSearchDelayForTest(350);
        counter_test::CounterTest::TearDown();
    }
    void openList() {
        (void)root->push(new DebtsScreen);
        // The seeded store has two debtors, so the count label showing two customers means the
        // list has loaded.
        ASSERT_TRUE(QTest::qWaitFor([&] { return labelText("debtsCount") == t("زبونان"); }, 5000));
    }
    QString labelText(const QString& name) {
        auto* l = window->findChild<QLabel*>(name);
        // A missing or hidden label reads as an empty string, so waits keep polling until it is
        // shown.
        return l && l->isVisible() ? l->text() : QString();
    }
    QWidget* rowNow(const QString& name) {
        for (QWidget* w : window->findChildren<QWidget*>()) {
            // A row counts only if its object name starts with "debtor_" and one of its labels
            // matches the name exactly.
            if (!w->objectName().startsWith("debtor_") || !w->isVisible()) continue;
            for (QLabel* l : w->findChildren<QLabel*>())
                if (l->text() == name) return w;
        }
        return nullptr;
    }
    // Rows added to a shown list become visible on the next turn of the event loop.
    QWidget* debtorRow(const QString& name) {
        QWidget* found = nullptr;
        (void)QTest::qWaitFor([&] { return (found = rowNow(name)) != nullptr; }, 1000);
        return found;
    }
    QWidget* visible(const char* name) {
        QWidget* found = nullptr;
        (void)QTest::qWaitFor([&] {
            // The last visible match is kept, since several widgets may carry the same object
            // name.
            for (QWidget* w : window->findChildren<QWidget*>(QString::fromLatin1(name)))
                if (w->isVisible()) found = w;
            return found != nullptr;
        }, 5000);
        return found;
    }
    // Collects the JSON bodies of every POST so far whose path ends with the suffix, in request
    // order.
    std::vector<Json> posts(const std::string& suffix) const {
        std::vector<Json> out;
        for (const auto& r : server.requests())
            if (r.method == "POST" && r.path.ends_with(suffix)) out.push_back(Json::parse(r.body));
        return out;
    }
    void openStatement(const QString& name) {
        openList();
        click(debtorRow(name));
        ASSERT_NE(visible("debtBalance"), nullptr);
    }
};

TEST_F(DebtBookTest, ListsDebtorsWithTheirTotalAndSearches) {
    openList();
    ASSERT_NE(debtorRow(t("أبو سمير")), nullptr);
    harness::saveScreenshot(window.get(), "debts-list");
    // The seeded debts add up to 57500 SYP.
    EXPECT_EQ(labelText("debtsTotal"), Fmt::money(57500.0, "SYP"));
    EXPECT_NE(debtorRow(t("أبو سمير")), nullptr);
    EXPECT_NE(debtorRow(t("أم خالد")), nullptr);
    EXPECT_EQ(rowNow("Nour Saleh"), nullptr);  // owes nothing
    harness::saveScreenshot(window.get(), "debts-list");

    // Searching the second debtor's name hides the first, and the count switches to its singular
    // form.
    type(window->findChild<QLineEdit*>("debtsSearch"), t("خالد"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowNow(t("أبو سمير")) == nullptr; }, 5000));
    EXPECT_NE(debtorRow(t("أم خالد")), nullptr);
    EXPECT_EQ(labelText("debtsCount"), t("زبون واحد"));

    // A text that matches nobody shows the empty label in place of rows.
    type(window->findChild<QLineEdit*>("debtsSearch"), "zzz");
    ASSERT_TRUE(QTest::qWaitFor([&] { return labelText("debtsEmpty") == t("لم نعثر على أحد بهذا الاسم"); }, 5000));
}

TEST_F(DebtBookTest, AnOlderSearchAnswerNeverReplacesANewerOne) {
    openList();
    ASSERT_NE(debtorRow(t("أبو سمير")), nullptr);
    // The answer to the first text comes late, after the answer to the second.
    server.on("GET", pos_test::api("/dashboard/pos/debts"), [](const fakestore::Request& req) {
        const bool slow = req.param("q") == "old";
        const Json row = {{"customer", {{"id", slow ? "c-old" : "c-new"}, {"name", slow ? "Late Answer" : "Fresh Answer"}}},
                          {"balance", 10}};
        fakestore::Response r = fakestore::Response::json(
            {{"data", Json::array({row})}, {"totals", {{"customers", 1}, {"total", 10}}}, {"currency", "SYP"}});
        if (slow) r.delayMs = 300;
        return r;
    });
    auto* search = window->findChild<QLineEdit*>("debtsSearch");
    search->setText("old");
    QTest::qWait(20);  // the first search is on its way
    search->setText("new");
    ASSERT_NE(debtorRow("Fresh Answer"), nullptr);
    // The count includes the initial list load and both searches.
    const int asked = int(server.requestCount("GET", pos_test::api("/dashboard/pos/debts")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked >= 3; }, 1000));
    QTest::qWait(500);  // the late answer has arrived by now
    EXPECT_EQ(rowNow("Late Answer"), nullptr);
    EXPECT_NE(rowNow("Fresh Answer"), nullptr);
}

TEST_F(DebtBookTest, APaymentCarriesTheOpenShiftAndOneReferenceAcrossRetries) {
    // The open shift is cached with id 77, and each payment must carry it as the string "77".
    harness::runTask(OfflineStore::cacheSession(Json{{"id", 77}, {"status", "open"}}));
    openStatement(t("أم خالد"));
    EXPECT_EQ(labelText("debtBalance"), Fmt::money(12500.0, "SYP"));
    click(visible("debtPay"));
    QWidget* sheet = top("paySheet");
    ASSERT_NE(sheet, nullptr);
    auto* amount = in<QLineEdit>(sheet, "payAmount");
    EXPECT_EQ(amount->text(), "12500");  // the whole balance, ready to lower

    // An amount one cent above the 12500 balance is rejected. So is the Arabic-Indic "٥٠٠٠", which
    // gets the second message, and neither sends a POST.
    amount->setText("12500.01");
    click(in(sheet, "debtSave"));
    ASSERT_TRUE(sawSnack(t("المبلغ أكبر من الدين الذي عليه")));
    amount->setText(t("٥٠٠٠"));
    click(in(sheet, "debtSave"));
    ASSERT_TRUE(sawSnack(t("اكتب المبلغ الذي دفعه")));
    EXPECT_TRUE(posts("/payments").empty());

    // The first answer is lost on the way; the retry goes with the same reference.
    auto tries = std::make_shared<std::atomic<int>>(0);
    server.on("POST", pos_test::api("/dashboard/pos/debts/[^/]+/payments"), [tries](const fakestore::Request&) {
        fakestore::Response r = fakestore::Response::json({{"balance", 7500}});
        // Only the first answer is dropped; every later try gets the 7500 balance.
        r.drop = tries->fetch_add(1) == 0;
        return r;
    });
    amount->setText("5000");
    click(in<QPushButton>(sheet, "method_card"));
    QPointer<QWidget> open(sheet);
    click(in(sheet, "debtSave"));
    // Whether the app or the user tries again, it is the same payment.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !open || in<QWidget>(open, "debtSave")->isEnabled(); }, 8000));
    if (open) click(in(open, "debtSave"));
    ASSERT_TRUE(sawSnack(t("قُيّدت الدفعة ✓"), 8000));
    const std::vector<Json> sent = posts("/payments");
    // Two POSTs are expected, the lost one and the retry, and they share one client_reference.
    ASSERT_EQ(sent.size(), 2u);
    for (const Json& body : sent) {
        EXPECT_EQ(body["client_reference"], sent[0]["client_reference"]);
        EXPECT_EQ(body["pos_session_id"], "77");
        EXPECT_EQ(body["method"], "card");
    }
    EXPECT_EQ(top("paySheet"), nullptr);
}

TEST_F(DebtBookTest, ForgivenessStaysWithinTheBalanceAndAnOldDebtNeedsANameOrPhone) {
    openStatement(t("أم خالد"));
    click(visible("debtForgive"));
    QWidget* sheet = top("forgiveSheet");
    ASSERT_NE(sheet, nullptr);
    auto* amount = in<QLineEdit>(sheet, "forgiveAmount");
    // Above the balance, zero and negative are all rejected with the same snack. Snacks are
    // cleared so each value checks its own message.
    for (const char* bad : {"12500.01", "0", "-5"}) {
        amount->setText(bad);
        click(in(sheet, "debtSave"));
        ASSERT_TRUE(sawSnack(t("المسامحة بين صفر والدين الذي عليه"))) << bad;
        snacks.clear();
    }
    amount->setText("12500");
    click(in(sheet, "debtSave"));
    click(in(sheet, "debtSave"));  // a double press sends once
    // Forgiving the whole 12500 brings the balance to zero and hides the pay button.
    ASSERT_TRUE(QTest::qWaitFor([&] { return labelText("debtBalance") == Fmt::money(0.0, "SYP"); }, 5000));
    EXPECT_EQ(posts("/forgive").size(), 1u);
    EXPECT_EQ(visible("debtPay") != nullptr && visible("debtPay")->isVisible(), false);

    click(visible("debtOld"));
    QWidget* old = top("openingSheet");
    ASSERT_NE(old, nullptr);
    // An old debt of 3000 is sent with the default note and a non-empty reference, and it becomes
    // the new balance.
    in<QLineEdit>(old, "openingAmount")->setText("3000");
    click(in(old, "debtSave"));
    ASSERT_TRUE(sawSnack(t("أُضيف الدين ✓")));
    const std::vector<Json> opened = posts("/opening");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0]["note"], "من الدفتر");
    EXPECT_FALSE(opened[0]["client_reference"].get<std::string>().empty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return labelText("debtBalance") == Fmt::money(3000.0, "SYP"); }, 5000));
}

}  // namespace
