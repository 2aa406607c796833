#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "models/model_fwd.h"

struct Supplier {
    QString id;
    QString name;
    std::optional<QString> phone;          // strict: a JSON text or null
    std::optional<QString> contactPerson;  // strict: a JSON text or null

    static Supplier fromJson(const Json& j);
};

struct PurchaseOrderItem {
    QString id;
    QString name;
    int64_t quantity = 0;
    int64_t receivedQuantity = 0;
    int64_t returnedQuantity = 0;
    double total = 0;

    static PurchaseOrderItem fromJson(const Json& j);
    // Received units not yet sent back, within 0..received (0 for a negative received figure).
    [[nodiscard]] int64_t returnable() const;
};

struct PurchaseOrderPayment {
    double amount = 0;  // negative: refunded by the supplier
    QString method;     // "cash", "card", "bank_transfer" or another key
    std::optional<QDateTime> paidAt;
    std::optional<QString> note;

    static PurchaseOrderPayment fromJson(const Json& j);
};

// A purchase order, with the rules that decide which actions its screen offers.
struct PurchaseOrder {
    QString id;
    QString poNumber;
    std::optional<QString> supplierName;
    std::optional<QString> warehouseName;
    QString status;  // "draft", "sent", "partial", "received", "cancelled"
    double total = 0;
    double paidAmount = 0;  // net of refunds
    double returnedAmount = 0;
    std::optional<QDateTime> orderDate;
    std::vector<PurchaseOrderItem> items;
    std::vector<PurchaseOrderPayment> payments;

    static PurchaseOrder fromJson(const Json& j);
    [[nodiscard]] QString statusLabel() const;
    [[nodiscard]] bool canSend() const;
    [[nodiscard]] bool canReceive() const;
    [[nodiscard]] bool canCancel() const;
    [[nodiscard]] bool canReturn() const;
    [[nodiscard]] bool canPay() const;
    // What is still owed; below half a cent counts as nothing, an overpayment stays negative.
    [[nodiscard]] double remainingToPay() const;
};
