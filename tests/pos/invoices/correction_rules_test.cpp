// The correction's rules without a screen: what it starts from, its money, the note under
// the totals, the checks before a save, the failures of a save and the body it sends.

#include <gtest/gtest.h>

#include "core/api_exception.h"
#include "core/formatters.h"
#include "screens/pos/correction_rules.h"
#include "services/pos_invoice_edit_service.h"

namespace {

// Exercises the pure rules of an invoice correction, with no screen: totalsOf turns lines and a
// discount into discount, tax and total; noteOf picks the text and tone shown under the totals;
// blockerOf decides whether a save may go ahead; saveErrorOf turns a failed save into a message;
// startOf reads a stored invoice into the editor's first state. PosInvoiceEditService::replaceBody
// and resultOf build the replace request and read its answer. Expected texts are built with the
// same Fmt helpers the code uses, so currency formatting is never spelled out by hand.
QString t(const char* s) { return QString::fromUtf8(s); }

// Every line gets the variant id "v", which the replacement-body test expects back in its items;
// the tax rate defaults to 0 %.
PosEditLine line(double price, int64_t qty, double taxRate = 0) {
    PosEditLine l;
    l.variantId = QStringLiteral("v");
    l.unitPrice = price;
    l.quantity = qty;
    l.taxRate = taxRate;
    return l;
}

// Subtotal 150; the discount is shared in proportion to each line, so the 100 line takes 100/150 ×
// 30 = 20 and is taxed on 80.
TEST(CorrectionRules, TaxIsSharedOverTheDiscountedLinesAndTheDiscountNeverPassesTheSubtotal) {
    // 100 at 10 % and 50 at 0 %, discount 30: the taxed line carries 20 of it.
    const correction::Totals t1 = correction::totalsOf({line(100, 1, 10), line(50, 1, 0)}, 30);
    // 10 % of the discounted 80 gives 8 tax, and the total is 150 − 30 + 8 = 128.
    EXPECT_DOUBLE_EQ(t1.tax, 8.0);
    EXPECT_DOUBLE_EQ(t1.total, 128.0);
    // A discount above the subtotal counts as the subtotal: nothing is taxed, nothing is due.
    const correction::Totals t2 = correction::totalsOf({line(100, 1, 10), line(50, 1, 0)}, 900);
    // The 900 discount is reported as the 150 subtotal, not as asked.
    EXPECT_DOUBLE_EQ(t2.discount, 150.0);
    EXPECT_DOUBLE_EQ(t2.tax, 0.0);
    EXPECT_DOUBLE_EQ(t2.total, 0.0);
    // A zero total feeds straight into blockerOf, and a cash save of it is refused with
    // kZeroTotal.
    EXPECT_EQ(correction::blockerOf(QStringLiteral("cash"), t2.total, 0, std::nullopt), correction::kZeroTotal);
}

TEST(CorrectionRules, NoteUnderTheTotals) {
    // One row per note: the payment method, the new and the old total, what is paid now, whether
    // the invoice already had a debtor, and the expected text and tone.
    struct Case {
        const char* method;
        double total, oldTotal, paid;
        bool hadDebtor;
        QString text;
        correction::NoteTone tone;
    };
    const QString c = QStringLiteral("SYP");
    // Covered: on account with 20 paid leaves 80, plus the old-debt line when there was a debtor;
    // overpaying on account shows 0 left rather than a negative; cash or transfer over an old debt
    // says the debt goes, whatever the totals; 120 against 100 asks 20 more; 70 against 100 gives
    // 30 back; a 0.004 difference counts as the same amount, while 0.01 is already due.
    const Case cases[] = {
        {"account", 100, 100, 20, true,
         t("يبقى عليه ") + Fmt::money(80.0, c) + t(" — ويُلغى الدين القديم لهذه الفاتورة"), correction::NoteTone::Info},
        {"account", 100, 100, 150, false, t("يبقى عليه ") + Fmt::money(0.0, c), correction::NoteTone::Info},
        {"cash", 100, 100, 0, true, t("يُزال الدين القديم لهذه الفاتورة، وتصبح الفاتورة مدفوعة نقدي."), correction::NoteTone::Info},
        {"bank_transfer", 100, 90, 0, true, t("يُزال الدين القديم لهذه الفاتورة، وتصبح الفاتورة مدفوعة تحويل."),
         correction::NoteTone::Info},
        {"card", 120, 100, 0, false, t("يدفع لك الزبون ") + Fmt::money(20.0, c) + t(" إضافية."), correction::NoteTone::Due},
        {"cash", 70, 100, 0, false, t("أعد للزبون ") + Fmt::money(30.0, c) + t("."), correction::NoteTone::Due},
        {"cash", 100.004, 100, 0, false, t("المبلغ نفسه — لا شيء تحصّله أو تعيده."), correction::NoteTone::Same},
        {"cash", 100.01, 100, 0, false, t("يدفع لك الزبون ") + Fmt::money(0.01, c) + t(" إضافية."), correction::NoteTone::Due},
    };
    for (const Case& k : cases) {
        // SYP is passed as the currency, so each expected amount is formatted with it.
        const correction::Note n = correction::noteOf(QString::fromLatin1(k.method), k.total, k.oldTotal, k.paid, k.hadDebtor, c);
        // The method and total streamed after the check name the row that failed.
        EXPECT_EQ(n.text, k.text) << k.method << " " << k.total;
        EXPECT_EQ(n.tone, k.tone) << k.method << " " << k.total;
    }
}

TEST(CorrectionRules, ChecksBeforeASave) {
    struct Case {
        const char* method;
        double total, paid;
        std::optional<QString> debtor;
        std::optional<QString> error;
    };
    // On account a debtor is required, and a blank name counts as none; paid may exceed the total
    // by at most 0.005; a zero total on account passes while cash blocks it; 0.01 by card passes.
    const Case cases[] = {
        {"account", 100, 0, std::nullopt, correction::kNoDebtor},
        {"account", 100, 0, QStringLiteral("   "), correction::kNoDebtor},
        {"account", 100, 100.005, t("سامر"), std::nullopt},  // the tolerance itself is accepted
        {"account", 100, 100.006, t("سامر"), correction::kOverpaid},
        {"account", 0, 0, t("سامر"), std::nullopt},
        {"cash", 0, 0, std::nullopt, correction::kZeroTotal},
        {"card", 0.01, 0, std::nullopt, std::nullopt},
    };
    for (const Case& k : cases)
        EXPECT_EQ(correction::blockerOf(QString::fromLatin1(k.method), k.total, k.paid, k.debtor), k.error) << k.method << k.paid;
}

// A timeout maps to the fixed no-internet message, a 422 shows the server's own text, and an
// unknown exception still yields a non-empty message.
TEST(CorrectionRules, SaveErrors) {
    EXPECT_EQ(correction::saveErrorOf(std::make_exception_ptr(ApiException(ApiException::kTimeout))), correction::kNoInternet);
    EXPECT_EQ(correction::saveErrorOf(std::make_exception_ptr(ApiException(t("الفاتورة ملغاة."), 422))), t("الفاتورة ملغاة."));
    EXPECT_FALSE(correction::saveErrorOf(std::make_exception_ptr(std::runtime_error("x"))).isEmpty());
}

// The invoice mixes strings and numbers on purpose: "12.5", "10" and "5" are read as numbers, and
// the numeric variant id 7 becomes the text "7". An item that is not an object is skipped, so only
// two lines come back. Payments 10 + 5.5 sum to a paid-now of 15.5. The debtor's name comes from
// customer_name because customer.name is empty, while the phone comes from the nested customer.
TEST(CorrectionRules, StartsFromTheInvoice) {
    const Json onAccount = Json::parse(R"({
        "items": [{"variant_id": "v1", "product_name": "شاي", "variant_name": " افتراضي ", "unit_price": "12.5",
                   "quantity": 2, "tax_rate": "10"},
                  {"variant_id": 7, "product_name": "قهوة", "variant_name": "250 غ", "unit_price": 30, "quantity": 1},
                  "not a line"],
        "discount_amount": "5", "credit_amount": 40, "customer_id": 9, "customer_name": "أبو سمير",
        "customer": {"name": "", "phone": "0999"},
        "payments": [{"method": "cash", "amount": 10}, {"method": "card", "amount": "5.5"}]})");
    const correction::Start a = correction::startOf(onAccount);
    ASSERT_EQ(a.lines.size(), 2u);
    EXPECT_EQ(a.lines[0].name, t("شاي"));
    EXPECT_DOUBLE_EQ(a.lines[0].unitPrice, 12.5);
    EXPECT_DOUBLE_EQ(a.lines[0].taxRate, 10);
    EXPECT_FALSE(a.lines[0].stockLimit.has_value());
    EXPECT_EQ(a.lines[1].name, t("قهوة (250 غ)"));
    EXPECT_EQ(a.lines[1].variantId, QStringLiteral("7"));
    EXPECT_EQ(a.discount, QStringLiteral("5"));
    EXPECT_EQ(a.method, QStringLiteral("account"));
    EXPECT_EQ(a.paidNow, QStringLiteral("15.5"));
    ASSERT_TRUE(a.debtor.has_value());
    EXPECT_EQ(a.debtor->id, QStringLiteral("9"));
    EXPECT_EQ(a.debtor->name, t("أبو سمير"));
    EXPECT_EQ(a.debtor->phone, QStringLiteral("0999"));

