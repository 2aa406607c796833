#include <gtest/gtest.h>

#include "auth_fixture.h"
#include "core/api_exception.h"
#include "core/async.h"
#include "core/prefs.h"
#include "services/offline_store.h"
#include "startup.h"
#include "screens/shell/shell_routes.h"

namespace auth_test {
namespace {

using LostSessionTest = AuthScreensTest;

// A request that fails as expected; its failure is counted, never thrown further.
QCoro::Task<> failingRequest(int* failures) {
    try {
        (void)co_await ApiClient::get(QStringLiteral("/dashboard/announcements/active"));
    } catch (const ApiException& e) {
        if (e.statusCode == 401) ++*failures;
    }
}

int loginPagesIn(QWidget* window) {
    int count = 0;
    for (QWidget* w : window->findChildren<QWidget*>(QStringLiteral("loginScreen"))) {
        if (!w->property("_q_deleteLater").isValid()) ++count;
    }
    return count;
}

// The token ran out while the counter had unsent sales: several requests come back 401
// at once. The sales stay queued, the session is gone, and one sign-in page is left.
TEST_F(LostSessionTest, ManyRefusedRequestsLeaveOneSignInPageAndTheQueue) {
    harness::runTask(ApiClient::saveSession(QStringLiteral("متجر"), QStringLiteral("demo"),
                                            QStringLiteral("expired-token"), QStringLiteral("سارة")));
    harness::runTask(Prefs::instance().load());
    PendingOp sale;
    sale.type = QStringLiteral("sale");
    sale.ref = offline_store::generateUuidV4();
    sale.payload = Json{{"client_reference", sale.ref.toStdString()}};
    sale.createdAt = QStringLiteral("2026-12-14T10:00:00.000Z");
    ASSERT_TRUE(harness::runTask(OfflineStore::enqueue(sale)));
    harness::runTask(OfflineStore::saveCatalog({Json{{"id", 1}, {"name", "شاي"}}}));
    ASSERT_EQ(harness::runTask(OfflineStore::catalogRaw()).size(), 1u);

    startup::installApiHooks();
    show(screens::open(routes::Shell{}));
    show(new QWidget);
    ASSERT_EQ(root->depth(), 2);

    int failures = 0;
    for (int i = 0; i < 4; ++i) async::spawn(failingRequest(&failures));
    waitUntil([&] { return failures == 4 && top() && top()->objectName() == "loginScreen"; });
    harness::drainEvents(50);

    EXPECT_EQ(root->depth(), 1);
    EXPECT_EQ(top()->objectName(), QStringLiteral("loginScreen"));
    EXPECT_EQ(loginPagesIn(window.get()), 1);

    EXPECT_FALSE(ApiClient::isSignedIn());
    EXPECT_FALSE(ApiClient::token.has_value());
    // The rest of the counter's data of the store that lost its session goes; the queue
    // stays with its owner, so the same store signing in again sends it.
    EXPECT_TRUE(harness::runTask(OfflineStore::catalogRaw()).empty());
    ApiClient::token = QStringLiteral("fresh-token");
    ApiClient::subdomain = QStringLiteral("demo");
    const auto queue = harness::runTask(OfflineStore::queue());
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue.front().ref, sale.ref);
    EXPECT_TRUE(harness::runTask(OfflineStore::catalogRaw()).empty());

    // Restoring at the next start finds no session either.
    ApiClient::token.reset();
    ApiClient::subdomain.reset();
    harness::runTask(ApiClient::restore());
    EXPECT_FALSE(ApiClient::isSignedIn());
}

}  // namespace
}  // namespace auth_test
