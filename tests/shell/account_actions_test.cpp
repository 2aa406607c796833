// Sign-out with the unsent-sales warning, and account deletion.

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include "screens/common/account_actions.h"
#include "services/offline_store.h"
#include "shell_fixture.h"
#include "ui/alert_dialog.h"

namespace shell_test {
namespace {

// Drives the sign-out and account-deletion flows of account_actions against the shell fixture,
// clicking through the overlay dialogs they open and then checking sign-in state, the offline
// queue and the navigation stack. Each flow runs as a coroutine wrapped in Pending, so the test
// can find and click dialogs while the flow is suspended, then wait for it to finish. Sign-out
// asks once, and when queued operations exist it adds a second warning that counts them, names
// other stores' queued sales, and offers keep or discard. Deletion goes through a warning, a
// reason survey and a password step before the DELETE request is sent.
class AccountActionsTest : public ShellTest {
protected:
    // page_ is named morePage, is the context every flow is launched from, and is the page
    // expected to stay current when a flow ends without signing out.
    void SetUp() override {
        ShellTest::SetUp();
        page_ = show(new QWidget);
        page_->setObjectName(QStringLiteral("morePage"));
    }
    // Writes the queue preference directly instead of going through OfflineStore::enqueue: n
    // entries with client_reference ref-0 to ref-(n-1), owned by the store demo. With n = 3,
    // pendingCount later reads 3 and the warning says 3.
    void queueSales(int n) {
        Json queue = Json::array();
        for (int i = 0; i < n; ++i) queue.push_back({{"client_reference", "ref-" + std::to_string(i)}});
        harness::runTask(Prefs::instance().setString(OfflineStore::kQueue, QString::fromStdString(queue.dump())));
        harness::runTask(Prefs::instance().setString(OfflineStore::kOwner, QStringLiteral("demo")));
    }
    // Polls for up to 3000 ms until the root's current page is an OverlayRoute holding a widget
    // with that object name. Because the qWaitFor result is dropped, the condition is checked once
    // more, and nullptr comes back on timeout.
    OverlayRoute* dialogNamed(const QString& name) {
        OverlayRoute* found = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                found = qobject_cast<OverlayRoute*>(root_->currentPage());
                return found && findIn<QWidget>(found, name);
            },
            3000);
        return found && findIn<QWidget>(found, name) ? found : nullptr;
    }
    // True only when the stack holds exactly one page and that page is the sign-in screen, either
    // the real one or its placeholder name, which means sign-out replaced the whole stack.
    bool onlySignInLeft() const {
        QWidget* top = root_->currentPage();
        return root_->depth() == 1 && top &&
               (top->objectName() == QStringLiteral("loginScreen") ||
                top->objectName() == QStringLiteral("placeholder_LoginScreen"));
    }
    QWidget* page_ = nullptr;
};

// Keep path: a non-empty queue adds a second dialog after the first confirmation, and choosing
// keep ends the flow still signed in, with all 3 queued items and page_ on top.
TEST_F(AccountActionsTest, SignOutWithQueuedSalesKeepsEverythingWhenTheUserWantsToSync) {
    queueSales(3);
    // The coroutine starts right away and stops at the first dialog. Its true result only gives
    // Pending a value type.
    Pending<bool> flow([](QWidget* ctx) -> QCoro::Task<bool> {
        co_await account_actions::confirmLogout(ctx);
        co_return true;
    }(page_));
    OverlayRoute* first = dialogNamed(QStringLiteral("logoutConfirm"));
    ASSERT_NE(first, nullptr);
    click(first, QStringLiteral("logoutConfirm"));
    OverlayRoute* warning = dialogNamed(QStringLiteral("unsyncedKeep"));
    ASSERT_NE(warning, nullptr);
    auto* text = qobject_cast<AlertDialog*>(findIn<QWidget>(warning, QStringLiteral("unsyncedDialog")));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->titleLabel()->text(), QStringLiteral("هناك عمليات لم تتزامن"));
    EXPECT_EQ(text->messageLabel()->text(),
              QStringLiteral("لديك 3 عمليات بيع لم تصل إلى الخادم. إذا خرجت الآن ستُحذف من الجهاز."));
    EXPECT_EQ(findIn<QPushButton>(warning, QStringLiteral("unsyncedKeep"))->text(), QStringLiteral("تراجع — أريد مزامنتها"));
    click(warning, QStringLiteral("unsyncedKeep"));
    flow.wait();
    EXPECT_TRUE(ApiClient::isSignedIn());
    EXPECT_EQ(harness::runTask(OfflineStore::pendingCount()), 3);
    EXPECT_EQ(root_->currentPage(), page_);
}

