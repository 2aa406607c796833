#pragma once

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

#include "core/json.h"
#include "models/pos_records.h"
#include "services/printer_prefs.h"

// One sold item as the receipt prints it.
struct ReceiptLine {
    QString name;
    QString variant;  // empty when none
    int64_t qty = 0;
    double unitPrice = 0;
    double total = 0;
};

// A return recorded against the sale: its number, the refund, and the pieces that came back
// (name, variant and quantity of the sold line).
struct ReceiptReturn {
    QString number;
    double refund = 0;
    std::vector<ReceiptLine> lines;
};

// The one printable form of a sale, whatever its source. Amounts are in `currency`
// unless a field names its own.
struct ReceiptData {
    StoreHeader header;
    QString number;
    QDateTime date;
    std::vector<ReceiptLine> lines;
    double subtotal = 0;
    double discount = 0;
    double tax = 0;
    double total = 0;
    QString currency;
    QString customer;
    QString cashier;
    QString method;  // "cash", "card", "bank_transfer", "other" or the server's key; empty when unknown
    double paid = 0;
    double change = 0;
    bool offline = false;
    QString status = QStringLiteral("completed");
    std::optional<QString> fxCurrency;
    std::optional<double> fxRate;
    std::vector<TenderedAmount> tendered;
    std::optional<QString> changeCurrency;
    std::optional<double> changeAmount;
    double creditAmount = 0;
    std::optional<double> balance;
    std::vector<ReceiptReturn> returns;  // only a stored transaction has any

    // A receipt just made by the counter; the session gives the currency and the cashier.
    [[nodiscard]] static ReceiptData fromPosReceipt(const PosReceipt& receipt, const StoreHeader& header);
    // The "data" object of a stored transaction; missing or malformed values take defaults.
    [[nodiscard]] static ReceiptData fromTransactionJson(const Json& json, const StoreHeader& header);

    [[nodiscard]] QString methodLabel() const;
    [[nodiscard]] QString changeLabel() const;
    // The total in the second currency, when the receipt has a usable rate for it.
    [[nodiscard]] std::optional<double> fxTotal() const;
    // What the sale comes to after its returns.
    [[nodiscard]] double netTotal() const;
    // "قميص — أحمر": the line's name with its variant, when it has one.
    [[nodiscard]] static QString lineName(const ReceiptLine& line);
    [[nodiscard]] QString toText() const;

    // "نقدي" for "cash" and so on; an unknown key unchanged.
    [[nodiscard]] static QString methodName(const QString& key);
    // "مكتملة" for "completed" and so on; an unknown key unchanged.
    [[nodiscard]] static QString statusLabel(const QString& key);
};
