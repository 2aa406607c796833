#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "core/json.h"
#include "models/shipping.h"
#include "services/merchant_tools_service.h"

// What the manual order form holds, with the rules that read it: the totals shown under
// the form, the checks before a save and the body the server receives. No widgets here, so
// the rules are tested on their own.
struct ManualOrderLine {
    ProductPick pick;
    int64_t quantity = 1;
    double price = 0;  // the unit price for this order
    bool priceEdited = false;

    [[nodiscard]] bool atStockLimit() const { return pick.stockQuantity && quantity >= *pick.stockQuantity; }
};

struct ManualOrderDraft {
    std::optional<ManualOrderOptions> options;
    std::optional<ToolCustomer> customer;
    QString name, phone;
    std::vector<ManualOrderLine> lines;
    bool pickup = false;
    std::optional<QString> region;
    std::optional<ShippingArea> area;
    std::optional<QString> carrier;
    QString shippingFee, city, address;
    QString paymentMethod = QStringLiteral("cod");
    QString status = QStringLiteral("confirmed");
    bool paid = false;
    QString customerNote, teamNote;
    QString discount;
    bool discountPercent = false;

    // The first zone is the region; a store without "cod" starts with its first method.
    void applyOptions(ManualOrderOptions loaded);

    [[nodiscard]] double subtotal() const;
    [[nodiscard]] double discountAmount() const;
    // None when only the server can price it (a courier without a typed charge).
    [[nodiscard]] std::optional<double> shippingEstimate() const;
    [[nodiscard]] double total() const { return subtotal() - discountAmount() + shippingEstimate().value_or(0); }
    [[nodiscard]] bool customerReady() const;
    // Lines or typed customer details and notes; the city, the charges and a picked customer
    // do not count.
    [[nodiscard]] bool isDirty() const;
    [[nodiscard]] bool carrierMode() const { return options && options->carrierShipping; }

    // How many of this variant the order already holds.
    [[nodiscard]] int64_t inOrder(const QString& variantId) const;
    // A variant already in the order rises by one, unless its stock is reached.
    void addPick(const ProductPick& pick);
    // One less; a line of one goes.
    void decrease(size_t line);
    [[nodiscard]] bool canIncrease(size_t line) const;
    void increase(size_t line);
    // Zero or more becomes the line's price; anything else changes nothing.
    void editPrice(size_t line, std::optional<double> price);

    // The chip shown as chosen: the picked carrier, else the first.
    [[nodiscard]] std::optional<QString> shownCarrier() const;
    // Another carrier clears the area.
    void chooseCarrier(const QString& key);
    // What the area picker asks for: none with fewer than two carriers.
    [[nodiscard]] std::optional<QString> pickerCarrier() const;
    // An empty city takes the area's.
    void chooseArea(const ShippingArea& chosen);

    // The red snack that stops a save, or none.
    [[nodiscard]] std::optional<QString> refusal() const;
    [[nodiscard]] Json body() const;

    // "1500" for a whole price, "12.50" otherwise.
    static QString priceText(double price);
};
