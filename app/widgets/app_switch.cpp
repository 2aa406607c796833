/*
 * Draws a controlled on/off switch and a list row that wraps one. The switch runs two animations:
 * pos_ moves the thumb between off (0) and on (1), and press_ widens the thumb while it is held.
 * paintEvent reads both through thumbProgress, pressProgress and thumbLeft. Taps and keys only
 * call the handler with the opposite value, and the thumb moves when the owner answers with
 * setValue. The row makes its switch transparent to the mouse and forwards its own presses,
 * releases and keys to setPressed and toggle.
 */
#include "widgets/app_switch.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "ui/motion.h"
#include "ui/soft_shadow.h"
#include "ui/theme.h"
#include "ui/ui_tokens.h"

namespace {
// The track is 51 × 31 and the thumb 27 across, inside a 2-pixel inset. Centred in the 59 × 48
// widget, the track starts at x 4, y 8.5.
constexpr double kTrackW = 51, kTrackH = 31, kAppSwitchThumb = 27, kInset = 2;

// Mixes every channel linearly, alpha included: t 0 gives a, t 1 gives b, and t 0.5 gives the
// midpoint.
QColor blend(const QColor& a, const QColor& b, double t) {
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                            float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t),
                            float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}
}  // namespace

// The thumb starts at its end position with no animation. Both animations are created once here
// and only retargeted afterwards.
AppSwitch::AppSwitch(bool value, Handler onChanged, QWidget* parent)
    : QWidget(parent),
      value_(value),
      onChanged_(std::move(onChanged)),
      active_(AppTheme::primary),
      posValue_(value ? 1.0 : 0.0) {
    setObjectName(QStringLiteral("appSwitch"));
    setFixedSize(59, 48);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(isInteractive() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    pos_ = new QVariantAnimation(this);
    connect(pos_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        posValue_ = v.toDouble();
        update();
    });
    connect(pos_, &QVariantAnimation::finished, this, [this] { update(); });
    press_ = new QVariantAnimation(this);
    press_->setStartValue(0.0);
    press_->setEndValue(1.0);
    press_->setDuration(180);
    connect(press_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    setAccessibleName(QStringLiteral("switch"));
}

void AppSwitch::setOnChanged(Handler onChanged) {
    onChanged_ = std::move(onChanged);
    setCursor(isInteractive() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // Losing the handler ends any press in progress. setPressed refuses to start a press without a
    // handler but still lets one end.
    if (!isInteractive()) setPressed(false);
    update();
}

void AppSwitch::setActiveColor(const QColor& color) {
    // An invalid colour falls back to the theme's primary colour.
    active_ = color.isValid() ? color : AppTheme::primary;
    update();
}

void AppSwitch::setValue(bool value) {
    if (value == value_) return;
    value_ = value;
    runPosition(value ? 1.0 : 0.0);
}

void AppSwitch::runPosition(double to) {
    // A run that starts from rest takes the curve of its direction and keeps it until it
    // ends, so a reversal in mid-run turns back from where the thumb is, without a jump.
    const bool atRest = pos_->state() != QAbstractAnimation::Running;
    pos_->stop();
    if (atRest) forwardCurve_ = to > posValue_;
    const double distance = std::abs(to - posValue_);
    pos_->setStartValue(posValue_);
    pos_->setEndValue(to);
    // The duration scales with the distance left: turning back at 0.4 towards 0 takes 420 × 0.4 =
    // 168 ms. The floor of 1 ms keeps a zero-distance run valid.
    pos_->setDuration(qMax(1, int(420 * distance)));
    pos_->start();
}

double AppSwitch::thumbProgress() const {
    static const QEasingCurve curve = motion::snappy();
    const double p = qBound(0.0, posValue_, 1.0);
    // A run towards off mirrors the curve, so both directions ease alike at each end. At posValue_
    // 0.25 the result is 1 − curve(0.75).
    return forwardCurve_ ? curve.valueForProgress(p) : 1.0 - curve.valueForProgress(1.0 - p);
}

double AppSwitch::pressProgress() const {
    // Before the first press run, currentValue is invalid and counts as 0.
    const double raw = press_->currentValue().isValid() ? press_->currentValue().toDouble() : 0.0;
    return QEasingCurve(QEasingCurve::OutCubic).valueForProgress(raw);
}

bool AppSwitch::isAnimating() const { return pos_->state() == QAbstractAnimation::Running; }

double AppSwitch::thumbLeft() const {
    const double t = thumbProgress();
    const double x = isRightToLeft() ? 1.0 - t : t;
    const double width = kAppSwitchThumb + 6.0 * pressProgress();
    // The thumb widens by up to 6 pixels while pressed, and its travel shrinks to match. Switched
    // on and at rest, the left edge is 2 + (51 − 4 − 27) = 22; fully pressed, it is 2 + (51 − 4 −
    // 33) = 16. Either way the right edge stays at 49. Right-to-left mirrors x.
    return kInset + (kTrackW - 2 * kInset - width) * x;
}

void AppSwitch::toggle() {
    if (!onChanged_) return;
    // The switch never changes its own value: the owner decides.
    auto handler = onChanged_;
    // The call goes through a copy, so the function stays alive even if the handler replaces
    // onChanged_ through setOnChanged.
    handler(!value_);
}

void AppSwitch::setPressed(bool pressed) {
    // Starting a press needs a handler; ending one is always allowed, so a press never stays
    // stuck.
    if (pressed && !isInteractive()) return;
    press_->stop();
    const double now = press_->currentValue().isValid() ? press_->currentValue().toDouble() : 0.0;
    press_->setStartValue(now);
    press_->setEndValue(pressed ? 1.0 : 0.0);
    // Retargets from the current stretch with a proportional duration: releasing from 0.5 takes 90
    // ms.
    press_->setDuration(qMax(1, int(180 * std::abs((pressed ? 1.0 : 0.0) - now))));
    press_->start();
}

void AppSwitch::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    setPressed(true);
    event->accept();
}

void AppSwitch::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    setPressed(false);
    // Only a release inside the widget counts as a tap, so dragging off before releasing cancels
    // it.
    if (rect().contains(event->position().toPoint())) toggle();
    event->accept();
}

