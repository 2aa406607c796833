// Every typed route: an Arabic title for its page or placeholder, and the screens other
// areas open by route reach the built screen, not a placeholder.

#include <QSet>
#include <utility>

#include "screens/routes.h"
#include "screens/screen_registry.h"
#include "shell_fixture.h"
#include "screens/analytics/analytics_routes.h"
#include "screens/assistant/assistant_routes.h"
#include "screens/customers/customers_routes.h"

namespace shell_test {
namespace {

template <typename... Rs>
std::vector<routes::Route> everyRoute(routes::List<Rs...>) {
    return {routes::Route(Rs{})...};
}

// Arabic letters and no Latin ones (a class name falling through would be Latin).
bool arabicTitle(const QString& title) {
    bool arabic = false;
    for (QChar c : title) {
        if (c.script() == QChar::Script_Latin) return false;
        arabic = arabic || c.script() == QChar::Script_Arabic;
    }
    return arabic;
}

using RoutesTest = ShellTest;

// A route is known by its name (the registry finds its factory by it): no two share one.
TEST_F(RoutesTest, EveryRouteHasAnArabicTitleAndANameOfItsOwn) {
    QSet<QString> names;
    for (const routes::Route& route : everyRoute(routes::All{})) {
        EXPECT_TRUE(arabicTitle(screens::titleOf(route)))
            << routes::nameOf(route).toStdString() << ": " << screens::titleOf(route).toStdString();
        EXPECT_FALSE(names.contains(routes::nameOf(route))) << routes::nameOf(route).toStdString();
        names.insert(routes::nameOf(route));
    }
    EXPECT_EQ(screens::titleOf(routes::Assistant{.setupMode = true, .page = std::nullopt}), QStringLiteral("تجهيز متجرك"));
    EXPECT_EQ(screens::titleOf(routes::Assistant{}), QStringLiteral("مساعد كافريل"));
}

TEST_F(RoutesTest, AnalyticsAndNewsletterScreensOpenByRoute) {
    const std::vector<std::pair<routes::Route, QString>> cases = {
        {routes::ReferralLinks{}, QStringLiteral("referralLinksScreen")},
        {routes::Traffic{}, QStringLiteral("trafficScreen")},
        {routes::MerchantReports{2}, QStringLiteral("merchantReportsScreen")},
        {routes::Newsletter{}, QStringLiteral("newsletterScreen")},
    };
    for (const auto& [route, name] : cases) {
        QWidget* page = show(screens::open(route));
        EXPECT_EQ(screens::placeholderRoute(page), nullptr) << name.toStdString();
        EXPECT_EQ(page->objectName(), name);
    }
}

}  // namespace
}  // namespace shell_test
