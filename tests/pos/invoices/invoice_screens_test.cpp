// The invoice list, the invoice sheet, returns and the correction against the seeded store:
// the store's own rules decide what is listed, returned and replaced.

#include <QAbstractButton>
#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <gtest/gtest.h>

#include "core/api_client.h"
#include "core/formatters.h"
#include "pos/counter_sheets/counter_fixture.h"
#include "pos/printing/text_util.h"
#include "screens/pos/correction_screen.h"
#include "screens/pos/invoice_list_screen.h"
#include "services/offline_store.h"
#include "support/harness.h"
#include "ui/app_sheet.h"
#include "widgets/status_chip.h"

namespace {

// Without the isolate marks around an invoice number.
QString bare(QString text) { return text.remove(QChar(0x2066)).remove(QChar(0x2069)); }

// Drives the invoice list, the invoice sheet, the return sheet and the correction screen end to
// end against the fixture's fake store. Sales are posted through the API first; the tests then
// click through the screens and check both what is shown and which request bodies reached the
// server. Helpers find visible widgets by object name, open an invoice's sheet from its list row,
// and count or parse the recorded POSTs. SetUp opens a shift as owner and removes the correction
// search delay; TearDown restores the static role and delay so later tests start the same way.
// Most steps wait with QTest::qWaitFor because loads and saves finish asynchronously.
class InvoiceScreensTest : public counter_test::CounterTest {
protected:
    void SetUp() override {
        counter_test::CounterTest::SetUp();
        // The role is static and decides which sheet buttons appear; each test begins as owner.
        ApiClient::role = QStringLiteral("owner");
        // A zero delay lets typing in the add-item search send its request at once instead of
        // after a pause.
        PosInvoiceEditScreen::setSearchDelayForTest(0);
        const Json shift = post("/dashboard/pos/sessions", {{"opening_balance", 0}});
        // The shift id goes into every sale body and is checked in the replace body.
        shiftId = shift["data"]["id"].get<std::string>();
    }
    void TearDown() override {
        // Restores 300, so the static delay does not leak into later tests.
        PosInvoiceEditScreen::setSearchDelayForTest(300);
        ApiClient::role = QStringLiteral("owner");
        counter_test::CounterTest::TearDown();
    }

    static Json post(const std::string& path, Json body) {
        // Runs the request to completion before returning the parsed answer; the body is moved
        // into the call.
        return harness::runTask(ApiClient::post(QString::fromStdString(path), std::move(body)));
    }
    // A sale in the open shift; `extra` adds or replaces keys of the body.
    Json sell(std::vector<std::pair<std::string, int>> lines, Json extra = Json::object()) {
        // Prices are fixed by variant: v1 1000, v2 1250, any other 1500. For {{"v1", 2}, {"v2",
        // 1}} the cash payment is 2000 + 1250 = 3250, so every sale is fully paid unless extra
        // says otherwise.
        Json items = Json::array();
        double total = 0;
        for (const auto& [id, qty] : lines) {
            const double price = id == "v1" ? 1000 : id == "v2" ? 1250 : 1500;
            items.push_back({{"variant_id", id}, {"quantity", qty}, {"unit_price", price}});
            total += price * qty;
        }
        Json body = {{"pos_session_id", shiftId}, {"items", items}, {"payments", Json::array({{{"method", "cash"}, {"amount", total}}})}};
        // Top-level keys of extra overwrite the body, so passing "payments": [] removes the cash
        // payment for an on-account sale.
        for (auto it = extra.begin(); it != extra.end(); ++it) body[it.key()] = it.value();
        return post("/dashboard/pos/transactions", body)["data"];
    }

    PosInvoicesScreen* openList() {
        auto* screen = new PosInvoicesScreen;
        (void)root->push(screen);
        // The push result is ignored; callers wait for the rows to appear instead.
        return screen;
    }
    // The visible invoice rows, by their number.
    QStringList rowNumbers() const {
        // Rows are matched by the "invoiceRow_" name prefix and counted only while visible, so
        // rows hidden by a search drop out.
        QStringList out;
        for (QWidget* w : window->findChildren<QWidget*>()) {
            if (!w->objectName().startsWith("invoiceRow_") || !w->isVisible()) continue;
            if (auto* n = w->findChild<QLabel*>("invoiceNumber")) out << bare(n->text());
        }
        return out;
    }
    bool rowsAre(int n) {
        // Polls for up to 5 s because pages load asynchronously.
        return QTest::qWaitFor([&] { return rowNumbers().size() == n; }, 5000);
    }
    // Returns the last visible match, or null when none shows within ms; a short ms is used to
    // assert that something is absent.
    QWidget* visibleNamed(const QString& name, int ms = 5000) {
        QWidget* found = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                // Reset on every poll so a widget that has since been hidden does not count.
                found = nullptr;
                for (QWidget* w : window->findChildren<QWidget*>(name))
                    if (w->isVisible()) found = w;
                return found != nullptr;
            },
            ms);
        return found;
    }
    QWidget* openSheet(const Json& sale) {
        const QString id = QString::fromStdString(sale["id"].get<std::string>());
        // The sale must already be visible in the list; otherwise null is returned and the
        // caller's assertion fails.
        QWidget* row = visibleNamed("invoiceRow_" + id);
        if (!row) return nullptr;
        QTest::mouseClick(row, Qt::LeftButton);
        QWidget* sheet = top("invoiceSheet");
        if (!sheet) return nullptr;
        (void)QTest::qWaitFor([&] { return in<QLabel>(sheet, "invoiceTitle") != nullptr; }, 5000);
        return sheet;
    }
    QStringList buttonsOf(QWidget* sheet) {
        QStringList out;
        // The names are tried in a fixed order, so the result equals an expected list only when
        // exactly those buttons exist, in that order.
        for (const char* name : {"invoicePrint", "invoiceCopy", "invoiceShare", "invoiceEdit", "invoiceReturn", "invoiceVoid"})
            if (in(sheet, name)) out << QString::fromLatin1(name);
        return out;
    }
    // The status pill's text; none when the status is shown any other way.
    QString statusOf(QWidget* sheet) {
        auto* chip = in<StatusChip>(sheet, "invoiceStatus");
        // An empty result means no pill; a completed invoice shows none.
        return chip ? chip->label() : QString();
    }
    Json tx(const Json& sale) {
        // Reads the invoice back from the store to check its state after screen actions.
        return harness::runTask(ApiClient::get(QStringLiteral("/dashboard/pos/transactions/") +
                                               QString::fromStdString(sale["id"].get<std::string>())))["data"];
    }
    size_t postsTo(const std::string& suffix) const {
        // Counts every matching POST since the test began, including attempts whose answers were
        // dropped.
        size_t n = 0;
        for (const auto& r : server.requests())
            if (r.method == "POST" && r.path.ends_with(suffix)) ++n;
        return n;
    }
    std::vector<Json> bodiesTo(const std::string& suffix) const {
        // Bodies are kept in the order they were sent, so back() is the latest attempt.
        std::vector<Json> out;
        for (const auto& r : server.requests())
            if (r.method == "POST" && r.path.ends_with(suffix)) out.push_back(Json::parse(r.body));
        return out;
    }

    std::string shiftId;
};

