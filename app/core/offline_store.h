#pragma once

#include <QCoroTask>
#include <QString>

// The sales counter's offline data in the preferences. Only what the rest of the app
// needs so far: clearing it and counting queued sales.
class OfflineStore {
public:
    static inline const QString kQueue = QStringLiteral("pos_queue_json");
    static inline const QString kCatalog = QStringLiteral("pos_catalog_json");
    static inline const QString kCatalogAt = QStringLiteral("pos_catalog_at");
    static inline const QString kSessionCache = QStringLiteral("pos_session_cache_json");
    static inline const QString kFxConfig = QStringLiteral("pos_fx_config_json");
    static inline const QString kOwner = QStringLiteral("pos_data_owner");

    // Removes the offline data one key at a time; the queue stays when keepQueue is set.
    // The two-currency configuration always stays.
    static QCoro::Task<> clearAll(bool keepQueue = false);

    // Queued operations of the current store; never fails.
    static QCoro::Task<int> pendingCount();
};

namespace offline_store {
// A random version-4 UUID from the system's secure random source.
QString generateUuidV4();
}  // namespace offline_store
