#include <algorithm>
#include <climits>
// Setting up a new store by conversation: the opening turn, answer choices, the colour,
// currency and logo cards, one save at a time, and the hidden follow-up turn.

#include <QImage>
#include <QTemporaryDir>

#include "assistant_fixture.h"

namespace assistant_test {
namespace {

class SetupMode : public AssistantTest {
protected:
    QWidget* swatch(const QString& hex) {
        for (QWidget* w : visible("colorSwatch"))
            if (w->property("hex").toString() == hex) return w;
        return nullptr;
    }
    std::vector<AssistantEntry> hiddenEntries() const {
        std::vector<AssistantEntry> out;
        for (const AssistantEntry& e : screen->messages())
            if (e.hidden) out.push_back(e);
        return out;
    }
};

TEST_F(SetupMode, OpensWithTheSetupTurnAndItsChoices) {
    openAssistant(true);
    ASSERT_TRUE(until([&] { return !asks().empty(); }));
    const Json first = asks().front().json();
    EXPECT_EQ(first, Json({{"messages", {{{"role", "user"}, {"text", "بدّي جهّز كافريل"}}}}, {"mode", "setup"}}));
    ASSERT_TRUE(settled());
    EXPECT_FALSE(visible("setupIntro").empty());
    EXPECT_TRUE(bubbles().contains(u("بدّي جهّز كافريل")));
    // Nothing of normal mode: no memory, no mention, no shortcuts.
    EXPECT_EQ(shown("assistantMemory"), nullptr);
    EXPECT_EQ(shown("assistantMention"), nullptr);
    EXPECT_EQ(shown("assistantShortcuts"), nullptr);
    EXPECT_EQ(count("GET", "/dashboard/assistant/hub"), 0u);

    // An answer choice becomes the check-mark line and a visible turn.
    QPushButton* choice = waitButton("setupChoice", u("ملابس"));
    ASSERT_NE(choice, nullptr);
    // The choices stand on the assistant's side, under its bubble, not at the far end of its column.
    const auto leftOf = [&](const QWidget* w) { return w->mapTo(window.get(), QPoint(0, 0)).x(); };
    const auto assistantBubbles = visible("assistantBubble");
    ASSERT_FALSE(assistantBubbles.empty());
    const auto leftmostChoice = [&] {
        int x = INT_MAX;
        for (QWidget* b : visible("setupChoice")) x = std::min(x, leftOf(b));
        return x;
    };
    ASSERT_TRUE(until([&] { return leftmostChoice() == leftOf(assistantBubbles.back()); }))
        << leftmostChoice() << " vs " << leftOf(assistantBubbles.back());
    click(choice);
    ASSERT_TRUE(settled());
    EXPECT_TRUE(until([&] { return texts(visible<QLabel>("setupAnswer")).contains(u("✓ ملابس")); }));
    QLabel* answer = visible<QLabel>("setupAnswer").front();
    EXPECT_LE(answer->width(), answer->sizeHint().width());  // hugs its text on the assistant's side
    EXPECT_EQ(leftOf(answer), leftOf(visible("assistantBubble").front()));
    EXPECT_EQ(asks().back().json()["messages"].back(), Json({{"role", "user"}, {"text", "ملابس"}}));
    EXPECT_FALSE(visible("colorCard").empty());  // the store's next question
    EXPECT_TRUE(visible("setupChoice").empty());  // choices only under the last entry
    harness::drainEvents(400);
    harness::saveScreenshot(window.get(), QStringLiteral("assistant_setup"));
}

TEST_F(SetupMode, TheWheelKeepsTheColourItStartedWithWhenNotMovedAndBackChangesNothing) {
    reply({{"reply", "اختار لونك"}, {"ui", {{"type", "color"}, {"current", "#166534"}}}});
    openAssistant(true);
    ASSERT_TRUE(settled());
    ASSERT_TRUE(until([&] { return shown("colorDropper") != nullptr; }));
    reply({{"reply", "تمام"}});
    click(shown("colorDropper"));
    ASSERT_NE(top("colorDialog"), nullptr);
    press("colorDialog", "colorCancel");
    ASSERT_TRUE(gone("colorDialog"));
    harness::drainEvents(50);
    EXPECT_TRUE(requests("POST", "/dashboard/assistant/setup/color").empty());

    click(shown("colorDropper"));
    ASSERT_NE(top("colorDialog"), nullptr);
    press("colorDialog", "colorChoose");
    ASSERT_TRUE(gone("colorDialog"));
    ASSERT_TRUE(until([&] { return requests("POST", "/dashboard/assistant/setup/color").size() == 1; }));
    EXPECT_EQ(requests("POST", "/dashboard/assistant/setup/color").front().json(), Json({{"color", "#166534"}}));
}

TEST_F(SetupMode, OneCardSavesAtATimeAndTheColourContinuesHidden) {
    reply({{"reply", "اختار لونك"}, {"ui", {{"type", "color"}, {"current", "#abc"}}}});
    openAssistant(true);
    ASSERT_TRUE(settled());
    ASSERT_TRUE(until([&] { return !visible("colorSwatch").empty(); }));
    EXPECT_EQ(shown("colorSample")->property("hex").toString(), u("#1D4ED8"));  // unreadable: the default

    server.on("POST", api("/dashboard/assistant/setup/color"), [](const fakestore::Request&) {
        fakestore::Response r = fakestore::Response::json(Json::object());
        r.delayMs = 400;
        return r;
    });
    reply({{"reply", "حلو، والعملة؟"}, {"ui", {{"type", "currency"}}}});
    QWidget* green = swatch(u("#166534"));
    QWidget* red = swatch(u("#9D174D"));
    ASSERT_TRUE(green && red);
    click(green);
    ASSERT_TRUE(until([&] { return !visible("setupSaving").empty(); }));
    // A second press while one card saves does nothing (its swatches are gone meanwhile too).
    EXPECT_EQ(swatch(u("#9D174D")), nullptr);
    ASSERT_TRUE(until([&] { return texts(visible<QLabel>("setupAnswer")).contains(u("✓ حُفظ اللون")); }));
    EXPECT_EQ(requests("POST", "/dashboard/assistant/setup/color").size(), 1u);
    EXPECT_EQ(requests("POST", "/dashboard/assistant/setup/color").front().json(), Json({{"color", "#166534"}}));
    ASSERT_TRUE(settled());
    // The hidden line went with the mode "setup" and is not drawn.
    const Json follow = asks().back().json();
    EXPECT_EQ(follow["mode"], "setup");
    EXPECT_EQ(follow["messages"].back()["text"],
              "اخترتُ لون كافريل وحُفظ. تابع إلى الخطوة التالية — وإذا كنت سألتني سؤالًا ولم أُجبك عنه، اسألني إياه من جديد.");
    EXPECT_FALSE(bubbles().join(QString()).contains(u("تابع إلى الخطوة التالية")));
    EXPECT_EQ(hiddenEntries().size(), 1u);
    EXPECT_FALSE(visible("currencyCard").empty());
}

TEST_F(SetupMode, AFailedFollowUpDropsEveryHiddenEntrySilently) {
    reply({{"reply", "العملة؟"}, {"ui", {{"type", "currency"}}}});
    openAssistant(true);
    ASSERT_TRUE(settled());
    answer("POST", "/dashboard/assistant/setup/currency", {{"message", "صارت بالدولار"}, {"said", "اخترتُ الدولار."}});
    reply({{"message", "الخدمة مشغولة"}}, 0, 503);
    const size_t before = screen->messages().size();
    click(waitButton("currency_USD"));
    ASSERT_TRUE(until([&] { return texts(visible<QLabel>("setupAnswer")).contains(u("✓ صارت بالدولار")); }));
    ASSERT_TRUE(until([&] { return asks().size() == 2; }));
    ASSERT_TRUE(settled());
    EXPECT_TRUE(hiddenEntries().empty());
    EXPECT_EQ(screen->messages().size(), before);  // no bubble for the failure
    EXPECT_TRUE(snacks.empty());
    EXPECT_EQ(asks().back().json()["messages"].back()["text"].get<std::string>().rfind("اخترتُ الدولار.", 0), 0u);
}

// A proposed change confirmed while a failed hidden turn takes the hidden lines out from
// before it: the answer still lands on its own card, which is confirmed once.
TEST_F(SetupMode, AWriteConfirmedAcrossAFailedHiddenTurnIsMarkedOnItsOwnCardOnce) {
    reply({{"reply", "اختار لونك"}, {"ui", {{"type", "color"}}}});
    openAssistant(true);
    ASSERT_TRUE(settled());
    answer("POST", "/dashboard/assistant/setup/color", Json::object());
    reply({{"reply", "وهذا اقتراحي"},
           {"pending_writes", {{{"id", 7}, {"summary", "شريط إعلان"}}}},
           {"ui", {{"type", "logo"}}}});
    ASSERT_TRUE(until([&] { return swatch(u("#166534")) != nullptr; }));
    click(swatch(u("#166534")));
    ASSERT_TRUE(until([&] { return !visible("writeCard").empty() && !visible("logoSkip").empty(); }));
    ASSERT_TRUE(settled());
    ASSERT_EQ(hiddenEntries().size(), 1u);  // the colour's hidden line stands before the card

    server.on("POST", api("/dashboard/assistant/writes/7/confirm"), [](const fakestore::Request&) {
        fakestore::Response r = fakestore::Response::json({{"message", "أُضيف الشريط"}});
        r.delayMs = 400;
        return r;
    });
    reply({{"message", "الخدمة مشغولة"}}, 0, 503);
    click(waitButton("writeConfirm"));
    click(waitButton("logoSkip"));  // its hidden turn fails while the confirmation is on its way
    ASSERT_TRUE(until([&] { return texts(visible<QLabel>("writeDecided")) == QStringList{u("✅ تم التنفيذ")}; }));
    ASSERT_TRUE(settled());
    EXPECT_TRUE(visible("writeConfirm").empty());  // nothing left to confirm a second time
    EXPECT_EQ(requests("POST", "/dashboard/assistant/writes/7/confirm").size(), 1u);
    EXPECT_TRUE(hiddenEntries().empty());

    // Both marks sit on the entry that carried the card: the decision and the logo's answer.
    const auto decidedEntries = std::count_if(screen->messages().begin(), screen->messages().end(), [](const AssistantEntry& e) {
        return std::any_of(e.writes.begin(), e.writes.end(), [](const AssistantWrite& w) {
            return w.id == QLatin1String("7") && w.decision == AssistantDecision::Applied;
        });
    });
    EXPECT_EQ(decidedEntries, 1);
    const auto carrier = std::find_if(screen->messages().begin(), screen->messages().end(),
                                      [](const AssistantEntry& e) { return !e.writes.empty(); });
    ASSERT_NE(carrier, screen->messages().end());
    ASSERT_EQ(carrier->writes.size(), 1u);
    EXPECT_EQ(carrier->writes.front().decision, AssistantDecision::Applied);
    EXPECT_EQ(carrier->answer, u("سنكمل بلا شعار الآن"));
    std::vector<QLabel*> skipped;
    for (QLabel* l : visible<QLabel>("setupAnswer"))
        if (l->text() == u("✓ سنكمل بلا شعار الآن")) skipped.push_back(l);
    ASSERT_EQ(skipped.size(), 1u);
    const auto entryOf = [](QWidget* w) {
        while (w && w->objectName() != QLatin1String("assistantEntry")) w = w->parentWidget();
        return w;
    };
    EXPECT_EQ(entryOf(skipped.front()), entryOf(visible("writeCard").front()));
    EXPECT_TRUE(visible("logoCard").empty());
}

TEST_F(SetupMode, ALogoIsPickedAt1024WideAndAFailedUploadLeavesTheCardOffered) {
    QTemporaryDir dir;
    const QString logo = dir.filePath(QStringLiteral("logo.png"));
    QImage img(16, 16, QImage::Format_RGB32);
    img.fill(0x112233);
    ASSERT_TRUE(img.save(logo));
    reply({{"reply", "شعارك؟"}, {"ui", {{"type", "logo"}, {"has_logo", true}}}});
    openAssistant(true);
    ASSERT_TRUE(settled());
    fakes().filePicker->nextImage = logo;
    answer("POST", "/dashboard/settings/logo", {{"message", "الملف كبير"}}, 422);
    click(waitButton("logoUpload", u("ارفع شعارًا جديدًا")));
    ASSERT_TRUE(sawSnack(u("الملف كبير")));
    EXPECT_EQ(fakes().filePicker->lastImageWidth, 1024);
    EXPECT_EQ(fakes().filePicker->lastImageQuality, 88);
    EXPECT_NE(waitButton("logoUpload"), nullptr);  // offered again
    EXPECT_EQ(asks().size(), 1u);

    answer("POST", "/dashboard/settings/logo", {{"data", {{"store_logo_url", "https://cdn.test/l.png"}}}});
    reply({{"reply", "تم"}});
    click(waitButton("logoUpload"));
    // One check mark: the answer carries its own, so none is put before it.
    ASSERT_TRUE(until([&] { return texts(visible<QLabel>("setupAnswer")).contains(u("حُفظ شعار متجرك ✅")); }));
    ASSERT_TRUE(until([&] { return asks().size() == 2; }));
    EXPECT_EQ(asks().back().json()["messages"].back()["text"].get<std::string>().rfind("رفعتُ شعار كافريل وحُفظ.", 0), 0u);
}

}  // namespace
}  // namespace assistant_test
