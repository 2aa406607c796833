// The guidance records and rules on their own: lessons as the server sends them, their
// grouping and search, the coach's rules, the assistant's suggestions, and the journey's
// strict decoding.

#include <QDateTime>
#include <gtest/gtest.h>

#include "models/decode_error.h"
#include "models/journey.h"
#include "models/lesson.h"
#include "screens/guidance/coach.h"
#include "screens/guidance/page_help.h"

namespace {

// Builds a QString from UTF-8 bytes, so the Arabic literals compare correctly.
QString u(const char* s) { return QString::fromUtf8(s); }
// Parses a JSON text literal into a Json value.
Json j(const char* text) { return Json::parse(text); }

TEST(LessonRecord, ReadsWhatTheServerSends) {
    struct Case {
        const char* json;
        QString id;
        QString category;
        std::optional<int> duration;
    };
    // The cases show that a numeric id becomes a string, a blank category falls back to the
    // default one, and slug is used when id is missing or null. A fractional duration is truncated
    // (95.7 to 95), a string duration is dropped, and the category is trimmed.
    const Case cases[] = {
        {R"({"id": 42, "title": "a", "category": "  "})", "42", u("دروس"), std::nullopt},
        {R"({"slug": "intro", "title": "a", "duration_seconds": 95.7})", "intro", u("دروس"), 95},
        {R"({"id": null, "slug": 7, "title": "a", "duration_seconds": "95"})", "7", u("دروس"), std::nullopt},
        {R"({"id": "x", "title": "a", "category": " تسويق ", "duration_seconds": 60})", "x", u("تسويق"), 60},
    };
    for (const Case& c : cases) {
        const Lesson l = Lesson::fromJson(j(c.json));
        EXPECT_EQ(l.id, c.id) << c.json;
        EXPECT_EQ(l.category, c.category) << c.json;
        EXPECT_EQ(l.durationSeconds, c.duration) << c.json;
    }
    // A blank subtitle and an empty thumb_url both become absent, while page_key is trimmed to
    // "coupons".
    const Lesson blank = Lesson::fromJson(j(R"({"id": 1, "title": "t", "subtitle": "  ", "page_key": " coupons ", "thumb_url": ""})"));
    EXPECT_FALSE(blank.subtitle.has_value());
    EXPECT_EQ(blank.pageKey, QStringLiteral("coupons"));
    EXPECT_FALSE(blank.thumbUrl.has_value());
}

TEST(LessonRecord, ListDropsUntitledAndNonObjects) {
    // Entries without a title, with an empty title, or that are not objects are dropped, so only
    // ids 1 and 4 remain, in their original order.
    const auto list = lessons::listFromData(j(R"([{"id":1,"title":"a"},{"id":2},{"id":3,"title":""},"x",7,{"id":4,"title":"d"}])"));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].id, "1");
    EXPECT_EQ(list[1].id, "4");
    // Data that is not an array yields an empty list instead of an error.
    EXPECT_TRUE(lessons::listFromData(j(R"({"id":1,"title":"a"})")).empty());
}

TEST(LessonRecord, ForPageMatchesExactlyAndNeverTheAcademy) {
    const auto list = lessons::listFromData(j(R"([
        {"id":"a","title":"academy","category":"أكاديمية كافريل","page_key":"coupons"},
        {"id":"b","title":"upper","page_key":"Coupons"},
        {"id":"c","title":"spaced","page_key":"coupons.x"},
        {"id":"d","title":"right","page_key":"coupons"}])"));
    ASSERT_TRUE(lessons::forPage(list, "coupons").has_value());
    // Among four entries only "d" matches: "a" is in the academy category, "b" differs in case,
    // and "c" is a different key.
    EXPECT_EQ(lessons::forPage(list, "coupons")->id, "d");
    // The query is not trimmed or case-folded, so "Coupons " finds nothing.
    EXPECT_FALSE(lessons::forPage(list, "Coupons ").has_value());
    const auto onlyAcademy = lessons::listFromData(j(R"([{"id":"a","title":"t","category":"أكاديمية كافريل","page_key":"help"}])"));
    // A list holding only an academy lesson yields nothing, even though its page_key matches.
    EXPECT_FALSE(lessons::forPage(onlyAcademy, "help").has_value());
}

