#include "platform/desktop_platform.h"

#include <QClipboard>
#include <QCoroSignal>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QImageReader>
#include <QImageWriter>
#include <QLocale>
#include <QMimeData>
#include <QPointer>
#include <QApplication>
#include <QPageSize>
#include <QPdfWriter>
#include <QScreen>
#include <QStandardPaths>
#include <QTreeView>
#include <QUuid>
#include <QWidget>
#include <QWindow>

#include "core/async.h"
#include "core/desktop_log.h"
#include "core/formatters.h"
#include "core/paths.h"
#include "platform/desktop_plugins.h"
#include "platform/platform.h"

namespace platform {

namespace {

const char* const kNoPrintSystem = "الطباعة المباشرة غير متاحة: نظام الطباعة (CUPS) غير مثبّت على هذا الجهاز";
const char* const kNoPrintSupport = "الطابعات غير متاحة: مكتبة الطباعة في Qt غير مثبّتة على هذا الجهاز";
const char* const kNoRecorder = "تسجيل الصوت غير متاح: مكتبة الوسائط غير مثبّتة على هذا الجهاز";

// The person's message; the loader's reason goes to the log, for support.
std::string missingText(const char* plugin, const char* message) {
    DesktopLog::write(QStringLiteral("plugin %1 missing: %2").arg(QLatin1String(plugin), desktop_plugins::whyMissing(plugin)));
    return message;
}

// The system's keychain, through its plugin (loaded with the first use: a start that reads no
// secret before its first frame does not load it before then). Without the plugin every call
// fails as an unavailable store does.
class KeychainSecureStore final : public SecureStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override {
        co_return co_await store().read(std::move(key));
    }
    QCoro::Task<> write(QString key, QString value) override {
        co_await store().write(std::move(key), std::move(value));
    }
    QCoro::Task<> remove(QString key) override { co_await store().remove(std::move(key)); }

private:
    static SecureStore& store() {
        if (auto* keychain = desktop_plugins::get<SecureStore>(desktop_plugins::kKeychain)) return *keychain;
        throw Unavailable(missingText(desktop_plugins::kKeychain, "the secure store's plugin cannot be loaded"));
    }
};

class DesktopUrlLauncher final : public UrlLauncher {
public:
    QCoro::Task<bool> open(QUrl url) override { co_return QDesktopServices::openUrl(url); }
};

class DesktopClipboard final : public Clipboard {
public:
    void setText(const QString& text) override { QGuiApplication::clipboard()->setText(text); }
    QString text() override { return QGuiApplication::clipboard()->text(); }
    QString html() override {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        return data && data->hasHtml() ? data->html() : QString();
    }
};

// Resumes the awaiting coroutine once, from the event loop, when the dialog reports its
// result or goes away. The reports are queued to the application object, which outlives
// any dialog, so a dialog deleted meanwhile cannot take them along.
class DialogClosed {
public:
    explicit DialogClosed(QDialog* dialog) : dialog_(dialog) {}
    bool await_ready() const noexcept { return dialog_.isNull(); }
    void await_suspend(std::coroutine_handle<> waiting) {
        auto state = state_;
        state->waiting = waiting;
        auto finish = [state](int result) {
            if (state->done) return;
            state->done = true;
            state->result = result;
            state->waiting.resume();
        };
        QObject::connect(dialog_, &QDialog::finished, qApp, finish, Qt::QueuedConnection);
        QObject::connect(dialog_, &QObject::destroyed, qApp,
                         [finish] { finish(QDialog::Rejected); }, Qt::QueuedConnection);
    }
    int await_resume() const noexcept { return state_->result; }

private:
    struct State {
        bool done = false;
        int result = QDialog::Rejected;
        std::coroutine_handle<> waiting;
    };
    QPointer<QDialog> dialog_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// Deletes the dialog (later) when the coroutine that opened it ends, however it ends.
struct DeleteLater {
    QPointer<QObject> object;
    ~DeleteLater() {
        if (object) object->deleteLater();
    }
};

// A window of its own over the main window, with the system's frame and title.
void asOwnWindow(QDialog* dialog) {
    dialog->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    dialog->setWindowModality(Qt::WindowModal);
}

// "6 بايت", "9.4 كيلوبايت", "12.8 ميغابايت": one decimal from a kibibyte up.
QString sizeText(qint64 bytes) {
    if (bytes < 1024) return QString::number(bytes) + QString::fromUtf8(" بايت");
    const char* const units[] = {"كيلوبايت", "ميغابايت", "غيغابايت", "تيرابايت"};
    double value = double(bytes) / 1024.0;
    int unit = 0;
    while (value >= 1024.0 && unit < 3) {
        value /= 1024.0;
        ++unit;
    }
    return QString::number(value, 'f', 1) + QStringLiteral(" ") + QString::fromUtf8(units[unit]);
}

// Where a dialog opens: the folder of its kind (pictures, documents), else the home folder,
// never the program's working folder.
QString startFolder(QStandardPaths::StandardLocation kind) {
    const QString folder = QStandardPaths::writableLocation(kind);
    return !folder.isEmpty() && QDir(folder).exists() ? folder : QDir::homePath();
}

// The file list as the program speaks: the size reads "9.43 KiB" left to right inside
// the right-to-left dialog (without the mark the number moved to the far side of its
// unit), and the kind of an entry is named in Arabic, which Qt's catalogue leaves out.
class FileListProxy final : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& index, int role) const override {
        QVariant value = QIdentityProxyModel::data(index, role);
        if (role != Qt::DisplayRole) return value;
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        // Sizes and dates in the program's own words and Latin digits: Qt's model writes them
        // in the system's language ("6 bytes", "Dec 2026 04:35:18 17").
        if (files && (index.column() == 1 || index.column() == 3)) {
            const QModelIndex source = mapToSource(index);
            if (index.column() == 1) return files->isDir(source) ? QString() : sizeText(files->size(source));
            const QDateTime at = files->lastModified(source);
            return at.isValid() ? Fmt::dateTime(at) : QString();
        }
        if (index.column() == 1 && value.typeId() == QMetaType::QString)
            return QString(QChar(0x200E)) + value.toString();
        if (index.column() == 2) {
            if (const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel())) {
                const QModelIndex source = mapToSource(index);
                if (files->isDir(source)) return QString::fromUtf8("مجلد");
                const QString suffix = files->fileInfo(source).suffix();
                return suffix.isEmpty() ? QString::fromUtf8("ملف")
                                        : QString::fromUtf8("ملف ") + QChar(0x2066) +
                                              suffix.toUpper() + QChar(0x2069);
            }
        }
        return value;
    }
};

