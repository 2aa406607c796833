// The product forms' AI sheets against the seeded fake store: restyling a picture (done at
// once, failed, past the time limit, followed by polls, undone), the marketing post, and the
// writer's request.

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include "ai_tools/ai_tools_fixture.h"
#include "core/async.h"
#include "screens/ai_tools/marketing_sheet.h"
#include "screens/ai_tools/restyle_sheet.h"
#include "screens/ai_tools/writer_button.h"
#include "services/ai_import_service.h"
#include "services/marketing_post_service.h"
#include "services/photo_styles_service.h"
#include "kit/controls.h"
#include "ui/app_sheet.h"
#include "ui/overlay_route.h"

namespace {

using namespace ai_tools_test;
using fakestore::Json;

// Adds two helpers to the base fixture: one opens the restyling sheet as a coroutine the test does
// not await, the other counts how often the sheet polled a job.
class AiSheetsTest : public AiToolsTest {
protected:
    // done turns true only after the sheet's awaitable resolves, and changed holds the bool it
    // resolved with. This lets a test wait for the sheet to close and then check what it reported.
    struct Outcome {
        bool done = false;
        bool changed = false;
    };
    // Opens the restyling sheet over the product's pictures; the outcome fills in when it closes.
    std::shared_ptr<Outcome> openRestyle(const Pictured& p) {
        // The outcome is held by a shared_ptr so it stays alive for both the coroutine and the
        // test, whichever of them finishes last.
        auto outcome = std::make_shared<Outcome>();
        // The lambda captures nothing and takes its arguments by value, so the coroutine frame
        // owns its own copies. A lambda with captures would leave its coroutine reading captures
        // that no longer exist once openRestyle returns.
        auto run = [](QWidget* context, Pictured p, std::shared_ptr<Outcome> out) -> QCoro::Task<> {
            auto showing = photo_styles_sheet::showPhotoStylesSheet(context, p.imageIds, p.imageUrls, std::nullopt,
                                                                    std::nullopt, p.id);
            out->changed = co_await std::move(showing);
            out->done = true;
        };
        // The task is spawned rather than awaited so the test can keep clicking inside the open
        // sheet. Waiting for style_white means every caller begins with the sheet fully shown.
        async::spawn(run(root->currentPage(), p, outcome));
        EXPECT_TRUE(until([&] { return shown("style_white") != nullptr; }));
        return outcome;
    }
    // Each poll is one GET under the photo-jobs path, so this count equals the number of polls.
    size_t jobLooks() const { return count("GET", "/dashboard/photo-jobs/"); }
};

TEST_F(AiSheetsTest, BackdropDoneAtOnceIsUndoneAndCloseStillReportsAChange) {
    const Pictured p = picturedProduct();
    ASSERT_FALSE(p.id.isEmpty());
    auto outcome = openRestyle(p);
    // A style that is not available says so and cannot be tapped.
    EXPECT_FALSE(shown("style_fabric")->isEnabled());
    click(shown("style_white"));
    ASSERT_TRUE(until([&] { return shown("styleResult") != nullptr; }));
    // The start request's own answer already reports the job finished, so the sheet never polls.
    EXPECT_EQ(jobLooks(), 0u);  // finished in the answer of the start: never polled
    EXPECT_EQ(requests("POST", "/dashboard/products/" + p.id.toStdString() + "/images/" + p.imageIds[0].toStdString() +
                                   "/style")
                  .size(),
              1u);
    // The close button is hidden while a result is on screen; undoing brings it back.
    EXPECT_EQ(shown("stylesClose"), nullptr);

    click(shown("styleUndo"));
    ASSERT_TRUE(until([&] { return shown("styleResult") == nullptr && shown("stylesClose") != nullptr; }));
    click(shown("stylesClose"));
    ASSERT_TRUE(until([&] { return outcome->done; }));
    // changed stays true even though the change was undone before closing.
    EXPECT_TRUE(outcome->changed);
}

TEST_F(AiSheetsTest, SceneIsFollowedAndTheSheetStaysWhileItRuns) {
    const Pictured p = picturedProduct();
    auto outcome = openRestyle(p);
    click(shown("style_nature"));
    ASSERT_TRUE(until([&] { return shown("styleProgress") != nullptr; }));
    // While the job runs, both closing the sheet and choosing another style are disabled.
    EXPECT_FALSE(shown<QPushButton>("stylesClose")->isEnabled());
    EXPECT_FALSE(shown("style_white")->isEnabled());
    harness::saveScreenshot(window.get(), QStringLiteral("restyle_sheet_running"));
    // Neither Esc nor a click outside closes it now.
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Esc goes straight to the sheet. Draining events gives it time to close if it were going to,
    // so still being shown afterwards is a real check.
    QCoreApplication::sendEvent(shown("photoStylesSheet"), &esc);
    harness::drainEvents(50);
    EXPECT_NE(shown("photoStylesSheet"), nullptr);
    EXPECT_FALSE(outcome->done);

    // Time moves only once the sheet is waiting for it (a wait begun later starts from then).
    ASSERT_TRUE(until([&] { return clock.waits >= 1; }));
    clock.advance(PhotoStylesService::kPollEvery);
    ASSERT_TRUE(until([&] { return jobLooks() == 1; }));
    ASSERT_TRUE(until([&] { return clock.waits >= 2; }));
    clock.advance(PhotoStylesService::kPollEvery);
    ASSERT_TRUE(until([&] { return shown("styleResult") != nullptr; }));
    // The result appears after the second poll, which matches the two advances of one poll
    // interval each.
    EXPECT_EQ(jobLooks(), 2u);
    // The steps label joins its parts with a middle dot.
    EXPECT_NE(labelText("styleSteps").indexOf(u(" · ")), -1);
    harness::saveScreenshot(window.get(), QStringLiteral("restyle_sheet_result"));
    click(shown("styleOk"));
    ASSERT_TRUE(until([&] { return outcome->done; }));
    EXPECT_TRUE(outcome->changed);
}

TEST_F(AiSheetsTest, FailedJobWithoutErrorTextAndTheTimeLimit) {
    const Pictured p = picturedProduct();
    // Here the fake clock moves on its own, so the whole 150-second limit can pass within the real
    // 15-second wait allowed below, without any manual advances.
    clock.runsOnItsOwn = true;
    // A regex path, so the stubbed answer matches whichever image id the sheet sends.
    const std::string start = "/dashboard/products/" + p.id.toStdString() + "/images/[^/]+/style";
    // The job fails with no error text, so the sheet must fall back to its own generic note.
    answer("POST", start, Json{{"data", Json{{"id", "j1"}, {"status", "failed"}}}});
    auto outcome = openRestyle(p);
    click(shown("style_white"));
    ASSERT_TRUE(until([&] { return shown("styleNote") != nullptr; }));
    EXPECT_EQ(labelText("styleNoteText"), u("لم تنجح هذه المرة. جرّب نمطًا آخر."));

    // Still running after 150 seconds: the limit's note at the first look past it.
    answer("POST", start, Json{{"data", Json{{"id", "j2"}, {"status", "running"}}}});
    // Both the start and every poll report running, so only the time limit can end the wait.
    answer("GET", "/dashboard/photo-jobs/j2", Json{{"data", Json{{"id", "j2"}, {"status", "running"}}}});
    const QDateTime started = clock.now;
    click(shown("style_white"));
    ASSERT_TRUE(until([&] { return labelText("styleNoteText") == PhotoStylesService::kTooLong; }, 15000));
    // Worked out: one poll every 2 seconds means poll 75 lands at 150 seconds, which is not yet
    // past the limit. Poll 76 at 152 seconds is the first one past it and shows the note, so no
    // further poll is sent.
    EXPECT_EQ(jobLooks(), 76u);  // one every 2 seconds, the last at 152
    EXPECT_LE(clock.secondsSince(started), 152);
    EXPECT_NE(shown<QPushButton>("stylesClose"), nullptr);
    // After a timeout the sheet can be closed again, and it reports no change because nothing was
    // applied.
    EXPECT_TRUE(shown<QPushButton>("stylesClose")->isEnabled());
    click(shown("stylesClose"));
    ASSERT_TRUE(until([&] { return outcome->done; }));
    EXPECT_FALSE(outcome->changed);
}

TEST_F(AiSheetsTest, MarketingPostIsMadeSharedAndTooFastIsSaidPlainly) {
    const Pictured p = picturedProduct();
    bool closed = false;
    auto run = [](QWidget* context, QString id, bool* closed) -> QCoro::Task<> {
        // 120.0 is the price that shows up as was_price in the body below. It is above 100.0,
        // which fits the rule that a former price is kept only when it is higher.
        auto showing = marketing_post_sheet::showMarketingPostSheet(context, 120.0, true, id, 100.0);
        co_await std::move(showing);
        *closed = true;
    };
    async::spawn(run(root->currentPage(), p.id, &closed));
    ASSERT_TRUE(until([&] { return shown("makePost") != nullptr; }));
    auto* headline = shown<QLineEdit>("postHeadline");
    // The input limits are checked on the widgets themselves: 80 characters for the headline and
    // 24 for the badge.
    EXPECT_EQ(headline->maxLength(), 80);
    EXPECT_EQ(shown<QLineEdit>("postBadge")->maxLength(), 24);
    // A badge with spaces around it and a headline of only spaces should produce a body with the
    // badge trimmed and no headline key at all.
    typeText(shown("postBadge"), u(" جديد "));
    typeText(headline, QStringLiteral("   "));
    click(shown("format_story"));
    click(shown("makePost"));
    ASSERT_TRUE(until([&] { return shown("postImage") != nullptr; }));
    const auto sent = requests("POST", "/dashboard/products/" + p.id.toStdString() + "/marketing-post");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].json(), (Json{{"format", "story"}, {"badge", "جديد"}, {"was_price", 120.0}}));
    // The preview is expected at a fixed height of 320.
    EXPECT_EQ(shown("postPreview")->height(), 320);
    click(shown("sharePost"));
    // Sharing goes to the fake share service, and the shared text carries the path of the
    // generated post image.
    ASSERT_TRUE(until([&] { return fakes().share->texts.size() == 1; }));
    EXPECT_TRUE(fakes().share->texts[0].contains(QStringLiteral("/images/post-")));

    // A 429 should show the sheet's fixed too-fast message rather than the server's own wording.
    answer("POST", "/dashboard/products/" + p.id.toStdString() + "/marketing-post", Json{{"message", "Slow down"}}, 429);
    click(shown("makePost"));
    ASSERT_TRUE(until([&] { return labelText("postError") == MarketingPostService::kTooFast; }));
    // A failed remake keeps the earlier picture on screen and enables the button again, so the
    // user can try once more.
    EXPECT_NE(shown("postImage"), nullptr);  // the earlier picture stays
    EXPECT_TRUE(shown<QPushButton>("makePost")->isEnabled());
}

