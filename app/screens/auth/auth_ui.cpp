/*
 * Builds the small widgets the sign-in pages share, plus three helper classes. Each free function
 * returns a new, unparented widget styled from the theme, for the caller to place. BusyButton
 * swaps its label for a centred pulse while work runs. TapCard turns a left press and release
 * inside it into one tapped signal. ResendCountdown counts whole seconds down against the app
 * clock and emits changed on each new value.
 */
#include "screens/auth/auth_ui.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "core/api_client.h"
#include "core/async.h"
#include "core/clock.h"
#include "ui/navigator.h"
#include "ui/theme.h"
#include "screens/screen_registry.h"
#include "widgets/app_icon.h"
#include "widgets/busy_pulse.h"

namespace auth_ui {

QLabel* logo(int size) {
    auto* label = new QLabel;
    label->setObjectName(QStringLiteral("authLogo"));
    // The pixmap is drawn at twice the logical size so its edges stay sharp on high-density
    // screens; a missing asset leaves a transparent square of the same size.
    const qreal dpr = 2.0;
    QPixmap source(QStringLiteral(":/assets/logo.png"));
    QPixmap rounded(QSize(size, size) * dpr);
    rounded.setDevicePixelRatio(dpr);
    rounded.fill(Qt::transparent);
    if (!source.isNull()) {
        QPainter p(&rounded);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        // Corners are 22 % of the side, so a 96-pixel logo gets a radius of about 21 pixels.
        clip.addRoundedRect(QRectF(0, 0, size, size), size * 0.22, size * 0.22);
        p.setClipPath(clip);
        p.drawPixmap(QRectF(0, 0, size, size), source, QRectF(source.rect()));
    }
    label->setPixmap(rounded);
    label->setFixedSize(size, size);
    return label;
}

QLabel* text(const QString& t, double px, int weight, const QColor& color, Qt::Alignment align, bool wrap) {
    auto* label = new QLabel(t);
    label->setTextFormat(Qt::PlainText);
    label->setFont(AppTheme::font(px, weight));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::css(color)));
    label->setAlignment(align);
    label->setWordWrap(wrap);
    return label;
}

QLabel* errorLine(const QString& objectName) {
    auto* line = text(QString(), 12, 500, AppTheme::danger);
    line->setObjectName(objectName);
    line->hide();
    return line;
}

void setError(QLabel* line, const std::optional<QString>& message) {
    // A present message shows the line even when the message is empty; nullopt clears the text and
    // hides the line.
    line->setText(message.value_or(QString()));
    line->setVisible(message.has_value());
}

QLineEdit* ltrField(const QString& objectName, const QString& hint, const QString& icon) {
    auto* field = new QLineEdit;
    field->setObjectName(objectName);
    field->setPlaceholderText(hint);
    // Forced left to right even inside a right-to-left page, so identifiers, codes and passwords
    // read in the order they were typed.
    field->setLayoutDirection(Qt::LeftToRight);
    field->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    field->setMinimumHeight(42);
    if (!icon.isEmpty()) field->addAction(app_icon::icon(icon, AppTheme::muted, 18), QLineEdit::LeadingPosition);
    return field;
}

void addPasswordToggle(QLineEdit* field, QList<QLineEdit*> alsoToggled) {
    // The list is taken by value, so prepending `field` changes only this copy, which the lambda
    // keeps. The first entry decides the current state, so every field in the list is shown or
    // hidden together.
    alsoToggled.prepend(field);
    for (QLineEdit* f : alsoToggled) f->setEchoMode(QLineEdit::Password);
    auto* eye = field->addAction(app_icon::icon(QStringLiteral("eye"), AppTheme::muted, 18), QLineEdit::TrailingPosition);
    eye->setObjectName(QStringLiteral("togglePassword"));
    eye->setToolTip(QStringLiteral("إظهار كلمة السر"));
    QObject::connect(eye, &QAction::triggered, field, [eye, alsoToggled] {
        const bool hidden = alsoToggled.first()->echoMode() == QLineEdit::Password;
        for (QLineEdit* f : alsoToggled) f->setEchoMode(hidden ? QLineEdit::Normal : QLineEdit::Password);
        eye->setToolTip(hidden ? QStringLiteral("إخفاء كلمة السر") : QStringLiteral("إظهار كلمة السر"));
        eye->setIcon(app_icon::icon(hidden ? QStringLiteral("eye_off") : QStringLiteral("eye"), AppTheme::muted, 18));
    });
}

QPushButton* link(const QString& t, const QString& objectName) {
    auto* b = new QPushButton(t);
    b->setObjectName(objectName);
    b->setProperty("kind", "text");
    b->setCursor(Qt::PointingHandCursor);
    b->setFlat(true);
    return b;
}

QWidget* appBar(QWidget* page, QLabel** titleOut) {
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("appBar"));
    bar->setFixedHeight(56);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 0, 16, 0);
    auto* back = new QPushButton;
    back->setObjectName(QStringLiteral("appBarBack"));
    back->setProperty("kind", "text");
    back->setToolTip(QStringLiteral("رجوع"));
    // Right-to-left: back points to the right.
    back->setIcon(app_icon::icon(QStringLiteral("arrow_right"), AppTheme::ink, 22));
    back->setFixedSize(40, 40);
    // The connection uses `page` as its context, and a page with no navigator above it ignores the
    // press.
    QObject::connect(back, &QPushButton::clicked, page, [page] {
        if (Navigator* nav = Navigator::of(page)) async::spawn(nav->maybePop());
    });
    auto* title = text(QString(), 18, 700, AppTheme::ink, Qt::AlignLeading | Qt::AlignVCenter, false);
    title->setObjectName(QStringLiteral("appBarTitle"));
    row->addWidget(back);
    row->addWidget(title, 1);
    if (titleOut) *titleOut = title;
    return bar;
}

