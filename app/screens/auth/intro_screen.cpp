#include "screens/auth/intro_screen.h"

#include <QEasingCurve>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>
#include <algorithm>

#include "core/api_client.h"
#include "core/async.h"
#include "ui/motion.h"
#include "ui/resource_image.h"
#include "ui/navigator.h"
#include "screens/auth/auth_choice_screen.h"
#include "screens/auth/auth_home.h"
#include "screens/auth/auth_style.h"
#include "screens/auth/auth_routes.h"
#include "screens/pos/pos_routes.h"
#include "screens/shell/shell_routes.h"

namespace {

// A partial animation: 0 before its interval, 1 after it, the curve inside it.
double part(double t, QEasingCurve::Type curve, double start, double end) {
    if (t <= start) return 0.0;
    if (t >= end) return 1.0;
    return QEasingCurve(curve).valueForProgress((t - start) / (end - start));
}

}  // namespace

IntroScreen::IntroScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("introScreen"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, AppTheme::surface);
    setPalette(pal);
    setCursor(Qt::PointingHandCursor);
    controller_ = new QVariantAnimation(this);
    controller_->setStartValue(0.0);
    controller_->setEndValue(1.0);
    controller_->setDuration(static_cast<int>(timing.animation.count()));
    connect(controller_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        t_ = v.toDouble();
        update();
    });
    connect(controller_, &QVariantAnimation::finished, this, [this] {
        t_ = 1.0;
        update();
        startMoveOnTimer(timing.afterAnimation);
    });
}

IntroScreen::~IntroScreen() = default;

routes::Route IntroScreen::nextHomeRoute() {
    if (!ApiClient::token || ApiClient::token->isEmpty() || !ApiClient::subdomain || ApiClient::subdomain->isEmpty())
        return routes::AuthChoice{};
    if (ApiClient::isCashier()) return routes::Pos{};
    return routes::Shell{};
}

QWidget* IntroScreen::nextHome() {
    if (nextHomeRoute().is<routes::AuthChoice>()) return new AuthChoiceScreen;
    return auth_home::homeForRole();
}

void IntroScreen::logoLoaded() {
    if (!isVisible() || movedOn_) return;
    if (controller_->state() == QAbstractAnimation::Running || t_ >= 1.0) return;
    if (motion::reducedMotion()) {
        t_ = 1.0;
        update();
        startMoveOnTimer(timing.reducedMotion);
        return;
    }
    controller_->start();
}

void IntroScreen::startMoveOnTimer(std::chrono::milliseconds delay) {
    if (moveOnTimer_) moveOnTimer_->stop();
    else {
        moveOnTimer_ = new QTimer(this);  // goes with the screen
        moveOnTimer_->setSingleShot(true);
        connect(moveOnTimer_, &QTimer::timeout, this, [this] { go(); });
    }
    moveOnTimer_->start(delay);
}

void IntroScreen::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) go();
}

void IntroScreen::go() {
    if (movedOn_ || !isVisible()) return;
    movedOn_ = true;
    if (moveOnTimer_) moveOnTimer_->stop();
    Navigator* nav = Navigator::of(this);
    if (!nav) return;
    // The splash is replaced, so back never returns to it.
    async::spawn(nav->replace(nextHome()));
}

void IntroScreen::paintEvent(QPaintEvent*) {
    // The first frame shows the bare surface (the logo starts invisible): the logo is decoded
    // after it, and the animation starts when it is ready, whether or not it loaded.
    if (!logoAsked_) {
        logoAsked_ = true;
        QPointer<IntroScreen> self(this);
        QTimer::singleShot(0, this, [self] {
            if (!self) return;
            self->logo_ = resource_image::read(QStringLiteral(":/assets/logo.png"));
            self->logoLoaded();
        });
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.fillRect(rect(), AppTheme::surface);

    const double t = t_;
    const double L = part(t, QEasingCurve::OutBack, 0.0, 0.42);
    const double F = std::clamp(part(t, QEasingCurve::OutQuad, 0.0, 0.22), 0.0, 1.0);
    const double T = part(t, QEasingCurve::OutCubic, 0.34, 0.70);
    const double R = part(t, QEasingCurve::OutQuad, 0.40, 1.00);
    const double D = part(t, QEasingCurve::InOutQuad, 0.62, 0.95);

    const double S = 0.56 * std::min(width(), height());
    const QFont nameFont = auth_style::splashName();
    const QFont tagFont = auth_style::splashTagline();
    const double nameH = QFontMetricsF(nameFont).height() * 1.1;
    const double tagH = QFontMetricsF(tagFont).height();
    const double boxH = 1.05 * S;
    const double total = boxH + nameH + 6 + tagH + 28 + 7;
    const double top = (height() - total) / 2.0;
    const QPointF centre(width() / 2.0, top + boxH / 2.0);

    // The ring, behind.
    {
        p.save();
        QColor ring = AppTheme::primary;
        ring.setAlphaF(0.35);
        p.setOpacity(std::clamp(0.55 * (1.0 - R), 0.0, 1.0));
        p.setPen(QPen(ring, 3));
        p.setBrush(Qt::NoBrush);
        const double d = S * (0.6 + 0.5 * R);
        p.drawEllipse(centre, d / 2.0, d / 2.0);
        p.restore();
    }
    // The logo, sliding in from the left with a slight overshoot.
    if (!logo_.isNull()) {
        p.save();
        p.setOpacity(F);
        const double scale = 0.72 + 0.28 * L;
        const double side = S * scale;
        const QPointF c(centre.x() - 0.55 * S * (1.0 - L), centre.y());
        p.drawImage(QRectF(c.x() - side / 2.0, c.y() - side / 2.0, side, side), logo_);
        p.restore();
    }
    // The name and tagline, rising into place.
    double y = top + boxH + 14.0 * (1.0 - T);
    p.save();
    p.setOpacity(std::clamp(T, 0.0, 1.0));
    p.setFont(nameFont);
    p.setPen(AppTheme::primary);
    p.drawText(QRectF(0, y, width(), nameH), Qt::AlignCenter, QStringLiteral("كافريل"));
    y += nameH + 6;
    p.setFont(tagFont);
    QColor grey = AppTheme::muted;
    grey.setAlphaF(0.9);
    p.setPen(grey);
    p.drawText(QRectF(0, y, width(), tagH), Qt::AlignCenter, QStringLiteral("متجرك على الإنترنت في دقائق"));
    p.restore();
    y = top + boxH + nameH + 6 + tagH + 28;

    // Three dots lighting up one after another.
    p.setPen(Qt::NoPen);
    p.setBrush(AppTheme::primary);
    const double rowW = 3 * 7 + 6 * 4;
    for (int i = 0; i < 3; ++i) {
        const double x = width() / 2.0 - rowW / 2.0 + 4 + i * 15;
        p.setOpacity(std::clamp(D, 0.0, 1.0) * (0.25 + 0.75 * std::clamp(3 * D - i, 0.0, 1.0)));
        p.drawEllipse(QRectF(x, y, 7, 7));
    }
}
