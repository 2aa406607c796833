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

// The first screen comes in over the page backdrop with this fade.
constexpr int kHandOverMs = 380;

// A partial animation: 0 before its interval, 1 after it, the curve inside it.
double part(double t, QEasingCurve::Type curve, double start, double end) {
    if (t <= start) return 0.0;
    if (t >= end) return 1.0;
    return QEasingCurve(curve).valueForProgress((t - start) / (end - start));
}

// Where the splash's pieces stand on a page of `width` × `height`: the logo's box, centred with
// the name, the tagline and the dots under it.
struct SplashLayout {
    double width = 0;
    double side = 0;  // the logo at its full size
    double nameH = 0, tagH = 0, boxH = 0, top = 0;
    QPointF centre;
};

SplashLayout splashLayout(double width, double height) {
    SplashLayout l;
    l.width = width;
    l.side = 0.56 * std::min(width, height);
    l.nameH = QFontMetricsF(auth_style::splashName()).height() * 1.1;
    l.tagH = QFontMetricsF(auth_style::splashTagline()).height();
    l.boxH = 1.05 * l.side;
    const double total = l.boxH + l.nameH + 6 + l.tagH + 28 + 7;
    l.top = (height - total) / 2.0;
    l.centre = QPointF(width / 2.0, l.top + l.boxH / 2.0);
    return l;
}

// The ring behind the logo, widening and fading by `r`.
void paintRing(QPainter& p, const SplashLayout& l, double r) {
    p.save();
    QColor ring = AppTheme::primary;
    ring.setAlphaF(0.35);
    p.setOpacity(std::clamp(0.55 * (1.0 - r), 0.0, 1.0));
    p.setPen(QPen(ring, 3));
    p.setBrush(Qt::NoBrush);
    const double d = l.side * (0.6 + 0.5 * r);
    p.drawEllipse(l.centre, d / 2.0, d / 2.0);
    p.restore();
}

// The logo, sliding in from the left with a slight overshoot (`slide`) as it fades in (`fade`).
void paintLogo(QPainter& p, const SplashLayout& l, const QImage& logo, double slide, double fade) {
    if (logo.isNull()) return;
    p.save();
    p.setOpacity(fade);
    const double scale = 0.72 + 0.28 * slide;
    const double side = l.side * scale;
    const QPointF c(l.centre.x() - 0.55 * l.side * (1.0 - slide), l.centre.y());
    p.drawImage(QRectF(c.x() - side / 2.0, c.y() - side / 2.0, side, side), logo);
    p.restore();
}

// The name and the tagline, rising into place by `rise`.
void paintTexts(QPainter& p, const SplashLayout& l, double rise) {
    double y = l.top + l.boxH + 14.0 * (1.0 - rise);
    p.save();
    p.setOpacity(std::clamp(rise, 0.0, 1.0));
    p.setFont(auth_style::splashName());
    p.setPen(AppTheme::primary);
    p.drawText(QRectF(0, y, l.width, l.nameH), Qt::AlignCenter, QStringLiteral("كافريل"));
    y += l.nameH + 6;
    p.setFont(auth_style::splashTagline());
    QColor grey = AppTheme::muted;
    grey.setAlphaF(0.9);
    p.setPen(grey);
    p.drawText(QRectF(0, y, l.width, l.tagH), Qt::AlignCenter, QStringLiteral("متجرك على الإنترنت في دقائق"));
    p.restore();
}

// Three dots lighting up one after another by `d`.
void paintDots(QPainter& p, const SplashLayout& l, double d) {
    const double y = l.top + l.boxH + l.nameH + 6 + l.tagH + 28;
    p.setPen(Qt::NoPen);
    p.setBrush(AppTheme::primary);
    const double rowW = 3 * 7 + 6 * 4;
    for (int i = 0; i < 3; ++i) {
        const double x = l.width / 2.0 - rowW / 2.0 + 4 + i * 15;
        p.setOpacity(std::clamp(d, 0.0, 1.0) * (0.25 + 0.75 * std::clamp(3 * d - i, 0.0, 1.0)));
        p.drawEllipse(QRectF(x, y, 7, 7));
    }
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
    QWidget* next = nextHome();
    motion::fadeIn(next, kHandOverMs, motion::easeOut(), AppTheme::backdrop);
    async::spawn(nav->replace(next));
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
    const SplashLayout l = splashLayout(width(), height());
    paintRing(p, l, part(t, QEasingCurve::OutQuad, 0.40, 1.00));
    paintLogo(p, l, logo_, part(t, QEasingCurve::OutBack, 0.0, 0.42),
              std::clamp(part(t, QEasingCurve::OutQuad, 0.0, 0.22), 0.0, 1.0));
    paintTexts(p, l, part(t, QEasingCurve::OutCubic, 0.34, 0.70));
    paintDots(p, l, part(t, QEasingCurve::InOutQuad, 0.62, 0.95));
}