// Phrase forms by count: 1 gives a word form with no digit, 2 gives a dual form with no digit, 3
// gives the digit with a plural, and 11 gives the digit with a singular. Sales and other
// operations follow the same forms, and a non-zero pair is joined into a single phrase.
TEST(UnsyncedPhrase, CountsSalesAsSalesAndOtherOperationsAsOperationsInTheCountsForms) {
    struct Case {
        int sales, others;
        const char* phrase;
    };
    const Case cases[] = {
        {1, 0, "عملية بيع واحدة"},
        {2, 0, "عمليتا بيع"},
        {3, 0, "3 عمليات بيع"},
        {11, 0, "11 عملية بيع"},
        {0, 1, "عملية واحدة"},
        {0, 2, "عمليتان"},
        {0, 7, "7 عمليات"},
        {1, 1, "عملية بيع واحدة وعملية أخرى"},
        {2, 2, "عمليتا بيع وعمليتان أخريان"},
        {4, 12, "4 عمليات بيع و12 عملية أخرى"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(account_actions::unsyncedPhrase(c.sales, c.others), QString::fromUtf8(c.phrase))
            << c.sales << " sales, " << c.others << " others";
    }
}

// One open_session and one sale go through OfflineStore::enqueue, so the message matches the {1,
// 1} phrase case. Its verb also differs from the single-sale message in the test below, because
// two items are counted here.
TEST_F(AccountActionsTest, SignOutCountsAQueuedShiftOpeningAsAnOperationNotASale) {
    for (const char* type : {"open_session", "sale"}) {
        PendingOp op;
        op.type = QString::fromLatin1(type);
        op.ref = QStringLiteral("ref-") + op.type;
        ASSERT_TRUE(harness::runTask(OfflineStore::enqueue(op)));
    }
    Pending<bool> flow([](QWidget* ctx) -> QCoro::Task<bool> {
        co_await account_actions::confirmLogout(ctx);
        co_return true;
    }(page_));
    click(dialogNamed(QStringLiteral("logoutConfirm")), QStringLiteral("logoutConfirm"));
    OverlayRoute* warning = dialogNamed(QStringLiteral("unsyncedKeep"));
    ASSERT_NE(warning, nullptr);
    auto* dialog = qobject_cast<AlertDialog*>(findIn<QWidget>(warning, QStringLiteral("unsyncedDialog")));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->messageLabel()->text(),
              QStringLiteral("لديك عملية بيع واحدة وعملية أخرى لم تصلا إلى الخادم. إذا خرجت الآن ستُحذف من الجهاز."));
    click(warning, QStringLiteral("unsyncedKeep"));
    flow.wait();
    EXPECT_TRUE(ApiClient::isSignedIn());
}

// Discard path: after the flow ends the app reaches sign-in alone, and the queue preference is
// removed entirely rather than left as an empty array.
TEST_F(AccountActionsTest, SignOutWithQueuedSalesDiscardsThemWhenConfirmed) {
    queueSales(3);
    Pending<bool> flow([](QWidget* ctx) -> QCoro::Task<bool> {
        co_await account_actions::confirmLogout(ctx);
        co_return true;
    }(page_));
    click(dialogNamed(QStringLiteral("logoutConfirm")), QStringLiteral("logoutConfirm"));
    OverlayRoute* warning = dialogNamed(QStringLiteral("unsyncedDiscard"));
    ASSERT_NE(warning, nullptr);
    click(warning, QStringLiteral("unsyncedDiscard"));
    flow.wait();
    // Reaching the sign-in page can happen after the flow's coroutine returns, so the test waits
    // for it instead of checking once.
    waitUntil([&] { return onlySignInLeft(); });
    EXPECT_FALSE(ApiClient::isSignedIn());
    EXPECT_FALSE(Prefs::instance().getString(OfflineStore::kQueue).has_value());
}

