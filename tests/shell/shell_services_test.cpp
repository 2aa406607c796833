// The add-on, feedback and export services of the signed-in frame.

#include <QFile>

#include "services/addons_service.h"
#include "services/digital_hub_service.h"
#include "services/feedback_service.h"
#include "shell_fixture.h"

namespace shell_test {
namespace {

// The first addons element, a bare number, is dropped rather than failing the decode; the string
// "true" reads as not enabled, and the points list turns the number 1 into "1". A missing mode
// reads as "off", which is not active, and a missing published flag reads as true.
TEST(AddonRecords, DecodesLenientlyAndRefusesWrongTypes) {
    const auto s = AddonsState::fromJson(j(R"({"addons": [1, {"key": "pos", "enabled": "true", "points": [1, "x"]}]})"));
    EXPECT_EQ(s.mode, QStringLiteral("off"));
    EXPECT_FALSE(s.active());
    EXPECT_TRUE(s.published);
    ASSERT_EQ(s.addons.size(), 1u);
    EXPECT_FALSE(s.addons[0].enabled);
    EXPECT_EQ(s.addons[0].title, QString());
    EXPECT_EQ(s.addons[0].points, (QStringList{QStringLiteral("1"), QStringLiteral("x")}));
    // An unknown mode such as "xyz" still counts as active.
    EXPECT_TRUE(AddonsState::fromJson(j(R"({"mode": "xyz"})")).active());
    EXPECT_FALSE(AddonsState::fromJson(j(R"({"published": false})")).published);
    // Leniency stops at containers and fields of the wrong kind: an object where the list belongs,
    // a string for points, a number for setup or a boolean for suggestion each throw.
    for (const char* bad : {R"({"addons": {}})", R"({"addons": [{"points": "a"}]})", R"({"addons": [{"setup": 3}]})",
                            R"({"addons": [{"suggestion": true}]})"})
        EXPECT_THROW(AddonsState::fromJson(j(bad)), std::exception) << bad;
}

// Entries that are not objects, or whose key is not a string, are skipped, so two of the four
// survive; a reason without a label uses its key as the label.
TEST(FeedbackRecords, ReasonsFromTheServerOrTheBuiltInList) {
    const auto s = FeedbackState::fromJson(
        j(R"({"testimonial": true, "deletion_reasons": [{"key": "a", "label": "أ"}, {"key": "b"}, {"key": 3}, 5]})"));
    EXPECT_TRUE(s.testimonialDue);
    ASSERT_EQ(s.deletionReasons.size(), 2u);
    EXPECT_EQ(s.deletionReasons[1], std::make_pair(QStringLiteral("b"), QStringLiteral("b")));
    // When no reason survives, the built-in list of eight is used, from "no_sales" to "other"; a
    // testimonial flag that is not a boolean, such as "yes", reads as not due.
    const auto fallback = FeedbackState::fromJson(j(R"({"testimonial": "yes", "deletion_reasons": [{"key": 1}]})"));
    EXPECT_FALSE(fallback.testimonialDue);
    ASSERT_EQ(fallback.deletionReasons.size(), 8u);
    EXPECT_EQ(fallback.deletionReasons.front().first, QStringLiteral("no_sales"));
    EXPECT_EQ(fallback.deletionReasons.back().first, QStringLiteral("other"));
    // A reasons value that is not a list throws instead of falling back.
    EXPECT_THROW(FeedbackState::fromJson(j(R"({"deletion_reasons": "x"})")), std::exception);
}

class ShellServicesTest : public ShellTest {};

// A cashier, and an owner on a pos account, both return before any request, so the count is still
// zero after two refreshes.
TEST_F(ShellServicesTest, AddonsRefreshSkipsCashiersAndPosAccountsAndSwallowsFailures) {
    server.on("GET", api("/dashboard/addons"),
              [](const Request&) { return Response::json({{"mode", "simple"}, {"addons", Json::array()}, {"suggested", 2}}); });
    ApiClient::role = QStringLiteral("cashier");
    harness::runTask(AddonsService::refresh());
    ApiClient::role = QStringLiteral("owner");
    ApiClient::accountKind = QStringLiteral("pos");
    harness::runTask(AddonsService::refresh());
    EXPECT_EQ(server.requestCount("GET", api("/dashboard/addons")), 0u);

    // Only the store account reaches the server; the answer's mode and suggested count land in
    // ApiClient's shared fields.
    ApiClient::accountKind = QStringLiteral("store");
    harness::runTask(AddonsService::refresh());
    EXPECT_EQ(ApiClient::addonsMode, QStringLiteral("simple"));
    EXPECT_EQ(ApiClient::addonsSuggested, 2);

    // A server error does not escape runTask and leaves the mode from the previous refresh in
    // place.
    server.on("GET", api("/dashboard/addons"), [](const Request&) { return Response::json({{"message", "x"}}, 500); });
    harness::runTask(AddonsService::refresh());
    EXPECT_EQ(ApiClient::addonsMode, QStringLiteral("simple"));
}

// A name of spaces only is left out of the body, and " سامر " is trimmed before it is sent;
// author_name appears only in the second request.
TEST_F(ShellServicesTest, FeedbackSubmitSendsTheTrimmedNameOnlyWhenGiven) {
    server.on("POST", api("/dashboard/feedback/testimonial"), [](const Request&) { return Response::json(Json::object()); });
    EXPECT_EQ(harness::runTask(FeedbackService::submit(QStringLiteral("   "), QStringLiteral("رائع جداً"), 5)),
              QStringLiteral("شكراً! رأيك وصلنا."));
    (void)harness::runTask(FeedbackService::submit(QStringLiteral(" سامر "), QStringLiteral("رائع جداً"), 4));
    const auto sent = requestsTo("/dashboard/feedback/testimonial");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].json(), j(R"({"rating": 5, "body": "رائع جداً"})"));
    EXPECT_EQ(sent[1].json(), j(R"({"rating": 4, "body": "رائع جداً", "author_name": "سامر"})"));
}