// The post, once made, is brought into view under the form, on a laptop's screen and in a
// short window, in both sizes of post (the store makes three a day).
TEST_F(AiSheetsTest, TheMadePostComesIntoView) {
    struct Case {
        QSize window;
        const char* format;
    };
    // Three cases: both formats in a laptop-sized window, and the taller story format in a window
    // only 600 high.
    const Case cases[] = {{{1366, 800}, "format_square"}, {{1366, 800}, "format_story"}, {{1100, 600}, "format_story"}};
    const Pictured p = picturedProduct();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " at " + std::to_string(c.window.height()));
        window->resize(c.window);
        // The root is resized along with the window, so the sheet's layout follows the new size.
        root->setGeometry(window->rect());
        // Spawned and never awaited; pressing Escape at the end of each case closes the sheet, so
        // the next case opens a fresh one.
        async::spawn(marketing_post_sheet::showMarketingPostSheet(root->currentPage(), 120.0, true, p.id, 100.0));
        ASSERT_TRUE(until([&] { return shown("makePost") != nullptr; }));
        click(shown(c.format));
        click(shown("makePost"));
        ASSERT_TRUE(until([&] { return shown("postImage") != nullptr; }));
        // Wholly inside every scroll that holds it, or from its top as far as a pane too short
        // for it reaches.
        const auto inView = [&] {
            QWidget* w = shown("postPreview");
            if (!w) return false;
            // Walks up every ancestor, but only scroll areas whose content actually contains the
            // preview are checked.
            for (QWidget* a = w->parentWidget(); a; a = a->parentWidget())
                if (auto* area = qobject_cast<QScrollArea*>(a); area && area->widget() && area->widget()->isAncestorOf(w)) {
                    // The preview's rectangle in the viewport's coordinates.
                    const QRect r(w->mapTo(area->viewport(), QPoint(0, 0)), w->size());
                    const bool fits = r.height() <= area->viewport()->height();
                    // Worked example: with a viewport 400 high, a preview 320 high at top 100 ends
                    // at 419 and fails. A preview taller than the viewport only fails if its top
                    // is cut off, because it could never fit whole.
                    if (r.top() < 0 || (fits && r.bottom() >= area->viewport()->height())) return false;
                }
            return true;
        };
        ASSERT_TRUE(until(inView));
        // A screenshot is saved for one case only, the square post in the 800-high window.
        if (c.window.height() == 800 && QByteArray(c.format) == "format_square")
            harness::saveScreenshot(window.get(), QStringLiteral("marketing_post_made"));
        QTest::keyClick(shown("postHeadline"), Qt::Key_Escape);
        ASSERT_TRUE(until([&] { return shown("marketingPostSheet") == nullptr; }));
    }
}

