#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/json.h"

// A row of the customer list.
struct Customer {
    QString id;
    QString name;
    std::optional<QString> email;  // strict: a JSON text or null; "" reads as absent
    std::optional<QString> phone;  // strict, as email
    int64_t ordersCount = 0;
    double totalSpent = 0;
    std::optional<QDateTime> lastOrderAt;

    static Customer fromJson(const Json& j);
};

struct Coupon {
    QString id;
    QString code;
    QString type;  // "percentage" or "fixed"
    double value = 0;
    std::optional<int64_t> maxUses;  // absent: unlimited
    int64_t usedCount = 0;
    bool isActive = false;
    bool isValid = false;

    static Coupon fromJson(const Json& j);
    [[nodiscard]] bool isPercentage() const { return type == QLatin1String("percentage"); }
};

// Whether and how a buyer can be asked for a review of a delivered order.
struct ReviewRequest {
    bool can = false;
    QString hint;
    QString message;
    QString waLink;

    static ReviewRequest fromJson(const Json& j);
};

// A cart left without checkout.
struct AbandonedCartRow {
    QString id;
    QString name;
    QString phone;
    std::vector<Json> items;  // the item objects as received
    int64_t itemsCount = 0;
    double total = 0;
    QString currency;
    int64_t hoursIdle = 0;
    QString remindedAt;  // "" when never reminded

    static AbandonedCartRow fromJson(const Json& j);
    [[nodiscard]] bool reminded() const { return !remindedAt.isEmpty(); }
};

struct AbandonedCartReminder {
    bool can = false;
    QString hint;
    QString waLink;

    static AbandonedCartReminder fromJson(const Json& j);
};

// A buyer's request to top up the store wallet.
struct WalletTopup {
    QString id;
    QString customer;
    QString phone;
    double amount = 0;
    QString method;
    QString company;
    QString reference;
    QString status;  // "pending", "approved", anything else: refused
    bool hasReceipt = false;
    double balance = 0;

    static WalletTopup fromJson(const Json& j);
    [[nodiscard]] QString methodLabel() const;
};
