/*
 * Holds the rules that decide, from the session's account kind, role, permissions and add-ons,
 * which shell destinations, More rows and settings rows exist. navItems builds the sidebar list,
 * moreHubPlan the More page and settingsHubSections the settings hub. All of them read ApiClient
 * each time they are called, so callers rebuild to pick up changes. The file also owns the
 * process-wide counter that the More page bumps to start the tour.
 */
#include "screens/shell/shell_rules.h"

#include "core/api_client.h"
#include "screens/analytics/analytics_routes.h"
#include "screens/ai_tools/ai_tools_routes.h"
#include "screens/coupons/coupons_routes.h"
#include "screens/customers/customers_routes.h"
#include "screens/design/design_routes.h"
#include "screens/digital/digital_routes.h"
#include "screens/guidance/guidance_routes.h"
#include "screens/home/home_routes.h"
#include "screens/orders/orders_routes.h"
#include "screens/pos/pos_routes.h"
#include "screens/products/products_routes.h"
#include "screens/settings/settings_routes.h"
#include "screens/shell/shell_routes.h"

namespace services {
// A function-local static shared by every caller. The More page's tour row bumps it, and whatever
// listens to it starts the tour.
ChangeCounter& startTutorialTick() {
    static ChangeCounter tick;
    return tick;
}
}  // namespace services

