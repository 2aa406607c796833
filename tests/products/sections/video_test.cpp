/*
 * Tests the video section. youtubeId is checked against a table of ids and links that must give
 * the eleven-character id or nothing. On the forms, the link field validates as it is typed and
 * shows a preview only for a real video. Anything else shows an error and blocks saving. The
 * trimmed text is sent, and a preview click opens only the plain watch page. Clearing sends an
 * explicit null, and with the add-on off the key is left out. The fixture points thumbnail loading
 * at the fake server, which has no stills, so the fallback preview is used.
 */
#include "products/sections/sections_fixture.h"
#include "screens/products/section_video.h"
#include "widgets/fade_image.h"

#include <gtest/gtest.h>

namespace product_sections_test {
namespace {

TEST(YoutubeId, AcceptsVideosAndRefusesEverythingElse) {
    const char* id = "dQw4w9WgXcQ";
    struct Case {
        const char* text;
        const char* expected;  // empty: none
    };
    const std::vector<Case> cases = {
        {"dQw4w9WgXcQ", id},
        {"  dQw4w9WgXcQ  ", id},
        {"dQw4w9WgXc", ""},    // 10 characters
        {"dQw4w9WgXcQQ", ""},  // 12
        {"dQw4w9WgX!Q", ""},
        {"https://www.youtube.com/watch?v=dQw4w9WgXcQ", id},
        {"www.youtube.com/watch?v=dQw4w9WgXcQ", id},
        {"youtube.com/watch?feature=share&v=dQw4w9WgXcQ&t=30", id},
        {"HTTPS://WWW.YOUTUBE.COM/watch?v=dQw4w9WgXcQ", id},
        {"http://m.youtube.com/watch?v=dQw4w9WgXcQ", id},
        {"https://music.youtube.com/watch?v=dQw4w9WgXcQ&list=RD1", id},
        {"https://www.youtube.com/shorts/dQw4w9WgXcQ", id},
        {"https://www.youtube.com/embed/dQw4w9WgXcQ?start=4", id},
        {"https://www.youtube.com/live/dQw4w9WgXcQ", id},
        {"https://www.youtube.com/v/dQw4w9WgXcQ", id},
        {"https://www.youtube-nocookie.com/embed/dQw4w9WgXcQ", id},
        {"https://youtu.be/dQw4w9WgXcQ", id},
        {"youtu.be/dQw4w9WgXcQ?t=42&si=abc", id},
        {"https://youtu.be/", ""},
        {"https://youtu.be/dQw4w9WgXc", ""},
        {"https://www.youtube.com/watch?v=short", ""},
        {"https://www.youtube.com/embed/dQw4w9WgXcQ?v=bad", id},  // the path saves a bad "v"
        {"https://www.youtube.com/watch?v=bad&x=1", ""},
        {"https://www.youtube.com/@channel", ""},
        {"https://www.youtube.com/playlist?list=PL123", ""},
        {"https://www.youtube.com/channel/dQw4w9WgXcQ", ""},
        {"https://notyoutube.com/watch?v=dQw4w9WgXcQ", ""},
        {"https://youtube.com.evil.test/watch?v=dQw4w9WgXcQ", ""},
        {"https://vimeo.com/dQw4w9WgXcQ", ""},
        {"ftp://youtube.com/watch?v=dQw4w9WgXcQ", ""},  // "https://ftp://…" has no usable host
        {"", ""},
        {"   ", ""},
    };
    for (const Case& c : cases) {
        const std::optional<QString> got = youtubeId(QString::fromUtf8(c.text));
        // An absent result compares as an empty string, matching the empty expected value.
        EXPECT_EQ(got.value_or(QString()), QString::fromUtf8(c.expected)) << c.text;
    }
}

class VideoFormsTest : public SectionsTest {
protected:
    void SetUp() override {
        SectionsTest::SetUp();
        // The stills come from the local fake store, which has none: the fallback shows.
        product_video::thumbnailOrigin = QString::fromStdString(server.origin());
    }
    void TearDown() override {
        product_video::thumbnailOrigin = QStringLiteral("https://i.ytimg.com");
        SectionsTest::TearDown();
    }
};

TEST_F(VideoFormsTest, TheEditFormChecksPreviewsAndSendsTheLinkAsTyped) {
    const QString id = seedProduct();
    changeProduct(id, [](Json& p) { p["video_url"] = "https://youtu.be/dQw4w9WgXcQ"; });
    openEdit(id);
    EXPECT_EQ(field("videoLink")->text(), QStringLiteral("https://youtu.be/dQw4w9WgXcQ"));
    ASSERT_NE(find("videoPreview"), nullptr);
    auto* still = find<FadeImage>("videoThumbnail");
    // The still's address is the origin followed by /vi/<id>/hqdefault.jpg, here under the fake
    // server.
    EXPECT_EQ(still->url(), QString::fromStdString(server.origin()) + "/vi/dQw4w9WgXcQ/hqdefault.jpg");
    // The fake store has no such image, so the load fails and the fallback takes the preview's
    // place.
    EXPECT_TRUE(until([&] { return still->hasFailed(); }));
    EXPECT_TRUE(until([&] { return find("videoPreviewFallback") != nullptr; }));

    type(field("videoLink"), QStringLiteral("https://www.youtube.com/@channel"));
    harness::drainEvents(10);
    // A channel link fills the error label and removes the preview.
    EXPECT_EQ(find<QLabel>("videoLinkError")->text(), u("هذا ليس رابط فيديو من يوتيوب."));
    EXPECT_EQ(find("videoPreview"), nullptr);
    // Saving with a bad link shows the same message as a snack and sends no PUT.
    click(find("saveProduct"));
    EXPECT_TRUE(sawSnack(u("هذا ليس رابط فيديو من يوتيوب.")));
    EXPECT_TRUE(requests("PUT", "/dashboard/products/" + id.toStdString()).empty());

    type(field("videoLink"), QStringLiteral(" dQw4w9WgXcQ "));
    EXPECT_TRUE(find<QLabel>("videoLinkError")->text().isEmpty());
    Json body = saveEdit(id);
    // What was typed is sent after trimming, not a rebuilt address.
    EXPECT_EQ(body["video_url"], "dQw4w9WgXcQ");
}

TEST_F(VideoFormsTest, VideoLinksThatAreNotYoutubeVideosOpenNothing) {
    const QString id = seedProduct();
    openEdit(id);
    // Script and file schemes, a network share, hostless web links and a lookalike host must each
    // show the error and never reach the URL launcher, even if a preview were present and clicked.
    const char* const links[] = {"javascript:alert(1)", "file:///etc/passwd", "smb://files.example/share", "http:///x",
                                 "https:///x", "https://youtube.com.evil.test/watch?v=dQw4w9WgXcQ"};
    for (const char* link : links) {
        SCOPED_TRACE(link);
        fakes().urlLauncher->opened.clear();
        field("videoLink")->setText(QString::fromUtf8(link));
        harness::drainEvents(10);
        EXPECT_EQ(find<QLabel>("videoLinkError")->text(), u("هذا ليس رابط فيديو من يوتيوب."));
        if (QWidget* preview = find("videoPreview")) QTest::mouseClick(preview, Qt::LeftButton);
        harness::drainEvents(30);
        EXPECT_TRUE(fakes().urlLauncher->opened.empty());
    }
    // A video's preview opens its watch page, and only that.
    field("videoLink")->setText(QStringLiteral("https://youtu.be/dQw4w9WgXcQ?x=javascript:alert(1)"));
    harness::drainEvents(10);
    ASSERT_NE(find("videoPreview"), nullptr);
    QTest::mouseClick(find("videoPreview"), Qt::LeftButton);
    ASSERT_TRUE(until([&] { return !fakes().urlLauncher->opened.empty(); }));
    EXPECT_EQ(fakes().urlLauncher->opened.back().toString(), QStringLiteral("https://www.youtube.com/watch?v=dQw4w9WgXcQ"));
}

TEST_F(VideoFormsTest, ClearingSendsNullAndTheAddOnOffSendsNothing) {
    {
        openAdd();
        type(field("videoLink"), QStringLiteral("youtu.be/dQw4w9WgXcQ"));
        // The clear button empties the field, and the add form then sends video_url as an explicit
        // null rather than leaving it out.
        click(find("clearVideo"));
        EXPECT_TRUE(field("videoLink")->text().isEmpty());
        const Json body = saveAdd(u("كوب"), QStringLiteral("5"));
        EXPECT_TRUE(body.contains("video_url") && body["video_url"].is_null()) << body.dump();
    }
    // Waits until resultCame is true before opening the second add screen.
    ASSERT_TRUE(until([&] { return resultCame; }));
    // With the video add-on off, the section is hidden and video_url is left out of the body, even
    // though the hidden field holds text.
    addonsOff({QStringLiteral("product_video")});
    openAdd();
    EXPECT_FALSE(find("section_video")->isVisibleTo(window.get()));
    field("videoLink")->setText(QStringLiteral("not a video"));
    const Json body = saveAdd(u("كوب"), QStringLiteral("5"));
    EXPECT_FALSE(body.contains("video_url")) << body.dump();
}

}  // namespace
}  // namespace product_sections_test