// Queued operations are tied to ApiClient::subdomain when they are enqueued, and pendingCount
// reads only the current store's share.
TEST_F(AccountActionsTest, SignOutNamesAnotherStoresUnsyncedSalesAndLeavesThemForThatStore) {
    const auto sell = [](const char* store, const char* ref) {
        ApiClient::subdomain = QString::fromLatin1(store);
        PendingOp op;
        op.type = QStringLiteral("sale");
        op.ref = QString::fromLatin1(ref);
        ASSERT_TRUE(harness::runTask(OfflineStore::enqueue(op)));
    };
    // A store whose session was lost left two sales; this store has one of its own.
    sell("alpha", "alpha-1");
    sell("alpha", "alpha-2");
    // With keepQueue true, clearAll leaves alpha's two queued sales in place. This stands for a
    // store whose session was lost while its sales stay queued.
    harness::runTask(OfflineStore::clearAll(/*keepQueue=*/true));
    sell("demo", "demo-1");

    Pending<bool> flow([](QWidget* ctx) -> QCoro::Task<bool> {
        co_await account_actions::confirmLogout(ctx);
        co_return true;
    }(page_));
    click(dialogNamed(QStringLiteral("logoutConfirm")), QStringLiteral("logoutConfirm"));
    OverlayRoute* warning = dialogNamed(QStringLiteral("unsyncedDiscard"));
    ASSERT_NE(warning, nullptr);
    auto* dialog = qobject_cast<AlertDialog*>(findIn<QWidget>(warning, QStringLiteral("unsyncedDialog")));
    ASSERT_NE(dialog, nullptr);
    // Two lines: the first counts this store's single sale, which discarding removes. The second
    // names alpha and its two sales, which are kept.
    EXPECT_EQ(dialog->messageLabel()->text(),
              QStringLiteral("لديك عملية بيع واحدة لم تصل إلى الخادم. إذا خرجت الآن ستُحذف من الجهاز.\n"
                             "وعلى هذا الجهاز عمليتا بيع لمتجر «alpha» لم تصلا إلى الخادم؛ تبقى محفوظة وتُزامَن عندما يدخل هذا المتجر مجدداً."));
    QTest::qWait(400);  // the dialog's fade-in, for the picture only
    // The screenshot captures the whole window with the two-line warning showing.
    harness::saveScreenshot(window_.get(), QStringLiteral("signout_other_store"));
    click(warning, QStringLiteral("unsyncedDiscard"));
    flow.wait();
    waitUntil([&] { return onlySignInLeft(); });

    // This store's sale went with it; the other store finds its two when it signs in again.
    ApiClient::subdomain = QStringLiteral("alpha");
    // After discarding, alpha still finds 2 queued sales while demo finds 0, so discard removed
    // only the current store's entries.
    EXPECT_EQ(harness::runTask(OfflineStore::pendingCount()), 2);
    ApiClient::subdomain = QStringLiteral("demo");
    EXPECT_EQ(harness::runTask(OfflineStore::pendingCount()), 0);
}

// With nothing queued, one confirmation signs out directly and no warning dialog appears.
TEST_F(AccountActionsTest, SignOutWithAnEmptyQueueAsksOnce) {
    Pending<bool> flow([](QWidget* ctx) -> QCoro::Task<bool> {
        co_await account_actions::confirmLogout(ctx);
        co_return true;
    }(page_));
    click(dialogNamed(QStringLiteral("logoutConfirm")), QStringLiteral("logoutConfirm"));
    flow.wait();
    waitUntil([&] { return onlySignInLeft(); });
    EXPECT_FALSE(ApiClient::isSignedIn());
}

// Adds deleteWith, which walks the delete flow through all three dialogs, checks each gate along
// the way, and leaves the server's answer to the caller.
class DeleteAccountTest : public AccountActionsTest {
protected:
    // Runs the flow up to the password and confirms it.
    Pending<bool> deleteWith(const QString& password) {
        Pending<bool> flow([](QWidget* ctx) -> QCoro::Task<bool> {
            co_await account_actions::confirmDeleteAccount(ctx);
            co_return true;
        }(page_));
        OverlayRoute* ask = dialogNamed(QStringLiteral("deleteAccountContinue"));
        // EXPECT is used instead of ASSERT because gtest's ASSERT macros return void, and this
        // helper returns a Pending.
        EXPECT_NE(ask, nullptr);
        auto* dialog = qobject_cast<AlertDialog*>(findIn<QWidget>(ask, QStringLiteral("deleteAccountDialog")));
        EXPECT_EQ(dialog->messageLabel()->text(),
                  QStringLiteral("سيُحذف حسابك ويُغلق متجرك نهائيًا، ولن يعود متاحًا لزبائنك. هذا الإجراء لا يمكن التراجع عنه."));
        click(ask, QStringLiteral("deleteAccountContinue"));
        OverlayRoute* survey = dialogNamed(QStringLiteral("reasonContinue"));
        EXPECT_NE(survey, nullptr);
        auto* go = findIn<QPushButton>(survey, QStringLiteral("reasonContinue"));
        EXPECT_FALSE(go->isEnabled());
        findIn<QRadioButton>(survey, QStringLiteral("reason_other"))->setChecked(true);
        // With reason_other chosen, details that trim to two characters keep Continue disabled and
        // three characters enable it. The request later carries the trimmed text ابت.
        findIn<QPlainTextEdit>(survey, QStringLiteral("reasonDetails"))->setPlainText(QStringLiteral("  اب  "));
        EXPECT_FALSE(go->isEnabled());
        findIn<QPlainTextEdit>(survey, QStringLiteral("reasonDetails"))->setPlainText(QStringLiteral(" ابت "));
        EXPECT_TRUE(go->isEnabled());
        go->click();
        OverlayRoute* proof = dialogNamed(QStringLiteral("deleteProofConfirm"));
        EXPECT_NE(proof, nullptr);
        auto* confirm = findIn<QPushButton>(proof, QStringLiteral("deleteProofConfirm"));
        // Confirm stays disabled until a password is typed.
        EXPECT_FALSE(confirm->isEnabled());
        findIn<QLineEdit>(proof, QStringLiteral("deletePassword"))->setText(password);
        EXPECT_TRUE(confirm->isEnabled());
        confirm->click();
        // The caller decides when to wait, because the server's answer decides the outcome.
        return flow;
    }
};

