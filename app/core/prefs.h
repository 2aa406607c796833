#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/json.h"

class SafePrefsStore;

// The key-value preferences: loaded once per process, read from memory, every change
// written through to the preferences file at once. Keys are given without the prefix.
class Prefs {
public:
    static Prefs& instance();
    // Installs the storage behind the preferences; the memory copy starts empty again.
    static void install(std::shared_ptr<SafePrefsStore> store);
    static SafePrefsStore* store();

    // Loads every entry once; every caller awaits the same load.
    QCoro::Task<> load();
    bool isLoaded() const { return loaded_; }

    // A large value of a large file is not in memory: it is decoded when read (the getters
    // below do it on the calling thread; getLargeString on a worker).
    bool contains(const QString& key) const;
    std::optional<QString> getString(const QString& key) const;
    std::optional<bool> getBool(const QString& key) const;
    std::optional<qint64> getInt(const QString& key) const;
    std::optional<double> getDouble(const QString& key) const;
    std::optional<QStringList> getStringList(const QString& key) const;
    // A text value that may be large (an earlier version's catalogue), decoded off the
    // calling thread.
    QCoro::Task<std::optional<QString>> getLargeString(QString key);

    // A number that changes whenever the key's value may have changed (set, remove, load,
    // install), so a caller can keep a decoded copy of a large value and know when it is stale.
    quint64 revision(const QString& key) const;

    // Each changes the memory copy first, then writes the file; true when the write succeeded.
    QCoro::Task<bool> setString(QString key, QString value);
    QCoro::Task<bool> setBool(QString key, bool value);
    QCoro::Task<bool> setInt(QString key, qint64 value);
    QCoro::Task<bool> setDouble(QString key, double value);
    QCoro::Task<bool> setStringList(QString key, QStringList value);
    // Several entries in one write of the file: what belongs together is kept together or
    // not at all, never one without the other.
    struct Entry {
        QString key;
        Json value;
        static Entry string(QString key, const QString& value);
        static Entry stringList(QString key, const QStringList& value);
    };
    QCoro::Task<bool> setEntries(std::vector<Entry> entries);
    QCoro::Task<bool> remove(QString key);
    // Several keys removed in one write of the file.
    QCoro::Task<bool> removeMany(std::vector<QString> keys);
    // Removes the key from the file and from its backup copy: for secrets moved elsewhere.
    QCoro::Task<bool> removeEverywhere(QString key);

private:
    QCoro::Task<bool> set(QString type, QString key, Json value);
    const Json* find(const QString& key) const;
    // The value of a key held only in the file, decoded now.
    std::optional<Json> findLarge(const QString& key) const;
    template <typename T, typename F>
    std::optional<T> read(const QString& key, F convert) const;

    void touch(const std::string& fullKey);
    void touchAll();

    Json memory_ = Json::object();
    // Full keys of the large values left in the file.
    std::set<std::string> large_;
    bool loaded_ = false;
    // Revisions: per key after its last change, else the one of the last load or install.
    std::unordered_map<std::string, quint64> revisions_;
    quint64 revisionBase_ = 0;
    quint64 revisionCounter_ = 0;
};
