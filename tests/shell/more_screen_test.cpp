// The More hub on screen: the counter figures, the add-ons chip and the links.

#include <QLabel>
#include <QPushButton>

#include "ui/snack.h"
#include "screens/screen_registry.h"
#include "screens/products/categories_screen.h"
#include "screens/shell/more_screen.h"
#include "screens/shell/settings_hub_screen.h"
#include "core/bidi_text.h"
#include "widgets/status_chip.h"
#include "shell_fixture.h"

namespace shell_test {
namespace {

// Sets simple add-ons mode and an https storefront, so the hub shows the add-ons chip and a store
// preview row that can open.
class MoreScreenTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        ApiClient::addonsMode = QStringLiteral("simple");
        ApiClient::storefrontUrl = QStringLiteral("https://demo.kavrel.app");
    }
    static QString labelText(QWidget* root, const QString& name) {
        auto* l = findIn<QLabel>(root, name);
        return l ? l->text() : QString();
    }
    static bool hasText(QWidget* root, const QString& text) {
        for (QLabel* l : root->findChildren<QLabel*>()) {
            if (l->text() == text) return true;
        }
        return false;
    }
};

TEST_F(MoreScreenTest, CounterFiguresFailFirstThenShowAndAFailedRefreshKeepsThem) {
    int calls = 0;
    // Only the second call succeeds: the first load fails, the first refresh shows the figures,
    // and the second refresh fails again. calls is captured by reference so the test can count
    // them afterwards.
    server.on("GET", api("/dashboard/pos/stats"), [&calls](const Request&) {
        ++calls;
        if (calls == 2)
            return Response::json({{"data", {{"today_sales", 125000}, {"today_tx_count", 12}, {"today_items", 40},
                                             {"open_session", {{"id", 1}}}}}});
        return Response::json({{"message", "x"}}, 500);
    });
    auto* screen = show(new MoreScreen);
    waitUntil([&] { return hasText(screen, QStringLiteral("تعذّر جلب بيانات نقطة البيع")); });
    // The failure offers its retry on the card itself.
    auto* retry = findIn<QPushButton>(screen, QStringLiteral("retryButton"));
    ASSERT_NE(retry, nullptr);
    EXPECT_TRUE(retry->isVisible());
    // runTask drives the refresh to completion before the test waits for the shift chip.
    harness::runTask(screen->refresh());
    waitUntil([&] { return findIn<StatusChip>(screen, QStringLiteral("posShiftChip")) != nullptr; });
    EXPECT_EQ(findIn<StatusChip>(screen, QStringLiteral("posShiftChip"))->label(), QStringLiteral("شفت مفتوح"));
    EXPECT_TRUE(hasText(screen, QStringLiteral("12")));
    harness::runTask(screen->refresh());
    harness::drainEvents(20);
    // Three calls means one initial load plus two refreshes. Even though the third call failed,
    // the "12" from the second is still on screen.
    EXPECT_EQ(calls, 3);
    EXPECT_TRUE(hasText(screen, QStringLiteral("12")));
    EXPECT_TRUE(hasText(screen, QStringLiteral("4.3.23 (177)")));
}

TEST_F(MoreScreenTest, SuggestedAddonsChipAndStorePreviewAddress) {
    // One suggested add-on gives the chip "1 مقترحة". The preview subtitle is expected to be the
    // "demo." subdomain joined to ApiClient::serviceDomain().
    ApiClient::addonsSuggested = 1;
    auto* screen = show(new MoreScreen);
    harness::drainEvents(20);
    auto* chip = findIn<StatusChip>(screen, QStringLiteral("addonsSuggestedChip"));
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(chip->label(), QStringLiteral("1 مقترحة"));
    QWidget* preview = findIn<QWidget>(screen, QStringLiteral("more_store_preview"));
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->property("subtitle").toString(), QStringLiteral("demo.") + ApiClient::serviceDomain());
}

TEST_F(MoreScreenTest, LinksOpenOnlySafelyAndSayWhenThereIsNone) {
    // With the hand-off failing and no dashboard address set, the web dashboard row shows the "not
    // available" snack instead of opening anything.
    server.on("POST", api("/dashboard/web-handoff"), [](const Request&) { return Response::json({{"message", "x"}}, 500); });
    auto* screen = show(new MoreScreen);
    harness::drainEvents(20);
    click(screen, QStringLiteral("more_web_dashboard"));
    waitForSnack(QStringLiteral("الرابط غير متوفّر."));
    // Hides the snack so the next snack is shown rather than waiting behind this one.
    common::hideCurrentSnack();

    // A storefront link of another scheme is never handed to the launcher.
    ApiClient::storefrontUrl = QStringLiteral("file:///etc/passwd");
    click(screen, QStringLiteral("more_store_preview"));
    waitForSnack(QStringLiteral("تعذّر فتح الرابط."));
    EXPECT_TRUE(fakes().urlLauncher->opened.empty());

    ApiClient::storefrontUrl = QStringLiteral("https://demo.kavrel.app");
    click(screen, QStringLiteral("more_store_preview"));
    // Only a valid https storefront reaches the launcher, and exactly once.
    waitUntil([&] { return fakes().urlLauncher->opened.size() == 1; });
}

