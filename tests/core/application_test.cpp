/*
 * Checks the program's own application object from the test binary. Slots that throw, whether run
 * by a timer, a queued call or a click, are caught at the event loop, written to the desktop log
 * and shown as the general-failure snack, while events keep being delivered. Standard Qt controls
 * use the Arabic catalogues but write Latin digits. Before each test the fixture makes a Navigator
 * the snack host, initialises the log and installs the error hooks; teardown hides any snack and
 * unhooks the messenger before the navigator is destroyed.
 */
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <memory>

#include "core/desktop_log.h"
#include "core/formatters.h"
#include "startup.h"
#include "support/harness.h"
#include "ui/kavrel_application.h"
#include "ui/navigator.h"
#include "ui/notifications.h"
#include "ui/snack.h"

namespace {

// True on any code point in U+0600 to U+06FF; a Latin-only "Cancel" gives false.
bool hasArabicLetter(const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() >= 0x0600 && c.unicode() <= 0x06FF) return true;
    }
    return false;
}

// Gives an empty array when the log can't be opened, so the contains() checks fail instead of
// erroring.
QByteArray logText() {
    QFile f(DesktopLog::filePath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class ApplicationTest : public harness::AppTest {
protected:
    void SetUp() override {
        harness::AppTest::SetUp();
        host_ = std::make_unique<Navigator>();
        host_->resize(800, 600);
        notifications::setAppMessenger(host_.get());
        // The log is initialised before the error hooks that write to it are installed.
        harness::runTask(DesktopLog::init());
        startup::installErrorHooks();
    }
    void TearDown() override {
        common::hideCurrentSnack();
        notifications::setAppMessenger(nullptr);
        host_.reset();
        harness::AppTest::TearDown();
    }
    std::unique_ptr<Navigator> host_;
};

TEST_F(ApplicationTest, TheTestsRunOnTheProgramsApplicationObject) {
    EXPECT_NE(dynamic_cast<KavrelApplication*>(QCoreApplication::instance()), nullptr);
}

// A throw from a slot that a timer, a queued call or a click runs ends up at the event
// loop; the program logs it, tells the user and keeps delivering events.
TEST_F(ApplicationTest, ExceptionsLeavingSynchronousSlotsAreLoggedAndShown) {
    QPushButton button(QStringLiteral("اضغط"));
    int clicks = 0;
    bool throwOnClick = true;
    QObject::connect(&button, &QPushButton::clicked, [&] {
        ++clicks;
        if (throwOnClick) throw std::runtime_error("click boom");
    });
    button.show();

    // Three kinds of throw: a std::runtime_error from a timer, an int from a queued call, which is
    // logged as an unknown error, and a runtime_error from the click.
    QTimer::singleShot(0, [] { throw std::runtime_error("timer boom"); });
    QMetaObject::invokeMethod(
        &button, [] { throw 42; }, Qt::QueuedConnection);
    harness::drainEvents();
    QTest::mouseClick(&button, Qt::LeftButton);
    harness::drainEvents();

    const QByteArray log = logText();
    EXPECT_TRUE(log.contains("Unhandled: timer boom")) << log.constData();
    EXPECT_TRUE(log.contains("Unhandled: click boom")) << log.constData();
    EXPECT_TRUE(log.contains("Unhandled: unknown error")) << log.constData();
    // Each caught throw leaves the general-failure text showing in the snack.
    EXPECT_EQ(common::currentSnackText(), KavrelApplication::generalFailureText());

    // Events still reach the widgets afterwards.
    throwOnClick = false;
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicks, 2);
    bool ran = false;
    QTimer::singleShot(0, [&ran] { ran = true; });
    harness::drainEvents();
    EXPECT_TRUE(ran);
}

TEST_F(ApplicationTest, StandardControlsSpeakArabic) {
    EXPECT_EQ(QLocale().language(), QLocale::Arabic);
    // Installing twice adds nothing: the catalogues of the start stay the only ones.
    EXPECT_EQ(app_locale::installArabic(), 0);

    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    const QString cancel = box.button(QDialogButtonBox::Cancel)->text();
    EXPECT_TRUE(hasArabicLetter(cancel)) << cancel.toStdString();

    QLineEdit field;
    std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
    ASSERT_FALSE(menu->actions().isEmpty());
    int arabic = 0;
    for (QAction* action : menu->actions()) {
        if (!action->isSeparator() && hasArabicLetter(action->text())) ++arabic;
    }
    // At least four of the field's context-menu actions must be in Arabic.
    EXPECT_GE(arabic, 4) << "copy, cut, paste, select all";
}

// What the standard controls write with the default locale (spin boxes, the calendar, the
// file dialog's sizes and dates) follows the formatters' rule: Latin digits, "," and ".".
TEST_F(ApplicationTest, StandardControlsWriteLatinDigits) {
    const QLocale locale;
    EXPECT_EQ(locale.toString(1234567), QStringLiteral("1,234,567"));
    EXPECT_EQ(locale.toString(2.5, 'f', 1), QStringLiteral("2.5"));
    // %L1 formats with the default locale, so it must also group with a comma.
    EXPECT_EQ(QStringLiteral("%L1").arg(1500), QStringLiteral("1,500"));
    const QDateTime at(QDate(2024, 3, 5), QTime(15, 7));
    // The locale's date and time format must match the formatter's output for the same moment.
    EXPECT_EQ(locale.toString(at, QStringLiteral("d MMM yyyy - h:mm AP")), Fmt::dateTime(at));

    QSpinBox box;
    box.setRange(0, 100000);
    box.setValue(12);
    EXPECT_EQ(box.text(), QStringLiteral("12"));
}

}  // namespace