namespace shell {

namespace {

// Appended to both More tour texts so they point back to the tour row.
const QString kMoreTourTail = QStringLiteral(" ويمكنك إعادة هذه الجولة في أي وقت من: المزيد ← جولة تفاعلية.");

bool isPosAccount() { return ApiClient::accountKind == QStringLiteral("pos"); }
// An account with no permission set at all is treated as the owner; any set, even an empty one,
// marks a staff member.
bool isOwner() { return !ApiClient::permissions.has_value(); }
bool can(const char* area) { return ApiClient::canView(QString::fromLatin1(area)); }
bool addon(const char* key) { return ApiClient::addonOn(QString::fromLatin1(key)); }

NavItem item(const char* icon, const char* activeIcon, const QString& label, const QString& tour,
             routes::Route route, bool fullWidth = false) {
    return NavItem{QString::fromLatin1(icon), QString::fromLatin1(activeIcon), label, tour, std::move(route), fullWidth};
}

HubRow row(const char* id, const char* icon, const QString& title, const QString& subtitle,
           std::optional<routes::Route> route) {
    return HubRow{QString::fromLatin1(id), QString::fromLatin1(icon), title, subtitle, std::move(route)};
}

}  // namespace

// A digital or service store never counts as having a counter, even when the pos add-on is on.
bool counterOn() { return !ApiClient::isDigitalOrService() && addon("pos"); }

// Builds the sidebar in display order. POS accounts get the sale and invoices items, then
// products, then More; other stores get home, sale, orders, products, then More. More is added
// unconditionally on both paths, so the list is never empty.
std::vector<NavItem> navItems() {
    std::vector<NavItem> items;
    // POS-kind accounts take this branch and return early; none of the store items below apply to
    // them.
    if (isPosAccount()) {
        if (can("pos")) {
            items.push_back(item("barcode_scanner", "barcode_scanner", QStringLiteral("البيع"),
                                 QStringLiteral("شاشة الكاشير: امسح الباركود وبِع بسرعة — وتعمل حتى دون إنترنت."),
                                 routes::Pos{}, true));
            items.push_back(item("document_text", "document_text:filled", QStringLiteral("الفواتير"),
                                 QStringLiteral("كل بيعة تمّت في المحل — افتحها واطبعها من جديد على طابعة الكاشير."),
                                 routes::PosInvoices{}, true));
        }
        if (can("products")) {
            items.push_back(item("cube", "cube:filled", QStringLiteral("المنتجات"),
                                 QStringLiteral("أصناف محلّك وأسعارها وباركوداتها ومتغيّراتها."), routes::Products{}));
        }
        items.push_back(item("grid", "grid:filled", QStringLiteral("المزيد"),
                             QStringLiteral("من هنا تصل إلى المستودع، المحاسبة، العملاء، والإعدادات.") + kMoreTourTail,
                             routes::More{}));
        return items;
    }
    if (can("reports")) {
        items.push_back(item("home", "home:filled", QStringLiteral("الرئيسية"),
                             QStringLiteral("لوحة متجرك: مبيعات اليوم، عدد الطلبات، وأحدث النشاط في لمحة واحدة."),
                             routes::Dashboard{}));
    }
    // Order matters: a digital store never has a counter, whatever its add-ons say.
    if (!ApiClient::isDigitalOrService() && addon("pos") && can("pos")) {
        items.push_back(item("barcode_scanner", "barcode_scanner", QStringLiteral("البيع"),
                             QStringLiteral("نقطة البيع: افتح شفتاً، امسح الباركود وبِع بسرعة — وتعمل حتى دون إنترنت."),
                             routes::Pos{}, true));
    }
    if (can("orders")) {
        items.push_back(item("shopping_bag", "shopping_bag:filled", QStringLiteral("الطلبات"),
                             QStringLiteral("كل طلبات متجرك الإلكتروني هنا — تابع حالتها، وأكّدها، وراجع تفاصيلها."),
                             routes::Orders{}));
    }
    if (can("products")) {
        items.push_back(item("cube", "cube:filled", QStringLiteral("المنتجات"),
                             QStringLiteral("أضِف وعدّل منتجاتك وأسعارها وصورها ومتغيّراتها من هنا."), routes::Products{}));
    }
    // Only this word of the More tour text differs between digital or service stores and stores
    // with goods.
    const QString middle =
        ApiClient::isDigitalOrService() ? QStringLiteral("المحفظة") : QStringLiteral("المستودع");
    items.push_back(item("grid", "grid:filled", QStringLiteral("المزيد"),
                         QStringLiteral("من هنا تدير العملاء، الكوبونات، ") + middle +
                             QStringLiteral("، الإعدادات، ومركز المساعدة.") + kMoreTourTail,
                         routes::More{}));
    return items;
}

// Cashiers start on the counter; every other role starts in the shell.
routes::Route homeForRole() {
    if (ApiClient::role == QStringLiteral("cashier")) return routes::Pos{};
    return routes::Shell{};
}

// Fills the More page plan. The manage rows are added in a fixed order and each row has its own
// add-on and permission conditions. Several rows are for online stores only and never appear for
// POS accounts. The journey row depends only on the flag passed in and the store check.
MoreHubPlan moreHubPlan(bool journeyActive) {
    MoreHubPlan plan;
    const bool store = !isPosAccount();
    const bool digital = ApiClient::isDigitalOrService();

    if (can("products")) {
        plan.manage.push_back(row("categories", "grid:filled", QStringLiteral("الفئات"),
                                  QStringLiteral("إضافة وتعديل الفئات واختيار ما يظهر في الرئيسية"),
                                  routes::Categories{false}));
    }
    if (can("customers")) {
        plan.manage.push_back(row("customers", "people", QStringLiteral("العملاء"),
                                  QStringLiteral("قائمة العملاء وإنفاقهم وطلباتهم، ومشتركو النشرة"),
                                  routes::Customers{}));
    }
    if (store && addon("abandoned_carts") && can("orders")) {
        plan.manage.push_back(row("abandoned_carts", "cart", QStringLiteral("السلات المتروكة"),
                                  QStringLiteral("زبائن ملؤوا سلّتهم ولم يُكملوا — ذكّرهم بضغطة"),
                                  routes::AbandonedCarts{}));
    }
    if (store && ApiClient::walletEnabled && can("finance")) {
        plan.manage.push_back(row("wallet", "payment", QStringLiteral("رصيد الزبائن"),
                                  QStringLiteral("راجع طلبات شحن رصيد الزبائن ووافق عليها"), routes::WalletTopups{}));
    }
    // Digital stores always get this row, under the products permission. Other stores need the
    // loyalty add-on and the customers permission. Both versions share the id and route and differ
    // only in icon and texts.
    if (store && (digital || addon("loyalty")) && (digital ? can("products") : can("customers"))) {
        if (digital) {
            plan.manage.push_back(row("digital_hub", "sparkle", QStringLiteral("الرقمي والنقاط"),
                                      QStringLiteral("التسليمات، تأكيد الدفع، العضويات، النقاط، والربط البرمجي"),
                                      routes::DigitalHub{}));
        } else {
            plan.manage.push_back(row("digital_hub", "tag", QStringLiteral("نقاط الولاء"),
                                      QStringLiteral("نقاط لزبائنك الراجعين، وتأكيد دفعات شام كاش تلقائياً"),
                                      routes::DigitalHub{}));
        }
    }
    if (store && addon("reviews") && can("customers")) {
        plan.manage.push_back(row("reviews", "chat", QStringLiteral("تقييمات الزبائن"),
                                  QStringLiteral("اطّلع على آراء زبائنك وردّ عليها"), routes::Reviews{}));
    }
    if (store && can("marketing")) {
        plan.manage.push_back(row("coupons", "tag", QStringLiteral("الكوبونات"),
                                  QStringLiteral("أنشئ كوبونات خصم لمتجرك"), routes::Coupons{}));
    }
    if (store && addon("popup") && can("settings")) {
        plan.manage.push_back(row("popup", "apps", QStringLiteral("النافذة المنبثقة"),
                                  QStringLiteral("عرض أو كود خصم يظهر لزوّار متجرك"), routes::StorePopup{}));
    }
    if (store && can("reports")) {
        plan.manage.push_back(row("analytics", "data_bar_vertical", QStringLiteral("التقارير والتحليلات"),
                                  QStringLiteral("الإيرادات والاتجاهات، ونصائح وإنجازات متجرك"), routes::Analytics{}));
    }
    if (store && journeyActive) {
        plan.manage.push_back(row("journey", "send", QStringLiteral("رحلة أول زبون"),
                                  QStringLiteral("مهمّة كل يوم — في نهاية الرحلة يكون متجرك يبيع، لا مجرد موجود"),
                                  routes::Journey{}));
    }

    // Shown only for online stores, only to the owner, and only when the add-ons mode is anything
    // other than "off".
    plan.addons = ApiClient::addonsMode != QStringLiteral("off") && store && isOwner();
    plan.settings = can("settings");
    plan.settingsSubtitle = isPosAccount()
                                ? QStringLiteral("بيانات المحل، الضريبة، والفريق")
                                : QStringLiteral("عام، تصميم المتجر، النطاق، طرق الدفع، التكاملات، والفريق");
    plan.warehouse = !digital && addon("inventory") && can("inventory");
    // Unlike the warehouse, accounting has no digital or store condition.
    plan.accounting = addon("accounting") && can("accounting");
    // The counter card needs both the counter rules and the pos permission.
    plan.counter = counterOn() && can("pos");
    // POS accounts have no storefront, so the preview row is shown for online stores only.
    plan.storePreview = store;
    return plan;
}

// Returns the settings sections in a fixed order: shop, selling, tools, app, team, data. Shop,
// selling and app always exist. Tools is for online stores only, team for the owner only, and data
// needs the reports permission.
std::vector<HubSection> settingsHubSections() {
    const bool pos = isPosAccount();
    const bool store = !pos;
    const bool owner = isOwner();
    const bool digital = ApiClient::isDigitalOrService();
    std::vector<HubSection> sections;

    // POS accounts get the shop-wording titles and only the info and contact rows; the design and
    // domain rows below need an online store.
    HubSection shop{QStringLiteral("shop"), pos ? QStringLiteral("المحل") : QStringLiteral("المتجر"), {}};
    shop.rows.push_back(row("store_info", "info", pos ? QStringLiteral("معلومات المحل") : QStringLiteral("معلومات المتجر"),
                            pos ? QStringLiteral("الاسم والشعار")
                                : QStringLiteral("الاسم والشعار ورابط المتجر والظهور بجوجل"),
                            routes::Settings{.tab = QStringLiteral("store"), .focus = {}}));
    shop.rows.push_back(row("contact", "phone", QStringLiteral("التواصل"),
                            pos ? QStringLiteral("الرقم والبريد والعنوان")
                                : QStringLiteral("الرقم وواتساب والبريد، حساباتك على السوشال، والعنوان"),
                            routes::Settings{.tab = QStringLiteral("contact"), .focus = {}}));
    if (store) {
        shop.rows.push_back(row("design", "paint_brush", QStringLiteral("تصميم المتجر"),
                                QStringLiteral("الثيم والألوان والهيدر وأقسام الصفحات"), routes::StoreDesign{}));
        shop.rows.push_back(row("domain", "globe", QStringLiteral("النطاق الخاص"),
                                QStringLiteral("اعرض متجرك على نطاقك الخاص بدلًا من الرابط الفرعي"), routes::Domain{}));
    }
    sections.push_back(shop);

    HubSection selling{QStringLiteral("selling"), QStringLiteral("البيع"), {}};
    // Pricing is the only selling row a POS account gets.
    selling.rows.push_back(row("pricing", "money", QStringLiteral("العملة والأسعار"),
                               QStringLiteral("عملة متجرك، التسعير من سعر الشراء، والضريبة"), routes::Settings{.tab = QStringLiteral("pricing"), .focus = {}}));
    if (store) {
        selling.rows.push_back(row("payments", "payment", QStringLiteral("طرق الدفع"),
                                   digital ? QStringLiteral("شام/سيرياتيل/MTN كاش والحوالات")
                                           : QStringLiteral("الدفع عند الاستلام والعربون، شام/سيرياتيل/MTN كاش، والحوالات"),
                                   routes::PaymentMethods{}));
        if (!digital) {
            selling.rows.push_back(row("shipping", "box", QStringLiteral("الشحن"),
                                       QStringLiteral("مناطق التوصيل وأسعارها، شركات الشحن، والاستلام من المحل"),
                                       routes::Settings{.tab = QStringLiteral("shipping"), .focus = {}}));
        }
        selling.rows.push_back(row("orders", "shopping_bag", QStringLiteral("الطلبات والزبائن"),
                                   QStringLiteral("إشعار الطلبات، سياسة الإرجاع، حسابات الزبائن، وصفحة الدفع"),
                                   routes::Settings{.tab = QStringLiteral("orders"), .focus = {}}));
    }
    sections.push_back(selling);

    if (store) {
        HubSection tools{QStringLiteral("tools"), QStringLiteral("أدوات"), {}};
        tools.rows.push_back(row("assistant", "chat", QStringLiteral("مساعد الزبائن"),
                                 QStringLiteral("المساعد الذكي بمتجرك والأسئلة الشائعة"), routes::Settings{.tab = QStringLiteral("assistant"), .focus = {}}));
        if (owner) {
            // Within tools, integrations and AI connection are owner-only, while the assistant row
            // is for any online-store user.
            tools.rows.push_back(row("integrations", "apps", QStringLiteral("التكاملات"),
                                     QStringLiteral("Meta Pixel وإشعارات واتساب"), routes::Integrations{}));
            tools.rows.push_back(row("ai_connect", "sparkle", QStringLiteral("ربط الذكاء الاصطناعي"),
                                     QStringLiteral("اسأل عن متجرك من Claude أو ChatGPT"), routes::AiConnect{}));
        }
        sections.push_back(tools);
    }

    HubSection app{QStringLiteral("app"), QStringLiteral("التطبيق"), {}};
    app.rows.push_back(row("notifications", "alert", QStringLiteral("إشعارات التطبيق"),
                           QStringLiteral("اختار شو بيوصلك — الطلبات الجديدة دايماً"), routes::NotificationPrefs{}));
    sections.push_back(app);

    if (owner) {
        HubSection team{QStringLiteral("team"), QStringLiteral("الفريق"), {}};
        team.rows.push_back(row("team", "people", QStringLiteral("الفريق"), QStringLiteral("إدارة الموظفين والكاشير"),
                                routes::Team{}));
        sections.push_back(team);
    }
    if (can("reports")) {
        // The id "data" is what the settings hub checks to put the larger gap before this section.
        HubSection data{QStringLiteral("data"), QStringLiteral("بياناتك"), {}};
        // The only row built without a route; the settings hub turns a route-less row into the
        // export action.
        data.rows.push_back(row("export", "arrow_sync", QStringLiteral("نسخة كاملة من بياناتك"),
                                QStringLiteral("ملف Excel: الطلبات، الزبائن، المنتجات، العضويات والنقاط"), std::nullopt));
        sections.push_back(data);
    }
    return sections;
}

}  // namespace shell