TEST_F(InvoiceScreensTest, ListsTodayOrAllPageByPageSearchesTheLoadedRowsAndNotesQueuedSales) {
    sell({{"v1", 1}}, {{"sold_at", "2024-01-02T10:00:00.000Z"}});  // an older day
    // Today's sales take numbers POS-000002 to POS-000022; the fifth of them (i == 4) carries the
    // only customer name, so it is POS-000006.
    for (int i = 0; i < 21; ++i) sell({{"v2", 1}}, {{"customer_name", i == 4 ? "Nour Saleh" : ""}});
    PendingOp op;
    op.type = QStringLiteral("sale");
    op.ref = QStringLiteral("ref-queued");
    op.createdAt = QStringLiteral("2026-01-01T00:00:00.000Z");
    // One sale is still waiting in the offline queue, which the list announces in a note with a
    // count of 1.
    ASSERT_TRUE(harness::runTask(OfflineStore::enqueue(op)));

    openList();
    // The first page holds 20 of the 21 sales made today.
    ASSERT_TRUE(rowsAre(20));
    QWidget* more = visibleNamed("invoicesMore");
    ASSERT_NE(more, nullptr);
    auto* note = qobject_cast<QLabel*>(visibleNamed("invoicesPending"));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(), t("هناك ") + Fmt::number(int64_t{1}) +
                                t(" عملية دون اتصال بانتظار المزامنة — تظهر هنا فور وصولها إلى الخادم."));
    harness::drainEvents(100);
    harness::saveScreenshot(window.get(), "invoices-list");

    QTest::mouseClick(more, Qt::LeftButton);
    ASSERT_TRUE(rowsAre(21));
    EXPECT_EQ(visibleNamed("invoicesMore", 200), nullptr);  // the last page of today
    EXPECT_FALSE(rowNumbers().contains("POS-000001"));      // sold on another day

    // Lower-case, any part of the number; the customer's name the same way. The list cannot
    // grow while a search narrows it.
    auto* search = window->findChild<QLineEdit*>("invoicesSearch");
    // Lower-case "pos-00001" matches POS-000010 to POS-000019, which gives 10 rows; POS-000001
    // would match too, but it is not loaded.
    search->setText("pos-00001");
    ASSERT_TRUE(rowsAre(10));
    search->setText("nour");
    ASSERT_TRUE(rowsAre(1));
    EXPECT_EQ(rowNumbers().front(), "POS-000006");
    // A search of only spaces counts as empty and shows every loaded row again.
    search->setText("   ");
    ASSERT_TRUE(rowsAre(21));

    search->clear();
    QTest::mouseClick(window->findChild<QPushButton*>("invoicesAll"), Qt::LeftButton);
    ASSERT_TRUE(rowsAre(20));  // page 1 again, of every day
    ASSERT_NE(visibleNamed("invoicesMore"), nullptr);
    QTest::mouseClick(visibleNamed("invoicesMore"), Qt::LeftButton);
    // Two pages of every day hold all 22 sales.
    ASSERT_TRUE(rowsAre(22));
    EXPECT_TRUE(rowNumbers().contains("POS-000001"));
    search->setText("zzz");
    ASSERT_TRUE(rowsAre(0));
    auto* empty = qobject_cast<QLabel*>(visibleNamed("invoicesEmpty"));
    ASSERT_NE(empty, nullptr);
    // No match shows the empty-state label rather than an empty list.
    EXPECT_EQ(empty->text(), t("لا توجد فاتورة بهذا الرقم."));
}

TEST_F(InvoiceScreensTest, AnOlderListAnswerNeverReplacesANewerOne) {
    sell({{"v1", 1}}, {{"sold_at", "2024-01-02T10:00:00.000Z"}});
    sell({{"v1", 1}});
    openList();
    ASSERT_TRUE(rowsAre(1));
    // "الكل" answers late, after "اليوم" pressed right after it.
    auto calls = std::make_shared<std::atomic<int>>(0);
    // The handler replaces the store's list endpoint and answers "all" requests 300 ms late, so
    // they arrive after the "today" answer.
    server.on("GET", pos_test::api("/dashboard/pos/transactions"), [calls](const fakestore::Request& req) {
        ++*calls;
        // A request without today=1 counts as the "all" filter.
        const bool all = req.param("today") != "1";
        Json row = {{"id", all ? "tx-late" : "tx-fresh"}, {"transaction_number", all ? "LATE" : "FRESH"}, {"total", 1}};
        fakestore::Response r = fakestore::Response::json({{"data", Json::array({row})}, {"current_page", 1}, {"last_page", 1}});
        if (all) r.delayMs = 300;
        return r;
    });
    QTest::mouseClick(window->findChild<QPushButton*>("invoicesAll"), Qt::LeftButton);
    QTest::mouseClick(window->findChild<QPushButton*>("invoicesToday"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowNumbers() == QStringList{"FRESH"}; }, 5000));
    // Both requests must have been sent; otherwise the late answer never had a chance to overwrite
    // the rows.
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls->load() >= 2; }, 1000));
    QTest::qWait(500);  // the late answer has arrived by now
    EXPECT_EQ(rowNumbers(), QStringList{"FRESH"});
}