// A 422 answer shows its message in a snack and changes nothing: still signed in, 2 queued sales,
// page_ current. Exactly one request was sent, carrying the password as typed, reason other and
// the trimmed details.
TEST_F(DeleteAccountTest, RefusedDeletionKeepsEverything) {
    queueSales(2);
    server.on("DELETE", api("/dashboard/account"),
              [](const Request&) { return Response::json({{"message", "كلمة المرور غير صحيحة."}}, 422); });
    Pending<bool> flow = deleteWith(QStringLiteral("wrong"));
    flow.wait();
    waitForSnack(QStringLiteral("كلمة المرور غير صحيحة."));
    EXPECT_TRUE(ApiClient::isSignedIn());
    EXPECT_EQ(harness::runTask(OfflineStore::pendingCount()), 2);
    EXPECT_EQ(root_->currentPage(), page_);
    const auto sent = requestsTo("/dashboard/account");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].json(), j(R"({"password": "wrong", "reason": "other", "reason_details": "ابت"})"));
}

// On success the password " pw " is sent untrimmed, the queue is emptied, and only the sign-in
// page remains.
TEST_F(DeleteAccountTest, SuccessfulDeletionEndsAloneOnTheSignInPage) {
    queueSales(2);
    server.on("DELETE", api("/dashboard/account"),
              [](const Request&) { return Response::json({{"message", "وداعاً."}}); });
    Pending<bool> flow = deleteWith(QStringLiteral(" pw "));
    flow.wait();
    waitUntil([&] { return onlySignInLeft(); });
    EXPECT_FALSE(ApiClient::isSignedIn());
    EXPECT_EQ(harness::runTask(OfflineStore::pendingCount()), 0);
    EXPECT_EQ(requestsTo("/dashboard/account")[0].json()["password"], " pw ");
}

// The 100 ms limit is shorter than the server's 800 ms delay, so the sheet falls back to its
// built-in list of 8 radio buttons, and the server's late reason never appears.
TEST_F(DeleteAccountTest, SurveyFallsBackToBuiltInReasonsWhenTheServerIsSlow) {
    delete_reason_sheet::reasonsLimit = std::chrono::milliseconds(100);
    server.on("GET", api("/dashboard/feedback"), [](const Request&) {
        Response r = Response::json({{"deletion_reasons", {{{"key", "late"}, {"label", "متأخر"}}}}});
        r.delayMs = 800;
        return r;
    });
    Pending<std::optional<std::pair<QString, QString>>> survey(delete_reason_sheet::showDeleteReasonSheet(page_));
    OverlayRoute* sheet = dialogNamed(QStringLiteral("reasonContinue"));
    // The limit is restored before any ASSERT can return early, so later tests see 6000 ms.
    delete_reason_sheet::reasonsLimit = std::chrono::milliseconds(6000);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->findChildren<QRadioButton*>().size(), 8);
    EXPECT_EQ(findIn<QWidget>(sheet, QStringLiteral("reason_late")), nullptr);
    findIn<QRadioButton>(sheet, QStringLiteral("reason_price"))->setChecked(true);
    click(sheet, QStringLiteral("reasonContinue"));
    // The survey returns a pair: second holds the reason key, and first holds the details, which
    // stay empty when only a listed reason is picked.
    const auto result = survey.wait();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->second, QStringLiteral("price"));
    EXPECT_EQ(result->first, QString());
}

}  // namespace
}  // namespace shell_test
