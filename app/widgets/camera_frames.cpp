/*
 * Supplies camera frames and turns them into barcode detections. camera_frames::create returns the
 * test factory's source when one is set, and otherwise a source backed by the camera plugin, which
 * opens its feed on the first start and forwards frames and failures as signals.
 * CameraBarcodeReader owns a source and re-emits each frame as a preview. It coalesces frames so
 * that only the newest one waiting is decoded on the next event-loop turn, and it records failures
 * in failed_ and errorName_ before re-emitting them.
 */
#include "widgets/camera_frames.h"

#include <QPointer>
#include <QTimer>

#include "platform/desktop_plugins.h"
#include "ui/barcode_decoder.h"

namespace {

// The computer's camera, through the camera plugin (Qt Multimedia), loaded when the scanner
// first opens. Without the plugin the scanner says the camera cannot be used, and why.
class PluginFrameSource final : public FrameSource {
public:
    void start() override {
        // The feed is opened once and reused across later stop and start calls.
        if (!feed_) {
            auto* camera = desktop_plugins::get<desktop_plugins::Camera>(desktop_plugins::kCamera);
            if (!camera) {
                failLater(QStringLiteral("cameraUnavailable: ") + desktop_plugins::whyMissing(desktop_plugins::kCamera));
                return;
            }
            feed_ = camera->openCamera();
        }
        // The feed's callbacks may run after this source is destroyed, and the QPointer turns them
        // into no-ops then.
        QPointer<PluginFrameSource> self(this);
        feed_->start(
            [self](const QImage& image) {
                if (self) Q_EMIT self->frame(image);
            },
            [self](const QString& name) {
                if (self) Q_EMIT self->failed(name);
            });
    }

    void stop() override {
        if (feed_) feed_->stop();
    }

    // Reports false until a feed has been opened.
    bool hasTorch() const override { return feed_ && feed_->hasTorch(); }

    void setTorch(bool on) override {
        if (feed_) feed_->setTorch(on);
    }

    bool torchOn() const override { return feed_ && feed_->torchOn(); }

private:
    // Reported after start() returns, so the screen has connected to the signal.
    void failLater(const QString& name) {
        QPointer<PluginFrameSource> self(this);
        // Using this object as the timer's context drops the call if the source is destroyed
        // first.
        QTimer::singleShot(0, this, [self, name] {
            if (self) Q_EMIT self->failed(name);
        });
    }

    std::unique_ptr<desktop_plugins::CameraFeed> feed_;
};

camera_frames::Factory& factory() {
    static camera_frames::Factory f;
    return f;
}

}  // namespace

namespace camera_frames {

std::unique_ptr<FrameSource> create() {
    // A non-empty test factory takes precedence over the camera.
    if (factory()) return factory()();
    return std::make_unique<PluginFrameSource>();
}

void setFactoryForTest(Factory f) { factory() = std::move(f); }

}  // namespace camera_frames

CameraBarcodeReader::CameraBarcodeReader(std::unique_ptr<FrameSource> source, QObject* parent)
    : QObject(parent), source_(std::move(source)) {
    connect(source_.get(), &FrameSource::frame, this, &CameraBarcodeReader::onFrame);
    connect(source_.get(), &FrameSource::failed, this, [this](const QString& name) {
        failed_ = true;
        errorName_ = name;
        Q_EMIT cameraFailed(name);
    });
}

CameraBarcodeReader::~CameraBarcodeReader() {
    if (source_) source_->stop();
}

void CameraBarcodeReader::start() { source_->start(); }

void CameraBarcodeReader::stop() { source_->stop(); }

void CameraBarcodeReader::onFrame(const QImage& image) {
    Q_EMIT preview(image);
    pending_ = image;
    // A decode is already queued, and this newer frame simply replaces pending_, so the queued
    // decode will read it instead.
    if (scheduled_) return;
    scheduled_ = true;
    QTimer::singleShot(0, this, &CameraBarcodeReader::decodePending);
}

void CameraBarcodeReader::decodePending() {
    scheduled_ = false;
    // Taking the frame out empties pending_, so a later frame starts a fresh cycle.
    const QImage image = std::exchange(pending_, QImage());
    QStringList codes;
    for (const auto& d : barcode_decoder::decode(image)) codes << d.text;
    // A frame with no barcodes emits nothing.
    if (!codes.isEmpty()) Q_EMIT detected(codes);
}
