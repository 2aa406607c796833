#include "widgets/window_title_bar.h"

#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include "core/api_client.h"
#include "core/api_client_notifier.h"
#include "core/async.h"
#include "ui/resource_image.h"
#include "ui/theme.h"
#include "platform/platform.h"

namespace {

constexpr int kWindowTitleBarHeight = 32;
const QColor kUnfocused = QColor::fromRgba(0x73000000);
const QColor kCloseRed = QColor::fromRgb(0xC4, 0x2B, 0x1C);

// Every window-manager call may fail (the window may be closing): failures are ignored.
template <typename F>
void windowCall(F&& f) {
    async::run([f = std::forward<F>(f)]() -> QCoro::Task<> {
        try {
            co_await f(platform::windowManager());
        } catch (...) {
        }
    });
}

// Drawn once per opacity: the bar asks again at every change of focus.
QPixmap roundedLogo(double opacity) {
    static QHash<int, QPixmap> kept;
    const int key = qRound(opacity * 100);
    if (auto it = kept.constFind(key); it != kept.constEnd()) return *it;
    QPixmap out(16, 16);
    out.fill(Qt::transparent);
    // A small copy: the full logo takes milliseconds to decode before the first frame.
    const QImage src = resource_image::read(QStringLiteral(":/assets/logo-64.png"));
    if (!src.isNull()) {
        QPainter p(&out);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(0, 0, 16, 16), 3, 3);
        p.setClipPath(clip);
        p.setOpacity(opacity);
        p.drawImage(QRect(0, 0, 16, 16),
                    src.scaled(16, 16, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
    }
    kept.insert(key, out);
    return out;
}

QString colorCss(const QColor& c) { return QStringLiteral("color: %1;").arg(AppTheme::css(c)); }

}  // namespace

WindowTitleBar::WindowTitleBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("windowTitleBar"));
    setFixedHeight(kWindowTitleBarHeight);
    setAttribute(Qt::WA_StyledBackground, false);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addSpacing(14);  // at the start, whichever side the layout direction puts it

    logo_ = new QLabel;
    logo_->setFixedSize(16, 16);
    product_ = new QLabel(QStringLiteral("كافريل"));
    product_->setObjectName(QStringLiteral("titleProduct"));
    product_->setFont(AppTheme::font(12, 600));
    separator_ = new QLabel(QStringLiteral("  ·  "));
    separator_->setFont(AppTheme::font(12));
    store_ = new QLabel;
    store_->setObjectName(QStringLiteral("titleStore"));
    store_->setFont(AppTheme::font(12));
    store_->setTextFormat(Qt::PlainText);
    store_->setMinimumWidth(0);
    store_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    for (QLabel* l : {logo_, product_, separator_, store_}) {
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    row->addWidget(logo_);
    row->addSpacing(10);
    row->addWidget(product_);
    row->addWidget(separator_);
    row->addWidget(store_, 1);

    minimize_ = new CaptionButton(CaptionButton::Glyph::Minimize, false);
    minimize_->setObjectName(QStringLiteral("captionMinimize"));
    minimize_->setAccessibleName(QStringLiteral("تصغير"));
    maximize_ = new CaptionButton(CaptionButton::Glyph::Maximize, false);
    maximize_->setObjectName(QStringLiteral("captionMaximize"));
    close_ = new CaptionButton(CaptionButton::Glyph::Close, true);
    close_->setObjectName(QStringLiteral("captionClose"));
    close_->setAccessibleName(QStringLiteral("إغلاق"));
    row->addWidget(minimize_);
    row->addWidget(maximize_);
    row->addWidget(close_);

    connect(minimize_, &CaptionButton::clicked, this,
            [] { windowCall([](platform::WindowManager& wm) { return wm.minimize(); }); });
    connect(maximize_, &CaptionButton::clicked, this, [this] { toggleMaximize(); });
    connect(close_, &CaptionButton::clicked, this,
            [] { windowCall([](platform::WindowManager& wm) { return wm.close(); }); });

    // Signing out forgets the store: the bar stops naming it, whatever screen comes next. The
    // session's names are cleared right after the signal, so the bar reads them a turn later.
    connect(&ApiClient::notifier(), &ApiClientNotifier::sessionCleared, this, &WindowTitleBar::refresh,
            Qt::QueuedConnection);

    followWindowManager();
    applyState();
}