// A first page that fails says one fixed thing, whatever the server said, and its retry
// lists the rows once the store answers again.
TEST_F(InvoiceScreensTest, AFailedFirstPageSaysSoAndItsRetryListsTheRows) {
    sell({{"v1", 1}});
    // Shared with the handler: while true it answers 500 with a server message, and afterwards one
    // row whose total is a string.
    auto failing = std::make_shared<std::atomic<bool>>(true);
    server.on("GET", pos_test::api("/dashboard/pos/transactions"), [failing](const fakestore::Request&) {
        if (*failing) return fakestore::Response::json(Json{{"message", "Internal Server Error"}}, 500);
        Json row = {{"id", "tx-1"}, {"transaction_number", "POS-000001"}, {"total", "1500.5"}};
        return fakestore::Response::json({{"data", Json::array({row})}, {"current_page", 1}, {"last_page", 1}});
    });
    openList();
    QWidget* error = visibleNamed("invoicesError");
    ASSERT_NE(error, nullptr);
    QStringList texts;
    // Only visible labels are collected, since hidden ones are not what the user reads.
    for (QLabel* l : error->findChildren<QLabel*>())
        if (l->isVisible()) texts << l->text();
    EXPECT_TRUE(texts.contains(t("تعذّر تحميل الفواتير — تأكّد من الإنترنت."))) << texts.join('|').toStdString();
    // The server's own error text is never shown.
    EXPECT_FALSE(texts.join(' ').contains("Internal")) << texts.join('|').toStdString();
    *failing = false;
    QPushButton* retry = nullptr;
    for (QPushButton* b : error->findChildren<QPushButton*>())
        if (b->isVisible()) retry = b;
    ASSERT_NE(retry, nullptr);
    QTest::mouseClick(retry, Qt::LeftButton);
    ASSERT_TRUE(rowsAre(1));
    // The string "1500.5" is parsed as a number and formatted with no currency, since the row
    // carries none.
    EXPECT_EQ(window->findChild<QLabel*>("invoiceAmount")->text(), Fmt::money(1500.5, QString()));
}

// F5 and the app bar's refresh load the list again, as on every other list.
TEST_F(InvoiceScreensTest, F5AndTheRefreshActionLoadTheListAgain) {
    sell({{"v1", 1}});
    PosInvoicesScreen* screen = openList();
    ASSERT_TRUE(rowsAre(1));
    sell({{"v2", 1}});
    // The window must be active for the F5 key press to be delivered.
    window->activateWindow();
    (void)QTest::qWaitForWindowActive(window.get(), 2000);
    auto* search = window->findChild<QLineEdit*>("invoicesSearch");
    search->setFocus();
    // F5 pressed while the search field has focus still reloads the list.
    QTest::keyClick(search, Qt::Key_F5);
    ASSERT_TRUE(rowsAre(2));
    sell({{"v3", 1}});
    QWidget* refresh = screen->findChild<QWidget*>("pageRefresh");
    ASSERT_NE(refresh, nullptr);
    QTest::mouseClick(refresh, Qt::LeftButton);
    ASSERT_TRUE(rowsAre(3));
}

TEST_F(InvoiceScreensTest, TheSheetOffersWhatTheStatusAndTheRoleAllow) {
    // Three states are seeded: completed, voided, and partly returned (1 of 3 pieces).
    const Json completed = sell({{"v1", 2}});
    const Json voided = sell({{"v1", 1}});
    post("/dashboard/pos/transactions/" + voided["id"].get<std::string>() + "/void", Json::object());
    const Json partial = sell({{"v1", 3}});
    post("/dashboard/pos/transactions/" + partial["id"].get<std::string>() + "/return",
         {{"refund_method", "cash"}, {"items", Json::array({{{"transaction_item_id", partial["items"][0]["id"]}, {"quantity", 1}}})}});
    const QStringList all{"invoicePrint", "invoiceCopy", "invoiceShare"};
    struct Case {
        const char* role;
        Json sale;
        QStringList buttons;
        QString status;
    };
    // Editing needs owner or admin; a cashier can still return and void. A partial return leaves
    // only further returns, and a voided invoice only print, copy and share.
    const Case cases[] = {
        {"owner", completed, all + QStringList{"invoiceEdit", "invoiceReturn", "invoiceVoid"}, QString()},
        {"admin", completed, all + QStringList{"invoiceEdit", "invoiceReturn", "invoiceVoid"}, QString()},
        {"cashier", completed, all + QStringList{"invoiceReturn", "invoiceVoid"}, QString()},
        {"owner", partial, all + QStringList{"invoiceReturn"}, t("مُعادة جزئيًا")},
        {"owner", voided, all, t("ملغاة")},
    };
    for (const Case& c : cases) {
        ApiClient::role = QString::fromLatin1(c.role);
        PosInvoicesScreen* list = openList();
        QWidget* sheet = openSheet(c.sale);
        ASSERT_NE(sheet, nullptr) << c.role;
        EXPECT_EQ(buttonsOf(sheet), c.buttons) << c.role << " " << c.sale["status"].get<std::string>();
        EXPECT_EQ(statusOf(sheet), c.status) << c.role;
        // Json equality picks out the partial-return case.
        if (c.sale == partial) {
            // The earlier return is listed under the amounts.
            EXPECT_NE(in(sheet, "invoiceReturnRow"), nullptr);
            harness::drainEvents(300);
            harness::saveScreenshot(sheet, "invoice-sheet-partial");
        }
        // Closing the sheet and popping the list lets the next case start fresh under its own
        // role.
        app_sheet::close(sheet);
        harness::drainEvents(30);
        root->pop();
        ASSERT_TRUE(QTest::qWaitFor([&] { return root->currentPage() != list; }, 3000));
    }
}

