/*
 * Checks CounterCart and counter_rules directly, with no screen. In these tests `add` returns
 * nothing when the item joins the cart and a refusal message when stock forbids it. The cart's
 * subtotal, tax and total are checked against sums worked by hand. Display's money formatting is
 * checked in one currency and in two.
 */
#include <gtest/gtest.h>

#include "core/formatters.h"
#include "models/counter_cart.h"

namespace {

// Builds a variant with a fixed product name, so refusal messages in these tests always name
// «زيت».
PosProduct product(const char* id, double price, int64_t stock, bool backorder = false, double tax = 0) {
    PosProduct p;
    p.variantId = QString::fromLatin1(id);
    p.productName = QStringLiteral("زيت");
    p.variantName = QStringLiteral("Default");
    p.price = price;
    p.stockQuantity = stock;
    p.allowBackorder = backorder;
    p.taxRate = tax;
    return p;
}

}  // namespace

TEST(CounterCart, StockLimitsTheQuantityButNotBackOrders) {
    CounterCart cart;
    const PosProduct scarce = product("s", 100, 2);
    EXPECT_FALSE(cart.add(scarce));
    EXPECT_FALSE(cart.add(scarce));
    // With stock 2, the third add is refused and the message quotes the stock; the quantity stays
    // 2.
    EXPECT_EQ(cart.add(scarce), QStringLiteral("الكمية المتوفرة من «زيت» 2 فقط"));
    EXPECT_EQ(cart.quantityOf(QStringLiteral("s")), 2);

    const PosProduct none = product("n", 100, 0);
    // Zero stock without back-order is refused, so "n" never gets a line; the cart ends with only
    // "s" and "b".
    EXPECT_TRUE(cart.add(none));
    // Back-order lets negative stock still take five adds.
    const PosProduct owed = product("b", 100, -3, true);
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(cart.add(owed));
    EXPECT_EQ(cart.quantityOf(QStringLiteral("b")), 5);
    EXPECT_EQ(cart.lines().size(), 2u);
}

TEST(CounterCart, LineKeepsItsFirstPriceAndMinusRemovesAtOne) {
    CounterCart cart;
    EXPECT_FALSE(cart.add(product("a", 100, 10)));
    EXPECT_FALSE(cart.add(product("a", 999, 10)));  // found again at another price
    EXPECT_FALSE(cart.add(product("c", 50, 10)));
    EXPECT_FALSE(cart.add(product("c", 50, 10)));
    EXPECT_FALSE(cart.add(product("c", 50, 10)));
    // "a" keeps its first price of 100 despite the later 999, so the subtotal is 2×100 + 3×50 =
    // 350.
    EXPECT_DOUBLE_EQ(cart.subtotal(), 2 * 100 + 3 * 50);
    EXPECT_EQ(cart.totalQuantity(), 5);
    // Two decreases take "a" from 2 to 0, and at 0 the line is removed.
    cart.decrease(QStringLiteral("a"));
    cart.decrease(QStringLiteral("a"));
    ASSERT_EQ(cart.lines().size(), 1u);
    EXPECT_EQ(cart.lines()[0].product.variantId, QStringLiteral("c"));
}

TEST(CounterCart, TaxIsPerLineBeforeRounding) {
    CounterCart cart;
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(cart.add(product("t", 1000, 10, false, 5)));
    // A 5% rate on 3 × 1000 gives 50 per unit and 150 in all, so the total is 3150.
    EXPECT_DOUBLE_EQ(cart.tax(), 150);
    EXPECT_DOUBLE_EQ(cart.total(), 3150);
}

TEST(CounterRules, LooksLikeCode) {
    const std::pair<const char*, bool> cases[] = {
        {"6200000000001", true}, {"٦٢٠٠١", true},  {"AB-77", true}, {"SKU9", true},
        {"شاي أخضر", false},     {"كولا 2 لتر", false}, {"ABC", false}, {"  ", false},
    };
    // In this table every text marked true has a digit and no space; names, including one with a
    // digit among words, are not codes.
    for (const auto& [text, code] : cases)
        EXPECT_EQ(counter_rules::looksLikeCode(QString::fromUtf8(text)), code) << text;
}

TEST(CounterRules, TwoCurrencyAmountsRoundTheWayTheCustomerPays) {
    PosCurrencyConfig fx;
    fx.enabled = true;
    fx.base = QStringLiteral("SYP");
    fx.alt = QStringLiteral("USD");
    fx.local = QStringLiteral("SYP");
    fx.rate = 13000;
    counter_rules::Display store{fx, false, QStringLiteral("SYP")};
    ASSERT_TRUE(store.twoCurrencies());
    EXPECT_EQ(store.money(26001), Fmt::money(26001.0, "SYP"));
    // 26001 / 13000 = 2.00007…, which is rounded up to 2.01 for the amount owed in USD.
    EXPECT_EQ(store.otherMoney(26001), Fmt::money(2.01, "USD"));  // rounded up
    counter_rules::Display alt{fx, true, QStringLiteral("SYP")};
    // With the alternate currency shown, the same amount rounds to the nearest cent, 2.00.
    EXPECT_EQ(alt.money(26001), Fmt::money(2.00, "USD"));  // nearest cent
    EXPECT_EQ(alt.otherMoney(26001), Fmt::money(26001.0, "SYP"));

    // A zero rate turns the second currency off, and amounts stay in the base currency.
    fx.rate = 0;
    counter_rules::Display noRate{fx, true, QStringLiteral("SYP")};
    EXPECT_FALSE(noRate.twoCurrencies());
    EXPECT_EQ(noRate.money(500), Fmt::money(500.0, "SYP"));
}
