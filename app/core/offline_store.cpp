/*
 * Clears and counts the offline sales data kept in Prefs, and makes random UUIDs. Both Prefs
 * methods await load() first, so their reads and removals see the stored values and not an empty
 * memory copy.
 */
#include "core/offline_store.h"

#include <QRandomGenerator>

#include "core/api_client.h"
#include "core/prefs.h"

QCoro::Task<> OfflineStore::clearAll(bool keepQueue) {
    auto& prefs = Prefs::instance();
    co_await prefs.load();
    for (const QString& key : {kCatalog, kCatalogAt, kSessionCache, kOwner}) {
        co_await prefs.remove(key);
    }
    if (!keepQueue) co_await prefs.remove(kQueue);
}

QCoro::Task<int> OfflineStore::pendingCount() {
    try {
        auto& prefs = Prefs::instance();
        co_await prefs.load();
        const auto owner = prefs.getString(kOwner);
        // A queue tagged with another store's owner counts as zero; with no owner tag the queue is
        // counted as it is.
        if (owner && *owner != ApiClient::subdomain.value_or(QString())) co_return 0;
        const QString raw = prefs.getString(kQueue).value_or(QString()).trimmed();
        if (raw.isEmpty()) co_return 0;
        const auto parsed = json::tryParse(raw.toStdString());
        if (!parsed || !parsed->is_array()) co_return 0;
        int n = 0;
        for (const auto& item : *parsed) {
            // Only object entries count: [{...}, 5, {...}] gives 2.
            if (item.is_object()) ++n;
        }
        co_return n;
    } catch (...) {
        co_return 0;
    }
}

namespace offline_store {
QString generateUuidV4() {
    quint8 b[16];
    QRandomGenerator* rng = QRandomGenerator::system();
    for (auto& byte : b) byte = static_cast<quint8>(rng->bounded(256));
    // Sets the version nibble to 4 and the top two variant bits to 10, as a version-4 UUID
    // requires.
    b[6] = (b[6] & 0x0F) | 0x40;
    b[8] = (b[8] & 0x3F) | 0x80;
    QString out;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        out += QStringLiteral("%1").arg(b[i], 2, 16, QLatin1Char('0'));
    }
    return out;
}
}  // namespace offline_store
