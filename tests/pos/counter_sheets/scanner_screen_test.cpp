/*
 * Tests the barcode scanner screen using scripted camera frames and a controlled clock.
 * ScannerTest's SetUp installs a frame-source factory that hands each new source the failure held
 * in failWith and keeps a pointer to it in frames. SetUp also pins the app clock to nowMs and
 * shortens the screen's message time, and TearDown restores all three. Tests push the screen onto
 * the navigator, feed it frames through show() or keys, and read the result from the navigator or
 * the route's onScan callback. One test uses the real multimedia source and is skipped on machines
 * that have a camera.
 */
#include <QCameraDevice>
#include <QMediaDevices>
#include <gmock/gmock.h>

#include "barcode_frames.h"
#include "core/clock.h"
#include "counter_fixture.h"
#include "screens/pos/camera_scanner_screen.h"
#include "screens/screen_registry.h"
#include "screens/pos/pos_routes.h"

using barcode_frames::Symbology;
using namespace counter_test;

namespace counter_test {

class ScannerTest : public CounterTest {
protected:
    void SetUp() override {
        CounterTest::SetUp();
        // frames is set only when a screen creates its source, so it stays null until a push.
        // failWith is read at creation, so it must be set before the push.
        camera_frames::setFactoryForTest([this] {
            auto f = std::make_unique<ScriptedFrames>();
            f->failOnStart = failWith;
            frames = f.get();
            return f;
        });
        // The clock reads nowMs, so tests move time by adding to it.
        app_clock::setNowForTest([this] { return QDateTime::fromMSecsSinceEpoch(nowMs, Qt::UTC); });
        // Messages clear after 50 ms here, which lets a test wait for the clearing. TearDown puts
        // back 2000.
        ScannerScreen::setMessageTimeForTest(50);
    }
    void TearDown() override {
        camera_frames::setFactoryForTest({});
        app_clock::setNowForTest({});
        ScannerScreen::setMessageTimeForTest(2000);
        CounterTest::TearDown();
    }

    void show(Symbology s, const char* data) {
        frames->show(barcode_frames::frame(s, QString::fromLatin1(data)));
        // Draining lets the screen handle the frame before the test asserts on it.
        harness::drainEvents(10);
    }

    QString message(QWidget* screen) { return in<QLabel>(screen, "scanMessage")->text(); }

    ScriptedFrames* frames = nullptr;
    QString failWith;
    qint64 nowMs = 1'700'000'000'000;
};

}  // namespace counter_test

TEST_F(ScannerTest, SingleModeByRouteAnswersTheFirstCodeRead) {
    QWidget* screen = screens::open(routes::Scanner{});
    ASSERT_NE(qobject_cast<ScannerScreen*>(screen), nullptr);
    Pending<Navigator::Result> read(root->push(screen));
    harness::drainEvents(10);
    EXPECT_EQ(in<QLabel>(screen, "scannerTitle")->text(), "امسح الباركود");
    ASSERT_TRUE(frames->started);
    EXPECT_EQ(message(screen), "وجّه الكاميرا نحو الباركود");
    // A frame with no code gives no answer.
    frames->show(barcode_frames::blankFrame());
    harness::drainEvents(10);
    EXPECT_FALSE(read.done());
    // The UPC-A data has 11 digits. The answer has 12, the last being the check digit.
    show(Symbology::UpcA, "03600029145");
    const auto answer = read.wait();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->toString(), "036000291452");
}

TEST_F(ScannerTest, ContinuousModeHandsEveryCodeOnceInTwoSeconds) {
    QStringList handled;
    routes::Scanner route;
    route.title = QStringLiteral("مسح متتابع");
    // The returned text becomes the scan message. A leading ! makes it a failure, shown without
    // the ! and with tone failure.
    route.onScan = [&](QString code) -> QCoro::Task<std::optional<QString>> {
        handled << code;
        co_return code == QLatin1String("KAV-9") ? QStringLiteral("!غير موجود") : QStringLiteral("أُضيف ") + code;
    };
    QWidget* screen = screens::open(route);
    EXPECT_EQ(in<QLabel>(screen, "scannerTitle")->text(), "مسح متتابع");
    Pending<Navigator::Result> open(root->push(screen));
    harness::drainEvents(10);
    EXPECT_EQ(message(screen), "امسح المنتجات تباعاً — كل مسحة تُضاف للسلة");

    show(Symbology::Ean13, "590123412345");
    // The EAN-13 data has 12 digits, and the handed code has the 13th check digit added.
    EXPECT_EQ(message(screen), "أُضيف 5901234123457");
    // At 1999 ms the same code is still inside two seconds and is not handed on again. A different
    // code is handed at once.
    nowMs += 1999;  // still held under the camera
    show(Symbology::Ean13, "590123412345");
    show(Symbology::Code128, "KAV-9");  // another code counts at once
    EXPECT_EQ(message(screen), "غير موجود");
    EXPECT_EQ(in<QLabel>(screen, "scanMessage")->property("tone").toString(), "failure");
    // Another 2000 ms on, both codes count again, so KAV-9 appears twice in handled.
    nowMs += 2000;
    show(Symbology::Ean8, "9638507");
    show(Symbology::Code128, "KAV-9");
    EXPECT_THAT(handled, testing::ElementsAre("5901234123457", "KAV-9", "96385074", "KAV-9"));
    // The message clears once its time is up.
    ASSERT_TRUE(QTest::qWaitFor([&] { return message(screen) == "امسح المنتجات تباعاً — كل مسحة تُضاف للسلة"; }, 2000));

    click(in(screen, "scannerDone"));
    // Done closes the continuous screen without a result.
    EXPECT_FALSE(open.wait());
}

