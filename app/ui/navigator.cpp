#include "ui/navigator.h"

#include <QApplication>
#include <QPainter>
#include <QResizeEvent>
#include <QTimer>
#include <QVariantAnimation>

#include "ui/motion.h"
#include "ui/overlay_close.h"
#include "ui/overlay_route.h"
#include "ui/theme.h"

namespace {

constexpr int kPageMs = 300;
constexpr int kOverlayMs = 150;
constexpr double kSlide = 24.0;       // FadeForwards: pixels along the reading direction
constexpr double kRiseShare = 0.025;  // PaneRise: share of the page's height

const char* const kEntering = "navEntering";

// What opened the overlay being removed, while the stack settles after it: the keyboard goes
// back to that page when the control that had it is gone.
QPointer<QWidget>& leavingOpener() {
    static QPointer<QWidget> opener;
    return opener;
}

// The first PopGuard of a page: the page itself, else a widget inside it that does not
// belong to a nested navigator (whose pages answer to their own navigator).
PopGuard* findWidgetGuard(QWidget* widget) {
    if (!widget) return nullptr;
    if (auto* guard = dynamic_cast<PopGuard*>(widget)) return guard;
    for (QObject* child : widget->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w || qobject_cast<Navigator*>(w)) continue;
        if (PopGuard* guard = findWidgetGuard(w)) return guard;
    }
    return nullptr;
}

// A guard that is no widget (a form's own) held by the page or a widget inside it.
PopGuard* findObjectGuard(QWidget* widget) {
    for (QObject* child : widget->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w) {
            if (auto* guard = dynamic_cast<PopGuard*>(child)) return guard;
            continue;
        }
        if (qobject_cast<Navigator*>(w)) continue;
        if (PopGuard* guard = findObjectGuard(w)) return guard;
    }
    return nullptr;
}

// A guard the page placed itself (a widget) answers before one a form keeps on its own.
PopGuard* findGuard(QWidget* widget) {
    if (!widget) return nullptr;
    if (PopGuard* guard = findWidgetGuard(widget)) return guard;
    return findObjectGuard(widget);
}

// Moves a page's paint effect with an animation's value: opacity, plus the slide along
// the reading direction or the rise of the transition kind. Entrances and exits share it.
void driveEffect(QVariantAnimation* anim, QObject* context, QWidget* widget,
                 motion::PaintEffect* effect, Navigator::Transition kind, bool rtl) {
    QPointer<QWidget> target(widget);
    QPointer<motion::PaintEffect> fx(effect);
    QObject::connect(anim, &QVariantAnimation::valueChanged, context,
                     [fx, target, kind, rtl](const QVariant& v) {
                         if (!fx || !target) return;
                         const double t = v.toDouble();
                         fx->setOpacity(t);
                         if (kind == Navigator::Transition::FadeForwards)
                             fx->setOffset(QPointF((1.0 - t) * kSlide * (rtl ? -1.0 : 1.0), 0));
                         else if (kind == Navigator::Transition::PaneRise)
                             fx->setOffset(QPointF(0, (1.0 - t) * kRiseShare * target->height()));
                     });
}

}  // namespace

Navigator::Navigator(QWidget* parent) : QWidget(parent), background_(AppTheme::backdrop) {
    setObjectName(QStringLiteral("navigator"));
    // A focused control that goes away (a sheet closing, a page redrawing its rows after a
    // sheet) may leave the window with no keyboard focus at all, and then the window's
    // shortcuts wait for a click. The route on top takes the keyboard back instead.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        if (now || !old || Navigator::of(old) != this) return;
        QTimer::singleShot(0, this, [self = QPointer<Navigator>(this)] {
            if (!self || QApplication::focusWidget() || !self->isVisible() || !self->isActiveWindow()) return;
            if (QWidget* top = self->currentPage()) overlay_close::returnKeyboard(nullptr, nullptr, top);
        });
    });
}

Navigator::~Navigator() {
    for (auto& e : entries_) e.done.complete(std::nullopt);
}

void Navigator::setBackground(QColor color) {
    background_ = color;
    update();
}

void Navigator::setPageMaxWidth(int width) {
    pageMaxWidth_ = qMax(0, width);
    for (auto& e : entries_) {
        if (e.widget) placeRoute(e.widget, e.overlay);
    }
}

void Navigator::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), background_);
}

void Navigator::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    for (auto& e : entries_) {
        if (e.widget) placeRoute(e.widget, e.overlay);
    }
    for (auto& w : leaving_) {
        if (w) placeRoute(w, isOverlay(w) || w->property("navOverlay").toBool());
    }
    for (QObject* child : children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (w && w->property("keepOnTop").toBool()) w->raise();
    }
}