void AppSwitch::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
        event->key() == Qt::Key_Enter) {
        toggle();
        return;
    }
    // Other keys go to the base class, which ignores them and so passes them on to the parent.
    QWidget::keyPressEvent(event);
}

void AppSwitch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(isInteractive() ? 1.0 : 0.45);
    const QRectF track((width() - kTrackW) / 2.0, (height() - kTrackH) / 2.0, kTrackW, kTrackH);
    p.setPen(Qt::NoPen);
    // The track colour follows the eased thumb position, so it fades along with the motion.
    p.setBrush(blend(AppTheme::switchOff, active_, thumbProgress()));
    p.drawRoundedRect(track, kTrackH / 2.0, kTrackH / 2.0);

    const double w = kAppSwitchThumb + 6.0 * pressProgress();
    const QRectF thumb(track.left() + thumbLeft(), track.top() + kInset, w, kAppSwitchThumb);
    // Two shadows sit under the thumb: a soft one 2 pixels down and a thin edge all round.
    paintSoftShadow(p, thumb, kAppSwitchThumb / 2.0, ui_tokens::switchThumbShadow, 6, QPointF(0, 2));
    paintSoftShadow(p, thumb, kAppSwitchThumb / 2.0, ui_tokens::switchThumbEdge, 0.5, QPointF(), 0.5);
    p.setBrush(Qt::white);
    p.drawRoundedRect(thumb, kAppSwitchThumb / 2.0, kAppSwitchThumb / 2.0);
    // The focus ring is drawn 2 pixels outside the track, and only when a key press could act.
    if (hasFocus() && isInteractive()) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(AppTheme::tileBg(active_), 2));
        p.drawRoundedRect(track.adjusted(-2, -2, 2, 2), kTrackH / 2.0 + 2, kTrackH / 2.0 + 2);
    }
}

// ---------------------------------------------------------------------------------------------