// Without a camera the page says only that there is none; a camera that fails to start gets
// the permission advice with the failure in words under it (the reader's own failure name is
// for the log). A keyboard-wedge reader's code, typed and ended with Enter, is the page's
// answer as a camera read would be. A stray Enter after a key or two is no code.
TEST_F(ScannerTest, WithoutACameraTheScreenSaysSoInWordsAndTakesTheReadersCode) {
    struct Case {
        const char* failure;
        const char* headline;
        const char* shown;  // the failure in words under it; none: no second line
        const char* typed;
        const char* code;
    } cases[] = {
        {"noCamera", "لا توجد كاميرا موصولة بهذا الجهاز", nullptr, "036000291452", "036000291452"},
        {"cameraError: Camera is in use by another process",
         "تعذّر فتح الكاميرا — امنح التطبيق إذن الكاميرا من إعدادات الجهاز.", "تعذّر تشغيل الكاميرا", "٥٩٠١٢٣٤١٢٣٤٥٧",
         "5901234123457"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failure);
        failWith = QString::fromUtf8(c.failure);
        // The screen is built directly, and failWith is set, so the scripted source fails as soon
        // as it starts.
        auto* screen = new ScannerScreen(QStringLiteral("البحث بالباركود"));
        Pending<Navigator::Result> read(root->push(screen));
        ASSERT_TRUE(QTest::qWaitFor([&] { return in(screen, "cameraError")->isVisible(); }, 2000));
        EXPECT_EQ(in<QLabel>(screen, "cameraErrorText")->text(), QString::fromUtf8(c.headline));
        auto* detail = in<QLabel>(screen, "cameraErrorName");
        EXPECT_EQ(detail->isVisible(), c.shown != nullptr);
        if (c.shown) {
            EXPECT_EQ(detail->text(), QString::fromUtf8(c.shown));
        }
        // No visible label may show the raw failure name or its text. A missing camera must also
        // say nothing about permission.
        for (QLabel* l : screen->findChildren<QLabel*>()) {
            if (!l->isVisible()) continue;
            if (!c.shown) {
                EXPECT_FALSE(l->text().contains(QString::fromUtf8("إذن"))) << l->text().toStdString();
            }
            EXPECT_FALSE(l->text().contains("noCamera") || l->text().contains("cameraError") || l->text().contains("process"))
                << l->text().toStdString();
        }
        harness::drainEvents(50);
        // &c - cases is the case's index, used in the screenshot name.
        harness::saveScreenshot(window.get(), QStringLiteral("scanner_no_camera_") + QString::number(&c - cases));

        QWidget* keys = QApplication::focusWidget();
        ASSERT_NE(keys, nullptr);
        // Keys go to the widget focused inside the screen, as a keyboard-wedge reader's keys
        // would.
        ASSERT_TRUE(screen->isAncestorOf(keys) || keys == screen);
        // A reader on an Arabic keyboard layout types Arabic-Indic digits.
        const auto type = [keys](const QString& text) {
            for (const QChar ch : text) {
                // ASCII characters send their upper-cased key code. Any other character sends
                // Key_unknown with only its text.
                const int key = ch.unicode() < 0x80 ? int(ch.toUpper().unicode()) : int(Qt::Key_unknown);
                QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(ch));
                QApplication::sendEvent(keys, &press);
                QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(ch));
                QApplication::sendEvent(keys, &release);
            }
        };
        // Two keys followed by Return must not count as a code.
        type(QStringLiteral("12"));
        QTest::keyClick(keys, Qt::Key_Return);
        harness::drainEvents(20);
        EXPECT_FALSE(read.done());
        type(QString::fromUtf8(c.typed));
        // The keypad Enter ends a code too. Arabic-Indic digits come back as ASCII digits in the
        // answer.
        QTest::keyClick(keys, Qt::Key_Enter);
        const auto answer = read.wait();
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->toString(), QString::fromUtf8(c.code));
    }
}

// Under a display without any camera the real Qt Multimedia source reports the failure.
TEST_F(CounterTest, RealCameraSourceWithoutACameraShowsTheErrorView) {
    auto* screen = new ScannerScreen(QStringLiteral("امسح الباركود"));
    // The screen is pushed before the check so it starts the real source. The test is then skipped
    // where a camera exists.
    Pending<Navigator::Result> read(root->push(screen));
    if (!QMediaDevices::videoInputs().isEmpty()) GTEST_SKIP() << "this machine has a camera";
    ASSERT_TRUE(QTest::qWaitFor([&] { return in(screen, "cameraError")->isVisible(); }, 3000));
    harness::drainEvents(50);
    harness::saveScreenshot(window.get(), "scanner_real_no_camera");
}
