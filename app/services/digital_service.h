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

// One variant of a product's digital setup, with how many codes it still has.
struct DigitalVariantRow {
    QString id;
    QString name;
    std::optional<int64_t> available;

    static DigitalVariantRow fromJson(const Json& j);
};

// A product's digital delivery setup as the server stores it.
struct ProductDigitalSetup {
    Json raw = Json::object();

    static ProductDigitalSetup fromJson(const Json& j);
    // One row per object of "variants", in the server's order.
    [[nodiscard]] std::vector<DigitalVariantRow> variants() const;
};

// The per-product delivery setup of digital goods: its kind, its files and its codes.
class DigitalSetupService {
public:
    static QCoro::Task<ProductDigitalSetup> load(QString productId);
    static QCoro::Task<ProductDigitalSetup> save(QString productId, Json body);
    // The whole file (or its sample) as the part "file" with "is_sample" "1" or "0".
    static QCoro::Task<> upload(QString productId, QString filePath, bool sample = false);
    // One code a line; without a variant the codes serve the whole product. The server's
    // message ("" when none).
    static QCoro::Task<QString> addCodes(QString productId, QString codes,
                                         std::optional<QString> variantId = std::nullopt);
};
