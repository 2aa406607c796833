// The AI import and its review against the seeded fake store: a job from two pictures
// followed until it is read, the review's optimistic decisions, approve-all and the run that
// creates the drafts; failed loads and decisions; the camera that is not there.

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "ai_tools/ai_tools_fixture.h"
#include "core/api_client.h"
#include "core/formatters.h"
#include "platform/platform.h"
#include "screens/ai_tools/ai_import_review_screen.h"
#include "screens/ai_tools/ai_import_screen.h"
#include "services/change_notices.h"
#include "kit/controls.h"
#include "kit/load_view.h"

namespace {

using namespace ai_tools_test;
using fakestore::Json;
using fakestore::Response;

class AiImportTest : public AiToolsTest {
protected:
    size_t listLooks() const { return requests("GET", "/dashboard/ai-import").size(); }
    QString buttonText(const char* name) {
        auto* b = shown<QPushButton>(name);
        if (auto* busy = qobject_cast<kit::BusyButton*>(b)) return busy->label();
        return b ? b->text() : QString();
    }
    bool showsText(const QString& text) {
        for (QLabel* l : window->findChildren<QLabel*>())
            if (l->isVisibleTo(window.get()) && l->text() == text) return true;
        return false;
    }
    // The i-th visible widget of that name, in the list's order (rows are children in order;
    // rows that went are out of the window at once).
    template <typename T = QWidget>
    T* nth(const char* name, size_t i) {
        const std::vector<T*> all = visible<T>(name);
        return i < all.size() ? all[i] : nullptr;
    }
    // Waits until the server has had `n` decisions and their answers have come back.
    void settleDecisions(size_t n) {
        ASSERT_TRUE(until([&] { return count("POST", "/ai-import/items/") == n; }));
        harness::drainEvents(150);
    }
    // Starts a job from two pictures on a fresh import page.
    AiImportScreen* startTwoPictureJob() {
        auto* screen = open<AiImportScreen>(false);
        EXPECT_TRUE(until([&] { return showsText(u("لم تبدأ أي عملية استيراد بعد.")); }));
        fakes().filePicker->nextFiles = {pictureFile(QStringLiteral("a.png")), pictureFile(QStringLiteral("b.png"))};
        click(shown("pickImages"));
        EXPECT_TRUE(until([&] { return buttonText("pickImages") == u("اخترتَ صورتين"); }));
        click(shown("startImport"));
        EXPECT_TRUE(until([&] { return shown("importJob") != nullptr; }));
        return screen;
    }
};

TEST_F(AiImportTest, TwoPicturesAreFollowedUntilReadAndNoLookAfterwards) {
    AiImportScreen* screen = startTwoPictureJob();
    const auto posts = requests("POST", "/dashboard/ai-import");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_NE(posts[0].header("Content-Type").find("multipart/"), std::string::npos);
    size_t parts = 0;
    for (size_t at = posts[0].body.find("name=\"images[]\""); at != std::string::npos;
         at = posts[0].body.find("name=\"images[]\"", at + 1))
        ++parts;
    EXPECT_EQ(parts, 2u);
    EXPECT_EQ(labelText("importMessageText"), u("بدأنا القراءة — ستظهر المقترحات خلال دقيقة."));
    EXPECT_EQ(buttonText("pickImages"), u("اختر صور المنتجات"));  // the photos went with the job

    // The first look after the start read one picture of two: the job is busy and followed.
    ASSERT_TRUE(until([&] { return showsText(u("نقرأ 1 من 2")); }));
    EXPECT_TRUE(screen->polling());
    harness::saveScreenshot(window.get(), QStringLiteral("ai_import_running"));
    const size_t before = listLooks();
    clock.advance(AiImportScreen::kPollEvery);
    ASSERT_TRUE(until([&] { return listLooks() == before + 1; }));
    ASSERT_TRUE(until([&] { return shown("reviewJob") != nullptr && shown("importJobProgress") == nullptr; }));
    EXPECT_FALSE(screen->polling());
    EXPECT_EQ(labelText("importJobCounts"), u("مقترحان"));

    // Nothing is busy any more: time passes without a look at the list.
    clock.advance(3 * AiImportScreen::kPollEvery);
    harness::drainEvents(100);
    EXPECT_EQ(listLooks(), before + 1);
}

TEST_F(AiImportTest, ReviewDecidesAtOnceApprovesAllAndCreatesDrafts) {
    startTwoPictureJob();
    clock.advance(AiImportScreen::kPollEvery);
    ASSERT_TRUE(until([&] { return shown("reviewJob") != nullptr && shown("importJobProgress") == nullptr; }));
    click(shown("reviewJob"));
    ASSERT_TRUE(until([&] { return visible("suggestion").size() == 2; }));
    EXPECT_EQ(labelText("reviewCounts"), u("المقترحات: 2 · وافقت على: 0 · بانتظارك: 2"));
    EXPECT_EQ(buttonText("runImport"), u("وافق على منتج لتُنشئه"));
    EXPECT_FALSE(shown<QPushButton>("runImport")->isEnabled());
    // The second picture showed no price: its card asks for one, and can still be approved.
    EXPECT_EQ(visible("suggestionNoPrice").size(), 1u);

    // The card, the counts and the run button change in the click itself, before any answer.
    click(nth<QPushButton>("approveItem", 0));
    EXPECT_EQ(labelText("reviewCounts"), u("المقترحات: 2 · وافقت على: 1 · بانتظارك: 1"));
    EXPECT_EQ(buttonText("runImport"), u("أنشئ منتجًا واحدًا كمسودّة"));
    EXPECT_EQ(nth<QPushButton>("approveItem", 0)->text(), u("موافَق"));
    settleDecisions(1);
    harness::saveScreenshot(window.get(), QStringLiteral("ai_import_review"));
    // Rejecting the approved one makes it rejected directly.
    click(nth<QPushButton>("rejectItem", 0));
    EXPECT_EQ(labelText("reviewCounts"), u("المقترحات: 2 · وافقت على: 0 · بانتظارك: 1"));
    EXPECT_EQ(nth<QPushButton>("approveItem", 0)->text(), u("وافق"));
    EXPECT_EQ(nth<QPushButton>("rejectItem", 0)->text(), u("مرفوض"));
    settleDecisions(2);

    // Approve-all takes the pending one; the rejected one stays as the server holds it.
    click(shown("approveAll"));
    ASSERT_TRUE(until([&] { return labelText("reviewCounts") == u("المقترحات: 2 · وافقت على: 1 · بانتظارك: 0"); }));
    click(nth<QPushButton>("rejectItem", 0));  // back to pending
    settleDecisions(3);
    click(nth<QPushButton>("approveItem", 0));
    EXPECT_EQ(buttonText("runImport"), u("أنشئ منتجين كمسودّة"));
    settleDecisions(4);
    const int productChanges = services::changes::products().value();
    click(shown("runImport"));
    ASSERT_TRUE(until([&] { return shown("reviewMessage") != nullptr; }));
    EXPECT_TRUE(labelText("reviewMessageText").startsWith(u("أنشأنا 2 منتج كمسودّة")));
    EXPECT_FALSE(static_cast<ai_tools::MessageBox*>(shown("reviewMessage"))->isFailure());
    // The drafts are made: nothing is left to create, and the product lists hear of them.
    ASSERT_TRUE(until([&] { return visible("suggestionMade").size() == 2; }));
    EXPECT_EQ(buttonText("runImport"), u("وافق على منتج لتُنشئه"));
    EXPECT_FALSE(shown<QPushButton>("runImport")->isEnabled());
    EXPECT_EQ(labelText("reviewCounts"), u("المقترحات: 2 · وافقت على: 2 · بانتظارك: 0"));
    EXPECT_GT(services::changes::products().value(), productChanges);
    // The price reads as money, not as the raw number the server sent.
    for (QLabel* price : visible<QLabel>("suggestionPrice")) EXPECT_NE(price->text(), u("15000"));

    auto st = store->state();
    std::lock_guard lock(st->mu);
    const auto rows = fakestore::catalogRows(*st, st->findStore("demo")->id);
    int drafts = 0;
    for (const Json& p : *rows.products)
        if (fakestore::textOf(p["status"]) == "draft" && fakestore::textOf(p["name"]).rfind("منتج من الصورة", 0) == 0)
            ++drafts;
    EXPECT_EQ(drafts, 2);
}

// A job's count line takes each noun in the form of its number.
TEST_F(AiImportTest, JobCountsReadInTheFormOfTheirNumber) {
    const struct {
        int items, created;
        const char* line;
    } cases[] = {{1, 0, "مقترح واحد"},
                 {2, 1, "مقترحان · أُنشئ منها منتج واحد"},
                 {4, 2, "4 مقترحات · أُنشئ منها منتجان"},
                 {11, 5, "11 مقترحًا · أُنشئ منها 5 منتجات"},
                 {12, 11, "12 مقترحًا · أُنشئ منها 11 منتجًا"}};
    Json jobs = Json::array();
    int id = 900;
    for (const auto& c : cases)
        jobs.push_back({{"id", id++}, {"source_type", "text"}, {"status", "done"}, {"items_count", c.items},
                        {"created_count", c.created}, {"chunks_total", 1}, {"chunks_done", 1}, {"error", nullptr}});
    answer("GET", "/dashboard/ai-import", {{"jobs", jobs}, {"limits", {{"used_today", 0}, {"jobs_per_day", 5}}}});
    open<AiImportScreen>(false);
    ASSERT_TRUE(until([&] { return visible<QLabel>("importJobCounts").size() == std::size(cases); }));
    QStringList lines;
    for (QLabel* l : visible<QLabel>("importJobCounts")) lines << l->text();
    for (const auto& c : cases) EXPECT_TRUE(lines.contains(u(c.line))) << c.line;
}

TEST_F(AiImportTest, FailedFirstLoadsShowTheErrorNeverAnEmptyList) {
    answer("GET", "/dashboard/ai-import", Json{{"message", "الخادم مشغول الآن."}}, 500);
    open<AiImportScreen>(false);
    ASSERT_TRUE(until([&] { return shown("loadError") != nullptr; }));
    EXPECT_FALSE(showsText(u("لم تبدأ أي عملية استيراد بعد.")));
    EXPECT_TRUE(showsText(u("الخادم مشغول الآن.")));

    answer("GET", "/dashboard/ai-import/77", Json{{"message", "الخادم مشغول الآن."}}, 500);
    auto* review = open<AiImportReviewScreen>(QStringLiteral("77"));
    ASSERT_TRUE(until([&] {
        auto* error = review->findChild<QWidget*>(QStringLiteral("loadError"));
        return error && error->isVisible();
    }));
    EXPECT_FALSE(review->findChild<QWidget*>(QStringLiteral("reviewSummary"))->isVisible());  // no zero counts
}

TEST_F(AiImportTest, FailedDecisionWhoseReloadFailsPutsTheCardBack) {
    answer("GET", "/dashboard/ai-import/5",
           Json{{"data", Json::object()},
                {"items", Json::array({Json{{"id", 9}, {"status", "pending"}, {"name", "بلوزة"}, {"price", 0}}})}});
    open<AiImportReviewScreen>(QStringLiteral("5"));
    ASSERT_TRUE(until([&] { return visible("suggestion").size() == 1; }));
    EXPECT_EQ(labelText("suggestionPrice"), Fmt::money(0.0, ApiClient::currency));  // a price of 0 is a price
    answer("POST", "/dashboard/ai-import/items/9/decide", Json{{"message", "تعذّر حفظ القرار."}}, 500);
    answer("GET", "/dashboard/ai-import/5", Json{{"message", "الخادم مشغول الآن."}}, 500);
    click(shown("approveItem"));
    ASSERT_TRUE(until([&] { return shown("reviewMessage") != nullptr; }));
    EXPECT_EQ(labelText("reviewMessageText"), u("الخادم مشغول الآن."));
    EXPECT_TRUE(static_cast<ai_tools::MessageBox*>(shown("reviewMessage"))->isFailure());
    EXPECT_EQ(shown<QPushButton>("approveItem")->text(), u("وافق"));
    EXPECT_EQ(labelText("reviewCounts"), u("المقترحات: 1 · وافقت على: 0 · بانتظارك: 1"));

    // A failed approve-all is told in a red snack.
    answer("POST", "/dashboard/ai-import/5/decide-all", Json{{"message", "تعذّرت الموافقة على الكل."}}, 500);
    click(shown("approveAll"));
    EXPECT_TRUE(sawSnack(u("تعذّرت الموافقة على الكل.")));
}

TEST_F(AiImportTest, ComputerWithoutCameraSaysSoAndOpensTheFilePicker) {
    fakes().filePicker->nextFiles = {pictureFile(QStringLiteral("c.png"))};
    open<AiImportScreen>(true);
    EXPECT_TRUE(sawSnack(u("لا يمكن التصوير بالكاميرا على هذا الجهاز — اختر صور المنتج من ملفاتك.")));
    ASSERT_TRUE(until([&] { return buttonText("pickImages") == u("اخترتَ صورة واحدة"); }));
    EXPECT_EQ(buttonText("shootPhoto"), u("صوّر منتجًا آخر"));
    // The camera button adds the picked files to the choice.
    fakes().filePicker->nextFiles = {pictureFile(QStringLiteral("d.png")), pictureFile(QStringLiteral("e.png"))};
    click(shown("shootPhoto"));
    EXPECT_TRUE(until([&] { return buttonText("pickImages") == u("اخترتَ 3 صور"); }));
}

// A camera that hands back one photo.
class OnePhotoCamera : public platform::Camera {
public:
    QString path;
    int asked = 0;
    QCoro::Task<std::optional<QString>> capturePhoto(int, int) override {
        ++asked;
        co_return std::optional<QString>(path);
    }
};

TEST_F(AiImportTest, CameraPhotoIsAddedWithoutAWord) {
    auto camera = std::make_shared<OnePhotoCamera>();
    camera->path = pictureFile(QStringLiteral("cam.png"));
    platform::get().camera = camera;
    auto* screen = open<AiImportScreen>(false);
    click(shown("modeText"));
    ASSERT_TRUE(until([&] { return shown("importPosts") != nullptr; }));
    // Posts of white space only leave the start button off.
    typeText(shown("importPosts"), QStringLiteral("   "));
    EXPECT_FALSE(shown<QPushButton>("startImport")->isEnabled());
    screen->setFocus();
    auto* shoot = find<QPushButton>("shootPhoto");
    ASSERT_NE(shoot, nullptr);
    shoot->click();
    ASSERT_TRUE(until([&] { return buttonText("pickImages") == u("اخترتَ صورة واحدة"); }));
    EXPECT_EQ(camera->asked, 1);
    EXPECT_TRUE(std::find(snacks.begin(), snacks.end(), u("لا يمكن التصوير بالكاميرا على هذا الجهاز — اختر صور المنتج من ملفاتك.")) ==
                snacks.end());
    platform::get().camera.reset();
}

TEST_F(AiImportTest, DailyLimitBlocksTheStart) {
    answer("GET", "/dashboard/ai-import",
           Json{{"jobs", Json::array()}, {"limits", Json{{"used_today", 3}, {"max_images", 10}}}});
    fakes().filePicker->nextFiles = {pictureFile(QStringLiteral("f.png"))};
    open<AiImportScreen>(false);
    ASSERT_TRUE(until([&] { return shown("importLimitWarning") != nullptr; }));
    EXPECT_EQ(labelText("importLimits"), u("حدّ اليوم: 3 من  عمليات · حتى 10 صورة في المرة"));
    click(shown("pickImages"));
    ASSERT_TRUE(until([&] { return buttonText("pickImages") == u("اخترتَ صورة واحدة"); }));
    EXPECT_FALSE(shown<QPushButton>("startImport")->isEnabled());
}

}  // namespace