void WindowTitleBar::followWindowManager() {
    auto wm = platform::get().windowManager;
    if (!wm) return;
    connect(wm.get(), &platform::WindowManager::maximized, this, [this] {
        maximized_ = true;
        applyState();
    });
    connect(wm.get(), &platform::WindowManager::unmaximized, this, [this] {
        maximized_ = false;
        applyState();
    });
    connect(wm.get(), &platform::WindowManager::focused, this, [this] {
        focused_ = true;
        applyState();
    });
    connect(wm.get(), &platform::WindowManager::unfocused, this, [this] {
        focused_ = false;
        applyState();
    });
    // The window may start maximised: ask once.
    QPointer<WindowTitleBar> self(this);
    async::run([self, wm]() -> QCoro::Task<> {
        bool max = false;
        try {
            max = co_await wm->isMaximized();
        } catch (...) {
            max = false;
        }
        if (!self) co_return;
        self->maximized_ = max;
        self->applyState();
    });
}

QColor WindowTitleBar::foreground() const { return focused_ ? AppTheme::ink : kUnfocused; }

void WindowTitleBar::refresh() { applyState(); }

void WindowTitleBar::applyState() {
    const QColor fg = foreground();
    if (fg != styledFor_) {
        // A style sheet restyles its label: set only when the focus changed the colour (the bar
        // is refreshed several times before the first frame).
        styledFor_ = fg;
        logo_->setPixmap(roundedLogo(focused_ ? 1.0 : 0.55));
        product_->setStyleSheet(colorCss(fg));
        QColor sep = fg;
        sep.setAlphaF(fg.alphaF() * 0.40f);
        separator_->setStyleSheet(colorCss(sep));
        QColor storeColor = fg;
        storeColor.setAlphaF(fg.alphaF() * 0.62f);
        store_->setStyleSheet(colorCss(storeColor));
    }

    const QString name = ApiClient::storeName.value_or(QString()).trimmed();
    separator_->setVisible(!name.isEmpty());
    store_->setVisible(!name.isEmpty());
    // Fitting an Arabic name shapes all of it: done again only when the name or the room changed
    // (the bar is refreshed several times before the first frame).
    const int room = qMax(0, store_->width());
    if (name != shownName_ || room != shownRoom_) {
        shownName_ = name;
        shownRoom_ = room;
        store_->setText(room > 0 ? store_->fontMetrics().elidedText(name, Qt::ElideRight, room) : name);
        store_->setToolTip(QString());
    }

    maximize_->setGlyph(maximized_ ? CaptionButton::Glyph::Restore : CaptionButton::Glyph::Maximize);
    maximize_->setAccessibleName(maximized_ ? QStringLiteral("استعادة") : QStringLiteral("تكبير"));
    for (CaptionButton* b : {minimize_, maximize_, close_}) b->setForeground(fg);
    update();
}

void WindowTitleBar::showEvent(QShowEvent*) { applyState(); }

void WindowTitleBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), AppTheme::backdrop);
}

void WindowTitleBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        dragArmed_ = true;
        pressPos_ = event->position().toPoint();
    }
}

void WindowTitleBar::mouseMoveEvent(QMouseEvent* event) {
    if (!dragArmed_ || !(event->buttons() & Qt::LeftButton)) return;
    if ((event->position().toPoint() - pressPos_).manhattanLength() < 3) return;
    dragArmed_ = false;
    windowCall([](platform::WindowManager& wm) { return wm.startDragging(); });
}

