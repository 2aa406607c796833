// The store pop-up editor against the fake store: the record filled and saved, the stepper's
// bounds, the empty warning, the picture upload (no address, removed while uploading) and a
// failed load that offers no save.

#include <QComboBox>
#include <QLineEdit>
#include <QImage>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <atomic>

#include "screens/design/store_popup_screen.h"
#include "kit/page.h"
#include "kit/controls.h"
#include "widgets/app_switch.h"
#include "support/screen_test.h"
#include "support/harness.h"
#include "support/platform_fakes.h"

namespace {

using screen_test::u;

class PopupTest : public screen_test::ScreenTest {
protected:
    // Seeds the settings GET with a store name and the given popup record, so each test controls
    // exactly what the editor loads.
    void storePopup(Json popup) {
        answer("GET", "/dashboard/settings", {{"data", {{"store_name", "x"}, {"popup", std::move(popup)}}}});
    }
    void openPopup() {
        open<StorePopupScreen>();
        ASSERT_TRUE(until([&] { return shown("savePopup") != nullptr; }));
    }
    Json lastSaved() const {
        const auto puts = requests("PUT", "/dashboard/settings");
        // Returns only the popup object from the newest PUT's settings body, or an empty Json's
        // lookup when nothing was saved.
        return puts.empty() ? Json() : puts.back().json()["popup"];
    }
    // Writes a solid 40×40 PNG for the fake file picker to hand out. The same support path is
    // overwritten on each call.
    QString picture() {
        const QString path = supportPath(QStringLiteral("popup.png"));
        QImage img(40, 40, QImage::Format_RGB32);
        img.fill(Qt::darkMagenta);
        img.save(path);
        return path;
    }
    QString delay() const { return shown<QLabel>("popupDelay")->text(); }
    // A control that is not shown counts as disabled.
    bool enabled(const char* name) const { return shown(name) && shown(name)->isEnabled(); }
};

TEST_F(PopupTest, TheStoredPopupIsFilledEditedAndSaved) {
    // The seed uses a delay of 75, a frequency of "weekly" that matches none of the three buttons,
    // and pages set to "everywhere".
    storePopup({{"enabled", true}, {"title", "خصم"}, {"coupon_code", "OLD"}, {"delay_seconds", 75},
                {"frequency", "weekly"}, {"pages", "everywhere"}});
    openPopup();
    harness::drainEvents(50);
    harness::saveScreenshot(window.get(), QStringLiteral("popup_editor"));
    EXPECT_EQ(shown<QLineEdit>("popupTitle")->text(), u("خصم"));
    EXPECT_EQ(delay(), u("75"));
    // At 75 the plus is disabled and the minus is not, so 75 is the stepper's upper bound.
    EXPECT_FALSE(enabled("popupDelayPlus"));
    EXPECT_TRUE(enabled("popupDelayMinus"));
    for (const char* f : {"popupFrequency_once", "popupFrequency_daily", "popupFrequency_every_visit"})
        EXPECT_FALSE(shown<QPushButton>(f)->isChecked()) << f;
    // "everywhere" loads as index 0, which is saved back as "home" below.
    EXPECT_EQ(shown<QComboBox>("popupPages")->currentIndex(), 0);

    auto* coupon = shown<QLineEdit>("popupCoupon");
    coupon->clear();
    // The coupon is typed with spaces around it and must be saved trimmed.
    QTest::keyClicks(coupon, "  welcome10 ");
    // One step is one second, so 75 becomes 74.
    click(shown("popupDelayMinus"));
    EXPECT_EQ(delay(), u("74"));
    click(shown("savePopup"));
    ASSERT_TRUE(sawSnack(u("حُفظت النافذة")));
    const Json saved = lastSaved();
    EXPECT_EQ(saved["coupon_code"], "welcome10");
    EXPECT_EQ(saved["delay_seconds"], 74);
    EXPECT_EQ(saved["frequency"], "weekly");  // an unknown word goes back unchanged
    // The unknown pages value is not kept: index 0 goes out as "home", unlike the frequency.
    EXPECT_EQ(saved["pages"], "home");
    EXPECT_EQ(saved["enabled"], true);
    EXPECT_EQ(requests("PUT", "/dashboard/settings").size(), 1u);
}

TEST_F(PopupTest, StepperStaysInsideItsRangeAndTheEmptyPopupWarns) {
    // The seed uses a delay of 1 and "enabled" given as the text "true".
    storePopup({{"enabled", "true"}, {"delay_seconds", 1}});
    openPopup();
    // The text "true" is not the switch's true.
    EXPECT_FALSE(shown<AppSwitchListTile>("popupEnabled")->appSwitch()->value());
    // No warning shows while the pop-up is off, even though its title is empty.
    EXPECT_FALSE(shown("popupWarning"));
    // One step takes 1 down to 0, which disables the minus. A second click leaves the delay at 0.
    click(shown("popupDelayMinus"));
    EXPECT_EQ(delay(), u("0"));
    EXPECT_FALSE(enabled("popupDelayMinus"));
    click(shown("popupDelayMinus"));
    EXPECT_EQ(delay(), u("0"));

    // Turning on a pop-up with nothing in it raises the warning.
    click(shown("popupEnabled"));
    ASSERT_TRUE(until([&] { return shown("popupWarning") != nullptr; }));
    // A title of spaces alone still counts as empty, so the warning stays until real text is
    // typed.
    typeText(shown("popupTitle"), u("   "));
    EXPECT_TRUE(shown("popupWarning"));
    typeText(shown("popupTitle"), u("عرض"));
    EXPECT_FALSE(shown("popupWarning"));
}

class PopupWheelTest : public PopupTest {
protected:
    // A 900×420 window is short enough that the editor scrolls and its drop-downs lie inside the
    // scrolled area.
    QSize windowSize() const override { return {900, 420}; }
};

// The owner scrolls the editor with the wheel, the pointer passing over its drop-downs: the
// page scrolls, no choice turns, and the save sends what was stored.
TEST_F(PopupWheelTest, TheWheelOverAClosedDropDownScrollsThePageAndChangesNothing) {
    storePopup({{"enabled", true}, {"title", "خصم"}, {"frequency", "daily"}, {"pages", "home"}});
    openPopup();
    auto* page = shown<kit::Page>("storePopupScreen");
    ASSERT_NE(page, nullptr);
    auto* scroll = page->findChild<QScrollArea*>(QStringLiteral("pageScroll"));
    ASSERT_NE(scroll, nullptr);
    QScrollBar* bar = scroll->verticalScrollBar();
    ASSERT_TRUE(until([&] { return bar->maximum() > 0; }));
    const QList<QComboBox*> combos = page->findChildren<QComboBox*>();
    ASSERT_FALSE(combos.isEmpty());
    for (QComboBox* combo : combos) {
        SCOPED_TRACE(combo->objectName().toStdString());
        // Turns the wheel up, down and up over each drop-down. Each time, the choice must stay as
        // it was.
        for (int notches : {-1, 1, -1}) {
            // Brings the drop-down into view with a 60 px margin, so the wheel's point lands on
            // it.
            scroll->ensureWidgetVisible(combo, 0, 60);
            harness::drainEvents(5);
            const int index = combo->currentIndex();
            const int top = bar->value();
            // Turns the wheel at the drop-down's centre, given in page coordinates.
            harness::turnWheel(page, combo->mapTo(page, combo->rect().center()), notches);
            harness::drainEvents(5);
            EXPECT_EQ(combo->currentIndex(), index);
            // The page must move only where it can. A negative notch needs room towards the
            // maximum and a positive one needs room above, so at an end the bar may stay put.
            if (notches < 0 ? top < bar->maximum() : top > 0) {
                EXPECT_NE(bar->value(), top);
            }
        }
    }
    // After all the turns, pages is still on its first entry, "home".
    EXPECT_EQ(shown<QComboBox>("popupPages")->currentIndex(), 0);
    click(shown("savePopup"));
    ASSERT_TRUE(sawSnack(u("حُفظت النافذة")));
    EXPECT_EQ(lastSaved()["pages"], "home");
    EXPECT_EQ(lastSaved()["frequency"], "daily");
}

TEST_F(PopupTest, AFailedLoadShowsTheErrorAndNoSave) {
    answer("GET", "/dashboard/settings", {{"message", "تعذّر الاتصال بالمتجر"}}, 500);
    open<StorePopupScreen>();
    ASSERT_TRUE(until([&] { return shown("popupError") != nullptr; }));
    // Without a loaded record, the editor shows neither the save button nor its fields.
    EXPECT_EQ(shown("savePopup"), nullptr);
    EXPECT_EQ(shown("popupTitle"), nullptr);
}

TEST_F(PopupTest, AFailedSaveKeepsWhatWasTyped) {
    answer("PUT", "/dashboard/settings", {{"message", "الخادم مشغول"}}, 422);
    openPopup();
    typeText(shown("popupTitle"), u("عرض الجمعة"));
    click(shown("savePopup"));
    ASSERT_TRUE(sawSnack(u("تعذّر الحفظ: الخادم مشغول")));
    EXPECT_EQ(shown<QLineEdit>("popupTitle")->text(), u("عرض الجمعة"));
    // The button is enabled again only after the failure arrives, so the check waits for it.
    EXPECT_TRUE(until([&] { return enabled("savePopup"); }));
}

TEST_F(PopupTest, PictureUploadKeepsThePictureWhenTheAnswerHasNoAddress) {
    storePopup({{"image_url", "http://127.0.0.1:1/old.png"}});
    openPopup();
    // With a seeded picture, the pick button offers to change it.
    EXPECT_EQ(shown<QPushButton>("popupImagePick")->text(), u("غيّر الصورة"));
    // The upload answers with data null and no url. The editor must report the failure and keep
    // the old picture.
    answer("POST", "/dashboard/settings/section-image", {{"data", Json()}});
    fakes().filePicker->nextImage = picture();
    click(shown("popupImagePick"));
    ASSERT_TRUE(until([&] { return !snacks.empty(); }));
    EXPECT_TRUE(snacks.back().startsWith(u("تعذّر رفع الصورة")));
    // These are the width and quality the editor asks the picker to scale the image to.
    EXPECT_EQ(fakes().filePicker->lastImageWidth, 1400);
    EXPECT_EQ(fakes().filePicker->lastImageQuality, 75);
    // Waits until the upload has ended and the pick button is usable again.
    ASSERT_TRUE(until([&] { return enabled("popupImagePick"); }));
    click(shown("savePopup"));
    ASSERT_TRUE(sawSnack(u("حُفظت النافذة")));
    EXPECT_EQ(lastSaved()["image_url"], "http://127.0.0.1:1/old.png");
}

TEST_F(PopupTest, APictureIsUploadedAndOneRemovedDuringItsUploadStaysRemoved) {
    openPopup();
    fakes().filePicker->nextImage = picture();
    click(shown("popupImagePick"));
    // The first upload uses the fake store's default answer and succeeds: the remove button
    // appears and picking works again.
    ASSERT_TRUE(until([&] { return shown("popupImageRemove") != nullptr && enabled("popupImagePick"); }));
    const auto posts = requests("POST", "/dashboard/settings/section-image");
    ASSERT_EQ(posts.size(), 1u);
    // The picture is sent as a multipart field named "image".
    EXPECT_NE(posts[0].body.find("name=\"image\""), std::string::npos);

    // Counts the requests the handler answers. It is atomic because the handler writes it while
    // the test's wait reads it.
    std::atomic<int> answered{0};
    server.on("POST", api_test::api("/dashboard/settings/section-image"), [&](const fakestore::Request&) {
        auto r = fakestore::Response::json({{"data", {{"url", "http://127.0.0.1:1/late.png"}}}});
        // The 600 ms delay leaves time to remove the picture before the answer with the late url
        // arrives.
        r.delayMs = 600;
        ++answered;
        return r;
    });
    click(shown("popupImagePick"));
    // Waits until the server has the request, then removes the picture while the answer is still
    // delayed.
    ASSERT_TRUE(until([&] { return answered == 1; }));
    click(shown("popupImageRemove"));
    ASSERT_TRUE(until([&] { return enabled("popupImagePick"); }));
    // Gives the late answer time to land. It must not bring the picture back.
    harness::drainEvents(30);
    EXPECT_EQ(shown("popupImageRemove"), nullptr);
    click(shown("savePopup"));
    ASSERT_TRUE(sawSnack(u("حُفظت النافذة")));
    // The removed picture is saved as an empty image_url.
    EXPECT_EQ(lastSaved()["image_url"], "");
}

// While the pop-up is saved the button reads "جارٍ الحفظ…" beside its white pulse and takes no
// press; it reads "حفظ النافذة" again whether the save went through or failed.
TEST_F(PopupTest, TheSaveButtonSaysItIsSavingUntilTheSaveEnds) {
    struct Case {
        const char* name;
        int status;
        const char* snack;
    } cases[] = {
        {"saved", 200, "حُفظت النافذة"},
        {"refused", 422, "تعذّر الحفظ: الخادم مشغول"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The gate holds the fake server's reply, so the busy state stays visible until it is
        // opened.
        harness::Gate gate;
        const int status = c.status;
        server.on("PUT", api_test::api("/dashboard/settings"), [gate, status](const fakestore::Request&) {
            gate.wait();
            // A successful answer returns a popup that carries only a title.
            return status == 200 ? fakestore::Response::json({{"data", {{"popup", {{"title", "عرض"}}}}}})
                                 : fakestore::Response::json({{"message", "الخادم مشغول"}}, status);
        });
        openPopup();
        auto* save = shown<kit::BusyButton>("savePopup");
        ASSERT_NE(save, nullptr);
        EXPECT_EQ(save->text(), u("حفظ النافذة"));
        const size_t before = requests("PUT", "/dashboard/settings").size();
        click(save);
        // Waits until the request has reached the server, which is then blocked on the gate,
        // before the busy state is checked.
        ASSERT_TRUE(until([&] { return requests("PUT", "/dashboard/settings").size() == before + 1; }));
        EXPECT_EQ(save->text(), u("جارٍ الحفظ…"));
        EXPECT_TRUE(save->isBusy());
        EXPECT_FALSE(save->isEnabled());
        EXPECT_NE(shown("savePopupBusy"), nullptr);
        gate.open();
        ASSERT_TRUE(sawSnack(u(c.snack)));
        ASSERT_TRUE(until([&] { return !save->isBusy() && save->isEnabled(); }));
        EXPECT_EQ(save->text(), u("حفظ النافذة"));
        EXPECT_EQ(shown("savePopupBusy"), nullptr);
        snacks.clear();
        // Pops the screen and waits until it is gone, so the next case's save button is a fresh
        // one.
        root->pop();
        ASSERT_TRUE(until([&] { return shown("savePopup") == nullptr; }));
    }
}

}  // namespace