void Navigator::placeRoute(QWidget* widget, bool overlay) {
    QRect r = rect();
    if (!overlay && pageMaxWidth_ > 0 && !widget->property("fullWidth").toBool() &&
        r.width() > pageMaxWidth_) {
        r = QRect((r.width() - pageMaxWidth_) / 2, 0, pageMaxWidth_, r.height());
    }
    widget->setGeometry(r);
}

void Navigator::addRoute(QWidget* widget, bool overlay) {
    if (!entries_.empty() && entries_.back().widget) {
        QWidget* focus = QApplication::focusWidget();
        if (focus && entries_.back().widget->isAncestorOf(focus))
            entries_.back().savedFocus = focus;
    }
    widget->setParent(this);
    widget->setProperty("navOverlay", overlay);
    placeRoute(widget, overlay);
    entries_.push_back(Entry{widget, {}, overlay, {}});
    widget->show();
    animateIn(widget, overlay);
    restack();
}

QWidget* Navigator::routeOf(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (qobject_cast<const Navigator*>(w->parentWidget())) return const_cast<QWidget*>(w);
    return nullptr;
}

bool Navigator::isEntering(const QWidget* route) { return route && route->property(kEntering).toBool(); }

void Navigator::animateIn(QWidget* widget, bool overlay) {
    if ((!overlay && transition_ == Transition::None) || widget->graphicsEffect()) return;
    auto* effect = new motion::PaintEffect(widget);
    if (!overlay) effect->setBackdrop(background_);
    effect->setOpacity(0.0);
    widget->setGraphicsEffect(effect);
    widget->setProperty(kEntering, true);

    auto* anim = new QVariantAnimation(widget);
    anim->setObjectName(QStringLiteral("navTransition"));
    anim->setStartValue(0.0);
    anim->setEndValue(1.0);
    anim->setDuration(overlay ? kOverlayMs : kPageMs);
    anim->setEasingCurve(QEasingCurve::OutCubic);
    const Transition kind = overlay ? Transition::None : transition_;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    QPointer<QWidget> target(widget);
    driveEffect(anim, widget, widget, effect, kind, rtl);
    QPointer<Navigator> self(this);
    connect(anim, &QVariantAnimation::finished, widget, [self, target] {
        if (!target) return;
        target->setProperty(kEntering, false);
        target->setGraphicsEffect(nullptr);
        if (self) {
            self->restack();
            Q_EMIT self->routeEntered(target);
        }
    });
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

void Navigator::animateOut(QWidget* widget, bool overlay) {
    widget->setProperty(kEntering, false);
    // An entrance still running stops where it is; the exit starts from there.
    for (auto* running : widget->findChildren<QVariantAnimation*>(QStringLiteral("navTransition"),
                                                                  Qt::FindDirectChildrenOnly))
        running->stop();
    if ((!overlay && transition_ == Transition::None) || !isVisible()) {
        widget->hide();
        widget->deleteLater();
        return;
    }
    auto* effect = qobject_cast<motion::PaintEffect*>(widget->graphicsEffect());
    if (!effect) {
        effect = new motion::PaintEffect(widget);
        if (!overlay) effect->setBackdrop(background_);
        widget->setGraphicsEffect(effect);
    }
    leaving_.push_back(widget);
    widget->setEnabled(false);  // no input reaches a route that is going away
    auto* anim = new QVariantAnimation(this);
    anim->setStartValue(effect->opacity());
    anim->setEndValue(0.0);
    anim->setDuration(overlay ? kOverlayMs : kPageMs);
    anim->setEasingCurve(QEasingCurve::InCubic);
    const Transition kind = overlay ? Transition::None : transition_;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    QPointer<QWidget> target(widget);
    driveEffect(anim, this, widget, effect, kind, rtl);
    connect(anim, &QVariantAnimation::finished, this, [this, target] {
        if (target) {
            target->hide();
            target->deleteLater();
        }
        std::erase_if(leaving_, [&](const QPointer<QWidget>& w) { return !w || w == target; });
    });
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

void Navigator::restack() {
    // Visible: the top route and, below every overlay or entering page, the route under it.
    std::vector<bool> visible(entries_.size(), false);
    for (size_t i = entries_.size(); i-- > 0;) {
        visible[i] = true;
        QWidget* w = entries_[i].widget;
        const bool seeThrough = entries_[i].overlay || (w && w->property(kEntering).toBool());
        if (!seeThrough) break;
    }
    for (size_t i = 0; i < entries_.size(); ++i) {
        QWidget* w = entries_[i].widget;
        if (!w) continue;
        w->setVisible(visible[i]);
        w->raise();
    }
    for (auto& w : leaving_) {
        if (w) w->raise();
    }
    for (QObject* child : children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (w && w->property("keepOnTop").toBool()) w->raise();
    }

    QWidget* top = currentPage();
    if (top != lastTop_) {
        lastTop_ = top;
        if (top) {
            // The control that had the keyboard, while it can take it; else the page that
            // opened the overlay now gone; else the page on top (its shortcuts, Esc among
            // them, cover only what it holds).
            QWidget* saved = entries_.back().savedFocus;
            QWidget* opener = leavingOpener();
            overlay_close::returnKeyboard(saved && top->isAncestorOf(saved) ? saved : nullptr,
                                          opener && (opener == top || top->isAncestorOf(opener)) ? opener : nullptr,
                                          top);
        }
        Q_EMIT currentPageChanged(top);
    }
    Q_EMIT stackChanged();
}

void Navigator::removeEntry(size_t index, Result value, bool animate) {
    Entry entry = std::move(entries_[index]);
    const bool wasTop = index + 1 == entries_.size();
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
    QPointer<QWidget> opener;
    if (entry.overlay && entry.widget) {
        // Read while it still stands where the click fell.
        overlay_close::holdSecondClick(entry.widget);
        if (auto* route = qobject_cast<OverlayRoute*>(entry.widget.data()); route && wasTop) opener = route->opener();
    }
    if (entry.widget) {
        if (animate && entry.widget->isVisible()) {
            animateOut(entry.widget, entry.overlay);
        } else {
            entry.widget->hide();
            entry.widget->deleteLater();
        }
    }
    leavingOpener() = opener;
    restack();
    leavingOpener() = nullptr;
    entry.done.complete(std::move(value));
}

QCoro::Task<Navigator::Result> Navigator::waitTop() {
    auto done = entries_.back().done;
    co_return co_await done.wait();
}

QCoro::Task<Navigator::Result> Navigator::push(QWidget* page) {
    addRoute(page, false);
    return waitTop();
}

QCoro::Task<Navigator::Result> Navigator::pushOverlay(QWidget* overlay) {
    addRoute(overlay, true);
    return waitTop();
}

QCoro::Task<Navigator::Result> Navigator::replace(QWidget* page) {
    const bool hadTop = !entries_.empty();
    const size_t top = entries_.size() - 1;
    addRoute(page, false);
    if (hadTop) removeEntry(top, std::nullopt, false);
    return waitTop();
}

QCoro::Task<Navigator::Result> Navigator::pushAndRemoveAll(QWidget* page) {
    addRoute(page, false);
    while (entries_.size() > 1) removeEntry(0, std::nullopt, false);
    return waitTop();
}

void Navigator::pop(Result value) {
    if (entries_.empty()) return;
    removeEntry(entries_.size() - 1, std::move(value), true);
}

bool Navigator::removeRoute(QWidget* widget, Result value) {
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].widget == widget) {
            removeEntry(i, std::move(value), i + 1 == entries_.size());
            return true;
        }
    }
    return false;
}

