#include "ui/overlay_close.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPointer>
#include <QStyleHints>
#include <QTimer>
#include <QWidget>

#include "ui/navigator.h"

namespace overlay_close {

namespace {

// Sees every mouse button event of the application: as the window receives it, before any
// widget (a dropped press does not even move the keyboard), and as a widget receives it
// (events sent to a widget directly).
class SecondClickHold : public QObject {
public:
    static SecondClickHold* instance() {
        static QPointer<SecondClickHold> hold;
        if (!hold && qApp) {
            hold = new SecondClickHold(qApp);
            qApp->installEventFilter(hold);
        }
        return hold;
    }

    void arm(const QWidget* closing) {
        // Only a close that a click on it brought about, on this turn of the event loop: not a
        // dialog closed by its key a moment after a click, nor one closed by the program just
        // after the click on the page that opened it.
        if (!closing || !releasing_ || !releasedOn_) return;
        if (closing == releasedOn_ || closing->isAncestorOf(releasedOn_)) armed_ = true;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::MouseButtonPress: {
                // A press while one is dropped: its release never came (the window lost the
                // mouse). Nothing more is dropped.
                if (dropping_) {
                    dropping_ = false;
                    armed_ = false;
                }
                if (!armed_) return false;
                const auto* mouse = static_cast<const QMouseEvent*>(event);
                const QPoint at = mouse->globalPosition().toPoint();
                const int reach = qMax(1, QGuiApplication::styleHints()->mouseDoubleClickDistance());
                armed_ = false;
                if ((at - releasedAt_).manhattanLength() > reach || released_.elapsed() > interval()) return false;
                // Only what lay beneath: a sheet or a dialog that came up there meanwhile is
                // there to be pressed.
                auto* target = qobject_cast<QWidget*>(watched);
                if (!target) target = QApplication::widgetAt(at);
                if (insideOverlay(target)) return false;
                dropping_ = true;
                return drop(event);
            }
            case QEvent::MouseButtonDblClick:
                return dropping_ && drop(event);
            case QEvent::MouseButtonRelease: {
                const auto* mouse = static_cast<const QMouseEvent*>(event);
                if (dropping_) {
                    if (mouse->buttons() == Qt::NoButton) dropping_ = false;
                    return drop(event);
                }
                releasedAt_ = mouse->globalPosition().toPoint();
                released_.start();
                // The widget it fell on: the first one told, before the parents it goes up to.
                if (auto* on = qobject_cast<QWidget*>(watched); on && !(releasedOn_ && on->isAncestorOf(releasedOn_)))
                    releasedOn_ = on;
                if (!releasing_) {
                    releasing_ = true;
                    QTimer::singleShot(0, this, [this] {
                        releasing_ = false;
                        releasedOn_ = nullptr;
                    });
                }
                return false;
            }
            default:
                return false;
        }
    }

private:
    using QObject::QObject;

    // True when `w` stands in a sheet or a dialog (at any depth of navigators).
    static bool insideOverlay(QWidget* w) {
        while (w) {
            Navigator* nav = Navigator::of(w);
            if (!nav || nav == w) return false;
            if (nav->isOverlay(Navigator::routeOf(w))) return true;
            w = nav;
        }
        return false;
    }

    static int interval() { return QGuiApplication::styleHints()->mouseDoubleClickInterval(); }
    static bool drop(QEvent* event) {
        event->accept();
        return true;
    }

    QPoint releasedAt_;
    QPointer<QWidget> releasedOn_;
    QElapsedTimer released_;
    bool releasing_ = false;  // a release is being delivered (until the next turn of the loop)
    bool armed_ = false;
    bool dropping_ = false;   // a dropped press is held until its release
};

bool canTake(const QWidget* w) { return w && w->isVisible() && w->isEnabled(); }

// The first widget marked as home inside `route`, breadth first, never inside a navigator of
// its own (whose pages answer for themselves).
QWidget* markedInside(QWidget* route) {
    QList<QWidget*> level{route};
    while (!level.isEmpty()) {
        QList<QWidget*> below;
        for (QWidget* w : level) {
            for (QObject* o : w->children()) {
                auto* child = qobject_cast<QWidget*>(o);
                if (!child || child->isWindow() || child->isHidden() || qobject_cast<Navigator*>(child)) continue;
                if (child->property(kKeyboardHome).toBool()) return child;
                below << child;
            }
        }
        level = below;
    }
    return nullptr;
}

}  // namespace

void watchClicks() { (void)SecondClickHold::instance(); }

void holdSecondClick(const QWidget* closing) {
    if (SecondClickHold* hold = SecondClickHold::instance()) hold->arm(closing);
}

QWidget* homeOf(QWidget* widget) {
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (w->property(kKeyboardHome).toBool()) return w;
        if (qobject_cast<Navigator*>(w->parentWidget())) {
            QWidget* marked = w->focusProxy() ? nullptr : markedInside(w);
            return marked ? marked : w;
        }
    }
    return nullptr;
}

void returnKeyboard(QWidget* had, QWidget* opener, QWidget* fallback) {
    QWidget* target = canTake(had) ? had : nullptr;
    if (!target && opener) {
        if (QWidget* home = homeOf(opener); canTake(home)) target = home;
    }
    if (!target && fallback) {
        // A route that names its own field (a sheet's focus proxy) keeps it.
        QWidget* marked = fallback->focusProxy() || fallback->property(kKeyboardHome).toBool()
                              ? nullptr
                              : markedInside(fallback);
        target = canTake(marked) ? marked : fallback;
    }
    if (target) target->setFocus(Qt::OtherFocusReason);
}

}  // namespace overlay_close
