/*
 * Drives PricingScreen against the fake store to check the bulk price change. A preview is asked
 * for with the current inputs and shown only while the inputs still match; it is applied once and
 * undone from the history. Other tests cover markup mode, the exchange-rate banner, the far-price
 * warning, a failed load and screenshots. server.on replaces one endpoint's answer, the request
 * log shows what was sent, and until polls for asynchronous results.
 */
#include <gtest/gtest.h>

#include "pricing/pricing_fixture.h"
#include "screens/pricing/pricing_screen.h"

namespace pricing_test {
namespace {

class PricingScreenTest : public PricingTest {
protected:
    // Waits for the LoadView to reach Content, then drains events so the cards are laid out.
    PricingScreen* openScreen() {
        auto* page = open(new PricingScreen);
        EXPECT_TRUE(until([&] { return find<kit::LoadView>("pricingLoad")->state() == kit::LoadView::State::Content; }));
        harness::drainEvents(20);
        return page;
    }
    QLineEdit* value() { return find<QLineEdit>("bulkValue"); }
    kit::BusyButton* button(const char* name) { return find<kit::BusyButton>(name); }
    // Presses "معاينة" and waits for the preview panel.
    void previewNow() {
        // Counts the earlier bulk POSTs so that only a new one ends the wait; the panel is awaited
        // separately because it appears after the answer is handled.
        const size_t before = requests("POST", "/dashboard/pricing/bulk").size();
        click(button("runPreview"));
        ASSERT_TRUE(until([&] { return requests("POST", "/dashboard/pricing/bulk").size() > before; }));
        ASSERT_TRUE(until([&] { return shown("previewPanel"); }));
    }
    // Gives the first products a purchase price.
    void giveCosts(size_t n, double cost) {
        const int sid = storeId();
        withState([&](fakestore::SeededState& st) {
            size_t i = 0;
            for (Json& p : *fakestore::catalogRows(st, sid).products)
                if (i++ < n) p["cost_price"] = cost;
        });
    }
};

TEST_F(PricingScreenTest, PreviewBelongsToTheInputsItWasMadeFor) {
    openScreen();
    EXPECT_EQ(text("markupLine"), u("لا توجد نسبة للمتجر بعد"));
    EXPECT_EQ(text("editMarkup"), u("حدّد"));
    EXPECT_EQ(text("historyEmpty"), u("لم تُجرِ أي تعديل بالجملة بعد."));
    EXPECT_FALSE(button("runPreview")->isEnabled());  // no value yet

    type(value(), u("١٠"));  // Arabic-Indic digits are a number too
    ASSERT_TRUE(button("runPreview")->isEnabled());
    previewNow();
    const Json sent = requests("POST", "/dashboard/pricing/bulk").back().json();
    // The Arabic-Indic "١٠" is sent as 10.0. The other fields are the form's defaults: percent
    // mode, no rounding, all scope, compare_at on, cost off.
    EXPECT_EQ(sent.dump(), Json({{"mode", "percent"},
                                 {"value", 10.0},
                                 {"rounding", 0.0},
                                 {"scope", "all"},
                                 {"compare_at", true},
                                 {"cost", false},
                                 {"preview", true}})
                               .dump());
    EXPECT_TRUE(shown("applyBulk"));
    EXPECT_FALSE(shown("runPreview"));
    EXPECT_TRUE(text("previewSummary").startsWith(u("سيتغيّر سعر ")));

    // Any edit, even a trailing space, hides the preview; the same inputs bring it back.
    keys(value(), u(" "));
    // A trailing space is enough to make the inputs differ. The backspace restores them, and the
    // earlier answer shows again.
    EXPECT_FALSE(shown("previewPanel"));
    EXPECT_TRUE(shown("runPreview"));
    QTest::keyClick(value(), Qt::Key_Backspace);
    EXPECT_TRUE(shown("previewPanel"));
    EXPECT_TRUE(shown("applyBulk"));

    // A flag that is part of the inputs does the same.
    find<QCheckBox>("costToo")->click();
    EXPECT_FALSE(shown("previewPanel"));
    find<QCheckBox>("costToo")->click();
    EXPECT_TRUE(shown("previewPanel"));
    // Only one bulk POST across every re-showing, so answers are reused for matching inputs.
    EXPECT_EQ(requests("POST", "/dashboard/pricing/bulk").size(), 1u);
}

TEST_F(PricingScreenTest, AnAnswerForInputsChangedMeanwhileStaysHidden) {
    openScreen();
    // The 300 ms delay lets the value change while the request is still running.
    server.on("POST", api("/dashboard/pricing/bulk"), [](const fakestore::Request&) {
        fakestore::Response r = fakestore::Response::json(
            {{"data", {{"products", 3}, {"changed", 0}, {"samples", Json::array()}}}});
        r.delayMs = 300;
        return r;
    });
    type(value(), u("10"));
    click(button("runPreview"));
    keys(value(), u("5"));  // "105" while the answer for "10" is on its way
    ASSERT_TRUE(until([&] { return !button("runPreview")->isBusy(); }));
    harness::drainEvents(20);
    // The answer for "10" arrived while the field read "105", so it stays hidden.
    EXPECT_FALSE(shown("previewPanel"));
    QTest::keyClick(value(), Qt::Key_Backspace);
    // Back at "10", the held answer shows; it reported 0 changed products, so apply is disabled.
    ASSERT_TRUE(shown("previewPanel"));
    // Nothing would change: the apply button says so and cannot be pressed.
    EXPECT_EQ(button("applyBulk")->label(), u("طبّق على 0 منتجات"));
    EXPECT_FALSE(button("applyBulk")->isEnabled());
}

TEST_F(PricingScreenTest, ApplySendsOnceThenUndoRestoresThePrices) {
    const auto before = firstPrices(3);
    openScreen();
    type(value(), u("10"));
    previewNow();
    const QString label = button("applyBulk")->label();
    EXPECT_TRUE(label.startsWith(u("طبّق على "))) << label.toStdString();

    // A second press while the change runs sends nothing more.
    click(button("applyBulk"));
    // The second click lands while the apply runs and sends nothing: two bodies in total, the
    // preview and one apply.
    click(button("applyBulk"));
    ASSERT_TRUE(until([&] { return find<QWidget>("historyRow") != nullptr; }));
    const auto applied = bodies("POST", "/dashboard/pricing/bulk");
    ASSERT_EQ(applied.size(), 2u);
    EXPECT_EQ(applied[1]["preview"], false);
    EXPECT_EQ(applied[1]["value"], 10.0);
    EXPECT_TRUE(until([&] {
        return std::any_of(snacks.begin(), snacks.end(), [](const QString& s) { return s.startsWith(u("تم تعديل سعر ")); });
    }));
    // A successful apply clears the value and hides the preview.
    EXPECT_TRUE(value()->text().isEmpty());
    EXPECT_FALSE(shown("previewPanel"));
    EXPECT_EQ(text("historyTitle"), u("زيادة 10٪"));
    const auto after = firstPrices(3);
    // Each price is multiplied by 1.10 and rounded to cents, e.g. 1234.56 gives 135801.6, rounded
    // to 135802, divided by 100: 1358.02.
    for (size_t i = 0; i < before.size(); ++i) EXPECT_DOUBLE_EQ(after[i].second, std::round(before[i].second * 110) / 100);

    // Undo, after the question.
    std::string id;
    // The newest change is at the front of the history; its id names the undo button and the
    // undone label.
    withPricing([&](fakestore::StorePricing& p) { id = fakestore::textOf(p.history.front()["id"]); });
    const std::string undoName = "undo_" + id;
    click(find(undoName.c_str()));
    // top() looks for the confirmation dialog outside the page.
    QWidget* yes = top("undoDialogOk");
    ASSERT_NE(yes, nullptr);
    click(yes);
    const std::string undonePath = "/dashboard/pricing/history/" + id + "/undo";
    ASSERT_TRUE(until([&] { return !requests("POST", undonePath).empty(); }));
    const std::string undoneName = "undone_" + id;
    ASSERT_TRUE(until([&] { return find(undoneName.c_str()) != nullptr; }));
    EXPECT_EQ(text(undoneName.c_str()), u("تم التراجع"));
    EXPECT_EQ(find(undoName.c_str()), nullptr);
    // Prices return exactly to their values before the change.
    EXPECT_EQ(firstPrices(3), before);
    EXPECT_TRUE(sawSnack(u("رجعت الأسعار كما كانت.")));
}

TEST_F(PricingScreenTest, AFailedChangeKeepsThePreviewToTryAgain) {
    openScreen();
    type(value(), u("10"));
    previewNow();
    // Installed after the preview so that only the apply fails, with a 503.
    server.on("POST", api("/dashboard/pricing/bulk"), [](const fakestore::Request&) {
        return fakestore::Response::json({{"message", "الخادم مشغول، جرّب بعد قليل."}}, 503);
    });
    click(button("applyBulk"));
    EXPECT_TRUE(sawSnack(u("الخادم مشغول، جرّب بعد قليل.")));
    ASSERT_TRUE(until([&] { return button("applyBulk")->isEnabled(); }));
    // The preview and the typed value are kept for another try.
    EXPECT_TRUE(shown("previewPanel"));
    EXPECT_EQ(value()->text(), u("10"));
}

TEST_F(PricingScreenTest, MarkupModeFollowsTheStoreMarkup) {
    withPricing([](fakestore::StorePricing& p) {
        p.markup = 30;
        p.rounding = 25;  // not among the offered steps
    });
    giveCosts(2, 1000);
    openScreen();
    EXPECT_EQ(text("markupLine"), u("30٪ · لأقرب 25"));
    EXPECT_EQ(text("editMarkup"), u("تعديل"));
    click(find("mode_markup"));
    EXPECT_EQ(value()->placeholderText(), u("المتجر 30"));
    EXPECT_EQ(text("bulkValueCaption"), u("نسبة الربح %"));
    EXPECT_TRUE(shown("setAuto"));
    EXPECT_FALSE(shown("compareAt"));
    // 25 is not among the combo's entries, so the combo shows its no-rounding entry, yet the
    // request carries 25.
    EXPECT_EQ(find<QComboBox>("bulkRounding")->currentText(), u("بلا تقريب"));
    ASSERT_TRUE(button("runPreview")->isEnabled());  // the store markup stands in for the value
    previewNow();
    const Json sent = requests("POST", "/dashboard/pricing/bulk").back().json();
    EXPECT_TRUE(sent["value"].is_null());
    EXPECT_EQ(sent["rounding"], 25.0);  // the store's rounding until an entry is chosen
    EXPECT_EQ(sent["set_auto"], true);
    // compare_at is still sent as true although its checkbox is hidden in markup mode.
    EXPECT_EQ(sent["compare_at"], true);
    // Only two products were given a purchase price, so the summary mentions the ones without one.
    EXPECT_TRUE(text("previewSummary").contains(u("المنتجات بلا سعر شراء"))) << text("previewSummary").toStdString();

    // A category scope needs a category.
    click(find("scopeCategory"));
    EXPECT_TRUE(shown("bulkCategory"));
    // A category scope with no category chosen disables the preview.
    EXPECT_FALSE(button("runPreview")->isEnabled());
    find<QComboBox>("bulkCategory")->setCurrentIndex(0);
    EXPECT_TRUE(button("runPreview")->isEnabled());
}

TEST_F(PricingScreenTest, ExchangeRateBannerFillsThePercentage) {
    withPricing([](fakestore::StorePricing& p) { p.fx = {{"pct", -2.5}, {"from", 14000}, {"to", 13650}}; });
    openScreen();
    ASSERT_TRUE(until([&] { return shown("fxBanner"); }));
    EXPECT_EQ(text("fxTitle"), u("📉 انخفض الدولار 2.5٪"));
    EXPECT_EQ(text("fxFill"), u("املأ -2.5٪ في التعديل أدناه (ترى المعاينة قبل التطبيق)"));
    EXPECT_TRUE(text("fxText").startsWith(u("من 14000 إلى 13650 ل.س. ")));
    click(find("mode_multiply"));
    type(value(), u("2"));
    previewNow();
    // The fill button switches from multiply to percent mode, writes -2.5 and hides the preview
    // made for the multiply inputs.
    click(find("fxFill"));
    EXPECT_TRUE(find<QAbstractButton>("mode_percent")->isChecked());
    EXPECT_EQ(value()->text(), u("-2.5"));
    EXPECT_FALSE(shown("previewPanel"));
    // The banner data is fetched once for the page.
    EXPECT_EQ(requests("GET", "/dashboard/pricing/fx-guard").size(), 1u);
}

TEST_F(PricingScreenTest, AWarningForPricesFarFromWhereTheyWere) {
    openScreen();
    struct Case {
        double before, after;
        bool warns;
    };
    // A rise from 100 to 600 and a fall to 19 warn; 100 to 500 does not, nor does a before price
    // of 0.
    for (const Case& c : {Case{100, 600, true}, Case{100, 19, true}, Case{0, 50, false}, Case{100, 500, false}}) {
        server.on("POST", api("/dashboard/pricing/bulk"), [c](const fakestore::Request&) {
            return fakestore::Response::json(
                {{"data",
                  {{"products", 1}, {"changed", 1}, {"samples", {{{"name", "قميص"}, {"before", c.before}, {"after", c.after}}}}}}});
        });
        // Typing the after value makes the inputs differ from the last case, so each case asks for
        // a fresh preview.
        type(value(), QString::number(c.after));
        previewNow();
        harness::drainEvents(20);  // the panel's rows are rebuilt with each answer
        EXPECT_EQ(shown("previewWarning"), c.warns) << c.before << " -> " << c.after;
    }
}

TEST_F(PricingScreenTest, AFailedLoadOffersRetryAndNoCards) {
    server.on("GET", api("/dashboard/pricing/history"), [](const fakestore::Request&) {
        return fakestore::Response::json({{"message", "تعذّر تحميل السجل."}}, 500);
    });
    open(new PricingScreen);
    auto* view = find<kit::LoadView>("pricingLoad");
    ASSERT_TRUE(until([&] { return view->state() == kit::LoadView::State::Error; }));
    // The server's message is shown, and no cards appear behind the error.
    EXPECT_EQ(view->errorText(), u("تعذّر تحميل السجل."));
    EXPECT_FALSE(shown("bulkCard"));
}

TEST_F(PricingScreenTest, LooksRight) {
    withPricing([](fakestore::StorePricing& p) {
        p.markup = 25;
        p.rounding = 500;
        p.fx = {{"pct", 3.46}, {"from", 13500}, {"to", 13967}};
    });
    openScreen();
    ASSERT_TRUE(until([&] { return shown("fxBanner"); }));
    type(value(), u("10"));
    previewNow();
    // The apply adds a history row for the screenshot; a second preview at -15 is then left open.
    click(button("applyBulk"));
    ASSERT_TRUE(until([&] { return find<QWidget>("historyRow") != nullptr; }));
    type(value(), u("-15"));
    previewNow();
    harness::drainEvents(50);
    const QString path = harness::saveScreenshot(window.get(), QStringLiteral("pricing_screen"));
    harness::saveScreenshot(find("pricingLoad"), QStringLiteral("pricing_screen_whole"));
    EXPECT_FALSE(path.isEmpty());
}

}  // namespace
}  // namespace pricing_test
