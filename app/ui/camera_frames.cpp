/*
 * Feeds camera frames to the barcode decoder. The default frame source opens the back-facing
 * camera, or else the default one. It turns each video frame into an image and reports failures by
 * name. Tests can swap in another source through the factory. CameraBarcodeReader passes every
 * frame on as a preview but decodes only the newest frame per event-loop pass, emitting the texts
 * it finds.
 */
#include "ui/camera_frames.h"

#include <QCamera>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPointer>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoSink>

#include "ui/barcode_decoder.h"

namespace {

class QtCameraFrameSource final : public FrameSource {
public:
    void start() override {
        // The device is chosen on every start. The camera and its connections are made on the
        // first start only, and later starts restart that same camera.
        const QCameraDevice device = pickDevice();
        if (device.isNull()) {
            failLater(QStringLiteral("noCamera"));
            return;
        }
        if (!camera_) {
            camera_ = std::make_unique<QCamera>(device);
            session_.setCamera(camera_.get());
            session_.setVideoSink(&sink_);
            connect(&sink_, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& f) {
                const QImage image = f.toImage();
                if (!image.isNull()) Q_EMIT frame(image);
            });
            connect(camera_.get(), &QCamera::errorOccurred, this, [this](QCamera::Error e, const QString& text) {
                if (e == QCamera::NoError) return;
                Q_EMIT failed(text.isEmpty() ? QStringLiteral("cameraError") : QStringLiteral("cameraError: ") + text);
            });
        }
        camera_->start();
    }

    void stop() override {
        if (camera_) camera_->stop();
    }

    bool hasTorch() const override { return camera_ && camera_->isTorchModeSupported(QCamera::TorchOn); }

    void setTorch(bool on) override {
        if (!hasTorch()) return;
        camera_->setTorchMode(on ? QCamera::TorchOn : QCamera::TorchOff);
    }

    bool torchOn() const override { return camera_ && camera_->torchMode() == QCamera::TorchOn; }

private:
    // Takes the first back-facing input, else the system default, which is null when there is no
    // camera; start then reports "noCamera".
    static QCameraDevice pickDevice() {
        const QList<QCameraDevice> all = QMediaDevices::videoInputs();
        for (const QCameraDevice& d : all) {
            if (d.position() == QCameraDevice::BackFace) return d;
        }
        return QMediaDevices::defaultVideoInput();
    }

    // Reported after start() returns, so the screen has connected to the signal.
    void failLater(const QString& name) {
        QPointer<QtCameraFrameSource> self(this);
        QTimer::singleShot(0, this, [self, name] {
            if (self) Q_EMIT self->failed(name);
        });
    }

    QMediaCaptureSession session_;
    QVideoSink sink_;
    std::unique_ptr<QCamera> camera_;
};

camera_frames::Factory& factory() {
    static camera_frames::Factory f;
    return f;
}

}  // namespace

namespace camera_frames {

std::unique_ptr<FrameSource> create() {
    // A factory set for tests replaces the Qt camera source.
    if (factory()) return factory()();
    return std::make_unique<QtCameraFrameSource>();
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

// Stops the source so the camera does not keep running after its reader goes.
CameraBarcodeReader::~CameraBarcodeReader() {
    if (source_) source_->stop();
}

void CameraBarcodeReader::start() { source_->start(); }

void CameraBarcodeReader::stop() { source_->stop(); }

// Frames that arrive before the queued decode runs overwrite pending_, so a burst of frames costs
// one decode, of the latest frame.
void CameraBarcodeReader::onFrame(const QImage& image) {
    Q_EMIT preview(image);
    pending_ = image;
    if (scheduled_) return;
    scheduled_ = true;
    QTimer::singleShot(0, this, &CameraBarcodeReader::decodePending);
}

void CameraBarcodeReader::decodePending() {
    scheduled_ = false;
    // The exchange empties pending_, so the image is not held after it is decoded.
    const QImage image = std::exchange(pending_, QImage());
    QStringList codes;
    for (const auto& d : barcode_decoder::decode(image)) codes << d.text;
    // A frame with no readable code emits nothing.
    if (!codes.isEmpty()) Q_EMIT detected(codes);
}
