#include "ui/overlay_route.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "ui/overlay_close.h"
#include "ui/soft_shadow.h"
#include "ui/theme.h"

namespace {

constexpr int kSheetMaxWidth = 620;
constexpr int kSideGap = 40;  // at least this far from the left and right edges
constexpr int kSheetTopGap = 32;
constexpr int kDialogTopGap = 24;
constexpr int kDialogMinWidth = 280;
constexpr double kSheetMaxHeightShare = 0.86;
constexpr int kRevealMargin = 16;  // room kept around a field brought into view

QColor scrimColor() {
    QColor c = AppTheme::ink;
    c.setAlphaF(0.54f);
    return c;
}

double radiusOf(OverlayRoute::Kind kind) {
    return kind == OverlayRoute::Kind::Sheet ? AppTheme::radiusSheet : AppTheme::radiusCard;
}

QPainterPath roundedPath(const QRectF& r, double radius) {
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    return path;
}

// A control that takes typing: where the keyboard goes in a route that asked for no field.
bool takesTyping(const QWidget* w) {
    if (auto* line = qobject_cast<const QLineEdit*>(w)) return !line->isReadOnly();
    if (auto* text = qobject_cast<const QTextEdit*>(w)) return !text->isReadOnly();
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(w)) return !plain->isReadOnly();
    if (auto* spin = qobject_cast<const QAbstractSpinBox*>(w)) return !spin->isReadOnly();
    return false;
}

}  // namespace

