/*
 * Implements the manual order draft's rules over its plain fields: line editing, totals, carrier
 * and area choice, the checks before a save and the JSON body. Typed text such as the discount and
 * the shipping fee is parsed again on every read through typed, so blank or unparsable entries
 * count as zero. Until applyOptions stores the server's options, the shipping estimate is zero and
 * carrier mode is off.
 */
#include "screens/orders/manual_order_draft.h"

#include <cmath>

#include "core/formatters.h"

namespace {

// Blank or unparsable text reads as 0.
double typed(const QString& text) { return formatters::parseTypedNumber(text.trimmed()).value_or(0); }

}  // namespace

void ManualOrderDraft::applyOptions(ManualOrderOptions loaded) {
    // Every call resets the region to the first zone's name, or clears it when the store has no
    // zones.
    region = loaded.shippingZones.empty() ? std::nullopt : std::optional<QString>(loaded.shippingZones.front().name);
    if (!loaded.paymentMethods.empty()) {
        bool known = false;
        // The current method is kept when the store offers it and replaced by the first offered
        // one otherwise; with no methods offered it is left unchanged.
        for (const auto& m : loaded.paymentMethods) known = known || m.key == paymentMethod;
        if (!known) paymentMethod = loaded.paymentMethods.front().key;
    }
    options = std::move(loaded);
}

double ManualOrderDraft::subtotal() const {
    double sum = 0;
    for (const ManualOrderLine& l : lines) sum += double(l.quantity) * l.price;
    return sum;
}

double ManualOrderDraft::discountAmount() const {
    // Example: 10% of a subtotal of 33.33 is 3.333, rounded to 3.33; a percent above 100 counts as
    // 100, and an amount of 150 on a subtotal of 80 returns 80 unrounded.
    const double n = typed(discount);
    if (n <= 0) return 0;
    const double sub = subtotal();
    const double amount = discountPercent ? sub * std::min(n, 100.0) / 100 : n;
    if (amount > sub) return sub;
    return std::round(amount * 100) / 100;
}

std::optional<double> ManualOrderDraft::shippingEstimate() const {
    // Checked in order: pickup or no options cost nothing, a typed fee beats everything else, a
    // courier store without a typed fee has no estimate, then free shipping at the threshold, a
    // flat cost when there are no zones, and the chosen region's fee; no region or an unknown one
    // gives none.
    if (!options || pickup) return 0.0;
    if (!shippingFee.trimmed().isEmpty()) return typed(shippingFee);
    if (options->carrierShipping) return std::nullopt;
    if (options->freeShippingThreshold > 0 && subtotal() >= options->freeShippingThreshold) return 0.0;
    if (options->shippingZones.empty()) return options->shippingCost;
    for (const auto& z : options->shippingZones)
        if (region && z.name == *region) return z.fee;
    return std::nullopt;
}

bool ManualOrderDraft::customerReady() const {
    return customer.has_value() || (!name.trimmed().isEmpty() && !phone.trimmed().isEmpty());
}

bool ManualOrderDraft::isDirty() const {
    if (!lines.empty()) return true;
    for (const QString* t : {&name, &phone, &address, &customerNote, &teamNote})
        if (!t->trimmed().isEmpty()) return true;
    return false;
}

int64_t ManualOrderDraft::inOrder(const QString& variantId) const {
    int64_t n = 0;
    for (const ManualOrderLine& l : lines)
        if (l.pick.variantId == variantId) n += l.quantity;
    return n;
}

void ManualOrderDraft::addPick(const ProductPick& pick) {
    for (ManualOrderLine& l : lines) {
        if (l.pick.variantId != pick.variantId) continue;
        // At the stock limit a repeated pick is dropped rather than added as a second line.
        if (!l.atStockLimit()) ++l.quantity;
        return;
    }
    // A new line starts at quantity 1 and the pick's price, not marked as edited, so body sends a
    // null unit price for it.
    lines.push_back({pick, 1, pick.price, false});
}

void ManualOrderDraft::decrease(size_t line) {
    if (line >= lines.size()) return;
    if (lines[line].quantity <= 1)
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(line));
    else
        --lines[line].quantity;
}

bool ManualOrderDraft::canIncrease(size_t line) const { return line < lines.size() && !lines[line].atStockLimit(); }

