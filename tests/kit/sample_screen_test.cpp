// The sample screen of docs/screens.md against the fake store: the list, its empty state,
// its failure with a retry, and the submit button.

#include <QLineEdit>
#include <QPushButton>

#include "sample_list_screen.h"
#include "sample_settings_screen.h"
#include "ui/app_sheet.h"
#include "ui/kit/form_part.h"
#include "shell/shell_fixture.h"
#include "ui/kit/controls.h"
#include "ui/kit/load_view.h"

namespace kit_test {
namespace {

using shell_test::api;
using shell_test::Request;
using shell_test::Response;

class SampleScreenTest : public shell_test::ShellTest {};

TEST_F(SampleScreenTest, LoadsFailsRetriesAndSubmits) {
    int gets = 0;
    server.on("GET", api("/coupons"), [&gets](const Request&) {
        ++gets;
        if (gets == 1) return Response::json({{"message", "الخادم مشغول"}}, 503);
        if (gets == 2) return Response::json({{"data", Json::array()}});
        return Response::json({{"data", {{{"code", "SALE10"}, {"label", "خصم"}}}}});
    });
    int posts = 0;
    server.on("POST", api("/coupons/pause"), [&posts](const Request&) {
        ++posts;
        return Response::json({{"ok", true}});
    });
    auto* screen = show(new SampleListScreen);
    auto* view = findIn<kit::LoadView>(screen, QStringLiteral("loadView"));
    waitUntil([&] { return view->state() == kit::LoadView::State::Error; });
    EXPECT_EQ(view->errorText(), QStringLiteral("الخادم مشغول"));
    click(view, QStringLiteral("retryButton"));
    waitUntil([&] { return view->state() == kit::LoadView::State::Empty; });

    auto* pause = findIn<kit::BusyButton>(screen, QStringLiteral("pauseAll"));
    pause->click();
    waitUntil([&] { return view->state() == kit::LoadView::State::Content; });
    EXPECT_EQ(posts, 1);
    EXPECT_TRUE(pause->isEnabled());
    EXPECT_NE(findIn<QWidget>(screen, QStringLiteral("coupon")), nullptr);
}

TEST_F(SampleScreenTest, TheSettingsFormSavesOncePerPressAndTheSheetGivesItsValue) {
    std::vector<Json> puts;
    server.on("PUT", api("/settings"), [&puts](const Request& r) {
        puts.push_back(Json::parse(r.body));
        return Response::json({{"ok", true}});
    });
    auto* screen = show(new SampleSettingsScreen(Json::parse(R"({"name":"متجر","is_open":true})")));
    EXPECT_FALSE(screen->form()->isDirty());
    findIn<QLineEdit>(screen, QStringLiteral("storeName"))->setText(QStringLiteral("متجري"));
    EXPECT_TRUE(screen->form()->isDirty());
    auto* save = findIn<kit::BusyButton>(screen, QStringLiteral("saveSettings"));
    save->click();
    save->click();
    waitUntil([&] { return !screen->form()->isDirty() && save->isEnabled(); });
    ASSERT_EQ(puts.size(), 1u);
    EXPECT_EQ(puts[0].dump(), Json::parse(R"({"name":"متجري","is_open":true})").dump());

    Pending<std::optional<QString>> paper(askPaper(screen));
    QWidget* menu = nullptr;
    waitUntil([&] { return (menu = window_->findChild<QWidget*>(QStringLiteral("sheetMenu"))) != nullptr; });
    app_sheet::closeWith(menu, QStringLiteral("80"));
    EXPECT_EQ(paper.wait(), std::optional<QString>(QStringLiteral("80")));
}

}  // namespace
}  // namespace kit_test