// A window short enough that both sheets scroll.
class ShortAiSheetsTest : public AiSheetsTest {
protected:
    // Only 520 high, so the restyle sheet and the story post both need to scroll.
    QSize windowSize() const override { return {900, 520}; }
};

// Collects the painter's warnings while it lives; every other message goes on as before.
class PainterWarnings {
public:
    // The handler is a captureless lambda so it can convert to the plain function pointer that
    // qInstallMessageHandler takes. Because of that, its state lives in function-local statics
    // rather than in members.
    PainterWarnings() {
        seen().clear();
        previous() = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& at, const QString& m) {
            // Painter messages are recorded and not passed on. Everything else goes to the handler
            // that was installed before, if there was one.
            if (m.contains(QStringLiteral("Painter"))) seen().push_back(m);
            else if (previous()) previous()(type, at, m);
        });
    }
    // Restoring the previous handler ends the collection.
    ~PainterWarnings() { qInstallMessageHandler(previous()); }
    // Copying is blocked because a copy would restore the previous handler a second time.
    PainterWarnings(const PainterWarnings&) = delete;
    PainterWarnings& operator=(const PainterWarnings&) = delete;
    // Kept static so the handler can reach it without captures. Because it is static, only one
    // instance should be active at a time.
    static std::vector<QString>& seen() {
        static std::vector<QString> messages;
        return messages;
    }

