// Pictures of the digital set-up and of the hub's deliveries and points tabs against the
// seeded store, to look at (KAVREL_SCREENSHOT_DIR).

#include <QTabBar>

#include "digital/digital_fixture.h"
#include "screens/digital/digital_hub_screen.h"
#include "screens/digital/digital_product_screen.h"

namespace digital_test {
namespace {

// Fixture that drives real screens into the fixture's window and writes each state to a picture
// file instead of checking its contents.
class DigitalScreenshotTest : public DigitalTest {
protected:
    // Resizes the window to 1000 wide by the given height and refits the screen stack to it. It
    // lets pending events run so layout and loads can finish, then expects saveScreenshot to
    // return a non-empty result.
    void shoot(const QString& name, int height) {
        window->resize(1000, height);
        // The root stack does not follow the window's size by itself here, so it is set to the
        // window's full rect after every resize.
        root->setGeometry(window->rect());
        harness::drainEvents(400);
        EXPECT_FALSE(harness::saveScreenshot(window.get(), name).isEmpty());
    }
};

// One test takes all three pictures, so the hub pictures come from the same store the set-up
// screen has just changed.
TEST_F(DigitalScreenshotTest, SetupAndHub) {
    const auto [id, name] = product();
    // Passing "manual" as the suggested kind opens the set-up on the manual kind, which is what
    // makes the supplier switch appear without choosing a kind first.
    open<DigitalProductScreen>(id, name, std::optional<QString>(QStringLiteral("manual")));
    ASSERT_TRUE(until([&] { return shown("supplierSwitch") != nullptr; }));
    click(shown("supplierSwitch"));
    ASSERT_TRUE(until([&] { return shown("generateSecret") != nullptr; }));
    click(shown("generateSecret"));
    // The set-up picture is taken with the supplier section open and a generated secret in its
    // field.
    shoot(QStringLiteral("digital_setup"), 1100);
    // The set-up screen is popped and confirmed gone before the hub opens, so each picture holds
    // only one screen.
    root->pop();
    ASSERT_TRUE(gone("digitalProductScreen"));

    // The store type is changed only after the set-up screen has closed, and before the hub is
    // opened.
    ApiClient::storeType = QStringLiteral("game_topup");
    open<DigitalHubScreen>();
    ASSERT_TRUE(until([&] { return shown("codeStockCard") != nullptr; }));
    shoot(QStringLiteral("digital_hub_deliveries"), 900);
    auto* bar = find<QTabBar>("digitalHubTabs");
    // Tab index 3 is the points tab; the wait below depends on it showing the customer picker
    // button.
    bar->setCurrentIndex(3);
    ASSERT_TRUE(until([&] { return shown("pickPointsCustomer") != nullptr; }));
    click(shown("pickPointsCustomer"));
    ASSERT_TRUE(until([&] { return !visible("customerPickerRow").empty(); }));
    click(visible("customerPickerRow").front());
    ASSERT_TRUE(until([&] { return shown("pointsBalance") != nullptr; }));
    shoot(QStringLiteral("digital_hub_points"), 1500);
}

}  // namespace
}  // namespace digital_test