OverlayRoute::OverlayRoute(Kind kind, QWidget* content, bool dismissible, QColor background)
    : kind_(kind),
      content_(content),
      panel_(new QWidget(this)),
      dismissible_(dismissible),
      background_(background.isValid() ? background : AppTheme::surface) {
    setObjectName(kind == Kind::Sheet ? QStringLiteral("appSheet") : QStringLiteral("appDialog"));
    setFocusPolicy(Qt::StrongFocus);
    overlay_close::watchClicks();
    panel_->setObjectName(QStringLiteral("overlayPanel"));
    panel_->setAttribute(Qt::WA_NoMousePropagation);
    // The panel's mask keeps its content inside the rounded shape, but a scroll inside the
    // content may copy pixels already on screen instead of repainting them, and that copy
    // knows nothing of the mask: the content's square edge would be carried into a corner. An
    // empty widget over each corner (it paints nothing and lets every press through) makes any
    // scroll that touches a corner repaint it, where the mask holds.
    for (QWidget*& guard : cornerGuards_) {
        guard = new QWidget(this);
        guard->setObjectName(QStringLiteral("overlayCorner"));
        guard->setAttribute(Qt::WA_TransparentForMouseEvents);
        guard->setFocusPolicy(Qt::NoFocus);
        guard->raise();
    }
    auto* box = new QVBoxLayout(panel_);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    // The content scrolls when the panel has less room than it needs: no field is ever
    // squeezed below its own height. Its footer (the save button) stays under the scroll.
    scroll_ = new QScrollArea;
    scroll_->setObjectName(QStringLiteral("overlayScroll"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->setFocusPolicy(Qt::NoFocus);
    box->addWidget(scroll_, 1);
    if (content_) {
        // The field the content asked the keyboard for (a picker's search, an amount) takes
        // it whenever the route is focused. Read before the content joins the panel: moving
        // it into another window forgets it.
        QWidget* wanted = content_->focusWidget();
        QWidget* footer = nullptr;
        for (QWidget* w : content_->findChildren<QWidget*>()) {
            if (w->property(kFooterProperty).toBool()) {
                footer = w;
                break;
            }
        }
        scroll_->setWidget(content_);
        // After setWidget, which turns the content's own fill on: the panel draws the sheet,
        // and a filled content would paint the window's grey over it.
        content_->setAutoFillBackground(false);
        if (footer) {
            footer_ = footer;
            box->addWidget(footer);
        }
        if (!wanted || wanted == content_) {
            // Nothing asked: the first field that takes typing, so what is typed at once lands.
            for (QWidget* w = content_->nextInFocusChain(); w && w != content_; w = w->nextInFocusChain()) {
                if (content_->isAncestorOf(w) && w->isVisibleTo(content_) && w->isEnabled() &&
                    (w->focusPolicy() & Qt::TabFocus) && takesTyping(w)) {
                    wanted = w;
                    break;
                }
            }
        }
        if (wanted && wanted != content_) setFocusProxy(wanted);
        content_->installEventFilter(this);
        if (footer_) footer_->installEventFilter(this);
    }
}

OverlayRoute* OverlayRoute::of(const QWidget* widget) {
    for (QWidget* w = const_cast<QWidget*>(widget); w; w = w->parentWidget()) {
        if (auto* route = qobject_cast<OverlayRoute*>(w)) return route;
    }
    return nullptr;
}

void OverlayRoute::close(Navigator::Result value) {
    if (closing_) return;
    if (Navigator* nav = Navigator::of(this)) {
        closing_ = nav->removeRoute(this, std::move(value));
    }
}

QCoro::Task<bool> OverlayRoute::mayPop() { co_return dismissible_; }

QSize OverlayRoute::sheetSize(QSize area, QSize window, int contentHeight) {
    const int width = std::max(
        0, std::min({kSheetMaxWidth, window.width() - 2 * kSideGap, area.width() - 2 * kSideGap}));
    const int maxHeight = qMax(
        0, qMin(int(window.height() * kSheetMaxHeightShare), area.height() - 2 * kSheetTopGap));
    return QSize(width, qBound(0, contentHeight, maxHeight));
}

int OverlayRoute::contentHeightFor(int width) const {
    if (!content_) return 0;
    int height = content_->sizeHint().height();
    if (content_->hasHeightForWidth()) height = content_->heightForWidth(width);
    else if (QLayout* l = content_->layout(); l && l->hasHeightForWidth())
        height = l->totalHeightForWidth(width);
    // A content that asks for a least height (a picker's list) gets it, room allowing.
    height = qMax(height, qMax(content_->minimumHeight(), content_->minimumSizeHint().height()));
    if (footer_ && !footer_->isHidden()) {
        const int foot = footer_->hasHeightForWidth() ? footer_->heightForWidth(width) : footer_->sizeHint().height();
        height += qMax(foot, footer_->minimumHeight());
    }
    return height;
}

QRect OverlayRoute::panelRect() const { return panel_->geometry(); }

void OverlayRoute::relayout() {
    const QSize area = size();
    const QSize window = this->window() ? this->window()->size() : area;
    QSize panelSize;
    if (kind_ == Kind::Sheet) {
        const int width = sheetSize(area, window, 0).width();
        panelSize = sheetSize(area, window, contentHeightFor(width));
    } else {
        const int maxWidth = qMax(0, area.width() - 2 * kSideGap);
        // A content with a minimum (or fixed) width gets at least that much room; its size
        // hint alone may be narrower and would clip it.
        const int hint =
            content_ ? qMin(qMax(content_->sizeHint().width(), content_->minimumWidth()),
                            content_->maximumWidth())
                     : kDialogMinWidth;
        const int width = qMin(qMax(kDialogMinWidth, hint), maxWidth);
        const int maxHeight = qMax(0, area.height() - 2 * kDialogTopGap);
        panelSize = QSize(width, qBound(0, contentHeightFor(width), maxHeight));
    }
    // Centred when it opens and when the window changes. Once shown its top stays: a line
    // that appears or goes grows or shrinks it downwards, and nothing moves under the pointer.
    // What no longer fits below that top scrolls inside the panel; only a room below the top
    // too small to work in (under half the window) moves it up, as far as it must, and it
    // stays there after.
    const int gap = kind_ == Kind::Sheet ? kSheetTopGap : kDialogTopGap;
    const int centred = (area.height() - panelSize.height()) / 2;
    int top = centred;
    if (anchoredTop_ >= 0) {
        const int margin = gap;
        const int least = qMin(panelSize.height(), area.height() / 2);
        top = qMax(0, qMin(anchoredTop_, area.height() - least - margin));
        panelSize.setHeight(qMax(0, qMin(panelSize.height(), area.height() - top - margin)));
        anchoredTop_ = top;
    }
    const QRect r(QPoint((area.width() - panelSize.width()) / 2, top), panelSize);
    panel_->setGeometry(r);
    // The content is clipped to the rounded panel; the anti-aliased edge is painted below it.
    const double inset = kind_ == Kind::Dialog ? 1.0 : 0.0;
    const QPainterPath clip =
        roundedPath(QRectF(QPointF(0, 0), QSizeF(r.size())).adjusted(inset, inset, -inset, -inset),
                    radiusOf(kind_) - inset);
    panel_->setMask(QRegion(clip.toFillPolygon().toPolygon()));
    const int corner = int(std::ceil(radiusOf(kind_))) + 1;
    const QSize guard(qMin(corner, r.width()), qMin(corner, r.height()));
    cornerGuards_[0]->setGeometry(QRect(r.topLeft(), guard));
    cornerGuards_[1]->setGeometry(QRect(QPoint(r.right() - guard.width() + 1, r.top()), guard));
    cornerGuards_[2]->setGeometry(QRect(QPoint(r.left(), r.bottom() - guard.height() + 1), guard));
    cornerGuards_[3]->setGeometry(QRect(QPoint(r.right() - guard.width() + 1, r.bottom() - guard.height() + 1), guard));
    for (QWidget* g : cornerGuards_) g->raise();
    update();
}

bool OverlayRoute::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == content_ || (footer_ && watched == footer_)) && event->type() == QEvent::LayoutRequest) {
        QTimer::singleShot(0, this, [this] { relayout(); });
    }
    return QWidget::eventFilter(watched, event);
}

