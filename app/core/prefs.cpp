/*
 * Keeps an in-memory JSON copy of the preferences, keyed by the store's key prefix plus the
 * caller's key, and writes through to a SafePrefsStore. Values the store keeps apart as large keys
 * are not held in memory: their full keys sit in large_, and their values are read from the store
 * on demand. Every write or removal bumps a per-key revision, so an asynchronous large read can
 * tell that it was overtaken. Reads before load() see only the values written since.
 */
#include "core/prefs.h"

#include "core/safe_prefs_store.h"

namespace {
// Shared store slot: install() replaces it, and store() fills it with a default store on first
// use.
std::shared_ptr<SafePrefsStore>& storeSlot() {
    static std::shared_ptr<SafePrefsStore> s;
    return s;
}
std::string fullKey(const QString& key) { return (SafePrefsStore::kKeyPrefix + key).toStdString(); }
}  // namespace

Prefs& Prefs::instance() {
    static Prefs prefs;
    return prefs;
}

void Prefs::install(std::shared_ptr<SafePrefsStore> store) {
    storeSlot() = std::move(store);
    // A new store drops the memory copy and the large-key set and marks Prefs unloaded, so the
    // next load() reads from the new store.
    instance().memory_ = Json::object();
    instance().large_.clear();
    instance().loaded_ = false;
    instance().touchAll();
}

// The counter only rises, so each touched key gets a value that no earlier revision had.
void Prefs::touch(const std::string& fullKey) { revisions_[fullKey] = ++revisionCounter_; }

void Prefs::touchAll() {
    revisions_.clear();
    // Forgetting the per-key revisions and raising the base changes every key's revision at once,
    // including keys never touched.
    revisionBase_ = ++revisionCounter_;
}

quint64 Prefs::revision(const QString& key) const {
    const auto it = revisions_.find(fullKey(key));
    return it == revisions_.end() ? revisionBase_ : it->second;
}

SafePrefsStore* Prefs::store() {
    if (!storeSlot()) storeSlot() = std::make_shared<SafePrefsStore>();
    return storeSlot().get();
}

QCoro::Task<> Prefs::load() {
    if (loaded_) co_return;
    Json all = co_await store()->getAll();
    // A second load() can start while the first is pending; whichever finishes later sees loaded_
    // set and leaves memory alone.
    if (!loaded_) {
        // Writes made while the load was pending win over what the file held.
        for (auto it = memory_.begin(); it != memory_.end(); ++it) all[it.key()] = it.value();
        large_.clear();
        // Only prefixed large keys join large_; a key written during the load stays in memory
        // instead, since it was copied into all above.
        for (const std::string& key : store()->largeKeys()) {
            if (key.rfind(SafePrefsStore::kKeyPrefix.toStdString(), 0) == 0 && !memory_.contains(key)) large_.insert(key);
        }
        memory_ = std::move(all);
        loaded_ = true;
        touchAll();
    }
}

const Json* Prefs::find(const QString& key) const {
    auto it = memory_.find(fullKey(key));
    return it == memory_.end() ? nullptr : &*it;
}

std::optional<Json> Prefs::findLarge(const QString& key) const {
    const std::string k = fullKey(key);
    if (!large_.count(k)) return std::nullopt;
    // Prefs keeps no copy of a large value.
    return store()->readLargeNow(k);
}

template <typename T, typename F>
std::optional<T> Prefs::read(const QString& key, F convert) const {
    // Memory comes first, then large keys; a value of the wrong JSON type yields nullopt and does
    // not fall through.
    if (const Json* v = find(key)) return convert(*v);
    if (const auto v = findLarge(key)) return convert(*v);
    return std::nullopt;
}

bool Prefs::contains(const QString& key) const { return find(key) != nullptr || large_.count(fullKey(key)) != 0; }

std::optional<QString> Prefs::getString(const QString& key) const {
    return read<QString>(key, [](const Json& v) -> std::optional<QString> {
        if (!v.is_string()) return std::nullopt;
        return QString::fromStdString(v.get<std::string>());
    });
}

std::optional<bool> Prefs::getBool(const QString& key) const {
    return read<bool>(key, [](const Json& v) -> std::optional<bool> {
        if (!v.is_boolean()) return std::nullopt;
        return v.get<bool>();
    });
}

std::optional<qint64> Prefs::getInt(const QString& key) const {
    return read<qint64>(key, [](const Json& v) -> std::optional<qint64> {
        if (!v.is_number_integer()) return std::nullopt;
        return v.get<qint64>();
    });
}

