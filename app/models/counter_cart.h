#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "models/currency_config.h"
#include "models/pos_records.h"

// The counter's cart: what the customer buys, in the order it was first added, held in
// memory only. Quantities grow only through add(), which checks the stock the product
// carried when it was found.
struct CartLine {
    PosProduct product;  // as first added: later additions raise qty only
    int qty = 1;

    // Prices are before tax and the rate is a percentage; not rounded.
    [[nodiscard]] double lineTax() const { return product.price * qty * product.taxRate / 100.0; }
};

class CounterCart {
public:
    // None when the product went in; otherwise the refusal to show.
    [[nodiscard]] std::optional<QString> add(const PosProduct& product);
    // One fewer; a line of one goes away. No stock check.
    void decrease(const QString& variantId);
    void clear() { lines_.clear(); }

    [[nodiscard]] const std::vector<CartLine>& lines() const { return lines_; }
    [[nodiscard]] bool empty() const { return lines_.empty(); }
    [[nodiscard]] int quantityOf(const QString& variantId) const;
    [[nodiscard]] int totalQuantity() const;
    [[nodiscard]] double subtotal() const;
    [[nodiscard]] double tax() const;
    [[nodiscard]] double total() const { return subtotal() + tax(); }

private:
    std::vector<CartLine> lines_;
};

namespace counter_rules {

// A product that takes no back-orders and has less than one piece on hand.
[[nodiscard]] bool outOfStock(const PosProduct& product);
// "الكمية المتوفرة من «…» 2 فقط".
[[nodiscard]] QString stockRefusal(const PosProduct& product);
// Text that may be a barcode or SKU: no blank inside and at least one digit. Anything else
// typed at the counter is a name, never a code.
[[nodiscard]] bool looksLikeCode(const QString& text);

// How the counter shows amounts held in the store currency.
struct Display {
    std::optional<PosCurrencyConfig> fx;
    bool showAlt = false;
    QString storeCurrency;

    // The configuration is on with a rate above zero.
    [[nodiscard]] bool twoCurrencies() const;
    // The amount as the terminal shows it: in the second currency (to the nearest cent)
    // while it is shown, else in the store currency.
    [[nodiscard]] QString money(double amount) const;
    // The same amount in the other currency; towards the second currency it is rounded up
    // to the cent, so the customer never pays a cent too little.
    [[nodiscard]] QString otherMoney(double amount) const;
};

}  // namespace counter_rules
