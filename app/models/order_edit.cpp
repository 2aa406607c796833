/*
 * Supports editing an existing order. The factories decode the server's editable order state, the
 * products that can be added and the save result. saveBody turns the edited lines into the request
 * body through OrderEditLine::toJson. The order_edit functions compute quantities, discounts and a
 * local total, and phrase the texts shown afterwards. These functions take their inputs as
 * arguments and share no state.
 */
#include "models/order_edit.h"

#include <algorithm>

#include "models/model_util.h"
#include "models/order.h"

using namespace model_util;

OrderEditItem OrderEditItem::fromJson(const Json& j) {
    OrderEditItem i;
    i.id = text(j, "id");
    i.variantId = optText(j, "variant_id");
    i.productName = text(j, "product_name");
    i.variantName = text(j, "variant_name");
    i.quantity = integer(j, "quantity");
    i.unitPrice = real(j, "unit_price");
    // available stays absent when the member is missing or null, so a known 0 is told apart from
    // an unknown stock.
    if (present(j, "available")) i.available = integer(j, "available");
    i.sku = text(j, "sku");
    return i;
}

OrderEditState OrderEditState::fromJson(const Json& j) {
    OrderEditState s;
    s.id = text(j, "id");
    s.number = text(j, "number");
    s.editable = flag(j, "editable");
    s.blockedReason = optText(j, "blocked_reason");
    // Unlike objectList, a non-list "items" is ignored here rather than throwing.
    const Json& items = json::field(j, "items");
    if (items.is_array())
        for (const Json& e : items)
            if (e.is_object()) s.items.push_back(OrderEditItem::fromJson(e));
    s.discountAmount = real(j, "discount_amount");
    // An empty coupon code counts as no coupon.
    s.couponCode = nonEmptyText(j, "coupon_code");
    s.taxAmount = real(j, "tax_amount");
    s.shippingAmount = real(j, "shipping_amount");
    s.total = real(j, "total");
    s.currency = text(j, "currency");
    s.paid = flag(j, "paid");
    s.shippingAddress = objectOrEmpty(j, "shipping_address");
    s.notes = text(j, "notes");
    return s;
}

Json OrderEditLine::toJson() const {
    Json j = Json::object();
    // A line with an id is sent by id alone. A new line sends its variant_id, or null when it has
    // none.
    if (id)
        j["id"] = json::toStd(*id);
    else
        j["variant_id"] = variantId ? Json(json::toStd(*variantId)) : Json(nullptr);
    j["quantity"] = quantity;
    j["unit_price"] = unitPrice;
    return j;
}

OrderEditPick OrderEditPick::fromJson(const Json& j) {
    OrderEditPick p;
    p.variantId = text(j, "variant_id");
    p.name = text(j, "name");
    p.price = real(j, "price");
    if (present(j, "available")) p.available = integer(j, "available");
    p.sku = text(j, "sku");
    p.imageUrl = optText(j, "image_url");
    return p;
}

OrderEditResult OrderEditResult::fromJson(const Json& answer) {
    const Json& data = objectOrEmpty(answer, "data");
    const Json& whatsapp = objectOrEmpty(data, "whatsapp");
    OrderEditResult r;
    r.changed = flag(data, "changed");
    const Json& changes = json::field(data, "changes");
    if (changes.is_array())
        for (const Json& c : changes) r.changes.push_back(formatters::asString(c));
    // A missing order object decodes to a state with default fields.
    r.order = OrderEditState::fromJson(objectOrEmpty(data, "order"));
    r.totalBefore = real(data, "total_before");
    r.totalAfter = real(data, "total_after");
    // difference stays absent unless the member is present; a present 0 is kept as 0.
    if (present(data, "difference")) r.difference = real(data, "difference");
    r.whatsappPhone = nonEmptyText(whatsapp, "phone");
    r.whatsappText = text(whatsapp, "text");
    return r;
}