// Qt's own file dialog (the same on every desktop, following the program's direction
// and language), large enough that the size and date columns are read whole.
QFileDialog* makeFileDialog(QWidget* parent, const QString& title, const QString& folder) {
    auto* dlg = new QFileDialog(parent, title, folder);
    dlg->setObjectName(QStringLiteral("fileDialog"));
    // The program's Arabic with Latin digits, whatever the system's language.
    dlg->setLocale(QLocale());
    dlg->setOption(QFileDialog::DontUseNativeDialog, true);
    asOwnWindow(dlg);
    dlg->setProxyModel(new FileListProxy(dlg));
    dlg->setViewMode(QFileDialog::Detail);
    QSize size(900, 560);
    if (parent) size = size.boundedTo(parent->size() - QSize(60, 60)).expandedTo(QSize(640, 420));
    dlg->resize(size);
    if (auto* list = dlg->findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = list->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int column = 1; column < header->count(); ++column)
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
    return dlg;
}

// Whether any pixel of the picture is less than fully opaque (an alpha channel alone says
// nothing: many opaque PNGs carry one).
bool hasTransparency(const QImage& image) {
    if (!image.hasAlphaChannel()) return false;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            if (qAlpha(line[x]) < 255) return true;
    }
    return false;
}

class DesktopFilePicker final : public FilePicker {
public:
    explicit DesktopFilePicker(QWidget* parent) : parent_(parent) {}

