// The conversation's rules without a screen: what a turn sends, how failures and the quota
// read, the colours exchanged with the server and the chart's geometry.

#include <gtest/gtest.h>

#include "core/api_exception.h"
#include "core/bidi_text.h"
#include "core/formatters.h"
#include "models/assistant_conversation.h"
#include "models/assistant_rules.h"
#include "services/insights_service.h"

namespace {

namespace rules = assistant_rules;
// Turns UTF-8 literals into QString; this file does not use the screen fixture's helper.
QString u(const char* s) { return QString::fromUtf8(s); }

// Builds an entry from the user or from the assistant with the given text.
AssistantEntry entry(bool user, const std::string& text) {
    const QString t = QString::fromStdString(text);
    return user ? AssistantEntry::user(t) : AssistantEntry::assistant(t);
}

// The 20 entries m0 to m19 alternate between user and assistant.
TEST(AssistantWindow, SendsTheLastTwelveNonEmptyEntriesUntrimmed) {
    std::vector<AssistantEntry> entries;
    for (int i = 0; i < 20; ++i) {
        const std::string number = std::to_string(i);
        entries.push_back(entry(i % 2 == 0, "m" + number));
    }
    // Without this blank entry being skipped, it would take one of the twelve places and push m9
    // out of the window.
    entries.insert(entries.begin() + 15, entry(false, "   "));  // blank: never sent
    // With the blank skipped, the hidden line and m9 to m19 make exactly twelve, so m9 comes first
    // and the spaces around " last " are kept.
    entries.push_back(AssistantEntry::user(u(" last "), true));  // a hidden line goes too
    const auto window = rules::apiWindow(entries);
    ASSERT_EQ(window.size(), 12u);
    EXPECT_EQ(window.front().second, u("m9"));
    EXPECT_EQ(window.back().first, u("user"));
    EXPECT_EQ(window.back().second, u(" last "));
}

// An entry is found by its id however many entries before it went; a removed entry is
// found no more, and its id is never given to another.
TEST(AssistantConversationIds, StayWithTheirEntriesWhenHiddenLinesGo) {
    AssistantConversation c;
    const auto first = c.append(entry(true, "a"));
    const auto hidden = c.append(AssistantEntry::user(u("h"), true));
    const auto card = c.append(entry(false, "card"));
    // removeIf returns the ids it removed, here only the hidden line's.
    const auto removed = c.removeIf([](const AssistantEntry& e) { return e.hidden; });
    EXPECT_EQ(removed, std::vector<AssistantConversation::Id>{hidden});
    ASSERT_NE(c.find(card), nullptr);
    EXPECT_EQ(c.find(card)->text, u("card"));
    // The card's index drops from 2 to 1 once the hidden line goes, while its id stays the same.
    EXPECT_EQ(c.indexOf(card), std::optional<size_t>(1));
    EXPECT_EQ(c.find(hidden), nullptr);
    EXPECT_EQ(c.indexOf(hidden), std::nullopt);
    EXPECT_EQ(c.lastId(), std::optional<AssistantConversation::Id>(card));
    const auto next = c.append(entry(true, "b"));
    EXPECT_NE(next, hidden);
    // Ids only grow, so the hidden line's id is never handed out again.
    EXPECT_GT(next, card);
    EXPECT_EQ(c.find(first)->text, u("a"));
    EXPECT_EQ(c.entries().size(), c.ids().size());
}

// The apply question names every key the settings change sends; amounts read as money.
TEST(AssistantProposals, TheApplyQuestionListsEveryKeySentAndAmountsReadAsMoney) {
    // The question is the summary, or a default heading when there is none, followed by one bullet
    // per settings key; with no keys, or settings that are not an object, only the summary is
    // shown.
    struct Case {
        const char* name;
        std::optional<QString> summary;
        Json settings;
        QString shown;
    } cases[] = {
        {"summary and two keys", u("تفعيل زر واتساب"), Json{{"whatsapp_contact", true}, {"store_phone", "0999"}},
         u("تفعيل زر واتساب\n\nسيتغيّر في إعدادات المتجر:\n• whatsapp_contact\n• store_phone")},
        {"no summary", std::nullopt, Json{{"x", 1}}, u("تطبيق إعداد جديد\n\nسيتغيّر في إعدادات المتجر:\n• x")},
        {"nothing to send", u("لا شيء"), Json::object(), u("لا شيء")},
        {"not an object", u("لا شيء"), Json::array(), u("لا شيء")},
    };
    // bidi_text::plain strips the direction marks so the text can be compared as written.
    for (const Case& c : cases) EXPECT_EQ(bidi_text::plain(rules::applyConfirmText(c.summary, c.settings)), c.shown) << c.name;
    // Each key is one island, so a key never mixes into the Arabic around it.
    EXPECT_TRUE(rules::applyConfirmText(std::nullopt, Json{{"x", 1}}).endsWith(bidi_text::ltr(u("x"))));

    // A number is formatted as money in the given currency, never as bare digits; text passes
    // through unchanged.
    EXPECT_EQ(rules::amountText(Json(12000), u("SYP")), Fmt::money(12000.0, u("SYP")));
    EXPECT_NE(rules::amountText(Json(12000), u("SYP")), u("12000"));
    EXPECT_EQ(rules::amountText(Json("مجاني"), u("SYP")), u("مجاني"));
}

// askBody adds mode, page and mentions only when they are given; the expected lists also fix the
// order of the keys.
TEST(AssistantWindow, BodyCarriesOnlyTheKeysThatApply) {
    const std::vector<AssistantMessage> turns = {{u("user"), u("مرحبا")}};
    struct Case {
        const char* name;
        std::optional<QString> mode, page;
        std::vector<AssistantMention> mentions;
        std::vector<std::string> keys;
    } cases[] = {
        {"normal", std::nullopt, std::nullopt, {}, {"messages"}},
        {"setup", u("setup"), std::nullopt, {}, {"messages", "mode"}},
        {"page and mention", std::nullopt, u("orders"), {{u("5"), u("قميص")}}, {"messages", "mentions", "page"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Json body = InsightsService::askBody(turns, c.mode, c.page, c.mentions);
        std::vector<std::string> keys;
        for (auto it = body.begin(); it != body.end(); ++it) keys.push_back(it.key());
        EXPECT_EQ(keys, c.keys);
        if (c.mode) {
            EXPECT_EQ(body["mode"], "setup");
        }
        if (!c.mentions.empty()) {
            // A mention is sent with its id, the type "product" and its name.
            EXPECT_EQ(body["mentions"][0], Json({{"id", "5"}, {"type", "product"}, {"name", "قميص"}}));
        }
    }
}

// Timeouts and lost connections, whether sent as the client's own constants or as exception text,
// become the two fixed lines.
TEST(AssistantFailures, ReadAsFriendlyArabicLines) {
    const QString pressure = u("تأخّر الرد أكثر من اللازم. هناك ضغط الآن — حاول بعد دقيقة 🙏");
    const QString offline = u("لا يوجد اتصال بالإنترنت. تأكّد من الشبكة وحاول مرة أخرى.");
    const QString broken = u("حدث خلل في الخدمة. حاول مرة أخرى بعد قليل 🙏");
    const struct {
        QString message, shown;
    } cases[] = {
        {ApiException::kTimeout, pressure},
        {u("TimeoutException after 0:02:30"), pressure},
        {ApiException::kNoConnection, offline},
        {u("SocketException: refused"), offline},
        {u("Exception: الرصيد غير كافٍ "), u("الرصيد غير كافٍ")},
        {u("طلبات كثيرة متتالية — انتظر قليلًا ثم حاول مجددًا."), u("طلبات كثيرة متتالية — انتظر قليلًا ثم حاول مجددًا.")},
        {u("   "), broken},
        {QString(161, QLatin1Char('x')), broken},
        {QString(160, QLatin1Char('x')), QString(160, QLatin1Char('x'))},
    };
    for (const auto& c : cases) EXPECT_EQ(rules::friendlyError(c.message), c.shown) << c.message.toStdString();
}

// A line appears only when remaining is a number of 3 or less; at 0 it says the day's
// conversations are over and shows the limit.
TEST(AssistantQuota, ShowsALineOnlyNearTheEnd) {
    const struct {
        const char* name;
        std::optional<Json> quota;
        std::optional<QString> line;
    } cases[] = {
        {"ended", Json{{"remaining", 0}, {"limit", 20}}, u("انتهت محادثات اليوم (20) — تتجدّد غدًا")},
        {"three left", Json{{"remaining", 3}, {"limit", 20}}, u("تبقّى لك 3 من 20 محادثة اليوم")},
        {"four left", Json{{"remaining", 4}, {"limit", 20}}, std::nullopt},
        {"no remaining", Json{{"limit", 20}}, std::nullopt},
        {"remaining as text", Json{{"remaining", "2"}, {"limit", 20}}, std::nullopt},
        {"none yet", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(rules::quotaLine(c.quota), c.line) << c.name;
}

// Leading '#' signs, even two, and surrounding spaces are ignored; anything other than exactly six
// hex digits is refused, including three digits, eight digits and a non-hex character.
TEST(AssistantColours, TravelAsSixUpperCaseDigits) {
    const struct {
        const char* text;
        std::optional<uint32_t> colour;
    } cases[] = {
        {"#abc", std::nullopt}, {"12345G", std::nullopt}, {"", std::nullopt},
        {"##1d4ed8", 0x1D4ED8}, {" 0F766E ", 0x0F766E}, {"#1D4ED8FF", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(rules::hexToColor(u(c.text)), c.colour) << c.text;
    // The colour card falls back to the default blue for anything unreadable.
    EXPECT_EQ(rules::hexToColor(u("#abc")).value_or(rules::kDefaultColor), 0x1D4ED8u);
    EXPECT_EQ(rules::colorToHex(0x000A0B), u("#000A0B"));
    // Only the low 24 bits are written, as '#' and six upper-case digits, so the alpha byte 0xFF
    // is dropped.
    EXPECT_EQ(rules::colorToHex(0xFF1d4ed8), u("#1D4ED8"));  // opacity is dropped
}

// Points are spread evenly across the width, and a single point sits in the middle; y puts the
// largest value 8 from the top and zero 4 above the bottom.
TEST(AssistantChart, LinePointsFollowTheCanvas) {
    using P = std::vector<std::pair<double, double>>;
    EXPECT_EQ(rules::linePoints({42}, 200, 110), (P{{100, 8}}));              // one point: the middle, the top
    EXPECT_EQ(rules::linePoints({0, 0, 0}, 200, 110), (P{{0, 106}, {100, 106}, {200, 106}}));  // flat, 4 above the bottom
    // For example, with a height of 112 the usable band is 112−8−4 = 100, so 100 sits at y 8 and
    // 50 at 8 + 0.5·100 = 58.
    EXPECT_EQ(rules::linePoints({50, 100}, 100, 112), (P{{0, 58}, {100, 8}}));
    EXPECT_TRUE(rules::linePoints({}, 100, 100).empty());
}

// The fill is value divided by the largest value, with negative values and a zero maximum giving
// 0.
TEST(AssistantChart, BarsFillByTheLargestValue) {
    EXPECT_DOUBLE_EQ(rules::barFill(50, 100), 0.5);
    EXPECT_DOUBLE_EQ(rules::barFill(100, 100), 1.0);
    EXPECT_DOUBLE_EQ(rules::barFill(0, 0), 0.0);
    EXPECT_DOUBLE_EQ(rules::barFill(-5, 100), 0.0);
    // A value that is not money is cut to its whole part, 1500.7 to "1500", not rounded.
    EXPECT_EQ(rules::chartValueText(1500.7, false, {}), u("1500"));
    EXPECT_EQ(rules::chartValueText(150000, true, u("SYP")), Fmt::money(150000.0, u("SYP")));
}

// Write ids given as numbers or as text are both read as text, and entries that are not objects
// are skipped.
TEST(AssistantWrites, ConfirmAllMarksOnlyWhatWasApplied) {
    AssistantEntry e = AssistantEntry::fromReply(
        {{"pending_writes", {{{"id", 1}, {"summary", "a"}}, {{"id", "2"}, {"summary", "b"}}, {{"id", 3}}, "junk"}}});
    ASSERT_EQ(e.writes.size(), 3u);  // "junk" is no write
    EXPECT_TRUE(e.decide(u("3"), AssistantDecision::Applied));
    // decide reports false for an id the entry does not hold.
    EXPECT_FALSE(e.decide(u("9"), AssistantDecision::Applied));
    EXPECT_EQ(e.undecidedIds(), (QStringList{u("1"), u("2")}));
    const Json answer = {{"results", {{{"id", 1}, {"ok", true}, {"message", "تم اللون"}}, {{"id", "2"}, {"ok", false}, {"message", "تعذّر"}}}}};
    // Only results with ok true become Applied; write 2 failed and stays undecided.
    e.markConfirmed(answer);
    EXPECT_EQ(e.undecidedIds(), QStringList{u("2")});
    EXPECT_EQ(e.writes[0].decision, AssistantDecision::Applied);
    // One line per result, with a tick when it succeeded and a warning sign when it failed, each
    // showing the server's message.
    EXPECT_EQ(rules::confirmAllText(answer), u("✅ تم اللون\n⚠️ تعذّر"));
}

TEST(AssistantImages, ShowsHttpLinksAndKnowsLogoPreviews) {
    const Json images = {"https://cdn.test/a.jpg", "ftp://x", 5, "http://cdn.test/logo-previews/1.png"};
    // Only string links with an http or https scheme are kept, in order; a value that is not an
    // array gives no links at all.
    EXPECT_EQ(rules::imageLinks(images), (QStringList{u("https://cdn.test/a.jpg"), u("http://cdn.test/logo-previews/1.png")}));
    EXPECT_TRUE(rules::isLogoPreview(u("http://cdn.test/logo-previews/1.png")));
    EXPECT_TRUE(rules::imageLinks(Json("https://one")).isEmpty());
}

TEST(AssistantSetup, TheHiddenLineAsksForTheNextStep) {
    // continueLine appends this fixed tail either to the default confirmation line or to the text
    // it is given.
    const QString tail = u(" تابع إلى الخطوة التالية — وإذا كنت سألتني سؤالًا ولم أُجبك عنه، اسألني إياه من جديد.");
    EXPECT_EQ(rules::continueLine(std::nullopt), u("ضغطت زر التأكيد وانحفظ التغيير.") + tail);
    EXPECT_EQ(rules::continueLine(u("اخترتُ")), u("اخترتُ") + tail);
}

}  // namespace
