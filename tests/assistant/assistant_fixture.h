#pragma once

// The assistant screen in a window like the app's, against the seeded store with its owner
// signed in. Turns are answered by the test where it matters; the store's own scripted
// assistant answers the rest.

#include <QPlainTextEdit>
#include <QPushButton>

#include "models/assistant_conversation.h"
#include "models/assistant_rules.h"
#include "platform/platform.h"
#include "screens/assistant/assistant_screen.h"
#include "screens/assistant/conversation_list.h"
#include "services/insights_service.h"
#include "support/screen_test.h"

namespace assistant_test {

using screen_test::u;
using api_test::api;

// Pictures saved by the screen, kept in memory.
class MemoryPictures : public platform::PictureSaver {
public:
    std::vector<std::pair<QString, QByteArray>> saved;
    QCoro::Task<QString> saveImage(QByteArray bytes, QString fileName) override {
        saved.emplace_back(fileName, bytes);
        co_return fileName;
    }
};

class AssistantTest : public screen_test::ScreenTest {
protected:
    QSize windowSize() const override { return {1000, 820}; }

    void SetUp() override {
        ScreenTest::SetUp();
        pictures = std::make_shared<MemoryPictures>();
        platform::get().pictureSaver = pictures;
    }
    void TearDown() override {
        InsightsService::askLimit = std::chrono::milliseconds(150000);
        ScreenTest::TearDown();
    }

    // Every turn is answered with `body` (after `delayMs`).
    void reply(Json body, int delayMs = 0, int status = 200) {
        server.on("POST", api("/dashboard/assistant"), [body, delayMs, status](const fakestore::Request&) {
            fakestore::Response r = fakestore::Response::json(body, status);
            r.delayMs = delayMs;
            return r;
        });
    }
    AssistantScreen* openAssistant(bool setup = false) {
        auto* s = open<AssistantScreen>(setup, std::optional<QString>());
        screen = s;
        return s;
    }
    QPlainTextEdit* input() { return shown<QPlainTextEdit>("assistantInput"); }
    void sendTyped(const QString& text) {
        typeText(input(), text);
        QTest::keyClick(input(), Qt::Key_Return);
    }
    std::vector<fakestore::Request> asks() const { return requests("POST", "/dashboard/assistant"); }
    // Waits for the turn to end (the thinking bubble gone and the send button back).
    bool settled() {
        return until([&] {
            auto* send = shown<QPushButton>("assistantSend");
            return send && send->isEnabled() && visible("assistantThinking").empty();
        });
    }
    QStringList bubbles() { return texts(visible<QLabel>("bubbleText")); }
    bool sawBubble(const QString& text) { return until([&] { return bubbles().contains(text); }); }
    QPushButton* button(const char* name, const QString& text = {}) {
        for (QPushButton* b : visible<QPushButton>(name))
            if (text.isEmpty() || b->text() == text) return b;
        return nullptr;
    }
    QPushButton* waitButton(const char* name, const QString& text = {}) {
        QPushButton* found = nullptr;
        (void)until([&] { return (found = button(name, text)) != nullptr; });
        return found;
    }

    std::shared_ptr<MemoryPictures> pictures;
    QPointer<AssistantScreen> screen;
};

}  // namespace assistant_test
