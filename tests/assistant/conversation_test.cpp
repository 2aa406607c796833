// The conversation: sending, failures shown in it, the quota line, mentions and the chips.

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <QTest>

#include "assistant_fixture.h"
#include "core/api_client.h"

namespace assistant_test {
namespace {

class Conversation : public AssistantTest {};

TEST_F(Conversation, EnterSendsWhileBlankTextAndTextDuringATurnSendNothing) {
    reply({{"reply", "أهلًا بك"}, {"quota", {{"remaining", 3}, {"limit", 20}}}}, 400);
    openAssistant();
    sendTyped(u("   "));
    harness::drainEvents(50);
    EXPECT_TRUE(asks().empty());

    sendTyped(u("كم طلب عندي؟"));
    ASSERT_TRUE(until([&] { return asks().size() == 1 || !visible("assistantThinking").empty(); }));
    EXPECT_TRUE(input()->toPlainText().isEmpty());
    // During the turn: typing works, sending does not, and the composer keeps the text.
    sendTyped(u("وكمان سؤال"));
    EXPECT_FALSE(shown<QPushButton>("assistantSend")->isEnabled());
    EXPECT_EQ(input()->toPlainText(), u("وكمان سؤال"));
    ASSERT_TRUE(settled());
    EXPECT_EQ(asks().size(), 1u);
    const Json body = asks().front().json();
    EXPECT_EQ(body, Json({{"messages", {{{"role", "user"}, {"text", "كم طلب عندي؟"}}}}}));
    EXPECT_TRUE(sawBubble(u("أهلًا بك")));
    EXPECT_EQ(shown<QLabel>("assistantQuota")->text(), u("تبقّى لك 3 من 20 محادثة اليوم"));

    // A reply without a quota keeps the line.
    reply({{"reply", "تمام"}});
    input()->clear();
    sendTyped(u("شكرًا"));
    ASSERT_TRUE(settled());
    EXPECT_TRUE(sawBubble(u("تمام")));
    EXPECT_EQ(shown<QLabel>("assistantQuota")->text(), u("تبقّى لك 3 من 20 محادثة اليوم"));
    // The second turn carried the whole conversation so far, the new line last.
    const Json second = asks().back().json();
    ASSERT_EQ(second["messages"].size(), 3u);  // what was typed during the first turn never went
    EXPECT_EQ(second["messages"][1], Json({{"role", "assistant"}, {"text", "أهلًا بك"}}));
    EXPECT_EQ(second["messages"][2]["text"], "شكرًا");
}

TEST_F(Conversation, NoNetworkAndATimeOutAreAnsweredInsideTheConversation) {
    openAssistant();
    server.on("POST", api("/dashboard/assistant"), [](const fakestore::Request&) {
        fakestore::Response r;
        r.drop = true;
        return r;
    });
    sendTyped(u("مرحبا"));
    ASSERT_TRUE(settled());
    EXPECT_TRUE(sawBubble(u("لا يوجد اتصال بالإنترنت. تأكّد من الشبكة وحاول مرة أخرى.")));

    InsightsService::askLimit = std::chrono::milliseconds(150);
    reply({{"reply", "متأخر"}}, 2000);
    sendTyped(u("مرة ثانية"));
    ASSERT_TRUE(settled());
    EXPECT_TRUE(sawBubble(u("تأخّر الرد أكثر من اللازم. هناك ضغط الآن — حاول بعد دقيقة 🙏")));
    // The user's lines stay; no snack was used.
    EXPECT_TRUE(bubbles().contains(u("مرحبا")));
    EXPECT_TRUE(bubbles().contains(u("مرة ثانية")));
    EXPECT_TRUE(snacks.empty());
}

TEST_F(Conversation, AProductMentionIsPickedThroughTheSearchSheetAndSentOnce) {
    reply({{"reply", "القميص متوفر"}});
    openAssistant();
    // The empty composer is tall enough for its hint line in the font it is shown with.
    auto* input = qobject_cast<QPlainTextEdit*>(shown("assistantInput"));
    ASSERT_NE(input, nullptr);
    EXPECT_GE(input->viewport()->height(), input->fontMetrics().lineSpacing());
    click(shown("assistantMention"));
    auto* field = qobject_cast<QLineEdit*>(top("mentionSearch"));
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(until([&] { return !visible("mentionRow").empty(); }));  // the first, empty search
    const size_t before = count("GET", "/dashboard/products");
    typeText(field, u("ق"));
    typeText(field, u("ميص"));
    ASSERT_TRUE(until([&] { return count("GET", "/dashboard/products") == before + 1; }));
    harness::drainEvents(300);
    EXPECT_EQ(count("GET", "/dashboard/products"), before + 1);  // one search per pause
    const auto searches = requests("GET", "/dashboard/products");
    EXPECT_EQ(searches.back().param("search"), "قميص");
    EXPECT_EQ(searches.back().param("per_page"), "20");
    ASSERT_TRUE(until([&] { return !visible("mentionRow").empty(); }));
    click(visible("mentionRow").front());
    ASSERT_TRUE(gone("mentionSheet"));
    QPushButton* chip = waitButton("mentionChip");
    ASSERT_NE(chip, nullptr);
    EXPECT_TRUE(chip->text().startsWith(QLatin1Char('@')));

    sendTyped(u("هل هذا متوفر؟"));
    ASSERT_TRUE(settled());
    const Json body = asks().back().json();
    ASSERT_TRUE(body.contains("mentions"));
    EXPECT_EQ(body["mentions"].size(), 1u);
    EXPECT_EQ(body["mentions"][0]["type"], "product");
    EXPECT_TRUE(visible("mentionChip").empty());  // they went with that turn only
}

TEST_F(Conversation, SkillAndCapabilityChipsSendOrFillTheComposer) {
    answer("GET", "/dashboard/assistant/hub", {{"skills", {{{"name", "تقرير"}, {"prompt", "لخّص"}}}}, {"pulse", Json::array()}});
    reply({{"reply", "تم"}});
    openAssistant();
    QPushButton* skill = waitButton("skillChip", u("تقرير"));
    ASSERT_NE(skill, nullptr);
    click(skill);
    ASSERT_TRUE(settled());
    EXPECT_EQ(asks().back().json()["messages"].back()["text"], "/تقرير");

    // A chip that fills the composer replaces what was typed and sends nothing.
    typeText(input(), u("كلام قديم"));
    click(button("capabilityChip", u("تذكّر عنّي")));
    EXPECT_EQ(input()->toPlainText(), u("تذكّر إنو "));
    EXPECT_EQ(input()->textCursor().position(), input()->toPlainText().size());
    harness::drainEvents(50);
    EXPECT_EQ(asks().size(), 1u);

    // One that sends at once clears the composer too.
    click(button("capabilityChip", u("أحسن زبائني")));
    ASSERT_TRUE(settled());
    EXPECT_EQ(asks().back().json()["messages"].back()["text"], "مين أحسن زبائني؟");
    EXPECT_TRUE(input()->toPlainText().isEmpty());
    EXPECT_EQ(visible("capabilityChip").size(), assistant_rules::capabilities().size());

    // The chips run past the window's edge; the wheel moves the row along, down to its end.
    auto* row = qobject_cast<QScrollArea*>(shown("assistantShortcuts"));
    ASSERT_NE(row, nullptr);
    QScrollBar* bar = row->horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    const int start = bar->value();
    const QPointF at = QPointF(row->viewport()->rect().center());
    QWheelEvent down(at, row->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(row->viewport(), &down);
    EXPECT_GT(bar->value(), start);
    QWheelEvent up(at, row->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(row->viewport(), &up);
    EXPECT_EQ(bar->value(), start);
}

TEST_F(Conversation, TheEmptyStateOffersInsightsAndSuggestions) {
    openAssistant();
    ASSERT_TRUE(until([&] { return visible("assistantPulse").size() == 2; }));  // the store's two insights
    EXPECT_FALSE(visible("assistantSuggestion").empty());
    reply({{"reply", "عندك ٣ طلبات"}});
    auto* card = visible("assistantPulse").front();
    QTest::mouseClick(card, Qt::LeftButton, {}, card->rect().center());
    ASSERT_TRUE(settled());
    EXPECT_EQ(asks().back().json()["messages"].back()["text"], "شو الطلبات اللي لازم أأكّدها؟");
    EXPECT_TRUE(visible("assistantPulse").empty());
}

TEST_F(Conversation, RepliesAreShownAsPlainText) {
    reply({{"reply", "<b>عريض</b> <a href='https://x.test'>رابط</a>"}});
    openAssistant();
    sendTyped(u("جرّب"));
    ASSERT_TRUE(settled());
    ASSERT_TRUE(sawBubble(u("<b>عريض</b> <a href='https://x.test'>رابط</a>")));
    for (QLabel* l : visible<QLabel>("bubbleText")) EXPECT_EQ(l->textFormat(), Qt::PlainText);
}

TEST_F(Conversation, ClosingTheScreenDuringATurnLeavesNothingBehind) {
    reply({{"reply", "متأخر"}}, 300);
    openAssistant();
    sendTyped(u("مرحبا"));
    ASSERT_TRUE(until([&] { return !visible("assistantThinking").empty(); }));
    root->pop();
    harness::drainEvents(600);
    EXPECT_TRUE(snacks.empty());
    if (screen) {
        EXPECT_EQ(screen->messages().size(), 1u);  // the late reply was dropped
    }
}

TEST_F(Conversation, AConversationWithCardsReadsAsAChat) {
    reply({{"reply", "هاي مبيعاتك بآخر خمس أيام، والاثنين كان أحسن يوم."},
           {"ui", {{"type", "chart"}, {"title", "المبيعات اليومية"}, {"period", "آخر ٥ أيام"}, {"unit", "money"}, {"currency", "SYP"},
                   {"rows", {{{"label", "السبت"}, {"value", 50}}, {{"label", "الأحد"}, {"value", 100}}}}}},
           {"pending_writes", {{{"id", 1}, {"summary", "تغيير لون المتجر إلى الأخضر"}, {"values", {{"primary_color", "166534"}}}}}},
           {"quota", {{"remaining", 2}, {"limit", 20}}}});
    openAssistant();
    sendTyped(u("ورجيني مبيعاتي"));
    ASSERT_TRUE(settled());
    ASSERT_TRUE(until([&] { return !visible("assistantChart").empty() && !visible("writeCard").empty(); }));
    const auto bars = visible("chartBar");
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_DOUBLE_EQ(bars[0]->property("fill").toDouble(), 0.5);
    EXPECT_DOUBLE_EQ(bars[1]->property("fill").toDouble(), 1.0);
    // The user's bubble sits at the right edge, the assistant's at the left.
    auto* user = visible("userBubble").front();
    auto* mine = visible("assistantBubble").front();
    EXPECT_GT(user->mapTo(window.get(), QPoint()).x(), mine->mapTo(window.get(), QPoint()).x());
    harness::drainEvents(600);
    harness::saveScreenshot(window.get(), QStringLiteral("assistant_conversation"));
}

// Every part of a new entry is made where it is shown, in the list's pane: a part built aside
// and moved in afterwards would have its labels polished again at every level it was nested
// in, the cost that kept a reply from fitting in a frame.
TEST_F(Conversation, ANewEntryIsMadeWhereItIsShown) {
    auto* s = openAssistant();
    ConversationList* list = s->conversation();
    const Json replies[] = {
        {{"reply", "سطر"}},
        {{"reply", ""},
         {"pending_writes", {{{"id", 1}, {"summary", "لون"}, {"values", {{"primary_color", "166534"}}}}, {{"id", 2}, {"summary", "شريط"}}}}},
        {{"reply", "الخطة"}, {"ui", {{"type", "plan"}, {"steps", {"أ", "ب"}}}}},
        {{"reply", "المبيعات"}, {"ui", {{"type", "chart"}, {"title", "المبيعات"}, {"rows", {{{"label", "السبت"}, {"value", 5}}}}}}},
        {{"reply", "المنتج"}, {"action", {{"type", "create_product"}, {"product", {{"name", "قميص"}, {"price", 5}}}}}},
    };
    for (const Json& r : replies) {
        harness::ParentMoves moves(list->viewport());
        s->appendReply(r);
        list->scrollToEnd(false);
        harness::drainEvents(10);
        QWidget* entry = list->built(list->count() - 1);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->parentWidget(), list->viewport());
        auto parts = entry->findChildren<QWidget*>();
        parts << entry;
        ASSERT_FALSE(parts.empty());
        for (QWidget* part : parts) EXPECT_TRUE(moves.madeInPlace(part)) << r.dump() << " " << part->metaObject()->className();
    }
}

TEST_F(Conversation, StaysWholeAtFiveHundredEntries) {
    auto* s = openAssistant();
    for (int i = 0; i < 250; ++i) {
        s->appendReply({{"reply", "سطر " + std::to_string(i)}});
        s->appendReply({{"reply", ""}, {"ui", {{"type", "plan"}, {"steps", {"أ", "ب"}}}}});
    }
    ConversationList* list = s->conversation();
    list->scrollToEnd(false);
    harness::drainEvents(30);
    EXPECT_EQ(s->messages().size(), 500u);
    EXPECT_LT(list->builtCount(), 60);  // only what is near the view is built
    EXPECT_NE(list->built(list->count() - 1), nullptr);
    EXPECT_TRUE(list->atEnd());

    // A reply builds its own entry and nothing else: the entries around keep their widgets.
    const QPointer<QWidget> lastBefore = list->built(list->count() - 1);
    const long long before = list->builds();
    s->appendReply({{"reply", "ردّ جديد"}});
    list->scrollToEnd(false);
    harness::drainEvents(30);
    EXPECT_EQ(list->builds() - before, 1);
    EXPECT_TRUE(lastBefore);
    EXPECT_EQ(list->built(list->count() - 2), lastBefore.data());
    EXPECT_TRUE(list->atEnd());
}

}  // namespace
}  // namespace assistant_test