private:
    static QtMessageHandler& previous() {
        static QtMessageHandler handler = nullptr;
        return handler;
    }
};

// What the window shows as it was drawn into, step by step, rather than a fresh rendering:
// pixels that a scroll copied along stay in it.
QImage onScreen(QWidget* window) { return window->screen()->grabWindow(window->winId()).toImage(); }

TEST_F(ShortAiSheetsTest, ScrollingEitherSheetLeavesItsEdgesCleanAndPaintsWithoutWarnings) {
    const Pictured p = picturedProduct();
    struct Sheet {
        const char* name;
        const char* scroll;
        std::function<void()> open;
    };
    const Sheet sheets[] = {
        {"photoStylesSheet", "photoStylesScroll", [&] { (void)openRestyle(p); }},
        {"marketingPostSheet", "marketingPostScroll",
         [&] {
             auto run = [](QWidget* context, QString id) -> QCoro::Task<> {
                 auto showing = marketing_post_sheet::showMarketingPostSheet(context, 120.0, true, id, 100.0);
                 co_await std::move(showing);
             };
             async::spawn(run(root->currentPage(), p.id));
             ASSERT_TRUE(until([&] { return shown("makePost") != nullptr; }));
             click(shown("format_story"));  // the tall picture: the sheet scrolls
             click(shown("makePost"));
             ASSERT_TRUE(until([&] { return shown("postImage") != nullptr; }));
         }},
    };
    // Installed before the loop, so the painting of both sheets is watched. It is removed when the
    // test ends.
    const PainterWarnings warnings;
    for (const Sheet& s : sheets) {
        SCOPED_TRACE(s.name);
        s.open();
        ASSERT_NE(shown(s.name), nullptr);
        auto* scroll = shown<QScrollArea>(s.scroll);
        ASSERT_NE(scroll, nullptr);
        // The route hosting the sheet gives the panel rectangle that the pixel check below needs.
        OverlayRoute* route = OverlayRoute::of(shown(s.name));
        ASSERT_NE(route, nullptr);
        harness::drainEvents(300);  // opened and at rest
        // A maximum above 100 makes sure the scroll really moves. Otherwise the test would pass
        // without ever copying any pixels.
        ASSERT_GT(scroll->verticalScrollBar()->maximum(), 100);
        // Down in small steps, each drawn before the next, the way a wheel scrolls.
        for (int at = 0; at <= scroll->verticalScrollBar()->maximum(); at += 23) {
            scroll->verticalScrollBar()->setValue(at);
            harness::drainEvents(15);
        }
        const QImage shot = onScreen(window.get());
        // The route reports the panel rectangle in its own coordinates; it is moved into window
        // coordinates so it matches the screenshot.
        const QRect panel = route->panelRect().translated(route->mapTo(window.get(), QPoint(0, 0)));
        // The reference colour is taken 3 pixels inside the right edge, at the panel's vertical
        // middle.
        const QColor inside = shot.pixelColor(panel.right() - 3, panel.center().y());
        int stains = 0;
        // The scan of that column skips the rounded corners at both ends, the sheet radius plus 2
        // pixels. Any pixel that differs from the reference is counted as a stain left behind by
        // scrolling.
        for (int y = panel.top() + AppTheme::radiusSheet + 2; y < panel.bottom() - AppTheme::radiusSheet - 2; ++y)
            if (shot.pixelColor(panel.right() - 3, y) != inside) ++stains;
        EXPECT_EQ(stains, 0);
        // The sheet is closed with an empty result, and the test waits until it is gone before
        // opening the next one.
        app_sheet::close(shown(s.name), QVariant());
        ASSERT_TRUE(until([&] { return shown(s.name) == nullptr; }));
    }
    // The streamed message is evaluated only when the expectation fails, so front() only runs when
    // the vector has something in it.
    EXPECT_TRUE(PainterWarnings::seen().empty()) << PainterWarnings::seen().front().toStdString();
}

