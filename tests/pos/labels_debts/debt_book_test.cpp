// The debt book against the seeded store: the list with its search and counts, a
// statement, a payment tied to the open shift, an old debt, forgiveness.

#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <atomic>
#include <gtest/gtest.h>

#include "pos/counter_sheets/counter_fixture.h"
#include "core/api_exception.h"
#include "core/formatters.h"
#include "pos/printing/text_util.h"
#include "screens/pos/debt_book_screen.h"
#include "services/offline_store.h"
#include "support/harness.h"
#include "support/lost_answer.h"

namespace {

class DebtBookTest : public counter_test::CounterTest {
protected:
    void SetUp() override {
        counter_test::CounterTest::SetUp();
        DebtsScreen::setSearchDelayForTest(0);
    }
    void TearDown() override {
        DebtsScreen::setSearchDelayForTest(350);
        counter_test::CounterTest::TearDown();
    }
    void openList() {
        (void)root->push(new DebtsScreen);
        ASSERT_TRUE(QTest::qWaitFor([&] { return labelText("debtsCount") == t("زبونان"); }, 5000));
    }
    QString labelText(const QString& name) {
        auto* l = window->findChild<QLabel*>(name);
        return l && l->isVisible() ? l->text() : QString();
    }
    QWidget* rowNow(const QString& name) {
        for (QWidget* w : window->findChildren<QWidget*>()) {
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
            for (QWidget* w : window->findChildren<QWidget*>(QString::fromLatin1(name)))
                if (w->isVisible()) found = w;
            return found != nullptr;
        }, 5000);
        return found;
    }
    std::vector<Json> posts(const std::string& suffix) const {
        std::vector<Json> out;
        for (const auto& r : server.requests())
            if (r.method == "POST" && r.path.ends_with(suffix)) out.push_back(Json::parse(r.body));
        return out;
    }
    size_t listLoads() const { return bodies("GET", "/dashboard/pos/debts").size(); }
    QString balanceOf(const QString& name) {
        QWidget* row = rowNow(name);
        auto* l = row ? row->findChild<QLabel*>("debtorBalance") : nullptr;
        return l ? l->text() : QString();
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
    EXPECT_EQ(labelText("debtsTotal"), Fmt::money(57500.0, "SYP"));
    EXPECT_NE(debtorRow(t("أبو سمير")), nullptr);
    EXPECT_NE(debtorRow(t("أم خالد")), nullptr);
    EXPECT_EQ(rowNow("Nour Saleh"), nullptr);  // owes nothing
    harness::saveScreenshot(window.get(), "debts-list");

    type(window->findChild<QLineEdit*>("debtsSearch"), t("خالد"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowNow(t("أبو سمير")) == nullptr; }, 5000));
    EXPECT_NE(debtorRow(t("أم خالد")), nullptr);
    EXPECT_EQ(labelText("debtsCount"), t("زبون واحد"));

    type(window->findChild<QLineEdit*>("debtsSearch"), "zzz");
    ASSERT_TRUE(QTest::qWaitFor([&] { return labelText("emptyMessage") == t("لم نعثر على أحد بهذا الاسم"); }, 5000));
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
    const int asked = int(server.requestCount("GET", pos_test::api("/dashboard/pos/debts")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked >= 3; }, 1000));
    QTest::qWait(500);  // the late answer has arrived by now
    EXPECT_EQ(rowNow("Late Answer"), nullptr);
    EXPECT_NE(rowNow("Fresh Answer"), nullptr);
}

TEST_F(DebtBookTest, AServerNameWithMarkupShowsTheMarkupAsText) {
    server.on("GET", pos_test::api("/dashboard/pos/debts"), [](const fakestore::Request&) {
        const Json row = {{"customer", {{"id", "c-b"}, {"name", "<b>x</b>"}}}, {"balance", 10}};
        return fakestore::Response::json(
            {{"data", Json::array({row})}, {"totals", {{"customers", 1}, {"total", 10}}}, {"currency", "SYP"}});
    });
    (void)root->push(new DebtsScreen);
    QWidget* row = debtorRow("<b>x</b>");
    ASSERT_NE(row, nullptr);
    for (QLabel* l : row->findChildren<QLabel*>())
        if (l->text().contains("<b>")) {
            EXPECT_EQ(l->textFormat(), Qt::PlainText) << l->objectName().toStdString();
        }
}

