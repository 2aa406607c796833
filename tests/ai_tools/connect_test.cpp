// The connection for outside AI clients against the seeded fake store: a key created, shown
// once, copied and revoked, never kept anywhere but the page; pending suggestions confirmed
// at once or ignored after a question.

#include <QDirIterator>
#include <QPushButton>

#include "ai_tools/ai_tools_fixture.h"
#include "screens/ai_tools/ai_connect_screen.h"

namespace {

using namespace ai_tools_test;
using fakestore::Json;

// Adds two checks to the AI tools fixture: whether the page has finished loading, and whether a
// key has leaked into stored files.
class AiConnectTest : public AiToolsTest {
protected:
    // The content widget exists only once the first load has finished.
    bool loaded() { return shown("aiConnectContent") != nullptr; }
    // Whether any file of the application-support folder holds the text.
    bool storedAnywhere(const QString& text) {
        // Walks every file under the support folder, hidden ones and subfolders included, so a key
        // written anywhere there is found.
        QDirIterator it(supportDir(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            // Files that fail to open are skipped, and the text is compared as UTF-8 bytes.
            if (f.open(QIODevice::ReadOnly) && f.readAll().contains(text.toUtf8())) return true;
        }
        return false;
    }
};

TEST_F(AiConnectTest, KeyIsCreatedShownCopiedAndRevoked) {
    open<AiConnectScreen>();
    ASSERT_TRUE(until([&] { return loaded(); }));
    EXPECT_NE(shown("connectionInactive"), nullptr);
    EXPECT_EQ(shown("keyBox"), nullptr);
    // With no key yet, the config shows a placeholder where the key goes.
    EXPECT_TRUE(labelText("clientConfig").contains(u("\"Bearer المفتاح_هنا\"")));
    // Rows added to a shown page show on the next turn of the event loop.
    EXPECT_TRUE(until([&] { return visible("clientStep").size() == 4u; }));

    // Creating a key shows it in keyBox, switches the connection to active and puts the real key
    // into the config.
    click(shown("createKey"));
    ASSERT_TRUE(until([&] { return shown("keyBox") != nullptr; }));
    const QString key = labelText("shownKey");
    // The prefix check confirms that a real key came back and not the placeholder.
    ASSERT_TRUE(key.startsWith(QStringLiteral("kvr_mcp_")));
    EXPECT_NE(shown("connectionActive"), nullptr);
    EXPECT_TRUE(until([&] { return visible("keyLine").size() == 1u; }));
    EXPECT_TRUE(labelText("keyLine").endsWith(u("لم يُستخدم بعد")));
    EXPECT_TRUE(labelText("clientConfig").contains(u("\"AUTH_HEADER\": \"Bearer ") + key + u("\"")));
    EXPECT_EQ(labelText("configNote"),
              u("المفتاح موضوع في النص — انسخه كاملًا. ChatGPT وClaude على المتصفح لا يقبلان المفتاح بهذه الطريقة بعد."));
    EXPECT_EQ(labelText("connectMessageText"), u("أنشأنا مفتاح ربط جديد — انسخه الآن."));

    // Claude Code: three steps and one command line.
    click(shown("client_code"));
    // Switching the client cuts the steps from four to three and turns the config into one command
    // line built from the endpoint and the key.
    ASSERT_TRUE(until([&] { return visible("clientStep").size() == 3; }));
    EXPECT_EQ(labelText("clientConfig"), u("claude mcp add --transport http vornek ") + labelText("endpointUrl") +
                                             u(" --header \"Authorization: Bearer ") + key + u("\""));

    // Each copy button puts only its own value on the fake clipboard and confirms with its own
    // snack.
    click(shown("copyKey"));
    EXPECT_EQ(fakes().clipboard->value, key);
    EXPECT_TRUE(sawSnack(u("نسخنا المفتاح")));
    click(shown("copyUrl"));
    EXPECT_EQ(fakes().clipboard->value, labelText("endpointUrl"));
    EXPECT_TRUE(sawSnack(u("نسخنا الرابط")));

    // The key lives in the page only.
    for (const QString& v : fakes().secureStore->entries) EXPECT_NE(v, key);
    EXPECT_FALSE(storedAnywhere(key));

    // Revoking asks for confirmation first; only after OK does one DELETE go out, and the page
    // returns to inactive with the placeholder.
    click(shown("revokeKey"));
    press("revokeDialog", "revokeDialogOk");
    ASSERT_TRUE(until([&] { return shown("connectionInactive") != nullptr; }));
    EXPECT_EQ(shown("keyBox"), nullptr);
    EXPECT_TRUE(labelText("clientConfig").contains(u("Bearer المفتاح_هنا")));
    EXPECT_EQ(requests("DELETE", "/dashboard/mcp/token").size(), 1u);
}

TEST_F(AiConnectTest, ThirtyOnePendingSuggestionsIgnoreAsksConfirmDoesNot) {
    Json pending = Json::array();
    // Thirty-one items test the list limit: 30 summaries show, and the "more" line counts the one
    // left over.
    for (int i = 1; i <= 31; ++i) pending.push_back(Json{{"id", i}, {"summary", "تعديل سعر المنتج " + std::to_string(i)}});
    answer("GET", "/dashboard/mcp/pending", Json{{"data", pending}});
    open<AiConnectScreen>();
    ASSERT_TRUE(until([&] { return loaded(); }));
    EXPECT_EQ(visible("pendingSummary").size(), 30u);
    EXPECT_EQ(labelText("pendingMore"), u("و1 غيرها."));

    // Ignoring asks first, and the dialog must name all 31; cancelling must send no reject
    // request.
    click(shown("rejectAllPending"));
    QWidget* dialog = top("ignoreDialog");
    ASSERT_NE(dialog, nullptr);
    bool asked = false;
    for (QLabel* l : dialog->findChildren<QLabel*>()) asked = asked || l->text() == u("سنتجاهل 31 اقتراح. هل تتابع؟");
    EXPECT_TRUE(asked);
    press("ignoreDialog", "ignoreDialogCancel");
    ASSERT_TRUE(gone("ignoreDialog"));
    // Draining events gives any stray reject request time to arrive before the test asserts that
    // none was sent.
    harness::drainEvents(50);
    EXPECT_EQ(requests("POST", "/dashboard/mcp/pending/reject").size(), 0u);

    // Confirming sends its request at once with no dialog; the expected message says 2, not 31, so
    // the count shown is not the number of pending summaries.
    click(shown("confirmAllPending"));
    ASSERT_TRUE(until([&] { return requests("POST", "/dashboard/mcp/pending/confirm").size() == 1; }));
    EXPECT_EQ(shown("ignoreDialog"), nullptr);
    ASSERT_TRUE(until([&] { return shown("pendingCard") == nullptr; }));
    EXPECT_EQ(labelText("connectMessageText"), u("طبّقنا 2 اقتراح."));
}

TEST_F(AiConnectTest, FailedStatusShowsTheFailureAndAnInactiveConnection) {
    // A 500 on the status load must still show the page, with the server's message in a failure
    // box, the connection inactive and no pending card.
    answer("GET", "/dashboard/mcp", Json{{"message", "الخادم مشغول الآن."}}, 500);
    open<AiConnectScreen>();
    ASSERT_TRUE(until([&] { return loaded(); }));
    EXPECT_EQ(labelText("connectMessageText"), u("الخادم مشغول الآن."));
    EXPECT_TRUE(static_cast<ai_tools::MessageBox*>(shown("connectMessage"))->isFailure());
    EXPECT_NE(shown("connectionInactive"), nullptr);
    EXPECT_EQ(shown("pendingCard"), nullptr);
}

}  // namespace
