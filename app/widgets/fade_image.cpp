/*
 * Shows a network picture. It builds a cache key from the options, then either takes the picture
 * at once from the cache or starts a load, and paints the result fitted into the widget, with
 * optional rounded corners. Loading and error widgets lie over the whole area while they apply.
 * The first picture that arrives by loading can fade in over 480 ms, starting blurred and
 * sharpening as its opacity rises; cached pictures and later ones appear at once.
 */
#include "widgets/fade_image.h"

#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QUrl>
#include <QVariantAnimation>
#include <cmath>

#include "widgets/capped_network_image.h"

namespace {

// Places an image of its natural size in the box according to the fit, centred unless the
// alignment pins an edge. Example: Contain of 400x200 in a 100x100 box gives 100x50 at y 25.
QRectF fitted(ImageFit fit, QSizeF image, const QRectF& box, Qt::Alignment alignment) {
    QSizeF size = image;
    switch (fit) {
        case ImageFit::Fill:
            return box;
        case ImageFit::Contain:
            size = image.scaled(box.size(), Qt::KeepAspectRatio);
            break;
        case ImageFit::Cover:
            size = image.scaled(box.size(), Qt::KeepAspectRatioByExpanding);
            break;
        case ImageFit::ScaleDown:
            // ScaleDown only shrinks: an image smaller than the box keeps its natural size.
            if (image.width() > box.width() || image.height() > box.height())
                size = image.scaled(box.size(), Qt::KeepAspectRatio);
            break;
    }
    double x = box.left() + (box.width() - size.width()) / 2.0;
    double y = box.top() + (box.height() - size.height()) / 2.0;
    // Alignment flags override the centring on each axis; if Left and Right are both set, Right
    // wins because it is checked later.
    if (alignment & Qt::AlignLeft) x = box.left();
    if (alignment & Qt::AlignRight) x = box.right() - size.width();
    if (alignment & Qt::AlignTop) y = box.top();
    if (alignment & Qt::AlignBottom) y = box.bottom() - size.height();
    return QRectF(QPointF(x, y), size);
}

}  // namespace

FadeImage* FadeImage::network(const QString& url, Options options, QWidget* parent) {
    return new FadeImage(url, std::move(options), parent);
}

FadeImage::FadeImage(const QString& url, Options options, QWidget* parent)
    : QWidget(parent), url_(url), options_(std::move(options)) {
    setObjectName(QStringLiteral("fadeImage"));
    // Only a finite width or height fixes that dimension; with neither, the widget keeps its
    // normal size policy.
    if (options_.width && options_.height && std::isfinite(*options_.width) &&
        std::isfinite(*options_.height))
        setFixedSize(qRound(*options_.width), qRound(*options_.height));
    else if (options_.width && std::isfinite(*options_.width))
        setFixedWidth(qRound(*options_.width));
    else if (options_.height && std::isfinite(*options_.height))
        setFixedHeight(qRound(*options_.height));
    // The cap is fixed when the view is made; a later window size does not change it.
    if (!options_.full && !options_.cacheWidth)
        cap_ = CappedNetworkImage::capFor(options_.width, options_.height);
    start();
}

QSize FadeImage::sizeHint() const {
    // A missing dimension asks for 100 pixels.
    return QSize(options_.width ? qRound(*options_.width) : 100,
                 options_.height ? qRound(*options_.height) : 100);
}

void FadeImage::setUrl(const QString& url) {
    if (url == url_) return;
    url_ = url;
    // With gaplessPlayback, the old picture stays drawn until the new one arrives.
    if (!options_.gaplessPlayback) image_ = QImage();
    failed_ = false;
    start();
}

