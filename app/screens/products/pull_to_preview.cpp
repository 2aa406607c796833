/*
 * Shifts a wrapped scroll area down while the wheel or touchpad keeps pulling past its top, and on
 * release snaps it back, calling the preview callback if the pull reached kOpenAt. The viewport's
 * event filter turns wheel deltas into pullBy or release calls, or into shrinking the pull. All
 * changes go through setDistance, which moves the list, restarts the arrow and caption animations
 * when a threshold is crossed, and repaints. Wheels without scroll phases have no end event, so an
 * idle timer ends their gesture.
 */
#include "screens/products/pull_to_preview.h"

#include <QAbstractScrollArea>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QVariantAnimation>
#include <QWheelEvent>

#include "ui/app_icon.h"
#include "ui/theme.h"

PullToPreview::PullToPreview(QAbstractScrollArea* list, std::function<void()> onPreview,
                             const QString& hint, const QString& releaseText, QWidget* parent)
    : QWidget(parent),
      list_(list),
      onPreview_(std::move(onPreview)),
      hint_(hint),
      releaseText_(releaseText) {
    setObjectName(QStringLiteral("pullToPreview"));
    // The list becomes a child so place() can move it down inside this widget.
    list_->setParent(this);
    list_->viewport()->installEventFilter(this);

    snap_ = new QVariantAnimation(this);
    snap_->setStartValue(0.0);
    snap_->setEndValue(1.0);
    snap_->setDuration(220);
    // The snap-back runs linearly from snapFrom_ to 0 over 220 ms.
    connect(snap_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { setDistance(snapFrom_ * (1.0 - v.toDouble())); });
    connect(snap_, &QVariantAnimation::finished, this, [this] {
        snapping_ = false;
        setDistance(0);
    });

    turn_ = new QVariantAnimation(this);
    turn_->setDuration(180);
    connect(turn_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        angle_ = v.toDouble();
        update();
    });
    caption_ = new QVariantAnimation(this);
    caption_->setDuration(120);
    connect(caption_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        captionOpacity_ = v.toDouble();
        update();
    });

    // Any further wheel event restarts the timer, so release only runs after 160 ms with no
    // pulling.
    idle_ = new QTimer(this);
    idle_->setSingleShot(true);
    idle_->setInterval(160);
    connect(idle_, &QTimer::timeout, this, &PullToPreview::release);
}

// Example: from 0, an overscroll of -20 gives 13; from 59, half of kMaxPull, the same -20 gives
// only 65.5.
double PullToPreview::nextDistance(double d, double overscroll) {
    // The pull meets more resistance the closer it gets to its end.
    return qBound(0.0, d - overscroll * ((kMaxPull - d) / kMaxPull) * 0.65, kMaxPull);
}

void PullToPreview::pullBy(double overscroll) {
    if (overscroll >= 0) return;
    // Pulling during a snap-back takes over from the current distance instead of fighting the
    // animation.
    if (snapping_) {
        snap_->stop();
        snapping_ = false;
    }
    setDistance(nextDistance(distance_, overscroll));
}

void PullToPreview::release() {
    idle_->stop();
    // Skips when nothing is pulled or a snap-back is already running, so the preview opens at most
    // once per gesture.
    if (distance_ <= 0 || snapping_) return;
    // Decided before the snap-back starts, while the distance still holds the user's pull.
    const bool open = distance_ >= kOpenAt;
    snapFrom_ = distance_;
    snapping_ = true;
    snap_->start();
    // Once, after the current frame.
    if (open && onPreview_) QTimer::singleShot(0, this, [this] { onPreview_(); });
}

void PullToPreview::setDistanceForTest(double d) { setDistance(qBound(0.0, d, kMaxPull)); }