TEST(LessonRecord, GroupsAndSearchKeepServerOrderAndRenumber) {
    const auto list = lessons::listFromData(j(R"([
        {"id":"1","title":"كوبون","category":"تسويق"},
        {"id":"2","title":"منتج","category":"البداية","subtitle":"صور المنتج"},
        {"id":"3","title":"رابط","category":"تسويق"},
        {"id":"4","title":"ريل","category":"أكاديمية كافريل"}])"));
    // A blank query keeps everything except the academy. Groups appear in the order their category
    // first shows up, so the category of ids 1 and 3 comes before that of id 2.
    auto groups = lessons::grouped(list, "   ");
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].category, u("تسويق"));
    ASSERT_EQ(groups[0].lessons.size(), 2u);
    EXPECT_EQ(groups[0].lessons[1].id, "3");
    EXPECT_EQ(groups[1].lessons[0].id, "2");
    // Subtitle and category match as well as the title.
    EXPECT_EQ(lessons::grouped(list, u("صور")).size(), 1u);
    // Searching a category's name keeps both lessons filed under it.
    groups = lessons::grouped(list, u("تسويق"));
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].lessons.size(), 2u);
    EXPECT_TRUE(lessons::grouped(list, u("ريل")).empty());  // the academy is not searched here
    // Tile labels write the number in Arabic-Indic digits, so 12 becomes "١٢".
    EXPECT_EQ(lessons::tileLabel(12), u("درس ١٢"));
    EXPECT_EQ(lessons::tileLabel(1), u("درس ١"));
}

TEST(CoachRules, AbandonmentReturnAndLengthNotes) {
    // 40 seconds is the first length that counts as leaving unfinished.
    EXPECT_FALSE(Coach::leftUnfinished(39));
    EXPECT_TRUE(Coach::leftUnfinished(40));
    const QDateTime now = QDateTime::fromString("2026-03-09T12:00:00", Qt::ISODate);
    const qint64 hour = 3600 * 1000;
    // 3 days and 23 hours since the mark still earns the return nudge, 4 full days does not, and a
    // stamp 5 hours in the future is treated as recent.
    EXPECT_TRUE(Coach::returnNudges(now.toMSecsSinceEpoch() - (3 * 24 + 23) * hour, now));
    EXPECT_FALSE(Coach::returnNudges(now.toMSecsSinceEpoch() - 4 * 24 * hour, now));
    EXPECT_TRUE(Coach::returnNudges(now.toMSecsSinceEpoch() + 5 * hour, now));  // a stamp from the future
    struct Case {
        std::optional<int> seconds;
        QString note;
    };
    // Brackets: no duration or zero gives no note; 1–60 s gives one phrase; 61–89 s another; from
    // 90 s the two-minute form; 300 s and 660 s give counted minutes, with 11 taking a different
    // noun form from 5.
    const Case cases[] = {{std::nullopt, ""}, {0, ""}, {1, u(" (أقل من دقيقة)")}, {60, u(" (أقل من دقيقة)")},
                          {61, u(" (نحو دقيقة)")}, {89, u(" (نحو دقيقة)")}, {90, u(" (نحو دقيقتين)")},
                          {300, u(" (نحو 5 دقائق)")}, {660, u(" (نحو 11 دقيقة)")}};
    for (const Case& c : cases) EXPECT_EQ(Coach::lengthNote(c.seconds), c.note) << c.seconds.value_or(-1);
}

TEST(CoachRules, EntriesSplitAtTheLastBar) {
    // Entries split at their last bar, and an entry with no bar is dropped. A repeated key keeps
    // its first position but takes the later value ("a" ends up with "3"), and an empty key is
    // allowed, so five inputs give three pairs.
    const auto map = Coach::parseEntries({"a|1", "b|c|2", "no bar", "a|3", "|4"});
    ASSERT_EQ(map.size(), 3u);
    EXPECT_EQ(map[0], std::make_pair(QStringLiteral("a"), QStringLiteral("3")));
    EXPECT_EQ(map[1], std::make_pair(QStringLiteral("b|c"), QStringLiteral("2")));
    EXPECT_EQ(map[2], std::make_pair(QString(), QStringLiteral("4")));
}

TEST(PageHelp, SuggestionsFallBackToHome) {
    // "coupons" has its own two suggestions and "products.new" has its own first one. "reviews"
    // and a missing key both get home's three.
    EXPECT_EQ(page_help::suggestionsFor(QStringLiteral("coupons")).size(), 2);
    EXPECT_EQ(page_help::suggestionsFor(QStringLiteral("products.new")).first(), u("ماذا أكتب في حقل الوصف؟"));
    const QStringList home = page_help::suggestionsFor(QStringLiteral("home"));
    ASSERT_EQ(home.size(), 3);
    EXPECT_EQ(page_help::suggestionsFor(QStringLiteral("reviews")), home);
    EXPECT_EQ(page_help::suggestionsFor(std::nullopt), home);
}