TEST_F(AiSheetsTest, WriterSendsJsonWithoutAPictureAndAFormOtherwise) {
    struct Case {
        std::optional<QString> image;
        std::optional<QString> productId;
        std::optional<double> price;
        bool multipart;
        bool priceSent;
    };
    const QString picture = pictureFile(QStringLiteral("w.png"));
    // The rows show that a price of 0.0 is dropped just like no price, while 1500 is sent. A
    // product id on its own is enough to switch to multipart, and so is an image on its own.
    const std::vector<Case> cases = {
        {std::nullopt, std::nullopt, 0.0, false, false},
        {std::nullopt, std::nullopt, std::nullopt, false, false},
        {std::nullopt, std::nullopt, 1500.0, false, true},
        {std::nullopt, QStringLiteral("1001"), 1500.0, true, true},
        {picture, std::nullopt, 0.0, true, false},
    };
    for (const Case& c : cases) {
        // Clearing the request log makes sure each row sees only its own single POST.
        server.clearRequests();
        const Json answer = harness::runTask(AiWriterService::productContent(c.image, u("قميص قطن"), c.price, c.productId,
                                                                             QStringLiteral("warm")));
        EXPECT_TRUE(json::field(answer, "data").is_object());
        const auto sent = requests("POST", "/dashboard/ai/product-content");
        ASSERT_EQ(sent.size(), 1u);
        const fakestore::Request& r = sent[0];
        // The check is a prefix match, because a multipart Content-Type also carries a boundary
        // parameter.
        EXPECT_EQ(r.header("Content-Type").rfind("multipart/", 0) == 0, c.multipart);
        if (!c.multipart) {
            EXPECT_EQ(r.json().contains("price"), c.priceSent);
            EXPECT_EQ(r.json()["tone"], "warm");
        } else {
            // In a form body, fields are found by their name="..." markers in the raw bytes.
            EXPECT_EQ(r.body.find("name=\"price\"") != std::string::npos, c.priceSent);
            EXPECT_EQ(r.body.find("name=\"image\"") != std::string::npos, c.image.has_value());
            EXPECT_EQ(r.body.find("name=\"product_id\"") != std::string::npos, c.productId.has_value());
        }
    }
}

