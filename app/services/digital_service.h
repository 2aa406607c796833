#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

#include "core/json.h"

// One thing a buyer is entitled to by an order: a file, codes, a manual service or a
// membership, with where its delivery stands.
struct DigitalEntitlement {
    QString entitlementId;
    QString productName;
    QString kind;    // "file", "codes", "manual", "membership"
    QString status;  // "active", "awaiting_delivery", "awaiting_stock", "expired", "revoked"
    int64_t downloadCount = 0;
    std::optional<int64_t> downloadLimit;
    int64_t codesCount = 0;
    bool codesRevealed = false;
    std::optional<QString> deliveredText;
    std::optional<QString> deliveryEta;
    std::optional<QString> revokeReason;
    std::optional<QDateTime> expiresAt;
    std::vector<std::pair<QString, QString>> checkoutValues;  // in the answer's order

    static DigitalEntitlement fromJson(const Json& j);
};

// The digital side of one order.
struct OrderDigital {
    bool ready = false;
    bool hasDigitalItems = false;
    std::vector<DigitalEntitlement> entitlements;

    static OrderDigital fromJson(const Json& j);
    [[nodiscard]] bool isEmpty() const { return !hasDigitalItems && entitlements.empty(); }
};

// The order-side delivery of digital goods.
class DigitalService {
public:
    static QCoro::Task<OrderDigital> forOrder(QString orderId);
    static QCoro::Task<OrderDigital> fulfill(QString orderId);
    // The server's message (empty when none).
    static QCoro::Task<QString> resend(QString orderId);
    // Multipart: "text" (trimmed, only when not empty) and the picture as the part "file".
    static QCoro::Task<OrderDigital> deliver(QString orderId, QString entitlementId, QString text,
                                             std::optional<QString> picturePath);
    static QCoro::Task<OrderDigital> revoke(QString orderId, QString entitlementId);
    static QCoro::Task<OrderDigital> restore(QString orderId, QString entitlementId);
};
