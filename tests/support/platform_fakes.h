#pragma once

#include <QMap>
#include <QStringList>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace harness {

// Recording stand-ins for every platform facility.
class FakeSecureStore : public platform::SecureStore {
public:
    QMap<QString, QString> entries;
    bool failing = false;  // every call throws, like a missing secret service
    QStringList calls;
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;
};

class FakeUrlLauncher : public platform::UrlLauncher {
public:
    std::vector<QUrl> opened;
    bool answer = true;
    QCoro::Task<bool> open(QUrl url) override;
};

class FakeShare : public platform::Share {
public:
    QStringList texts;
    QStringList files;
    QCoro::Task<> shareText(QString text, QString subject) override;
    QCoro::Task<> shareFile(QString path, QString subject) override;
};

class FakeFilePicker : public platform::FilePicker {
public:
    QStringList nextFiles;
    std::optional<QString> nextImage;
    int lastImageWidth = 0;  // what the last pickImage asked for
    int lastImageQuality = 0;
    std::optional<std::string> imageError;  // pickImage throws Unavailable with it (a file that is no picture)
    std::optional<QString> nextSavePath;
    std::optional<std::string> filesError;  // pickFiles throws Unavailable with it (the picker could not open)
    QCoro::Task<QStringList> pickFiles(QString, QStringList, bool) override;
    QCoro::Task<std::optional<QString>> pickImage(int maxWidth, int quality) override;
    QCoro::Task<std::optional<QString>> pickSavePath(QString, QString) override;
};

class FakeClipboard : public platform::Clipboard {
public:
    QString value;
    QString htmlValue;
    void setText(const QString& text) override { value = text; }
    QString text() override { return value; }
    QString html() override { return htmlValue; }
};

class FakeDisplay : public platform::DisplayInfo {
public:
    QRect area{0, 0, 1920, 1040};
    bool failing = false;
    QRect primaryWorkArea() override;
};

class FakeWindowManager : public platform::WindowManager {
public:
    QStringList calls;
    bool maximizedState = false;
    bool failing = false;
    std::optional<platform::WindowOptions> options;
    std::function<QCoro::Task<>()> readyCallback;

    QCoro::Task<> ensureInitialized() override;
    QCoro::Task<> waitUntilReadyToShow(platform::WindowOptions options,
                                       std::function<QCoro::Task<>()> onReady) override;
    QCoro::Task<bool> isMaximized() override;
    QCoro::Task<> maximize() override;
    QCoro::Task<> unmaximize() override;
    QCoro::Task<> minimize() override;
    QCoro::Task<> close() override;
    QCoro::Task<> show() override;
    QCoro::Task<> focus() override;
    QCoro::Task<> startDragging() override;

private:
    void record(const QString& call);
};

class FakePrinters : public platform::Printers {
public:
    struct Job {
        QString printer;  // the printer's url; "dialog" for the system dialog
        QString name;
        platform::PageFormat format;
    };
    std::vector<platform::PrinterInfo> installed;
    bool listFails = false;
    // Jobs are accepted until this many were sent; the next one is refused.
    int acceptJobs = 1000;
    bool dialogPrints = true;  // the user presses print in the system dialog
    std::vector<Job> jobs;     // every job offered, accepted or not
    int dialogs = 0;

    QCoro::Task<std::vector<platform::PrinterInfo>> list() override;
    QCoro::Task<bool> printDirect(platform::PrinterInfo printer, QString jobName,
                                  platform::PageFormat format, Paint paint) override;
    QCoro::Task<bool> printWithDialog(QString jobName, platform::PageFormat format,
                                      Paint paint) override;
};

class FakeAppVersion : public platform::AppVersion {
public:
    QString versionText = QStringLiteral("4.3.23");
    bool failing = false;
    QCoro::Task<QString> version() override;
    QCoro::Task<QString> buildNumber() override;
};

struct Fakes {
    std::shared_ptr<FakeSecureStore> secureStore;
    std::shared_ptr<FakeUrlLauncher> urlLauncher;
    std::shared_ptr<FakeShare> share;
    std::shared_ptr<FakeFilePicker> filePicker;
    std::shared_ptr<FakeClipboard> clipboard;
    std::shared_ptr<FakeDisplay> display;
    std::shared_ptr<FakeWindowManager> windowManager;
    std::shared_ptr<FakePrinters> printers;
    std::shared_ptr<FakeAppVersion> appVersion;
};

// Installs a fresh set of fakes as the platform facilities.
std::shared_ptr<Fakes> installFakes();

}  // namespace harness
