// Reply pictures saved to the user's pictures from a local HTTPS server whose certificate
// only this test trusts, and the memory sheet's deletes.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "assistant_fixture.h"
#include "fakestore/self_signed_cert.h"
#include "services/post_image_saver.h"

namespace assistant_test {
namespace {

class ReplyImages : public AssistantTest {
protected:
    void SetUp() override {
        AssistantTest::SetUp();
        // The helper returns file paths for a certificate and key written under certDir; certDir
        // is declared before tls, so the server is destroyed before the directory and its files
        // are removed.
        const auto [cert, key] = fakestore::makeSelfSignedCert(certDir.path().toStdString());
        tls = std::make_unique<fakestore::Server>(cert, key);
        ASSERT_TRUE(tls->start());
        QFile pem(QString::fromStdString(cert));
        ASSERT_TRUE(pem.open(QIODevice::ReadOnly));
        // The server's own PEM becomes extra trust for post_image_saver, so downloads from this
        // server pass the TLS check while nothing else changes; it must be set before any save
        // runs.
        post_image_saver::setExtraTrustForTest({pem.readAll()});
        tls->on("GET", "/posts/small.jpg", [](const fakestore::Request&) {
            // 2048 filler bytes under an image content type, so a saved picture's size can be
            // checked exactly.
            return fakestore::Response::text(std::string(2048, 'j'), 200, "image/jpeg");
        });
        tls->on("GET", "/posts/huge.jpg", [](const fakestore::Request&) {
            // A 16 MiB body, which the saver refuses with the same message as a failed download,
            // as the refusal test shows.
            return fakestore::Response::text(std::string(16 * 1024 * 1024, 'j'), 200, "image/jpeg");
        });
        tls->on("GET", "/posts/missing.jpg", [](const fakestore::Request&) {
            return fakestore::Response::text("gone", 404);
        });
    }
    void TearDown() override {
        // Trust is cleared first so no later test inherits it, then the TLS server stops before
        // the base fixture tears the window down.
        post_image_saver::setExtraTrustForTest({});
        tls.reset();
        AssistantTest::TearDown();
    }
    // The server's origin, with its scheme and port, joined with a route path to give a full link.
    QString link(const char* path) const { return QString::fromStdString(tls->origin()) + QString::fromLatin1(path); }
    // Lists the post-*.jpg files in the system temp directory; tests compare a snapshot taken
    // before and after, so files left by other runs do not matter.
    QStringList tempPosts() const {
        return QDir(QDir::tempPath()).entryList({QStringLiteral("post-*.jpg")}, QDir::Files);
    }

