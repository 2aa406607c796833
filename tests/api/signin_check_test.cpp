// End to end against the seeded fake store on an ephemeral port: sign in (choosing a
// store when several match), read the account, ask for codes, and register.

#include "api_fixture.h"
#include "core/prefs.h"
#include "services/auth_service.h"

using namespace api_test;
using fakestore::SeededStore;

namespace {

class SignInCheck : public ApiTest {
protected:
    void SetUp() override {
        ApiTest::SetUp();
        seeded = std::make_unique<SeededStore>(server);
    }
    std::unique_ptr<SeededStore> seeded;
};

// Logging in with an email that matches several stores throws ChooseStoreException, which carries
// the stores to choose from; the sign-in only completes once a store is named.
TEST_F(SignInCheck, SignsInChoosingAStoreAndReadsTheAccount) {
    const QString email = QString::fromLatin1(SeededStore::kMultiEmail);
    const QString password = QString::fromLatin1(SeededStore::kPassword);

    std::vector<StoreOption> stores;
    try {
        harness::runTask(AuthService::login(email, password));
        ADD_FAILURE() << "an account with several stores must be asked to choose";
    } catch (const ChooseStoreException& e) {
        stores = e.stores;
    }
    ASSERT_EQ(stores.size(), 2u);  // the store without an address is not offered
    EXPECT_EQ(stores[0].subdomain, QStringLiteral("alpha"));
    EXPECT_EQ(stores[1].subdomain, QStringLiteral("beta"));
    // Being asked to choose a store leaves the session signed out.
    EXPECT_FALSE(ApiClient::isSignedIn());

    // Passing a store's subdomain as the third argument completes the sign-in with that store.
    harness::runTask(AuthService::login(email, password, stores[1].subdomain));
    EXPECT_TRUE(ApiClient::isSignedIn());
    EXPECT_EQ(ApiClient::subdomain, QStringLiteral("beta"));
    EXPECT_EQ(ApiClient::storeName, stores[1].name);
    // The session token is also written to the secure store under "auth_token", so it matches the
    // in-memory token.
    EXPECT_EQ(fakes().secureStore->entries.value(QStringLiteral("auth_token")), ApiClient::token);

    // The account as the store sees it, with the session's token and store.
    ApiClient::role = QStringLiteral("cashier");
    // The role was set to "cashier" first, so reading "owner" here shows that refreshMe overwrote
    // it with what the server returned.
    harness::runTask(AuthService::refreshMe());
    EXPECT_EQ(ApiClient::role, QStringLiteral("owner"));
    EXPECT_TRUE(ApiClient::ownerAreas());
    const Json me = harness::runTask(ApiClient::get(QStringLiteral("/dashboard/me")));
    EXPECT_EQ(me["store"]["subdomain"], "beta");
    EXPECT_EQ(me["user"]["email"], SeededStore::kMultiEmail);
    EXPECT_TRUE(ApiClient::storefrontUrl.has_value());
    // refreshMe also saves the storefront address to Prefs, where it must equal the in-memory
    // value.
    EXPECT_EQ(Prefs::instance().getString(QStringLiteral("store_storefront_url")), ApiClient::storefrontUrl);

    const auto link = harness::runTask(ApiClient::webHandoffUrl());
    ASSERT_TRUE(link.has_value());
    // The handoff link points at the server's own origin and carries a one-time code in its query.
    EXPECT_TRUE(link->startsWith(q(server.origin()) + QStringLiteral("/auth/callback?code=")));
}

TEST_F(SignInCheck, StaffRightsAndTheLostSessionFromTheStore) {
    harness::runTask(AuthService::login(QString::fromLatin1(SeededStore::kStaffEmail),
                                        QString::fromLatin1(SeededStore::kPassword)));
    EXPECT_TRUE(ApiClient::isStaffOnly());
    EXPECT_FALSE(ApiClient::ownerAreas());

    int lost = 0;
    // Counts how many times the client reports a lost session; it captures a local by reference,
    // so it is only valid inside this test.
    ApiClient::onUnauthorized = [&] { ++lost; };
    // A token the store does not know makes every later request come back as 401.
    ApiClient::token = QStringLiteral("revoked");
    EXPECT_EQ(apiFailure(ApiClient::get(QStringLiteral("/dashboard/me"))).statusCode, 401);
    EXPECT_EQ(apiFailure(ApiClient::get(QStringLiteral("/dashboard/me"))).statusCode, 401);
    // Two 401s in a row report the lost session only once.
    EXPECT_EQ(lost, 1);
}

TEST_F(SignInCheck, WrongPasswordGivesTheServersArabicText) {
    const ApiException e = apiFailure(
        AuthService::login(QString::fromLatin1(SeededStore::kOwnerEmail), QStringLiteral("wrong-password")));
    EXPECT_EQ(e.statusCode, 422);
    // The server's message is passed through unchanged as the exception's text.
    EXPECT_EQ(e.message, QStringLiteral("البريد أو كلمة السر غير صحيحة."));
}

TEST_F(SignInCheck, RegistersWithAVerifiedEmailAfterACooldown) {
    const QString email = QStringLiteral("new-owner@example.test");
    // The first code request succeeds and returns a positive number.
    EXPECT_GT(harness::runTask(AuthService::sendEmailCode(email)), 0);
    // A second request for the same email straight away is refused with OtpCooldownException,
    // which carries a positive wait and a message the client accepts as Arabic.
    try {
        (void)harness::runTask(AuthService::sendEmailCode(email));
        ADD_FAILURE() << "a second code at once must be refused";
    } catch (const OtpCooldownException& e) {
        EXPECT_GT(e.retryAfter, 0);
        EXPECT_TRUE(ApiException::hasArabic(e.message));
    }
    // The seeded store keeps the last code it issued for each email, so the test reads the code
    // from there.
    const QString code = q(seeded->lastCode(email.toStdString()));
    // Verifying the code returns a proof token, which registration needs in
    // emailVerificationToken.
    const QString proof = harness::runTask(AuthService::verifyEmailCode(email, code));
    EXPECT_FALSE(proof.isEmpty());

    RegistrationFields fields;
    fields.storeName = QStringLiteral("متجر جديد");
    // The mixed-case subdomain is checked below as "new-store", so it comes back in lower case.
    fields.subdomain = QStringLiteral("New-Store");
    fields.ownerName = QStringLiteral("صاحب المتجر");
    fields.email = email;
    fields.password = QStringLiteral("password123");
    fields.emailVerificationToken = proof;
    fields.acceptTerms = true;
    // Registering also signs in, with the new store as the session's store.
    harness::runTask(AuthService::registerStore(fields));
    EXPECT_EQ(ApiClient::subdomain, QStringLiteral("new-store"));
    EXPECT_TRUE(ApiClient::isSignedIn());
    const Json me = harness::runTask(ApiClient::get(QStringLiteral("/dashboard/me")));
    EXPECT_EQ(me["store"]["name"], "متجر جديد");
}

}  // namespace
