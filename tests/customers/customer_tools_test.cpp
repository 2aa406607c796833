/*
 * Tests customer filters, page parsing and sheet export. CustomerFilters builds a request query
 * and reports whether anything beyond the search narrows or reorders the list, and copyWith
 * applies a Change to a copy. CustomerScreenPage reads a loosely formed list answer. The export,
 * run against the fixture's fake server, writes the server's bytes to a file named from
 * Content-Disposition and hands that file to the fake share.
 */
#include <QDir>
#include <QFile>

#include "customers/customers_fixture.h"
#include "core/paths.h"
#include "services/merchant_tools_service.h"

namespace customers_test {
namespace {

TEST(CustomerFilters, QuerySendsOnlyWhatNarrowsOrReorders) {
    struct Case {
        const char* name;
        CustomerFilters filters;
        bool active;
        // Expected pairs in the order the query lists them: search, city, orders_min, sort.
        std::vector<std::pair<QString, QString>> query;
    };
    CustomerFilters searchOnly;
    searchOnly.search = u("omar");
    CustomerFilters all;
    all.search = u("x");
    all.city = u("دمشق");
    all.ordersMin = 2;
    all.sort = u("spent_desc");
    CustomerFilters sortOnly;
    sortOnly.sort = u("orders_desc");
    const std::vector<Case> cases = {
        {"default", CustomerFilters{}, false, {}},
        {"search alone is not a filter", searchOnly, false, {{u("search"), u("omar")}}},
        {"a sort other than newest is", sortOnly, true, {{u("sort"), u("orders_desc")}}},
        {"everything", all, true,
         {{u("search"), u("x")}, {u("city"), u("دمشق")}, {u("orders_min"), u("2")}, {u("sort"), u("spent_desc")}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A search alone leaves active false, but a sort other than the default makes it true.
        EXPECT_EQ(c.filters.active(), c.active);
        EXPECT_EQ(c.filters.query().items(), c.query);
    }
}

TEST(CustomerFilters, CopyWithKeepsWhatIsLeftOutAndClearWins) {
    CustomerFilters f;
    f.city = u("حلب");
    CustomerFilters::Change set;
    set.ordersMin = 2;
    const CustomerFilters two = f.copyWith(set);
    EXPECT_EQ(two.ordersMin, 2);
    EXPECT_EQ(two.city, u("حلب"));
    CustomerFilters::Change both;
    both.ordersMin = 5;
    // Setting a value and asking to clear it in the same Change leaves ordersMin empty.
    both.clearOrdersMin = true;
    EXPECT_FALSE(two.copyWith(both).ordersMin.has_value());
}

TEST(CustomerScreenPage, ReadsCitiesAndPagingLeniently) {
    // Of five entries, the string "junk" is skipped, leaving 4 items. Ids 8 and 9 have an empty or
    // missing city, so cityOf has only id 7, and its later row sets "حلب". The total arrives as
    // the string "41" and is read as 41.
    const Json answer = Json::parse(R"({"data":[{"id":7,"name":"a","city":"دمشق"},{"id":8,"name":"b","city":""},
        {"id":9,"name":"c"},"junk",{"id":7,"name":"a2","city":"حلب"}],"meta":{"total":"41"}})");
    const CustomerScreenPage p = CustomerScreenPage::fromJson(answer);
    EXPECT_EQ(p.items.size(), 4u);
    EXPECT_EQ(p.cityOf.size(), 1);
    EXPECT_EQ(p.cityOf.value(u("7")), u("حلب"));  // a later row with the same id wins
    EXPECT_EQ(p.total, 41);
    EXPECT_EQ(p.lastPage, 0);  // a meta object without last_page
    const CustomerScreenPage bare = CustomerScreenPage::fromJson(Json::parse(R"({"data":[]})"));
    // Without any meta object, lastPage falls back to 1 and total to 0.
    EXPECT_EQ(bare.lastPage, 1);
    EXPECT_EQ(bare.total, 0);
}

TEST(ExportFileName, ForbiddenCharactersBecomeUnderscores) {
    // The colon and the slash become underscores, while spaces and the dot stay.
    EXPECT_EQ(merchant_tools_service::cleanFileName(u("report: 2024/05.xlsx")), u("report_ 2024_05.xlsx"));
    EXPECT_EQ(merchant_tools_service::cleanFileName(u("a\\b*c?d\"e<f>g|h")), u("a_b_c_d_e_f_g_h"));
}

class ExportTest : public CustomersTest {};

TEST_F(ExportTest, WritesTheServersFileCleanedAndSharesIt) {
    struct Case {
        const char* name;
        std::optional<std::string> disposition;
        QString expected;
    };
    const std::vector<Case> cases = {
        // The client keeps only the last part of a name that holds folders.
        {"server name with a folder", "attachment; filename=\"report: 2024/05.xlsx\"", u("05.xlsx")},
        {"plain server name", "attachment; filename=\"customers-2026.xlsx\"", u("customers-2026.xlsx")},
        {"no name from the server", std::nullopt, u("customers.xlsx")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fakes().share->files.clear();
        // The handler is replaced for each case and captures the case by value; the body is fixed
        // and only the header varies.
        server.on("GET", api("/dashboard/customers/export"), [c](const fakestore::Request&) {
            fakestore::Response r = fakestore::Response::text("PKsheet", 200, "application/octet-stream");
            if (c.disposition) r.headers.emplace_back("Content-Disposition", *c.disposition);
            return r;
        });
        CustomerFilters f;
        f.city = u("حلب");
        runTask(CustomerToolsService::exportSheet(f));
        ASSERT_EQ(fakes().share->files.size(), 1);
        const QString path = fakes().share->files.first();
        // The leading slash makes sure the whole file name matches, not just a tail of a longer
        // name.
        EXPECT_TRUE(path.endsWith(QLatin1Char('/') + c.expected)) << path.toStdString();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), QByteArray("PKsheet"));
        const auto sent = requests("GET", "/dashboard/customers/export");
        // The format is always xlsx, and the filters' city is passed on with the request.
        EXPECT_EQ(sent.back().param("format"), "xlsx");
        EXPECT_EQ(sent.back().param("city"), "حلب");
    }
}

}  // namespace
}  // namespace customers_test