void ManualOrderDraft::increase(size_t line) {
    if (canIncrease(line)) ++lines[line].quantity;
}

void ManualOrderDraft::editPrice(size_t line, std::optional<double> price) {
    // An out-of-range index, a missing price or a negative price is ignored.
    if (line >= lines.size() || !price || *price < 0) return;
    lines[line].price = *price;
    lines[line].priceEdited = true;
}

std::optional<QString> ManualOrderDraft::shownCarrier() const {
    if (carrier) return carrier;
    if (options && !options->carriers.empty()) return options->carriers.front().key;
    return std::nullopt;
}

void ManualOrderDraft::chooseCarrier(const QString& key) {
    // The comparison is against the shown carrier, so picking the carrier already shown by default
    // keeps the chosen area.
    if (shownCarrier() != key) area.reset();
    carrier = key;
}

std::optional<QString> ManualOrderDraft::pickerCarrier() const {
    if (!options || options->carriers.size() < 2) return std::nullopt;
    return shownCarrier();
}

void ManualOrderDraft::chooseArea(const ShippingArea& chosen) {
    area = chosen;
    if (city.trimmed().isEmpty()) city = chosen.city;
}

std::optional<QString> ManualOrderDraft::refusal() const {
    if (!customerReady()) return QStringLiteral("اختر زبونًا أو اكتب اسمًا ورقمًا.");
    if (lines.empty()) return QStringLiteral("أضف منتجًا واحدًا على الأقل.");
    // The area is required only for delivery in courier mode, and a typed shipping fee stands in
    // for it.
    if (!pickup && carrierMode() && !area && shippingFee.trimmed().isEmpty())
        return QStringLiteral("يشحن المتجر مع شركة — اختر منطقة الزبون (أو اكتب أجور الشحن).");
    return std::nullopt;
}

Json ManualOrderDraft::body() const {
    Json b = Json::object();
    if (customer) {
        b["customer_id"] = customer->id.toStdString();
    } else {
        b["customer"] = {{"name", name.trimmed().toStdString()}, {"phone", phone.trimmed().toStdString()}};
    }
    Json items = Json::array();
    for (const ManualOrderLine& l : lines)
        items.push_back({{"variant_id", l.pick.variantId.toStdString()},
                         {"quantity", l.quantity},
                         {"unit_price", l.priceEdited ? Json(l.price) : Json(nullptr)}});
    b["items"] = std::move(items);
    b["fulfillment"] = pickup ? "pickup" : "delivery";
    if (!pickup) {
        const bool carriers = carrierMode();
        // Region is sent only for zone-based stores, village and carrier only in courier mode with
        // an area picked, and a carrier left at its default is not sent.
        if (!carriers && options && !options->shippingZones.empty() && region) b["shipping_region"] = region->toStdString();
        if (carriers && area) {
            b["village_id"] = area->villageId;
            if (carrier) b["carrier"] = carrier->toStdString();
        }
        if (!shippingFee.trimmed().isEmpty()) b["shipping_amount"] = typed(shippingFee);
        if (!city.trimmed().isEmpty()) b["city"] = city.trimmed().toStdString();
        if (!address.trimmed().isEmpty()) b["address"] = address.trimmed().toStdString();
    }
    b["payment_method"] = paymentMethod.toStdString();
    b["payment_status"] = paid ? "paid" : "pending";
    b["status"] = status.toStdString();
    if (!customerNote.trimmed().isEmpty()) b["notes"] = customerNote.trimmed().toStdString();
    if (!teamNote.trimmed().isEmpty()) b["internal_note"] = teamNote.trimmed().toStdString();
    // Discount fields are sent only when the computed amount is positive, so a zero subtotal drops
    // them; the raw typed value is sent, not the capped amount.
    if (discountAmount() > 0) {
        b["discount_type"] = discountPercent ? "percent" : "amount";
        b["discount_value"] = typed(discount);
    }
    return b;
}

QString ManualOrderDraft::priceText(double price) {
    // Only exact whole numbers take this branch, so 12.004 still prints as "12.00".
    if (price == std::floor(price)) return QString::number(price, 'f', 0);
    return QString::number(price, 'f', 2);
}
