#include "screens/screen_registry.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>
#include <map>

#include "ui/theme.h"

namespace screens {

namespace {
std::map<QString, Factory>& table() {
    static std::map<QString, Factory> t;
    return t;
}

std::map<QString, ArgsFactory>& argsTable() {
    static std::map<QString, ArgsFactory> t;
    return t;
}

// Titles of the screens other parts of the app open, shown by their placeholders until
// each screen is built.
const std::map<QString, QString>& titles() {
    static const std::map<QString, QString> t = {
        {QStringLiteral("LoginScreen"), QStringLiteral("تسجيل الدخول")},
        {QStringLiteral("PosScreen"), QStringLiteral("البيع")},
        {QStringLiteral("PosInvoicesScreen"), QStringLiteral("فواتير نقطة البيع")},
        {QStringLiteral("DebtsScreen"), QStringLiteral("دفتر الدين")},
        {QStringLiteral("PrinterSettingsScreen"), QStringLiteral("الطابعة")},
        {QStringLiteral("ProductsScreen"), QStringLiteral("المنتجات")},
        {QStringLiteral("CategoriesScreen"), QStringLiteral("الفئات")},
        {QStringLiteral("EditProductScreen"), QStringLiteral("تعديل المنتج")},
        {QStringLiteral("OrdersScreen"), QStringLiteral("الطلبات")},
        {QStringLiteral("OrderDetailScreen"), QStringLiteral("تفاصيل الطلب")},
        {QStringLiteral("CustomersScreen"), QStringLiteral("العملاء")},
        {QStringLiteral("AbandonedCartsScreen"), QStringLiteral("السلات المتروكة")},
        {QStringLiteral("WalletTopupsScreen"), QStringLiteral("رصيد الزبائن")},
        {QStringLiteral("ReviewsScreen"), QStringLiteral("تقييمات الزبائن")},
        {QStringLiteral("CouponsScreen"), QStringLiteral("الكوبونات")},
        {QStringLiteral("DashboardScreen"), QStringLiteral("الرئيسية")},
        {QStringLiteral("AnalyticsScreen"), QStringLiteral("التقارير والتحليلات")},
        {QStringLiteral("InventoryHubScreen"), QStringLiteral("المستودع")},
        {QStringLiteral("AccountingScreen"), QStringLiteral("المحاسبة")},
        {QStringLiteral("AddonsScreen"), QStringLiteral("الإضافات")},
        {QStringLiteral("SettingsScreen"), QStringLiteral("إعدادات المتجر")},
        {QStringLiteral("NotificationPrefsScreen"), QStringLiteral("إشعارات التطبيق")},
        {QStringLiteral("StoreDesignScreen"), QStringLiteral("تصميم المتجر")},
        {QStringLiteral("StorePopupScreen"), QStringLiteral("النافذة المنبثقة")},
        {QStringLiteral("DomainScreen"), QStringLiteral("النطاق الخاص")},
        {QStringLiteral("PaymentMethodsScreen"), QStringLiteral("طرق الدفع")},
        {QStringLiteral("IntegrationsScreen"), QStringLiteral("التكاملات")},
        {QStringLiteral("TeamScreen"), QStringLiteral("الفريق")},
        {QStringLiteral("DigitalHubScreen"), QStringLiteral("الرقمي والنقاط")},
        {QStringLiteral("AiConnectScreen"), QStringLiteral("ربط الذكاء الاصطناعي")},
        {QStringLiteral("JourneyScreen"), QStringLiteral("رحلة أول زبون")},
        {QStringLiteral("LessonsScreen"), QStringLiteral("دروس الفيديو")},
        {QStringLiteral("HelpCenterScreen"), QStringLiteral("مركز المساعدة")},
    };
    return t;
}

QWidget* placeholder(const QString& name, const QString& title) {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("placeholder_") + name);
    auto* col = new QVBoxLayout(page);
    col->addStretch();
    const QString known = title.isEmpty() ? titleOf(name) : title;
    auto* head = new QLabel(known.isEmpty() ? name : known);
    head->setTextFormat(Qt::PlainText);
    head->setFont(AppTheme::font(20, 700));
    head->setAlignment(Qt::AlignCenter);
    auto* note = new QLabel(QStringLiteral("هذه الشاشة قيد التجهيز"));
    note->setTextFormat(Qt::PlainText);
    note->setProperty("kind", "muted");
    note->setAlignment(Qt::AlignCenter);
    col->addWidget(head);
    col->addWidget(note);
    col->addStretch();
    return page;
}
}  // namespace

void registerScreen(const QString& name, Factory factory) { table()[name] = std::move(factory); }

bool isRegistered(const QString& name) { return table().count(name) != 0; }

QWidget* create(const QString& name, const QString& title) {
    auto it = table().find(name);
    if (it != table().end() && it->second) return it->second();
    return placeholder(name, title);
}

void registerScreenArgs(const QString& name, ArgsFactory factory) { argsTable()[name] = std::move(factory); }

QWidget* createWith(const QString& name, const QVariantList& args, const QString& title) {
    auto it = argsTable().find(name);
    if (it != argsTable().end() && it->second) return it->second(args);
    QWidget* page = create(name, title);
    page->setProperty("screenArgs", args);
    return page;
}

QString titleOf(const QString& name) {
    const auto it = titles().find(name);
    return it == titles().end() ? QString() : it->second;
}

}  // namespace screens