TEST_F(InvoiceScreensTest, PrintCopyAndShareGoThroughThePlatform) {
    const Json sale = sell({{"v1", 2}}, {{"customer_name", "Nour Saleh"}});
    openList();
    QWidget* sheet = openSheet(sale);
    ASSERT_NE(sheet, nullptr);
    harness::drainEvents(300);
    harness::saveScreenshot(sheet, "invoice-sheet");
    click(in(sheet, "invoicePrint"));
    ASSERT_TRUE(sawSnack(t("أُرسلت إلى الطابعة ✓")));
    // The fake printer records jobs, so exactly one job proves a single print.
    ASSERT_EQ(fakes().printers->jobs.size(), 1u);
    EXPECT_EQ(fakes().printers->jobs[0].name, t("فاتورة ") + QString::fromStdString(sale["transaction_number"].get<std::string>()));
    click(in(sheet, "invoiceCopy"));
    ASSERT_TRUE(sawSnack(t("نُسخت الفاتورة")));
    EXPECT_TRUE(fakes().clipboard->value.contains("Nour Saleh"));
    click(in(sheet, "invoiceShare"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return fakes().share->texts.size() == 1; }, 3000));
    // Sharing sends the same text that copying put on the clipboard.
    EXPECT_EQ(fakes().share->texts[0], fakes().clipboard->value);
}

TEST_F(InvoiceScreensTest, AVoidSendsItsReasonOnceAndTheSheetAndListFollowTheServer) {
    const Json sale = sell({{"v1", 2}});
    // Stock of v1 after the sale, to check that the void puts both pieces back.
    const int64_t before = fakestore::pos::stockOf(store->state(), "demo", "v1");
    openList();
    QWidget* sheet = openSheet(sale);
    ASSERT_NE(sheet, nullptr);

    click(in(sheet, "invoiceVoid"));
    QWidget* dialog = top("voidDialog");
    ASSERT_NE(dialog, nullptr);
    // "رجوع" sends nothing.
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
        if (b->text() == t("رجوع")) click(b);
    // The void button is enabled again only after the dialog is dismissed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return in<QPushButton>(sheet, "invoiceVoid")->isEnabled(); }, 3000));
    EXPECT_EQ(postsTo("/void"), 0u);
    // Counts void dialogs that are shown, to catch a second dialog stacked on the first.
    const auto shownDialogs = [&] {
        int n = 0;
        for (QWidget* w : window->findChildren<QWidget*>("voidDialog")) n += w->isVisible() ? 1 : 0;
        return n;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownDialogs() == 0; }, 3000));

    click(in(sheet, "invoiceVoid"));
    click(in(sheet, "invoiceVoid"));  // the second press opens no second dialog
    dialog = top("voidDialog");
    ASSERT_NE(dialog, nullptr);
    harness::drainEvents(50);
    EXPECT_EQ(shownDialogs(), 1);
    // The padded reason must arrive trimmed.
    type(in<QLineEdit>(dialog, "voidReason"), t("  خطأ في الكمية "));
    click(in(dialog, "voidConfirm"));
    ASSERT_TRUE(sawSnack(t("أُلغيت الفاتورة وعادت البضاعة")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return statusOf(sheet) == t("ملغاة"); }, 5000));
    EXPECT_EQ(buttonsOf(sheet), (QStringList{"invoicePrint", "invoiceCopy", "invoiceShare"}));
    const std::vector<Json> voids = bodiesTo("/void");
    ASSERT_EQ(voids.size(), 1u);
    EXPECT_EQ(voids[0]["reason"], "خطأ في الكمية");
    // The void returns the 2 pieces sold to stock.
    EXPECT_EQ(fakestore::pos::stockOf(store->state(), "demo", "v1"), before + 2);
    // The list behind reloaded on its own.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        QWidget* row = window->findChild<QWidget*>("invoiceRow_" + QString::fromStdString(sale["id"].get<std::string>()));
        auto* s = row ? row->findChild<QLabel*>("invoiceRowStatus") : nullptr;
        return s && s->text() == t("ملغاة");
    }, 5000));
}

TEST_F(InvoiceScreensTest, ReturnsOfferTheRefundMethodsTheInvoiceAllows) {
    struct Case {
        Json extra;
        QStringList chips;
        const char* selected;
    };
    // No customer offers cash and card; a customer adds store credit; an on-account sale with no
    // payments puts on-account first and selects it.
    const Case cases[] = {
        {Json::object(), {"refund_cash", "refund_card"}, "refund_cash"},
        {{{"customer_id", "c-9"}, {"customer_name", "Nour Saleh"}}, {"refund_cash", "refund_card", "refund_store_credit"}, "refund_cash"},
        {{{"on_account", {{"customer_id", "c-9"}, {"name", "Nour Saleh"}}}, {"payments", Json::array()}},
         {"refund_on_account", "refund_cash", "refund_card", "refund_store_credit"},
         "refund_on_account"},
    };
    for (const Case& c : cases) {
        // A copy, because sell takes its extra by value and the case is const.
        Json extra = c.extra;
        // The seeded sale keeps a plain customer id only with a debt; give it one directly.
        const Json sale = sell({{"v1", 1}}, extra);
        PosInvoicesScreen* list = openList();
        QWidget* sheet = openSheet(sale);
        ASSERT_NE(sheet, nullptr);
        click(in(sheet, "invoiceReturn"));
        QWidget* ret = top("returnSheet");
        ASSERT_NE(ret, nullptr);
        QStringList chips;
        QString selected;
        for (QPushButton* b : ret->findChildren<QPushButton*>()) {
            if (!b->objectName().startsWith("refund_")) continue;
            chips << b->objectName();
            if (b->isChecked()) selected = b->objectName();
        }
        EXPECT_EQ(chips, c.chips) << c.extra.dump();
        EXPECT_EQ(selected, QString::fromLatin1(c.selected)) << c.extra.dump();
        app_sheet::close(ret);
        harness::drainEvents(30);
        app_sheet::close(sheet);
        harness::drainEvents(30);
        root->pop();
        ASSERT_TRUE(QTest::qWaitFor([&] { return root->currentPage() != list; }, 3000));
    }
    EXPECT_EQ(postsTo("/return"), 0u);  // dismissed sheets send nothing
}

