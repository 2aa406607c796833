/*
 * Turns server JSON into the point-of-sale records with the model_util readers, and completes a
 * receipt with the checkout's payment. Receipt lines and products share one naming rule,
 * nameWithVariant, so a line reads as the cart showed it. The receipt's optional currency fields
 * stay unset when the server omits them, which lets withPayment tell what the server sent from
 * what the checkout supplies. withPayment works on a copy, so the receipt it is called on is left
 * as it was.
 */
#include "models/pos_records.h"

#include "core/clock.h"
#include "models/model_util.h"

using namespace model_util;

PosProduct PosProduct::fromJson(const Json& j) {
    PosProduct p;
    p.variantId = text(j, "variant_id");
    p.productName = text(j, "product_name");
    p.variantName = text(j, "variant_name");
    p.sku = text(j, "sku");
    p.barcode = text(j, "barcode");
    p.price = real(j, "price");
    p.stockQuantity = integer(j, "stock_quantity");
    p.allowBackorder = flag(j, "allow_backorder");
    p.taxRate = real(j, "tax_rate");
    p.imageUrl = nonEmptyText(j, "image_url");
    return p;
}

QString PosProduct::displayName() const { return nameWithVariant(productName, variantName); }

QString PosProduct::nameWithVariant(const QString& productName, const QString& variantName) {
    // The comparison is case-sensitive: ("Cola", "1 L") gives "Cola (1 L)", ("Cola", "Default")
    // gives "Cola", and ("Cola", "default") gives "Cola (default)".
    if (variantName.isEmpty() || variantName == QLatin1String("Default")) return productName;
    return productName + QStringLiteral(" (") + variantName + QLatin1Char(')');
}

PosSessionInfo PosSessionInfo::fromJson(const Json& j) {
    PosSessionInfo s;
    s.id = text(j, "id");
    s.sessionNumber = text(j, "session_number");
    const Json& warehouse = json::field(j, "warehouse");
    // A warehouse that is not an object leaves warehouseName unset; an object sets it, even to an
    // empty name.
    if (warehouse.is_object()) s.warehouseName = text(warehouse, "name");
    return s;
}

PosReceipt PosReceipt::fromJson(const Json& j) {
    PosReceipt r;
    r.id = text(j, "id");
    r.transactionNumber = text(j, "transaction_number");
    r.subtotal = real(j, "subtotal");
    r.discountAmount = real(j, "discount_amount");
    r.taxAmount = real(j, "tax_amount");
    r.total = real(j, "total");
    r.items = objectList<PosReceiptItem>(j, "items", [](const Json& i) {
        // Named as the offline receipt names its lines, so a sale reads the same either way.
        return PosReceiptItem{PosProduct::nameWithVariant(text(i, "product_name"), text(i, "variant_name")),
                              integer(i, "quantity"), real(i, "total")};
    });
    r.customerName = nonEmptyText(j, "customer_name");
    // An empty "sold_at" (offline replays) falls back to the creation time.
    r.soldAt =
        Fmt::tryDate(json::field(j, text(j, "sold_at").isEmpty() ? "created_at" : "sold_at"));
    r.currency = optText(j, "currency");
    r.fxCurrency = optText(j, "fx_currency");
    r.fxRate = optReal(j, "fx_rate");
    r.changeCurrency = optText(j, "change_currency");
    r.changeTendered = optReal(j, "change_tendered");
    r.creditAmount = real(j, "credit_amount");
    return r;
}

PosReceipt PosReceipt::withPayment(const Payment& p) const {
    // A copy: the payment's fields overwrite the copy, never this receipt.
    PosReceipt r = *this;
    r.method = p.method;
    r.paid = p.paid;
    r.change = p.change;
    // The payment's credit replaces whatever credit the server reported.
    r.creditAmount = p.creditAmount;
    r.tenders = p.tenders;
    // An absent or empty name from the checkout keeps the server's customer name.
    if (p.customerName && !p.customerName->isEmpty()) r.customerName = p.customerName;
    if (!r.soldAt) r.soldAt = app_clock::now();
    // What the server sent always wins.
    if (!r.currency) r.currency = p.currency;
    if (!r.fxCurrency) r.fxCurrency = p.fxCurrency;
    if (!r.fxRate) r.fxRate = p.fxRate;
    if (!r.changeCurrency) r.changeCurrency = p.changeCurrency;
    if (!r.changeTendered) r.changeTendered = p.changeTendered;
    // Unlike the currency fields, a given balance replaces the server's.
    if (p.balance) r.balance = p.balance;
    return r;
}

PosToday PosToday::fromJson(const Json& j) {
    PosToday t;
    t.todaySales = real(j, "today_sales");
    t.todayTxCount = integer(j, "today_tx_count");
    t.todayItems = integer(j, "today_items");
    // Only whether "open_session" is present is kept; nothing inside it is read.
    t.hasOpenSession = present(j, "open_session");
    return t;
}

TopProduct TopProduct::fromJson(const Json& j) {
    // Fields in declaration order: product name, quantity from "qty", then total.
    return {text(j, "product_name"), integer(j, "qty"), real(j, "total")};
}

SalesReport SalesReport::fromJson(const Json& j) {
    return {objectList<TopProduct>(j, "top_products")};
}