TEST_F(DebtBookTest, APaymentCarriesTheOpenShiftAndOneReferenceAcrossRetries) {
    harness::runTask(OfflineStore::cacheSession(Json{{"id", 77}, {"status", "open"}}));
    openStatement(t("أم خالد"));
    EXPECT_EQ(labelText("debtBalance"), Fmt::money(12500.0, "SYP"));
    click(visible("debtPay"));
    QWidget* sheet = top("paySheet");
    ASSERT_NE(sheet, nullptr);
    auto* amount = in<QLineEdit>(sheet, "payAmount");
    EXPECT_EQ(amount->text(), "12500");  // the whole balance, ready to lower

    amount->setText("12500.01");
    click(in(sheet, "debtSave"));
    ASSERT_TRUE(sawSnack(t("المبلغ أكبر من الدين الذي عليه")));
    amount->setText(t("خمسة آلاف"));
    click(in(sheet, "debtSave"));
    ASSERT_TRUE(sawSnack(t("اكتب المبلغ الذي دفعه")));
    EXPECT_TRUE(posts("/payments").empty());

    // The first answer is lost on the way; the retry goes with the same reference.
    auto tries = std::make_shared<std::atomic<int>>(0);
    server.on("POST", pos_test::api("/dashboard/pos/debts/[^/]+/payments"), [tries](const fakestore::Request&) {
        fakestore::Response r = fakestore::Response::json({{"balance", 7500}});
        r.drop = tries->fetch_add(1) == 0;
        return r;
    });
    amount->setText("5000");
    // The chosen method is marked, and only it: the chip looks chosen.
    auto* cash = in<QPushButton>(sheet, "method_cash");
    auto* card = in<QPushButton>(sheet, "method_card");
    click(card);
    EXPECT_TRUE(card->isChecked());
    EXPECT_FALSE(cash->isChecked());
    // Inside the top edge, away from the text: the chosen chip's fill, the other's plain one.
    const auto fill = [](QPushButton* chip) { return chip->grab().toImage().pixelColor(chip->width() / 2, 5); };
    EXPECT_NE(fill(card), fill(cash));
    QPointer<QWidget> open(sheet);
    click(in(sheet, "debtSave"));
    // Whether the app or the user tries again, it is the same payment.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !open || in<QWidget>(open, "debtSave")->isEnabled(); }, 8000));
    if (open) click(in(open, "debtSave"));
    ASSERT_TRUE(sawSnack(t("قُيّدت الدفعة ✓"), 8000));
    const std::vector<Json> sent = posts("/payments");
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
    for (const char* bad : {"12500.01", "0", "-5"}) {
        amount->setText(bad);
        click(in(sheet, "debtSave"));
        ASSERT_TRUE(sawSnack(t("المسامحة بين صفر والدين الذي عليه"))) << bad;
        snacks.clear();
    }
    amount->setText("12500");
    click(in(sheet, "debtSave"));
    click(in(sheet, "debtSave"));  // a double press sends once
    ASSERT_TRUE(QTest::qWaitFor([&] { return labelText("debtBalance") == Fmt::money(0.0, "SYP"); }, 5000));
    EXPECT_EQ(posts("/forgive").size(), 1u);
    EXPECT_EQ(visible("debtPay") != nullptr && visible("debtPay")->isVisible(), false);

    click(visible("debtOld"));
    QWidget* old = top("openingSheet");
    ASSERT_NE(old, nullptr);
    in<QLineEdit>(old, "openingAmount")->setText("3000");
    click(in(old, "debtSave"));
    ASSERT_TRUE(sawSnack(t("أُضيف الدين ✓")));
    const std::vector<Json> opened = posts("/opening");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0]["note"], "من الدفتر");
    EXPECT_FALSE(opened[0]["client_reference"].get<std::string>().empty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return labelText("debtBalance") == Fmt::money(3000.0, "SYP"); }, 5000));
}