TEST_F(ShellServicesTest, ExportWritesTheServersFileSafelyNamedAndSharesIt) {
    struct Case {
        std::string disposition;
        QString expected;
    };
    // The filename from Content-Disposition is used as given; with no header the file is named
    // store-data.xlsx.
    const std::vector<Case> cases = {
        {"attachment; filename=\"demo-data.xlsx\"", QStringLiteral("demo-data.xlsx")},
        {"", QStringLiteral("store-data.xlsx")},
    };
    for (const Case& c : cases) {
        // The share fake keeps its files between iterations, so it is cleared to keep the count at
        // one per case.
        fakes().share->files.clear();
        server.on("GET", api("/dashboard/exports/all"), [c](const Request&) {
            Response r = Response::text("PKbytes", 200, "application/octet-stream");
            if (!c.disposition.empty()) r.headers.emplace_back("Content-Disposition", c.disposition);
            return r;
        });
        harness::runTask(DigitalHubService::exportAll());
        ASSERT_EQ(fakes().share->files.size(), 1) << c.disposition;
        EXPECT_TRUE(fakes().share->files[0].endsWith(QStringLiteral("/") + c.expected)) << fakes().share->files[0].toStdString();
        // The written file must hold the body bytes unchanged; it is removed once checked.
        QFile f(fakes().share->files[0]);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("PKbytes"));
        f.remove();
    }
    // Each of ':', '*' and '?' becomes '_'; a name of ".." is refused and the second argument, the
    // fallback, is used.
    EXPECT_EQ(digital_hub::exportFileName(QStringLiteral("a:b*c?.xlsx"), QStringLiteral("x")), QStringLiteral("a_b_c_.xlsx"));
    EXPECT_EQ(digital_hub::exportFileName(QStringLiteral(".."), QStringLiteral("store-data.xlsx")), QStringLiteral("store-data.xlsx"));
}

}  // namespace
}  // namespace shell_test