    // With no credit and an unknown payment method, the method falls back to cash, discount and
    // paid-now start as "0", and there is no debtor; bank_transfer is kept as it is.
    const correction::Start b = correction::startOf(Json::parse(R"({"items": [], "payments": [{"method": "other"}]})"));
    EXPECT_EQ(b.method, QStringLiteral("cash"));
    EXPECT_EQ(b.discount, QStringLiteral("0"));
    EXPECT_EQ(b.paidNow, QStringLiteral("0"));
    EXPECT_FALSE(b.debtor.has_value());
    EXPECT_EQ(correction::startOf(Json::parse(R"({"payments": [{"method": "bank_transfer"}]})")).method,
              QStringLiteral("bank_transfer"));
}

// Arguments in order: reference, customer id and name, lines, method, discount, paid now, total,
// debtor, session and sale time.
TEST(CorrectionRules, ReplacementBody) {
    const std::vector<PosEditLine> lines{line(100, 2)};
    // Not on account: the invoice's customer stays, one payment of the whole total.
    const Json cash = PosInvoiceEditService::replaceBody("ref-1", "9", t("سامر"), lines, "card", 0, 0, 200, std::nullopt,
                                                         "s1", "2026-01-01T00:00:00.000Z");
    // Comparing dumps checks the exact key set: a zero discount sends no discount_amount, and
    // without a debtor the single payment is the whole 200 total even though 0 was paid.
    EXPECT_EQ(cash.dump(), Json::parse(R"({"pos_session_id": "s1", "items": [{"variant_id": "v", "quantity": 2,
        "unit_price": 100.0}], "customer_id": "9", "customer_name": "سامر",
        "payments": [{"method": "card", "amount": 200.0}], "client_reference": "ref-1",
        "sold_at": "2026-01-01T00:00:00.000Z"})").dump());
    // On account: the debtor, and what was paid now (never above the total) in cash.
    const Json account = PosInvoiceEditService::replaceBody(
        "ref-2", "9", t("سامر"), lines, "cash", 30, 250, 170, PosDebtor{std::nullopt, t(" سامر "), QStringLiteral(" ")}, "s1", "x");
    // From here, the second call: discount 30, paid 250, total 170.
    EXPECT_EQ(account["discount_amount"], 30.0);
    // With a debtor the invoice's customer_id is left out and on_account names the person instead.
    EXPECT_FALSE(account.contains("customer_id"));
    // The name is trimmed, and the blank phone and missing id are left out entirely.
    EXPECT_EQ(account["on_account"].dump(), Json::parse(R"({"name": "سامر"})").dump());
    // The 250 paid is capped at the 170 total and sent as cash.
    EXPECT_EQ(account["payments"].dump(), Json::parse(R"([{"method": "cash", "amount": 170.0}])").dump());
    const Json owed = PosInvoiceEditService::replaceBody("r", "", "", lines, "cash", 0, 0, 200,
                                                         PosDebtor{QStringLiteral("4"), t("سامر"), QStringLiteral("0999")}, "s1", "x");
    EXPECT_EQ(owed["on_account"].dump(), Json::parse(R"({"customer_id": "4", "name": "سامر", "phone": "0999"})").dump());
    // Nothing paid now means no payment entry at all.
    EXPECT_TRUE(owed["payments"].empty());

    // Success always shows the same message; a numeric id becomes text, and null data gives an
    // empty id.
    EXPECT_EQ(PosInvoiceEditService::resultOf(Json::parse(R"({"data": {"id": 12}})")).message, t("حُفظ التعديل ✅"));
    EXPECT_EQ(PosInvoiceEditService::resultOf(Json::parse(R"({"data": {"id": 12}})")).id, QStringLiteral("12"));
    EXPECT_EQ(PosInvoiceEditService::resultOf(Json::parse(R"({"data": null, "message": "تم"})")).id, QString());
}

}  // namespace