TEST_F(DebtBookTest, AnOldDebtRetriedAfterALostAnswerKeepsItsReference) {
    openStatement(t("أم خالد"));
    auto tries = std::make_shared<std::atomic<int>>(0);
    server.on("POST", pos_test::api("/dashboard/pos/debts/opening"), [tries](const fakestore::Request& req) {
        const Json body = req.json();
        if (tries->fetch_add(1) == 0) return fakestore::Response::json({{"message", "Server Error"}}, 500);
        return fakestore::Response::json(
            {{"balance", 15500}, {"customer", {{"id", body.value("customer_id", "c-x")}, {"name", "x"}}}});
    });
    click(visible("debtOld"));
    QWidget* old = top("openingSheet");
    ASSERT_NE(old, nullptr);
    in<QLineEdit>(old, "openingAmount")->setText("3000");
    QPointer<QWidget> open(old);
    click(in(old, "debtSave"));
    // The store failed; the cashier presses again and it is the same debt.
    ASSERT_TRUE(QTest::qWaitFor([&] { return tries->load() == 1 && in<QWidget>(open, "debtSave")->isEnabled(); }, 8000));
    click(in(open, "debtSave"));
    ASSERT_TRUE(sawSnack(t("أُضيف الدين ✓"), 8000));
    const std::vector<Json> sent = posts("/opening");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_FALSE(sent[0]["client_reference"].get<std::string>().empty());
    EXPECT_EQ(sent[1]["client_reference"], sent[0]["client_reference"]);
}

// A forgiveness carries no reference the store could know it again by. When its answer is
// lost after the store recorded it, the owner reads that it may have counted, the sheet closes
// and the account shows the balance the store holds: one forgiveness per press, never two.
TEST_F(DebtBookTest, AForgivenessWhoseAnswerWasLostClosesItsSheetAndShowsTheStoresBalance) {
    openStatement(t("أم خالد"));
    double balance = 12500;
    size_t sent = 0;
    for (const harness::LostAnswer& way : harness::lostAnswers()) {
        SCOPED_TRACE(way.name);
        harness::loseAnswers(server, "POST", pos_test::api("/dashboard/pos/debts/[^/]+/forgive"), way);
        snacks.clear();
        click(visible("debtForgive"));
        QWidget* sheet = top("forgiveSheet");
        ASSERT_NE(sheet, nullptr);
        in<QLineEdit>(sheet, "forgiveAmount")->setText("1500");
        QPointer<QWidget> open(sheet);
        click(in(sheet, "debtSave"));
        ASSERT_TRUE(sawSnack(OutcomeUnknownError::kOutcomeUnknown, 8000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !open || !open->isVisible(); }, 8000));
        balance -= 1500;
        ASSERT_TRUE(QTest::qWaitFor([&] { return labelText("debtBalance") == Fmt::money(balance, "SYP"); }, 8000))
            << labelText("debtBalance").toStdString();
        EXPECT_EQ(posts("/forgive").size(), ++sent);
    }
    harness::saveScreenshot(window.get(), "debt-forgiveness-answer-lost");
}

