// The services against the seeded fake store: paging and search, refused status changes,
// the settings merge, courier refusals, the purchase-order life cycle and the debt book's
// client references.

#include "api/api_fixture.h"
#include "fakestore/seeded_store.h"
#include "services/customers_service.h"
#include "services/debt_service.h"
#include "services/domain_service.h"
#include "services/inventory_service.h"
#include "services/orders_service.h"
#include "services/products_service.h"
#include "services/settings_service.h"
#include "services/shipping_service.h"
#include "services/store_settings.h"
#include "services/text_util.h"

using namespace api_test;
using fakestore::SeededStore;

namespace {

// The fixture builds a new SeededStore for every test, after ApiTest::SetUp, and signs in as the
// seeded owner. Writes made by one test, such as a confirmed order or a new coupon, are checked
// against data seeded for that test alone.
class SeededFamilies : public ApiTest {
protected:
    void SetUp() override {
        ApiTest::SetUp();
        // The store needs the server that ApiTest::SetUp has just prepared, so it must be built
        // after that call and before signing in.
        seeded = std::make_unique<SeededStore>(server);
        const std::string token = seeded->signIn(SeededStore::kOwnerEmail);
        // An ASSERT failing in SetUp returns early, so the test body never runs without a session.
        ASSERT_FALSE(token.empty());
        // The fixture gets the owner's token together with the demo subdomain, and the service
        // calls that follow are made with them.
        signedIn(QString::fromStdString(token), QString::fromLatin1(SeededStore::kDemoSubdomain));
    }
    // The fixture owns the store, which is kept until the test ends.
    std::unique_ptr<SeededStore> seeded;
};

// Checks paging: 320 seeded products at 20 per page give 16 pages. Page 16 is still full and page
// 17 comes back empty rather than failing.
TEST_F(SeededFamilies, ListsPageSearchAndFilter) {
    const auto first = harness::runTask(ProductsService::list());
    EXPECT_EQ(first.items.size(), 20u);
    EXPECT_EQ(first.lastPage, 16);  // 320 seeded products
    // The page number is the fourth argument, and nullopt in the first three leaves the search,
    // status and third filter unset.
    const auto last = harness::runTask(ProductsService::list(std::nullopt, std::nullopt, std::nullopt, 16));
    EXPECT_EQ(last.items.size(), 20u);
    const auto beyond = harness::runTask(ProductsService::list(std::nullopt, std::nullopt, std::nullopt, 17));
    EXPECT_TRUE(beyond.items.empty());
    // The second argument filters by status, and every row returned must carry it.
    const auto drafts = harness::runTask(ProductsService::list(std::nullopt, s("draft")));
    ASSERT_FALSE(drafts.items.empty());
    for (const Product& p : drafts.items) EXPECT_EQ(p.status, s("draft"));
    // A search on name text returns only products whose name contains that text.
    const auto found = harness::runTask(ProductsService::list(s("حذاء")));
    ASSERT_FALSE(found.items.empty());
    for (const Product& p : found.items) EXPECT_TRUE(p.name.contains(s("حذاء"))) << p.name.toStdString();

    // A first page of 20 with lastPage 3 puts the seeded order count between 41 and 60.
    const OrdersPage orders = harness::runTask(OrdersService::list(QString()));
    EXPECT_EQ(orders.items.size(), 20u);
    EXPECT_EQ(orders.lastPage, 3);
    const OrdersPage pending = harness::runTask(OrdersService::list(QString(), s("pending")));
    ASSERT_FALSE(pending.items.empty());
    for (const OrderSummary& o : pending.items) EXPECT_EQ(o.status, s("pending"));

    // The lowercase query "omar" matches the stored "Omar Haddad", so the customer search here
    // does not depend on letter case.
    const auto customers = harness::runTask(CustomersService::list(s("omar")));
    ASSERT_EQ(customers.items.size(), 1u);
    EXPECT_EQ(customers.items[0].name, s("Omar Haddad"));

    // All stock levels with the "low" status fit on one page.
    const StockPage low = harness::runTask(InventoryService::levels(QString(), s("low"), std::nullopt));
    ASSERT_FALSE(low.items.empty());
    EXPECT_EQ(low.lastPage, 1);
    for (const StockLevel& l : low.items) EXPECT_EQ(l.status, s("low"));
}

// pending to confirmed is accepted, while confirmed to delivered is refused with 422 and the
// server's message. Reading the order again shows that the refusal left it confirmed.
TEST_F(SeededFamilies, OrderStatusChangesFollowTheServerRules) {
    const OrdersPage pending = harness::runTask(OrdersService::list(QString(), s("pending")));
    ASSERT_FALSE(pending.items.empty());
    const QString id = pending.items[0].id;
    const OrderSummary now = harness::runTask(OrdersService::updateStatus(id, s("confirmed")));
    EXPECT_EQ(now.status, s("confirmed"));
    // apiFailure gives back the ApiException that the failing task threw, so both its status code
    // and its message can be checked.
    const ApiException refused = apiFailure(OrdersService::updateStatus(id, s("delivered")));
    EXPECT_EQ(refused.statusCode, 422);
    EXPECT_EQ(refused.message, s("لا يمكن نقل الطلب إلى هذه الحالة."));
    EXPECT_EQ(harness::runTask(OrdersService::detail(id)).summary.status, s("confirmed"));
}

TEST_F(SeededFamilies, SettingsAreMergedKeyByKeyAndSecretsNeverComeBack) {
    // The record must hold a location at the start, or proving that it was removed would show
    // nothing.
    const StoreSettings before(harness::runTask(SettingsService::fetch()));
    ASSERT_TRUE(before.businessLat().has_value());
    const QString name = before.text("store_name");

    // Removing the location touches nothing else.
    StoreSettingsPatch location;
    location.removeLocation();
    // The body holds only the location keys, so the merge on the store's side must leave the name
    // and the shipping zones as they were.
    harness::runTask(SettingsService::update(location.body()));
    StoreSettings after(harness::runTask(SettingsService::fetch()));
    EXPECT_FALSE(after.businessLat().has_value());
    EXPECT_FALSE(after.businessLng().has_value());
    EXPECT_EQ(after.text("store_name"), name);
    EXPECT_EQ(after.shippingZones().size(), before.shippingZones().size());

    // A blank password field keeps the stored one; a typed one is stored but never shown.
    StoreSettingsPatch courier;
    // The email is sent trimmed and the password as typed; the later fetch must show the trimmed
    // email and only a flag for the password.
    courier.trimmedText("mirsal_email", s(" c@d.e ")).mirsalPassword(s("typed-secret"));
    harness::runTask(SettingsService::update(courier.body()));
    StoreSettingsPatch untouched;
    untouched.trimmedText("mirsal_email", s("c@d.e")).mirsalPassword(QString());
    EXPECT_FALSE(untouched.body().contains("mirsal_password"));
    harness::runTask(SettingsService::update(untouched.body()));

    StoreSettingsPatch token;
    token.whatsappApiToken(s("wa-token-1"));
    harness::runTask(SettingsService::update(token.body()));

    // The raw record is dumped and searched, so neither secret can turn up under any key.
    const Json record = harness::runTask(SettingsService::fetch());
    const StoreSettings read(record);
    EXPECT_TRUE(read.mirsalPasswordSet());
    EXPECT_TRUE(read.whatsappApiTokenSet());
    EXPECT_EQ(read.text("mirsal_email"), s("c@d.e"));
    EXPECT_EQ(record.dump().find("typed-secret"), std::string::npos);
    EXPECT_EQ(record.dump().find("wa-token-1"), std::string::npos);
    EXPECT_EQ(read.text("whatsapp_api_token"), QString());
}

// The check reports refusals as states, not exceptions: a wrong password is "invalid", the right
// one is "valid". After one more wrong try, even the right password comes back "unreachable" with
// the throttling message.
TEST_F(SeededFamilies, CourierCheckRefusalsBecomeStates) {
    const MirsalAccountCheck wrong = harness::runTask(ShippingService::verifyAccount(s("courier@demo.test"), s("nope")));
    EXPECT_EQ(wrong.state, s("invalid"));
    EXPECT_EQ(wrong.message, s("بيانات حساب مرسال غير صحيحة."));
    const MirsalAccountCheck right =
        harness::runTask(ShippingService::verifyAccount(s("courier@demo.test"), s("mirsal-pass")));
    EXPECT_EQ(right.state, s("valid"));
    (void)harness::runTask(ShippingService::verifyAccount(s("courier@demo.test"), s("nope")));
    const MirsalAccountCheck throttled =
        harness::runTask(ShippingService::verifyAccount(s("courier@demo.test"), s("mirsal-pass")));
    EXPECT_EQ(throttled.state, s("unreachable"));
    EXPECT_EQ(throttled.message, s("حاولت كثيرًا في وقت قصير. انتظر دقيقة وحاول مرة أخرى."));
}

// Walks the first seeded purchase order, which starts as a draft, through sending, payment and
// receipt. It then checks that a received order can neither be received again nor cancelled.
TEST_F(SeededFamilies, PurchaseOrderGoesFromDraftToReceived) {
    const auto orders = harness::runTask(InventoryAdminService::purchaseOrders());
    ASSERT_FALSE(orders.items.empty());
    const QString id = orders.items[0].id;
    EXPECT_EQ(orders.items[0].status, s("draft"));

    // An order is sent once; the store refuses sending it again.
    harness::runTask(InventoryAdminService::sendPO(id));
    PurchaseOrder po = harness::runTask(InventoryAdminService::purchaseOrder(id));
    EXPECT_EQ(po.status, s("sent"));
    EXPECT_EQ(apiFailure(InventoryAdminService::sendPO(id)).statusCode, 422);

    // The payment of 20000 shows up later as paidAmount.
    harness::runTask(InventoryAdminService::payPO(id, s("cash"), QString(), 20000));
    // po is the copy read after sending, so every item still has stock left to receive.
    harness::runTask(InventoryAdminService::receiveAll(po));
    po = harness::runTask(InventoryAdminService::purchaseOrder(id));
    EXPECT_EQ(po.status, s("received"));
    EXPECT_DOUBLE_EQ(po.paidAmount, 20000);
    for (const PurchaseOrderItem& item : po.items) EXPECT_EQ(item.receivedQuantity, item.quantity);

    // The log is cleared to prove that receiving an order whose items are all received sends no
    // request at all.
    server.clearRequests();
    harness::runTask(InventoryAdminService::receiveAll(po));
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(apiFailure(InventoryAdminService::cancelPO(id)).statusCode, 422);
}

// adjust returns the new quantity, for example 5 more than stockQuantity. Taking away 1000 from
// the first row is refused with 422.
TEST_F(SeededFamilies, StockAdjustmentGivesTheNewStock) {
    const StockPage page = harness::runTask(InventoryService::levels(QString(), QString(), std::nullopt));
    ASSERT_FALSE(page.items.empty());
    const StockLevel level = page.items[0];
    const auto stock = harness::runTask(InventoryService::adjust(s("increase"), s("arrived"), 5, level.variantId));
    EXPECT_EQ(stock, level.stockQuantity + 5);
    EXPECT_EQ(apiFailure(InventoryService::adjust(s("decrease"), QString(), 1000, level.variantId)).statusCode, 422);
}

TEST_F(SeededFamilies, ARetriedDebtPaymentWithItsReferenceIsRecordedOnce) {
    const DebtorsList debtors = harness::runTask(DebtService::debtors(QString()));
    ASSERT_FALSE(debtors.items.empty());
    EXPECT_GT(debtors.total, 0);
    // customers equals the row count, so every debtor is in this one list.
    EXPECT_EQ(debtors.customers, static_cast<int>(debtors.items.size()));
    const DebtCustomer customer = debtors.items[0];
    const DebtStatement before = harness::runTask(DebtService::statement(customer.id));

    // The sheet keeps one reference for every attempt of the same payment.
    const QString reference = s("7f0c2a9e-2b1d-4c3e-9a8b-1234567890ab");
    // Both calls send the same reference, so the second acts as a retry of the first.
    const double first =
        harness::runTask(DebtService::pay(customer.id, s("cash"), QString(), s("@offline"), 1000, reference));
    const double retried =
        harness::runTask(DebtService::pay(customer.id, s("cash"), QString(), s("@offline"), 1000, reference));
    // The retry gives back the same balance, and the statement gains exactly one entry.
    EXPECT_DOUBLE_EQ(first, before.balance - 1000);
    EXPECT_DOUBLE_EQ(retried, first);
    const DebtStatement after = harness::runTask(DebtService::statement(customer.id));
    EXPECT_DOUBLE_EQ(after.balance, before.balance - 1000);
    EXPECT_EQ(after.entries.size(), before.entries.size() + 1);

    // A new payment is a new reference.
    const double second = harness::runTask(
        DebtService::pay(customer.id, s("cash"), QString(), std::nullopt, 500, s("another-reference")));
    EXPECT_DOUBLE_EQ(second, before.balance - 1500);

    // An opening debt for a new name creates the customer with a balance of 2500. Repeating it
    // with the same reference gives back the same customer, and searching by the name finds
    // exactly one match.
    const OpeningDebt opened = harness::runTask(
        DebtService::opening(std::nullopt, s("زبون جديد"), QString(), s(" "), 2500, s("opening-ref")));
    const OpeningDebt again = harness::runTask(
        DebtService::opening(std::nullopt, s("زبون جديد"), QString(), s(" "), 2500, s("opening-ref")));
    EXPECT_DOUBLE_EQ(opened.balance, 2500);
    EXPECT_EQ(again.customer.id, opened.customer.id);
    EXPECT_EQ(harness::runTask(DebtService::pick(s("زبون جديد"))).size(), 1u);
}

TEST_F(SeededFamilies, CouponsAndStaffAccountsAreKeptByTheStore) {
    const Coupon created = harness::runTask(CouponsService::create(s("EID26"), s("fixed"), 500));
    EXPECT_TRUE(created.isActive);  // the store accepted "is_active" as the integer 1
    // A second coupon with the same code is refused with 422.
    EXPECT_EQ(apiFailure(CouponsService::create(s("EID26"), s("fixed"), 500)).statusCode, 422);
    // Toggling turns the active coupon off, and the list fetched afterwards shows it inactive.
    harness::runTask(CouponsService::toggle(created.id));
    std::vector<Coupon> coupons = harness::runTask(CouponsService::list());
    const auto it = std::find_if(coupons.begin(), coupons.end(), [&](const Coupon& c) { return c.id == created.id; });
    ASSERT_NE(it, coupons.end());
    EXPECT_FALSE(it->isActive);
    harness::runTask(CouponsService::del(created.id));
    // Deleting removes exactly one coupon from the list fetched before.
    EXPECT_EQ(harness::runTask(CouponsService::list()).size(), coupons.size() - 1);

    harness::runTask(TeamService::create(s("new@demo.test"), s("Sami"), s("secret1")));
    const std::vector<TeamUser> team = harness::runTask(TeamService::list());
    const auto sami = std::find_if(team.begin(), team.end(), [](const TeamUser& u) { return u.name == s("Sami"); });
    ASSERT_NE(sami, team.end());
    // A member created without a role is listed as a cashier.
    EXPECT_EQ(sami->role, s("cashier"));
    // The three-character password "123" is refused with 422.
    EXPECT_EQ(apiFailure(TeamService::setPassword(sami->id, s("123"))).statusCode, 422);
}

}  // namespace
