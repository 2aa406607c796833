// The wording and the small rules of the AI tools, as tables.

#include <gtest/gtest.h>

#include "models/ai_tools_rules.h"
#include "services/marketing_post_service.h"

namespace {

// Checks the pure helpers behind the AI tools as tables of input and expected output. They cover
// the Arabic count wording for photos and products, the daily job limit and its summary line,
// which job statuses count as busy, the client configuration text with a key or with a
// placeholder, key dates, the writer's hint, the marketing post body and former price, and where
// restyling starts. Each row goes through the same call and streams its input into the failure
// message, so a failing row names itself. u turns the UTF-8 literals into QString, because every
// result is compared as QString. No test shares state or depends on the order it runs in.
QString u(const char* s) { return QString::fromUtf8(s); }

TEST(AiImportRules, PhotoCountReadsLikeArabic) {
    // The rows cover 1 and 2, which expect their own words with no digit, 3 and 10 with the plural
    // noun, 11 with the singular noun, and 103, which expects the plural again. Checking both 10
    // and 11 pins the boundary where the noun form changes.
    const std::vector<std::pair<int, const char*>> cases = {
        {1, "صورة واحدة"}, {2, "صورتين"}, {3, "3 صور"}, {10, "10 صور"}, {11, "11 صورة"}, {103, "103 صور"}};
    for (const auto& [n, text] : cases) EXPECT_EQ(ai_import_rules::photoCount(n), u(text)) << n;
}

TEST(AiImportRules, RunButtonNamesTheApprovedProducts) {
    // The counts 1, 2, 5 and 11 repeat the number forms from the photo rows. The zero row expects
    // a different sentence that asks the user to approve a product, with no count in it.
    const std::vector<std::pair<int, const char*>> cases = {{1, "أنشئ منتجًا واحدًا كمسودّة"},
                                                            {2, "أنشئ منتجين كمسودّة"},
                                                            {5, "أنشئ 5 منتجات كمسودّة"},
                                                            {11, "أنشئ 11 منتجًا كمسودّة"},
                                                            {0, "وافق على منتج لتُنشئه"}};
    for (const auto& [n, text] : cases) EXPECT_EQ(ai_import_rules::runLabel(n), u(text)) << n;
}

TEST(AiImportRules, DailyLimit) {
    struct Case {
        Json limits;
        bool blocked;
    };
    // Traced rows: a null Json never blocks. An empty object means zero used against a default of
    // three a day, so used_today 3 blocks and 2 does not. With jobs_per_day given, 5 of 10 passes
    // and 10 of 10 blocks, so reaching the limit exactly is enough to block. The last row shows
    // both fields are read even when they arrive as strings.
    const std::vector<Case> cases = {
        {Json(), false},                                           // no limits known: never blocks
        {Json::object(), false},                                   // nothing used, three a day
        {Json{{"used_today", 3}}, true},                           // no jobs_per_day: three
        {Json{{"used_today", 2}}, false},
        {Json{{"used_today", 5}, {"jobs_per_day", 10}}, false},
        {Json{{"used_today", 10}, {"jobs_per_day", 10}}, true},
        {Json{{"used_today", "4"}, {"jobs_per_day", "4"}}, true},  // numbers sent as text
    };
    // dump() puts the failing row's Json into the message, since a bool alone would not say which
    // row failed.
    for (const Case& c : cases) EXPECT_EQ(ai_import_rules::atLimit(c.limits), c.blocked) << c.limits.dump();
    // With no limits known there is nothing to show, so the line is empty rather than a sentence
    // with missing numbers.
    EXPECT_TRUE(ai_import_rules::limitLine(Json()).isEmpty());
    // With all three fields present, the line gives used of allowed and the per-run image cap,
    // joined by a middle dot.
    EXPECT_EQ(ai_import_rules::limitLine(Json{{"used_today", 1}, {"jobs_per_day", 3}, {"max_images", 10}}),
              u("حدّ اليوم: 1 من 3 عمليات · حتى 10 صورة في المرة"));
}

TEST(AiImportRules, BusyStatesAreTheFourTheClientKnows) {
    // Only these four statuses are expected to count as busy.
    for (const char* s : {"pending", "running", "extracting", "queued"})
        EXPECT_TRUE(ai_import_rules::isBusy(Json{{"status", s}})) << s;
    // review, done, failed and an empty status all read as not busy, and the next line adds an
    // object with no status field at all.
    for (const char* s : {"review", "done", "failed", ""}) EXPECT_FALSE(ai_import_rules::isBusy(Json{{"status", s}})) << s;
    EXPECT_FALSE(ai_import_rules::isBusy(Json::object()));
}

TEST(AiConnectRules, ConfigurationsCarryTheKeyOrThePlaceholder) {
    // The URL is only echoed back into the generated text; nothing is fetched.
    const QString url = QStringLiteral("https://demo.kavrel.app/mcp");
    // The desktop form starts a command whose arguments carry the address and an Authorization
    // header. The header is filled from an env entry holding "Bearer" plus the key, so the key
    // itself appears only once in the text.
    EXPECT_EQ(ai_connect_rules::clientConfig(QStringLiteral("desktop"), url, QStringLiteral("k123")),
              QStringLiteral("{\n"
                             "  \"mcpServers\": {\n"
                             "    \"vornek\": {\n"
                             "      \"command\": \"npx\",\n"
                             "      \"args\": [\n"
                             "        \"-y\",\n"
                             "        \"mcp-remote\",\n"
                             "        \"https://demo.kavrel.app/mcp\",\n"
                             "        \"--header\",\n"
                             "        \"Authorization:${AUTH_HEADER}\"\n"
                             "      ],\n"
                             "      \"env\": {\n"
                             "        \"AUTH_HEADER\": \"Bearer k123\"\n"
                             "      }\n"
                             "    }\n"
                             "  }\n"
                             "}"));
    // Given an empty key, the Arabic placeholder takes the key's place after Bearer. This form
    // puts the url and headers straight into the entry, with no command.
    EXPECT_EQ(ai_connect_rules::clientConfig(QStringLiteral("cursor"), url, QString()),
              u("{\n"
                "  \"mcpServers\": {\n"
                "    \"vornek\": {\n"
                "      \"url\": \"https://demo.kavrel.app/mcp\",\n"
                "      \"headers\": {\n"
                "        \"Authorization\": \"Bearer المفتاح_هنا\"\n"
                "      }\n"
                "    }\n"
                "  }\n"
                "}"));
    // The "code" client gets a single shell line rather than JSON, and the header is quoted
    // because it contains a space.
    EXPECT_EQ(ai_connect_rules::clientConfig(QStringLiteral("code"), url, QStringLiteral("k123")),
              QStringLiteral("claude mcp add --transport http vornek https://demo.kavrel.app/mcp --header "
                             "\"Authorization: Bearer k123\""));
    EXPECT_EQ(ai_connect_rules::clientConfig(QStringLiteral("code"), url, QString()),
              u("claude mcp add --transport http vornek https://demo.kavrel.app/mcp --header "
                "\"Authorization: Bearer المفتاح_هنا\""));
    // The step counts differ by client: four for desktop and three for code.
    EXPECT_EQ(ai_connect_rules::clientSteps(QStringLiteral("desktop")).size(), 4);
    EXPECT_EQ(ai_connect_rules::clientSteps(QStringLiteral("code")).size(), 3);
    // Only the opening of the note is checked. configNote(true) is the case where the key is
    // already inside the generated text.
    EXPECT_TRUE(ai_connect_rules::configNote(true).startsWith(u("المفتاح موضوع في النص — انسخه كاملًا. ChatGPT")));
}

TEST(AiConnectRules, KeyDates) {
    // The rows show keyDate taking the date part as written, with month and day left unpadded. An
    // offset does not move the day to local time, and fractional seconds are accepted. A null
    // value, non-date text and an empty string all give a dash.
    const std::vector<std::pair<Json, const char*>> cases = {
        {Json("2026-03-07T10:20:30Z"), "2026/3/7"},
        {Json("2026-12-31T23:59:59+03:00"), "2026/12/31"},  // as written, not moved to local time
        {Json("2025-01-05T00:00:00.000000Z"), "2025/1/5"},
        {Json(), "—"},
        {Json("yesterday"), "—"},
        {Json(""), "—"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(ai_connect_rules::keyDate(value), u(text)) << value.dump();
    // With no last_used_at field, the line ends with a never-used phrase.
    EXPECT_EQ(ai_connect_rules::keyLine(Json{{"created_at", "2026-03-07T10:00:00Z"}}), u("أُنشئ 2026/3/7 · لم يُستخدم بعد"));
    // A bad created_at only turns its own part into a dash; the last-use part still shows its
    // date.
    EXPECT_EQ(ai_connect_rules::keyLine(Json{{"created_at", "bad"}, {"last_used_at", "2026-04-01T08:00:00Z"}}),
              u("أُنشئ — · آخر استخدام 2026/4/1"));
}

TEST(WriterRules, HintFollowsReadinessOutcomeAndPhoto) {
    using writer_rules::HintLook;
    struct Case {
        bool ready, done, usedImage, hasPhoto;
        const char* text;
        HintLook look;
    };
    // Traced rows: not ready wins outright, since the first row has every other flag true and
    // still gets the plain prompt. Before the text is done, hasPhoto picks between reading the
    // picture and writing from the name. Once done, a used image gives Done. A photo that was
    // present but not used gives Warning. No photo gives the other Done text.
    const std::vector<Case> cases = {
        {false, true, true, true, "اكتب اسم المنتج أولًا، ثم اضغط الزر.", HintLook::Plain},
        {true, false, false, true, "سننظر في صورة منتجك ونكتب الوصف ووصف غوغل مما فيها.", HintLook::Plain},
        {true, false, false, false, "سنكتب الوصف ووصف غوغل من اسم المنتج. أضف صورة أولًا ليصبح الوصف أدقّ.", HintLook::Plain},
        {true, true, true, true, "✅ كتبنا الوصف من صورة منتجك — راجعه وعدّله قبل الحفظ.", HintLook::Done},
        {true, true, false, true, "⚠️ تعذّرت قراءة الصورة هذه المرة، فكتبنا من الاسم. راجع التفاصيل جيدًا.", HintLook::Warning},
        {true, true, false, false, "✅ كتبنا الوصف — راجعه وعدّله كما تشاء قبل الحفظ.", HintLook::Done},
    };
    for (const Case& c : cases) {
        const writer_rules::Hint h = writer_rules::hint(c.ready, c.done, c.usedImage, c.hasPhoto);
        EXPECT_EQ(h.text, u(c.text));
        EXPECT_EQ(h.look, c.look);
    }
    // The name is judged after trimming. Two trimmed Latin letters are not enough, while three
    // trimmed Arabic letters are.
    EXPECT_FALSE(writer_rules::ready(QStringLiteral("  ab  ")));
    EXPECT_TRUE(writer_rules::ready(u(" قمي ")));
}

TEST(MarketingRules, FormerPriceAndTrimmedTexts) {
    // A former price is kept only when it is strictly above the current price. The same price, no
    // price or a lower price all give nullopt.
    EXPECT_EQ(MarketingPostService::wasPrice(100, 120.0), std::optional<double>(120.0));
    EXPECT_EQ(MarketingPostService::wasPrice(100, 100.0), std::nullopt);
    EXPECT_EQ(MarketingPostService::wasPrice(100, std::nullopt), std::nullopt);
    EXPECT_EQ(MarketingPostService::wasPrice(100, 80.0), std::nullopt);

    // Badge and headline are trimmed, and a key is left out entirely when its value trims to
    // nothing. Format is always present, and was_price appears only when a value is passed.
    const Json full = MarketingPostService::body(u(" جديد "), QStringLiteral("story"), u("  عرض الصيف "), 120.0);
    EXPECT_EQ(full, (Json{{"format", "story"}, {"headline", "عرض الصيف"}, {"badge", "جديد"}, {"was_price", 120.0}}));
    const Json bare = MarketingPostService::body(QStringLiteral("   "), QStringLiteral("square"), QStringLiteral(" "), std::nullopt);
    EXPECT_EQ(bare, (Json{{"format", "square"}}));
}

TEST(RestyleRules, StartIndex) {
    const QStringList urls = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    struct Case {
        std::optional<int> index;
        std::optional<QString> main;
        int start;
    };
    // Traced with three URLs: index 1 is inside the list and wins over the main picture. Index 7
    // is past the end, so the position of main "c" (2) is used. A negative index with no main
    // picture gives 0, and so does a main picture missing from the list.
    const std::vector<Case> cases = {
        {1, QStringLiteral("c"), 1},              // a valid position wins
        {7, QStringLiteral("c"), 2},              // beyond the list: the main picture
        {std::nullopt, QStringLiteral("b"), 1},
        {-1, std::nullopt, 0},                    // no main picture: the first
        {std::nullopt, QStringLiteral("zz"), 0},  // a main picture not in the list
    };
    for (const Case& c : cases) EXPECT_EQ(restyle_rules::startIndex(urls, c.index, c.main), c.start);
    // An empty list gives 0 even for index 0, so callers get no error for a list with nothing in
    // it.
    EXPECT_EQ(restyle_rules::startIndex({}, 0, std::nullopt), 0);
}

}  // namespace
