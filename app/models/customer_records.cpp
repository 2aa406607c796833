/*
 * Decodes customer-related server records from JSON objects field by field with the model_util
 * readers: customers, coupons, review requests, abandoned carts with their reminders, and wallet
 * top-ups. It also gives a top-up's payment method a display label. Most decoders fill a
 * default-constructed record key by key. The two small ones build their record by brace
 * initialisation.
 */
#include "models/customer_records.h"

#include "models/model_util.h"

using namespace model_util;

Customer Customer::fromJson(const Json& j) {
    Customer c;
    c.id = text(j, "id");
    c.name = text(j, "name");
    c.email = strictNonEmptyText(j, "email");
    c.phone = strictNonEmptyText(j, "phone");
    c.ordersCount = integer(j, "orders_count");
    c.totalSpent = real(j, "total_spent");
    c.lastOrderAt = time(j, "last_order_at");
    return c;
}

Coupon Coupon::fromJson(const Json& j) {
    Coupon c;
    c.id = text(j, "id");
    c.code = text(j, "code");
    c.type = text(j, "type");
    c.value = real(j, "value");
    // max_uses is read as optional, while used_count is always read as an integer.
    c.maxUses = optInteger(j, "max_uses");
    c.usedCount = integer(j, "used_count");
    c.isActive = flag(j, "is_active");
    c.isValid = flag(j, "is_valid");
    return c;
}

ReviewRequest ReviewRequest::fromJson(const Json& j) {
    // Brace initialisation follows the struct's member order, so these four keys must stay in the
    // same order as the declaration.
    return {flag(j, "can"), text(j, "hint"), text(j, "message"), text(j, "wa_link")};
}

AbandonedCartRow AbandonedCartRow::fromJson(const Json& j) {
    AbandonedCartRow r;
    r.id = text(j, "id");
    r.name = text(j, "name");
    r.phone = text(j, "phone");
    // Elements that are not objects are skipped, so items may hold fewer entries than items_count
    // reports.
    for (const Json& item : strictArray(j, "items"))
        if (item.is_object()) r.items.push_back(item);
    r.itemsCount = integer(j, "items_count");
    r.total = real(j, "total");
    r.currency = text(j, "currency");
    r.hoursIdle = integer(j, "hours_idle");
    r.remindedAt = text(j, "reminded_at");
    return r;
}

AbandonedCartReminder AbandonedCartReminder::fromJson(const Json& j) {
    // Like ReviewRequest, the three values bind to members in declaration order.
    return {flag(j, "can"), text(j, "hint"), text(j, "wa_link")};
}

WalletTopup WalletTopup::fromJson(const Json& j) {
    WalletTopup t;
    t.id = text(j, "id");
    t.customer = text(j, "customer");
    t.phone = text(j, "phone");
    t.amount = real(j, "amount");
    t.method = text(j, "method");
    t.company = text(j, "company");
    t.reference = text(j, "reference");
    t.status = text(j, "status");
    t.hasReceipt = flag(j, "has_receipt");
    t.balance = real(j, "balance");
    return t;
}

QString WalletTopup::methodLabel() const {
    // Known method keys map to Arabic display labels; any other method is shown as its raw key.
    if (method == QLatin1String("syriatel_cash")) return QStringLiteral("سيرياتيل كاش");
    if (method == QLatin1String("mtn_cash")) return QStringLiteral("MTN كاش");
    if (method == QLatin1String("money_transfer")) return QStringLiteral("حوالة مالية");
    if (method == QLatin1String("sham_cash")) return QStringLiteral("شام كاش");
    return method;
}