void PullToPreview::setDistance(double d) {
    // The thresholds are compared before and after, so the animations only restart when one is
    // crossed.
    const bool wasPast = distance_ >= kOpenAt;
    const bool wasShown = distance_ > 6;
    distance_ = d;
    const bool past = distance_ >= kOpenAt;
    const bool shown = distance_ > 6;
    if (past != wasPast) {
        turn_->stop();
        // Starting from the current value lets a reversal mid-turn continue smoothly.
        turn_->setStartValue(angle_);
        turn_->setEndValue(past ? 180.0 : 0.0);
        turn_->start();
    }
    if (shown != wasShown) {
        caption_->stop();
        caption_->setStartValue(captionOpacity_);
        caption_->setEndValue(shown ? 1.0 : 0.0);
        caption_->start();
    }
    place();
    update();
}

// Only the top moves; the list keeps its full height and its bottom is clipped.
void PullToPreview::place() { list_->setGeometry(0, qRound(distance_), width(), height()); }

void PullToPreview::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

bool PullToPreview::eventFilter(QObject* watched, QEvent* event) {
    // Only the wrapped list's own viewport counts, not lists nested inside it.
    if (watched != list_->viewport() || event->type() != QEvent::Wheel) return false;
    auto* wheel = static_cast<QWheelEvent*>(event);
    const QScrollBar* bar = list_->verticalScrollBar();
    const bool atTop = !bar || bar->value() <= bar->minimum();
    const QPoint pixels = wheel->pixelDelta();
    // Without pixel deltas, one 120-unit notch becomes 45 pixels; positive means scrolling up.
    const double dy = !pixels.isNull() ? pixels.y() : wheel->angleDelta().y() / 8.0 * 3.0;
    if (wheel->phase() == Qt::ScrollEnd) {
        // The event is not consumed, so the list also sees the end of the gesture.
        release();
        return false;
    }
    if (distance_ > 0 && dy < 0) {
        // Scrolling back down first takes the pull back.
        setDistance(qMax(0.0, distance_ + dy));
        idle_->start();
        return true;
    }
    if (atTop && dy > 0) {
        pullBy(-dy);
        // Phased gestures end with ScrollEnd instead of the idle timer.
        if (wheel->phase() == Qt::NoScrollPhase) idle_->start();
        return true;
    }
    return false;
}

void PullToPreview::paintEvent(QPaintEvent*) {
    if (distance_ <= 0) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool past = distance_ >= kOpenAt;
    QColor band = AppTheme::primary;
    band.setAlphaF(past ? 0.16f : 0.08f);
    p.fillRect(QRectF(0, 0, width(), kMaxPull), band);
    if (captionOpacity_ <= 0) return;
    p.setOpacity(captionOpacity_);
    const QFont font = AppTheme::font(12, 800);
    const QFontMetricsF fm(font);
    const QString caption = past ? releaseText_ : hint_;
    // The column is the 22-pixel icon, a 4-pixel gap and one line of text, ending 16 pixels above
    // kMaxPull.
    const double columnHeight = 22 + 4 + fm.height();
    const double top = kMaxPull - 16 - columnHeight;
    const QPointF iconCentre(width() / 2.0, top + 11);
    p.save();
    p.translate(iconCentre);
    // The arrow rotates about its own centre, and only once it is past kOpenAt.
    if (past) p.rotate(angle_);
    p.translate(-11, -11);
    const QString icon = past ? QStringLiteral("arrow_up") : QStringLiteral("eye");
    const QPixmap glyph = app_icon::exists(icon)
                              ? app_icon::pixmap(icon, 22, AppTheme::primary, devicePixelRatioF())
                              : app_icon::pixmap(QStringLiteral("chevron_up"), 22,
                                                 AppTheme::primary, devicePixelRatioF());
    p.drawPixmap(0, 0, glyph);
    p.restore();
    p.setFont(font);
    p.setPen(AppTheme::primary);
    p.drawText(QRectF(0, top + 26, width(), fm.height()), Qt::AlignHCenter | Qt::AlignVCenter,
               caption);
}
