// The detailed reports: the period chips and segments, the by-source grouping, the order
// tiles' sums, the export, failures and numbered loads.

#include <QPushButton>
#include <QToolButton>

#include "analytics/analytics_fixture.h"
#include "core/clock.h"
#include "screens/analytics/merchant_reports_screen.h"

namespace analytics_test {
namespace {

// Uses the app's clock so the dates match the ones the screen sends. Subtracting whole days of
// seconds and keeping the date gives the `yyyy-MM-dd` form used in the `from`/`to` parameters.
QString daysAgo(int days) {
    return app_clock::now().addSecs(-static_cast<qint64>(days) * 24 * 3600).date().toString(QStringLiteral("yyyy-MM-dd"));
}

class ReportsTest : public AnalyticsTest {
protected:
    // All requests made so far to one report, oldest first, with their query parameters.
    std::vector<fakestore::Request> reports(const char* name) const {
        return requests("GET", std::string("/dashboard/reports/") + name);
    }
    // The value properties of the visible figure tiles, in the order they are found.
    QStringList tileValues() const {
        QStringList out;
        for (QWidget* t : visible<QWidget>("figureTile")) out << t->property("value").toString();
        return out;
    }
    // Collects the texts of the four segment buttons in order. A segment that is not offered adds
    // nothing, so the list's size shows which segments exist.
    QStringList tabs() const {
        QStringList out;
        for (QPushButton* b : visible<QPushButton>("reportTab0")) out << b->text();
        for (int i = 1; i < 4; ++i)
            for (QPushButton* b : visible<QPushButton>(("reportTab" + std::to_string(i)).c_str())) out << b->text();
        return out;
    }
};

TEST_F(ReportsTest, PeriodChipsAskTheirRangeEvenWhenChosenAgain) {
    answer("GET", "/dashboard/reports/sales",
           {{"summary", {{"total", 386500}, {"orders", 37}, {"orders_total", 301000}, {"pos_count", 14}, {"pos_total", 85500}, {"items", 96}}},
            {"daily", Json::array({{{"total", 3000}}, {{"total", 0}}})},
            {"top_products", Json::array({{{"name", "قميص قطني أبيض"}, {"quantity", 21}, {"revenue", 126000}},
                                          {{"name", "حقيبة يد صغيرة"}, {"quantity", 2}, {"revenue", 38000}},
                                          {{"name", "عطر زهر الليمون"}, {"quantity", 1}, {"revenue", 22500}}})}});
    open<MerchantReportsScreen>(0);
    ASSERT_TRUE(until([&] { return reports("sales").size() == 1 && !visible<QWidget>("figureTile").empty(); }));
    // The default period spans 30 days ending today, so `from` is 29 days back, not 30.
    EXPECT_EQ(QString::fromStdString(reports("sales")[0].param("from")), daysAgo(29));
    EXPECT_EQ(QString::fromStdString(reports("sales")[0].param("to")), daysAgo(0));
    // The four tiles take `total` (formatted as money), `orders`, `pos_count` and `items` from the
    // summary; `orders_total` and `pos_total` get no tile here.
    EXPECT_EQ(tileValues(), QStringList({u("386,500 ل.س"), u("37"), u("14"), u("96")}));
    // Tiles take room of their own: a grid that squeezes them to nothing hides the figures.
    EXPECT_TRUE(until([&] {
        const auto shown = visible<QWidget>("figureTile");
        return std::all_of(shown.begin(), shown.end(), [](QWidget* t) { return t->height() > 60; });
    }));
    // The product rows' subtitles come from `quantity`: 21, 2 and 1 give the counted, dual and
    // singular wording.
    EXPECT_EQ(texts(visible<QLabel>("rowSub")), QStringList({u("21 قطعة"), u("قطعتان"), u("قطعة واحدة")}));

    click(find("days364"));
    ASSERT_TRUE(until([&] { return reports("sales").size() == 2; }));
    EXPECT_EQ(QString::fromStdString(reports("sales")[1].param("from")), daysAgo(364));
    // Choosing the chip that is already selected still fetches again. The third request asks for
    // the same range as the second.
    click(find("days364"));
    ASSERT_TRUE(until([&] { return reports("sales").size() == 3; }));
    EXPECT_EQ(reports("sales")[2].param("from"), reports("sales")[1].param("from"));
}

TEST_F(ReportsTest, TheBySourceSegmentNeedsItsAddOnAndHasNoExport) {
    ApiClient::addonsMode = QStringLiteral("simple");
    ApiClient::addonsOff = {QStringLiteral("brand_supplier")};
    auto* screen = open<MerchantReportsScreen>(0);
    // In "simple" mode with `brand_supplier` off, the by-source segment is not offered and three
    // tabs remain.
    ASSERT_TRUE(until([&] { return tabs().size() == 3; }));
    EXPECT_EQ(tabs(), QStringList({u("المبيعات"), u("الطلبات"), u("الزيارات")}));
    closePage(screen);

    ApiClient::addonsOff.clear();
    open<MerchantReportsScreen>(0);
    ASSERT_TRUE(until([&] { return tabs().size() == 4; }));
    EXPECT_EQ(tabs(), QStringList({u("المبيعات"), u("الطلبات"), u("الزيارات"), u("الموردين")}));
    ASSERT_TRUE(until([&] { return find<QToolButton>("exportReport")->isVisible(); }));
    answer("GET", "/dashboard/reports/by-source",
           {{"total", 500}, {"rows", Json::array({{{"name", ""}, {"quantity", 2}, {"products", 1}, {"share", 100}, {"revenue", 500}}})}});
    click(visible<QWidget>("reportTab3").front());
    ASSERT_TRUE(until([&] { return find("bySourceHint") != nullptr && find("bySourceHint")->isVisible(); }));
    // The export button shows on the sales segment but hides on by-source. No figure tiles are
    // drawn there either, only the rows.
    EXPECT_FALSE(find<QToolButton>("exportReport")->isVisible());
    EXPECT_TRUE(visible<QWidget>("figureTile").empty());
    // A row with an empty name is titled with the "no supplier" placeholder. Its subtitle joins
    // the pieces, the product count and the share with middle dots.
    EXPECT_EQ(texts(visible<QLabel>("rowTitle")), QStringList({u("بلا المورد")}));
    EXPECT_EQ(texts(visible<QLabel>("rowSub")), QStringList({u("قطعتان · منتج واحد · 100٪")}));
    // By-source groups by supplier first; the brand chip switches both the `by` parameter and the
    // placeholder title.
    EXPECT_EQ(reports("by-source").back().param("by"), "supplier");

    click(find("by_brand"));
    ASSERT_TRUE(until([&] { return texts(visible<QLabel>("rowTitle")) == QStringList({u("بلا الماركة")}); }));
    EXPECT_EQ(reports("by-source").back().param("by"), "brand");
}

TEST_F(ReportsTest, OrderTilesAddUpTheDays) {
    answer("GET", "/dashboard/reports/orders",
           {{"total", 9}, {"delivered", 100}, {"cancelled", 100},
            {"daily", Json::array({{{"orders", 3}, {"delivered", 2}, {"cancelled", 1}, {"open", 0}}, "x",
                                   {{"orders", 6}, {"delivered", 4}, {"cancelled", 0}, {"open", 2}}})},
            {"by_status", Json::array({{{"label", "سُلّم"}, {"count", 6}}})}});
    open<MerchantReportsScreen>(1);
    ASSERT_TRUE(until([&] { return tileValues().size() == 4; }));
    // The first tile is the top-level `total` of 9. The other three add up the daily rows,
    // ignoring the top-level delivered/cancelled of 100: delivered 2+4=6, cancelled 1+0=1 and open
    // 0+2=2. The "x" day is skipped.
    EXPECT_EQ(tileValues(), QStringList({u("9"), u("6"), u("1"), u("2")}));
    EXPECT_EQ(texts(visible<QLabel>("rowTitle")), QStringList({u("سُلّم")}));
}

TEST_F(ReportsTest, ProductVisitsColourTheirConversion) {
    answer("GET", "/dashboard/reports/product-views",
           {{"summary", {{"views", 2210}, {"orders", 41}, {"conversion", 1.9}, {"viewed_not_ordered", 6}}},
            {"products", Json::array({{{"name", "قميص قطني أبيض"}, {"views", 840}, {"orders", 21}, {"conversion", 2.5}},
                                      {{"name", "حقيبة يد صغيرة"}, {"views", 312}, {"orders", 0}, {"conversion", 0}},
                                      {{"name", "عطر زهر الليمون"}, {"views", 1}, {"orders", 1}, {"conversion", 100}}})}});
    open<MerchantReportsScreen>(2);
    ASSERT_TRUE(until([&] { return visible<QLabel>("rowEnd").size() == 3; }));
    const auto ends = visible<QLabel>("rowEnd");
    EXPECT_EQ(texts(ends), QStringList({u("2.5٪"), u("0٪"), u("100٪")}));
    EXPECT_TRUE(drawnIn(ends[0], AppTheme::ink));
    // A product with visits but no orders (0%) is drawn in the warning colour. Both 2.5% and 100%
    // keep the ink colour.
    EXPECT_TRUE(drawnIn(ends[1], AppTheme::warning));  // visits, no order
    EXPECT_TRUE(drawnIn(ends[2], AppTheme::ink));
    // The third tile is the summary's conversion of 1.9, not a value worked out from the products.
    EXPECT_EQ(tileValues()[2], u("1.9٪"));
}

TEST_F(ReportsTest, ExportSharesTheSpreadsheetOfThePeriod) {
    open<MerchantReportsScreen>(0);
    ASSERT_TRUE(until([&] { return !visible<QWidget>("figureTile").empty(); }));
    click(find("exportReport"));
    ASSERT_TRUE(until([&] { return fakes().share->files.size() == 1; }));
    // The export fetches the spreadsheet for the chosen period (`format=xlsx`, the same `from` as
    // the report) and hands it to the share service as a file.
    EXPECT_TRUE(fakes().share->files.first().endsWith(QStringLiteral("sales-report.xlsx")));
    const auto exports = requests("GET", "/dashboard/reports/sales/export");
    ASSERT_EQ(exports.size(), 1u);
    EXPECT_EQ(exports[0].param("format"), "xlsx");
    EXPECT_EQ(QString::fromStdString(exports[0].param("from")), daysAgo(29));

    answer("GET", "/dashboard/reports/sales/export", {{"message", u("التصدير غير متاح").toStdString()}}, 403);
    click(find("exportReport"));
    // A refused export shows the server's message, and the button is enabled again so the export
    // can be retried.
    ASSERT_TRUE(sawSnack(u("التصدير غير متاح")));
    EXPECT_TRUE(until([&] { return find<QToolButton>("exportReport")->isEnabled(); }));
}

TEST_F(ReportsTest, AFailedLoadOffersARetryAndANewerChoiceWins) {
    answer("GET", "/dashboard/reports/sales", {{"message", u("تعذّر جلب التقرير").toStdString()}}, 500);
    open<MerchantReportsScreen>(0);
    // A failed first load shows an error panel; its button, clicked below, is the retry.
    ASSERT_TRUE(until([&] { return find("reportError") != nullptr && find("reportError")->isVisible(); }));

    // A slow sales answer must not land under the orders report chosen after it.
    server.on("GET", api("/dashboard/reports/sales"), [](const fakestore::Request&) {
        fakestore::Response r = fakestore::Response::json({{"summary", {{"items", 12345}}}});
        r.delayMs = 600;
        return r;
    });
    answer("GET", "/dashboard/reports/orders", {{"total", 37}, {"daily", Json::array()}});
    // Retrying sales with a 600 ms delay and choosing orders at once means the sales answer
    // arrives after the orders answer.
    click(find("reportError")->findChild<QPushButton*>());
    click(visible<QWidget>("reportTab1").front());
    ASSERT_TRUE(until([&] { return tileValues().size() == 4 && tileValues()[0] == u("37"); }));
    // The late sales answer must never replace the orders tiles: within 1200 ms its 12,345 items
    // never show.
    EXPECT_FALSE(until([&] { return tileValues().contains(u("12,345")); }, 1200));
}

}  // namespace
}  // namespace analytics_test