// Amounts are read as the checkout reads them: Arabic-Indic digits, "٫" and "٬" included.
TEST_F(DebtBookTest, EverySheetTakesAmountsTypedInArabicDigits) {
    struct Case {
        const char* button;
        const char* sheet;
        const char* field;
        const char* typed;
        const char* path;
        double sent;
    };
    const Case cases[] = {
        {"debtPay", "paySheet", "payAmount", "٢٬٥٠٠٫٥", "/payments", 2500.5},
        {"debtForgive", "forgiveSheet", "forgiveAmount", "١٠٠٠", "/forgive", 1000},
        {"debtOld", "openingSheet", "openingAmount", " ٣٠٠٠٫٢٥ ", "/opening", 3000.25},
    };
    openStatement(t("أم خالد"));
    for (const Case& c : cases) {
        click(visible(c.button));
        QWidget* sheet = top(c.sheet);
        ASSERT_NE(sheet, nullptr) << c.sheet;
        type(in<QLineEdit>(sheet, c.field), t(c.typed));
        if (QString::fromLatin1(c.sheet) == "paySheet") {
            harness::drainEvents(50);
            harness::saveScreenshot(sheet, "debt-payment-arabic-digits");
        }
        QPointer<QWidget> open(sheet);
        click(in(sheet, "debtSave"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !open || !open->isVisible(); }, 5000)) << c.sheet;
        const std::vector<Json> sent = posts(c.path);
        ASSERT_EQ(sent.size(), 1u) << c.sheet;
        EXPECT_DOUBLE_EQ(sent[0]["amount"].get<double>(), c.sent) << c.sheet;
        harness::drainEvents(50);
    }
}

// The reminder opens WhatsApp with the server's own text; a debtor who owes nothing has
// nothing to pay, remind or forgive, while the owner can still enter an old debt.
TEST_F(DebtBookTest, ReminderOpensWhatsAppWithTheServersTextAndAClearedDebtOffersNoMoney) {
    openStatement(t("أبو سمير"));
    auto* remind = visible("debtRemind");
    ASSERT_NE(remind, nullptr);
    harness::saveScreenshot(window.get(), "debts-statement");
    fakes().urlLauncher->opened.clear();
    click(remind);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fakes().urlLauncher->opened.empty(); }, 3000));
    const QUrl link = fakes().urlLauncher->opened.front();
    EXPECT_EQ(link.scheme(), "https");
    EXPECT_TRUE(link.toString().contains("963933200000")) << link.toString().toStdString();
    EXPECT_TRUE(link.toString(QUrl::FullyDecoded).contains(t("نذكّرك بمبلغ 45000"))) << link.toString().toStdString();

    fakes().urlLauncher->answer = false;
    click(remind);
    EXPECT_TRUE(sawSnack(t("تعذّر فتح واتساب.")));
    fakes().urlLauncher->answer = true;

    // Forgiven in full, the debtor owes nothing.
    click(visible("debtForgive"));
    QWidget* sheet = top("forgiveSheet");
    ASSERT_NE(sheet, nullptr);
    in<QLineEdit>(sheet, "forgiveAmount")->setText("45000");
    click(in(sheet, "debtSave"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return labelText("debtBalance") == Fmt::money(0.0, "SYP"); }, 5000));
    // Nothing owed reads green; a debt reads amber.
    EXPECT_TRUE(window->findChild<QLabel*>("debtBalance")->styleSheet().contains(
        AppTheme::css(AppTheme::color(AppTheme::Tone::Success))));
    auto shown = [&](const char* name) {
        QWidget* w = window->findChild<QWidget*>(QString::fromLatin1(name));
        return w && w->isVisible();
    };
    EXPECT_FALSE(shown("debtPay"));
    EXPECT_FALSE(shown("debtRemind"));
    EXPECT_FALSE(shown("debtForgive"));
    EXPECT_TRUE(shown("debtOld"));
}

// The right edge of what a label draws, in window coordinates: where its text ends on the
// reading side of a right-to-left line.
int inkRight(QLabel* label) {
    const QImage image = label->grab().toImage();
    const QRgb background = image.pixel(0, 0);
    for (int x = image.width() - 1; x >= 0; --x)
        for (int y = 0; y < image.height(); ++y)
            if (image.pixel(x, y) != background) return label->mapTo(label->window(), QPoint(x, 0)).x();
    return -1;
}

