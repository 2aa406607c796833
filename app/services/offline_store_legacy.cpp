#include "services/offline_store_internal.h"

#include <QCoroFuture>
#include <QCryptographicHash>
#include <QPromise>

#include "core/desktop_log.h"
#include "core/prefs.h"

// ------------------------------------------------------------------ moving the values of an earlier version out of the preferences

using namespace offline_store::detail;

namespace {

// Names of values of the database that were never preference keys.
const char* const kMigratedQueue = "migrated:pos_queue_json";
const char* const kMigratedCatalog = "migrated:pos_catalog_json";

std::optional<std::vector<PendingOp>> legacyQueue(const QString& text) {
    const auto parsed = json::tryParse(s(text));
    if (!parsed || !parsed->is_array()) return std::nullopt;
    std::vector<PendingOp> ops;
    try {
        for (const Json& item : *parsed) {
            if (item.is_object()) ops.push_back(PendingOp::fromJson(item));
        }
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return ops;
}

QString digest(const QString& text) {
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

const QString* legacyKeys() {
    static const QString keys[] = {OfflineStore::kQueue,        OfflineStore::kQueueOwner, OfflineStore::kCatalog,
                                   OfflineStore::kCatalogAt,    OfflineStore::kSessionCache, OfflineStore::kFxConfig,
                                   OfflineStore::kOwner};
    return keys;
}
constexpr int kLegacyKeyCount = 7;

// What an earlier version left in the preferences, read before the move begins.
struct LegacyValues {
    std::optional<QString> owner, catalogAt, queue, queueOwner, catalog, session, fx;
};

// Everything in one transaction; the preferences lose the values only after the commit. A
// queue or catalogue whose text was already moved (a crash came before the preferences
// were written) is recognised by its digest and not moved twice.
bool migrateFromPrefs(Db& d, const LegacyValues& old) {
    SQLite::Transaction tx(d.raw(), SQLite::TransactionBehavior::IMMEDIATE);
    if (old.owner) d.setValue(OfflineStore::kOwner, *old.owner);
    if (old.catalogAt) d.setValue(OfflineStore::kCatalogAt, *old.catalogAt);
    if (const auto& text = old.queue; !blank(text)) {
        const QString sum = digest(*text);
        if (d.value(kMigratedQueue) != sum) {
            const QString owner = old.queueOwner.value_or(old.owner.value_or(QString()));
            if (const auto ops = legacyQueue(*text)) {
                for (const PendingOp& op : *ops) insertOp(d, op, owner);
            } else {
                putAside(d, OfflineStore::kQueue, *text, QStringLiteral("unreadable"));
            }
            d.setValue(QString::fromLatin1(kMigratedQueue), sum);
        }
    }
    if (const auto& text = old.catalog; !blank(text)) {
        const QString sum = digest(*text);
        if (d.value(kMigratedCatalog) != sum) {
            const auto parsed = json::tryParse(s(*text));
            if (parsed && parsed->is_array()) {
                clearCatalogRows(d);
                int64_t pos = 0;
                for (const Json& row : *parsed) {
                    if (row.is_object()) insertRow(d, pos++, row);
                }
            } else {
                putAside(d, OfflineStore::kCatalog, *text, QStringLiteral("unreadable"));
            }
            d.setValue(QString::fromLatin1(kMigratedCatalog), sum);
        }
    }
    const std::pair<QString, const std::optional<QString>*> objects[] = {{OfflineStore::kSessionCache, &old.session},
                                                                         {OfflineStore::kFxConfig, &old.fx}};
    for (const auto& [key, text] : objects) {
        if (blank(*text)) continue;
        const auto parsed = json::tryParse(s(**text));
        if (parsed && parsed->is_object()) {
            d.setValue(key, dumpText(*parsed));
        } else {
            putAside(d, key, **text, QStringLiteral("unreadable"));
        }
    }
    tx.commit();
    return true;
}
// The move out of the preferences under way, which every other caller waits for.
std::optional<QFuture<void>>& legacyMove() {
    static std::optional<QFuture<void>> move;
    return move;
}

}  // namespace

namespace offline_store::detail {

bool hasLegacyValues() {
    if (!prefs().isLoaded()) return false;
    for (int i = 0; i < kLegacyKeyCount; ++i) {
        if (prefs().contains(legacyKeys()[i])) return true;
    }
    return false;
}

// The old values are read (the large ones decoded on a worker), written to the database by
// its thread, and only then removed from the preferences, in one write of the file.
QCoro::Task<> moveLegacyValues() {
    if (auto& running = legacyMove()) {
        QFuture<void> wait = *running;
        co_await wait;
        co_return;
    }
    QPromise<void> done;
    done.start();
    legacyMove() = done.future();
    std::exception_ptr failure;
    try {
        LegacyValues old;
        old.owner = prefs().getString(OfflineStore::kOwner);
        old.catalogAt = prefs().getString(OfflineStore::kCatalogAt);
        old.queueOwner = prefs().getString(OfflineStore::kQueueOwner);
        old.session = prefs().getString(OfflineStore::kSessionCache);
        old.fx = prefs().getString(OfflineStore::kFxConfig);
        old.queue = co_await prefs().getLargeString(OfflineStore::kQueue);
        old.catalog = co_await prefs().getLargeString(OfflineStore::kCatalog);
        auto writing = onDbThread([old = std::move(old)](Db& d) { return migrateFromPrefs(d, old); });
        (void)co_await std::move(writing);
        scheduleCheckpoint();
        setKnownQueueSizes(queueSizes(db().raw()));
        DesktopLog::write(QStringLiteral("pos: offline data moved from the preferences into the database"));
        std::vector<QString> keys;
        for (int i = 0; i < kLegacyKeyCount; ++i) {
            if (prefs().contains(legacyKeys()[i])) keys.push_back(legacyKeys()[i]);
        }
        (void)co_await prefs().removeMany(std::move(keys));
    } catch (...) {
        failure = std::current_exception();
    }
    legacyMove().reset();
    done.finish();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace offline_store::detail

QCoro::Task<> OfflineStore::moveOldData() {
    try {
        co_await prefs().load();
        if (!hasLegacyValues()) co_return;
        (void)co_await ready();
    } catch (const std::exception& e) {
        logFailure("moving the old offline data", e);
    }
}
