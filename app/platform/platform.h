#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

class QPagedPaintDevice;

// One small interface per platform facility. The host registers the desktop
// implementations at start-up; tests install fakes that record their calls.
// Every failure is thrown as a platform::Unavailable or another std::exception.
namespace platform {

struct Unavailable : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class SecureStore {
public:
    virtual ~SecureStore() = default;
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    virtual QCoro::Task<> remove(QString key) = 0;
};

class UrlLauncher {
public:
    virtual ~UrlLauncher() = default;
    virtual QCoro::Task<bool> open(QUrl url) = 0;
};

class Share {
public:
    virtual ~Share() = default;
    virtual QCoro::Task<> shareText(QString text, QString subject) = 0;
    virtual QCoro::Task<> shareFile(QString path, QString subject) = 0;
};

class FilePicker {
public:
    virtual ~FilePicker() = default;
    // Empty list when the user cancels.
    virtual QCoro::Task<QStringList> pickFiles(QString title, QStringList nameFilters,
                                               bool multiple) = 0;
    // The path of a picked image, scaled to at most maxWidth pixels wide; none when cancelled.
    // 0 for either limit means none; with neither, the file comes as it was encoded. A
    // picture with transparency keeps it. A file that is not a picture throws Unavailable.
    virtual QCoro::Task<std::optional<QString>> pickImage(int maxWidth, int quality) = 0;
    // Where to save a file; none when cancelled.
    virtual QCoro::Task<std::optional<QString>> pickSavePath(QString title, QString suggestedName) = 0;
};

class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual void setText(const QString& text) = 0;
    virtual QString text() = 0;
    // The HTML the clipboard holds beside its text (a table copied from a web page or some
    // spreadsheets); empty when it holds none.
    virtual QString html() { return {}; }
};

class DisplayInfo {
public:
    virtual ~DisplayInfo() = default;
    // The primary display's work area, or its full size when it reports none.
    // Throws when the display cannot be queried.
    virtual QRect primaryWorkArea() = 0;
};

struct WindowOptions {
    QSize size{1280, 820};
    QSize minimumSize{900, 560};
    bool center = true;
    QString title;
    bool hideTitleBar = true;
};

// The frameless main window. Events arrive as signals.
class WindowManager : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual QCoro::Task<> ensureInitialized() = 0;
    // Applies the options and runs the callback once the window is ready to be shown.
    virtual QCoro::Task<> waitUntilReadyToShow(WindowOptions options,
                                               std::function<QCoro::Task<>()> onReady) = 0;
    virtual QCoro::Task<bool> isMaximized() = 0;
    virtual QCoro::Task<> maximize() = 0;
    virtual QCoro::Task<> unmaximize() = 0;
    virtual QCoro::Task<> minimize() = 0;
    virtual QCoro::Task<> close() = 0;
    virtual QCoro::Task<> show() = 0;
    virtual QCoro::Task<> focus() = 0;
    virtual QCoro::Task<> startDragging() = 0;

Q_SIGNALS:
    void maximized();
    void unmaximized();
    void focused();
    void unfocused();
};

// An installed printer as the print system lists it.
struct PrinterInfo {
    QString url;           // what identifies the printer to the print system
    QString name;          // shown to the user
    bool isDefault = false;
    bool available = true;  // neither stopped nor in error now
};

// A page in points (1/72 inch) with its margins. A height of 0 is unbounded: the page
// takes the height of its content.
struct PageFormat {
    double width = 0;
    double height = 0;
    double marginTop = 0;
    double marginBottom = 0;
    double marginLeft = 0;
    double marginRight = 0;
};

// The print system. Pages are drawn by `paint` on whatever device the job uses, so a
// printed job and a saved PDF come from one drawing; the device's page is the format's
// whole page and the drawing keeps the margins itself.
class Printers {
public:
    using Paint = std::function<void(QPagedPaintDevice&)>;
    virtual ~Printers() = default;
    virtual QCoro::Task<std::vector<PrinterInfo>> list() = 0;
    // Sends one job to the printer; false when the printer is missing, stopped or does
    // not take the job.
    virtual QCoro::Task<bool> printDirect(PrinterInfo printer, QString jobName, PageFormat format,
                                          Paint paint) = 0;
    // Opens the system print dialog without blocking; true when the user printed, false
    // when the dialog was cancelled.
    virtual QCoro::Task<bool> printWithDialog(QString jobName, PageFormat format, Paint paint) = 0;
};

class AudioRecorder {
public:
    virtual ~AudioRecorder() = default;
    virtual QCoro::Task<> start(QString path) = 0;
    // The path of the finished recording.
    virtual QCoro::Task<QString> stop() = 0;
    virtual bool isRecording() const = 0;
};

class Camera {
public:
    virtual ~Camera() = default;
    virtual QCoro::Task<std::optional<QString>> capturePhoto(int maxWidth, int quality) = 0;
};

class PictureSaver {
public:
    virtual ~PictureSaver() = default;
    // Saves an image to the user's pictures; gives the saved path.
    virtual QCoro::Task<QString> saveImage(QByteArray bytes, QString fileName) = 0;
};

class AppVersion {
public:
    virtual ~AppVersion() = default;
    virtual QCoro::Task<QString> version() = 0;      // "4.3.23"
    virtual QCoro::Task<QString> buildNumber() = 0;  // "177"
};

struct Facilities {
    std::shared_ptr<SecureStore> secureStore;
    std::shared_ptr<UrlLauncher> urlLauncher;
    std::shared_ptr<Share> share;
    std::shared_ptr<FilePicker> filePicker;
    std::shared_ptr<Clipboard> clipboard;
    std::shared_ptr<DisplayInfo> display;
    std::shared_ptr<WindowManager> windowManager;
    std::shared_ptr<Printers> printers;
    std::shared_ptr<AudioRecorder> audioRecorder;
    std::shared_ptr<Camera> camera;
    std::shared_ptr<PictureSaver> pictureSaver;
    std::shared_ptr<AppVersion> appVersion;
};

// Shows a short message to the user; the desktop share facility uses it after it
// copied a text. The app sets it to its snack once it runs.
void setNotice(std::function<void(const QString&)> notice);
void notice(const QString& text);

// The registered facilities. Every member is set once something is installed.
Facilities& get();
void install(Facilities facilities);

SecureStore& secureStore();
UrlLauncher& urlLauncher();
Share& share();
FilePicker& filePicker();
Clipboard& clipboard();
DisplayInfo& display();
WindowManager& windowManager();
Printers& printers();
AudioRecorder& audioRecorder();
Camera& camera();
PictureSaver& pictureSaver();
AppVersion& appVersion();

}  // namespace platform