void Navigator::popUntilFirst() {
    while (entries_.size() > 1) pop();
}

QCoro::Task<bool> Navigator::maybePop(Result value) {
    if (!canPop()) co_return false;
    QPointer<Navigator> self(this);
    QPointer<QWidget> top = currentPage();
    if (PopGuard* guard = findGuard(top)) {
        const bool ok = co_await guard->mayPop();
        if (!ok || !self || !top || self->currentPage() != top) co_return false;
    }
    self->pop(std::move(value));
    co_return true;
}

QWidget* Navigator::currentPage() const {
    return entries_.empty() ? nullptr : entries_.back().widget.data();
}

QList<QWidget*> Navigator::pages() const {
    QList<QWidget*> out;
    for (const auto& e : entries_) out << e.widget.data();
    return out;
}

bool Navigator::isOverlay(const QWidget* route) const {
    for (const auto& e : entries_) {
        if (e.widget == route) return e.overlay;
    }
    return false;
}

bool Navigator::hasOverlay() const {
    for (const auto& e : entries_) {
        if (e.overlay) return true;
    }
    return false;
}

Navigator* Navigator::of(const QWidget* widget) {
    for (QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto* nav = qobject_cast<Navigator*>(w)) return nav;
    }
    if (auto* self = qobject_cast<const Navigator*>(widget)) return const_cast<Navigator*>(self);
    return nullptr;
}
