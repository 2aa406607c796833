// Every screen the program can open, built against the seeded store, shows its numbers and
// dates in Latin digits: an Arabic-Indic digit in a label, a button, a hint or a control's
// own text means something bypassed the formatters (the locale's default digits, or a
// fixed text written with the other digits). What the user typed is left alone.

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTextEdit>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "api/api_fixture.h"
#include "core/api_client.h"
#include "core/prefs.h"
#include "core/swr_cache.h"
#include "api/seeded_owner.h"
#include "fakestore/seeded_store.h"
#include "screens/screen_registry.h"
#include "ui/back_handlers.h"
#include "ui/navigator.h"
#include "ui/notifications.h"
#include "ui/snack.h"
#include "widgets/elided_label.h"
#include "widgets/tabular_text.h"
#include "screens/routes.h"

namespace {

bool hasArabicIndicDigit(const QString& text) {
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 0x0660 && u <= 0x0669) || (u >= 0x06F0 && u <= 0x06F9)) return true;
    }
    return false;
}

// The texts the program itself put on screen: labels, buttons, hints, items, tool tips and
// the text a number control writes, but not what a user typed into an editable field.
QStringList shownTexts(const QWidget* root) {
    QStringList out;
    const auto add = [&out](const QWidget* w, const QString& text) {
        if (!text.isEmpty())
            out << QStringLiteral("%1 \"%2\": %3")
                       .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(), text);
    };
    for (const QWidget* w : root->findChildren<QWidget*>()) {
        // Titles that write a number in Arabic-Indic digits on purpose ("درس ١٢", "كيف تبدأ — ٦ خطوات")
        // say so; every figure the program formats must still be Latin.
        if (w->property("literalDigits").toBool()) continue;
        add(w, w->toolTip());
        if (auto* l = qobject_cast<const QLabel*>(w)) add(w, l->text());
        if (auto* b = qobject_cast<const QAbstractButton*>(w)) add(w, b->text());
        if (auto* e = qobject_cast<const QLineEdit*>(w)) {
            add(w, e->placeholderText());
            if (e->isReadOnly()) add(w, e->text());
        }
        if (auto* e = qobject_cast<const QPlainTextEdit*>(w)) add(w, e->placeholderText());
        if (auto* e = qobject_cast<const QTextEdit*>(w)) add(w, e->placeholderText());
        if (auto* s = qobject_cast<const QAbstractSpinBox*>(w)) add(w, s->text());
        if (auto* c = qobject_cast<const QComboBox*>(w))
            for (int i = 0; i < c->count(); ++i) add(w, c->itemText(i));
        if (auto* t = qobject_cast<const QTabBar*>(w))
            for (int i = 0; i < t->count(); ++i) add(w, t->tabText(i));
        if (auto* e = qobject_cast<const ElidedLabel*>(w)) add(w, e->text());
        if (auto* t = qobject_cast<const TabularText*>(w)) add(w, t->text());
    }
    return out;
}

class LatinDigitsTest : public api_test::ApiTest {
protected:
    void SetUp() override {
        api_test::ApiTest::SetUp();
        SwrCache::clear();
        BackHandlers::clearForTest();
        store = api_test::seededOwner(server);
        ASSERT_TRUE(ApiClient::token && !ApiClient::token->isEmpty());
        harness::runTask(Prefs::instance().load());
    }
    void TearDown() override {
        notifications::setAppNavigator(nullptr);
        notifications::setAppMessenger(nullptr);
        harness::drainEvents(30);
        SnackMessenger::instance().setTimeScale(1.0);
        SwrCache::clear();
        store.reset();
        api_test::ApiTest::TearDown();
    }

    // Lets the screen's loads finish: the store has seen no new request for a while.
    void settle() {
        size_t seen = static_cast<size_t>(-1);
        int quiet = 0;
        (void)QTest::qWaitFor(
            [&] {
                const size_t now = server.requests().size();
                quiet = now == seen ? quiet + 1 : 0;
                seen = now;
                return quiet >= 6;
            },
            8000);
        harness::drainEvents(20);
    }

    Json firstOf(const QString& path, const char* numberKey, const std::string& number = {}) {
        const Json list = harness::runTask(ApiClient::get(path));
        for (const Json& item : list["data"])
            if (number.empty() || item[numberKey] == number) return item;
        return Json();
    }
    static QString idText(const Json& item) {
        const Json& id = item["id"];
        return id.is_string() ? QString::fromStdString(id.get<std::string>()) : QString::fromStdString(id.dump());
    }

    std::unique_ptr<fakestore::SeededStore> store;
};

TEST_F(LatinDigitsTest, EveryScreenShowsLatinDigits) {
    // The order with team notes beside its dates, and a product with its editor pages.
    const Json order = firstOf(QStringLiteral("/dashboard/orders"), "number", "ORD-1045");
    ASSERT_FALSE(order.is_null());
    const Json product = firstOf(QStringLiteral("/dashboard/products"), "id");
    ASSERT_FALSE(product.is_null());
    const QString orderId = idText(order);
    const QString productId = idText(product);
    const QString productName = QString::fromStdString(product.value("name", std::string()));

    using namespace routes;
    const std::vector<Route> all = {
        Intro{}, AuthChoice{}, Login{}, Register{}, ForgotPassword{}, Shell{}, More{}, SettingsHub{},
        GlobalSearch{}, Dashboard{}, Pos{}, PosInvoices{}, Debts{}, PrinterSettings{}, Products{}, Categories{},
        AddProduct{}, EditProduct{.productId = productId}, Orders{}, OrderDetail{.orderId = orderId}, ManualOrder{},
        Customers{}, AbandonedCarts{}, WalletTopups{}, Reviews{}, Coupons{}, Analytics{}, Journey{}, InventoryHub{},
        Accounting{}, Addons{}, DigitalHub{}, Settings{}, NotificationPrefs{}, StoreDesign{}, StorePopup{}, Domain{},
        PaymentMethods{}, Integrations{}, Team{}, AiConnect{}, Lessons{}, HelpCenter{}, BarcodeLabels{}, AiImport{},
        Pricing{}, OrderEdit{.orderId = orderId},
        OrderInvoice{.orderId = orderId, .number = QStringLiteral("ORD-1045")},
        DigitalProduct{.productId = productId, .productName = productName, .suggestedKind = std::nullopt}};
    // The camera reader has nothing but the camera's picture and the assistant talks to the
    // AI; neither shows figures of its own.

    QStringList found;
    for (const Route& route : all) {
        auto screen = harness::makeScreenWindow({1280, 860});
        screen.window->show();
        (void)screen.root->push(screens::open(route));
        settle();
        for (const QString& text : shownTexts(screen.window.get()))
            if (hasArabicIndicDigit(text)) found << routes::nameOf(route) + QStringLiteral(" → ") + text;
        notifications::setAppNavigator(nullptr);
        notifications::setAppMessenger(nullptr);
        screen.window.reset();
        harness::drainEvents(20);
    }
    EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char('\n')).toStdString();
}

}  // namespace
