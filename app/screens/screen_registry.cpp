#include "screens/screen_registry.h"

#include <QPointer>
#include <QVBoxLayout>
#include <array>
#include <map>

#include "core/async.h"
#include "screens/shell/account_actions.h"
#include "ui/kit/controls.h"
#include "ui/kit/page.h"
#include "ui/navigator.h"
#include "ui/notifications.h"

namespace routes {

namespace {
// In the order of the Route variant.
constexpr std::array<const char*, std::variant_size_v<Route>> kNames = {
    "IntroScreen", "AuthChoiceScreen", "LoginScreen", "RegisterScreen", "ForgotPasswordScreen", "AssistantScreen",
    "ShellScreen", "MoreScreen", "SettingsHubScreen", "GlobalSearchScreen", "DashboardScreen", "PosScreen",
    "PosInvoicesScreen", "DebtsScreen", "PrinterSettingsScreen", "ScannerScreen", "ProductsScreen", "CategoriesScreen",
    "AddProductScreen", "EditProductScreen", "OrdersScreen", "OrderDetailScreen", "ManualOrderScreen", "CustomersScreen",
    "AbandonedCartsScreen", "WalletTopupsScreen", "ReviewsScreen", "CouponsScreen", "AnalyticsScreen", "JourneyScreen",
    "InventoryHubScreen", "AccountingScreen", "AddonsScreen", "DigitalHubScreen", "SettingsScreen",
    "NotificationPrefsScreen", "StoreDesignScreen", "StorePopupScreen", "DomainScreen", "PaymentMethodsScreen",
    "IntegrationsScreen", "TeamScreen", "AiConnectScreen", "LessonsScreen", "HelpCenterScreen",
    "BarcodeLabelsScreen",
    "AiImportScreen", "PricingScreen", "OrderEditScreen", "InvoiceScreen",
    "DigitalProductScreen", "ReferralLinksScreen", "TrafficScreen", "MerchantReportsScreen", "NewsletterScreen",
    Stock::kName, Warehouses::kName, Suppliers::kName, Movements::kName, PurchaseOrders::kName};
}  // namespace

QString nameOf(const Route& route) { return QString::fromLatin1(kNames[route.index()]); }

}  // namespace routes