TEST_F(InvoiceScreensTest, OneOfThreePiecesComesBackOnTheShelfOrNotAndAFailedReturnKeepsTheChoices) {
    const Json sale = sell({{"v1", 3}});
    const int64_t shelf = fakestore::pos::stockOf(store->state(), "demo", "v1");
    openList();
    QWidget* sheet = openSheet(sale);
    ASSERT_NE(sheet, nullptr);

    // First: the network is down; the sheet stays with its choice.
    click(in(sheet, "invoiceReturn"));
    QWidget* ret = top("returnSheet");
    ASSERT_NE(ret, nullptr);
    auto* send = in<QPushButton>(ret, "returnConfirm");
    // Sending stays disabled until at least one piece is chosen.
    EXPECT_FALSE(send->isEnabled());
    EXPECT_EQ(send->text(), t("اختر القطع المرتجعة"));
    click(in(ret, "returnPlus"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return send->isEnabled(); }, 2000));
    EXPECT_EQ(send->text(), t("سجّل المرتجع (") + Fmt::number(int64_t{1}) + t(" قطعة)"));
    harness::drainEvents(300);
    harness::saveScreenshot(ret, "return-sheet");
    // Network off, so the first attempts fail without reaching the store.
    network(false);
    click(send);
    click(send);  // a double press sends once
    // The button is enabled again, with a message shown, once the failure is handled.
    ASSERT_TRUE(QTest::qWaitFor([&] { return send->isEnabled() && !snacks.empty(); }, 8000));
    EXPECT_NE(top("returnSheet"), nullptr);
    EXPECT_EQ(in<QLabel>(ret, "returnQty")->text(), Fmt::number(int64_t{1}));
    // Attempts made while offline, which may be more than zero, because they are counted as sent.
    const size_t failed = postsTo("/return");

    // Then it goes through, without going back on the shelf (a damaged piece).
    network(true);
    EXPECT_FALSE(tx(sale).contains("returns"));  // dropped before the store handled it
    auto* restock = in<QCheckBox>(ret, "returnRestock");
    ASSERT_NE(restock, nullptr);
    // Restocking is on by default; unticking it marks the piece as not going back on the shelf.
    EXPECT_TRUE(restock->isChecked());
    click(restock);
    click(send);
    const QString currency = QStringLiteral("SYP");
    // The refund is one v1 piece at 1000.
    ASSERT_TRUE(sawSnack(t("سُجّل المرتجع — أُعيد للزبون ") + Fmt::money(1000.0, currency), 8000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return statusOf(sheet) == t("مُعادة جزئيًا"); }, 5000));
    std::vector<Json> sent = bodiesTo("/return");
    ASSERT_EQ(sent.size(), failed + 1);
    EXPECT_EQ(sent.back()["refund_method"], "cash");
    EXPECT_EQ(sent.back()["items"][0]["quantity"], 1);
    EXPECT_EQ(sent.back()["items"][0]["restock"], false);
    ASSERT_EQ(tx(sale)["returns"].size(), 1u);
    // Stock is unchanged because restock was false.
    EXPECT_EQ(fakestore::pos::stockOf(store->state(), "demo", "v1"), shelf);

    // A second return: 2 left; this one goes back on the shelf, on the card.
    click(in(sheet, "invoiceReturn"));
    ret = top("returnSheet");
    ASSERT_NE(ret, nullptr);
    // After 1 of 3 came back, 2 remain to return.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        auto* left = in<QLabel>(ret, "returnLeft");
        return left && left->text() == t("المتبقي للإرجاع: ") + Fmt::number(int64_t{2});
    }, 2000));
    click(in(ret, "returnPlus"));
    harness::drainEvents(10);
    click(in(ret, "refund_card"));
    click(in(ret, "returnConfirm"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bodiesTo("/return").size() == failed + 2; }, 5000));
    sent = bodiesTo("/return");
    EXPECT_EQ(sent.back()["refund_method"], "card");
    EXPECT_EQ(sent.back()["items"][0]["restock"], true);
    // This time restock is true, so the shelf gains one piece.
    ASSERT_TRUE(QTest::qWaitFor([&] { return fakestore::pos::stockOf(store->state(), "demo", "v1") == shelf + 1; }, 5000));
}

