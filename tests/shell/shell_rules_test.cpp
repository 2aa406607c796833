// Which destinations, More-hub rows and settings rows a session gets.

#include <gtest/gtest.h>

#include "core/api_client.h"
#include "screens/shell/shell_rules.h"
#include "screens/orders/orders_routes.h"
#include "screens/settings/settings_routes.h"

namespace {

// Defaults describe the owner of a retail store in simple add-ons mode with the wallet on. An
// unset permissions list differs from an empty one: the POS account with an empty list keeps only
// More.
struct Session {
    QString accountKind = QStringLiteral("store");
    QString role = QStringLiteral("owner");
    std::optional<QStringList> permissions;
    QString storeType = QStringLiteral("retail");
    QString addonsMode = QStringLiteral("simple");
    QStringList addonsOff;
    bool walletEnabled = true;
    int suggested = 0;
};

// Resets ApiClient first, then copies every field, so nothing from an earlier case carries into
// the next.
void apply(const Session& s) {
    ApiClient::resetForTest();
    ApiClient::accountKind = s.accountKind;
    ApiClient::role = s.role;
    ApiClient::permissions = s.permissions;
    ApiClient::storeType = s.storeType;
    ApiClient::addonsMode = s.addonsMode;
    ApiClient::addonsOff = s.addonsOff;
    ApiClient::walletEnabled = s.walletEnabled;
    ApiClient::addonsSuggested = s.suggested;
}

// The labels of the bottom destinations, in the order navItems returns them.
QStringList labels() {
    QStringList out;
    for (const auto& item : shell::navItems()) out << item.label;
    return out;
}

// The seven optional add-on keys, used to turn every optional add-on off at once.
const QStringList kAllAddonsOff = {QStringLiteral("pos"), QStringLiteral("inventory"), QStringLiteral("accounting"),
                                   QStringLiteral("loyalty"), QStringLiteral("abandoned_carts"), QStringLiteral("reviews"),
                                   QStringLiteral("popup")};

class ShellRules : public ::testing::Test {
protected:
    // ApiClient settings are static, so they are reset after each test.
    void TearDown() override { ApiClient::resetForTest(); }
};

TEST_F(ShellRules, DestinationsFollowAccountRightsAddonsAndStoreType) {
    struct Case {
        const char* name;
        Session session;
        QStringList expected;
    };
    Session owner;
    Session ordersOnly;
    ordersOnly.role = QStringLiteral("staff");
    // A staff member with only orders.view gets Orders and More.
    ordersOnly.permissions.emplace(QStringList{QStringLiteral("orders.view")});
    Session posAccount;
    posAccount.accountKind = QStringLiteral("pos");
    Session posWithoutPosRight = posAccount;
    // Holding products.view but not the pos right drops Sell and Invoices from a POS account,
    // leaving Products and More.
    posWithoutPosRight.permissions.emplace(QStringList{QStringLiteral("products.view")});
    Session posNoRights = posAccount;
    posNoRights.permissions.emplace(QStringList{});
    // The pos add-on is left on here, yet a digital store (and the game top-up copy below) still
    // gets no Sell destination.
    Session digitalWithPos;
    digitalWithPos.storeType = QStringLiteral("digital");
    Session gameTopup = digitalWithPos;
    gameTopup.storeType = QStringLiteral("game_topup");
    Session addonsOff;
    addonsOff.addonsMode = QStringLiteral("off");
    addonsOff.addonsOff = kAllAddonsOff;  // ignored while add-ons are off
    Session posAddonOff;
    posAddonOff.addonsOff = {QStringLiteral("pos")};
    Session allModePosOff = posAddonOff;
    allModePosOff.addonsMode = QStringLiteral("all");
    Session staffWithPosAddonNoRight;
    // This staff member has reports and products rights but no pos right, so the list is Home,
    // Products and More, without Sell.
    staffWithPosAddonNoRight.permissions.emplace(QStringList{QStringLiteral("reports.view"), QStringLiteral("products.view")});

    const QString home = QStringLiteral("الرئيسية"), sell = QStringLiteral("البيع"), orders = QStringLiteral("الطلبات"),
                  products = QStringLiteral("المنتجات"), more = QStringLiteral("المزيد"),
                  invoices = QStringLiteral("الفواتير");
    const std::vector<Case> cases = {
        {"owner", owner, {home, sell, orders, products, more}},
        {"staff with orders.view only", ordersOnly, {orders, more}},
        {"POS-only account", posAccount, {sell, invoices, products, more}},
        {"POS-only account without pos.view", posWithoutPosRight, {products, more}},
        {"POS-only account with no rights", posNoRights, {more}},
        {"digital store with the pos add-on", digitalWithPos, {home, orders, products, more}},
        {"game top-up store", gameTopup, {home, orders, products, more}},
        {"add-ons off: everything on", addonsOff, {home, sell, orders, products, more}},
        {"simple mode, pos off", posAddonOff, {home, orders, products, more}},
        {"all mode, pos off", allModePosOff, {home, orders, products, more}},
        {"staff without the pos right", staffWithPosAddonNoRight, {home, products, more}},
    };
    // Each case applies a fresh session before reading the destinations.
    for (const Case& c : cases) {
        apply(c.session);
        EXPECT_EQ(labels(), c.expected) << c.name;
    }
}

TEST_F(ShellRules, FirstPagesAndWidthsOfDestinations) {
    apply(Session{});
    const auto items = shell::navItems();
    // The default owner has five destinations. Sell is full width; Orders starts with an empty
    // status filter and is not full width.
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(routes::nameOf(items[0].route), QStringLiteral("DashboardScreen"));
    EXPECT_EQ(routes::nameOf(items[1].route), QStringLiteral("PosScreen"));
    EXPECT_TRUE(items[1].fullWidth);
    EXPECT_EQ(routes::nameOf(items[2].route), QStringLiteral("OrdersScreen"));
    ASSERT_TRUE(items[2].route.is<routes::Orders>());
    EXPECT_EQ(items[2].route.as<routes::Orders>()->status, QString());
    EXPECT_FALSE(items[2].fullWidth);
    EXPECT_EQ(routes::nameOf(items[4].route), QStringLiteral("MoreScreen"));
    // The More tour text mentions the warehouse for a retail store; for a digital store it
    // mentions the wallet instead.
    EXPECT_TRUE(items[4].tourText.contains(QStringLiteral("المستودع")));

    Session digital;
    digital.storeType = QStringLiteral("digital");
    apply(digital);
    EXPECT_TRUE(shell::navItems().back().tourText.contains(QStringLiteral("المحفظة")));

    Session pos;
    pos.accountKind = QStringLiteral("pos");
    apply(pos);
    const auto posItems = shell::navItems();
    // For a POS account the first two destinations are full width, and the second is the invoices
    // screen.
    EXPECT_TRUE(posItems[0].fullWidth);
    EXPECT_TRUE(posItems[1].fullWidth);
    EXPECT_EQ(routes::nameOf(posItems[1].route), QStringLiteral("PosInvoicesScreen"));
}

TEST_F(ShellRules, HomeForRole) {
    Session cashier;
    cashier.role = QStringLiteral("cashier");
    apply(cashier);
    // A cashier starts on the POS screen; the default owner starts on the shell.
    EXPECT_EQ(routes::nameOf(shell::homeForRole()), QStringLiteral("PosScreen"));
    apply(Session{});
    EXPECT_EQ(routes::nameOf(shell::homeForRole()), QStringLiteral("ShellScreen"));
}

// The ids of the manage rows, in plan order.
QStringList manageIds(const shell::MoreHubPlan& plan) {
    QStringList ids;
    for (const auto& r : plan.manage) ids << r.id;
    return ids;
}

TEST_F(ShellRules, MoreHubConditionMatrix) {
    struct Case {
        const char* name;
        Session session;
        // journey is passed to moreHubPlan; the six flags are compared one by one with the plan's
        // fields.
        bool journey;
        QStringList manage;
        bool addons, settings, warehouse, accounting, counter, preview;
    };
    Session owner;
    Session ownerAddonsOff;
    ownerAddonsOff.addonsMode = QStringLiteral("off");
    ownerAddonsOff.addonsOff = kAllAddonsOff;
    Session ownerNothingOn;
    ownerNothingOn.addonsOff = kAllAddonsOff;
    ownerNothingOn.walletEnabled = false;
    Session pos;
    pos.accountKind = QStringLiteral("pos");
    Session staffEmpty;
    staffEmpty.role = QStringLiteral("staff");
    staffEmpty.permissions.emplace(QStringList{});
    Session staffOrders;
    staffOrders.role = QStringLiteral("staff");
    staffOrders.permissions.emplace(QStringList{QStringLiteral("orders.view"), QStringLiteral("customers.view"),
                                                QStringLiteral("products.view")});
    Session digital;
    digital.storeType = QStringLiteral("digital");
    digital.addonsOff = {QStringLiteral("loyalty")};
    Session digitalCustomersOnly = digital;
    digitalCustomersOnly.permissions.emplace(QStringList{QStringLiteral("customers.view")});

    const QStringList everything = {QStringLiteral("categories"), QStringLiteral("customers"),
                                    QStringLiteral("abandoned_carts"), QStringLiteral("wallet"),
                                    QStringLiteral("digital_hub"), QStringLiteral("reviews"), QStringLiteral("coupons"),
                                    QStringLiteral("popup"), QStringLiteral("analytics")};
    // When a journey is running, a "journey" row is added after all the other manage rows.
    QStringList withJourney = everything;
    withJourney << QStringLiteral("journey");
    // Add-ons off hides the add-ons entry but turns on every tool. Simple mode with nothing
    // switched off shows it. With every optional add-on off, warehouse, accounting and counter go
    // away. A POS account loses only the store preview. Staff with an empty rights list keep only
    // the preview.
    const std::vector<Case> cases = {
        {"owner, add-ons off (every tool on)", ownerAddonsOff, false, everything, false, true, true, true, true, true},
        {"owner, journey running", ownerAddonsOff, true, withJourney, false, true, true, true, true, true},
        {"owner, simple mode, seeded add-ons on", owner, false, everything, true, true, true, true, true, true},
        {"owner, every optional add-on off",
         ownerNothingOn,
         false,
         {QStringLiteral("categories"), QStringLiteral("customers"), QStringLiteral("coupons"), QStringLiteral("analytics")},
         true, true, false, false, false, true},
        {"POS-only account",
         pos,
         true,
         {QStringLiteral("categories"), QStringLiteral("customers")},
         false, true, true, true, true, false},
        {"staff with an empty rights list", staffEmpty, false, {}, false, false, false, false, false, true},
        {"staff with orders, customers and products",
         staffOrders,
         false,
         {QStringLiteral("categories"), QStringLiteral("customers"), QStringLiteral("abandoned_carts"),
          QStringLiteral("digital_hub"), QStringLiteral("reviews")},
         false, false, false, false, false, true},
        {"digital store: hub row without loyalty, no warehouse or counter",
         digital,
         false,
         everything,
         true, true, false, true, false, true},
        {"digital store: the hub row needs the products right",
         digitalCustomersOnly,
         false,
         {QStringLiteral("customers"), QStringLiteral("reviews")},
         false, false, false, false, false, true},
    };
    // Each case applies its session and builds a new plan with that case's journey flag.
    for (const Case& c : cases) {
        apply(c.session);
        const shell::MoreHubPlan plan = shell::moreHubPlan(c.journey);
        EXPECT_EQ(manageIds(plan), c.manage) << c.name;
        EXPECT_EQ(plan.addons, c.addons) << c.name;
        EXPECT_EQ(plan.settings, c.settings) << c.name;
        EXPECT_EQ(plan.warehouse, c.warehouse) << c.name;
        EXPECT_EQ(plan.accounting, c.accounting) << c.name;
        EXPECT_EQ(plan.counter, c.counter) << c.name;
        EXPECT_EQ(plan.storePreview, c.preview) << c.name;
    }

    apply(digital);
    const auto digitalPlan = shell::moreHubPlan(false);
    // In a digital store the hub row is titled "الرقمي والنقاط".
    const auto hub = std::find_if(digitalPlan.manage.begin(), digitalPlan.manage.end(),
                                  [](const shell::HubRow& r) { return r.id == QStringLiteral("digital_hub"); });
    ASSERT_NE(hub, digitalPlan.manage.end());
    EXPECT_EQ(hub->title, QStringLiteral("الرقمي والنقاط"));
    apply(pos);
    // A POS account gets its own settings subtitle in the More hub.
    EXPECT_EQ(shell::moreHubPlan(false).settingsSubtitle, QStringLiteral("بيانات المحل، الضريبة، والفريق"));
}

// Formats each section as its id, a colon, and its row ids joined by commas, such as
// "app:notifications".
QStringList sectionSummary() {
    QStringList out;
    for (const auto& s : shell::settingsHubSections()) {
        QStringList rows;
        for (const auto& r : s.rows) rows << r.id;
        out << s.id + QStringLiteral(":") + rows.join(QLatin1Char(','));
    }
    return out;
}

TEST_F(ShellRules, SettingsHubSectionsByAccount) {
    struct Case {
        const char* name;
        Session session;
        QStringList expected;
    };
    Session owner;
    Session pos;
    pos.accountKind = QStringLiteral("pos");
    Session posStaffReports = pos;
    posStaffReports.permissions.emplace(QStringList{QStringLiteral("reports.view")});
    Session digital;
    digital.storeType = QStringLiteral("digital");
    Session staff;
    staff.permissions.emplace(QStringList{QStringLiteral("settings.view")});
    // POS accounts lose design, domain, payments, shipping, orders and the tools section. A
    // digital store drops shipping. Staff with settings.view keep assistant only among the tools,
    // and have no team or data section.
    const std::vector<Case> cases = {
        {"owner of an online store",
         owner,
         {"shop:store_info,contact,design,domain", "selling:pricing,payments,shipping,orders",
          "tools:assistant,integrations,ai_connect", "app:notifications", "team:team", "data:export"}},
        {"POS-only owner",
         pos,
         {"shop:store_info,contact", "selling:pricing", "app:notifications", "team:team", "data:export"}},
        {"POS-only staff with reports",
         posStaffReports,
         {"shop:store_info,contact", "selling:pricing", "app:notifications", "data:export"}},
        {"digital store",
         digital,
         {"shop:store_info,contact,design,domain", "selling:pricing,payments,orders",
          "tools:assistant,integrations,ai_connect", "app:notifications", "team:team", "data:export"}},
        {"staff of an online store",
         staff,
         {"shop:store_info,contact,design,domain", "selling:pricing,payments,shipping,orders", "tools:assistant",
          "app:notifications"}},
    };
    for (const Case& c : cases) {
        apply(c.session);
        EXPECT_EQ(sectionSummary(), c.expected) << c.name;
    }
    apply(pos);
    const auto sections = shell::settingsHubSections();
    // A POS account's first section is "المحل", and its first two rows carry their own title and
    // subtitles.
    EXPECT_EQ(sections[0].title, QStringLiteral("المحل"));
    EXPECT_EQ(sections[0].rows[0].title, QStringLiteral("معلومات المحل"));
    EXPECT_EQ(sections[0].rows[0].subtitle, QStringLiteral("الاسم والشعار"));
    EXPECT_EQ(sections[0].rows[1].subtitle, QStringLiteral("الرقم والبريد والعنوان"));
    apply(digital);
    // In a digital store the second selling row is payments, and its subtitle lists the local cash
    // services.
    EXPECT_EQ(shell::settingsHubSections()[1].rows[1].subtitle, QStringLiteral("شام/سيرياتيل/MTN كاش والحوالات"));
    const auto digitalSections = shell::settingsHubSections();
    // The pricing row routes to Settings opened on the "pricing" tab; as<> is checked against null
    // before the test reads tab.
    const auto* pricing = digitalSections[1].rows[0].route->as<routes::Settings>();
    ASSERT_NE(pricing, nullptr);
    EXPECT_EQ(pricing->tab, QStringLiteral("pricing"));
}

}  // namespace
