// What the merchant tool services send.

#include "core/export_files.h"
#include <QDir>

#include "api/api_fixture.h"
#include "models/decode_error.h"
#include "services/merchant_tools_service.h"

namespace api_test {
namespace {

// Signs in after the base setup, since every service under test calls dashboard paths.
class ToolRequestsTest : public ApiTest {
protected:
    void SetUp() override {
        ApiTest::SetUp();
        signedIn();
    }
};

TEST_F(ToolRequestsTest, PickupSaveSendsExactlyThreeKeysWithBlanksAsNull) {
    answer("/dashboard/settings", Response::json({{"data", Json::object()}}));
    // Whitespace is trimmed: a blank address goes as null, the hours as 9-5, and the PUT body
    // holds only the three pickup keys.
    harness::runTask(PickupService::save(PickupSettings{true, QStringLiteral("   "), QStringLiteral(" 9-5 ")}));
    const auto sent = requestsTo("/dashboard/settings");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "PUT");
    EXPECT_EQ(sent[0].body, R"({"pickup_enabled":true,"pickup_address":null,"pickup_hours":"9-5"})");
}

TEST_F(ToolRequestsTest, ExportsAskForTheSpreadsheetAndShareIt) {
    // Two bytes with a binary content type; the header's file name holds a colon and slashes.
    Response file = Response::text("PK", 200, "application/octet-stream");
    file.headers.push_back({"Content-Disposition", "attachment; filename=\"report: 2024/05.xlsx\""});
    answer("/dashboard/products/export", file);
    harness::runTask(ExportService::products(QString()));
    const auto sent = requestsTo("/dashboard/products/export");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].query, "format=xlsx");  // an empty status is not sent
    ASSERT_EQ(fakes().share->files.size(), 1);
    // Only the base name of the server's file name is used, never its folders, and the
    // file waits in the program's own private folder.
    EXPECT_EQ(QFileInfo(fakes().share->files[0]).dir(), QDir(export_files::folder()));

    answer("/dashboard/orders/export", Response::text("PK", 200, "application/octet-stream"));
    // With a one-day range and no status, from equals to and status is sent empty, unlike the
    // products export, which leaves an empty status out.
    harness::runTask(ExportService::orders(1, QString()));
    const auto orders = requestsTo("/dashboard/orders/export");
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0].param("from"), orders[0].param("to"));
    EXPECT_EQ(orders[0].param("status"), "");
    // With no file name header, the saved file takes the default name.
    EXPECT_TRUE(fakes().share->files.last().endsWith(QStringLiteral("/orders.xlsx")));  // the default name
}

TEST_F(ToolRequestsTest, CatalogueSwitchesAndNotes) {
    answer("/dashboard/products/77/move", Response::json({{"changed", 2}}));
    // Moving down sends direction down, and the answer's changed count comes back as the result.
    EXPECT_EQ(harness::runTask(CatalogToolsService::moveProduct(QStringLiteral("77"), false)), 2);
    EXPECT_EQ(requestsTo("/dashboard/products/77/move").at(0).body, R"({"direction":"down"})");
    answer("/dashboard/orders/9/notes", Response::json({{"data", "nope"}}));
    // A data value the note decoder does not accept throws DecodeError.
    EXPECT_THROW(harness::runTask(OrderToolsService::addNote(QStringLiteral("9"), QStringLiteral("x"))), DecodeError);
    answer("/dashboard/orders/9", Response::json({{"data", nullptr}}));
    // A null data value still decodes, and the source falls back to online.
    const OrderExtras e = harness::runTask(OrderToolsService::extras(QStringLiteral("9")));
    EXPECT_EQ(e.source, QStringLiteral("online"));
}

}  // namespace
}  // namespace api_test