TEST_F(InvoiceScreensTest, TwoSizesOfOneProductStayApartAndAReturnShowsWhatCameBackAndTheNet) {
    // Two sizes of one water.
    fakestore::pos::nameVariant(store->state(), "demo", "v1", "مياه معدنية", "1.5 لتر");
    fakestore::pos::nameVariant(store->state(), "demo", "v2", "مياه معدنية", "0.5 لتر");
    const Json sale = sell({{"v1", 2}, {"v2", 1}});
    ASSERT_EQ(sale["items"][0]["variant_name"], "1.5 لتر");  // the store names the variant sold
    openList();
    QWidget* sheet = openSheet(sale);
    ASSERT_NE(sheet, nullptr);
    auto texts = [](QWidget* in, const char* name = nullptr) {
        QStringList out;
        if (!in) return out;
        for (QLabel* l : in->findChildren<QLabel*>(name ? QString::fromLatin1(name) : QString()))
            if (l->isVisibleTo(in)) out << l->text();  // rows of an earlier fill are hidden on their way out
        return out;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return texts(sheet).contains(t("مياه معدنية — 1.5 لتر")); }, 5000));
    EXPECT_TRUE(texts(sheet).contains(t("مياه معدنية — 0.5 لتر")));

    // The return sheet tells the two lines apart too.
    click(in(sheet, "invoiceReturn"));
    QWidget* ret = top("returnSheet");
    ASSERT_NE(ret, nullptr);
    EXPECT_EQ(texts(ret, "returnName"), (QStringList{t("مياه معدنية — 1.5 لتر"), t("مياه معدنية — 0.5 لتر")}));
    // Lines are found by the sale item's id, so the first size is picked even though both names
    // share a product.
    auto* firstLine = ret->findChild<QWidget*>("returnLine_" + QString::fromStdString(sale["items"][0]["id"].get<std::string>()));
    ASSERT_NE(firstLine, nullptr);
    click(in(firstLine, "returnPlus"));
    harness::drainEvents(10);
    click(in(ret, "returnConfirm"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return statusOf(sheet) == t("مُعادة جزئيًا"); }, 8000));

    // The sheet and its copy say which piece came back, the refund and what the sale now comes to.
    const Json stored = tx(sale);
    // Refund and net come from the store's own numbers, so the screen must agree with the server.
    const double refund = stored["returns"][0]["total"].get<double>();
    const double net = stored["total"].get<double>() - refund;
    ASSERT_TRUE(QTest::qWaitFor([&] { return in<QWidget>(sheet, "invoiceNetTotal") != nullptr; }, 5000));
    // Only the returned piece is listed, with its size and a count of 1.
    EXPECT_EQ(texts(sheet, "invoiceReturnedLine"), QStringList{t("↩ مياه معدنية — 1.5 لتر ×1")});
    EXPECT_TRUE(texts(in<QWidget>(sheet, "invoiceReturnRow")).contains(t("- ") + Fmt::money(refund, "SYP")));
    EXPECT_TRUE(texts(in<QWidget>(sheet, "invoiceNetTotal")).contains(Fmt::money(net, "SYP")));
    click(in(sheet, "invoiceCopy"));
    ASSERT_TRUE(sawSnack(t("نُسخت الفاتورة")));
    const QStringList copy = fakes().clipboard->value.split('\n');
    EXPECT_TRUE(copy.contains(t("  ↩ مياه معدنية — 1.5 لتر ×1"))) << fakes().clipboard->value.toStdString();
    EXPECT_TRUE(copy.contains(t("الصافي بعد المرتجع: ") + Fmt::money(net, "SYP"))) << fakes().clipboard->value.toStdString();
    harness::drainEvents(300);
    harness::saveScreenshot(sheet, "invoice-sheet-after-return");
}

TEST_F(InvoiceScreensTest, ACorrectionAddsRemovesDiscountsAndPutsPartOnTheDebtThenTheSheetShowsTheNewInvoice) {
    // Sold as two v1 and one v2, paid in cash; the invoice number is POS-000001.
    const Json sale = sell({{"v1", 2}, {"v2", 1}});  // 3250 in cash
    openList();
    QWidget* sheet = openSheet(sale);
    ASSERT_NE(sheet, nullptr);
    click(in(sheet, "invoiceEdit"));
    QWidget* edit = visibleNamed("posInvoiceEditScreen");
    ASSERT_NE(edit, nullptr);

    // An item through the online search: one character asks nothing, two do.
    click(in(edit, "editAdd"));
    QWidget* add = top("posAddSheet");
    ASSERT_NE(add, nullptr);
    // A single character sends nothing and shows a hint instead.
    type(in<QLineEdit>(add, "addSearch"), "3");
    harness::drainEvents(50);
    EXPECT_EQ(qobject_cast<QLabel*>(in(add, "addHint"))->text(), t("اكتب حرفين أو أكثر"));
    type(in<QLineEdit>(add, "addSearch"), t("منتج 3"));
    QWidget* result = nullptr;
    // Two characters or more search the store; v3 is then added as a third line.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (result = in(add, "addResult_v3")) != nullptr && result->isVisible(); }, 5000));
    click(result);
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit->findChildren<QWidget*>(QRegularExpression("^editLine_")).size() == 3; }, 3000));

    // The second line (v2) goes; the discount and the payment change.
    QWidget* second = in(edit, "editLine_1");
    click(in(second, "editDelete"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit->findChildren<QWidget*>(QRegularExpression("^editLine_")).size() == 2; }, 3000));
    type(in<QLineEdit>(edit, "editDiscount"), "500");  // 2000 + 1500 - 500 = 3000
    click(in(edit, "editMethod_account"));
    ASSERT_NE(visibleNamed("debtorPicker"), nullptr);
    type(in<QLineEdit>(edit, "editPaidNow"), "1000");
    auto* note = qobject_cast<QLabel*>(visibleNamed("editNote"));
    ASSERT_NE(note, nullptr);
    // With 3000 due and 1000 paid now, 2000 is left on the debt.
    EXPECT_EQ(note->text(), t("يبقى عليه ") + Fmt::money(2000.0, "SYP"));

    // Nobody to owe it yet.
    click(in(edit, "editSave"));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        auto* e = qobject_cast<QLabel*>(visibleNamed("editError", 100));
        return e && e->text() == t("اختر الزبون أو اكتب اسمه — يجب أن يكون الدين على شخص.");
    }, 3000));
    type(in<QLineEdit>(edit, "debtorName"), t("سامر"));
    harness::drainEvents(100);
    harness::saveScreenshot(window.get(), "invoice-correction");
    click(in(edit, "editSave"));
    // Exactly one replace request once the debtor is named.
    ASSERT_TRUE(QTest::qWaitFor([&] { return postsTo("/replace") == 1; }, 5000));
    const Json body = bodiesTo("/replace")[0];
    EXPECT_EQ(body["pos_session_id"], shiftId);
    EXPECT_EQ(body["discount_amount"], 500.0);
    EXPECT_EQ(body["items"].size(), 2u);
    EXPECT_EQ(body["items"][1]["variant_id"], "v3");
    EXPECT_EQ(body["on_account"]["name"], "سامر");
    // The amount paid now goes out as a single cash payment.
    EXPECT_EQ(body["payments"].dump(), Json::parse(R"([{"method": "cash", "amount": 1000.0}])").dump());

    // The sheet switches to the corrected invoice.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        auto* title = in<QLabel>(sheet, "invoiceTitle");
        return title && title->isVisible() && !bare(title->text()).endsWith(QString::fromStdString(sale["transaction_number"].get<std::string>()));
    }, 8000));
    // The old invoice is voided by the replacement.
    EXPECT_EQ(tx(sale)["status"], "voided");
    // The replacement takes the next number, POS-000002.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sawSnack(t("عُدّلت الفاتورة — الجديدة POS-000002")); }, 3000));
    EXPECT_EQ(bare(in<QLabel>(sheet, "invoiceTitle")->text()), t("فاتورة POS-000002"));
    // A corrected invoice was never returned: it may be corrected again.
    EXPECT_NE(in(sheet, "invoiceEdit"), nullptr);
}

