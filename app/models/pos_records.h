#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "models/model_fwd.h"

// A sellable variant as the counter searches, caches and sells it.
struct PosProduct {
    QString variantId;
    QString productName;
    QString variantName;
    QString sku;
    QString barcode;
    double price = 0;
    int64_t stockQuantity = 0;
    bool allowBackorder = false;
    double taxRate = 0;
    std::optional<QString> imageUrl;

    static PosProduct fromJson(const Json& j);
    // "Cola (1 L)"; an empty variant name and "Default" show the product name alone.
    [[nodiscard]] QString displayName() const;
    // The same rule for a product and variant name read from elsewhere (a sold line).
    [[nodiscard]] static QString nameWithVariant(const QString& productName, const QString& variantName);
};

// The open shift.
struct PosSessionInfo {
    QString id;  // "@offline" for a shift opened without a network
    QString sessionNumber;
    std::optional<QString> warehouseName;

    static PosSessionInfo fromJson(const Json& j);
};

struct PosReceiptItem {
    QString name;  // with the variant, as the cart showed it: two variants of one product stay apart
    int64_t qty = 0;
    double total = 0;
};

// One amount handed over by the buyer in one currency.
struct TenderedAmount {
    double amount = 0;
    QString currency;
};

// The result of one sale, from the server or built locally while offline.
struct PosReceipt {
    QString id;
    QString transactionNumber;
    double subtotal = 0;
    double discountAmount = 0;
    double taxAmount = 0;
    double total = 0;
    std::vector<PosReceiptItem> items;
    bool offline = false;
    std::optional<QString> method;
    std::optional<double> paid;
    std::optional<double> change;
    std::optional<QString> customerName;
    std::optional<QDateTime> soldAt;
    std::optional<QString> currency;
    std::optional<QString> fxCurrency;
    std::optional<double> fxRate;
    std::vector<TenderedAmount> tenders;
    std::optional<QString> changeCurrency;
    std::optional<double> changeTendered;
    double creditAmount = 0;
    std::optional<double> balance;

    // The checkout's payment, given with designated initializers; paid, change and
    // creditAmount are always given.
    struct Payment {
        std::optional<QString> method{};
        double paid = 0;
        double change = 0;
        double creditAmount = 0;
        std::vector<TenderedAmount> tenders{};
        std::optional<QString> customerName{};
        std::optional<double> balance{};
        std::optional<QString> currency{};
        std::optional<QString> fxCurrency{};
        std::optional<double> fxRate{};
        std::optional<QString> changeCurrency{};
        std::optional<double> changeTendered{};
    };

    static PosReceipt fromJson(const Json& j);
    // The receipt completed with the payment. Currency fields the server sent win over the
    // given ones; a receipt without a time of sale is stamped with the current local time.
    [[nodiscard]] PosReceipt withPayment(const Payment& payment) const;
};

// The day's counter figures.
struct PosToday {
    double todaySales = 0;
    int64_t todayTxCount = 0;
    int64_t todayItems = 0;
    bool hasOpenSession = false;

    static PosToday fromJson(const Json& j);
};

struct TopProduct {
    QString productName;
    int64_t qty = 0;
    double total = 0;

    static TopProduct fromJson(const Json& j);
};

struct SalesReport {
    std::vector<TopProduct> topProducts;

    static SalesReport fromJson(const Json& j);
};