void WindowTitleBar::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    dragArmed_ = false;
    toggleMaximize();
}

void WindowTitleBar::toggleMaximize() {
    // The flag follows the window's events, not this call.
    windowCall([](platform::WindowManager& wm) -> QCoro::Task<> {
        if (co_await wm.isMaximized()) co_await wm.unmaximize();
        else co_await wm.maximize();
    });
}

// ---------------------------------------------------------------------------

CaptionButton::CaptionButton(Glyph glyph, bool isClose, QWidget* parent)
    : QWidget(parent), glyph_(glyph), isClose_(isClose), foreground_(AppTheme::ink) {
    setFixedSize(46, kWindowTitleBarHeight);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::NoFocus);
}

void CaptionButton::setGlyph(Glyph glyph) {
    if (glyph_ == glyph) return;
    glyph_ = glyph;
    update();
}

void CaptionButton::setForeground(const QColor& color) {
    if (foreground_ == color) return;
    foreground_ = color;
    update();
}

QColor CaptionButton::background() const {
    if (isClose_ && (hovered_ || pressed_)) {
        QColor c = kCloseRed;
        if (pressed_) c.setAlphaF(0.9f);
        return c;
    }
    if (pressed_) return AppTheme::pressedOverlay;
    if (hovered_) return AppTheme::hoverOverlay;
    return Qt::transparent;
}

QColor CaptionButton::glyphColor() const {
    if (isClose_ && (hovered_ || pressed_)) return Qt::white;
    return foreground_;
}

void CaptionButton::paintGlyph(QPainter& p, Glyph glyph, const QColor& color, double s) {
    p.save();
    QPen pen(color, 1.0);
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // Only the close glyph is anti-aliased; the others stay crisp pixel lines.
    p.setRenderHint(QPainter::Antialiasing, glyph == Glyph::Close);
    switch (glyph) {
        case Glyph::Minimize:
            p.drawLine(QPointF(0, s / 2 + 0.5), QPointF(s, s / 2 + 0.5));
            break;
        case Glyph::Maximize:
            p.drawRoundedRect(QRectF(QPointF(0.5, 0.5), QPointF(s - 0.5, s - 0.5)), 1, 1);
            break;
        case Glyph::Restore: {
            p.drawRoundedRect(QRectF(QPointF(0.5, 2.5), QPointF(s - 2.5, s - 0.5)), 1, 1);
            QPainterPath path;
            path.moveTo(2.5, 0.5);
            path.lineTo(s - 0.5, 0.5);
            path.lineTo(s - 0.5, s - 2.5);
            p.drawPath(path);
            break;
        }
        case Glyph::Close:
            p.drawLine(QPointF(0, 0), QPointF(s, s));
            p.drawLine(QPointF(s, 0), QPointF(0, s));
            break;
    }
    p.restore();
}

void CaptionButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), background());
    // Glyph coordinates run left to right whatever the layout direction.
    p.translate((width() - 10) / 2.0, (height() - 10) / 2.0);
    paintGlyph(p, glyph_, glyphColor(), 10);
}

void CaptionButton::enterEvent(QEnterEvent*) {
    hovered_ = true;
    update();
}

void CaptionButton::leaveEvent(QEvent*) {
    hovered_ = false;
    pressed_ = false;
    update();
}

void CaptionButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    pressed_ = true;
    update();
}

void CaptionButton::mouseMoveEvent(QMouseEvent* event) {
    // Sliding off the button cancels the press at once.
    if (pressed_ && !rect().contains(event->position().toPoint())) {
        pressed_ = false;
        hovered_ = false;
        update();
    }
}

void CaptionButton::mouseReleaseEvent(QMouseEvent* event) {
    const bool wasPressed = pressed_;
    pressed_ = false;
    update();
    if (wasPressed && event->button() == Qt::LeftButton &&
        rect().contains(event->position().toPoint())) {
        Q_EMIT clicked();
    }
}
