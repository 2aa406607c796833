#pragma once

#include <QImage>
#include <QMap>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QVariantAnimation;

// How a picture fills its box.
enum class ImageFit { Contain, Cover, Fill, ScaleDown };

struct FadeImageOptions {
    std::optional<double> width;  // layout size in logical pixels
    std::optional<double> height;
    ImageFit fit = ImageFit::Contain;
    Qt::Alignment alignment = Qt::AlignCenter;
    QMap<QString, QString> headers;            // "Authorization" reaches only the store API
    std::optional<int> cacheWidth;             // decode width in physical pixels
    bool full = false;                         // natural size (pictures the user may zoom)
    bool gaplessPlayback = false;              // keep the old picture while a new url loads
    bool reveal = true;                        // fade and un-blur the first frame
    double radius = 0;                         // clip to rounded corners
    std::function<QWidget*()> errorBuilder;    // shown in place of a failed picture
    std::function<QWidget*()> loadingBuilder;  // shown while loading
};

// A picture from the network, decoded at a capped size and revealed with a short fade and
// un-blur. A picture already in the cache appears at once.
class FadeImage : public QWidget {
    Q_OBJECT
public:
    using Options = FadeImageOptions;

    static FadeImage* network(const QString& url, Options options = {}, QWidget* parent = nullptr);

    QString url() const { return url_; }
    void setUrl(const QString& url);
    int cap() const { return cap_; }
    bool isLoaded() const { return !image_.isNull(); }
    bool hasFailed() const { return failed_; }
    // True when the picture came from the cache when the view was made.
    bool wasSynchronous() const { return synchronous_; }
    // 0..1 of the reveal; 1 when shown without one.
    double revealProgress() const { return t_; }
    QImage image() const { return image_; }
    // The sharpness the reveal draws with now: the blur sigma (0 once revealed).
    double blurSigma() const;

    QSize sizeHint() const override;

Q_SIGNALS:
    void loaded();
    void failed();
    void progress(qint64 received, qint64 total);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    FadeImage(const QString& url, Options options, QWidget* parent);
    void start();
    void showImage(const QImage& image, bool synchronous);
    void showError();
    void setOverlay(QWidget* widget);

    QString url_;
    Options options_;
    int cap_ = 0;
    QImage image_;
    bool failed_ = false;
    bool synchronous_ = false;
    bool revealed_ = false;
    double t_ = 1.0;
    QPointer<QObject> load_;
    QPointer<QWidget> overlay_;
    QVariantAnimation* reveal_ = nullptr;
};