TEST_F(MoreScreenTest, StoreLinksThatAreNotWebLinksAreRefused) {
    // Three non-web schemes, plus http and https with an empty host.
    const char* const links[] = {"file:///etc/passwd", "javascript:alert(1)", "smb://files.example/share", "http:///x",
                                 "https:///x"};
    auto* screen = show(new MoreScreen);
    harness::drainEvents(20);
    for (const char* link : links) {
        SCOPED_TRACE(link);
        fakes().urlLauncher->opened.clear();
        // The storefront address comes with the session, the dashboard address stands in when no hand-off is given.
        ApiClient::storefrontUrl = QString::fromLatin1(link);
        // Both addresses are set to the same bad link, so both rows, with the hand-off failing,
        // must refuse it with the same snack.
        ApiClient::dashboardUrl = QString::fromLatin1(link);
        server.on("POST", api("/dashboard/web-handoff"), [](const Request&) { return Response::json({{"message", "x"}}, 500); });
        for (const char* row : {"more_store_preview", "more_web_dashboard"}) {
            SCOPED_TRACE(row);
            // Clearing shownSnacks_ here means waitForSnack can only match the snack raised by
            // this row's click.
            shownSnacks_.clear();
            click(screen, QString::fromLatin1(row));
            waitForSnack(QStringLiteral("تعذّر فتح الرابط."));
            common::hideCurrentSnack();
        }
        EXPECT_TRUE(fakes().urlLauncher->opened.empty());
    }
    // dashboardUrl is static, so it is cleared here to keep the bad link from reaching later
    // tests.
    ApiClient::dashboardUrl.reset();
}

TEST_F(MoreScreenTest, RowsOpenTheirScreensOnTheSameNavigator) {
    auto* screen = show(new MoreScreen);
    harness::drainEvents(20);
    click(screen, QStringLiteral("more_categories"));
    // Depth 2 means the hub plus the opened screen, both on the root navigator.
    waitUntil([&] { return root_->depth() == 2; });
    auto* opened = qobject_cast<CategoriesScreen*>(root_->currentPage());
    ASSERT_NE(opened, nullptr);
    EXPECT_FALSE(opened->popWithId()) << "from the hub, showing products opens the list itself";
    EXPECT_TRUE(hasText(root_->currentPage(), QStringLiteral("الفئات")));
}

// A settings row whose line opens with a Latin name reads from the right as every Arabic line
// does: the label's paragraph is right to left (what a label takes from its text), with the
// Latin name first at the right, and the text itself unchanged.
TEST_F(MoreScreenTest, MixedLinesOfTheSettingsHubReadFromTheRight) {
    // An owner of a retail store, so the settings hub includes the integrations row.
    ApiClient::role = QStringLiteral("owner");
    ApiClient::accountKind = QStringLiteral("store");
    ApiClient::storeType = QStringLiteral("retail");
    auto* hub = show(new SettingsHubScreen);
    QWidget* row = nullptr;
    // The assignment inside the condition leaves row holding the widget once it is found.
    waitUntil([&] { return (row = findIn<QWidget>(hub, QStringLiteral("hub_integrations"))) != nullptr; });
    QLabel* line = nullptr;
    for (QLabel* l : row->findChildren<QLabel*>())
        if (l->text().contains(QStringLiteral("Meta Pixel"))) line = l;
    ASSERT_NE(line, nullptr);
    // The plain form matches the source text, while isRightToLeft on the raw label text checks the
    // paragraph direction the label will take.
    EXPECT_EQ(bidi_text::plain(line->text()), QStringLiteral("Meta Pixel وإشعارات واتساب"));
    EXPECT_TRUE(line->text().isRightToLeft());
    EXPECT_TRUE(harness::readsInOrder(line->text(), {QStringLiteral("Meta Pixel"), QStringLiteral("وإشعارات واتساب")},
                                      Qt::RightToLeft));
    // A line that already opens in Arabic is left as it is.
    for (QLabel* l : hub->findChildren<QLabel*>())
        if (bidi_text::plain(l->text()).startsWith(QStringLiteral("اسأل عن متجرك"))) {
            EXPECT_EQ(l->text(), QStringLiteral("اسأل عن متجرك من Claude أو ChatGPT"));
        }
    // Waits until layout has given the row its full height, so the screenshot is not clipped.
    waitUntil([&] { return row->height() >= row->minimumSizeHint().height(); });
    harness::saveScreenshot(row, QStringLiteral("settings_hub_mixed_lines"));
}

}  // namespace
}  // namespace shell_test
