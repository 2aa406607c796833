#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/plugin_loader.h"
#include "platform/platform.h"

class QDialog;
class QPainter;
class QWidget;

// Facilities whose libraries serve one screen each live in small plugin libraries beside the
// app module: the charts (Qt Charts), the camera (Qt Multimedia frames decoded with ZXing),
// the voice recorder (Qt Multimedia), the printers and the print dialog (Qt's print support),
// direct printing (CUPS) and the barcode encoder (zint, for labels and the store's QR code).
// A plugin is loaded the first time a screen asks for it, so none of these libraries is loaded
// at start-up, and the program starts where one is missing; only the screen that needs it says
// so.
//
// A plugin library exports one C function, `kavrel_plugin_facility`, that gives its facility
// object (alive as long as the process). The interfaces below are all a plugin knows of the
// module: it never calls into the module, which exports nothing but its entry points.
namespace desktop_plugins {

// Names of the plugin libraries (file names without prefix and suffix).
inline constexpr const char* kCharts = "kavrel_charts";
inline constexpr const char* kCamera = "kavrel_camera";
inline constexpr const char* kAudio = "kavrel_audio";
inline constexpr const char* kPrint = "kavrel_print";
inline constexpr const char* kPrintSupport = "kavrel_printers";
inline constexpr const char* kBarcodes = "kavrel_barcodes";
// Not for one screen but not for the first frame either: the vector drawings (Qt's SVG module),
// the animations (rlottie) and the secure credential store (QtKeychain) load with their first use,
// so a start does not load them before its first frame.
inline constexpr const char* kSvg = "kavrel_svg";
inline constexpr const char* kLottie = "kavrel_lottie";
inline constexpr const char* kKeychain = "kavrel_keychain";  // gives a platform::SecureStore

// Bars made of two stacked sets, every bar in one set or the other; no legend, no axes drawn,
// no margins, no background. Bars run left to right whatever the reading direction.
struct StackedBars {
    std::vector<double> lower;
    std::vector<double> upper;
    QColor lowerColor;
    QColor upperColor;
    double barWidth = 0.8;  // share of a bar's slot
    double top = 1;         // the value at the top of the chart
    int height = 0;         // fixed height in pixels
    QString objectName;
};

class Charts {
public:
    virtual ~Charts() = default;
    virtual QWidget* stackedBars(const StackedBars& bars) = 0;
};

struct DecodedCode {
    QString text;
    QString format;  // "EAN-13", "UPC-A", "Code128", …
};

// The frames of one camera. `onFailed` gets "noCamera" or "cameraError: …".
class CameraFeed {
public:
    virtual ~CameraFeed() = default;
    virtual void start(std::function<void(const QImage&)> onFrame,
                       std::function<void(const QString&)> onFailed) = 0;
    virtual void stop() = 0;
    virtual bool hasTorch() const = 0;
    virtual void setTorch(bool on) = 0;
    virtual bool torchOn() const = 0;
};

class Camera {
public:
    virtual ~Camera() = default;
    // The back camera, or the default one.
    virtual std::unique_ptr<CameraFeed> openCamera() = 0;
    // Every symbology, also turned; frames larger than maxSide are scaled down first.
    virtual std::vector<DecodedCode> decode(const QImage& image, int maxSide) = 0;
};

enum class SymbolKind { Ean13, Ean8, UpcA, Code128, Qr };

// A symbol as the rectangles of its dark bars or modules, in the symbol's own units, quiet
// zones included; linear codes without their human-readable line.
struct EncodedSymbol {
    double width = 0;
    double height = 0;
    std::vector<QRectF> dark;
};

class Barcodes {
public:
    virtual ~Barcodes() = default;
    // None when the encoder refuses the data. Codes with a check digit take it or compute it;
    // a QR code is encoded with error correction level Q in the smallest version that holds it.
    virtual std::optional<EncodedSymbol> encode(SymbolKind kind, const QByteArray& data) = 0;
};

// A vector drawing (an icon, a flag) painted into a rectangle.
class Svg {
public:
    virtual ~Svg() = default;
    // False when the file (or resource) is not a drawing it can read; nothing is painted then.
    virtual bool render(const QString& path, QPainter& painter, const QRectF& target) = 0;
};

// One parsed animation; its frames are drawn into 32-bit premultiplied pixels.
class LottieAnimation {
public:
    virtual ~LottieAnimation() = default;
    virtual size_t totalFrames() const = 0;
    virtual double frameRate() const = 0;
    virtual double duration() const = 0;  // seconds
    // The frame over the whole of `target` (QImage::Format_ARGB32_Premultiplied).
    virtual void render(size_t frame, QImage& target) = 0;
};

class Lottie {
public:
    virtual ~Lottie() = default;
    // Nothing when the text is not an animation it can read; `key` names it in the library's cache.
    virtual std::shared_ptr<LottieAnimation> load(const QByteArray& json, const QString& key) = 0;
};

class Audio {
public:
    virtual ~Audio() = default;
    virtual std::unique_ptr<platform::AudioRecorder> recorder() = 0;
};

class Print {
public:
    virtual ~Print() = default;
    // Sends the drawing as one job to the named print-system queue; false when the queue is
    // missing, stopped, does not take jobs or refuses this one.
    virtual bool submit(const QString& printer, const QString& jobName, const platform::PageFormat& format,
                        const platform::Printers::Paint& paint) = 0;
};

// A job waiting on the print dialog: print() draws it on the printer the dialog set up.
class PrintDialogJob {
public:
    virtual ~PrintDialogJob() = default;
    // The dialog, a child of the parent given, deleted by whoever opened it; the printer it
    // prints on lives as long as the dialog, even after the job is gone.
    virtual QDialog* dialog() = 0;
    virtual bool print(const platform::Printers::Paint& paint) = 0;
};

class PrintSupport {
public:
    virtual ~PrintSupport() = default;
    virtual std::vector<platform::PrinterInfo> list() = 0;
    // Draws the job on the named printer with Qt's own print engine; false when the printer is
    // missing, stopped or the job failed.
    virtual bool printDirect(const QString& printer, const QString& jobName, const platform::PageFormat& format,
                             const platform::Printers::Paint& paint) = 0;
    virtual std::unique_ptr<PrintDialogJob> dialogJob(QWidget* parent, const QString& jobName,
                                                      const platform::PageFormat& format) = 0;
};

using plugins::directory;
using plugins::load;
using plugins::resetForTest;
using plugins::whyMissing;
template <class Facility>
Facility* get(const char* name) {
    return static_cast<Facility*>(load(name));
}

}  // namespace desktop_plugins
