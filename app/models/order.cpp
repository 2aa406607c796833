/*
 * Decodes the order records and serves status names and allowed next statuses. OrderStatusInfo
 * looks every status up in one static table. The factories read through the model_util readers,
 * which are lenient except for the strict object, list and number readers. OrderDetail reuses
 * OrderSummary::fromJson on the same top-level object. Invoice reads from four nested objects,
 * which are checked before any field is read. paymentMethodLabel chooses between the server's
 * label, a fixed table and the raw key.
 */
#include "models/order.h"

#include "models/model_util.h"

using namespace model_util;

namespace {

// Each row holds a wire key, its display label and the statuses an order may move to next.
struct StatusRow {
    const char* key;
    const char* label;
    QStringList next;
};

const std::vector<StatusRow>& statusTable() {
    // The table is static so that nextOf can return references into rows that live as long as the
    // program.
    static const std::vector<StatusRow> kTable = {
        {"pending", "قيد الانتظار", {QStringLiteral("confirmed"), QStringLiteral("cancelled")}},
        {"confirmed", "مؤكد", {QStringLiteral("processing"), QStringLiteral("cancelled")}},
        {"processing", "قيد التجهيز", {QStringLiteral("shipped"), QStringLiteral("cancelled")}},
        {"shipped", "تم الشحن", {QStringLiteral("delivered")}},
        {"delivered", "تم التسليم", {QStringLiteral("refunded")}},
        {"cancelled", "ملغي", {}},
        {"refunded", "مسترجع", {}},
    };
    return kTable;
}

// A linear, exact and case-sensitive match; an unknown key gives null.
const StatusRow* findStatus(const QString& status) {
    for (const auto& row : statusTable())
        if (status == QLatin1String(row.key)) return &row;
    return nullptr;
}

}  // namespace

QString OrderStatusInfo::label(const QString& status) {
    const StatusRow* row = findStatus(status);
    // An unknown status is shown as its raw key; for example, "on_hold" comes back as "on_hold".
    return row ? QString::fromUtf8(row->label) : status;
}

const QStringList& OrderStatusInfo::nextOf(const QString& status) {
    // The static empty list lets unknown keys return a reference that stays valid.
    static const QStringList kNone;
    const StatusRow* row = findStatus(status);
    return row ? row->next : kNone;
}

OrderSummary OrderSummary::fromJson(const Json& j) {
    OrderSummary s;
    s.id = text(j, "id");
    s.number = text(j, "number");
    s.customer = text(j, "customer");
    s.total = real(j, "total");
    s.status = text(j, "status");
    // createdAt stays absent when the text is empty or does not parse as a date.
    s.createdAt = time(j, "created_at");
    return s;
}

OrderItemLine OrderItemLine::fromJson(const Json& j) {
    OrderItemLine l;
    l.productName = text(j, "product_name");
    l.variantName = text(j, "variant_name");
    l.quantity = integer(j, "quantity");
    l.unitPrice = real(j, "unit_price");
    l.totalPrice = real(j, "total_price");
    l.sku = text(j, "sku");
    // A missing or null list gives no values. A non-list value throws DecodeError, and entries
    // that are not objects are skipped.
    l.checkoutValues = objectList<CheckoutValue>(j, "checkout_values", [](const Json& v) {
        return CheckoutValue{text(v, "label"), text(v, "value")};
    });
    return l;
}

OrderDetail OrderDetail::fromJson(const Json& j) {
    OrderDetail d;
    // The summary fields are read from the detail's own top-level object, not from a nested one.
    d.summary = OrderSummary::fromJson(j);
    d.items = objectList<OrderItemLine>(j, "items");
    d.phone = text(j, "phone");
    d.email = text(j, "email");
    d.paymentStatus = text(j, "payment_status");
    d.paymentMethod = text(j, "payment_method");
    d.paymentReference = text(j, "payment_reference");
    // The address is kept as raw JSON; anything but an object becomes an empty object.
    d.shippingAddress = objectOrEmpty(j, "shipping_address");
    d.notes = optText(j, "notes");
    d.paymentCompany = text(j, "payment_company");
    d.serverMethodLabel = text(j, "payment_method_label");
    d.hasReceipt = flag(j, "has_receipt");
    d.receiptUrl = text(j, "receipt_url");
    // A numeric text such as "12" throws DecodeError here instead of being converted.
    d.depositAmount = strictNumber(j, "deposit_amount");
    d.depositMethodLabel = text(j, "deposit_method_label");
    d.remainingCod = strictNumber(j, "remaining_cod");
    const Json& presentment = json::field(j, "presentment");
    // A presentment that is not an object leaves the field absent.
    if (presentment.is_object()) d.presentment = presentment;
    // Missing or null keeps "delivery". Any other value is taken as text, so an empty text makes
    // isPickup false.
    if (auto type = optText(j, "fulfillment_type")) d.fulfillmentType = *type;
    return d;
}

QString OrderDetail::paymentMethodLabel() const {
    // The server's label wins; the table covers known keys; an unknown key is shown raw, and an
    // empty one as a dash.
    if (!serverMethodLabel.isEmpty()) return serverMethodLabel;
    static const std::pair<const char*, const char*> kLabels[] = {
        {"cod", "الدفع عند الاستلام"},
        {"sham_cash", "شام كاش"},
        {"syriatel_cash", "سيرياتيل كاش"},
        {"mtn_cash", "MTN كاش"},
        {"money_transfer", "حوالة مالية"},
        {"paypal", "PayPal"},
        {"card", "بطاقة"},
        {"whatsapp", "واتساب"},
    };
    for (const auto& [key, label] : kLabels)
        if (paymentMethod == QLatin1String(key)) return QString::fromUtf8(label);
    return paymentMethod.isEmpty() ? QStringLiteral("—") : paymentMethod;
}

InvoiceLine InvoiceLine::fromJson(const Json& j) {
    InvoiceLine l;
    l.name = text(j, "name");
    l.variant = text(j, "variant");
    l.quantity = integer(j, "quantity");
    l.unitPrice = real(j, "unit_price");
    l.totalPrice = real(j, "total_price");
    return l;
}

Invoice Invoice::fromJson(const Json& j) {
    // All four nested readers run before any field is read, so a wrong kind throws before the
    // Invoice is built. A missing part yields its fields' defaults.
    const Json& order = strictObject(j, "order");
    const Json& store = strictObject(j, "store");
    const Json& customer = strictObject(j, "customer");
    const Json& totals = strictObject(j, "totals");
    Invoice i;
    i.invoiceNumber = text(j, "invoice_number");
    i.orderNumber = text(order, "number");
    i.paymentMethod = text(order, "payment_method");
    i.isPaid = flag(order, "is_paid");
    i.storeName = text(store, "name");
    i.storePhone = text(store, "phone");
    i.storeAddress = text(store, "address");
    i.storeTaxNumber = text(store, "tax_number");
    i.customerName = text(customer, "name");
    i.customerPhone = text(customer, "phone");
    i.customerAddress = text(customer, "address");
    i.lines = objectList<InvoiceLine>(j, "items");
    i.subtotal = real(totals, "subtotal");
    i.discount = real(totals, "discount");
    i.shipping = real(totals, "shipping");
    i.tax = real(totals, "tax");
    // An empty or missing tax label falls back to the default label.
    i.taxLabel = textOr(totals, "tax_label", QStringLiteral("ضريبة"));
    i.total = real(totals, "total");
    i.currency = text(totals, "currency");
    i.notes = text(j, "notes");
    return i;
}
