// Pictures of the payment methods, the gateways, the domain and the team against the seeded
// store, to look at (KAVREL_SCREENSHOT_DIR).

#include <QLineEdit>

#include "channels/channels_fixture.h"
#include "screens/channels/domain_screen.h"
#include "screens/channels/payment_gateways_screen.h"
#include "screens/channels/payment_methods_screen.h"
#include "screens/channels/team_screen.h"

namespace channels_test {
namespace {

// shoot sizes the shared window and saves a picture of it; close pops a page and waits until the
// page is destroyed.
class ChannelsScreenshotTest : public ChannelsTest {
protected:
    // The width is fixed at 1000 and the height is chosen per screen so a long page fits whole.
    // The root is resized by hand to follow the window, and events are drained so loads and layout
    // finish before the capture. An empty saved path counts as a failure.
    void shoot(const QString& name, int height) {
        window->resize(1000, height);
        root->setGeometry(window->rect());
        harness::drainEvents(400);
        EXPECT_FALSE(harness::saveScreenshot(window.get(), name).isEmpty());
    }
    void close(kit::Page* page) {
        // The QPointer becomes null once the page is deleted, so the wait proves goBack completed
        // before the next screen opens.
        QPointer<kit::Page> gone(page);
        page->goBack();
        ASSERT_TRUE(until([&] { return gone.isNull(); }));
    }
};

// Each screen waits for a control that appears only once its data has loaded, so no picture shows
// a loading state.
TEST_F(ChannelsScreenshotTest, Screens) {
    auto* methods = open<PaymentMethodsScreen>();
    ASSERT_TRUE(until([&] { return shown("savePaymentMethods") != nullptr; }));
    shoot(QStringLiteral("payment_methods"), 2200);
    close(methods);

    auto* gateways = open<PaymentGatewaysScreen>();
    ASSERT_TRUE(until([&] { return find("gateway_stripe") != nullptr; }));
    // Clicking the stripe tile's header opens it, so the shot shows its credential fields.
    click(find("gateway_stripe")->findChild<QWidget*>(QStringLiteral("gatewayHeader")));
    ASSERT_TRUE(until([&] { return shown("gatewaySave") != nullptr; }));
    shoot(QStringLiteral("payment_gateways"), 1300);
    close(gateways);

    auto* domain = open<DomainScreen>();
    ASSERT_TRUE(until([&] { return shown<QLineEdit>("domainClaim") != nullptr; }));
    shoot(QStringLiteral("domain_none"), 900);
    // Claiming a domain moves the page to its pending state with the steps card, which is shot
    // second.
    shown<QLineEdit>("domainClaim")->setText(QStringLiteral("shop.example"));
    click(shown("domainSave"));
    ASSERT_TRUE(until([&] { return shown("domainStepsCard") != nullptr; }));
    shoot(QStringLiteral("domain_pending"), 2200);
    close(domain);

    open<TeamScreen>();
    // Three visible member rows mean the seeded team has rendered.
    ASSERT_TRUE(until([&] { return visible<QWidget>("member").size() == 3; }));
    shoot(QStringLiteral("team"), 700);
}

}  // namespace
}  // namespace channels_test
