/*
 * Drives the purchase-pricing card and the purchase-price field of the product screens against the
 * fake store server, checking the JSON bodies the client sends. The card is placed in a bare page,
 * loaded, edited through its named widgets and saved with saveIfDirty, and a failed save's
 * ApiException message becomes the result string. The card has two parts: the markup settings and,
 * for dollar stores, the sale currency. The tests expect each part to be written only when it
 * differs from what the server last returned, and the markup part to be sent first. The field
 * tests seed store pricing, open the add-product screen and check the sale price it fills in.
 */
#include <gtest/gtest.h>

#include "pricing/pricing_fixture.h"
#include "screens/products/add_product_screen.h"
#include "screens/products/edit_product_screen.h"
#include "screens/common/purchase_pricing_card.h"
#include "widgets/app_switch.h"
#include "widgets/help_tip.h"

namespace pricing_test {
namespace {

class PurchasePricingTest : public PricingTest {
protected:
    // Puts the card in a page named settingsPage, followed by a stretch, opens it and waits until
    // loaded() reports true. The card is kept in the card member for the other helpers.
    PurchasePricingCard* openCard() {
        auto* page = new QWidget;
        page->setObjectName(QStringLiteral("settingsPage"));
        auto* v = new QVBoxLayout(page);
        card = new PurchasePricingCard;
        v->addWidget(card);
        v->addStretch(1);
        open(page);
        EXPECT_TRUE(until([&] { return card->loaded(); }));
        return card;
    }
    // saveIfDirty's failure message, "" when it succeeded.
    QString saveCard() {
        // Runs the coroutine to completion and turns an ApiException into its message, so local
        // refusals and server errors compare as plain strings. An empty result means the save went
        // through or had nothing to send.
        try {
            harness::runTask(card->saveIfDirty());
        } catch (const ApiException& e) {
            return e.message;
        }
        return QString();
    }
    // Counts PUTs to both endpoints the card can write, so a zero shows that neither part was
    // sent.
    size_t pricingWrites() {
        return requests("PUT", "/dashboard/pricing/settings").size() +
               requests("PUT", "/dashboard/pricing/sale-currency").size();
    }
    // Clicks the AppSwitch with this object name, toggling it once.
    void flip(const char* name) { click(find<AppSwitch>(name)); }
    PurchasePricingCard* card = nullptr;
};

TEST_F(PurchasePricingTest, MarkupPartSendsOnlyWhatChanged) {
    openCard();
    EXPECT_TRUE(card->isVisibleTo(window.get()));
    EXPECT_FALSE(shown("cardMarkup"));   // switched off
    EXPECT_FALSE(shown("saleRate"));     // not a dollar store: no currency part at all
    EXPECT_FALSE(shown("sellInPoundsSwitch"));
    // With nothing edited, a save gives no error and makes no request.
    EXPECT_EQ(saveCard(), QString());
    EXPECT_EQ(pricingWrites(), 0u);

    // Switching on without a markup is refused before anything is sent.
    flip("purchasePricingSwitch");
    ASSERT_TRUE(shown("cardMarkup"));
    EXPECT_EQ(saveCard(), u("اكتب نسبة الربح قبل ما تشغّل «التسعير من سعر الشراء»."));
    // Letters are refused with a different message, still before any request.
    type(find<QLineEdit>("cardMarkup"), u("abc"));
    EXPECT_EQ(saveCard(), u("نسبة الربح مو صحيحة (العملة والأسعار)."));
    EXPECT_EQ(pricingWrites(), 0u);

    // Arabic-Indic digits read as 20. With rounding 5, the example buys at 100 and sells at 100 ×
    // 1.2 = 120, which is already a multiple of 5.
    type(find<QLineEdit>("cardMarkup"), u("٢٠"));
    auto* rounding = find<QComboBox>("cardRounding");
    rounding->setCurrentIndex(rounding->findData(5.0));
    EXPECT_EQ(text("cardExample"), u("مثال: شراء 100 ل.س ← بيع 120 ل.س"));
    EXPECT_EQ(saveCard(), QString());
    const auto sent = bodies("PUT", "/dashboard/pricing/settings");
    ASSERT_EQ(sent.size(), 1u);
    // The whole body is compared, so an extra or missing key fails the test.
    EXPECT_EQ(sent[0].dump(),
              Json({{"markup", 20.0}, {"rounding", 5.0}, {"reprice_auto", false}, {"enabled", true}}).dump());
    // The answer is the new reference: a second save without edits sends nothing.
    EXPECT_EQ(saveCard(), QString());
    EXPECT_EQ(pricingWrites(), 1u);

    // Switched off, the markup still goes along.
    flip("purchasePricingSwitch");
    // Only the enabled flag changed, yet the body is expected to carry the markup too.
    EXPECT_EQ(saveCard(), QString());
    const auto off = bodies("PUT", "/dashboard/pricing/settings");
    ASSERT_EQ(off.size(), 2u);
    EXPECT_EQ(off[1]["enabled"], false);
    EXPECT_EQ(off[1]["markup"], 20.0);
}

// Only a USD store shows the sell-in-pounds switch, and turning it on without a rate is refused
// before sending.
TEST_F(PurchasePricingTest, DollarStoreSellsInPoundsAtARate) {
    setCurrency("USD");
    openCard();
    ASSERT_TRUE(shown("sellInPoundsSwitch"));
    flip("sellInPoundsSwitch");
    ASSERT_TRUE(shown("saleRate"));
    EXPECT_EQ(saveCard(), u("اكتب سعر الدولار بالليرة قبل ما تشغّل «بشتري بالدولار وببيع بالليرة»."));
    EXPECT_EQ(pricingWrites(), 0u);

    type(find<QLineEdit>("saleRate"), u("14000"));
    // Only the currency part is dirty, so only its endpoint is written.
    EXPECT_EQ(saveCard(), QString());
    auto sent = bodies("PUT", "/dashboard/pricing/sale-currency");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].dump(), Json({{"sale_currency", "SYP"}, {"rate", 14000.0}}).dump());
    EXPECT_TRUE(requests("PUT", "/dashboard/pricing/settings").empty());  // the markup part was clean