namespace screens {

namespace {

std::map<size_t, RouteFactory>& table() {
    static std::map<size_t, RouteFactory> t;
    return t;
}

// Titles of the screens other areas open, shown by their placeholders until each is built.
QString titleAt(size_t index) {
    using namespace routes;
    static const std::map<size_t, QString> t = {
        {detail::indexOf<Intro>, QStringLiteral("كافريل")},
        {detail::indexOf<AuthChoice>, QStringLiteral("أهلاً بك في كافريل")},
        {detail::indexOf<Login>, QStringLiteral("تسجيل الدخول")},
        {detail::indexOf<Register>, QStringLiteral("حساب جديد")},
        {detail::indexOf<ForgotPassword>, QStringLiteral("نسيت كلمة السر")},
        {detail::indexOf<Assistant>, QStringLiteral("مساعد كافريل")},
        {detail::indexOf<Shell>, QStringLiteral("كافريل")},
        {detail::indexOf<More>, QStringLiteral("المزيد")},
        {detail::indexOf<SettingsHub>, QStringLiteral("الإعدادات")},
        {detail::indexOf<GlobalSearch>, QStringLiteral("بحث")},
        {detail::indexOf<Pos>, QStringLiteral("البيع")},
        {detail::indexOf<PosInvoices>, QStringLiteral("فواتير نقطة البيع")},
        {detail::indexOf<Debts>, QStringLiteral("دفتر الدين")},
        {detail::indexOf<PrinterSettings>, QStringLiteral("الطابعة")},
        {detail::indexOf<BarcodeLabels>, QStringLiteral("ملصقات الباركود")},
        {detail::indexOf<Scanner>, QStringLiteral("امسح الباركود")},
        {detail::indexOf<Products>, QStringLiteral("المنتجات")},
        {detail::indexOf<Categories>, QStringLiteral("الفئات")},
        {detail::indexOf<AddProduct>, QStringLiteral("إضافة منتج")},
        {detail::indexOf<EditProduct>, QStringLiteral("تعديل المنتج")},
        {detail::indexOf<Orders>, QStringLiteral("الطلبات")},
        {detail::indexOf<OrderDetail>, QStringLiteral("تفاصيل الطلب")},
        {detail::indexOf<ManualOrder>, QStringLiteral("طلب يدوي")},
        {detail::indexOf<Customers>, QStringLiteral("العملاء")},
        {detail::indexOf<AbandonedCarts>, QStringLiteral("السلات المتروكة")},
        {detail::indexOf<WalletTopups>, QStringLiteral("رصيد الزبائن")},
        {detail::indexOf<Reviews>, QStringLiteral("تقييمات الزبائن")},
        {detail::indexOf<Coupons>, QStringLiteral("الكوبونات")},
        {detail::indexOf<Dashboard>, QStringLiteral("الرئيسية")},
        {detail::indexOf<Analytics>, QStringLiteral("التقارير والتحليلات")},
        {detail::indexOf<InventoryHub>, QStringLiteral("المستودع")},
        {detail::indexOf<Stock>, QString::fromUtf8(Stock::kTitle)},
        {detail::indexOf<Warehouses>, QString::fromUtf8(Warehouses::kTitle)},
        {detail::indexOf<Suppliers>, QString::fromUtf8(Suppliers::kTitle)},
        {detail::indexOf<Movements>, QString::fromUtf8(Movements::kTitle)},
        {detail::indexOf<PurchaseOrders>, QString::fromUtf8(PurchaseOrders::kTitle)},
        {detail::indexOf<Accounting>, QStringLiteral("المحاسبة")},
        {detail::indexOf<Addons>, QStringLiteral("الإضافات")},
        {detail::indexOf<Settings>, QStringLiteral("إعدادات المتجر")},
        {detail::indexOf<NotificationPrefs>, QStringLiteral("إشعارات التطبيق")},
        {detail::indexOf<StoreDesign>, QStringLiteral("تصميم المتجر")},
        {detail::indexOf<StorePopup>, QStringLiteral("النافذة المنبثقة")},
        {detail::indexOf<Domain>, QStringLiteral("النطاق الخاص")},
        {detail::indexOf<PaymentMethods>, QStringLiteral("طرق الدفع")},
        {detail::indexOf<Integrations>, QStringLiteral("التكاملات")},
        {detail::indexOf<Team>, QStringLiteral("الفريق")},
        {detail::indexOf<DigitalHub>, QStringLiteral("الرقمي والنقاط")},
        {detail::indexOf<AiConnect>, QStringLiteral("ربط الذكاء الاصطناعي")},
        {detail::indexOf<Journey>, QStringLiteral("رحلة أول زبون")},
        {detail::indexOf<Lessons>, QStringLiteral("دروس الفيديو")},
        {detail::indexOf<HelpCenter>, QStringLiteral("مركز المساعدة")},
        {detail::indexOf<AiImport>, QStringLiteral("استيراد بالذكاء")},
        {detail::indexOf<Pricing>, QStringLiteral("التسعير ونسبة الربح")},
        {detail::indexOf<OrderEdit>, QStringLiteral("تعديل الطلب")},
        {detail::indexOf<OrderInvoice>, QStringLiteral("الفاتورة")},
        {detail::indexOf<DigitalProduct>, QStringLiteral("التسليم الرقمي")},
        {detail::indexOf<ReferralLinks>, QStringLiteral("روابط الإحالة")},
        {detail::indexOf<Traffic>, QStringLiteral("الزيارات")},
        {detail::indexOf<MerchantReports>, QStringLiteral("التقارير المفصّلة")},
        {detail::indexOf<Newsletter>, QStringLiteral("مشتركو النشرة")},
    };
    const auto it = t.find(index);
    return it == t.end() ? QString() : it->second;
}

// The page of a screen that is not built yet. It is never a trap: it has the back control
// of every page, and when it is the only page of the window (a cashier's or an owner's
// first page) it offers to sign out.
class PlaceholderPage : public kit::Page {
public:
    explicit PlaceholderPage(const routes::Route& route) : kit::Page(titleOf(route)), route_(route) {
        setObjectName(QStringLiteral("placeholder_") + routes::nameOf(route));
        setCentredVertically(true);
        kit::Label* head = kit::label(title(), kit::TextRole::Title);
        head->setLogicalAlignment(Qt::AlignCenter);
        kit::Label* note = kit::label(QStringLiteral("هذه الشاشة قيد التجهيز"), kit::TextRole::Body, kit::Tone::Muted);
        note->setLogicalAlignment(Qt::AlignCenter);
        column()->addWidget(head);
        column()->addWidget(note);
        signOut_ = kit::link(QStringLiteral("تسجيل الخروج"), QStringLiteral("placeholderSignOut"));
        signOut_->hide();
        QPointer<PlaceholderPage> self(this);
        connect(signOut_, &QPushButton::clicked, this, [self] {
            if (self) async::spawn(account_actions::confirmLogout(self));
        });
        column()->addWidget(signOut_, 0, Qt::AlignHCenter);
    }
    const routes::Route& route() const { return route_; }

protected:
    void showEvent(QShowEvent* event) override {
        kit::Page::showEvent(event);
        // Alone in the window's own navigator: nothing else leads anywhere.
        const Navigator* nav = Navigator::of(this);
        signOut_->setVisible(!canGoBack() && nav && nav == notifications::appNavigator());
    }

private:
    routes::Route route_;
    QPushButton* signOut_;
};

}  // namespace

namespace detail {
void registerIndex(size_t index, RouteFactory factory) { table()[index] = std::move(factory); }
}  // namespace detail

bool isRegistered(const routes::Route& route) { return table().count(route.index()) != 0; }

QWidget* open(const routes::Route& route) {
    const auto it = table().find(route.index());
    if (it != table().end() && it->second) return it->second(route);
    return new PlaceholderPage(route);
}

QString titleOf(const routes::Route& route) {
    if (const auto* assistant = std::get_if<routes::Assistant>(&route); assistant && assistant->setupMode)
        return QStringLiteral("تجهيز متجرك");
    const QString known = titleAt(route.index());
    return known.isEmpty() ? routes::nameOf(route) : known;
}

const routes::Route* placeholderRoute(const QWidget* page) {
    const auto* p = dynamic_cast<const PlaceholderPage*>(page);
    return p ? &p->route() : nullptr;
}

}  // namespace screens