TEST_F(InvoiceScreensTest, WithoutAnOpenShiftNothingIsReplacedAndRetriesKeepOneReference) {
    const Json sale = sell({{"v1", 2}});
    // Closing the only shift leaves no open shift to record the corrected invoice in.
    post("/dashboard/pos/sessions/" + shiftId + "/close", {{"actual_closing", 0}});
    openList();
    QWidget* sheet = openSheet(sale);
    ASSERT_NE(sheet, nullptr);
    click(in(sheet, "invoiceEdit"));
    QWidget* edit = visibleNamed("posInvoiceEditScreen");
    ASSERT_NE(edit, nullptr);
    // Takes the line from 2 down to 1, so there is a change to save.
    click(in(edit, "editMinus"));
    click(in(edit, "editSave"));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        auto* e = qobject_cast<QLabel*>(visibleNamed("editError", 100));
        return e && e->text() == t("افتح شفتًا أولًا — تُسجَّل الفاتورة المصحّحة في الشفت المفتوح.");
    }, 5000));
    // The missing shift is caught without a request being sent.
    EXPECT_EQ(postsTo("/replace"), 0u);

    // A shift again; the answers are lost until the line comes back, and every try is the
    // same correction.
    post("/dashboard/pos/sessions", {{"opening_balance", 0}});
    auto lost = std::make_shared<std::atomic<bool>>(true);
    // While lost is true the handler drops each reply, so the screen sees a network failure even
    // though the request was received.
    server.on("POST", pos_test::api("/dashboard/pos/transactions/[^/]+/replace"), [lost](const fakestore::Request&) {
        fakestore::Response r = fakestore::Response::json({{"data", {{"id", "tx-fixed"}}}, {"message", "عُدّلت"}}, 201);
        r.drop = lost->load();
        return r;
    });
    click(in(edit, "editSave"));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        auto* e = qobject_cast<QLabel*>(visibleNamed("editError", 100));
        return e && e->text() == t("التعديل يحتاج إلى إنترنت — حاول عندما يعود الاتصال.");
    }, 8000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return in<QPushButton>(edit, "editSave")->isEnabled(); }, 3000));
    EXPECT_EQ(in<QLabel>(edit, "editQty")->text(), Fmt::number(int64_t{1}));  // the lines stay as they were
    // Attempts made while replies were dropped; the successful save must add at least one more.
    const size_t tries = postsTo("/replace");
    lost->store(false);
    click(in(edit, "editSave"));
    ASSERT_TRUE(sawSnack(t("عُدّلت"), 8000));
    const std::vector<Json> sent = bodiesTo("/replace");
    ASSERT_GT(sent.size(), tries);
    // Every attempt, lost or not, carries the same client_reference and the same quantity of 1, so
    // repeats send the same correction.
    for (const Json& b : sent) {
        EXPECT_EQ(b["client_reference"], sent[0]["client_reference"]);
        EXPECT_EQ(b["items"][0]["quantity"], 1);
    }
}

TEST_F(InvoiceScreensTest, ADoublePressOnTheCorrectionsSaveSendsOneRequest) {
    const Json sale = sell({{"v1", 2}});
    openList();
    QWidget* sheet = openSheet(sale);
    ASSERT_NE(sheet, nullptr);
    click(in(sheet, "invoiceEdit"));
    QWidget* edit = visibleNamed("posInvoiceEditScreen");
    ASSERT_NE(edit, nullptr);
    server.on("POST", pos_test::api("/dashboard/pos/transactions/[^/]+/replace"), [](const fakestore::Request&) {
        fakestore::Response r = fakestore::Response::json({{"data", {{"id", "tx-fixed"}}}, {"message", "عُدّلت"}}, 201);
        // A 200 ms delay keeps the first request open while the second press lands.
        r.delayMs = 200;
        return r;
    });
    click(in(edit, "editMinus"));
    click(in(edit, "editSave"));
    click(in(edit, "editSave"));
    ASSERT_TRUE(sawSnack(t("عُدّلت"), 8000));
    harness::drainEvents(300);
    EXPECT_EQ(postsTo("/replace"), 1u);
}

