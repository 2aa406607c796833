// The sample screens of docs/screens.md against the fake store: the paged list (its
// failure with a retry, its two empty states, F5 and its pages) and the settings form.

#include <QLineEdit>
#include <QtTest/QTest>
#include <QPushButton>

#include "sample_list_screen.h"
#include "sample_settings_screen.h"
#include "ui/app_sheet.h"
#include "kit/form_part.h"
#include "shell/shell_fixture.h"
#include "kit/controls.h"
#include "kit/load_view.h"
#include "kit/paged_list.h"
#include "models/order.h"

namespace kit_test {
namespace {

using shell_test::api;
using shell_test::Request;
using shell_test::Response;

// The list test and the settings test share the server, show, click, findIn and waitUntil helpers
// of the shell fixture.
class SampleScreenTest : public shell_test::ShellTest {};

TEST_F(SampleScreenTest, TheListLoadsFailsRetriesFiltersAndPages) {
    int gets = 0;
    // The handler answers by call count. The first GET gets a 503 with a message. The second and
    // third get an empty single page. From the fourth on, each page holds three rows with
    // last_page 2, so page 1 gives ids 10 to 12 numbered "#10" to "#12", and page 2 gives 20 to
    // 22.
    server.on("GET", api("/dashboard/orders"), [&gets](const Request& r) {
        ++gets;
        if (gets == 1) return Response::json({{"message", "الخادم مشغول"}}, 503);
        if (gets <= 3) return Response::json({{"data", Json::array()}, {"meta", {{"last_page", 1}}}});
        const int page = std::stoi(r.param("page"));
        Json rows = Json::array();
        for (int i = 0; i < 3; ++i) {
            const std::string number = std::to_string(page * 10 + i);
            rows.push_back({{"id", page * 10 + i}, {"number", "#" + number}, {"total", 5}});
        }
        return Response::json({{"data", rows}, {"meta", {{"last_page", 2}}}});
    });
    auto* screen = show(new SampleListScreen);
    auto* view = screen->list()->loadView();
    // The first GET fails, so the view shows the error with the server's own message.
    waitUntil([&] { return view->state() == kit::LoadView::State::Error; });
    EXPECT_EQ(view->errorText(), QStringLiteral("الخادم مشغول"));
    // Retry makes the second GET, which is empty, so the plain empty state is shown.
    click(view, QStringLiteral("retryButton"));
    waitUntil([&] { return view->state() == kit::LoadView::State::Empty; });
    EXPECT_TRUE(findIn<QWidget>(screen, QStringLiteral("loadEmpty"))->isVisible());

    auto* search = findIn<QLineEdit>(screen, QStringLiteral("sampleSearch"));
    search->setText(QStringLiteral("99"));
    QTest::keyClick(search, Qt::Key_Return);
    // Waiting for gets to reach 3 makes sure the Empty state comes from the restarted "99" search
    // and not from the earlier answer.
    waitUntil([&] { return gets == 3 && view->state() == kit::LoadView::State::Empty; });

    // F5: both pages, the second asked because three rows do not fill the pane.
    search->clear();
    screen->setFocus();
    QTest::keyClick(screen, Qt::Key_F5);
    // Six rows means both pages of three were fetched.
    waitUntil([&] { return screen->list()->count() == 6; });
    EXPECT_EQ(screen->list()->lastPage(), 2);
    EXPECT_NE(findIn<QWidget>(screen, QStringLiteral("order")), nullptr);
}

TEST_F(SampleScreenTest, TheSettingsFormSavesOncePerPressAndTheSheetGivesItsValue) {
    std::vector<Json> puts;
    server.on("PUT", api("/settings"), [&puts](const Request& r) {
        puts.push_back(Json::parse(r.body));
        return Response::json({{"ok", true}});
    });
    // The stored JSON is loaded at construction, so the form starts clean.
    auto* screen = show(new SampleSettingsScreen(Json::parse(R"({"name":"متجر","is_open":true})")));
    EXPECT_FALSE(screen->form()->isDirty());
    findIn<QLineEdit>(screen, QStringLiteral("storeName"))->setText(QStringLiteral("متجري"));
    EXPECT_TRUE(screen->form()->isDirty());
    auto* save = findIn<kit::BusyButton>(screen, QStringLiteral("saveSettings"));
    // The second press comes while the first save is still running and must not send a second PUT.
    save->click();
    save->click();
    // A clean form with the button enabled again means the save has finished.
    waitUntil([&] { return !screen->form()->isDirty() && save->isEnabled(); });
    ASSERT_EQ(puts.size(), 1u);
    // The body carries every bound field, including the unchanged is_open.
    EXPECT_EQ(puts[0].dump(), Json::parse(R"({"name":"متجري","is_open":true})").dump());

    // askPaper runs as a pending task. The test finds its sheet menu in the window, closes it with
    // "80", and that value becomes the task's result.
    Pending<std::optional<QString>> paper(askPaper(screen));
    QWidget* menu = nullptr;
    waitUntil([&] { return (menu = window_->findChild<QWidget*>(QStringLiteral("sheetMenu"))) != nullptr; });
    app_sheet::closeWith(menu, QStringLiteral("80"));
    EXPECT_EQ(paper.wait(), std::optional<QString>(QStringLiteral("80")));
}

}  // namespace
}  // namespace kit_test
