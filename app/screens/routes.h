#pragma once

#include <QCoroTask>
#include <QString>
#include <functional>
#include <optional>
#include <variant>

#include "screens/inventory/inventory_routes.h"

// The screens that other areas open, one small struct each with named fields. A screen's
// area registers a factory for its route (screens::registerRoute); until it does, opening the
// route shows a placeholder page with the screen's Arabic title.
namespace routes {

// Sign-in and start.
struct Intro {};
struct AuthChoice {};
struct Login {};
struct Register {};
struct ForgotPassword {
    QString identifier;  // what the sign-in form held
};
struct Assistant {
    bool setupMode = false;  // opened by the setup guide
};

// The frame and its hubs.
struct Shell {};
struct More {};
struct SettingsHub {};
struct GlobalSearch {};
struct Dashboard {};

// The counter.
struct Pos {};
struct PosInvoices {};
struct Debts {};
struct PrinterSettings {};
struct BarcodeLabels {};
// The camera barcode reader. Without a scan action the first code read is the page's answer;
// with one every code goes to it, and its message ("!" first for a failure) shows over the picture.
struct Scanner {
    QString title;
    std::function<QCoro::Task<std::optional<QString>>(QString code)> onScan;
    std::optional<QString> lessonKey;
};

// Catalogue and orders.
struct Products {
    QString categoryId;  // empty: every category
};
struct Categories {
    bool returnChoice = false;  // false: "show products" opens the product list
};
struct AddProduct {};
struct EditProduct {
    QString productId;
    bool openPhotoStyles = false;
    bool second = false;  // false at every call site today
};
struct Orders {
    QString status;  // empty: every status
};
struct OrderDetail {
    QString orderId;
};
struct ManualOrder {};
struct OrderEdit {
    QString orderId;
};
struct OrderInvoice {
    QString orderId;
    QString number;
};

// Customers and marketing.
struct Customers {};
struct AbandonedCarts {};
struct WalletTopups {};
struct Reviews {};
struct Coupons {};
struct Analytics {};
struct Journey {};
struct ReferralLinks {};
struct Traffic {};
struct MerchantReports {
    int initialTab = 0;  // 0 sales, 1 orders, 2 product visits, 3 by source
};
struct Newsletter {};

// Stock, money, add-ons.
struct InventoryHub {};
struct Accounting {};
struct Addons {
    QString source;  // "merchant" from the More hub
};
struct DigitalHub {};

// Settings.
struct Settings {
    QString tab;  // "store", "contact", "pricing", "shipping", "orders", "assistant", "logo"
};
struct NotificationPrefs {};
struct StoreDesign {
    QString area;  // empty: the editor's first area
};
struct StorePopup {};
struct Domain {};
struct PaymentMethods {};
struct Integrations {};
struct Team {};
struct AiConnect {};

// Guidance.
struct Lessons {
    int tab = 0;  // clamped to 0..1 by the screen
};
struct HelpCenter {};

// Catalogue tools.
struct AiImport {
    bool openCamera = false;  // true: the camera opens as soon as the page is shown
};
struct Pricing {};

// Digital goods: a product's whole delivery setup.
struct DigitalProduct {
    QString productId;
    QString productName;
    std::optional<QString> suggestedKind;  // "file", "manual" or none
};

using Route = std::variant<Intro, AuthChoice, Login, Register, ForgotPassword, Assistant, Shell, More, SettingsHub,
                           GlobalSearch, Dashboard, Pos, PosInvoices, Debts, PrinterSettings, Scanner, Products, Categories,
                           AddProduct, EditProduct, Orders, OrderDetail, ManualOrder, Customers, AbandonedCarts, WalletTopups,
                           Reviews, Coupons, Analytics, Journey, InventoryHub, Accounting, Addons, DigitalHub, Settings,
                           NotificationPrefs, StoreDesign, StorePopup, Domain, PaymentMethods, Integrations, Team,
                           AiConnect, Lessons, HelpCenter, BarcodeLabels,
                           AiImport, Pricing, OrderEdit, OrderInvoice,
                           DigitalProduct, ReferralLinks, Traffic, MerchantReports, Newsletter, Stock, Warehouses,
                           Suppliers, Movements, PurchaseOrders>;

// The route's name (object names, logs, tests).
QString nameOf(const Route& route);

}  // namespace routes