TEST_F(InvoiceScreensTest, TheAddItemSearchKeepsTheNewestAnswerAndTheShelfDecidesWhatIsAdded) {
    const Json sale = sell({{"v1", 1}});
    openList();
    QWidget* sheet = openSheet(sale);
    ASSERT_NE(sheet, nullptr);
    click(in(sheet, "invoiceEdit"));
    QWidget* edit = visibleNamed("posInvoiceEditScreen");
    ASSERT_NE(edit, nullptr);
    // "old" answers late, after "new"; "gone" is a product with nothing on the shelf.
    server.on("GET", pos_test::api("/dashboard/pos/products/search"), [](const fakestore::Request& req) {
        const std::string q = req.param("q");
        Json row = pos_test::row(q == "old" ? "v-old" : "v-new", q == "old" ? "Late" : "Fresh", "", "", q == "old" ? 5 : 2);
        row["price"] = 300;
        Json gone = pos_test::row("v-gone", "Gone", "", "", 0);
        fakestore::Response r = fakestore::Response::json({{"data", Json::array({row, gone})}});
        if (q == "old") r.delayMs = 300;
        return r;
    });
    // For "new" it first types " old ", then "new  ", so the slower old answer arrives after the
    // new one.
    const auto addVia = [&](const char* query, const QString& pick) {
        click(in(edit, "editAdd"));
        QWidget* add = top("posAddSheet");
        ASSERT_NE(add, nullptr);
        auto* field = in<QLineEdit>(add, "addSearch");
        if (QString::fromLatin1(query) == "new") {
            field->setText(" old ");
            QTest::qWait(20);  // the first search is on its way
        }
        field->setText(QString::fromLatin1(query) + "  ");
        QWidget* row = nullptr;
        // The chosen result's row must appear and be visible before it is clicked.
        ASSERT_TRUE(QTest::qWaitFor([&] { return (row = in(add, ("addResult_" + pick).toUtf8().constData())) && row->isVisible(); }, 5000));
        if (QString::fromLatin1(query) == "new") {
            QTest::qWait(500);  // the late answer has arrived by now
            EXPECT_EQ(in(add, "addResult_v-old"), nullptr);
            row = in(add, ("addResult_" + pick).toUtf8().constData());
        }
        // The add sheet may be deleted once it closes, so a QPointer guards the visibility check.
        QPointer<QWidget> shown(add);
        click(row);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !shown || !shown->isVisible(); }, 3000));
    };
    addVia("new", "v-new");
    addVia("new", "v-new");  // the same product again: one line of 2
    addVia("new", "v-new");  // 2 on the shelf: it stays at 2
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit->findChildren<QWidget*>(QRegularExpression("^editLine_")).size() == 2; }, 3000));
    EXPECT_EQ(in<QLabel>(in(edit, "editLine_1"), "editQty")->text(), Fmt::number(int64_t{2}));
    // Plus is disabled once the line reaches the 2 on the shelf.
    EXPECT_FALSE(in<QPushButton>(in(edit, "editLine_1"), "editPlus")->isEnabled());
    addVia("new", "v-gone");
    // A product with nothing on the shelf shows a snack and adds no line.
    ASSERT_TRUE(sawSnack(t("«Gone» نفد من الرفّ.")));
    EXPECT_EQ(edit->findChildren<QWidget*>(QRegularExpression("^editLine_")).size(), 2);
    // Only searches of two characters or more reached the store, trimmed.
    for (const auto& r : server.requests())
        if (r.path == pos_test::api("/dashboard/pos/products/search")) {
            // " old " and "new  " were sent trimmed, and no shorter query ever went out.
            EXPECT_TRUE(r.param("q") == "old" || r.param("q") == "new");
        }
}

// Columns of `label` where its text leaves ink outside the label's own rectangle (and so is cut
// off when painted): the text is drawn as the label draws it, on a canvas wider than the label.
// Gives -1 when the text leaves no ink at all, so an empty label never passes for a fitting one.
int inkOutside(const QLabel* label) {
    // 24 spare columns on each side let ink that overflows the label land on the canvas; a label
    // 100 wide draws on 148 columns, and columns 0–23 and 124–147 count as outside.
    const int pad = 24;
    QImage canvas(label->width() + 2 * pad, label->height(), QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter p(&canvas);
    p.setFont(label->font());
    p.setPen(Qt::black);
    p.setLayoutDirection(label->layoutDirection());
    // visualAlignment resolves the leading and trailing alignment for right-to-left text, as the
    // label itself does.
    int flags = int(QStyle::visualAlignment(label->layoutDirection(), label->alignment()));
    if (label->wordWrap()) flags |= Qt::TextWordWrap;
    // The contents rect is shifted by the pad so the text sits where it would inside the label.
    p.drawText(label->contentsRect().translated(pad, 0), flags, label->text());
    p.end();
    int outside = 0;
    bool inked = false;
    for (int x = 0; x < canvas.width(); ++x) {
        for (int y = 0; y < canvas.height(); ++y) {
            // Pixels lighter than gray 200 are treated as background, so faint anti-aliasing is
            // ignored.
            if (qGray(canvas.pixel(x, y)) > 200) continue;
            inked = true;
            if (x < pad || x >= pad + label->width()) {
                ++outside;
                // Each column is counted at most once, at its first dark pixel.
                break;
            }
        }
    }
    // Returns -1 when nothing was drawn, so an empty label never passes as fitting.
    return inked ? outside : -1;
}

TEST_F(InvoiceScreensTest, TheVoidQuestionShowsItsWholeTextOnce) {
    const Json sale = sell({{"v1", 2}});
    openList();
    QWidget* sheet = openSheet(sale);
    ASSERT_NE(sheet, nullptr);
    click(in(sheet, "invoiceVoid"));
    QWidget* dialog = top("voidDialog");
    ASSERT_NE(dialog, nullptr);
    harness::drainEvents(300);
    harness::saveScreenshot(window.get(), "void-dialog");

    // The consequence sentence must appear on exactly one visible label.
    const QString consequence = QString::fromUtf8("تعود كل البضاعة إلى المخزون، وتُزال البيعة من المبيعات والحسابات.");
    int saying = 0;
    for (QLabel* l : dialog->findChildren<QLabel*>()) {
        if (!l->isVisible() || l->text().isEmpty()) continue;
        saying += l->text() == consequence ? 1 : 0;
        // The dialog is exactly as wide as its text asks: the glyph at a line's end must
        // still fall inside.
        EXPECT_EQ(inkOutside(l), 0) << l->objectName().toStdString() << " " << l->text().toStdString();
        // The label must also be tall enough for its wrapped text at its current width.
        EXPECT_GE(l->height(), l->heightForWidth(l->width())) << l->text().toStdString();
    }
    EXPECT_EQ(saying, 1);
}

}  // namespace