    QCoro::Task<QStringList> pickFiles(QString title, QStringList nameFilters,
                                       bool multiple) override {
        const bool pictures = pickingImage_;
        pickingImage_ = false;
        QPointer<QFileDialog> dlg =
            makeFileDialog(parent_, title, pictures ? startFolder(QStandardPaths::PicturesLocation) : QDir::homePath());
        const DeleteLater cleanup{dlg.data()};
        dlg->setFileMode(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        if (!nameFilters.isEmpty()) dlg->setNameFilters(nameFilters);
        const int result = co_await answerOf(dlg);
        if (!dlg || result != QDialog::Accepted) co_return QStringList{};
        co_return dlg->selectedFiles();
    }

    QCoro::Task<std::optional<QString>> pickImage(int maxWidth, int quality) override {
        const QStringList filters{QString::fromUtf8("الصور (*.png *.jpg *.jpeg *.webp *.bmp *.gif)")};
        pickingImage_ = true;
        const QStringList files = co_await pickFiles(QString::fromUtf8("اختر صورة"), filters, false);
        if (files.isEmpty()) co_return std::nullopt;
        const QString source = files.first();
        QImageReader reader(source);
        reader.setAutoTransform(true);
        const QSize size = reader.size();
        const bool scaled = maxWidth > 0 && size.isValid() && size.width() > maxWidth;
        if (scaled) reader.setScaledSize(QSize(maxWidth, size.height() * maxWidth / size.width()));
        const QImage image = reader.read();
        if (image.isNull()) throw Unavailable(reader.errorString().toStdString());
        // Always a copy of our own: callers may delete what they are handed.
        auto temp = [](const QString& suffix) {
            return paths::join(paths::tempDir(), QString::fromUtf8("kavrel_pick_%1.%2")
                                                     .arg(QUuid::createUuid().toString(QUuid::Id128), suffix));
        };
        // Neither a width nor a quality limit: the file itself, as it was encoded.
        if (!scaled && quality <= 0) {
            const QString suffix = QFileInfo(source).suffix().toLower();
            const QString out = temp(suffix.isEmpty() ? QStringLiteral("img") : suffix);
            if (!QFile::copy(source, out)) throw Unavailable("the picked picture could not be copied");
            co_return out;
        }
        // A picture with see-through parts stays PNG: JPEG has no transparency and would
        // fill it with black.
        if (hasTransparency(image)) {
            const QString out = temp(QStringLiteral("png"));
            QImageWriter writer(out, "png");
            if (!writer.write(image)) throw Unavailable(writer.errorString().toStdString());
            co_return out;
        }
        const QString out = temp(QStringLiteral("jpg"));
        QImageWriter writer(out, "jpg");
        if (quality > 0) writer.setQuality(quality);
        if (!writer.write(image)) throw Unavailable(writer.errorString().toStdString());
        co_return out;
    }

    QCoro::Task<std::optional<QString>> pickSavePath(QString title, QString suggestedName) override {
        // Titled in Arabic, in the Documents folder with the suggested name.
        const QString heading = title.isEmpty() ? QString::fromUtf8("حفظ الملف") : title;
        QPointer<QFileDialog> dlg = makeFileDialog(parent_, heading, startFolder(QStandardPaths::DocumentsLocation));
        const DeleteLater cleanup{dlg.data()};
        dlg->setAcceptMode(QFileDialog::AcceptSave);
        dlg->selectFile(suggestedName);
        const int result = co_await answerOf(dlg);
        if (!dlg || result != QDialog::Accepted || dlg->selectedFiles().isEmpty())
            co_return std::nullopt;
        co_return dlg->selectedFiles().first();
    }

private:
    QPointer<QWidget> parent_;
    bool pickingImage_ = false;  // the next pick opens among the pictures
};

class DesktopShare final : public Share {
public:
    explicit DesktopShare(std::shared_ptr<FilePicker> picker) : picker_(std::move(picker)) {}

    QCoro::Task<> shareText(QString text, QString subject) override {
        QGuiApplication::clipboard()->setText(text);
        notice(QString::fromUtf8("تم النسخ — الصقه حيث تريد مشاركته"));
        co_return;
    }

    QCoro::Task<> shareFile(QString path, QString subject) override {
        const QString name = QFileInfo(path).fileName();
        // The file's name is the suggestion; the dialog's title says what it does.
        const auto target = co_await picker_->pickSavePath(QString::fromUtf8("حفظ الملف"), name);
        if (!target) co_return;
        if (QFile::exists(*target)) QFile::remove(*target);
        if (!QFile::copy(path, *target)) throw Unavailable("could not save the file");
        notice(QString::fromUtf8("تم حفظ الملف"));
    }

private:
    std::shared_ptr<FilePicker> picker_;
};

class DesktopDisplay final : public DisplayInfo {
public:
    QRect primaryWorkArea() override {
        QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen) throw Unavailable("no primary display");
        const QRect area = screen->availableGeometry();
        return area.isEmpty() ? screen->geometry() : area;
    }
};

