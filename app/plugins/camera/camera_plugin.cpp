// The camera: frames from Qt Multimedia, barcodes in them read by ZXing. Only the camera
// scanner uses either, so both are loaded when it first opens.
#include <QCamera>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPointer>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoSink>

#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include "platform/desktop_plugins.h"

namespace {

class QtCameraFeed final : public desktop_plugins::CameraFeed {
public:
    void start(std::function<void(const QImage&)> onFrame, std::function<void(const QString&)> onFailed) override {
        onFrame_ = std::move(onFrame);
        onFailed_ = std::move(onFailed);
        const QCameraDevice device = pickDevice();
        if (device.isNull()) {
            // Reported after start() returns, as the camera's own errors are.
            auto failed = onFailed_;
            QTimer::singleShot(0, &sink_, [failed] { failed(QStringLiteral("noCamera")); });
            return;
        }
        if (!camera_) {
            camera_ = std::make_unique<QCamera>(device);
            session_.setCamera(camera_.get());
            session_.setVideoSink(&sink_);
            QObject::connect(&sink_, &QVideoSink::videoFrameChanged, &sink_, [this](const QVideoFrame& f) {
                const QImage image = f.toImage();
                if (!image.isNull() && onFrame_) onFrame_(image);
            });
            QObject::connect(camera_.get(), &QCamera::errorOccurred, &sink_, [this](QCamera::Error e, const QString& text) {
                if (e == QCamera::NoError || !onFailed_) return;
                onFailed_(text.isEmpty() ? QStringLiteral("cameraError") : QStringLiteral("cameraError: ") + text);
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
    static QCameraDevice pickDevice() {
        const QList<QCameraDevice> all = QMediaDevices::videoInputs();
        for (const QCameraDevice& d : all) {
            if (d.position() == QCameraDevice::BackFace) return d;
        }
        return QMediaDevices::defaultVideoInput();
    }

    std::function<void(const QImage&)> onFrame_;
    std::function<void(const QString&)> onFailed_;
    // Declared before the camera so that it outlives it: its connections go first.
    QVideoSink sink_;
    QMediaCaptureSession session_;
    std::unique_ptr<QCamera> camera_;
};

class QtCamera final : public desktop_plugins::Camera {
public:
    std::unique_ptr<desktop_plugins::CameraFeed> openCamera() override { return std::make_unique<QtCameraFeed>(); }

    std::vector<desktop_plugins::DecodedCode> decode(const QImage& image, int maxSide) override {
        if (image.isNull()) return {};
        QImage gray = image;
        if (maxSide > 0 && (gray.width() > maxSide || gray.height() > maxSide))
            gray = gray.scaled(maxSide, maxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        gray = gray.convertToFormat(QImage::Format_Grayscale8);

        ZXing::DecodeHints hints;
        hints.setFormats(ZXing::BarcodeFormat::Any);
        hints.setTryHarder(true);
        hints.setTryRotate(true);
        // One code per frame is all a scan uses; asking for more also trips an assertion of the
        // library when one linear code is found on several rows of a large frame.
        hints.setMaxNumberOfSymbols(1);
        const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum,
                                    static_cast<int>(gray.bytesPerLine()));
        std::vector<desktop_plugins::DecodedCode> out;
        for (const ZXing::Result& r : ZXing::ReadBarcodes(view, hints)) {
            if (!r.isValid()) continue;
            out.push_back({QString::fromStdString(r.text()), QString::fromStdString(ZXing::ToString(r.format()))});
        }
        return out;
    }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) void* kavrel_plugin_facility() {
    static QtCamera camera;
    return static_cast<desktop_plugins::Camera*>(&camera);
}
