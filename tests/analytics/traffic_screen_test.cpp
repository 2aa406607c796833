// The traffic screen against the seeded store: its figures and funnel, the live poll on a
// short interval and its end, numbered report loads, the first load's failure, and the
// tracked links with their safe addresses.

#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "analytics/analytics_fixture.h"
#include "core/bidi_text.h"
#include "screens/analytics/traffic_screen.h"
#include "services/traffic_service.h"
#include "widgets/kpi_card.h"

namespace analytics_test {
namespace {

class TrafficScreenTest : public AnalyticsTest {
protected:
    void SetUp() override {
        AnalyticsTest::SetUp();
        // 60 ms lets the polling test see three live requests inside one `until` wait, and it
        // makes the 200 ms drain in `settled` span more than three intervals.
        TrafficScreen::livePollInterval = std::chrono::milliseconds(60);
    }
    void TearDown() override {
        // `livePollInterval` is static and outlives the test. It is set back to 20000 ms before
        // the base teardown so that later fixtures do not poll every 60 ms.
        TrafficScreen::livePollInterval = std::chrono::milliseconds(20000);
        AnalyticsTest::TearDown();
    }
    // Gives an empty string when no KpiCard by that name exists yet. Comparisons inside `until`
    // then simply fail while the report is still loading, instead of dereferencing null.
    QString kpi(const char* name) const {
        auto* card = find<KpiCard>(name);
        return card ? card->value() : QString();
    }
    // Counts every live-endpoint request the fake server has recorded so far. The polling tests
    // compare this count before and after a wait.
    size_t liveRequests() const { return requests("GET", "/dashboard/traffic/live").size(); }
    // Returns the text of each visible funnelShare label in widget order. An empty string stands
    // for a step that shows no share at all.
    QStringList funnelShares() const {
        QStringList out;
        for (QLabel* l : visible<QLabel>("funnelShare")) out << l->text();
        return out;
    }
};

// Reads everything the screen draws from the fixture's seeded report: the KPI cards, the source
// rows, the peak sentence, the missing search terms and the weekday row.
TEST_F(TrafficScreenTest, FiguresSourcesAndPeakFromTheReport) {
    open<TrafficScreen>();
    // Five source rows mean the report has arrived and been drawn, so every check below reads a
    // finished screen.
    ASSERT_TRUE(until([&] { return visible<QLabel>("sourceName").size() == 5; }));
    EXPECT_EQ(kpi("kpiVisits"), QStringLiteral("1284"));  // a plain integer, no grouping
    EXPECT_EQ(kpi("kpiOrders"), QStringLiteral("37"));
    EXPECT_EQ(kpi("kpiRevenue"), u("386,500 ل.س"));
    EXPECT_EQ(kpi("kpiConversion"), QStringLiteral("2.9%"));
    EXPECT_EQ(texts(visible<QLabel>("sourceName")),
              QStringList({u("إنستغرام"), u("واتساب"), u("غوغل"), u("مباشر"), u("روابط الإحالة")}));
    // A source row joins visits, orders and revenue with a middle dot. Revenue is grouped with
    // commas, unlike the plain kpiVisits figure.
    EXPECT_EQ(visible<QLabel>("sourceFigures").front()->text(), u("612 زيارة · 21 طلبًا · 224,000 ل.س"));
    EXPECT_EQ(textOf("peakSentence"), u("أكثر وقت للزيارات: الساعة 21 — وأكثر يوم: الخميس. انشر قبله بقليل."));
    EXPECT_EQ(texts(visible<QLabel>("missingTerm")), QStringList({u("«حقيبة جلد»"), u("«عطر عود»"), u("«ساعة»")}));
    EXPECT_EQ(texts(visible<QLabel>("weekdayName")).first(), u("أحد"));

    // The report asks from 29 days back, once.
    const auto reports = requests("GET", "/dashboard/traffic");
    // Exactly one report request: opening the screen must not load the report twice.
    ASSERT_EQ(reports.size(), 1u);
    // The default period is 30 days, so the `from` parameter must equal what
    // TrafficService::firstDay(30) gives.
    EXPECT_EQ(QString::fromStdString(reports[0].param("from")), TrafficService::firstDay(30));
}

// Each share is taken against the step just before it, not against visits. Both cases cross the
// 30% tone threshold.
TEST_F(TrafficScreenTest, FunnelSharesAgainstThePreviousStep) {
    struct Case {
        int viewed;
        QStringList shares;
        AppTheme::Tone secondTone;
    };
    // 59 of 200 is 29.5: shown as 30% but amber; a step after a zero shows nothing.
    const Case cases[] = {{59, {"", "30%", "0%", "", "33%"}, AppTheme::Tone::Warning},
                          {60, {"", "30%", "0%", "", "33%"}, AppTheme::Tone::Success}};
    // Each case answers the report with visits 200, viewed c.viewed, cart 0, checkout 3 and
    // ordered 1. The expected shares trace as: visits has no previous step and shows nothing;
    // viewed 59/200 is 29.5, shown as 30%; cart 0/59 is 0%; checkout follows a zero and shows
    // nothing; ordered 1/3 shows 33%.
    for (const Case& c : cases) {
        answer("GET", "/dashboard/traffic",
               {{"funnel", {{"visits", 200}, {"viewed", c.viewed}, {"cart", 0}, {"checkout", 3}, {"ordered", 1}}}});
        auto* screen = open<TrafficScreen>();
        ASSERT_TRUE(until([&] { return visible<QLabel>("funnelShare").size() == 5; }));
        EXPECT_EQ(funnelShares(), c.shares);
        // The tone is chosen from the unrounded ratio. 29.5% is Warning even though it reads 30%,
        // while 60/200 = 30.0% is Success.
        EXPECT_TRUE(drawnIn(visible<QLabel>("funnelShare")[1], AppTheme::color(c.secondTone)));
        // The last step, 1 of 3, is Success in both cases.
        EXPECT_TRUE(drawnIn(visible<QLabel>("funnelShare")[4], AppTheme::color(AppTheme::Tone::Success)));
        // Closing the screen makes the next case open a fresh screen and load its own report.
        closePage(screen);
    }
}

TEST_F(TrafficScreenTest, AnEmptyReportReadsZeroEverywhere) {
    answer("GET", "/dashboard/traffic", Json::object());
    // The live answer lists one page while its count is 0. The test expects no page rows, so a
    // zero count hides the page list whatever it contains.
    answer("GET", "/dashboard/traffic/live", {{"count", 0}, {"pages", Json::array({{{"path", "/"}, {"n", 1}}})}});
    open<TrafficScreen>();
    ASSERT_TRUE(until([&] { return find("sourcesEmpty") && find("sourcesEmpty")->isVisible(); }));
    EXPECT_EQ(kpi("kpiVisits"), QStringLiteral("0"));
    // With zero visits the conversion shows a dash rather than a percentage.
    EXPECT_EQ(kpi("kpiConversion"), u("—"));
    EXPECT_TRUE(find("sourcesEmpty") && find("sourcesEmpty")->isVisible());
    EXPECT_EQ(textOf("missingNone"), u("لم يبحث أحد في متجرك في هذه الفترة."));
    // All five shares are empty because every step has a zero or missing step before it.
    EXPECT_EQ(funnelShares(), QStringList({"", "", "", "", ""}));
    // With no visits, each weekday cell is drawn at opacity 0.08.
    for (QWidget* cell : visible<QWidget>("weekdayCell")) EXPECT_DOUBLE_EQ(cell->property("opacity").toDouble(), 0.08);
    // No one on the storefront: the number, and no page rows.
    ASSERT_TRUE(until([&] { return textOf("liveCount") == QStringLiteral("0"); }));
    EXPECT_TRUE(visible<QWidget>("livePage").empty());
}

TEST_F(TrafficScreenTest, LivePollRepeatsAndStopsWhenHiddenOrClosed) {
    auto* screen = open<TrafficScreen>();
    // 6 is the visitor count in the seeded live answer.
    ASSERT_TRUE(until([&] { return textOf("liveCount") == QStringLiteral("6"); }));
    EXPECT_EQ(textOf("liveInCart"), u("2 منهم لديهم أغراض في السلّة"));
    // Each page's path is one left-to-right island: "/cart", never "cart/".
    ASSERT_TRUE(until([&] { return !visible<QLabel>("livePath").empty(); }));
    // bidi_text::plain strips the direction marks and ltr wraps the text again. Equality therefore
    // shows the label is exactly one left-to-right island with nothing around it.
    for (QLabel* path : visible<QLabel>("livePath")) {
        const QString shown = bidi_text::plain(path->text());
        EXPECT_TRUE(shown.startsWith(QLatin1Char('/'))) << shown.toStdString();
        EXPECT_EQ(path->text(), bidi_text::ltr(shown));
    }
    // Every poll draws the card anew; its new rows show on the next turn of the event loop.
    EXPECT_TRUE(until([&] {
        return texts(visible<QLabel>("liveSourceText")) == QStringList({u("إنستغرام · 4"), u("واتساب · 1"), u("مباشر · 1")});
    }));
    // Three requests show the timer repeats, beyond the first request made on open.
    ASSERT_TRUE(until([&] { return liveRequests() >= 3; }));
    EXPECT_TRUE(screen->livePolling());
    // No request for a while longer than the interval: nothing is polling any more.
    const auto settled = [&] {
        const size_t n = liveRequests();
        harness::drainEvents(200);
        return liveRequests() == n;
    };

    // A hidden window asks nothing more; shown again it asks at once and goes on.
    window->hide();
    // Hiding the window stops polling at once: livePolling is already false without any event
    // processing.
    EXPECT_FALSE(screen->livePolling());
    // A request sent just before the hide can still be recorded, so the baseline is taken only
    // after things go quiet.
    ASSERT_TRUE(until(settled));  // a poll already on its way may still arrive
    const size_t whileHidden = liveRequests();
    // 300 ms is five intervals with no request.
    EXPECT_FALSE(until([&] { return liveRequests() > whileHidden; }, 300));
    window->show();
    // The count must rise by at least two: one request made as soon as the window shows, and at
    // least one more from the restarted timer.
    ASSERT_TRUE(until([&] { return liveRequests() > whileHidden + 1; }));

    // Closed: no further requests.
    screen->goBack();
    // goBack removes the screen asynchronously, so the test waits until no TrafficScreen is left
    // under root.
    ASSERT_TRUE(until([&] { return root->findChild<TrafficScreen*>() == nullptr; }));
    ASSERT_TRUE(until(settled));
    const size_t afterClose = liveRequests();
    EXPECT_FALSE(until([&] { return liveRequests() > afterClose; }, 300));
}

// A failed poll must leave the last good live snapshot on screen.
TEST_F(TrafficScreenTest, AFailedLivePollKeepsTheLastSnapshot) {
    open<TrafficScreen>();
    ASSERT_TRUE(until([&] { return textOf("liveCount") == QStringLiteral("6"); }));
    // The live endpoint switches to a 500 answer only after the first snapshot (6) has been drawn.
    answer("GET", "/dashboard/traffic/live", {{"message", "خطأ"}}, 500);
    const size_t before = liveRequests();
    // Two failed polls in a row show that the timer keeps running after a failure.
    ASSERT_TRUE(until([&] { return liveRequests() >= before + 2; }));
    EXPECT_EQ(textOf("liveCount"), QStringLiteral("6"));
}

TEST_F(TrafficScreenTest, AnOlderPeriodsAnswerNeverShowsUnderANewerOne) {
    const std::string thirty = TrafficService::firstDay(30).toStdString();
    // A 30-day request gets 111 visits after a 700 ms delay; every other period gets 777 at once.
    // The slow, older answer therefore arrives after the newer one.
    server.on("GET", api("/dashboard/traffic"), [thirty](const fakestore::Request& req) {
        const bool slow = req.param("from") == thirty;
        fakestore::Response r = fakestore::Response::json({{"totals", {{"visits", slow ? 111 : 777}}}});
        if (slow) r.delayMs = 700;
        return r;
    });
    open<TrafficScreen>();
    // Picking 7 days while the 30-day load is still on its way starts a newer, faster load.
    click(find("period7"));
    ASSERT_TRUE(until([&] { return kpi("kpiVisits") == QStringLiteral("777"); }));
    // 1200 ms covers the 700 ms delay. The late 30-day answer must be dropped and never replace
    // 777.
    EXPECT_FALSE(until([&] { return kpi("kpiVisits") == QStringLiteral("111"); }, 1200));
}

// A failed first load shows a trafficError panel with the server's message and a button that loads
// again.
TEST_F(TrafficScreenTest, AFailedFirstLoadOffersARetry) {
    answer("GET", "/dashboard/traffic", {{"message", u("الخدمة غير متاحة الآن").toStdString()}}, 503);
    open<TrafficScreen>();
    ASSERT_TRUE(until([&] { return find("trafficError") != nullptr; }));
    QStringList shown;
    // The message is in one of the panel's labels, so the texts of all of them are gathered.
    for (QLabel* l : find("trafficError")->findChildren<QLabel*>()) shown << l->text();
    EXPECT_TRUE(shown.contains(u("الخدمة غير متاحة الآن")));
    // The success answer is in place before the retry is clicked, so the retry loads 5 visits.
    answer("GET", "/dashboard/traffic", {{"totals", {{"visits", 5}}}});
    click(find("trafficError")->findChild<QPushButton*>());
    ASSERT_TRUE(until([&] { return kpi("kpiVisits") == QStringLiteral("5"); }));
    // A later failure keeps the report on screen.
    answer("GET", "/dashboard/traffic", {{"message", "x"}}, 500);
    // Choosing 90 days makes the third report request: the first failure, the retry, then this
    // one.
    click(find("period90"));
    ASSERT_TRUE(until([&] { return requests("GET", "/dashboard/traffic").size() == 3; }));
    // Gives the failing answer time to be handled before the screen is checked.
    harness::drainEvents(200);
    EXPECT_EQ(kpi("kpiVisits"), QStringLiteral("5"));
    // A failure after a successful load shows no error panel, and the earlier report stays in
    // place.
    EXPECT_EQ(find("trafficError"), nullptr);
}

TEST_F(TrafficScreenTest, TrackedLinksAreCreatedToggledAndDeleted) {
    open<TrafficScreen>();
    const auto names = [&] { return texts(visible<QLabel>("linkName")); };
    // The two seeded links, in the order the list shows them.
    ASSERT_TRUE(until([&] { return names() == QStringList({u("منشور العيد"), u("قصة التخفيضات")}); }));

    click(find("newLink"));
    QWidget* sheet = top("newLinkSheet");
    ASSERT_NE(sheet, nullptr);
    // The name is padded with spaces. The list and the request body both expect it trimmed.
    sheet->findChild<QLineEdit*>(QStringLiteral("linkNameField"))->setText(u("  حملة الصيف "));
    sheet->findChild<QLineEdit*>(QStringLiteral("linkTargetField"))->setText(QStringLiteral("/products"));
    click(sheet->findChild<QWidget*>(QStringLiteral("createLink")));
    // A new link comes first.
    ASSERT_TRUE(until([&] { return names() == QStringList({u("حملة الصيف"), u("منشور العيد"), u("قصة التخفيضات")}); }));
    const auto posts = requests("POST", "/dashboard/store-links");
    ASSERT_EQ(posts.size(), 1u);
    // The POST body carries kind "tracked", the trimmed name and the target path, and nothing
    // else.
    EXPECT_EQ(posts[0].json(), Json::parse(u(R"({"kind": "tracked", "name": "حملة الصيف", "target_path": "/products"})").toStdString()));

    // Pausing sends the opposite of the current state.
    click(visible<QWidget>("linkToggle").front());
    ASSERT_TRUE(until([&] {
        // Only the first PATCH found is compared, so a PATCH with any other body makes this wait
        // fail.
        for (const auto& r : server.requests())
            if (r.method == "PATCH") return r.json() == Json{{"is_active", false}};
        return false;
    }));
    // After pausing, the toggle's tooltip offers the opposite action, to activate the link.
    ASSERT_TRUE(until([&] {
        const auto toggles = visible<QToolButton>("linkToggle");
        return !toggles.empty() && toggles.front()->toolTip() == u("تفعيل");
    }));

    // Deleted once the undo window has closed without an undo.
    click(visible<QWidget>("linkDelete").front());
    ASSERT_TRUE(until([&] { return names() == QStringList({u("منشور العيد"), u("قصة التخفيضات")}); }));
}

TEST_F(TrafficScreenTest, LinkAddressesOpenOnlyThroughTheSafeLauncher) {
    // A store on an https address (the launcher opens no other).
    answer("GET", "/dashboard/store-links",
           {{"data", Json::array({{{"id", "1"}, {"kind", "tracked"}, {"name", "منشور العيد"}, {"code", "eid-post"},
                                   {"channel", "instagram"}, {"target_path", "/products?sort=new"}, {"status", "active"},
                                   {"is_active", true}, {"stats", {{"visits", 1}, {"signups", 0}, {"orders", 0}, {"revenue", 0}}}}})},
            {"store_url", "https://demo.kavrel.test/"}});
    // The store address is https with a trailing slash, and the link's target path carries its own
    // query.
    open<TrafficScreen>();
    ASSERT_TRUE(until([&] { return !visible<QPushButton>("linkUrl").empty(); }));
    click(visible<QPushButton>("linkUrl").front());
    ASSERT_TRUE(until([&] { return !fakes().urlLauncher->opened.empty(); }));
    // The launched address joins the store address and the target path with one slash, and adds
    // the link's code as an `l` parameter after the existing query with `&`.
    EXPECT_EQ(fakes().urlLauncher->opened.front().toString(), QStringLiteral("https://demo.kavrel.test/products?sort=new&l=eid-post"));

    // A store address that is not https is never handed to the system.
    answer("GET", "/dashboard/store-links",
           {{"data", Json::array({{{"id", "1"}, {"name", "x"}, {"code", "c"}}})}, {"store_url", "javascript:alert(1)//"}});
    // Clears the first launch so the second half checks only its own click.
    fakes().urlLauncher->opened.clear();
    // Closing and reopening makes the screen load the new store-links answer.
    closePage(root->findChild<TrafficScreen*>());
    open<TrafficScreen>();
    ASSERT_TRUE(until([&] { return visible<QPushButton>("linkUrl").size() == 1; }));
    click(visible<QPushButton>("linkUrl").front());
    // Leaves 100 ms for any asynchronous launch before checking that nothing was opened.
    harness::drainEvents(100);
    EXPECT_TRUE(fakes().urlLauncher->opened.empty());
}

TEST_F(TrafficScreenTest, LinkAddressesOnStoresThatAreNotWebAddressesAreNeverOpened) {
    // The link list has no failure text for an address: refused quietly.
    const char* const stores[] = {"javascript:alert(1)", "file:///etc/passwd", "smb://files.example/share", "http:///x",
                                  "https:///x", "http://demo.kavrel.test"};
    // The cases are schemes other than web ones, http and https with an empty host, and plain http
    // with a real host. Every one of them must open nothing.
    for (const char* store : stores) {
        SCOPED_TRACE(store);
        answer("GET", "/dashboard/store-links",
               {{"data", Json::array({{{"id", "1"}, {"name", "x"}, {"code", "c"}, {"target_path", "/products"}}})},
                {"store_url", store}});
        fakes().urlLauncher->opened.clear();
        // Each store gets a fresh screen, closed at the end of the case, so each loads its own
        // store_url.
        open<TrafficScreen>();
        ASSERT_TRUE(until([&] { return visible<QPushButton>("linkUrl").size() == 1; }));
        click(visible<QPushButton>("linkUrl").front());
        harness::drainEvents(100);
        EXPECT_TRUE(fakes().urlLauncher->opened.empty());
        closePage(root->findChild<TrafficScreen*>());
    }
}

}  // namespace
}  // namespace analytics_test
