/*
 * Test doubles for the platform facilities. Most fakes log what they were asked into public fields
 * that a test reads back. They answer from fields the test set beforehand, and they throw
 * platform::Unavailable instead when a failure flag or an error text is set. installFakes builds a
 * new instance of each fake and hands the same shared pointers to the Fakes bundle it returns and
 * to platform::install. Changing a field through the bundle therefore changes what the code under
 * test sees.
 */
#include "support/platform_fakes.h"

namespace harness {

QCoro::Task<std::optional<QString>> FakeSecureStore::read(QString key) {
    // The call is logged before the failure check, so even a failing store shows which keys were
    // attempted, in order.
    calls << QStringLiteral("read ") + key;
    if (failing) throw platform::Unavailable("no secret service");
    // A missing key answers nullopt rather than an empty string, so a caller can tell an absent
    // key from a stored empty value.
    if (!entries.contains(key)) co_return std::nullopt;
    co_return entries.value(key);
}

QCoro::Task<> FakeSecureStore::write(QString key, QString value) {
    calls << QStringLiteral("write ") + key;
    if (failing) throw platform::Unavailable("no secret service");
    // Overwrites any earlier value for the same key.
    entries[key] = value;
    co_return;
}

QCoro::Task<> FakeSecureStore::remove(QString key) {
    calls << QStringLiteral("remove ") + key;
    if (failing) throw platform::Unavailable("no secret service");
    // Removing a key that was never written does nothing, as QMap::remove allows.
    entries.remove(key);
    co_return;
}

QCoro::Task<bool> FakeUrlLauncher::open(QUrl url) {
    // Every URL is kept in order, even when answer is false, so a test can check both what was
    // attempted and how the caller handled a refusal.
    opened.push_back(url);
    co_return answer;
}

QCoro::Task<> FakeShare::shareText(QString text, QString) {
    texts << text;
    co_return;
}

QCoro::Task<> FakeShare::shareFile(QString path, QString) {
    files << path;
    co_return;
}

// Answers are returned as fresh values: this compiler may move out of a variable named in
// co_return, so the second call would answer empty.
QCoro::Task<QStringList> FakeFilePicker::pickFiles(QString, QStringList, bool) {
    // The error is checked before any answer, so a set filesError wins over nextFiles.
    if (filesError) throw platform::Unavailable(*filesError);
    co_return QStringList(nextFiles);
}
QCoro::Task<std::optional<QString>> FakeFilePicker::pickImage(int maxWidth, int quality) {
    // Width and quality are recorded before the error check, so a test can read them even after a
    // pickImage that throws.
    lastImageWidth = maxWidth;
    lastImageQuality = quality;
    if (imageError) throw platform::Unavailable(*imageError);
    co_return std::optional<QString>(nextImage);
}
QCoro::Task<std::optional<QString>> FakeFilePicker::pickSavePath(QString, QString) {
    co_return std::optional<QString>(nextSavePath);
}

QRect FakeDisplay::primaryWorkArea() {
    // primaryWorkArea is a plain call, not a coroutine, so failing throws straight to the caller.
    if (failing) throw platform::Unavailable("display query failed");
    return area;
}

// Every window call passes through here, logging its name before failing can throw. Each public
// method calls record first, so a failing manager throws before it changes maximizedState or emits
// a signal.
void FakeWindowManager::record(const QString& call) {
    calls << call;
    if (failing) throw platform::Unavailable("window is closing");
}

QCoro::Task<> FakeWindowManager::ensureInitialized() {
    record(QStringLiteral("ensureInitialized"));
    co_return;
}

QCoro::Task<> FakeWindowManager::waitUntilReadyToShow(platform::WindowOptions o,
                                                      std::function<QCoro::Task<>()> onReady) {
    record(QStringLiteral("waitUntilReadyToShow"));
    // The options and the callback are only stored; onReady is not run here, so a test calls
    // readyCallback itself when it wants the window to be ready.
    options = o;
    readyCallback = std::move(onReady);
    co_return;
}

QCoro::Task<bool> FakeWindowManager::isMaximized() {
    record(QStringLiteral("isMaximized"));
    co_return maximizedState;
}

QCoro::Task<> FakeWindowManager::maximize() {
    record(QStringLiteral("maximize"));
    // The state changes before the signal, so a slot that calls isMaximized sees the new value.
    maximizedState = true;
    Q_EMIT maximized();
    co_return;
}

QCoro::Task<> FakeWindowManager::unmaximize() {
    record(QStringLiteral("unmaximize"));
    maximizedState = false;
    Q_EMIT unmaximized();
    co_return;
}

QCoro::Task<> FakeWindowManager::minimize() {
    record(QStringLiteral("minimize"));
    co_return;
}
QCoro::Task<> FakeWindowManager::close() {
    record(QStringLiteral("close"));
    co_return;
}
QCoro::Task<> FakeWindowManager::show() {
    record(QStringLiteral("show"));
    co_return;
}
QCoro::Task<> FakeWindowManager::focus() {
    record(QStringLiteral("focus"));
    co_return;
}
QCoro::Task<> FakeWindowManager::startDragging() {
    record(QStringLiteral("startDragging"));
    co_return;
}

QCoro::Task<std::vector<platform::PrinterInfo>> FakePrinters::list() {
    if (listFails) throw platform::Unavailable("print system not running");
    co_return std::vector<platform::PrinterInfo>(installed);  // a copy: co_return moves
}

QCoro::Task<bool> FakePrinters::printDirect(platform::PrinterInfo printer, QString jobName,
                                            platform::PageFormat format, Paint) {
    // The job is recorded before the acceptance check, so jobs also holds refused jobs.
    jobs.push_back(Job{printer.url, jobName, format});
    // The count includes this job. With acceptJobs at 2, the first two calls answer true and the
    // third answers false.
    co_return int(jobs.size()) <= acceptJobs;
}

QCoro::Task<bool> FakePrinters::printWithDialog(QString jobName, platform::PageFormat format, Paint) {
    ++dialogs;
    // A job is recorded only when the dialog prints, under the printer name "dialog"; dialogs
    // counts every opening either way.
    if (dialogPrints) jobs.push_back(Job{QStringLiteral("dialog"), jobName, format});
    co_return dialogPrints;
}

QCoro::Task<QString> FakeAppVersion::version() {
    if (failing) throw platform::Unavailable("no version");
    co_return QString(versionText);
}

QCoro::Task<QString> FakeAppVersion::buildNumber() { co_return QStringLiteral("177"); }

std::shared_ptr<Fakes> installFakes() {
    // Each call makes brand-new fakes, so no field values carry over from an earlier installFakes.
    auto f = std::make_shared<Fakes>();
    f->secureStore = std::make_shared<FakeSecureStore>();
    f->urlLauncher = std::make_shared<FakeUrlLauncher>();
    f->share = std::make_shared<FakeShare>();
    f->filePicker = std::make_shared<FakeFilePicker>();
    f->clipboard = std::make_shared<FakeClipboard>();
    f->display = std::make_shared<FakeDisplay>();
    f->windowManager = std::make_shared<FakeWindowManager>();
    f->printers = std::make_shared<FakePrinters>();
    f->appVersion = std::make_shared<FakeAppVersion>();
    platform::Facilities facilities;
    facilities.secureStore = f->secureStore;
    facilities.urlLauncher = f->urlLauncher;
    facilities.share = f->share;
    facilities.filePicker = f->filePicker;
    facilities.clipboard = f->clipboard;
    facilities.display = f->display;
    facilities.windowManager = f->windowManager;
    facilities.printers = f->printers;
    facilities.appVersion = f->appVersion;
    // facilities shares ownership with f, so the test's handles and the installed facilities are
    // the same objects.
    platform::install(std::move(facilities));
    return f;
}

}  // namespace harness
