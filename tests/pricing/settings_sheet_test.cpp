/*
 * Tests the markup sheet opened from the pricing screen. Its save button enables only after an
 * edit, and its example line follows the markup and rounding. A valid save sends a PUT of the
 * settings and closes the sheet, while local or server refusals keep it open with the input kept.
 * Each test seeds the fake store, opens the screen, waits for the load view to show content, then
 * clicks the edit button.
 */
#include <gtest/gtest.h>

#include "pricing/pricing_fixture.h"
#include "screens/pricing/pricing_screen.h"

namespace pricing_test {
namespace {

class SettingsSheetTest : public PricingTest {
protected:
    // The pricing page with the markup sheet open over it.
    void openSheet() {
        open(new PricingScreen);
        // The edit button is clicked only after the load view reaches Content, so the sheet opens
        // over fetched settings.
        ASSERT_TRUE(until([&] { return find<kit::LoadView>("pricingLoad")->state() == kit::LoadView::State::Content; }));
        click(find("editMarkup"));
        ASSERT_NE(top("pricingSettingsSheet"), nullptr);
    }
    QLineEdit* markup() { return find<QLineEdit>("markupField"); }
    kit::BusyButton* save() { return find<kit::BusyButton>("saveMarkup"); }
    // Selects the combo entry whose item data equals the step. For a step not in the list,
    // findData gives -1, which clears the selection.
    void chooseRounding(double step) {
        auto* list = find<QComboBox>("roundingList");
        list->setCurrentIndex(list->findData(step));
    }
};

TEST_F(SettingsSheetTest, SavesOnlyAChangeAndShowsTheExample) {
    withPricing([](fakestore::StorePricing& p) {
        p.markup = 20;
        p.rounding = 5;
    });
    openSheet();
    EXPECT_EQ(markup()->text(), u("20"));
    EXPECT_EQ(find<QComboBox>("roundingList")->currentText(), u("لأقرب 5"));
    EXPECT_FALSE(save()->isEnabled());  // nothing changed yet
    EXPECT_EQ(text("markupExample"), u("مثال: منتج اشتريته بـ100 سيُباع بـ120."));
    EXPECT_FALSE(shown("repriceAuto"));  // no automatically priced products

    // At 25% and step 500, 125 rounds to 0, so one step of 500 is shown; step 0 leaves 125. At
    // 12.5% and step 1, 112.5 rounds up to 113.
    type(markup(), u("25"));
    EXPECT_TRUE(save()->isEnabled());
    chooseRounding(500);
    EXPECT_EQ(text("markupExample"), u("مثال: منتج اشتريته بـ100 سيُباع بـ500."));
    chooseRounding(0);
    EXPECT_EQ(text("markupExample"), u("مثال: منتج اشتريته بـ100 سيُباع بـ125."));
    type(markup(), u("12.5"));
    chooseRounding(1);
    EXPECT_EQ(text("markupExample"), u("مثال: منتج اشتريته بـ100 سيُباع بـ113."));

    click(save());
    // The sheet counts as closed once it is gone or hidden.
    ASSERT_TRUE(until([&] { return find("pricingSettingsSheet") == nullptr || !shown("pricingSettingsSheet"); }));
    const auto sent = bodies("PUT", "/dashboard/pricing/settings");
    ASSERT_EQ(sent.size(), 1u);
    // Unlike the card's body, the sheet's body has no enabled key.
    EXPECT_EQ(sent[0].dump(), Json({{"markup", 12.5}, {"rounding", 1.0}, {"reprice_auto", false}}).dump());
    EXPECT_TRUE(sawSnack(u("تم حفظ نسبة الربح.")));
    // The page shows the saved settings.
    ASSERT_TRUE(until([&] { return text("markupLine") == u("12.5٪ · لأقرب 1"); }));
}

TEST_F(SettingsSheetTest, InvalidOrEmptiedMarkup) {
    withPricing([](fakestore::StorePricing& p) { p.markup = 20; });
    openSheet();
    // An unreadable markup still leaves save enabled; pressing it shows a snack and sends nothing.
    type(markup(), u("abc"));
    ASSERT_TRUE(save()->isEnabled());
    click(save());
    EXPECT_TRUE(sawSnack(u("اكتب نسبة صحيحة")));
    harness::drainEvents(50);
    EXPECT_TRUE(requests("PUT", "/dashboard/pricing/settings").empty());
    EXPECT_TRUE(shown("pricingSettingsSheet"));
    EXPECT_TRUE(save()->isEnabled());

    // Emptying the field removes the store markup.
    type(markup(), QString());
    // With the field empty there is no example, and the PUT body carries markup as JSON null.
    EXPECT_FALSE(shown("markupExample"));
    click(save());
    ASSERT_TRUE(until([&] { return !requests("PUT", "/dashboard/pricing/settings").empty(); }));
    EXPECT_TRUE(requests("PUT", "/dashboard/pricing/settings")[0].json()["markup"].is_null());
}

TEST_F(SettingsSheetTest, RepricesAutomaticallyPricedProductsIntoTheHistory) {
    withPricing([](fakestore::StorePricing& p) { p.markup = 20; });
    const int sid = storeId();
    // Marks the first three catalog products as automatically priced with a cost of 1000. The loop
    // breaks when n, read before its increment, reaches 3.
    withState([&](fakestore::SeededState& st) {
        int n = 0;
        for (Json& p : *fakestore::catalogRows(st, sid).products) {
            if (n++ == 3) break;
            p["cost_price"] = 1000;
            p["auto_price"] = true;
        }
    });
    openSheet();
    EXPECT_FALSE(shown("repriceAuto"));  // shown only once something changed
    type(markup(), u("50"));
    ASSERT_TRUE(shown("repriceAuto"));
    // The count of 3 matches the products marked above.
    EXPECT_EQ(text("repriceAuto"), u("حدّث سعر 3 منتجًا مسعّرًا آليًا"));
    click(save());
    // Saving with the reprice option adds a row to the pricing history, whose title names the new
    // 50% markup.
    ASSERT_TRUE(until([&] { return find<QWidget>("historyRow") != nullptr; }));
    EXPECT_EQ(requests("PUT", "/dashboard/pricing/settings")[0].json()["reprice_auto"], true);
    EXPECT_EQ(text("historyTitle"), u("من سعر الشراء + 50٪ ربح (المسعّرة آلياً)"));
}

// A 422 answer's message is shown as a snack. Once the button stops being busy, the sheet, the
// typed 900 and the enabled save button all remain.
TEST_F(SettingsSheetTest, AServerRefusalKeepsTheSheetOpen) {
    openSheet();
    server.on("PUT", api("/dashboard/pricing/settings"), [](const fakestore::Request&) {
        return fakestore::Response::json({{"message", "نسبة الربح كبيرة جدًا."}}, 422);
    });
    type(markup(), u("900"));
    click(save());
    EXPECT_TRUE(sawSnack(u("نسبة الربح كبيرة جدًا.")));
    ASSERT_TRUE(until([&] { return !save()->isBusy(); }));
    EXPECT_TRUE(shown("pricingSettingsSheet"));
    EXPECT_EQ(markup()->text(), u("900"));
    EXPECT_TRUE(save()->isEnabled());
}

}  // namespace
}  // namespace pricing_test
