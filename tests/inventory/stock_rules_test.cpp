// The figures of the stock screens: count phrases, the low/out colour, the quantity the
// merchant types, the "after" preview and the bodies of an adjustment and a transfer.

#include <gtest/gtest.h>

#include "core/json.h"
#include "models/stock.h"
#include "models/stock_rules.h"
#include "services/inventory_service.h"

namespace {

// Converts UTF-8 literals so the Arabic count phrases and typed quantities compare as QStrings.
QString tx(const char* text) { return QString::fromUtf8(text); }

// 1 and 2 are whole words with no digit. 0, 3 to 10, and 103 share one form. 11 and 1200 take
// another, and 1200 is grouped as 1,200. The pieces and products columns follow the same pattern.
TEST(StockRules, PiecesAndProductsReadAsArabicCounts) {
    const struct {
        int64_t n;
        const char* pieces;
        const char* products;
    } cases[] = {
        {0, "0 قطع", "0 منتجات"},       {1, "قطعة واحدة", "منتج واحد"}, {2, "قطعتان", "منتجان"},
        {3, "3 قطع", "3 منتجات"},       {10, "10 قطع", "10 منتجات"},   {11, "11 قطعة", "11 منتجًا"},
        {103, "103 قطع", "103 منتجات"}, {1200, "1,200 قطعة", "1,200 منتجًا"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(stock_rules::pieces(c.n), tx(c.pieces)) << c.n;
        EXPECT_EQ(stock_rules::products(c.n), tx(c.products)) << c.n;
    }
}

// Attention is needed as soon as either count is above zero; only 0 and 0 stays calm.
TEST(StockRules, TheLowOrOutFigureTurnsAmberAsSoonAsOneItemNeedsTheMerchant) {
    const struct {
        int64_t low, out;
        bool attention;
    } cases[] = {{0, 0, false}, {1, 0, true}, {0, 1, true}, {4, 7, true}};
    for (const auto& c : cases)
        EXPECT_EQ(stock_rules::lowOrOutNeedsAttention(c.low, c.out), c.attention) << c.low << "/" << c.out;
}

// Surrounding spaces are trimmed and Arabic digits are read (٤ gives 4). A sign, even a plus, a
// fraction, and blank or non-numeric text all yield no value.
TEST(StockRules, OnlyAWholeQuantityOfZeroOrMoreIsAccepted) {
    const struct {
        const char* text;
        std::optional<int64_t> quantity;
    } cases[] = {{"5", 5},           {" 12 ", 12},         {"0", 0},           {"٤", 4},
                 {"-1", std::nullopt}, {"x", std::nullopt},  {"", std::nullopt}, {"  ", std::nullopt},
                 {"1.5", std::nullopt}, {"+3", std::nullopt}};
    for (const auto& c : cases) EXPECT_EQ(stock_rules::quantityOf(tx(c.text)), c.quantity) << c.text;
}

// Row with total 12 spread as 9 in w1 and 3 in w2. Its stock_quantity of 9 differs from the total,
// so the tests can tell which figure was picked.
StockLevel rowWithTwoPlaces() {
    return StockLevel::fromJson(Json::parse(R"({"variant_id": "v1", "stock_quantity": 9, "total_quantity": 12,
        "warehouses": [{"warehouse_id": "w1", "name": "الرئيسي", "quantity": 9},
                       {"warehouse_id": "w2", "name": "حلب", "quantity": 3}]})"));
}

// After-values follow the action: increase adds (3 + 2 = 5), decrease and damage subtract (3 − 5 =
// −2, 12 − 2 = 10), and set replaces the figure. A quantity that is not accepted gives no preview
// at all.
TEST(StockRules, TheAfterPreviewStartsFromTheChosenWarehouseOrTheTotal) {
    const StockLevel row = rowWithTwoPlaces();
    const std::optional<QString> w2 = tx("w2");
    const std::optional<QString> none;
    const struct {
        bool many;
        std::optional<QString> warehouse;
        const char* action;
        const char* typed;
        std::optional<int64_t> after;
    } cases[] = {
        {true, w2, "increase", "2", 5},      // 3 in w2
        {true, w2, "decrease", "5", -2},     // may go negative: the server decides
        {true, w2, "damage", "1", 2},
        {true, w2, "set", "7", 7},
        {true, tx("w9"), "increase", "1", 1},  // a warehouse the row does not list holds 0
        {true, none, "increase", "1", 13},    // nothing chosen: the total
        {false, w2, "decrease", "2", 10},     // one warehouse: the total, whatever was passed
        {false, none, "set", "0", 0},
        {true, w2, "increase", "-1", std::nullopt},
        {true, w2, "set", "x", std::nullopt},
    };
    for (const auto& c : cases) {
        const int64_t current = stock_rules::currentStock(row, c.many, c.warehouse);
        EXPECT_EQ(stock_rules::after(tx(c.action), tx(c.typed), current), c.after)
            << c.action << " " << c.typed << " many=" << c.many;
    }
    // Without total_quantity, the single-warehouse case falls back to stock_quantity.
    StockLevel noTotal = StockLevel::fromJson(Json::parse(R"({"stock_quantity": 4})"));
    EXPECT_EQ(stock_rules::currentStock(noTotal, false, std::nullopt), 4);
}

// The warehouse id appears only when there are several warehouses and a non-empty one is chosen.
// An empty id counts as none.
TEST(StockRules, AnAdjustmentNamesTheWarehouseOnlyWhenOneWasChosenAmongTwoOrMore) {
    const std::optional<QString> w2 = tx("w2");
    const struct {
        bool many;
        std::optional<QString> chosen;
        const char* body;
    } cases[] = {
        {false, w2, R"({"variant_id":"v1","action":"decrease","quantity":2,"notes":"كسر"})"},
        {true, std::nullopt, R"({"variant_id":"v1","action":"decrease","quantity":2,"notes":"كسر"})"},
        {true, tx(""), R"({"variant_id":"v1","action":"decrease","quantity":2,"notes":"كسر"})"},
        {true, w2, R"({"variant_id":"v1","action":"decrease","quantity":2,"notes":"كسر","warehouse_id":"w2"})"},
    };
    for (const auto& c : cases) {
        const Json body = InventoryService::adjustBody(tx("decrease"), tx("كسر"), 2, tx("v1"),
                                                       stock_rules::adjustWarehouse(c.many, c.chosen));
        // Both sides go through dump, so this check compares content, not the literal's spacing.
        EXPECT_EQ(body.dump(), Json::parse(c.body).dump());
    }
    // Empty notes are dropped from the body, while a quantity of 0 is kept. This line and the next
    // compare exact text, so key order is fixed too.
    EXPECT_EQ(InventoryService::adjustBody(tx("set"), QString(), 0, tx("v1"), std::nullopt).dump(),
              R"({"variant_id":"v1","action":"set","quantity":0})");
    // The arguments run from, quantity, to, variant, but the body's keys start with the variant.
    EXPECT_EQ(InventoryService::transferBody(tx("w1"), 4, tx("w2"), tx("v1")).dump(),
              R"({"variant_id":"v1","from_warehouse_id":"w1","to_warehouse_id":"w2","quantity":4})");
}

}  // namespace
