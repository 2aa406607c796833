#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// Where the scanner's pictures come from: the computer's camera, or frames a test draws.
class FrameSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~FrameSource() override = default;

    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool hasTorch() const = 0;
    virtual void setTorch(bool on) = 0;
    virtual bool torchOn() const = 0;

Q_SIGNALS:
    void frame(const QImage& image);
    // The camera cannot be used; `errorName` names why ("noCamera", "cameraError: …").
    void failed(const QString& errorName);
};

namespace camera_frames {

using Factory = std::function<std::unique_ptr<FrameSource>()>;

// The back (default) camera through Qt Multimedia, unless a test replaced the factory.
std::unique_ptr<FrameSource> create();
// An empty factory restores the camera.
void setFactoryForTest(Factory factory);

}  // namespace camera_frames

// Decodes the frames of a source, the newest first: frames that arrive while one is being
// decoded replace each other, so a slow decode never builds a backlog.
class CameraBarcodeReader : public QObject {
    Q_OBJECT
public:
    explicit CameraBarcodeReader(std::unique_ptr<FrameSource> source, QObject* parent = nullptr);
    ~CameraBarcodeReader() override;

    FrameSource& source() { return *source_; }
    void start();
    void stop();
    bool failed() const { return failed_; }
    QString errorName() const { return errorName_; }

Q_SIGNALS:
    // The codes of one frame that held at least one barcode, in the order found.
    void detected(const QStringList& codes);
    void cameraFailed(const QString& errorName);
    // The frame being shown, for the live picture.
    void preview(const QImage& image);

private:
    void onFrame(const QImage& image);
    void decodePending();

    std::unique_ptr<FrameSource> source_;
    QImage pending_;
    bool scheduled_ = false;
    bool failed_ = false;
    QString errorName_;
};
