#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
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

// One uploaded file of a product; a sample is free for customers to see before buying.
struct DigitalFileRow {
    QString id;
    QString name;
    int64_t size = 0;
    bool isSample = false;

    static DigitalFileRow fromJson(const Json& j);
};

// How many codes a product has, by state.
struct DigitalCodeCounts {
    QString available;
    QString assigned;
    QString voided;
};

// A product's digital delivery setup as the server stores it, read on demand.
struct ProductDigitalSetup {
    Json raw = Json::object();

    static ProductDigitalSetup fromJson(const Json& j);
    [[nodiscard]] std::optional<QString> kind() const;
    [[nodiscard]] QString accessMode() const;
    [[nodiscard]] std::optional<int64_t> downloadLimit() const;
    [[nodiscard]] std::optional<int64_t> accessDays() const;
    [[nodiscard]] std::optional<int64_t> pageLimit() const;
    [[nodiscard]] QString deliveryNote() const;
    [[nodiscard]] QString deliveryEta() const;
    [[nodiscard]] int64_t membershipDays() const;
    [[nodiscard]] std::optional<double> membershipDiscount() const;
    // Only a membership product whose scope says otherwise is limited.
    [[nodiscard]] bool membershipAll() const;
    [[nodiscard]] std::optional<int64_t> includedCount() const;
    [[nodiscard]] bool supplierEnabled() const;
    [[nodiscard]] QString supplierUrl() const;
    [[nodiscard]] bool supplierHasSecret() const;
    [[nodiscard]] bool allowBackorder() const;
    [[nodiscard]] std::optional<DigitalCodeCounts> codes() const;
    [[nodiscard]] std::vector<DigitalFileRow> files() const;
    // One row per object of "variants", in the server's order.
    [[nodiscard]] std::vector<DigitalVariantRow> variants() const;
    [[nodiscard]] QStringList warnings() const;
};

// The per-product delivery setup of digital goods: its kind, its files and its codes.
class DigitalSetupService {
public:
    static QCoro::Task<ProductDigitalSetup> load(QString productId);
    static QCoro::Task<ProductDigitalSetup> save(QString productId, Json body);
    // The whole file (or its sample) as the part "file" with "is_sample" "1" or "0".
    static QCoro::Task<> upload(QString productId, QString filePath, bool sample = false);
    static QCoro::Task<> deleteFile(QString productId, QString fileId);
    // One code a line; without a variant the codes serve the whole product. The server's
    // message ("" when none).
    static QCoro::Task<QString> addCodes(QString productId, QString codes,
                                         std::optional<QString> variantId = std::nullopt);
    // The store-wide delivery overview ("data", or an empty object).
    static QCoro::Task<Json> overview();
};

// What the set-up screen sends, apart from the screen.
namespace digital_setup {

// The editable texts and choices of the set-up screen.
struct SetupForm {
    QString kind;
    QString accessMode = QStringLiteral("download");
    QString downloadLimit;
    QString accessDays;
    QString pageLimit;
    QString deliveryNote;
    QString deliveryEta;
    QString membershipDays = QStringLiteral("30");
    QString membershipDiscount;
    bool scopeAll = true;
    bool supplierEnabled = false;
    QString supplierUrl;
    QString secret;
};

// A typed whole number above zero; anything else (empty, zero, negative, not a number)
// is none, which the server takes as no limit, for ever or the whole book.
[[nodiscard]] std::optional<int64_t> positiveWhole(const QString& text);
// The labels of the number fields of the chosen kind whose text is neither empty nor a
// number of their kind: such a field is refused rather than sent as none.
[[nodiscard]] QStringList unreadableFields(const SetupForm& form);
[[nodiscard]] Json saveBody(const SetupForm& form);
// A supplier signing secret: a fixed prefix and 12 random bytes as 24 lowercase hex digits.
[[nodiscard]] QString signingSecret(const std::function<quint32()>& randomByte);
// The size of a file in megabytes with one decimal and " م.ب".
[[nodiscard]] QString sizeText(int64_t bytes);

}  // namespace digital_setup
