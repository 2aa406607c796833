/*
 * Exercises the wallet top-up review screen against the fake store. SetUp records each seeded
 * top-up's id in seeded order, opens the screen and waits for three cards. The helpers then find a
 * card by its topupId property, find a named child inside that card, and count the POSTs sent for
 * one action on one top-up. The tests cover what a card shows for its status, how approve buttons
 * lock while requests overlap, reject confirmation, failed approval and receipt fetching.
 */
#include "customers/customers_fixture.h"
#include "screens/customers/wallet_topups_screen.h"
#include "widgets/filter_chip.h"
#include "kit/controls.h"
#include "widgets/fade_image.h"
#include "widgets/status_chip.h"

namespace customers_test {
namespace {

class WalletTopupsTest : public CustomersTest {
protected:
    void SetUp() override {
        CustomersTest::SetUp();
        edit([&](fakestore::customers::Area& a) {
            // Numeric ids are turned into text with dump() so they can be compared with the card's
            // topupId text. For example, id 7 becomes "7".
            for (const Json& t : a.topups) ids.push_back(t["id"].is_string() ? t["id"].get<std::string>() : t["id"].dump());
        });
        open<WalletTopupsScreen>();
        // This is an ASSERT inside SetUp, so if the three cards never appear the test body does
        // not run.
        ASSERT_TRUE(until([&] { return visible("topupCard").size() == 3; }));
    }
    // Matching by id rather than by position keeps index i pointing at the same top-up after a
    // reload reorders or drops cards. The result is nullptr when that top-up is not shown under
    // the current filter.
    QWidget* card(size_t i) const {
        for (QWidget* c : visible("topupCard"))
            if (c->property("topupId").toString().toStdString() == ids[i]) return c;
        return nullptr;
    }
    template <typename T = QWidget>
    T* in(size_t i, const char* name) const {
        QWidget* c = card(i);
        // Returns nullptr when the card is absent or has no child with that name. Tests use this
        // to assert that an action is not offered.
        return c ? c->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    }
    int posts(size_t i, const std::string& action) const {
        // Counts the POSTs whose path contains the action route for the i-th top-up.
        return static_cast<int>(requests("POST", "/dashboard/wallet/topups/" + ids[i] + "/" + action).size());
    }
    std::vector<std::string> ids;
};

TEST_F(WalletTopupsTest, CardsSayWhoPaidHowAndOfferWhatTheirStatusAllows) {
    EXPECT_EQ(find<FilterChip>("status_pending")->text(), u("قيد المراجعة (3)"));
    EXPECT_EQ(in<QLabel>(0, "topupMethod")->text(), u("شام كاش"));  // no company, no reference
    EXPECT_EQ(in<QLabel>(2, "topupMethod")->text(), u("حوالة مالية — الهرم — TX-7002"));
    EXPECT_NE(in(0, "viewReceipt"), nullptr);
    EXPECT_EQ(in(1, "viewReceipt"), nullptr);
    EXPECT_NE(in(1, "approveTopup"), nullptr);

    click(find("status_approved"));
    // Index 3 is the fourth seeded top-up, which only shows once the approved filter has reloaded
    // the list.
    ASSERT_TRUE(until([&] { return card(3) != nullptr; }));
    EXPECT_EQ(requests("GET", "/dashboard/wallet/topups").back().param("status"), "approved");
    EXPECT_EQ(in<StatusChip>(3, "topupStatus")->label(), u("مقبولة"));
    EXPECT_EQ(in(3, "approveTopup"), nullptr);
    // Switching tabs leaves the pending chip's count at three.
    EXPECT_EQ(find<FilterChip>("status_pending")->text(), u("قيد المراجعة (3)"));
}

TEST_F(WalletTopupsTest, ARequestBeingApprovedStaysLockedWhileAnotherOneIsSent) {
    // Every approval answers after 500 ms, so the first is still in flight when the second is
    // sent.
    server.on("POST", api("/dashboard/wallet/topups/[^/]+/approve"), [](const fakestore::Request&) {
        fakestore::Response r = fakestore::Response::json({{"message", "تم."}});
        r.delayMs = 500;
        return r;
    });
    auto* first = in<kit::BusyButton>(0, "approveTopup");
    click(first);
    ASSERT_TRUE(until([&] { return first->isBusy(); }));
    EXPECT_FALSE(first->isEnabled());
    EXPECT_FALSE(in<QAbstractButton>(0, "rejectTopup")->isEnabled());
    // A second request's approval must not free the first one.
    click(in(1, "approveTopup"));
    ASSERT_TRUE(until([&] { return in<kit::BusyButton>(1, "approveTopup")->isBusy(); }));
    EXPECT_TRUE(first->isBusy());
    EXPECT_FALSE(first->isEnabled());
    // Both the simulated click and the direct click() land while the button is busy; posts(0,
    // "approve") == 1 below proves neither was sent.
    click(first);
    first->click();  // even a direct press does not send it again
    ASSERT_TRUE(sawSnack(u("تمت الموافقة وإضافة الرصيد")));
    // Waits until both approvals have finished and the list has been reloaded.
    ASSERT_TRUE(until([&] { return card(0) && in<QAbstractButton>(0, "approveTopup")->isEnabled() &&
                                   in<QAbstractButton>(1, "approveTopup")->isEnabled(); }));
    EXPECT_EQ(posts(0, "approve"), 1);
    EXPECT_EQ(posts(1, "approve"), 1);
}

TEST_F(WalletTopupsTest, RejectAsksFirstAndReloadsTheTab) {
    click(in(1, "rejectTopup"));
    QWidget* dialog = top("rejectDialog");
    ASSERT_NE(dialog, nullptr);
    click(dialog->findChild<QWidget*>(QStringLiteral("rejectDialogCancel")));
    // Lets any wrongly sent POST reach the server before the count is checked.
    harness::drainEvents(100);
    EXPECT_EQ(posts(1, "reject"), 0);
    EXPECT_NE(card(1), nullptr);
    ASSERT_TRUE(gone("rejectDialog"));

    click(in(1, "rejectTopup"));
    dialog = top("rejectDialog");
    ASSERT_NE(dialog, nullptr);
    click(dialog->findChild<QWidget*>(QStringLiteral("rejectDialogOk")));
    ASSERT_TRUE(sawSnack(u("تم رفض الطلب")));
    // After the reject, the tab reloads: the rejected top-up's card is gone and two cards remain.
    ASSERT_TRUE(until([&] { return visible("topupCard").size() == 2 && card(1) == nullptr; }));
    EXPECT_EQ(find<FilterChip>("status_pending")->text(), u("قيد المراجعة (2)"));
    EXPECT_EQ(posts(1, "reject"), 1);
}

TEST_F(WalletTopupsTest, AFailedApprovalShowsTheMessageAndFreesTheButtons) {
    server.on("POST", api("/dashboard/wallet/topups/[^/]+/approve"), [](const fakestore::Request&) {
        // A 422 error whose message the screen is expected to show as the snack text.
        return fakestore::Response::json({{"message", "رصيد المتجر غير كافٍ."}}, 422);
    });
    // Snapshot of the list loads so far, used to show that a failed approval does not reload the
    // list.
    const size_t loads = requests("GET", "/dashboard/wallet/topups").size();
    click(in(0, "approveTopup"));
    ASSERT_TRUE(sawSnack(u("رصيد المتجر غير كافٍ.")));
    ASSERT_TRUE(until([&] { return in<QAbstractButton>(0, "approveTopup")->isEnabled(); }));
    EXPECT_FALSE(in<kit::BusyButton>(0, "approveTopup")->isBusy());
    EXPECT_EQ(requests("GET", "/dashboard/wallet/topups").size(), loads);
}

TEST_F(WalletTopupsTest, TheReceiptIsFetchedWithTheTokenFromTheStoreApi) {
    click(in(0, "viewReceipt"));
    QWidget* dialog = top("receiptDialog");
    ASSERT_NE(dialog, nullptr);
    auto* image = dialog->findChild<FadeImage*>(QStringLiteral("receiptImage"));
    ASSERT_NE(image, nullptr);
    ASSERT_TRUE(until([&] { return image->isLoaded(); }));
    const auto fetched = requests("GET", "/dashboard/wallet/topups/" + ids[0] + "/receipt");
    ASSERT_EQ(fetched.size(), 1u);
    // The receipt request must carry the API client's current token as a Bearer header.
    EXPECT_EQ(fetched[0].header("Authorization"), "Bearer " + ApiClient::token.value_or(QString()).toStdString());
    QTest::keyClick(dialog, Qt::Key_Escape);

    // The card for the third top-up was already drawn with its receipt button, so the click still
    // opens the dialog but the fetch fails.
    edit([](fakestore::customers::Area& a) { a.topups[2]["has_receipt"] = false; });  // the server lost it
    click(in(2, "viewReceipt"));
    ASSERT_TRUE(until([&] {
        // Searched in the whole window, since the failure label's parent is not fixed here.
        auto* failed = window->findChild<QLabel*>(QStringLiteral("receiptFailed"));
        return failed && failed->isVisibleTo(window.get()) && failed->text() == u("تعذّر تحميل الإيصال");
    }));
}

}  // namespace
}  // namespace customers_test
