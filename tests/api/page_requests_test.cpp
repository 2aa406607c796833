// The requests a page starts are its own: closing the page takes its reads off the network and
// tells no one, while its writes, the reads of the pages still open and the loads several
// pages share go on to their answers.

#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <memory>

#include "core/api_client.h"
#include "core/http_transport.h"
#include "kit/controls.h"
#include "kit/load_view.h"
#include "kit/paged_list.h"
#include "kit/page.h"
#include "kit/submit.h"
#include "services/lessons_service.h"
#include "shell/shell_fixture.h"

// A named namespace, not an unnamed one: the kit's coroutine templates are instantiated with
// these types, and their frames are types of the kit's headers.
namespace page_requests_test {

using api_test::api;
using fakestore::Request;
using fakestore::Response;

// A page of a list, each page of it a read of its own; counts the pages that came back.
struct Rows {
    std::vector<int> items;
    int lastPage = 2;
};

QCoro::Task<Rows> rowsOf(int page, std::shared_ptr<int> answers) {
    TextFields query;
    query.set(QStringLiteral("page"), QString::number(page));
    auto call = ApiClient::get(QStringLiteral("/leave/rows"), query);
    (void)co_await std::move(call);
    if (page > 1) ++*answers;
    co_return Rows{{page}, 2};
}

QCoro::Task<Json> lessonsAsked() {
    auto asking = LessonsService::fetch();
    (void)co_await std::move(asking);
    co_return Json::object();
}

// What a load view is given, as plain function types: lambdas of a test would otherwise be
// fields of the kit's coroutine frames, types with no linkage in a type of the kit's header.
using LoadFetch = std::function<QCoro::Task<Json>()>;
using LoadApply = std::function<bool(const Json&)>;

class PageRequests : public shell_test::ShellTest {
protected:
    // An answer the store holds back long enough for a page to be closed meanwhile.
    void slow(const std::string& method, const std::string& path) {
        server.on(method, api(path), [](const Request&) {
            Response r = Response::json(Json::parse(R"({"data":{"id":1}})"));
            r.delayMs = 900;
            return r;
        });
    }

    // A page whose load view loads `fetch` as soon as it is made; counts what it applies.
    template <typename Fetch>
    kit::Page* loadingPage(const QString& title, Fetch fetch, std::shared_ptr<int> applied) {
        auto* page = new kit::Page(title);
        auto* view = new kit::LoadView(new QWidget, new QWidget);
        page->column()->addWidget(view);
        view->load(LoadFetch(fetch), LoadApply([applied](const Json&) {
            ++*applied;
            return true;
        }));
        return page;
    }
};

TEST_F(PageRequests, ClosingAPageAbandonsItsReadsOnlyAndTellsNoOne) {
    slow("GET", "/stay");
    slow("GET", "/leave");
    slow("POST", "/leave/write");
    server.on("GET", api("/leave/rows"), [](const Request& r) {
        Response answer = Response::json(Json::parse(R"({"data":[]})"));
        if (r.param("page") != "1") answer.delayMs = 900;
        return answer;
    });
    auto stayed = std::make_shared<int>(0);
    kit::Page* staying = show(loadingPage(QStringLiteral("تبقى"), [] { return ApiClient::get(QStringLiteral("/stay")); }, stayed));

    // What the closing page starts, and whether its answer still arrives once it is gone.
    struct Case {
        const char* what;
        bool answered;
        std::function<void(kit::Page* page, std::shared_ptr<int> answers)> start;
    };
    auto action = [](QString path, bool write) {
        return [path, write](kit::Page* page, std::shared_ptr<int> answers) {
            auto* button = new kit::BusyButton(QStringLiteral("أرسل"), QStringLiteral("send"));
            page->column()->addWidget(button);
            kit::submit(button, [path, write, answers]() -> QCoro::Task<> {
                auto call = write ? ApiClient::post(path, Json::object()) : ApiClient::get(path);
                (void)co_await std::move(call);
                ++*answers;
            });
            button->click();
        };
    };
    const Case cases[] = {
        {"its load", false,
         [](kit::Page* page, std::shared_ptr<int> answers) {
             auto* view = new kit::LoadView(new QWidget, new QWidget);
             page->column()->addWidget(view);
             view->load(LoadFetch([] { return ApiClient::get(QStringLiteral("/leave")); }), LoadApply([answers](const Json&) {
                 ++*answers;
                 return true;
             }));
         }},
        {"a read of its action", false, action(QStringLiteral("/leave"), false)},
        {"a write of its action", true, action(QStringLiteral("/leave/write"), true)},
        {"its list's next page", false,
         [](kit::Page* page, std::shared_ptr<int> answers) {
             auto* list = new kit::PagedList<int>(new QWidget);
             page->column()->addWidget(list);
             list->setMoreOnRequest(QStringLiteral("المزيد"), QStringLiteral("يحمّل…"), QStringLiteral("more"));
             list->setFetch([answers](int n) { return rowsOf(n, answers); });
             list->setRow([](const int& n) { return new QLabel(QString::number(n)); });
             list->restart();
             ASSERT_TRUE(QTest::qWaitFor([list] { return list->count() == 1; }, 5000));
             list->moreButton()->click();
         }},
    };

    auto* leaving = new kit::Page(QStringLiteral("تُغلق"));
    std::vector<std::shared_ptr<int>> answers;
    for (const Case& c : cases) {
        answers.push_back(std::make_shared<int>(0));
        c.start(leaving, answers.back());
    }
    show(leaving);
    QPointer<kit::Page> gone(leaving);
    // Every request has reached the store before the page closes: the other page's load, one
    // of each case and the list's first page.
    waitUntil([&] { return server.requests().size() == std::size(cases) + 2; });
    root_->pop();
    waitUntil([&] { return gone.isNull(); });

    waitUntil([&] { return *stayed == 1; });
    waitUntil([&] { return *answers[2] == 1; });
    harness::drainEvents(100);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(*answers[i], cases[i].answered ? 1 : 0) << cases[i].what;
    EXPECT_EQ(root_->currentPage(), staying);
    EXPECT_TRUE(shownSnacks_.isEmpty()) << shownSnacks_.join(QLatin1Char('|')).toStdString();
    // The abandoned reads' connections are closed (the next page's too, which reused the first
    // page's); the answered two are kept for the next.
    EXPECT_EQ(http::idleConnectionCount(), 2);
}

TEST_F(PageRequests, ALoadPagesShareGoesOnWhenThePageThatStartedItCloses) {
    server.on("GET", api("/dashboard/lessons"), [](const Request&) {
        Response r = Response::json(Json::parse(R"({"data":[]})"));
        r.delayMs = 600;
        return r;
    });
    LessonsService::resetForTest();
    auto first = std::make_shared<int>(0);
    auto second = std::make_shared<int>(0);
    // The page that asks first starts the load; the other awaits the same one.
    kit::Page* starter = loadingPage(QStringLiteral("الأولى"), lessonsAsked, first);
    kit::Page* other = loadingPage(QStringLiteral("الثانية"), lessonsAsked, second);
    show(other);
    show(starter);
    QPointer<kit::Page> gone(starter);
    waitUntil([&] { return server.requestCount("GET", api("/dashboard/lessons")) == 1; });
    root_->pop();
    waitUntil([&] { return gone.isNull(); });
    waitUntil([&] { return *second == 1; });
    EXPECT_EQ(*first, 0);
    EXPECT_EQ(server.requestCount("GET", api("/dashboard/lessons")), 1u);
}

}  // namespace page_requests_test
