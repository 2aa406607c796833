/*
 * Plays the app's Lottie assets through the desktop plugin. loadAsset parses each asset once and
 * shares the result. A Mascot works out its frame from accumulated play time on a timer and
 * renders a new image only when the frame changes. Showing starts a run, hiding adds the run's
 * time to playedMs_, so playback pauses off screen. MascotIntroLoop hosts one Mascot and, when the
 * one-shot intro completes or cannot load, swaps in a looping player for the loop asset.
 */
#include "widgets/mascot.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QPainter>
#include <QTimerEvent>
#include <QVBoxLayout>
#include <cmath>

#include "platform/desktop_plugins.h"

namespace {

qint64 nowMs() {
    // One monotonic clock shared by every player, started on first use. Only differences between
    // readings matter.
    static QElapsedTimer clock;
    if (!clock.isValid()) clock.start();
    return clock.elapsed();
}

// Parsed files are shared by every player of the same asset. A file that does not load
// gives an empty square.
std::shared_ptr<desktop_plugins::LottieAnimation> loadAsset(const QString& asset) {
    // Keyed by the asset string as passed. Failed loads are stored as null too, so they are
    // neither retried nor warned about again.
    static QHash<QString, std::shared_ptr<desktop_plugins::LottieAnimation>> cache;
    if (auto it = cache.constFind(asset); it != cache.constEnd()) return *it;
    QString path = asset;
    // Names without a leading ':' are read from the Qt resources under ":/".
    if (!path.startsWith(QLatin1Char(':'))) path = QStringLiteral(":/") + asset;
    std::shared_ptr<desktop_plugins::LottieAnimation> animation;
    QFile file(path);
    // The animations' library loads with the first animation shown.
    auto* lottie = desktop_plugins::get<desktop_plugins::Lottie>(desktop_plugins::kLottie);
    // With no plugin or an unreadable file the animation stays null, and the player paints
    // nothing.
    if (lottie && file.open(QIODevice::ReadOnly)) animation = lottie->load(file.readAll(), asset);
    if (!animation) qWarning("mascot: cannot load %s", qPrintable(asset));
    cache.insert(asset, animation);
    return animation;
}

}  // namespace

Mascot::Mascot(const QString& asset, int size, bool repeat, QWidget* parent)
    : QWidget(parent), asset_(asset), size_(size), repeat_(repeat), animation_(loadAsset(asset)) {
    setObjectName(QStringLiteral("mascot"));
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

Mascot::~Mascot() = default;

int Mascot::totalFrames() const { return animation_ ? int(animation_->totalFrames()) : 0; }

int Mascot::durationMs() const {
    return animation_ ? int(std::lround(animation_->duration() * 1000.0)) : 0;
}

void Mascot::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A missing file, a finished one-shot or an already running timer starts nothing. A finished
    // one-shot that is shown again therefore stays on its last frame.
    if (!animation_ || finished_ || timerId_) return;
    runStartMs_ = nowMs();
    const double fps = animation_->frameRate() > 0 ? animation_->frameRate() : 30.0;
    // One tick per frame, at least 10 ms apart. A file without a positive frame rate ticks as 30
    // fps (33 ms).
    timerId_ = startTimer(qMax(10, int(1000.0 / fps)), Qt::PreciseTimer);
}

void Mascot::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Off screen nothing is drawn: the clock stops and picks up where it was.
    if (timerId_) {
        killTimer(timerId_);
        timerId_ = 0;
    }
    // Only a running run adds its time. Hiding twice adds nothing more.
    if (runStartMs_ >= 0) playedMs_ += nowMs() - runStartMs_;
    runStartMs_ = -1;
}

void Mascot::timerEvent(QTimerEvent* event) {
    if (event->timerId() == timerId_) tick();
}

void Mascot::tick() {
    if (!animation_) return;
    const int total = totalFrames();
    if (total <= 0) return;
    const qint64 elapsed = playedMs_ + (runStartMs_ >= 0 ? nowMs() - runStartMs_ : 0);
    // Example: 1500 ms played at 30 fps gives frame 45.
    const qint64 frame = qint64(std::floor(elapsed * animation_->frameRate() / 1000.0));
    if (repeat_) {
        // Looping wraps the count: frame 45 of 40 shows frame 5.
        frame_ = int(frame % total);
    } else if (frame >= total - 1) {
        frame_ = total - 1;
        finished_ = true;
        killTimer(timerId_);
        timerId_ = 0;
        update();
        Q_EMIT completed();
        return;
    } else {
        frame_ = int(frame);
    }
    // Ticks that land on the already rendered frame cost no repaint.
    if (frame_ != renderedFrame_) update();
}

void Mascot::paintEvent(QPaintEvent*) {
    if (!animation_) return;
    const double dpr = devicePixelRatioF();
    // The image is sized in device pixels. A 170 mascot at ratio 1.5 needs 255.
    const int side = qMax(1, int(std::ceil(size_ * dpr)));
    // A change of pixel ratio reallocates the image. Resetting renderedFrame_ forces the frame to
    // be rendered into it.
    if (frameImage_.width() != side) {
        frameImage_ = QImage(side, side, QImage::Format_ARGB32_Premultiplied);
        renderedFrame_ = -1;
    }
    if (renderedFrame_ != frame_) {
        frameImage_.fill(Qt::transparent);
        animation_->render(size_t(frame_), frameImage_);
        renderedFrame_ = frame_;
        // With the ratio set, the image draws at size_ logical pixels from the origin.
        frameImage_.setDevicePixelRatio(dpr);
    }
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QPointF(0, 0), frameImage_);
}

// ---------------------------------------------------------------------------------------------

MascotIntroLoop::MascotIntroLoop(const QString& intro, const QString& loop, int size,
                                 QWidget* parent)
    : QWidget(parent), loop_(loop), size_(size) {
    setObjectName(QStringLiteral("mascotIntroLoop"));
    setFixedSize(size, size);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    // The intro plays once (repeat false). Its completed signal moves on to the loop.
    player_ = new Mascot(intro, size, false);
    box->addWidget(player_);
    connect(player_, &Mascot::completed, this, &MascotIntroLoop::startLoop);
    // An intro that cannot play goes straight to the loop.
    if (!player_->isLoaded())
        QMetaObject::invokeMethod(this, &MascotIntroLoop::startLoop, Qt::QueuedConnection);
}

void MascotIntroLoop::startLoop() {
    // completed and the queued call for a failed intro could both arrive. Only the first one
    // switches.
    if (looping_) return;
    looping_ = true;
    auto* next = new Mascot(loop_, size_, true);
    // The loop player takes the intro's place in the layout. The old player is deleted later
    // because startLoop can run inside that player's own completed emission.
    layout()->replaceWidget(player_, next);
    player_->deleteLater();
    player_ = next;
    // A widget added to a parent that is already shown stays hidden until shown. Showing it also
    // starts its timer.
    player_->show();
    Q_EMIT loopStarted();
}

MascotHello::MascotHello(int size, QWidget* parent)
    : MascotIntroLoop(QStringLiteral("assets/mascot/mascot_hello_intro.json"),
                      QStringLiteral("assets/mascot/mascot_hello_loop.json"), size, parent) {}

MascotSplash::MascotSplash(QWidget* parent)
    : MascotIntroLoop(QStringLiteral("assets/mascot/mascot_splash.json"),
                      QStringLiteral("assets/mascot/mascot_hello_loop.json"), 170, parent) {}