// A phone number reads "+963…" left to right, plus first, inside the Arabic lines of the
// list and of the statement, and its text starts at the same edge as the name above it.
TEST_F(DebtBookTest, PhoneNumbersAreLeftToRightIslandsBesideTheName) {
    const QString island = QChar(0x2066) + QStringLiteral("+963933200000") + QChar(0x2069);
    openList();
    QWidget* row = debtorRow(t("أبو سمير"));
    ASSERT_NE(row, nullptr);
    QLabel* sub = nullptr;
    for (QLabel* l : row->findChildren<QLabel*>())
        if (l->text().contains(QStringLiteral("963933200000"))) sub = l;
    ASSERT_NE(sub, nullptr);
    EXPECT_TRUE(sub->text().startsWith(island + QStringLiteral(" · "))) << sub->text().toStdString();

    click(row);
    ASSERT_NE(visible("debtBalance"), nullptr);
    QLabel* phone = nullptr;
    for (QLabel* l : window->findChildren<QLabel*>())
        if (l->isVisible() && l->text().contains(QStringLiteral("963933200000"))) phone = l;
    ASSERT_NE(phone, nullptr);
    EXPECT_EQ(phone->text(), island);
    harness::saveScreenshot(window.get(), "debts-statement-phone");
    // Under the balance, not pushed to the far side of the card.
    auto* balance = window->findChild<QLabel*>("debtBalance");
    EXPECT_LE(std::abs(inkRight(phone) - inkRight(balance)), 6)
        << inkRight(phone) << " vs " << inkRight(balance);
}

// A cashier sees balances and takes payments, but never enters or forgives a debt, and the
// empty list does not point to a button it cannot see.
TEST_F(DebtBookTest, ACashierNeverSeesOldDebtOrForgiveness) {
    struct RoleBack {
        QString role = ApiClient::role;
        ~RoleBack() { ApiClient::role = role; }
    } roleBack;
    ApiClient::role = QStringLiteral("cashier");
    openStatement(t("أم خالد"));
    auto shown = [&](const char* name) {
        QWidget* w = window->findChild<QWidget*>(QString::fromLatin1(name));
        return w && w->isVisible();
    };
    EXPECT_TRUE(shown("debtPay"));
    EXPECT_FALSE(shown("debtOld"));
    EXPECT_FALSE(shown("debtForgive"));
    root->pop();
    EXPECT_FALSE(shown("debtsAddOld"));
    type(window->findChild<QLineEdit*>("debtsSearch"), "zzz");
    ASSERT_TRUE(QTest::qWaitFor([&] { return labelText("emptyMessage") == t("لم نعثر على أحد بهذا الاسم"); }, 5000));
    EXPECT_EQ(labelText("emptyHint"), t("عندما تبيع «على الحساب» من شاشة البيع، يظهر الزبون هنا مع ما عليه."));
}

// An old debt from the paper book for someone known only by a phone number.
TEST_F(DebtBookTest, AnOldDebtFromTheListWithOnlyAPhoneNumber) {
    openList();
    click(visible("debtsAddOld"));
    QWidget* sheet = top("openingSheet");
    ASSERT_NE(sheet, nullptr);
    in<QLineEdit>(sheet, "openingAmount")->setText("2500");
    click(in(sheet, "debtSave"));
    ASSERT_TRUE(sawSnack(t("اكتب اسم الزبون")));
    EXPECT_TRUE(posts("/opening").empty());

    auto* phoneField = in<QWidget>(sheet, "openingPhone");
    ASSERT_NE(phoneField, nullptr);
    auto* digits = phoneField->findChild<QLineEdit*>();
    ASSERT_NE(digits, nullptr);
    type(digits, "933445566");
    const size_t loaded = listLoads();
    click(in(sheet, "debtSave"));
    ASSERT_TRUE(sawSnack(t("أُضيف الدين ✓")));
    const std::vector<Json> sent = posts("/opening");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_FALSE(sent[0].contains("name"));
    EXPECT_EQ(sent[0]["phone"], "+963933445566");
    EXPECT_EQ(sent[0]["amount"], 2500);
    // The list reloads with the new debtor, named by the number, once.
    ASSERT_NE(debtorRow("+963933445566"), nullptr);
    EXPECT_EQ(labelText("debtsTotal"), Fmt::money(60000.0, "SYP"));
    harness::drainEvents(200);
    EXPECT_EQ(listLoads(), loaded + 1);
}