class DesktopWindowManager final : public WindowManager {
public:
    explicit DesktopWindowManager(QWidget* window) : window_(window) {
        if (window_) window_->installEventFilter(this);
    }

    void markReady() {
        ready_ = true;
        auto pending = std::move(pending_);
        pending_.clear();
        for (auto& cb : pending) async::spawn(cb());
    }

    QCoro::Task<> ensureInitialized() override {
        if (!window_) throw Unavailable("no main window");
        co_return;
    }

    QCoro::Task<> waitUntilReadyToShow(WindowOptions options,
                                       std::function<QCoro::Task<>()> onReady) override {
        if (!window_) throw Unavailable("no main window");
        if (options.hideTitleBar) window_->setWindowFlag(Qt::FramelessWindowHint, true);
        window_->setMinimumSize(options.minimumSize);
        // A screen smaller than the asked size gets a window that fits it: centred as
        // asked, a taller window would put its title bar and buttons above the screen.
        const QRect area = workArea();
        const QSize size = area.isEmpty() ? options.size : options.size.boundedTo(area.size());
        window_->resize(size);
        if (!options.title.isEmpty()) window_->setWindowTitle(options.title);
        if (options.center && !area.isEmpty()) {
            const QPoint centred = area.center() - QPoint(size.width() / 2, size.height() / 2);
            window_->move(qMax(area.left(), centred.x()), qMax(area.top(), centred.y()));
        }
        if (onReady) {
            if (ready_) async::spawn(onReady());
            else pending_.push_back(std::move(onReady));
        }
        co_return;
    }

    QCoro::Task<bool> isMaximized() override { co_return window_ && window_->isMaximized(); }
    QCoro::Task<> maximize() override {
        if (window_) {
            // Where no window manager maximises (a bare X server), the window still
            // covers the work area.
            const QRect area = workArea();
            if (!window_->isMaximized() && !area.isEmpty()) window_->setGeometry(area);
            window_->showMaximized();
        }
        co_return;
    }
    QCoro::Task<> unmaximize() override {
        if (window_) window_->showNormal();
        co_return;
    }
    QCoro::Task<> minimize() override {
        if (window_) window_->showMinimized();
        co_return;
    }
    QCoro::Task<> close() override {
        if (window_) window_->close();
        co_return;
    }
    QCoro::Task<> show() override {
        if (window_ && !window_->isVisible()) window_->show();
        co_return;
    }
    QCoro::Task<> focus() override {
        if (window_) {
            window_->raise();
            window_->activateWindow();
        }
        co_return;
    }
    QCoro::Task<> startDragging() override {
        if (window_ && window_->windowHandle()) window_->windowHandle()->startSystemMove();
        co_return;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_) {
            // A minimised window is neither: some window managers drop its maximised state
            // while it is minimised and give it back on restore, and the caption button would
            // otherwise offer to maximise a maximised window.
            if (event->type() == QEvent::WindowStateChange && !window_->isMinimized()) {
                const bool max = window_->isMaximized();
                if (max != wasMaximized_) {
                    wasMaximized_ = max;
                    if (max) Q_EMIT maximized();
                    else Q_EMIT unmaximized();
                }
            } else if (event->type() == QEvent::ActivationChange) {
                if (window_->isActiveWindow()) Q_EMIT focused();
                else Q_EMIT unfocused();
            }
        }
        return false;
    }

private:
    static QRect workArea() {
        QScreen* screen = QGuiApplication::primaryScreen();
        return screen ? screen->availableGeometry() : QRect();
    }

    QPointer<QWidget> window_;
    bool ready_ = false;
    bool wasMaximized_ = false;
    std::vector<std::function<QCoro::Task<>()>> pending_;
};

// Qt's print support is loaded with the first list of printers, dialog or print.
desktop_plugins::PrintSupport& printSupport() {
    auto* support = desktop_plugins::get<desktop_plugins::PrintSupport>(desktop_plugins::kPrintSupport);
    if (!support) throw Unavailable(missingText(desktop_plugins::kPrintSupport, kNoPrintSupport));
    return *support;
}

class DesktopPrinters final : public Printers {
public:
    explicit DesktopPrinters(QWidget* window) : window_(window) {}

    QCoro::Task<std::vector<PrinterInfo>> list() override { co_return printSupport().list(); }

