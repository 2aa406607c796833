/*
 * Tests the shipping-area picker in two layers: the pure filter and cost text of area_picker_sheet
 * run on a small hand-built list, and then the sheet itself runs against the fake server. show
 * starts a coroutine that awaits showAreaPicker and writes the chosen area, or none, into a shared
 * Outcome. The test keeps driving the sheet while that coroutine is still pending, then polls
 * Outcome::done to learn how it ended. Each sheet test first opens a plain page with
 * open<QWidget>, so the picker has a current page to show on.
 */
#include <QLineEdit>

#include "core/async.h"
#include "orders/orders_fixture.h"
#include "screens/orders/area_picker.h"

namespace orders_test {
namespace {

// Builds an area whose label is "city — village". villageId and everything else are left at their
// defaults, so the filter tests can match only on village, city or region.
ShippingArea areaOf(const char* village, const char* city, std::optional<double> usd = std::nullopt,
                    bool provisional = false) {
    ShippingArea a;
    a.village = u(village);
    a.city = u(city);
    a.label = a.city + u(" — ") + a.village;
    a.carrierCostUsd = usd;
    a.costProvisional = provisional;
    return a;
}

std::vector<ShippingAreaGroup> sample() {
    return {{u("دمشق"), 5, {areaOf("المزة", "دمشق"), areaOf("باب توما", "دمشق")}},
            {u("ريف دمشق"), 6, {areaOf("جرمانا", "جرمانا"), areaOf("صحنايا", "أشرفية صحنايا")}}};
}

// Flattens the groups to "region/village" strings, so one comparison checks which areas matched,
// which group each sits in, and their order.
QStringList villages(const std::vector<ShippingAreaGroup>& groups) {
    QStringList out;
    for (const auto& g : groups)
        for (const auto& a : g.areas) out << g.region + QLatin1Char('/') + a.village;
    return out;
}

TEST(AreaPickerFilter, MatchesVillageCityOrRegion) {
    struct Case {
        const char* query;
        QStringList expected;
    };
    // Blank and space-padded queries are trimmed, and a blank query keeps every area. "دمشق" also
    // matches the whole "ريف دمشق" group, because its region name contains the word. "أشرفية"
    // matches only through a city name, and "حلب" leaves no area.
    const Case cases[] = {
        {"   ", {u("دمشق/المزة"), u("دمشق/باب توما"), u("ريف دمشق/جرمانا"), u("ريف دمشق/صحنايا")}},
        {"ريف", {u("ريف دمشق/جرمانا"), u("ريف دمشق/صحنايا")}},  // the region's name lists all its areas
        {"دمشق", {u("دمشق/المزة"), u("دمشق/باب توما"), u("ريف دمشق/جرمانا"), u("ريف دمشق/صحنايا")}},
        {"أشرفية", {u("ريف دمشق/صحنايا")}},
        {" توما ", {u("دمشق/باب توما")}},
        {"حلب", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(villages(area_picker_sheet::filtered(sample(), u(c.query))), c.expected) << c.query;
}

TEST(AreaPickerFilter, CostText) {
    // costText gives dollars with one decimal, or nullopt when the area has no cost. The
    // provisional flag does not change this text, so the trailing mark on a provisional row in the
    // sheet is not part of costText.
    EXPECT_EQ(area_picker_sheet::costText(areaOf("a", "b", 3.0)), QStringLiteral("$3.0"));
    EXPECT_EQ(area_picker_sheet::costText(areaOf("a", "b", 2.5, true)), QStringLiteral("$2.5"));
    EXPECT_EQ(area_picker_sheet::costText(areaOf("a", "b")), std::nullopt);
}

class AreaPickerTest : public OrdersTest {
protected:
    // Shared between the test and the spawned coroutine, so the coroutine can still write into it
    // after show has returned.
    struct Outcome {
        bool done = false;
        std::optional<ShippingArea> area;
    };
    std::shared_ptr<Outcome> show(std::optional<QString> carrier, bool defaultCarrier = false) {
        auto outcome = std::make_shared<Outcome>();
        // The coroutine gets the page, carrier and flag as by-value parameters, which its frame
        // keeps after show returns, instead of capturing locals by reference.
        auto run = [](QWidget* context, std::optional<QString> carrier, bool byDefault,
                      std::shared_ptr<Outcome> out) -> QCoro::Task<> {
            // With byDefault the overload without a carrier is used, and the next test shows it
            // asks for "mirsal". Passing an explicit nullopt sends no query at all.
            auto picking = byDefault ? area_picker_sheet::showAreaPicker(context)
                                     : area_picker_sheet::showAreaPicker(context, carrier);
            out->area = co_await std::move(picking);
            out->done = true;
        };
        // spawn starts the coroutine without waiting for it, so the sheet is open when show
        // returns.
        async::spawn(run(root->currentPage(), std::move(carrier), defaultCarrier, outcome));
        return outcome;
    }
    QStringList shownTexts(const char* name) const {
        QStringList out;
        for (QLabel* l : visible<QLabel>(name)) out << l->text();
        return out;
    }
};

TEST_F(AreaPickerTest, AsksForTheNamedCarrierAndGivesBackTheTappedArea) {
    open<QWidget>();
    auto outcome = show(std::nullopt, true);
    ASSERT_NE(top("areaRow"), nullptr);
    // The default overload names its carrier in the request's query.
    EXPECT_EQ(requests("GET", "/dashboard/shipping/areas").back().param("carrier"), "mirsal");
    EXPECT_EQ(shownTexts("areaPickerCount"), QStringList{u("6 منطقة")});
    // Only the first three cost labels are checked; the third is a provisional cost and carries a
    // trailing mark.
    EXPECT_EQ(shownTexts("areaCost").mid(0, 3), (QStringList{QStringLiteral("$3.0"), QStringLiteral("$3.0"), u("$2.5 ؟")}));
    harness::saveScreenshot(window.get(), QStringLiteral("area_picker"));

    auto* search = find<QLineEdit>("areaPickerSearch");
    // The search field takes focus as soon as the sheet opens.
    EXPECT_EQ(window->focusWidget(), search);
    search->setText(u("ريف"));
    EXPECT_EQ(shownTexts("areaPickerCount"), QStringList{u("2 منطقة")});
    // New rows show once the event loop has run.
    ASSERT_TRUE(until([&] { return shownTexts("areaRowTitle") == (QStringList{u("جرمانا"), u("صحنايا")}); }));
    EXPECT_EQ(shownTexts("areaRowLine"), QStringList{u("أشرفية صحنايا")}) << "a city equal to its village is not repeated";
    search->setText(u("لا شيء"));
    // A query that matches nothing replaces the list with a two-line hint.
    EXPECT_EQ(shownTexts("areaPickerMessage"), QStringList{u("لا توجد منطقة بهذا الاسم.\nجرّب اسم المدينة أو المحافظة.")});
    search->setText(u("جرمانا"));
    click(find("areaRow"));
    ASSERT_TRUE(until([&] { return outcome->done; }));
    ASSERT_TRUE(outcome->area.has_value());
    // The area comes back with the id the server gave it, which the local filter tests never set.
    EXPECT_EQ(outcome->area->villageId, 511);
    EXPECT_EQ(outcome->area->city, u("جرمانا"));
}

TEST_F(AreaPickerTest, WithoutCarrierTheServerChoosesAndAFailureIsShownInPlace) {
    open<QWidget>();
    server.clearRequests();
    auto first = show(std::nullopt);
    ASSERT_NE(top("areaRow"), nullptr);
    // An explicit nullopt carrier sends the request with an empty query string, leaving the choice
    // of carrier to the server.
    EXPECT_EQ(requests("GET", "/dashboard/shipping/areas").back().query, "");
    // Popping the sheet dismisses it, and the awaited picker then ends with no area.
    root->pop();
    ASSERT_TRUE(until([&] { return first->done; }));
    EXPECT_FALSE(first->area.has_value()) << "dismissed";

    auto second = show(QStringLiteral("pigeon"));
    // An unknown carrier shows the server's refusal in the sheet's message label instead of a
    // list.
    ASSERT_TRUE(until([&] { return shownTexts("areaPickerMessage") == QStringList{u("شركة الشحن غير معروفة.")}; }));
    EXPECT_TRUE(until([&] { return shownTexts("areaPickerCount").isEmpty(); })) << "the first sheet has gone";
    root->pop();
    ASSERT_TRUE(until([&] { return second->done; }));
    EXPECT_FALSE(second->area.has_value());
}

}  // namespace
}  // namespace orders_test