QWidget* centredScroll(QWidget* content, int maxWidth) {
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* holder = new QWidget;
    holder->setObjectName(QStringLiteral("scrollHolder"));
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(16, 24, 16, 24);
    row->addStretch(1);
    content->setMaximumWidth(maxWidth);
    // The minimum width is 320, or maxWidth when that is smaller: a maxWidth of 420 gives 320, and
    // 280 gives 280.
    content->setMinimumWidth(std::min(maxWidth, 320));
    auto* column = new QVBoxLayout;
    column->addStretch(1);
    column->addWidget(content);
    column->addStretch(1);
    // Stretch 100 against 1 on each side hands nearly all spare width to the column until maxWidth
    // caps it; the rest then goes to the side stretches, which centres the content. The stretches
    // above and below centre it vertically when it is shorter than the view.
    row->addLayout(column, 100);
    row->addStretch(1);
    scroll->setWidget(holder);
    // The selector names the holder by its object name, so the white background does not spread to
    // the content's own widgets.
    holder->setStyleSheet(QStringLiteral("#scrollHolder { background: white; }"));
    return scroll;
}

QString generalFailure() { return QStringLiteral("حدث خطأ غير متوقع — حاول مرة أخرى."); }

QWidget* homeForRole() {
    if (ApiClient::isCashier()) return screens::open(routes::Pos{});
    return screens::open(routes::Shell{});
}

}  // namespace auth_ui

// ------------------------------------------------------------------ BusyButton

BusyButton::BusyButton(const QString& text, const QString& objectName, QWidget* parent)
    : QPushButton(text, parent), label_(text) {
    setObjectName(objectName);
    setProperty("kind", "filled");
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(46);
    pulse_ = new BusyPulse(QColor(Qt::white), std::nullopt, this);
    pulse_->setObjectName(objectName + QStringLiteral("Busy"));
    pulse_->hide();
}

void BusyButton::setBusy(bool busy) {
    busy_ = busy;
    // While busy, the button's own text is cleared so only the pulse shows; label_ keeps the text
    // for when busy ends.
    QPushButton::setText(busy ? QString() : label_);
    pulse_->setVisible(busy);
    // The 22-pixel pulse is centred: a 300 by 46 button puts it at (139, 12).
    pulse_->setGeometry((width() - 22) / 2, (height() - 22) / 2, 22, 22);
}

void BusyButton::setLabel(const QString& text) {
    label_ = text;
    if (!busy_) QPushButton::setText(text);
}

void BusyButton::resizeEvent(QResizeEvent* event) {
    QPushButton::resizeEvent(event);
    // Recentred on every resize, because setBusy places the pulse only for the size the button had
    // at that moment.
    pulse_->setGeometry((width() - 22) / 2, (height() - 22) / 2, 22, 22);
}

// ------------------------------------------------------------------ TapCard

TapCard::TapCard(QWidget* parent) : CardFrame(parent) { setCursor(Qt::PointingHandCursor); }

void TapCard::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton;
    event->accept();
}

void TapCard::mouseReleaseEvent(QMouseEvent* event) {
    const bool inside = rect().contains(event->position().toPoint());
    // A tap needs an armed left press, a release inside the card and the card enabled; dragging
    // out before releasing cancels it.
    if (pressed_ && inside && isEnabled()) Q_EMIT tapped();
    pressed_ = false;
    event->accept();
}

// ------------------------------------------------------------------ ResendCountdown

ResendCountdown::ResendCountdown(QObject* parent) : QObject(parent), timer_(new QTimer(this)) {
    timer_->setTimerType(Qt::PreciseTimer);
    connect(timer_, &QTimer::timeout, this, [this] { tick(); });
}

void ResendCountdown::start(int seconds) {
    timer_->stop();
    // Negative seconds count as 0; changed is emitted even then, but the timer starts only for a
    // positive count.
    left_ = std::max(0, seconds);
    // The deadline is on the app clock, so each tick measures what is really left rather than
    // counting timer firings.
    deadlineMs_ = app_clock::nowMs() + qint64(left_) * 1000;
    Q_EMIT changed(left_);
    if (left_ > 0) timer_->start(tickInterval);
}

void ResendCountdown::stop() {
    timer_->stop();
    // changed(0) is emitted only when the count was not already 0, so stopping twice signals once.
    if (left_ != 0) {
        left_ = 0;
        Q_EMIT changed(0);
    }
}

bool ResendCountdown::isRunning() const { return timer_->isActive(); }

void ResendCountdown::tick() {
    // Rounded to the nearest second, so a timer that fires a little early or late still
    // shows each second once.
    const qint64 remaining = deadlineMs_ - app_clock::nowMs();
    // Example: 58.6 s left rounds to 59. The upper clamp keeps the shown count from going back up
    // if the clock moves backwards.
    const int left = std::clamp(static_cast<int>(std::llround(double(remaining) / 1000.0)), 0, left_);
    if (left <= 0) {
        stop();
        return;
    }
    if (left != left_) {
        left_ = left;
        Q_EMIT changed(left_);
    }
}