// The list is read again when a debtor's page closes: a payment taken there shows with one
// load, not one for its notice and one for the return, and a balance changed elsewhere while
// the page was open shows on return. F5 reads it again too.
TEST_F(DebtBookTest, TheListIsReadAgainWhenADebtorsPageClosesAndOnF5) {
    openList();
    ASSERT_EQ(balanceOf(t("أم خالد")), Fmt::money(12500.0, "SYP"));

    // A payment: its notice waits while the debtor's page is open, and the return loads once.
    size_t loaded = listLoads();
    click(debtorRow(t("أم خالد")));
    click(visible("debtPay"));
    QWidget* sheet = top("paySheet");
    ASSERT_NE(sheet, nullptr);
    in<QLineEdit>(sheet, "payAmount")->setText("5000");
    click(in(sheet, "debtSave"));
    ASSERT_TRUE(sawSnack(t("قُيّدت الدفعة ✓"), 8000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return labelText("debtBalance") == Fmt::money(7500.0, "SYP"); }, 5000));
    harness::drainEvents(200);
    EXPECT_EQ(listLoads(), loaded);
    root->pop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return balanceOf(t("أم خالد")) == Fmt::money(7500.0, "SYP"); }, 5000));
    EXPECT_EQ(labelText("debtsTotal"), Fmt::money(52500.0, "SYP"));
    harness::drainEvents(200);
    EXPECT_EQ(listLoads(), loaded + 1);

    // F5 asks again.
    loaded = listLoads();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), 3000));
    auto* search = window->findChild<QLineEdit*>("debtsSearch");
    search->setFocus();
    QTest::keyClick(search, Qt::Key_F5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return listLoads() == loaded + 1; }, 5000));

    // Only looked at, while the balance changed elsewhere: the return shows the new one.
    click(debtorRow(t("أم خالد")));
    ASSERT_NE(visible("debtBalance"), nullptr);
    server.on("GET", pos_test::api("/dashboard/pos/debts"), [](const fakestore::Request&) {
        const Json row = {{"customer", {{"id", "c-late"}, {"name", "Changed Elsewhere"}}}, {"balance", 700}};
        return fakestore::Response::json(
            {{"data", Json::array({row})}, {"totals", {{"customers", 1}, {"total", 700}}}, {"currency", "SYP"}});
    });
    root->pop();
    ASSERT_NE(debtorRow("Changed Elsewhere"), nullptr);
    EXPECT_EQ(labelText("debtsTotal"), Fmt::money(700.0, "SYP"));
}

// Without a network the list says the debt book needs the internet, and tries again.
TEST_F(DebtBookTest, WithoutANetworkTheListSaysItNeedsTheInternetAndRetries) {
    auto down = std::make_shared<std::atomic<bool>>(true);
    server.on("GET", pos_test::api("/dashboard/pos/debts"), [down](const fakestore::Request&) {
        const Json row = {{"customer", {{"id", "c-back"}, {"name", "Back Online"}}}, {"balance", 10}};
        fakestore::Response r = fakestore::Response::json(
            {{"data", Json::array({row})}, {"totals", {{"customers", 1}, {"total", 10}}}, {"currency", "SYP"}});
        r.drop = down->load();  // the connection closes with no answer, like a lost network
        return r;
    });
    (void)root->push(new DebtsScreen);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return labelText("errorMessage") == t("دفتر الدين يحتاج إلى إنترنت — حاول عندما يعود الاتصال."); }, 8000))
        << labelText("errorMessage").toStdString();
    EXPECT_EQ(labelText("debtsTotal"), Fmt::money(0.0, "SYP"));
    *down = false;
    click(visible("retryButton"));
    ASSERT_NE(debtorRow("Back Online"), nullptr);
    EXPECT_EQ(labelText("debtsCount"), t("زبون واحد"));
}

}  // namespace
