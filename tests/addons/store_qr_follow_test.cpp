// The store QR sheet (saved as a picture, shared) and the follow card and pop-up.

#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/bidi_text.h"
#include "core/async.h"
#include "core/prefs.h"
#include "platform/picture_access.h"
#include "platform/platform.h"
#include "screens/common/follow_prompts.h"
#include "screens/home/store_qr.h"
#include "support/screen_test.h"
#include "services/instagram_follow.h"
#include "support/platform_fakes.h"

namespace store_qr_follow_test {
namespace {

using screen_test::u;

// A picture saver that records what it is given instead of writing to a real picture library;
// SetUp installs it in the platform so the QR sheet's download goes through it.
class FakePictureSaver : public platform::PictureSaver {
public:
    // The arguments of one save call: the encoded image bytes and the file name the sheet chose.
    struct Saved {
        QByteArray bytes;
        QString name;
    };
    // Each successful save, in call order; a refused save adds nothing, which the refusal test
    // checks by expecting this to be empty.
    std::vector<Saved> saved;
    bool refuse = false;  // the user refused the app access to the pictures
    QCoro::Task<QString> saveImage(QByteArray bytes, QString fileName) override {
        // Throwing before push_back keeps saved empty on refusal, and the sheet must catch this
        // exception to show the snack that points to sharing.
        if (refuse) throw platform::PicturesAccessDenied("no access to pictures");
        saved.push_back({bytes, fileName});
        // The returned path is where the sheet is told the picture went; for example,
        // "demo-qr.png" becomes "/pictures/demo-qr.png".
        co_return QStringLiteral("/pictures/") + fileName;
    }
};

class StoreQrFollowTest : public screen_test::ScreenTest {
protected:
    // The fakes are installed after the base SetUp, so the screen harness exists first; the saver
    // then goes into the platform object the sheet reads.
    void SetUp() override {
        screen_test::ScreenTest::SetUp();
        fakes = harness::installFakes();
        saver = std::make_shared<FakePictureSaver>();
        platform::get().pictureSaver = saver;
    }
    void TearDown() override {
        // Clearing the platform saver and the follow run state keeps one test's refusal flag or
        // popup state out of the next test; the base TearDown runs last.
        platform::get().pictureSaver.reset();
        InstagramFollow::resetRun();
        screen_test::ScreenTest::TearDown();
    }
    // A page holding the given widget, like the dashboard's store card holds the button.
    QWidget* page(QWidget* content) {
        auto* p = new QWidget;
        p->setObjectName(QStringLiteral("hostPage"));
        auto* v = new QVBoxLayout(p);
        v->addWidget(content);
        // The stretch keeps the content at its own height at the top of the page instead of
        // filling it.
        v->addStretch(1);
        (void)root->push(p);
        // Ten rounds of events let the pushed page lay out and show before the test looks for its
        // widgets.
        harness::drainEvents(10);
        return p;
    }
    std::shared_ptr<harness::Fakes> fakes;
    std::shared_ptr<FakePictureSaver> saver;
};

TEST_F(StoreQrFollowTest, TheButtonWantsAnAddress) {
    // A null string and a string of only spaces both count as no address, so the button must be
    // disabled for each.
    for (const QString& blank : {QString(), QStringLiteral("   ")}) {
        StoreQrButton b(blank);
        EXPECT_FALSE(b.isEnabled());
    }
    // Spaces around an address do not disable the button, because it still has text after
    // trimming.
    EXPECT_TRUE(StoreQrButton(QStringLiteral(" https://x ")).isEnabled());
}

TEST_F(StoreQrFollowTest, TheCodeIsSavedToThePicturesAndShared) {
    const QString address = QStringLiteral("https://demo.kavrel.app");
    page(new StoreQrButton(address));
    click(shown("storeQrButton"));
    ASSERT_NE(top("storeQrSheet"), nullptr);
    harness::drainEvents(300);
    harness::saveScreenshot(window.get(), QStringLiteral("addons_store_qr_sheet"));

    // Download must save exactly one picture through the fake saver, and for this address the file
    // name must be demo-qr.png.
    press("storeQrSheet", "storeQrDownload");
    EXPECT_TRUE(sawSnack(u("حُفظ الرمز في صور جهازك ✅")));
    ASSERT_EQ(saver->saved.size(), 1u);
    EXPECT_EQ(saver->saved[0].name, QStringLiteral("demo-qr.png"));
    QImage picture;
    ASSERT_TRUE(picture.loadFromData(saver->saved[0].bytes, "PNG"));
    // The saved bytes must decode as a PNG of 1024 by 1024 pixels.
    EXPECT_EQ(picture.size(), QSize(1024, 1024));
    // The save runs asynchronously, so the test waits for Share to become enabled before pressing
    // it.
    ASSERT_TRUE(until([&] { return shown<QPushButton>("storeQrShare")->isEnabled(); }));

    press("storeQrSheet", "storeQrShare");
    // Sharing hands the share fake one file path that ends in the same name and holds the same
    // bytes, so the shared file is the saved picture.
    ASSERT_TRUE(until([&] { return fakes->share->files.size() == 1; }));
    EXPECT_TRUE(fakes->share->files[0].endsWith(QStringLiteral("/demo-qr.png")));
    QFile shared(fakes->share->files[0]);
    ASSERT_TRUE(shared.open(QIODevice::ReadOnly));
    EXPECT_EQ(shared.readAll(), saver->saved[0].bytes);
    // Download must be enabled again after sharing, so neither action leaves the other disabled.
    ASSERT_TRUE(until([&] { return shown<QPushButton>("storeQrDownload")->isEnabled(); }));
}

TEST_F(StoreQrFollowTest, RefusedAccessToPicturesPointsToSharing) {
    // With refuse set, the download runs into the thrown denial: the snack suggests sharing
    // instead, and nothing is recorded.
    saver->refuse = true;
    page(new StoreQrButton(QStringLiteral("https://demo.kavrel.app")));
    click(shown("storeQrButton"));
    press("storeQrSheet", "storeQrDownload");
    EXPECT_TRUE(sawSnack(u("لم تمنحنا إذن الوصول إلى الصور. يمكنك استخدام «مشاركة» بدلًا من ذلك.")));
    EXPECT_TRUE(saver->saved.empty());
}

TEST_F(StoreQrFollowTest, TheFollowCardShowsWhileDueAndHidesForGood) {
    page(new InstagramFollowCard);
    // Before cardVisible is set, the card stays hidden even though it is on the page.
    EXPECT_EQ(shown("followCard"), nullptr);
    // Setting the shared visibility value shows the card asynchronously, so the test waits for it.
    InstagramFollow::cardVisible().set(true);
    ASSERT_TRUE(until([&] { return shown("followCard") != nullptr; }));
    EXPECT_EQ(shown<QLabel>("followCardHeading")->text(), u("تابعنا على إنستغرام"));
    const QString follow = shown<QPushButton>("followCardFollow")->text();
    // The button text may carry direction marks: plain() strips them for the comparison, and
    // readsInOrder checks that the word still reads before the @handle.
    EXPECT_EQ(bidi_text::plain(follow), u("تابع @kavrel.app"));
    EXPECT_TRUE(harness::readsInOrder(follow, {u("تابع"), u("@kavrel.app")}));
    harness::saveScreenshot(window.get(), QStringLiteral("addons_follow_card"));
    // Hiding turns the shared value off, which visible() confirms after the card has gone.
    click(shown("followCardHide"));
    ASSERT_TRUE(until([&] { return shown("followCard") == nullptr; }));
    EXPECT_FALSE(InstagramFollow::cardVisible().visible());
}

TEST_F(StoreQrFollowTest, ThePopupClosesBeforeThePageOpensAndComesOnlyOnce) {
    // The card was shown at the third start; this is the fourth.
    harness::runTask(Prefs::instance().load());
    // Prefs are loaded first so the two setInt calls write into loaded prefs; they record three
    // opens and a card shown at open three.
    ASSERT_TRUE(harness::runTask(Prefs::instance().setInt(QStringLiteral("ig_follow_opens"), 3)));
    ASSERT_TRUE(harness::runTask(Prefs::instance().setInt(QStringLiteral("ig_follow_card_at"), 3)));
    // resetRun clears this run's state so that countOpen counts this as the fourth open, on which
    // the card is not visible.
    InstagramFollow::resetRun();
    harness::runTask(InstagramFollow::countOpen());
    EXPECT_FALSE(InstagramFollow::cardVisible().visible());
    QWidget* host = page(new QWidget);
    // The popup's answer comes back through a shared optional so the test can tell when the
    // coroutine has finished; while it is empty, the popup has not returned.
    auto shown = std::make_shared<std::optional<bool>>();
    // The coroutine is spawned and not awaited, because maybePopup waits on the dialog that the
    // test presses below.
    async::spawn([](QWidget* ctx, std::shared_ptr<std::optional<bool>> out) -> QCoro::Task<> {
        auto asking = follow_prompts::maybePopup(ctx);
        *out = co_await std::move(asking);
    }(host, shown));
    ASSERT_NE(top("followDialog"), nullptr);
    harness::drainEvents(300);
    harness::saveScreenshot(window.get(), QStringLiteral("addons_follow_popup"));
    press("followDialog", "followDialogFollow");
    // The dialog must be gone before the answer is set and before the URL launcher opens the
    // follow address.
    ASSERT_TRUE(gone("followDialog"));
    ASSERT_TRUE(until([&] { return shown->has_value(); }));
    EXPECT_TRUE(**shown);
    ASSERT_TRUE(until([&] { return fakes->urlLauncher->opened.size() == 1; }));
    EXPECT_EQ(fakes->urlLauncher->opened[0], QUrl(FollowConfig::builtIn().url));
    // takePopup returning false shows that the popup is not offered a second time.
    EXPECT_FALSE(harness::runTask(InstagramFollow::takePopup()));
}

}  // namespace
}  // namespace store_qr_follow_test
