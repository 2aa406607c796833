/*
 * Implements the shared test support: per-test app state, driving coroutines to their end, a test
 * window, wheel events, bidirectional reading order and screenshots. AppTest::SetUp points the
 * app-support path at a fresh temporary folder, installs fakes and preferences, and resets the
 * caches, the log, the back handlers and the test clock that tests share; TearDown drains events
 * first and then undoes those settings in turn. The void runTask reuses the templated one from the
 * header. ParentMoves watches parent changes through an application-wide event filter for as long
 * as it lives.
 */
#include "support/harness.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGlyphRun>
#include <QTextLayout>
#include <QWheelEvent>
#include <QWidget>
#include <QtTest/qtestspontaneevent.h>

#include "core/async.h"
#include "ui/back_handlers.h"
#include "core/clock.h"
#include "core/desktop_log.h"
#include "core/paths.h"
#include "core/prefs.h"
#include "core/safe_prefs_store.h"
#include "core/swr_cache.h"
#include "ui/navigator.h"
#include "ui/notifications.h"
#include "ui/snack.h"
#include "ui/theme.h"

namespace harness {

// Does nothing; each test's state is set up by AppTest.
void Environment::SetUp() {}

void AppTest::SetUp() {
    dir_ = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(dir_->isValid());
    paths::setAppSupportDir(dir_->path());
    fakes_ = installFakes();
    Prefs::install(std::make_shared<SafePrefsStore>());
    SafePrefsStore::clearRecoveryNoteForTest();
    DesktopLog::closeForTest();
    SwrCache::clear();
    BackHandlers::clearForTest();
    app_clock::setNowForTest({});
}

void AppTest::TearDown() {
    // Draining first lets deferred deletes and zero timers run while preferences and the folder
    // are still there.
    drainEvents();
    Prefs::install(nullptr);
    DesktopLog::closeForTest();
    app_clock::setNowForTest({});
    paths::setAppSupportDir(QString());
    dir_.reset();
}

// The void task is wrapped in one that returns 0, so the template's wait, time-out and rethrow are
// reused; the 0 is discarded.
void runTask(QCoro::Task<> task, std::chrono::milliseconds deadline) {
    auto wrapped = [](QCoro::Task<> t) -> QCoro::Task<int> {
        co_await std::move(t);
        co_return 0;
    };
    (void)runTask<int>(wrapped(std::move(task)), deadline);
}

// DeferredDelete events are sent on both sides of the wait, so objects scheduled for deletion
// before or during it are gone when it returns.
void drainEvents(int ms) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTest::qWait(ms);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

ScreenWindow makeScreenWindow(QSize size) {
    // The cast assumes the running application is a QApplication.
    AppTheme::applyTo(*static_cast<QApplication*>(QCoreApplication::instance()));
    ScreenWindow w;
    w.window = std::make_unique<QWidget>();
    w.window->setLayoutDirection(Qt::RightToLeft);
    w.window->resize(size);
    w.root = new Navigator(w.window.get());
    w.root->setObjectName(QStringLiteral("rootNavigator"));
    w.root->setTransition(Navigator::Transition::None);
    w.root->setGeometry(w.window->rect());
    notifications::setAppNavigator(w.root);
    notifications::setAppMessenger(w.root);
    SnackMessenger::instance().setTimeScale(0.01);
    return w;
}

ParentMoves::ParentMoves(QWidget* within) : within_(within) { QCoreApplication::instance()->installEventFilter(this); }

ParentMoves::~ParentMoves() { QCoreApplication::instance()->removeEventFilter(this); }

// ParentChange arrives once the new parent is set, so the chain read is the new one. Once within_
// is destroyed its data() is null, which no parent equals, so every later change counts as
// outside.
bool ParentMoves::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ParentChange) return false;
    ++counts_[watched];
    // The widget may be in its constructor still: only its QObject parent chain is read.
    bool inside = false;
    for (QObject* p = watched->parent(); p && !inside; p = p->parent()) inside = p == within_.data();
    if (!inside) outside_.insert(watched);
    return false;
}

bool turnWheel(QWidget* widget, QPoint at, int notches) {
    // childAt gives the deepest child under the point, or none, and then the widget itself takes
    // the wheel; the point is mapped into the target's own coordinates.
    QWidget* target = widget->childAt(at);
    if (!target) target = widget;
    const QPoint local = target->mapFrom(widget, at);
    // One notch is 120 units of vertical angle delta: three notches send 360, minus two send -240.
    QWheelEvent wheel(QPointF(local), QPointF(target->mapToGlobal(local)), QPoint(), QPoint(0, 120 * notches),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // Delivered the way QTest delivers its mouse events: marked as from the window system,
    // so the application hands it on to the parents the way it does for a real wheel.
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    return qApp->notify(target, &wheel);
}

::testing::AssertionResult readsInOrder(const QString& line, const QStringList& pieces, Qt::LayoutDirection base) {
    // The line is laid out at a huge width so it never wraps and every glyph stands on one row.
    QTextLayout layout(line, QFont());
    QTextOption option;
    option.setTextDirection(base);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine row = layout.createLine();
    row.setLineWidth(100000);
    layout.endLayout();
    // Where the glyphs of the characters [from, from + length) stand: the least and the most x
    // of their origins (none: an empty range).
    const auto span = [&](qsizetype from, qsizetype length) {
        // An empty range leaves lo at 1e9 and hi at -1e9.
        double lo = 1e9, hi = -1e9;
        for (const QGlyphRun& run : layout.glyphRuns(int(from), int(length)))
            for (const QPointF& at : run.positions()) {
                lo = std::min(lo, at.x());
                hi = std::max(hi, at.x());
            }
        return std::make_pair(lo, hi);
    };
    const bool rtl = base == Qt::RightToLeft;
    qsizetype from = 0;
    // The edge starts beyond the far side, so the first piece always passes the order check.
    double lastEdge = rtl ? 1e9 : -1e9;
    for (const QString& piece : pieces) {
        // The search starts after the previous piece, so pieces are matched in text order and
        // never overlap.
        const qsizetype at = line.indexOf(piece, from);
        if (at < 0) return ::testing::AssertionFailure() << "no \"" << piece.toStdString() << "\" after " << from;
        from = at + piece.size();
        const auto [lo, hi] = span(at, piece.size());
        // For a piece of two or more characters the x of its first and last character are
        // compared: in an Arabic piece the first must stand to the right of the last, in a Latin
        // one to the left.
        if (piece.size() > 1) {
            const double first = span(at, 1).first, last = span(from - 1, 1).first;
            if (piece.isRightToLeft() ? first <= last : first >= last)
                return ::testing::AssertionFailure() << "\"" << piece.toStdString() << "\" reads backwards";
        }
        // Right to left, a piece's rightmost origin must lie left of the previous piece's
        // leftmost; only glyph origins are compared, not their widths.
        if (rtl ? hi >= lastEdge : lo <= lastEdge)
            return ::testing::AssertionFailure() << "\"" << piece.toStdString() << "\" stands out of order";
        lastEdge = rtl ? lo : hi;
    }
    return ::testing::AssertionSuccess();
}

// A failed save is not reported; the path is returned either way.
QString saveScreenshot(QWidget* widget, const QString& name) {
    QString dir = qEnvironmentVariable("KAVREL_SCREENSHOT_DIR");
    if (dir.isEmpty()) dir = QDir::tempPath() + QStringLiteral("/kavrel-screens");
    QDir().mkpath(dir);
    const QString path = dir + '/' + name + QStringLiteral(".png");
    widget->grab().save(path);
    return path;
}

}  // namespace harness