namespace order_edit {

Json saveBody(const std::vector<OrderEditLine>& lines, double shippingAmount,
              const std::vector<std::pair<QString, QString>>& shippingAddress, const QString& notes,
              const std::optional<OrderEditDiscount>& discount) {
    Json items = Json::array();
    for (const OrderEditLine& line : lines) items.push_back(line.toJson());
    Json address = Json::object();
    for (const auto& [key, value] : shippingAddress) address[json::toStd(key)] = json::toStd(value);
    Json body = Json::object();
    body["items"] = std::move(items);
    body["shipping_amount"] = shippingAmount;
    body["shipping_address"] = std::move(address);
    body["notes"] = json::toStd(notes);
    if (discount) {
        // The discount is sent only when given, with its kind chosen by the percent flag.
        body["discount_type"] = discount->percent ? "percent" : "amount";
        body["discount_value"] = discount->value;
    }
    return body;
}

QString lineName(const QString& productName, const QString& variantName) {
    const QString v = variantName.trimmed();
    // The default check uses the trimmed name, but the label keeps it untrimmed; for example,
    // "Shirt" and "Red" give "Shirt (Red)".
    if (v.isEmpty() || v == QLatin1String("Default") || v == QStringLiteral("افتراضي")) return productName;
    return productName + QStringLiteral(" (") + variantName + QLatin1Char(')');
}

double typedAmount(const QString& text) {
    const std::optional<double> n = formatters::parseTypedNumber(text.trimmed());
    // Unparseable, zero or negative input counts as 0.
    return n && *n > 0 ? *n : 0.0;
}

int64_t clampQuantity(int64_t value, const std::optional<int64_t>& limit) {
    if (value < 1) value = 1;
    // For example, 5 with limit 3 gives 3, 0 with no limit gives 1, and any value with limit 0
    // gives 1.
    if (limit && value > *limit) value = *limit < 1 ? 1 : *limit;
    return value;
}

double subtotal(const std::vector<OrderEditLine>& lines) {
    double sum = 0;
    for (const OrderEditLine& l : lines) sum += static_cast<double>(l.quantity) * l.unitPrice;
    return sum;
}

double manualDiscount(const QString& typed, bool percent, double subtotal) {
    double value = typedAmount(typed);
    double discount = 0;
    if (percent) {
        // The percent is capped at 100, and the result is then capped at the subtotal. For
        // example, 150% of 80 gives 80, and an amount of 30 on a subtotal of 20 gives 20.
        value = std::min(value, 100.0);
        discount = subtotal * value / 100.0;
    } else {
        discount = value;
    }
    return std::min(discount, subtotal);
}

double estimate(const EstimateInput& in) {
    double d = 0;
    // A touched manual discount is used as given. Otherwise an order with a coupon takes no
    // discount here, and one without takes its own discount capped at the subtotal. For example,
    // shipping 5, subtotal 100 and an order discount of 120 give 5.
    if (in.discountTouched)
        d = in.manualDiscount;
    else if (!in.hasCoupon)
        d = std::min(in.orderDiscount, in.subtotal);
    return in.shipping + in.subtotal - d;
}

QString resultTitle(bool changed) { return changed ? QStringLiteral("حُفظ التعديل") : QStringLiteral("لم يتغيّر شيء"); }

QString differenceTitle(double difference, const QString& currency) {
    // Only a positive difference is phrased as money to collect; zero and negative differences
    // both take the refund wording.
    if (difference > 0)
        return QStringLiteral("الطلب مدفوع — تحصّل من الزبون ") + Fmt::money(difference, currency) +
               QStringLiteral(" إضافية");
    // 0.0 - 0.0 keeps a zero difference from reading as "-0".
    return QStringLiteral("الطلب مدفوع — تعيد للزبون ") + Fmt::money(0.0 - difference, currency);
}

QString changesBody(const std::vector<QString>& changes) {
    QStringList lines;
    // Each change becomes a bulleted line; no changes give an empty text.
    for (const QString& c : changes) lines << QStringLiteral("• ") + c;
    return lines.join(QLatin1Char('\n'));
}

std::optional<int64_t> pickLeft(const OrderEditPick& pick, int64_t inOrder) {
    // With unknown stock there is no count, and the subtitle shows only the SKU part.
    if (!pick.available) return std::nullopt;
    const int64_t stock = *pick.available;
    // A negative stock figure leaves nothing to add.
    if (stock <= 0) return 0;
    // For example, stock 5 with 2 already in the order leaves 3, and with 7 in the order leaves 0.
    return std::clamp<int64_t>(stock - inOrder, 0, stock);
}

QString pickSubtitle(const OrderEditPick& pick, int64_t inOrder) {
    QString s;
    if (!pick.sku.isEmpty()) s = QStringLiteral("SKU: ") + pick.sku + QStringLiteral(" · ");
    const std::optional<int64_t> left = pickLeft(pick, inOrder);
    if (!left) return s;
    if (*left == 0) return s + QStringLiteral("نفد");
    return s + QStringLiteral("متوفّر ") + Fmt::number(*left);
}

QString invoiceText(const Invoice& inv) {
    const auto money = [&](double amount) { return Fmt::money(amount, inv.currency); };
    QStringList out;
    out << QStringLiteral("فاتورة رقم ") + inv.invoiceNumber;
    if (!inv.storeName.isEmpty()) out << inv.storeName;
    if (!inv.storePhone.isEmpty()) out << inv.storePhone;
    if (!inv.storeTaxNumber.isEmpty()) out << QStringLiteral("الرقم الضريبي: ") + inv.storeTaxNumber;
    out << QString();
    out << QStringLiteral("الطلب: ") + inv.orderNumber;
    if (!inv.customerName.isEmpty()) out << QStringLiteral("الزبون: ") + inv.customerName;
    out << QString();
    for (const InvoiceLine& l : inv.lines) {
        QString line = QStringLiteral("• ") + l.name;
        if (!l.variant.isEmpty()) line += QStringLiteral(" — ") + l.variant;
        line += QStringLiteral(" ×") + QString::number(l.quantity) + QStringLiteral("   ") + money(l.totalPrice);
        out << line;
    }
    out << QString();
    out << QStringLiteral("المجموع الفرعي: ") + money(inv.subtotal);
    if (inv.discount > 0) out << QStringLiteral("الخصم: ") + money(inv.discount);
    if (inv.shipping > 0) out << QStringLiteral("الشحن: ") + money(inv.shipping);
    if (inv.tax > 0) out << inv.taxLabel + QStringLiteral(": ") + money(inv.tax);
    out << QStringLiteral("الإجمالي: ") + money(inv.total);
    // The empty entries become blank lines between the header, the lines and the totals. Discount,
    // shipping and tax appear only when positive.
    return (out.join(QLatin1Char('\n')) + QLatin1Char('\n')).trimmed();
}

}  // namespace order_edit