TEST_F(AiSheetsTest, WriterPanelWaitsForANameAndHandsTheDescriptionOver) {
    Json written;
    int calls = 0;
    // The page is pushed onto the root, and the writer is its child, so it becomes visible without
    // separate ownership handling.
    auto* page = new QWidget;
    auto* writer = new AiWriteButton(u("قم"), std::nullopt, std::nullopt, std::nullopt, [&](const Json& data) {
        written = data;
        ++calls;
    }, page);
    (void)root->push(page);
    harness::drainEvents(10);
    auto* run = writer->findChild<QPushButton*>(QStringLiteral("aiWriteRun"));
    // With a two-letter name the run button starts disabled, and the hint asks for the name first.
    EXPECT_FALSE(run->isEnabled());
    EXPECT_EQ(writer->findChild<QLabel*>(QStringLiteral("aiWriteHint"))->text(), u("اكتب اسم المنتج أولًا، ثم اضغط الزر."));
    // Setting a longer name is enough to enable the button, with no other input needed.
    writer->setName(u("قميص"));
    EXPECT_TRUE(run->isEnabled());
    click(writer->findChild<QWidget*>(QStringLiteral("tone_luxury")));
    click(run);
    ASSERT_TRUE(until([&] { return calls == 1; }));
    // The test expects the returned description to carry the luxury-tone wording chosen above.
    EXPECT_TRUE(QString::fromStdString(written["description"].get<std::string>()).contains(u("بلمسة فاخرة")));
    // No image was given, so the done hint is the version without a photo.
    EXPECT_TRUE(until([&] {
        return writer->findChild<QLabel*>(QStringLiteral("aiWriteHint"))->text() ==
               u("✅ كتبنا الوصف — راجعه وعدّله كما تشاء قبل الحفظ.");
    }));

    // A failure leaves the form alone and says why under the hint.
    answer("POST", "/dashboard/ai/product-content", Json{{"message", "الخدمة مشغولة الآن."}}, 503);
    // On a 503 the server's message appears under the hint. The callback is not called a second
    // time, and the button is enabled again for another try.
    click(run);
    ASSERT_TRUE(until([&] { return writer->findChild<QLabel*>(QStringLiteral("aiWriteError"))->text() == u("الخدمة مشغولة الآن."); }));
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(run->isEnabled());
}

}  // namespace