    // The same rate again sends nothing; a new one sends the stored sale currency.
    EXPECT_EQ(saveCard(), QString());
    EXPECT_EQ(pricingWrites(), 1u);
    type(find<QLineEdit>("saleRate"), u("13500"));
    // A changed rate resends SYP with the new value.
    EXPECT_EQ(saveCard(), QString());
    sent = bodies("PUT", "/dashboard/pricing/sale-currency");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].dump(), Json({{"sale_currency", "SYP"}, {"rate", 13500.0}}).dump());

    // Switching off sells in dollars again: both null.
    flip("sellInPoundsSwitch");
    EXPECT_EQ(saveCard(), QString());
    sent = bodies("PUT", "/dashboard/pricing/sale-currency");
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[2].dump(), Json({{"sale_currency", nullptr}, {"rate", nullptr}}).dump());
}

// Both parts are dirty. The markup PUT is made to fail with a 500, its message becomes the save
// result, and no currency PUT follows.
TEST_F(PurchasePricingTest, MarkupRunsFirstAndItsFailureStopsTheCurrency) {
    setCurrency("USD");
    openCard();
    flip("purchasePricingSwitch");
    type(find<QLineEdit>("cardMarkup"), u("25"));
    flip("sellInPoundsSwitch");
    type(find<QLineEdit>("saleRate"), u("14000"));
    server.on("PUT", api("/dashboard/pricing/settings"), [](const fakestore::Request&) {
        return fakestore::Response::json({{"message", "تعذّر حفظ نسبة الربح."}}, 500);
    });
    EXPECT_EQ(saveCard(), u("تعذّر حفظ نسبة الربح."));
    EXPECT_TRUE(requests("PUT", "/dashboard/pricing/sale-currency").empty());

    // Clears the recorded requests so the order check below sees only the retried save, which the
    // new handler answers with success.
    server.clearRequests();
    server.on("PUT", api("/dashboard/pricing/settings"), [](const fakestore::Request&) {
        return fakestore::Response::json({{"message", "ok"}, {"data", {{"base_currency", "USD"}, {"markup", 25}, {"enabled", true}}}});
    });
    EXPECT_EQ(saveCard(), QString());
    // Collects PUT paths in the order they were received, to show that settings comes before
    // sale-currency.
    std::vector<std::string> order;
    for (const auto& r : server.requests())
        if (r.method == "PUT") order.push_back(r.path);
    EXPECT_EQ(order, (std::vector<std::string>{api("/dashboard/pricing/settings"), api("/dashboard/pricing/sale-currency")}));
}