std::optional<double> Prefs::getDouble(const QString& key) const {
    return read<double>(key, [](const Json& v) -> std::optional<double> {
        // Any number, integer or not, reads as a double; getInt takes integers only, so 2.5 gives
        // nullopt there.
        if (!v.is_number()) return std::nullopt;
        return v.get<double>();
    });
}

std::optional<QStringList> Prefs::getStringList(const QString& key) const {
    return read<QStringList>(key, [](const Json& v) -> std::optional<QStringList> {
        if (!v.is_array()) return std::nullopt;
        QStringList out;
        for (const auto& e : v) {
            // Non-string elements are skipped: ["a", 1, "b"] reads as {"a", "b"}.
            if (e.is_string()) out << QString::fromStdString(e.get<std::string>());
        }
        return out;
    });
}

QCoro::Task<std::optional<QString>> Prefs::getLargeString(QString key) {
    const std::string k = fullKey(key);
    if (!large_.count(k)) co_return getString(key);
    // The revision before the read; a set or remove of this key, or an install or load during the
    // await, makes it differ.
    const quint64 asked = revision(key);
    auto reading = store()->readLargeText(QString::fromStdString(k));
    std::optional<QString> value = co_await std::move(reading);
    // Changed while it was read: the memory copy is the value now.
    if (revision(key) != asked) co_return getString(key);
    co_return value;
}

QCoro::Task<bool> Prefs::set(QString type, QString key, Json value) {
    const std::string k = fullKey(key);
    // Dropping the large mark makes later reads use the new memory value, and memory changes
    // before the store write, so readers see it at once whatever the write returns.
    large_.erase(k);
    memory_[k] = value;
    touch(k);
    auto result = co_await store()->setValue(type, QString::fromStdString(k), std::move(value));
    co_return result;
}

QCoro::Task<bool> Prefs::setString(QString key, QString value) {
    return set(QStringLiteral("String"), std::move(key), Json(value.toStdString()));
}
QCoro::Task<bool> Prefs::setBool(QString key, bool value) {
    return set(QStringLiteral("Bool"), std::move(key), Json(value));
}
QCoro::Task<bool> Prefs::setInt(QString key, qint64 value) {
    return set(QStringLiteral("Int"), std::move(key), Json(static_cast<int64_t>(value)));
}
QCoro::Task<bool> Prefs::setDouble(QString key, double value) {
    return set(QStringLiteral("Double"), std::move(key), Json(value));
}
QCoro::Task<bool> Prefs::setStringList(QString key, QStringList value) {
    Json arr = Json::array();
    for (const auto& s : value) arr.push_back(s.toStdString());
    return set(QStringLiteral("StringList"), std::move(key), std::move(arr));
}

Prefs::Entry Prefs::Entry::string(QString key, const QString& value) {
    return Entry{std::move(key), Json(value.toStdString())};
}

Prefs::Entry Prefs::Entry::stringList(QString key, const QStringList& value) {
    Json arr = Json::array();
    for (const auto& s : value) arr.push_back(s.toStdString());
    return Entry{std::move(key), std::move(arr)};
}

// Updates memory and the revision for each entry first, then hands all full keys to the store in
// one setValues call.
QCoro::Task<bool> Prefs::setEntries(std::vector<Entry> entries) {
    std::vector<std::pair<QString, Json>> full;
    for (Entry& e : entries) {
        const std::string k = fullKey(e.key);
        large_.erase(k);
        memory_[k] = e.value;
        touch(k);
        full.emplace_back(QString::fromStdString(k), std::move(e.value));
    }
    auto result = co_await store()->setValues(std::move(full));
    co_return result;
}

QCoro::Task<bool> Prefs::removeEverywhere(QString key) {
    const std::string k = fullKey(key);
    large_.erase(k);
    memory_.erase(k);
    touch(k);
    auto result = co_await store()->removeEverywhere(QString::fromStdString(k));
    co_return result;
}

QCoro::Task<bool> Prefs::removeMany(std::vector<QString> keys) {
    std::vector<QString> full;
    for (const QString& key : keys) {
        const std::string k = fullKey(key);
        large_.erase(k);
        memory_.erase(k);
        touch(k);
        full.push_back(QString::fromStdString(k));
    }
    auto result = co_await store()->removeMany(std::move(full));
    co_return result;
}

QCoro::Task<bool> Prefs::remove(QString key) {
    const std::string k = fullKey(key);
    // Same order as in set: memory and revision first, then the store.
    large_.erase(k);
    memory_.erase(k);
    touch(k);
    auto result = co_await store()->remove(QString::fromStdString(k));
    co_return result;
}
