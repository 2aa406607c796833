#include "core/safe_prefs_store.h"

#include <QCoroFuture>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <filesystem>
#include <variant>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include "core/first_frame.h"
#include "core/paths.h"

const QString SafePrefsStore::kKeyPrefix = QStringLiteral("kavrel.");
const QString SafePrefsStore::kFileName = QStringLiteral("shared_preferences.json");

namespace {

std::optional<QString>& noteSlot() {
    static std::optional<QString> note;
    return note;
}

struct Missing {};
struct Failed {
    QString error;
};
using ParseResult = std::variant<Missing, Json, Failed>;

// Reads one preferences file: nothing when it is absent or blank, the object when it
// holds one, else the reason it cannot be used.
ParseResult parseFile(const QString& path) {
    QFile f(path);
    if (!f.exists()) return Missing{};
    if (!f.open(QIODevice::ReadOnly)) return Failed{f.errorString()};
    const QByteArray bytes = f.readAll();
    if (bytes.trimmed().isEmpty()) return Missing{};
    try {
        Json j = json::parse(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
        if (!j.is_object()) return Failed{QStringLiteral("not a JSON object")};
        return j;
    } catch (const std::exception& e) {
        return Failed{QString::fromUtf8(e.what())};
    }
}

std::filesystem::path fsPath(const QString& p) {
#ifdef Q_OS_WIN
    return std::filesystem::path(p.toStdWString());
#else
    return std::filesystem::path(p.toStdString());
#endif
}

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// The renames are only durable once the folder that holds the names is on the disk too.
void syncFolder(const QString& dir) {
#ifndef Q_OS_WIN
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot open " + dir.toStdString());
    const int synced = ::fsync(fd);
    ::close(fd);
    if (synced != 0) throw std::runtime_error("folder fsync failed");
#else
    Q_UNUSED(dir);
#endif
}

// One write job: the snapshot goes to ".tmp", flushed to the disk, the main file
// becomes ".bak", ".tmp" becomes the main file and the folder is flushed. Every file is
// readable by the user only: the preferences hold the user's data.
bool writeSnapshot(const QString& path, const QByteArray& snapshot) {
    try {
        const QString dir = QFileInfo(path).absolutePath();
        if (!paths::ensurePrivateDir(dir)) throw std::runtime_error("cannot create " + dir.toStdString());
        const QString tmp = path + QStringLiteral(".tmp");
        {
            QFile f(tmp);
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                throw std::runtime_error(f.errorString().toStdString());
            f.setPermissions(kOwnerOnly);
            if (f.write(snapshot) != snapshot.size())
                throw std::runtime_error(f.errorString().toStdString());
            if (!f.flush()) throw std::runtime_error(f.errorString().toStdString());
#ifdef Q_OS_WIN
            _commit(f.handle());
#else
            if (::fsync(f.handle()) != 0) throw std::runtime_error("fsync failed");
#endif
            f.close();
        }
        const QString bak = path + QStringLiteral(".bak");
        if (QFileInfo::exists(path)) {
            std::filesystem::rename(fsPath(path), fsPath(bak));
            // A file written by an earlier version may be readable by others.
            QFile::setPermissions(bak, kOwnerOnly);
        }
        std::filesystem::rename(fsPath(tmp), fsPath(path));
        syncFolder(dir);
        return true;
    } catch (const std::exception& e) {
        qDebug().noquote() << "preferences save failed:" << e.what();
        return false;
    }
}

}  // namespace

SafePrefsStore::SafePrefsStore(QString path) : path_(std::move(path)), writer_(new QThreadPool) {
    // One worker keeps the jobs strictly in the order of the calls.
    writer_->setMaxThreadCount(1);
    writer_->setExpiryTimeout(-1);
}

SafePrefsStore::~SafePrefsStore() { writer_->waitForDone(); }

QString SafePrefsStore::path() {
    if (path_.isEmpty()) path_ = paths::join(paths::appSupportDir(), kFileName);
    return path_;
}

std::optional<QString> SafePrefsStore::recoveryNote() { return noteSlot(); }
void SafePrefsStore::clearRecoveryNoteForTest() { noteSlot().reset(); }

QCoro::Task<> SafePrefsStore::load() {
    if (loaded_flag_) co_return;
    loaded_flag_ = true;
    const QString file = path();

    std::optional<QString> note;
    bool mainMissing = false;
    const ParseResult main = parseFile(file);
    if (auto* obj = std::get_if<Json>(&main)) {
        loaded_ = *obj;
        co_return;
    }
    if (auto* failed = std::get_if<Failed>(&main)) {
        note = QString::fromUtf8("main: ") + failed->error;
        qDebug().noquote() << "preferences file damaged:" << file << failed->error;
        const QString aside =
            file + QString::fromUtf8(".corrupt-") + QString::number(QDateTime::currentMSecsSinceEpoch());
        std::error_code ec;
        std::filesystem::rename(fsPath(file), fsPath(aside), ec);
    } else {
        mainMissing = true;
    }

    // A write that was interrupted between its two renames leaves the newest state
    // only in ".tmp": prefer it to the older backup.
    if (mainMissing) {
        const ParseResult tmp = parseFile(file + QString::fromUtf8(".tmp"));
        if (auto* obj = std::get_if<Json>(&tmp)) {
            noteSlot() = QString::fromUtf8("main: missing → restored from .tmp");
            loaded_ = *obj;
            co_await first_frame::settle(persist());
            co_return;
        }
    }

    const ParseResult bak = parseFile(file + QString::fromUtf8(".bak"));
    if (auto* obj = std::get_if<Json>(&bak)) {
        noteSlot() = note.value_or(QString::fromUtf8("main: missing")) +
                     QString::fromUtf8(" → restored from .bak");
        loaded_ = *obj;
        co_await first_frame::settle(persist());
        co_return;
    }
    if (auto* failed = std::get_if<Failed>(&bak)) {
        note = note.value_or(QString()) + QString::fromUtf8(" · bak: ") + failed->error;
    }
    if (note) noteSlot() = note;
    loaded_ = Json::object();
}

QCoro::Task<bool> SafePrefsStore::persist() {
    // The file is written as it stands once the gate opens: held writes keep their order.
    co_await first_frame::passed();
    const std::string text = loaded_.dump(-1, ' ', false, Json::error_handler_t::replace);
    QByteArray snapshot(text.data(), static_cast<qsizetype>(text.size()));
    const QString file = path();
    QFuture<bool> job = QtConcurrent::run(writer_.get(), [file, snapshot] {
        return writeSnapshot(file, snapshot);
    });
    auto result = co_await job;
    co_return result;
}

QCoro::Task<Json> SafePrefsStore::getAll() {
    co_await load();
    Json out = Json::object();
    const std::string prefix = kKeyPrefix.toStdString();
    for (auto it = loaded_.begin(); it != loaded_.end(); ++it) {
        if (it.key().rfind(prefix, 0) == 0) out[it.key()] = it.value();
    }
    co_return out;
}

QCoro::Task<Json> SafePrefsStore::getAllWithParameters(const QString&, std::optional<QStringList>) {
    auto result = co_await getAll();
    co_return result;
}

QCoro::Task<bool> SafePrefsStore::setValue(QString, QString fullKey, Json value) {
    co_await load();
    loaded_[fullKey.toStdString()] = std::move(value);
    auto result = co_await persist();
    co_return result;
}

QCoro::Task<bool> SafePrefsStore::setValues(std::vector<std::pair<QString, Json>> entries) {
    co_await load();
    for (auto& [key, value] : entries) loaded_[key.toStdString()] = std::move(value);
    auto result = co_await persist();
    co_return result;
}

QCoro::Task<bool> SafePrefsStore::remove(QString fullKey) {
    co_await load();
    loaded_.erase(fullKey.toStdString());
    auto result = co_await persist();
    co_return result;
}

QCoro::Task<bool> SafePrefsStore::removeEverywhere(QString fullKey) {
    co_await load();
    loaded_.erase(fullKey.toStdString());
    // The first write leaves the value in the backup (the old main file); the second one
    // makes the backup a copy without it.
    const bool first = co_await persist();
    const bool second = co_await persist();
    co_return first && second;
}
