#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <optional>
#include <vector>

#include "core/json.h"
#include "core/text_fields.h"
#include "models/customer_records.h"

// The customer list's chip filters, with the search text carried beside them.
struct CustomerFilters {
    QString search;
    QString city;
    std::optional<int> ordersMin;
    QString sort = QStringLiteral("newest");

    // A city, a minimum order count or a sort other than the newest first; the search
    // text does not count.
    [[nodiscard]] bool active() const;
    // Only the keys that narrow or reorder the list.
    [[nodiscard]] TextFields query() const;

    struct Change {
        std::optional<QString> search;
        std::optional<QString> city;
        std::optional<int> ordersMin;
        bool clearOrdersMin = false;  // wins over ordersMin
        std::optional<QString> sort;
    };
    [[nodiscard]] CustomerFilters copyWith(const Change& change) const;
};

// One page of the customers screen.
struct CustomerScreenPage {
    QMap<QString, QString> cityOf;  // customer id -> city, non-empty cities only
    std::vector<Customer> items;
    int lastPage = 1;
    int total = 0;

    static CustomerScreenPage fromJson(const Json& answer);
};

struct CityEntry {
    QString city;
    int customers = 0;
};

// A customer as the manual order's picker shows it.
struct ToolCustomer {
    QString id;
    QString name;
    std::optional<QString> phone;
    int64_t ordersCount = 0;

    static ToolCustomer fromJson(const Json& j);
};

struct ToolCustomerPage {
    std::vector<ToolCustomer> items;
    int lastPage = 1;
    int total = 0;
};

class CustomerToolsService {
public:
    static QCoro::Task<CustomerScreenPage> listForScreen(CustomerFilters filters, int page);
    // Page 1 of the manual order's customer picker.
    static QCoro::Task<ToolCustomerPage> list(CustomerFilters filters);
    static QCoro::Task<std::vector<CityEntry>> cities();
    // Downloads the spreadsheet of exactly these filters and hands it to the share facility.
    static QCoro::Task<> exportSheet(CustomerFilters filters);
    // The file goes up as it is; the server reads its columns.
    static QCoro::Task<Json> importCsv(QString filePath);
};

namespace merchant_tools_service {

// "\ / : * ? \" < > |" become "_".
QString cleanFileName(const QString& name);

// Downloads path (with query), writes it to the temporary folder under the server's file
// name or defaultName, and offers that file to the share facility with its name as subject.
QCoro::Task<> exportAndShare(QString path, QString defaultName, std::optional<TextFields> query = std::nullopt);

}  // namespace merchant_tools_service

// ---- orders: pickup and source details, the team's internal notes, spreadsheet exports

// One internal note of the store's team on an order; the customer never sees it.
struct OrderNote {
    QString id;
    QString body;
    QString authorName;
    std::optional<QDateTime> createdAt;  // local time; none unless a non-empty ISO text

    static OrderNote fromJson(const Json& j);
};

// How an order is fulfilled and where it came from, with its notes.
struct OrderExtras {
    QString fulfillmentType = QStringLiteral("delivery");
    QString source = QStringLiteral("online");
    std::optional<QString> createdBy;
    std::optional<QString> pickupAddress;
    std::optional<QString> pickupHours;
    std::vector<OrderNote> notes;

    // Never fails on the shape: anything but an object gives every default.
    static OrderExtras fromJson(const Json& j);
    [[nodiscard]] bool isManual() const { return source == QLatin1String("manual"); }
    [[nodiscard]] bool isPickup() const { return fulfillmentType == QLatin1String("pickup"); }
};


class ExportService {
public:
    // The orders of the last `days` days (today included), of one status when not empty.
    static QCoro::Task<> orders(int days, QString status);
    static QCoro::Task<> products(std::optional<QString> status = std::nullopt);

    // {"from", "to"} of the order export for `days` days ending on `today` (local dates).
    static std::pair<QString, QString> orderRange(int days, const QDateTime& now);
};

// ---- manual orders, the customer and product pickers, catalogue switches, reports, pickup

struct ManualOrderOptions {
    struct Zone {
        double fee = 0;
        QString name;
    };
    struct Choice {  // a carrier (key, label) or a payment method / status (value, label)
        QString key;
        QString label;
    };
    std::vector<Zone> shippingZones;
    bool carrierShipping = false;
    std::vector<Choice> carriers;
    double shippingCost = 0;
    double freeShippingThreshold = 0;
    bool pickupEnabled = false;
    std::optional<QString> pickupAddress;
    std::vector<Choice> paymentMethods;
    std::vector<Choice> statuses;

    // From the whole answer: its keys are top-level members.
    static ManualOrderOptions fromJson(const Json& j);
};

struct CreatedManualOrder {
    QString fulfillment;
    QString id;
    QString number;
    double shipping = 0;
    double total = 0;
};

// One sellable variant for the manual order's product picker.
struct ProductPick {
    QString variantId;
    QString name;
    double price = 0;
    std::optional<QString> sku;
    std::optional<QString> imageUrl;
    std::optional<int64_t> stockQuantity;  // none: stock is not limited
    bool comingSoon = false;

    // Every active variant of every product object of the answer's "data", in order.
    static std::vector<ProductPick> listFromJson(const Json& answer);
};

struct PickupSettings {
    bool pickupEnabled = false;
    QString pickupAddress;
    QString pickupHours;

    // From "data" when it is an object, else from the whole answer.
    static PickupSettings fromJson(const Json& answer);
};

class OrderToolsService {
public:
    static QCoro::Task<ManualOrderOptions> manualOptions();
    // DecodeError when the answer carries no order object.
    static QCoro::Task<CreatedManualOrder> createManual(Json body);
    static QCoro::Task<OrderExtras> extras(QString orderId);
    // DecodeError when the answer carries no note object.
    static QCoro::Task<OrderNote> addNote(QString orderId, QString body);
    static QCoro::Task<> deleteNote(QString orderId, QString noteId);
};

class CatalogToolsService {
public:
    static QCoro::Task<std::vector<ProductPick>> searchPicks(QString search);
    static QCoro::Task<int64_t> moveProduct(QString productId, bool up);
    static QCoro::Task<bool> setComingSoon(QString productId, bool comingSoon);
};

class ReportsService {
public:
    static QCoro::Task<Json> sales(QDate from, QDate to);
    static QCoro::Task<Json> orders(QDate from, QDate to);
    static QCoro::Task<Json> productViews(QDate from, QDate to);
    static QCoro::Task<Json> bySource(QDate from, QDate to, QString by);
    // {"from", "to"} as year-month-day.
    static TextFields range(const QDate& from, const QDate& to);
    static QString d(const QDate& date);
};

class PickupService {
public:
    static QCoro::Task<PickupSettings> load();
    // Exactly the three pickup keys; blank texts go as null.
    static QCoro::Task<> save(PickupSettings settings);
};
