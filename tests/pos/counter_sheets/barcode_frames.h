#pragma once

#include <QImage>
#include <QString>
#include <QTimer>

#include "widgets/camera_frames.h"

// Camera frames drawn for tests: a barcode that zint renders, placed on a white frame,
// optionally turned and softened the way a hand-held code looks to a camera.
namespace barcode_frames {

enum class Symbology { Ean13, UpcA, Ean8, Code128 };

struct Look {
    double angle = 0;  // degrees
    int blurPasses = 0;
};

QImage render(Symbology symbology, const QString& data, int scale = 2);
QImage frame(Symbology symbology, const QString& data, Look look = {});
QImage blankFrame();

}  // namespace barcode_frames

// A camera that shows what the test hands it.
class ScriptedFrames final : public FrameSource {
public:
    bool started = false;
    bool torch = false;
    bool torchAvailable = true;
    QString failOnStart;  // the error name to report on start, when not empty

    void start() override;
    void stop() override { started = false; }
    bool hasTorch() const override { return torchAvailable; }
    void setTorch(bool on) override { torch = on; }
    bool torchOn() const override { return torch; }

    void show(const QImage& image) { Q_EMIT frame(image); }
};
