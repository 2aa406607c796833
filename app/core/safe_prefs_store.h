#pragma once

#include <QCoroTask>
#include <QString>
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

    // Every entry whose key begins with the key prefix (full keys).
    QCoro::Task<Json> getAll();
    // The filter beyond the key prefix is not applied; the app never relies on it.
    QCoro::Task<Json> getAllWithParameters(const QString& prefix,
                                           std::optional<QStringList> allowList);
    // Sets an entry and writes the file; true when the write succeeded.
    QCoro::Task<bool> setValue(QString valueType, QString fullKey, Json value);
    // Sets several entries and writes the file once; true when the write succeeded.
    QCoro::Task<bool> setValues(std::vector<std::pair<QString, Json>> entries);
    // Removes an entry and writes the file; true when the write succeeded.
    QCoro::Task<bool> remove(QString fullKey);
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

    QString path_;
    Json loaded_ = Json::object();
    bool loaded_flag_ = false;
    std::unique_ptr<QThreadPool> writer_;
};
