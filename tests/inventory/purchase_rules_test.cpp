// The rules behind a purchase order's page: which actions each state offers, what is still
// owed, the amount a payment sheet accepts, and the counts of a return.

#include <gtest/gtest.h>

#include "models/purchase_rules.h"
#include "models/purchasing.h"

namespace purchase_rules_test {
namespace {

// Turns a UTF-8 literal into a QString, so the Arabic labels and typed amounts in the tables
// compare as Qt strings.
QString tx(const char* text) { return QString::fromUtf8(text); }

// Builds an order line whose name repeats its id. The cases treat received minus returned as what
// is still returnable: for example, 5 ordered, 3 received and 1 returned leaves 2.
PurchaseOrderItem line(const char* id, int64_t ordered, int64_t received, int64_t returned) {
    PurchaseOrderItem i;
    i.id = QString::fromLatin1(id);
    i.name = i.id;
    i.quantity = ordered;
    i.receivedQuantity = received;
    i.returnedQuantity = returned;
    return i;
}

// Builds an order from a raw status string, its money figures and its lines. Every other field
// keeps its default, so only these inputs can sway the rules.
PurchaseOrder order(const char* status, double total, double paid, double returned,
                    std::vector<PurchaseOrderItem> items) {
    PurchaseOrder o;
    o.status = QString::fromLatin1(status);
    o.total = total;
    o.paidAmount = paid;
    o.returnedAmount = returned;
    o.items = std::move(items);
    return o;
}

// Each row pins all five flags for one state. Send appears only in draft. Cancel appears only
// while nothing is paid or received. Give-back needs received to exceed returned. The payment card
// shows in every state except cancelled.
TEST(PurchaseRules, EachStateOffersExactlyItsActions) {
    const struct {
        const char* why;
        PurchaseOrder po;
        bool send, receive, giveBack, cancel, card;
    } cases[] = {
        {"draft, nothing paid or received", order("draft", 100, 0, 0, {line("a", 5, 0, 0)}), true, true, false, true, true},
        {"draft with a payment", order("draft", 100, 10, 0, {line("a", 5, 0, 0)}), true, true, false, false, true},
        {"sent", order("sent", 100, 0, 0, {line("a", 5, 0, 0)}), false, true, false, true, true},
        {"sent, something received", order("sent", 100, 0, 0, {line("a", 5, 1, 0)}), false, true, true, false, true},
        {"partial with returnable goods", order("partial", 100, 0, 0, {line("a", 5, 3, 1)}), false, true, true, false, true},
        {"partial, all received returned", order("partial", 100, 0, 0, {line("a", 5, 3, 3)}), false, true, false, false, true},
        {"received", order("received", 100, 100, 0, {line("a", 5, 5, 5)}), false, false, false, false, true},
        {"cancelled", order("cancelled", 100, 0, 0, {line("a", 5, 2, 0)}), false, false, false, false, false},
    };
    for (const auto& c : cases) {
        const purchase_rules::Actions a = purchase_rules::actionsFor(c.po);
        EXPECT_EQ(a.send, c.send) << c.why;
        EXPECT_EQ(a.receive, c.receive) << c.why;
        EXPECT_EQ(a.giveBack, c.giveBack) << c.why;
        EXPECT_EQ(a.cancel, c.cancel) << c.why;
        EXPECT_EQ(a.paymentCard, c.card) << c.why;
        // A hidden card must also switch off pay and refund, so no payment action is left on
        // without a place to show it.
        if (!c.card) {
            EXPECT_FALSE(a.pay || a.refund) << c.why;
        }
    }
}

// Owed is total minus paid minus returned: 1000 − 400 − 100 = 500 to pay, and 1000 − 900 − 350 =
// −250, shown as 250 to refund. A gap of ±0.004 stays inside the half-cent band: it reads as 0
// under the owed label, with neither pay nor refund offered.
TEST(PurchaseRules, WhatIsOwedKeepsAHalfCentBand) {
    const struct {
        double total, paid, returned;
        const char* label;
        double shown;
        bool pay, refund;
    } cases[] = {
        {1000, 400, 100, "المتبقي للمورد", 500, true, false},
        {1000, 1000.004, 0, "المتبقي للمورد", 0, false, false},
        {1000, 999.996, 0, "المتبقي للمورد", 0, false, false},
        {1000, 1250, 0, "لك عند المورد", 250, false, true},
        {1000, 900, 350, "لك عند المورد", 250, false, true},
    };
    for (const auto& c : cases) {
        // Status is fixed at partial and the order has no lines, so only the money figures decide
        // the label, the amount and the pay/refund flags.
        const PurchaseOrder po = order("partial", c.total, c.paid, c.returned, {});
        const purchase_rules::Standing s = purchase_rules::standingOf(po);
        // Each row has a different paid figure, so streaming it names the failing row.
        EXPECT_EQ(s.label, tx(c.label)) << c.paid;
        EXPECT_NEAR(s.amount, c.shown, 1e-9) << c.paid;
        const purchase_rules::Actions a = purchase_rules::actionsFor(po);
        EXPECT_EQ(a.pay, c.pay) << c.paid;
        EXPECT_EQ(a.refund, c.refund) << c.paid;
    }
}

// The prefill shows two decimals for a fractional amount (98.5 gives "98.50") and none for a whole
// one (120 gives "120").
TEST(PurchaseRules, ThePaySheetAcceptsOnlyAPositiveAmountWithinItsLimit) {
    EXPECT_EQ(purchase_rules::amountPrefill(98.5), tx("98.50"));
    EXPECT_EQ(purchase_rules::amountPrefill(120), tx("120"));
    // Every row is checked against a limit of 98.5. Zero, negative, blank and text are rejected,
    // and so are amounts with a thousands separator, Latin or Arabic. Arabic digits with the
    // Arabic decimal mark parse (50.25), and surrounding spaces are trimmed. 98.509 passes because
    // it lies within half a cent of the limit, and the amount comes back unrounded. 98.52 fails,
    // with a message that depends on pay or refund.
    const struct {
        const char* typed;
        bool refund;
        const char* error;  // "" when accepted
        double amount;
    } cases[] = {
        {"98.50", false, "", 98.5},
        {"0", false, "أدخل مبلغاً صحيحاً", 0},
        {"-5", false, "أدخل مبلغاً صحيحاً", 0},
        {"", false, "أدخل مبلغاً صحيحاً", 0},
        {"  ", true, "أدخل مبلغاً صحيحاً", 0},
        {"1,000", false, "أدخل مبلغاً صحيحاً", 0},
        {"١٬٠٠٠", false, "أدخل مبلغاً صحيحاً", 0},
        {"abc", false, "أدخل مبلغاً صحيحاً", 0},
        {"٥٠٫٢٥", false, "", 50.25},
        {" 40 ", true, "", 40},
        {"98.509", false, "", 98.509},
        {"98.52", false, "المبلغ أكبر من المتبقي للمورد", 0},
        {"98.52", true, "المبلغ أكبر مما لك عند المورد", 0},
    };
    for (const auto& c : cases) {
        const purchase_rules::AmountCheck r = purchase_rules::checkAmount(tx(c.typed), 98.5, c.refund);
        EXPECT_EQ(r.error, tx(c.error)) << c.typed;
        // A row without an error must carry the parsed amount. A rejected row must carry none, so
        // the two never appear together.
        if (*c.error == 0) {
            ASSERT_TRUE(r.amount) << c.typed;
            EXPECT_DOUBLE_EQ(*r.amount, c.amount) << c.typed;
        } else {
            EXPECT_FALSE(r.amount) << c.typed;
        }
    }
}

TEST(PurchaseRules, AReturnCountsUpToWhatIsReturnableAndListsLinesInTheOrderRaised) {
    // A: received 5, returned 2 -> at most 3. B: 4 returnable. C: all returned, not offered.
    purchase_rules::ReturnPicks picks({line("A", 5, 5, 2), line("B", 4, 4, 0), line("C", 3, 3, 3)});
    // A received 5 and returned 2, so its cap is 5 − 2 = 3.
    EXPECT_EQ(picks.maxOf(QStringLiteral("A")), 3);
    EXPECT_FALSE(picks.canRaise(QStringLiteral("C")));
    EXPECT_FALSE(picks.canLower(QStringLiteral("A")));
    // B is raised before A, so B comes first in the result even though A comes first among the
    // lines.
    picks.raise(QStringLiteral("B"));
    // Five raises stop at A's cap of 3.
    for (int i = 0; i < 5; ++i) picks.raise(QStringLiteral("A"));
    EXPECT_EQ(picks.countOf(QStringLiteral("A")), 3);
    // C has nothing returnable, so this raise changes nothing and the total stays 1 + 3 = 4.
    picks.raise(QStringLiteral("C"));
    EXPECT_EQ(picks.total(), 4);
    const std::vector<std::pair<QString, int64_t>> expected = {{QStringLiteral("B"), 1}, {QStringLiteral("A"), 3}};
    EXPECT_EQ(picks.result(), expected);
    // Brought back to 0, a line leaves the result.
    picks.lower(QStringLiteral("B"));
    const std::vector<std::pair<QString, int64_t>> onlyA = {{QStringLiteral("A"), 3}};
    EXPECT_EQ(picks.result(), onlyA);
    EXPECT_EQ(picks.total(), 3);
}

// The return part appears only when returned is above zero, and counts from 1000 up get comma
// grouping. An unknown method key falls back to the raw key. A variant called Default is left out
// of the title. A price of zero or below yields no value, while Arabic digits parse to 2500.
TEST(PurchaseRules, ALineTellsItsReturnsOnlyWhenThereAreAny) {
    EXPECT_EQ(purchase_rules::lineProgress(line("a", 10, 3, 0)), tx("مستلَم 3 من 10"));
    EXPECT_EQ(purchase_rules::lineProgress(line("a", 1200, 1000, 1)), tx("مستلَم 1,000 من 1,200 · مرتجع 1"));
    EXPECT_EQ(purchase_rules::methodLabel(QStringLiteral("bank_transfer")), tx("حوالة بنكية"));
    EXPECT_EQ(purchase_rules::methodLabel(QStringLiteral("cheque")), tx("cheque"));
    EXPECT_EQ(purchase_rules::resultTitle(tx("قميص"), QStringLiteral("Default")), tx("قميص"));
    EXPECT_EQ(purchase_rules::resultTitle(tx("قميص"), tx("أحمر")), tx("قميص — أحمر"));
    EXPECT_FALSE(purchase_rules::returnPrice(QStringLiteral("0")));
    EXPECT_FALSE(purchase_rules::returnPrice(QStringLiteral("-3")));
    EXPECT_EQ(purchase_rules::returnPrice(tx("٢٥٠٠")), 2500.0);
}

}  // namespace
}  // namespace purchase_rules_test