bool OverlayRoute::focusNextPrevChild(bool next) {
    // Tab moves only among the controls of this route, never to the page under the scrim.
    QList<QWidget*> chain;
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (isAncestorOf(w) && w->isVisible() && w->isEnabled() &&
            (w->focusPolicy() & Qt::TabFocus))
            chain << w;
    }
    if (chain.isEmpty()) return true;
    QWidget* current = focusWidget();
    int index = chain.indexOf(current);
    index = index < 0 ? (next ? 0 : chain.size() - 1)
                      : (index + (next ? 1 : -1) + chain.size()) % chain.size();
    chain[index]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    if (content_ && content_->isAncestorOf(chain[index])) {
        reveal(chain[index]);
        // Again once a pending layout has set the scroll's range (a line that just appeared).
        QTimer::singleShot(0, this, [this, target = QPointer<QWidget>(chain[index])] {
            if (target && target->hasFocus()) reveal(target);
        });
    }
    return true;
}

void OverlayRoute::reveal(QWidget* field) {
    // The whole field, not only its text cursor (all that the scroll area's own
    // ensureWidgetVisible looks at): a field whose cursor shows may still be cut at its edge.
    QWidget* inner = scroll_->widget();
    if (!inner || !inner->isAncestorOf(field)) return;
    const QRect r(field->mapTo(inner, QPoint(0, 0)), field->size());
    QScrollBar* bar = scroll_->verticalScrollBar();
    const int view = scroll_->viewport()->height();
    const int margin = qBound(0, (view - r.height()) / 2, kRevealMargin);
    int value = bar->value();
    if (r.top() - margin < value) value = r.top() - margin;
    else if (r.bottom() + 1 + margin > value + view) value = r.bottom() + 1 + margin - view;
    bar->setValue(value);
}

void OverlayRoute::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        if (dismissible_) close();
        event->accept();
        return;
    }
    const bool enter = (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
                       (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (enter) {
        // Enter presses the focused button, else the content's default action (a dialog's
        // confirming button); a field that used Enter for itself never passed it up.
        auto* focused = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
        QAbstractButton* press = focused && panel_->isAncestorOf(focused) ? focused : defaultAction();
        if (press) {
            press->click();
            event->accept();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

QAbstractButton* OverlayRoute::defaultAction() const {
    if (!content_) return nullptr;
    for (QAbstractButton* b : panel_->findChildren<QAbstractButton*>()) {
        if (b->property(kDefaultActionProperty).toBool() && b->isVisible() && b->isEnabled()) return b;
    }
    return nullptr;
}

void OverlayRoute::mousePressEvent(QMouseEvent* event) {
    pressOnScrim_ = !panel_->geometry().contains(event->position().toPoint());
    event->accept();
}

void OverlayRoute::mouseReleaseEvent(QMouseEvent* event) {
    const bool onScrim = !panel_->geometry().contains(event->position().toPoint());
    if (pressOnScrim_ && onScrim && dismissible_) close();
    pressOnScrim_ = false;
    event->accept();
}

void OverlayRoute::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), scrimColor());
    const QRectF box = QRectF(panel_->geometry());
    const double radius = radiusOf(kind_);
    paintElevation(p, box, radius, 12);
    p.setPen(Qt::NoPen);
    p.setBrush(background_);
    p.drawRoundedRect(box, radius, radius);
    if (kind_ == Kind::Dialog) {
        p.setPen(QPen(AppTheme::hairline, 1.0));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    }
}

void OverlayRoute::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const bool anchored = anchoredTop_ >= 0;
    anchoredTop_ = -1;
    relayout();
    if (anchored) anchoredTop_ = panel_->y();
}

void OverlayRoute::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (anchoredTop_ >= 0) {
        relayout();
        return;
    }
    // Measured as laid out now, not as a later pass of the layouts would find it: centred
    // on what it shows, and from then on its top stays.
    for (QWidget* w : {content_, footer_})
        if (w && w->layout()) w->layout()->activate();
    relayout();
    anchoredTop_ = panel_->y();
}
