#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/json.h"

// Status names shown to the merchant and the statuses an order may move to next. An order moves
// forward one step at a time, may be cancelled from the first three steps, and only a delivered
// order can be refunded.
struct OrderStatusInfo {
    static QString label(const QString& status);
    // Constant lists, in the order the screens offer them; empty for final and unknown keys.
    static const QStringList& nextOf(const QString& status);
};

// An order list row, also the result of a status change.
struct OrderSummary {
    QString id;
    QString number;
    QString customer;
    double total = 0;
    QString status;
    std::optional<QDateTime> createdAt;

    static OrderSummary fromJson(const Json& j);
};

// A checkout question and the buyer's answer.
struct CheckoutValue {
    QString label;
    QString value;
};

struct OrderItemLine {
    QString productName;
    QString variantName;
    int64_t quantity = 0;
    double unitPrice = 0;
    double totalPrice = 0;
    QString sku;
    std::vector<CheckoutValue> checkoutValues;

    static OrderItemLine fromJson(const Json& j);
};

// The full order of the detail screen.
struct OrderDetail {
    OrderSummary summary;
    std::vector<OrderItemLine> items;
    QString phone;
    QString email;
    QString paymentStatus;
    QString paymentMethod;
    QString paymentReference;
    Json shippingAddress = Json::object();
    std::optional<QString> notes;
    QString paymentCompany;
    QString serverMethodLabel;
    bool hasReceipt = false;
    QString receiptUrl;
    std::optional<double> depositAmount;  // strict: a JSON number or null
    QString depositMethodLabel;
    std::optional<double> remainingCod;  // strict: a JSON number or null
    std::optional<Json> presentment;
    // "delivery" unless the customer collects the order at the shop ("pickup").
    QString fulfillmentType = QStringLiteral("delivery");

    static OrderDetail fromJson(const Json& j);
    [[nodiscard]] QString paymentMethodLabel() const;
    [[nodiscard]] bool isPickup() const { return fulfillmentType == QLatin1String("pickup"); }
};

struct InvoiceLine {
    QString name;
    QString variant;
    int64_t quantity = 0;
    double unitPrice = 0;
    double totalPrice = 0;

    static InvoiceLine fromJson(const Json& j);
};

// The printable invoice of an order.
struct Invoice {
    QString invoiceNumber;
    QString orderNumber;
    QString paymentMethod;
    bool isPaid = false;
    QString storeName;
    QString storePhone;
    QString storeAddress;
    QString storeTaxNumber;
    QString customerName;
    QString customerPhone;
    QString customerAddress;
    std::vector<InvoiceLine> lines;
    double subtotal = 0;
    double discount = 0;
    double shipping = 0;
    double tax = 0;
    QString taxLabel;
    double total = 0;
    QString currency;
    QString notes;

    // Throws DecodeError when "order", "store", "customer" or "totals" is not an object or null.
    static Invoice fromJson(const Json& j);
};