AppSwitchListTile::AppSwitchListTile(const QString& title, bool value, AppSwitch::Handler onChanged,
                                     const QString& subtitle, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("appSwitchListTile"));
    // Hover events repaint the row as the pointer enters and leaves, which is what paintEvent's
    // underMouse check relies on.
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 6, 12, 6);
    row->setSpacing(12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    title_ = new QLabel(title);
    title_->setObjectName(QStringLiteral("switchTileTitle"));
    title_->setTextFormat(Qt::PlainText);
    title_->setWordWrap(true);
    title_->setFont(AppTheme::font(15, 500));
    title_->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::css(AppTheme::ink)));
    texts->addWidget(title_);
    subtitle_ = new QLabel(subtitle);
    subtitle_->setObjectName(QStringLiteral("switchTileSubtitle"));
    subtitle_->setTextFormat(Qt::PlainText);
    subtitle_->setWordWrap(true);
    subtitle_->setFont(AppTheme::font(13, 400));
    subtitle_->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::css(AppTheme::muted)));
    // Hidden when empty, so a row with only a title has no blank line under it.
    subtitle_->setVisible(!subtitle.isEmpty());
    texts->addWidget(subtitle_);
    row->addLayout(texts, 1);
    // Built without a handler; setOnChanged below gives it one and also sets the row's enabled
    // state and cursor.
    switch_ = new AppSwitch(value, {});
    // The row takes the pointer: a tap on the switch is a tap on the row, counted once.
    switch_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Focus stays on the row, so keys reach the row's keyPressEvent.
    switch_->setFocusPolicy(Qt::NoFocus);
    row->addWidget(switch_);
    setOnChanged(std::move(onChanged));
    // Assistive technologies meet the row and its switch as one toggle.
    setAccessibleName(title);
}

void AppSwitchListTile::setValue(bool value) { switch_->setValue(value); }

void AppSwitchListTile::setOnChanged(AppSwitch::Handler onChanged) {
    switch_->setOnChanged(std::move(onChanged));
    // A row without a handler is disabled, so it gets no presses, keys or overlay.
    setEnabled(switch_->isInteractive());
    setCursor(switch_->isInteractive() ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void AppSwitchListTile::setDense(bool dense) {
    title_->setFont(AppTheme::font(dense ? 13.5 : 15, 500));
    // Resets the vertical margins to 2 or 6, overriding any padding set earlier through
    // setContentPadding.
    layout()->setContentsMargins(16, dense ? 2 : 6, 12, dense ? 2 : 6);
}

void AppSwitchListTile::setContentPadding(const QMargins& padding) {
    layout()->setContentsMargins(padding);
}

void AppSwitchListTile::setActiveColor(const QColor& color) { switch_->setActiveColor(color); }

void AppSwitchListTile::mousePressEvent(QMouseEvent* event) {
    // pressed_ marks a press that started on this row; a release without one is ignored.
    if (event->button() != Qt::LeftButton || !switch_->isInteractive()) return;
    pressed_ = true;
    switch_->setPressed(true);
    update();
}

void AppSwitchListTile::mouseReleaseEvent(QMouseEvent* event) {
    if (!pressed_) return;
    pressed_ = false;
    switch_->setPressed(false);
    update();
    // Toggles once, and only for a release inside the row.
    if (rect().contains(event->position().toPoint())) switch_->toggle();
}

void AppSwitchListTile::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
        event->key() == Qt::Key_Enter) {
        switch_->toggle();
        return;
    }
    QWidget::keyPressEvent(event);
}

void AppSwitchListTile::paintEvent(QPaintEvent*) {
    // Paints only the hover or press overlay; the labels and the switch draw themselves.
    if (!isEnabled() || (!underMouse() && !pressed_)) return;
    QPainter p(this);
    p.fillRect(rect(), pressed_ ? AppTheme::pressedOverlay : AppTheme::hoverOverlay);
}

void AppSwitchListTile::setSubtitle(const QString& subtitle) {
    subtitle_->setText(subtitle);
    // An empty subtitle hides the label, as in the constructor.
    subtitle_->setVisible(!subtitle.isEmpty());
}
