#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/json.h"

class QThreadPool;

// The preferences file: one JSON object, replaced whole on every change through a
// ".tmp" file renamed into place (the folder flushed after the rename), with the previous
// version kept as ".bak" and used when the main file is found damaged. The files are
// readable by the user only.
//
// A value of a large file that is itself large (an earlier version's catalogue) is not
// decoded at load: its text stays as the file holds it, is written back as it was, and is
// decoded on a worker only when asked for, so a start never builds it.
class SafePrefsStore {
public:
    // The fixed text put before every preference key in the file.
    static const QString kKeyPrefix;
    static const QString kFileName;

    // `path` is the main file; empty means the default file in the application-support folder.
    explicit SafePrefsStore(QString path = {});
    ~SafePrefsStore();
    SafePrefsStore(const SafePrefsStore&) = delete;
    SafePrefsStore& operator=(const SafePrefsStore&) = delete;

    // Values whose text is at least this long, in a file at least this long, are kept as text.
    static constexpr qsizetype kLargeValue = 256 * 1024;

    // Every entry whose key begins with the key prefix (full keys), large ones left out.
    QCoro::Task<Json> getAll();
    // The full keys of the large values kept as text (valid after getAll).
    std::vector<std::string> largeKeys() const;
    // A large text value decoded on a worker; nothing when the key holds no large value or
    // it is not a JSON text.
    QCoro::Task<std::optional<QString>> readLargeText(QString fullKey);
    // The same, decoded on the calling thread (a reader that cannot wait).
    std::optional<Json> readLargeNow(const std::string& fullKey) const;
    // The filter beyond the key prefix is not applied; the app never relies on it.
    QCoro::Task<Json> getAllWithParameters(const QString& prefix,
                                           std::optional<QStringList> allowList);
    // Sets an entry and writes the file; true when the write succeeded.
    QCoro::Task<bool> setValue(QString valueType, QString fullKey, Json value);
    // Sets several entries and writes the file once; true when the write succeeded.
    QCoro::Task<bool> setValues(std::vector<std::pair<QString, Json>> entries);
    // Removes an entry and writes the file; true when the write succeeded.
    QCoro::Task<bool> remove(QString fullKey);
    // Removes several entries and writes the file once; true when the write succeeded.
    QCoro::Task<bool> removeMany(std::vector<QString> fullKeys);
    // Removes an entry from the file and from its backup copy (a secret must not be left
    // in either); true when both writes succeeded.
    QCoro::Task<bool> removeEverywhere(QString fullKey);

    // Set when the last load had to recover; read by the start log line.
    static std::optional<QString> recoveryNote();
    static void clearRecoveryNoteForTest();

    QString path();

private:
    QCoro::Task<> load();
    QCoro::Task<bool> persist();
    void forget(const std::string& fullKey);

    // Where a large value's text lies in the file it was read from.
    struct LargeText {
        std::shared_ptr<const QByteArray> file;
        qsizetype from = 0;
        qsizetype size = 0;
        std::string_view text() const { return {file->constData() + from, static_cast<size_t>(size)}; }
    };

    QString path_;
    Json loaded_ = Json::object();
    std::map<std::string, LargeText> large_;
    bool loaded_flag_ = false;
    std::unique_ptr<QThreadPool> writer_;
};