    QTemporaryDir certDir;
    std::unique_ptr<fakestore::Server> tls;
};

TEST_F(ReplyImages, APostIsSavedFromHttpsThroughATemporaryFile) {
    // Two images: an HTTPS link from the TLS server and an ftp link, which is not shown, so
    // exactly one image appears.
    reply({{"reply", "منشورك"}, {"images", {link("/posts/small.jpg").toStdString(), "ftp://nope"}}});
    openAssistant();
    sendTyped(u("اعملي منشور"));
    ASSERT_TRUE(settled());
    ASSERT_EQ(visible("replyImage").size(), 1u);
    click(waitButton("savePost"));
    ASSERT_TRUE(sawSnack(u("حُفظ المنشور في صور جهازك ✅")));
    ASSERT_EQ(pictures->saved.size(), 1u);
    // The bytes handed to the picture saver are the 2048 bytes served, unchanged.
    EXPECT_EQ(pictures->saved.front().second.size(), 2048);
    EXPECT_TRUE(pictures->saved.front().first.startsWith(u("post-")));
    // The saver gets a temp file's name, and that file still exists afterwards, so the test
    // deletes it itself.
    EXPECT_TRUE(QFile::exists(QDir(QDir::tempPath()).filePath(pictures->saved.front().first)));
    QFile::remove(QDir(QDir::tempPath()).filePath(pictures->saved.front().first));
    // The picture travelled without the store's headers.
    EXPECT_EQ(tls->requests().back().header("authorization"), "");
}

// The merchant asked for the picture: it is saved, and said so, after the conversation closed.
TEST_F(ReplyImages, APostSavedAfterTheScreenClosedIsStillAnnounced) {
    // The 300 ms delay keeps the download running while the screen is popped.
    tls->on("GET", "/posts/slow.jpg", [](const fakestore::Request&) {
        fakestore::Response r = fakestore::Response::text(std::string(1024, 's'), 200, "image/jpeg");
        r.delayMs = 300;
        return r;
    });
    reply({{"reply", "منشورك"}, {"images", {link("/posts/slow.jpg").toStdString()}}});
    openAssistant();
    sendTyped(u("اعملي منشور"));
    ASSERT_TRUE(settled());
    click(waitButton("savePost"));
    root->pop();
    // The screen pointer is null once the screen is destroyed, so either a destroyed or a hidden
    // screen ends the wait.
    ASSERT_TRUE(until([&] { return !screen || !screen->isVisible(); }));
    ASSERT_TRUE(sawSnack(u("حُفظ المنشور في صور جهازك ✅")));
    ASSERT_EQ(pictures->saved.size(), 1u);
    QFile::remove(QDir(QDir::tempPath()).filePath(pictures->saved.front().first));
}

TEST_F(ReplyImages, RefusesPlainHttpOversizedAndFailedDownloads) {
    // The temp directory's snapshot before any attempt, to prove at the end that none of the
    // refused links wrote a file.
    const QStringList before = tempPosts();
    // A plain http link and a blank one are refused as invalid links; an oversized body and a 404
    // both read as a failed download.
    const struct {
        QString link, message;
    } cases[] = {
        {u("http://127.0.0.1:1/posts/small.jpg"), u("رابط الصورة غير صالح.")},
        {u("  "), u("رابط الصورة غير صالح.")},
        {link("/posts/huge.jpg"), u("تعذّر تنزيل الصورة.")},
        {link("/posts/missing.jpg"), u("تعذّر تنزيل الصورة.")},
    };
    for (const auto& c : cases) {
        // Each save is run to completion in place, without the screen or the picture saver.
        const post_image_saver::Outcome out = harness::runTask(post_image_saver::save(c.link));
        EXPECT_FALSE(out.saved) << c.link.toStdString();
        EXPECT_EQ(out.message, c.message) << c.link.toStdString();
        // On failure no temp file is reported, matching the unchanged temp directory checked
        // below.
        EXPECT_TRUE(out.tempPath.isEmpty());
    }
    EXPECT_TRUE(pictures->saved.empty());
    EXPECT_EQ(tempPosts(), before);  // nothing written for any of them
}

TEST_F(ReplyImages, AnUntrustedServerIsRefused) {
    // With the extra trust removed, the self-signed certificate no longer verifies, and the save
    // reports the same download failure as a 404.
    post_image_saver::setExtraTrustForTest({});
    const post_image_saver::Outcome out = harness::runTask(post_image_saver::save(link("/posts/small.jpg")));
    EXPECT_EQ(out.message, u("تعذّر تنزيل الصورة."));
    EXPECT_TRUE(pictures->saved.empty());
}

TEST_F(ReplyImages, TheScreenRefusesAnHttpLinkWithARedSnack) {
    // The http post link is shown but refused when saved; the logo-preview link is shown with no
    // save button under it.
    reply({{"reply", "منشورك"}, {"images", {"http://cdn.test/posts/p.jpg", "https://cdn.test/logo-previews/l.png"}}});
    openAssistant();
    sendTyped(u("اعملي منشور"));
    ASSERT_TRUE(settled());
    EXPECT_EQ(visible("replyImage").size(), 2u);
    EXPECT_EQ(visible("savePost").size(), 1u);  // none under the logo preview
    click(waitButton("savePost"));
    ASSERT_TRUE(sawSnack(u("رابط الصورة غير صالح.")));
    EXPECT_TRUE(pictures->saved.empty());
}

class MemorySheet : public AssistantTest {};

// The seeded store's hub has two facts, one shortcut and one alert, read once when the screen
// opens.
TEST_F(MemorySheet, ADeleteIsAwaitedBeforeTheHubReloadsAndAFailedOnePutsTheRowBack) {
    openAssistant();
    ASSERT_TRUE(until([&] { return count("GET", "/dashboard/assistant/hub") == 1; }));
    harness::drainEvents(50);  // the server has the request; the answer reaches the screen next
    click(shown("assistantMemory"));
    ASSERT_NE(top("assistantMemorySheet"), nullptr);
    ASSERT_TRUE(until([&] { return visible("memoryRow").size() == 4; }));  // two facts, a shortcut, an alert
    EXPECT_EQ(texts(visible<QLabel>("memoryHeading")), (QStringList{u("الذاكرة"), u("الاختصارات"), u("التنبيهات")}));

    // The first delete button belongs to the first fact, and its request body carries that fact's
    // text.
    click(visible("memoryDelete").front());
    ASSERT_TRUE(until([&] { return count("GET", "/dashboard/assistant/hub") == 2; }));
    const auto deletes = requests("DELETE", "/dashboard/assistant/memory");
    ASSERT_EQ(deletes.size(), 1u);
    EXPECT_EQ(deletes.front().json(), Json({{"text", "المتجر يبيع ملابس أطفال"}}));
    // The reload came after the delete was answered.
    const auto all = server.requests();
    // Each loop keeps the last matching index in the server's log, so del is the DELETE and reload
    // is the second hub GET.
    size_t del = 0, reload = 0;
    for (size_t i = 0; i < all.size(); ++i) {
        if (all[i].method == "DELETE") del = i;
        if (all[i].method == "GET" && all[i].path == api("/dashboard/assistant/hub")) reload = i;
    }
    EXPECT_LT(del, reload);
    // After the reload one fact, the shortcut and the alert remain.
    EXPECT_EQ(visible("memoryRow").size(), 3u);

    // The skill delete now fails with 422, and the server's message is what the snack shows.
    server.on("DELETE", api("/dashboard/assistant/skills"), [](const fakestore::Request&) {
        return fakestore::Response::json({{"message", "تعذّر حذف الاختصار"}}, 422);
    });
    // After the first delete, index 1 is the shortcut row.
    click(visible("memoryDelete")[1]);
    ASSERT_TRUE(sawSnack(u("تعذّر حذف الاختصار")));
    ASSERT_TRUE(until([&] { return visible("memoryRow").size() == 3; }));
    EXPECT_EQ(requests("DELETE", "/dashboard/assistant/skills").front().json(), Json({{"name", "تقرير"}}));
    // The hub count stays at 2: no reload followed the failed delete, and the row is back in the
    // sheet.
    EXPECT_EQ(count("GET", "/dashboard/assistant/hub"), 2u);  // no reload after a failure

    // The automation goes by id in the path, without a body.
    click(visible("memoryDelete").back());
    // The seeded alert's id is 7, and its delete goes by that id in the path.
    ASSERT_TRUE(until([&] { return count("DELETE", "/dashboard/assistant/automations/7") == 1; }));
    EXPECT_TRUE(requests("DELETE", "/dashboard/assistant/automations/7").front().body.empty());
}

TEST_F(MemorySheet, AnEmptyMemorySaysHowToFillIt) {
    // The hub answer replaces the seeded one with a single alert and no facts or shortcuts, so
    // only the alerts heading shows.
    answer("GET", "/dashboard/assistant/hub", {{"automations", {{{"id", 1}, {"label", "نبّهني"}}}}});
    openAssistant();
    ASSERT_TRUE(until([&] { return count("GET", "/dashboard/assistant/hub") == 1; }));
    harness::drainEvents(50);
    click(shown("assistantMemory"));
    ASSERT_TRUE(until([&] { return visible("memoryRow").size() == 1; }));
    EXPECT_EQ(texts(visible<QLabel>("memoryHeading")), QStringList{u("التنبيهات")});
    // An empty object answers the delete; once the only row is gone, the sheet shows its empty
    // state.
    answer("DELETE", "/dashboard/assistant/automations/1", Json::object());
    click(visible("memoryDelete").front());
    ASSERT_TRUE(until([&] { return !visible("memoryEmpty").empty(); }));
}

}  // namespace
}  // namespace assistant_test