void FadeImage::start() {
    // Signals from a previous load are cut off, so a late result for the old url cannot replace
    // the new one.
    if (load_) load_->disconnect(this);
    load_ = nullptr;
    setOverlay(nullptr);
    const QUrl url(url_);
    // A blank or unparsable url fails at once, showing the error overlay and emitting failed.
    if (url_.trimmed().isEmpty() || !url.isValid()) {
        showError();
        return;
    }
    image_cache::Key key;
    key.url = url_;
    // For the key's mode, cacheWidth wins over full; otherwise the cap fixed at construction
    // applies.
    if (options_.cacheWidth) {
        key.mode = image_cache::Key::Mode::Width;
        key.size = *options_.cacheWidth;
    } else if (options_.full) {
        key.mode = image_cache::Key::Mode::Natural;
    } else {
        key.mode = image_cache::Key::Mode::Capped;
        key.size = cap_;
    }
    const QMap<QString, QString> headers = image_auth::headersFor(url, options_.headers);
    if (auto cached = image_cache::lookup(key)) {
        showImage(*cached, true);
        return;
    }
    // The loading overlay exists only while a network load is pending; a cache hit never builds
    // it.
    if (options_.loadingBuilder) setOverlay(options_.loadingBuilder());
    image_cache::Load* job = image_cache::load(key, headers);
    load_ = job;
    connect(job, &image_cache::Load::progress, this, &FadeImage::progress);
    connect(job, &image_cache::Load::finished, this, [this](const QImage& image) {
        load_ = nullptr;
        showImage(image, false);
    });
    connect(job, &image_cache::Load::failed, this, [this] {
        load_ = nullptr;
        showError();
    });
}

void FadeImage::showImage(const QImage& image, bool synchronous) {
    setOverlay(nullptr);
    image_ = image;
    failed_ = false;
    // synchronous_ is set only for a cached picture shown before any reveal has run.
    synchronous_ = synchronous && !revealed_;
    // The fade runs only for a loaded picture when reveal is on and no picture has been shown yet;
    // otherwise t_ jumps straight to 1.
    if (synchronous || !options_.reveal || revealed_) {
        t_ = 1.0;
    } else {
        // The reveal runs once per view; later pictures (a new url) just appear.
        revealed_ = true;
        t_ = 0.0;
        reveal_ = new QVariantAnimation(this);
        reveal_->setStartValue(0.0);
        reveal_->setEndValue(1.0);
        reveal_->setDuration(480);
        reveal_->setEasingCurve(QEasingCurve::OutCubic);
        connect(reveal_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            t_ = v.toDouble();
            update();
        });
        connect(reveal_, &QVariantAnimation::finished, this, [this] {
            t_ = 1.0;
            update();
        });
        // The animation deletes itself when it stops; its finished handler sets t_ to exactly 1.
        reveal_->start(QAbstractAnimation::DeleteWhenStopped);
    }
    revealed_ = true;
    update();
    Q_EMIT loaded();
}

void FadeImage::showError() {
    image_ = QImage();
    failed_ = true;
    setOverlay(options_.errorBuilder ? options_.errorBuilder() : nullptr);
    update();
    Q_EMIT failed();
}

void FadeImage::setOverlay(QWidget* widget) {
    // Any previous overlay is scheduled for deletion before the new one is parented and stretched
    // over the whole widget.
    if (overlay_) overlay_->deleteLater();
    overlay_ = widget;
    if (!widget) return;
    widget->setParent(this);
    widget->setGeometry(rect());
    widget->show();
}

void FadeImage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Keeps the overlay covering the widget as it resizes.
    if (overlay_) overlay_->setGeometry(rect());
}

// The blur falls linearly from 8 at t 0 to 0 at t 1; for example, t 0.75 gives 2.
double FadeImage::blurSigma() const { return t_ < 1.0 ? (1.0 - t_) * 8.0 : 0.0; }

void FadeImage::paintEvent(QPaintEvent*) {
    // Nothing is drawn without a picture or before the fade starts, so the overlay or the
    // background shows through.
    if (image_.isNull() || t_ <= 0.0) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (options_.radius > 0) {
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), options_.radius, options_.radius);
        p.setClipPath(clip);
    }
    p.setOpacity(t_);
    const QRectF target =
        fitted(options_.fit, QSizeF(image_.size()), QRectF(rect()), options_.alignment);
    const double sigma = blurSigma();
    // A sigma of 0.5 or less draws the picture sharp.
    if (sigma > 0.5) {
        // A blur of sigma s, drawn as the picture shrunk by about s / 2 and smoothly
        // enlarged again: cheap enough for every frame of the reveal.
        const double factor = 1.0 + sigma / 2.0;
        // Example: sigma 8 gives a factor of 5, so a 200x100 target is drawn from a 40x20 copy;
        // each side is kept at least 1 pixel.
        const QSize small(qMax(1, int(target.width() / factor)),
                          qMax(1, int(target.height() / factor)));
        p.drawImage(target, image_.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    } else {
        p.drawImage(target, image_);
    }
}