// Builds the page by hand instead of calling openCard, which expects loaded() to turn true; here
// the settings GET answers 500.
TEST_F(PurchasePricingTest, AFailedLoadHidesTheCardAndSendsNothing) {
    server.on("GET", api("/dashboard/pricing/settings"), [](const fakestore::Request&) {
        return fakestore::Response::json({{"message", "تعذّر التحميل."}}, 500);
    });
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    card = new PurchasePricingCard;
    v->addWidget(card);
    open(page);
    // Waits until the GET has been sent, then drains events so the failed answer is handled before
    // the checks.
    ASSERT_TRUE(until([&] { return !requests("GET", "/dashboard/pricing/settings").empty(); }));
    harness::drainEvents(100);
    EXPECT_FALSE(card->isVisibleTo(window.get()));
    // A save on the hidden card returns no error and writes nothing.
    EXPECT_EQ(saveCard(), QString());
    EXPECT_EQ(pricingWrites(), 0u);
}

class PurchasePriceFieldTest : public PurchasePricingTest {
protected:
    // Seeds the fake store's pricing as enabled, with the given markup (possibly none) and
    // rounding step.
    void enable(std::optional<double> markup, double rounding) {
        withPricing([&](fakestore::StorePricing& p) {
            p.enabled = true;
            p.markup = markup;
            p.rounding = rounding;
        });
    }
    // Waits for the purchasePrice field, which the last test shows is hidden while purchase
    // pricing is off.
    void openAdd() {
        open(new AddProductScreen);
        ASSERT_TRUE(until([&] { return shown("purchasePrice"); }));
    }
};

// At 20% with steps of 5, a cost of 43 gives 51.6, whose nearest step is 50. A cost of 2 gives
// 2.4, which rounds to 0, so one step of 5 is used instead.
TEST_F(PurchasePriceFieldTest, TypingTheCostFillsTheSalePrice) {
    enable(20, 5);
    openAdd();
    auto* cost = find<QLineEdit>("purchasePrice");
    auto* sale = find<QLineEdit>("salePrice");
    EXPECT_TRUE(find<QLineEdit>("costPrice")->parentWidget()->isHidden());  // the cost is edited here, not twice
    EXPECT_EQ(find<TipLabel>("purchasePriceCaption")->shownText(), u("سعر الشراء (ل.س)"));
    type(cost, u("43"));
    EXPECT_EQ(sale->text(), u("50"));
    type(cost, u("2"));
    EXPECT_EQ(sale->text(), u("5"));
    // The merchant may change the sale price; it stays until the cost is edited again.
    type(sale, u("7"));
    EXPECT_EQ(cost->text(), u("2"));
    // Clearing the cost or typing 0 leaves the hand-typed sale price alone.
    type(cost, QString());
    EXPECT_EQ(sale->text(), u("7"));
    type(cost, u("0"));
    EXPECT_EQ(sale->text(), u("7"));

    // The cost goes out with the product.
    type(cost, u("43"));
    // Retyping 43 above refilled the sale price with 50, which is posted as base_price next to
    // cost_price.
    type(find<QLineEdit>("productName"), u("كوب"));
    click(find("addProduct"));
    ASSERT_TRUE(until([&] { return !requests("POST", "/dashboard/products").empty(); }));
    const Json body = requests("POST", "/dashboard/products").back().json();
    EXPECT_EQ(body["cost_price"], 43.0);
    EXPECT_EQ(body["base_price"], 50.0);
}

// With no markup stored, a cost is accepted but no sale price is suggested.
TEST_F(PurchasePriceFieldTest, WithoutAMarkupTheFieldOnlyAsks) {
    enable(std::nullopt, 0);
    openAdd();
    type(find<QLineEdit>("purchasePrice"), u("100"));
    EXPECT_TRUE(find<QLineEdit>("salePrice")->text().isEmpty());
}

// Without enable(), purchase pricing is off. Once the settings GET is handled, the field stays
// hidden and the plain cost field's container stays shown.
TEST_F(PurchasePriceFieldTest, HiddenWhilePurchasePricingIsOff) {
    open(new AddProductScreen);
    ASSERT_TRUE(until([&] { return !requests("GET", "/dashboard/pricing/settings").empty(); }));
    harness::drainEvents(100);
    EXPECT_FALSE(shown("purchasePrice"));
    EXPECT_FALSE(find<QLineEdit>("costPrice")->parentWidget()->isHidden());
}

}  // namespace
}  // namespace pricing_test
