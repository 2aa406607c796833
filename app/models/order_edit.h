#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "core/json.h"

struct Invoice;

// One line of an order as the edit snapshot holds it.
struct OrderEditItem {
    QString id;
    std::optional<QString> variantId;
    QString productName;
    QString variantName;
    int64_t quantity = 0;
    double unitPrice = 0;
    std::optional<int64_t> available;  // none: no limit
    QString sku;

    static OrderEditItem fromJson(const Json& j);
};

// The editable snapshot of an order: what the server lets the merchant change, and why not.
struct OrderEditState {
    QString id;
    QString number;
    bool editable = false;
    std::optional<QString> blockedReason;
    std::vector<OrderEditItem> items;
    double discountAmount = 0;
    std::optional<QString> couponCode;
    double taxAmount = 0;
    double shippingAmount = 0;
    double total = 0;
    QString currency;
    bool paid = false;
    Json shippingAddress = Json::object();
    QString notes;

    static OrderEditState fromJson(const Json& j);
};

// A line as the merchant edits it; the edit screen changes it in place.
struct OrderEditLine {
    std::optional<QString> id;  // none for a line added during this edit
    std::optional<QString> variantId;
    QString name;
    QString sku;
    int64_t quantity = 1;
    double unitPrice = 0;
    std::optional<int64_t> available;  // upper limit of quantity; none: no limit

    // A known line is named by its id only; a new one by its variant.
    [[nodiscard]] Json toJson() const;
};

// A variant the add-product search offers.
struct OrderEditPick {
    QString variantId;
    QString name;
    double price = 0;
    std::optional<int64_t> available;  // none: no stock figure
    QString sku;
    std::optional<QString> imageUrl;

    static OrderEditPick fromJson(const Json& j);
};

// What a save did, read from the whole reply.
struct OrderEditResult {
    bool changed = false;
    std::vector<QString> changes;
    OrderEditState order;
    double totalBefore = 0;
    double totalAfter = 0;
    std::optional<double> difference;  // > 0: to collect; <= 0: to give back
    std::optional<QString> whatsappPhone;
    QString whatsappText;

    static OrderEditResult fromJson(const Json& answer);
};

// A manual discount on the whole order.
struct OrderEditDiscount {
    bool percent = false;
    double value = 0;
};

// The pure rules of the order edit: the estimate the merchant sees while typing, the body
// that is saved, and the texts of the outcome.
namespace order_edit {

// The request body of a save, keys in the order the server documents.
[[nodiscard]] Json saveBody(const std::vector<OrderEditLine>& lines, double shippingAmount,
                            const std::vector<std::pair<QString, QString>>& shippingAddress, const QString& notes,
                            const std::optional<OrderEditDiscount>& discount);

// The name shown for a loaded line: the product alone for a default variant.
[[nodiscard]] QString lineName(const QString& productName, const QString& variantName);

// A typed amount: trimmed and read as a number; not a number or negative gives 0.
[[nodiscard]] double typedAmount(const QString& text);

// A quantity kept within 1 and the line's limit (1 when the limit is below 1).
[[nodiscard]] int64_t clampQuantity(int64_t value, const std::optional<int64_t>& limit);

[[nodiscard]] double subtotal(const std::vector<OrderEditLine>& lines);

// The merchant's discount in money: the typed value (a percent capped at 100 of the
// subtotal, or an amount), never more than the subtotal.
[[nodiscard]] double manualDiscount(const QString& typed, bool percent, double subtotal);

struct EstimateInput {
    double subtotal = 0;
    double shipping = 0;
    bool discountTouched = false;
    double manualDiscount = 0;
    double orderDiscount = 0;  // the loaded order's discount
    bool hasCoupon = false;    // the server recomputes a coupon; it is left out
};
// The new total before tax, as far as the client can tell.
[[nodiscard]] double estimate(const EstimateInput& in);

// Titles of the result view.
[[nodiscard]] QString resultTitle(bool changed);
[[nodiscard]] QString differenceTitle(double difference, const QString& currency);
[[nodiscard]] QString changesBody(const std::vector<QString>& changes);

// What is left of a pick once the order's own units are counted, within 0 and its stock.
[[nodiscard]] std::optional<int64_t> pickLeft(const OrderEditPick& pick, int64_t inOrder);
// The subtitle of a pick's row in the add-product sheet.
[[nodiscard]] QString pickSubtitle(const OrderEditPick& pick, int64_t inOrder);

// The invoice as plain text, for the clipboard and WhatsApp.
[[nodiscard]] QString invoiceText(const Invoice& invoice);

}  // namespace order_edit
