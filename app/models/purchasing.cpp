/*
 * Decodes suppliers, purchase orders, their lines and their payments from server JSON through the
 * model_util readers. It also holds the rules that decide which actions an order allows. canCancel
 * and canReturn look at the items' received and returned counts. canPay, and the refund side in
 * purchase_rules, use remainingToPay, which nets the total against the returned and paid amounts.
 */
#include "models/purchasing.h"

#include <algorithm>
#include <cmath>

#include "models/model_util.h"

using namespace model_util;

Supplier Supplier::fromJson(const Json& j) {
    Supplier s;
    s.id = text(j, "id");
    s.name = text(j, "name");
    s.phone = strictNonEmptyText(j, "phone");
    s.contactPerson = strictNonEmptyText(j, "contact_person");
    return s;
}

// The name comes from variantDisplayName applied to the whole line object, not from a single key.
PurchaseOrderItem PurchaseOrderItem::fromJson(const Json& j) {
    PurchaseOrderItem i;
    i.id = text(j, "id");
    i.name = variantDisplayName(j);
    i.quantity = integer(j, "quantity");
    i.receivedQuantity = integer(j, "received_quantity");
    i.returnedQuantity = integer(j, "returned_quantity");
    i.total = real(j, "total");
    return i;
}

int64_t PurchaseOrderItem::returnable() const {
    // A negative received figure leaves no range to return from.
    if (receivedQuantity <= 0) return 0;
    // A negative returned figure would exceed what was received (and could overflow).
    if (returnedQuantity <= 0) return receivedQuantity;
    // Reached only when both figures are positive. For example, received 10 and returned 3 gives
    // 7, while returned 12 gives 0 through the max.
    return std::max<int64_t>(0, receivedQuantity - returnedQuantity);
}

PurchaseOrderPayment PurchaseOrderPayment::fromJson(const Json& j) {
    PurchaseOrderPayment p;
    p.amount = real(j, "amount");
    p.method = text(j, "method");
    // paid_at is used when the key is present, otherwise created_at is read.
    p.paidAt = time(j, present(j, "paid_at") ? "paid_at" : "created_at");
    p.note = nonEmptyText(j, "note");
    return p;
}

namespace {
// A supplier or warehouse that is missing or not an object gives none; an object gives its name
// text.
std::optional<QString> nameOf(const Json& j, std::string_view key) {
    const Json& v = json::field(j, key);
    if (!v.is_object()) return std::nullopt;
    return text(v, "name");
}
}  // namespace

PurchaseOrder PurchaseOrder::fromJson(const Json& j) {
    PurchaseOrder o;
    o.id = text(j, "id");
    o.poNumber = text(j, "po_number");
    o.supplierName = nameOf(j, "supplier");
    o.warehouseName = nameOf(j, "warehouse");
    o.status = text(j, "status");
    o.total = real(j, "total");
    o.paidAmount = real(j, "paid_amount");
    o.returnedAmount = real(j, "returned_amount");
    // Same fallback as for payments: order_date when present, otherwise created_at.
    o.orderDate = time(j, present(j, "order_date") ? "order_date" : "created_at");
    o.items = objectList<PurchaseOrderItem>(j, "items");
    o.payments = objectList<PurchaseOrderPayment>(j, "payments");
    return o;
}

// An unknown status shows as its raw key.
QString PurchaseOrder::statusLabel() const {
    if (status == QLatin1String("draft")) return QStringLiteral("مسودة");
    if (status == QLatin1String("sent")) return QStringLiteral("مُرسل");
    if (status == QLatin1String("partial")) return QStringLiteral("استلام جزئي");
    if (status == QLatin1String("received")) return QStringLiteral("مُستلم");
    if (status == QLatin1String("cancelled")) return QStringLiteral("ملغى");
    return status;
}

bool PurchaseOrder::canSend() const {
    return status == QLatin1String("draft");
}

// A draft can be received directly, without being sent first.
bool PurchaseOrder::canReceive() const {
    return status == QLatin1String("sent") || status == QLatin1String("partial") ||
           status == QLatin1String("draft");
}

// Cancelling is allowed only before anything was paid or received. The order must be a draft or
// sent, with paidAmount at 0 or below and every line at receivedQuantity 0.
bool PurchaseOrder::canCancel() const {
    if (status != QLatin1String("draft") && status != QLatin1String("sent")) return false;
    if (paidAmount > 0) return false;
    return std::none_of(items.begin(), items.end(),
                        [](const PurchaseOrderItem& i) { return i.receivedQuantity != 0; });
}

// A cancelled order offers no return, even when a line still reports returnable units.
bool PurchaseOrder::canReturn() const {
    return status != QLatin1String("cancelled") &&
           std::any_of(items.begin(), items.end(),
                       [](const PurchaseOrderItem& i) { return i.returnable() > 0; });
}

bool PurchaseOrder::canPay() const {
    return status != QLatin1String("cancelled") && remainingToPay() > 0;
}

// A result within half a cent of zero becomes exactly 0. For example, total 100, returned 0 and
// paid 99.996 gives 0, so neither pay nor refund is offered. Paid 110 gives -10, an overpayment.
double PurchaseOrder::remainingToPay() const {
    const double left = total - returnedAmount - paidAmount;
    return std::fabs(left) < 0.005 ? 0.0 : left;
}