TEST(JourneyRecord, EmptyReplyDefaults) {
    const JourneyState s = JourneyState::fromJson(j("{}"));
    EXPECT_FALSE(s.enrolled);
    EXPECT_FALSE(s.active);
    EXPECT_EQ(s.day, 0);
    // With nothing sent, the journey length defaults to 15 days and every other field is empty or
    // false.
    EXPECT_EQ(s.daysTotal, 15);
    EXPECT_TRUE(s.tasks.empty());
    EXPECT_TRUE(s.phases.empty());
    EXPECT_FALSE(s.note.has_value());
    EXPECT_TRUE(s.justCompleted.isEmpty());
    EXPECT_TRUE(s.storeUrl.isEmpty());
    EXPECT_EQ(s.currentTask(), nullptr);
}

TEST(JourneyRecord, ActiveRule) {
    struct Case {
        const char* data;
        bool active;
    };
    // A journey is active only when enrolled, day ≤ days_total, not finished, and not switched
    // off. A non-boolean "active" value counts as false rather than raising an error.
    const Case cases[] = {
        {R"({"enrolled":true,"day":15,"days_total":15})", true},
        {R"({"enrolled":true,"day":16,"days_total":15})", false},
        {R"({"enrolled":true,"day":3,"finished":true})", false},
        {R"({"enrolled":true,"day":3,"active":false})", false},
        {R"({"enrolled":false,"day":3})", false},
        {R"({"enrolled":true,"day":3,"active":"yes"})", false},
    };
    for (const Case& c : cases) {
        Json reply = Json::object();
        reply["data"] = j(c.data);
        EXPECT_EQ(JourneyState::fromJson(reply).active, c.active) << c.data;
    }
}

TEST(JourneyRecord, StrictNumbersAndLists) {
    // Each case breaks the strict decoding: a numeric field sent as a string, tasks given as an
    // object, data given as an array, or a progress goal sent as a string. Each must throw
    // DecodeError.
    const char* bad[] = {R"({"data":{"day":"3"}})", R"({"data":{"tasks":{}}})", R"({"data":[]})",
                         R"({"data":{"tasks":[{"outcome":{"label":"x","goal":"5"}}]}})"};
    for (const char* b : bad) EXPECT_THROW(JourneyState::fromJson(j(b)), DecodeError) << b;
    // Null for data or just_completed is accepted and read as absent.
    EXPECT_NO_THROW(JourneyState::fromJson(j(R"({"data":null,"just_completed":null})")));
}

TEST(JourneyRecord, TasksAndTheirParts) {
    const JourneyState s = JourneyState::fromJson(j(R"({"data":{"tasks":[
        {"key":"a","instruction":"   ","why":" because ","share":[{"label":"x","message":""},{"label":"y","message":" "}],
         "review":{"text":"t"},"progress":{"current":2.9,"goal":5}},
        {"key":"b","status":"current"},{"key":"c","status":"current"}]}})"));
    ASSERT_EQ(s.tasks.size(), 3u);
    const JourneyTask& a = s.tasks[0];
    // A task without a status or check gets "locked" and "auto".
    EXPECT_EQ(a.status, "locked");
    EXPECT_EQ(a.check, "auto");
    // A blank instruction is replaced by the "why" text, which is kept untrimmed.
    EXPECT_EQ(a.instruction, " because ");
    // Of the share entries, "x" with an empty message is dropped while "y", whose message is a
    // single space, is kept.
    ASSERT_EQ(a.share.size(), 1u);
    EXPECT_EQ(a.share[0].label, "y");
    ASSERT_TRUE(a.review.has_value());
    // A review with no verdict reads as "fix", which is not good.
    EXPECT_EQ(a.review->verdict, "fix");
    EXPECT_FALSE(a.review->good());
    // A fractional current count is truncated, so 2.9 becomes 2.
    EXPECT_EQ(a.progress->current, 2);
    // A goal of 0 gives a ratio of 0 rather than dividing by zero, and 7 of 5 is capped at 1.
    EXPECT_EQ(JourneyProgress({3, 0, ""}).ratio(), 0.0);
    EXPECT_EQ(JourneyProgress({7, 5, ""}).ratio(), 1.0);
    // The current task is the first task marked "current", so "b" wins over "c".
    EXPECT_EQ(s.currentTask()->key, "b");
}

TEST(JourneyRecord, StoreUrlCarriedOverOnlyFromAPreviousState) {
    JourneyState previous;
    previous.storeUrl = QStringLiteral("https://demo.kavrel.test");
    const Json reply = j(R"({"data":{"enrolled":true}})");
    // When the reply has no store_url, the URL from the previous state is carried over. With no
    // previous state the URL is empty.
    EXPECT_EQ(JourneyState::fromJson(reply, &previous).storeUrl, previous.storeUrl);
    EXPECT_TRUE(JourneyState::fromJson(reply).storeUrl.isEmpty());
    // A store_url at the reply's top level replaces the carried one.
    EXPECT_EQ(JourneyState::fromJson(j(R"({"store_url":"https://x.test"})"), &previous).storeUrl, "https://x.test");
}

}  // namespace