    QCoro::Task<bool> printDirect(PrinterInfo printer, QString jobName, PageFormat format,
                                  Paint paint) override {
#if KAVREL_HAVE_CUPS
        // Through CUPS itself, so that a refused job is reported; CUPS is loaded with the first
        // print, and a computer without it is told so where it prints.
        auto* cups = desktop_plugins::get<desktop_plugins::Print>(desktop_plugins::kPrint);
        if (!cups) throw Unavailable(missingText(desktop_plugins::kPrint, kNoPrintSystem));
        co_return cups->submit(printer.url, jobName, format, paint);
#else
        co_return printSupport().printDirect(printer.url, jobName, format, paint);
#endif
    }

    QCoro::Task<bool> printWithDialog(QString jobName, PageFormat format, Paint paint) override {
        const std::unique_ptr<desktop_plugins::PrintDialogJob> job = printSupport().dialogJob(window_, jobName, format);
        QPointer<QDialog> dialog = job->dialog();
        const DeleteLater cleanup{dialog.data()};
        dialog->setObjectName(QStringLiteral("printDialog"));
        asOwnWindow(dialog);
        const int result = co_await answerOf(dialog);
        if (!dialog || result != QDialog::Accepted) co_return false;
        co_return job->print(paint);
    }

private:
    QPointer<QWidget> window_;
};

// Qt Multimedia is loaded with the first recording.
class DesktopAudioRecorder final : public AudioRecorder {
public:
    QCoro::Task<> start(QString path) override {
        if (!recorder_) {
            auto* audio = desktop_plugins::get<desktop_plugins::Audio>(desktop_plugins::kAudio);
            if (!audio) throw Unavailable(missingText(desktop_plugins::kAudio, kNoRecorder));
            recorder_ = audio->recorder();
        }
        co_await recorder_->start(path);
    }
    QCoro::Task<QString> stop() override {
        if (!recorder_) throw Unavailable("not recording");
        co_return co_await recorder_->stop();
    }
    bool isRecording() const override { return recorder_ && recorder_->isRecording(); }

private:
    std::unique_ptr<AudioRecorder> recorder_;
};

class DesktopCamera final : public Camera {
public:
    QCoro::Task<std::optional<QString>> capturePhoto(int, int) override {
        throw Unavailable("camera is not available on this device");
        co_return std::nullopt;
    }
};

class DesktopPictureSaver final : public PictureSaver {
public:
    QCoro::Task<QString> saveImage(QByteArray bytes, QString fileName) override {
        QString dir = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
        if (dir.isEmpty()) dir = QDir::homePath();
        QDir().mkpath(dir);
        const QString safeName = QFileInfo(fileName).fileName();
        const QString path = paths::join(dir, safeName.isEmpty() ? QString::fromUtf8("image.png")
                                                                 : safeName);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            throw Unavailable(f.errorString().toStdString());
        co_return path;
    }
};

class DesktopAppVersion final : public AppVersion {
public:
    QCoro::Task<QString> version() override {
        co_return QString::fromLatin1(KAVREL_APP_VERSION).section('+', 0, 0);
    }
    QCoro::Task<QString> buildNumber() override {
        co_return QString::fromLatin1(KAVREL_APP_VERSION).section('+', 1, 1);
    }
};

}  // namespace

QCoro::Task<int> answerOf(QDialog* dialog) {
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->open();
    co_return co_await DialogClosed(dialog);
}

std::function<void()> registerDesktop(QWidget* mainWindow) {
    Facilities f;
    auto picker = std::make_shared<DesktopFilePicker>(mainWindow);
    auto wm = std::make_shared<DesktopWindowManager>(mainWindow);
    f.secureStore = std::make_shared<KeychainSecureStore>();
    f.urlLauncher = std::make_shared<DesktopUrlLauncher>();
    f.share = std::make_shared<DesktopShare>(picker);
    f.filePicker = picker;
    f.clipboard = std::make_shared<DesktopClipboard>();
    f.display = std::make_shared<DesktopDisplay>();
    f.windowManager = wm;
    f.printers = std::make_shared<DesktopPrinters>(mainWindow);
    f.audioRecorder = std::make_shared<DesktopAudioRecorder>();
    f.camera = std::make_shared<DesktopCamera>();
    f.pictureSaver = std::make_shared<DesktopPictureSaver>();
    f.appVersion = std::make_shared<DesktopAppVersion>();
    install(std::move(f));
    std::weak_ptr<DesktopWindowManager> weak = wm;
    return [weak] {
        if (auto p = weak.lock()) p->markReady();
    };
}

}  // namespace platform
