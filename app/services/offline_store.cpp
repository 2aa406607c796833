#include "services/offline_store.h"

#include <QRandomGenerator>
#include <cstring>

#include "services/offline_store_internal.h"

// The store's named values (the open shift, the two-currency configuration), its clearing and
// the operations' references. The queue, the catalogue, the database, the salvage of damaged
// files and the move out of the preferences each have a file of their own beside this one.

using namespace offline_store::detail;

OfflineSaveError::OfflineSaveError() : LocalDataError(kMessage) {}

// ------------------------------------------------------------------ named values

namespace {

QCoro::Task<std::optional<Json>> guardedObject(QString key) {
    try {
        Db& d = *co_await ready();
        if (!owned(d)) co_return std::nullopt;
        const auto text = d.value(key);
        if (blank(text)) co_return std::nullopt;
        auto parsed = json::tryParse(s(*text));
        if (!parsed || !parsed->is_object()) co_return std::nullopt;
        co_return std::move(*parsed);
    } catch (const std::exception& e) {
        logFailure("reading a value", e);
    }
    co_return std::nullopt;
}

QCoro::Task<> storeObject(QString key, Json value) {
    try {
        Db& d = *co_await ready();
        SQLite::Transaction tx(d.raw(), SQLite::TransactionBehavior::IMMEDIATE);
        d.setValue(key, dumpText(value));
        stampOwner(d);
        tx.commit();
        scheduleCheckpoint();
    } catch (const std::exception& e) {
        logFailure("storing a value", e);
    }
}

}  // namespace

QCoro::Task<std::optional<Json>> OfflineStore::cachedSessionRaw() {
    auto session = co_await guardedObject(kSessionCache);
    co_return session;
}

QCoro::Task<> OfflineStore::cacheSession(std::optional<Json> session) {
    if (session) {
        co_await storeObject(kSessionCache, std::move(*session));
        co_return;
    }
    try {
        Db& d = *co_await ready();
        d.removeValue(kSessionCache);
    } catch (const std::exception& e) {
        logFailure("removing the cached shift", e);
    }
}

QCoro::Task<std::optional<Json>> OfflineStore::cachedFxRaw() {
    auto fx = co_await guardedObject(kFxConfig);
    co_return fx;
}

QCoro::Task<> OfflineStore::cacheFx(Json config) { co_await storeObject(kFxConfig, std::move(config)); }

// ------------------------------------------------------------------ clearing

QCoro::Task<> OfflineStore::clearAll(bool keepQueue) {
    if (!keepQueue) ++editCount();
    try {
        (void)co_await ready();
        if (!keepQueue) {
            std::vector<std::pair<QString, int64_t>> all;
            all.emplace_back(current(), INT64_MAX / 2);
            all.emplace_back(QString(), INT64_MAX / 2);
            auto lowering = ledgerLowerFirst(std::move(all));
            co_await std::move(lowering);
        }
        Db& d = *co_await ready();
        SQLite::Transaction tx(d.raw(), SQLite::TransactionBehavior::IMMEDIATE);
        // Data stamped for another store is that store's: it stays for its next sign-in.
        if (owned(d)) {
            clearCatalogRows(d);
            for (const QString& key : {kCatalogAt, kSessionCache, kOwner}) d.removeValue(key);
        }
        if (!keepQueue) {
            auto& del = d.st("DELETE FROM queue WHERE owner IN (?1, '')");
            del.bind(1, s(current()));
            del.exec();
        }
        tx.commit();
        scheduleCheckpoint();
        if (!keepQueue) setKnownQueueSizes(queueSizes(d.raw()));
    } catch (const std::exception& e) {
        logFailure("clearing the offline data", e);
        throw OfflineStoreError(OfflineStoreError::Kind::Write);
    }
}

// ------------------------------------------------------------------ references

namespace offline_store {
QString generateUuidV4() {
    // One read of the system's source for all sixteen bytes: each read is a system call.
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    quint8 b[16];
    std::memcpy(b, words, sizeof b);
    b[6] = (b[6] & 0x0F) | 0x40;
    b[8] = (b[8] & 0x3F) | 0x80;
    static constexpr char kHex[] = "0123456789abcdef";
    char text[36];
    int at = 0;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text[at++] = '-';
        text[at++] = kHex[b[i] >> 4];
        text[at++] = kHex[b[i] & 0x0F];
    }
    return QString::fromLatin1(text, 36);
}
}  // namespace offline_store
