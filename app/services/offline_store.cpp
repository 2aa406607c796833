#include "services/offline_store.h"

#include <QRandomGenerator>
#include <algorithm>

#include "core/api_client.h"
#include "core/clock.h"
#include "core/desktop_log.h"
#include "core/formatters.h"
#include "core/prefs.h"
#include "models/decode_error.h"
#include "models/pos_scan_code.h"

// ------------------------------------------------------------------ PendingOp

namespace {

// "" for missing or null; the text itself; anything else makes the entry unreadable.
QString strictText(const Json& j, const char* key) {
    const Json& v = json::field(j, key);
    if (v.is_null()) return {};
    if (!v.is_string()) throw DecodeError(std::string("queued operation: \"") + key + "\" is not a text");
    return QString::fromStdString(v.get<std::string>());
}

}  // namespace

PendingOp PendingOp::fromJson(const Json& j) {
    PendingOp op;
    op.type = strictText(j, "type");
    op.ref = strictText(j, "ref");
    op.createdAt = strictText(j, "created_at");
    const Json& payload = json::field(j, "payload");
    if (payload.is_object()) op.payload = payload;
    const Json& meta = json::field(j, "meta");
    if (meta.is_object()) op.meta = meta;
    const Json& error = json::field(j, "error");
    if (!error.is_null()) op.error = strictText(j, "error");
    return op;
}

Json PendingOp::toJson() const {
    Json j = Json::object();
    j["type"] = type.toStdString();
    j["ref"] = ref.toStdString();
    j["payload"] = payload.is_object() ? payload : Json::object();
    j["created_at"] = createdAt.toStdString();
    j["meta"] = meta.is_object() ? meta : Json::object();
    if (error) j["error"] = error->toStdString();
    return j;
}

// ------------------------------------------------------------------ CatalogSnapshot

namespace {

int longestDigitRun(const QString& s) {
    int best = 0, run = 0;
    for (const QChar c : s) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            best = std::max(best, ++run);
        } else {
            run = 0;
        }
    }
    return best;
}

}  // namespace

void CatalogSnapshot::index(int row) {
    const PosProduct& p = products[static_cast<size_t>(row)];
    nameLower.push_back(p.productName.toLower());
    skuLower.push_back(p.sku.toLower());
    barcodeLower.push_back(p.barcode.toLower());
    nameDigitRun.push_back(longestDigitRun(nameLower.back()));
    for (const QString* code : {&p.barcode, &p.sku}) {
        if (code->trimmed().isEmpty()) continue;
        std::vector<int>& list = byCode[normalizeScanCode(*code)];
        if (list.empty() || list.back() != row) list.push_back(row);
    }
}

std::vector<int> CatalogSnapshot::rowsForCode(const QString& scanned) const {
    std::vector<int> found;
    for (const QString& twin : scanCodeTwins(scanned)) {
        const auto it = byCode.constFind(twin);
        if (it != byCode.constEnd()) found.insert(found.end(), it->begin(), it->end());
    }
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

// ------------------------------------------------------------------ decoded copies

namespace {

enum class Shape { Missing, Readable, Unreadable };

struct QueueCache {
    bool valid = false;
    quint64 rev = 0;
    Shape shape = Shape::Missing;
    std::shared_ptr<const std::vector<PendingOp>> ops = std::make_shared<std::vector<PendingOp>>();
};

struct CatalogCache {
    bool valid = false;
    quint64 rev = 0;
    Shape shape = Shape::Missing;
    std::shared_ptr<CatalogSnapshot> snap = std::make_shared<CatalogSnapshot>();
};

QueueCache& queueCache() {
    static QueueCache c;
    return c;
}

CatalogCache& catalogCache() {
    static CatalogCache c;
    return c;
}

Prefs& prefs() { return Prefs::instance(); }

bool blank(const std::optional<QString>& text) { return !text || text->trimmed().isEmpty(); }

std::shared_ptr<CatalogSnapshot> buildSnapshot(std::vector<Json> rows) {
    auto snap = std::make_shared<CatalogSnapshot>();
    snap->rows.reserve(rows.size());
    for (Json& row : rows) {
        if (row.is_object()) snap->rows.push_back(std::move(row));
    }
    snap->products.reserve(snap->rows.size());
    for (const Json& row : snap->rows) snap->products.push_back(PosProduct::fromJson(row));
    for (int i = 0; i < static_cast<int>(snap->rows.size()); ++i) snap->index(i);
    return snap;
}

// The stored queue as it is now; decoded again only when the stored text changed.
const QueueCache& readQueue() {
    QueueCache& c = queueCache();
    const quint64 rev = prefs().revision(OfflineStore::kQueue);
    if (c.valid && c.rev == rev) return c;
    c.valid = true;
    c.rev = rev;
    auto ops = std::make_shared<std::vector<PendingOp>>();
    const auto raw = prefs().getString(OfflineStore::kQueue);
    if (blank(raw)) {
        c.shape = Shape::Missing;
    } else {
        const auto parsed = json::tryParse(raw->toStdString());
        c.shape = Shape::Unreadable;
        if (parsed && parsed->is_array()) {
            try {
                for (const Json& item : *parsed) {
                    if (item.is_object()) ops->push_back(PendingOp::fromJson(item));
                }
                c.shape = Shape::Readable;
            } catch (const std::exception&) {
                ops->clear();
            }
        }
    }
    c.ops = std::move(ops);
    return c;
}

// The stored catalogue as it is now; decoded again only when the stored text changed.
CatalogCache& readCatalog() {
    CatalogCache& c = catalogCache();
    const quint64 rev = prefs().revision(OfflineStore::kCatalog);
    if (c.valid && c.rev == rev) return c;
    c.valid = true;
    c.rev = rev;
    const auto raw = prefs().getString(OfflineStore::kCatalog);
    if (blank(raw)) {
        c.shape = Shape::Missing;
        c.snap = std::make_shared<CatalogSnapshot>();
        return c;
    }
    const auto parsed = json::tryParse(raw->toStdString());
    if (!parsed || !parsed->is_array()) {
        c.shape = Shape::Unreadable;
        c.snap = std::make_shared<CatalogSnapshot>();
        return c;
    }
    c.shape = Shape::Readable;
    c.snap = buildSnapshot(parsed->get<std::vector<Json>>());
    return c;
}

std::optional<Json> readObject(const QString& key) {
    const auto raw = prefs().getString(key);
    if (blank(raw)) return std::nullopt;
    auto parsed = json::tryParse(raw->toStdString());
    if (!parsed || !parsed->is_object()) return std::nullopt;
    return std::move(*parsed);
}

QString dumpText(const Json& j) {
    return QString::fromStdString(j.dump(-1, ' ', false, Json::error_handler_t::replace));
}

QString queueText(const std::vector<PendingOp>& ops) {
    Json arr = Json::array();
    for (const PendingOp& op : ops) arr.push_back(op.toJson());
    return dumpText(arr);
}

QString catalogText(const CatalogSnapshot& snap) {
    std::string out = "[";
    for (size_t i = 0; i < snap.rows.size(); ++i) {
        if (i) out += ',';
        out += snap.rows[i].dump(-1, ' ', false, Json::error_handler_t::replace);
    }
    out += ']';
    return QString::fromStdString(out);
}

using Writes = std::vector<QCoro::Task<bool>>;

// A stored text that cannot be read, or that belongs to another store, is kept under a
// side key before the current store's value replaces it, and the move is logged.
void moveAsideIfNeeded(const QString& key, const QString& ownerKey, bool unreadable, bool foreign,
                       Writes& writes) {
    if (!unreadable && !foreign) return;
    const auto raw = prefs().getString(key);
    if (blank(raw)) return;
    const QString base = key + QStringLiteral("_aside_") +
                         app_clock::now().toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmsszzz'Z'"));
    QString asideKey = base;
    for (int n = 2; prefs().contains(asideKey); ++n) asideKey = base + QLatin1Char('_') + QString::number(n);
    writes.push_back(prefs().setString(asideKey, *raw));
    const QString why = unreadable ? QStringLiteral("unreadable")
                                   : QStringLiteral("owner ") + prefs().getString(ownerKey).value_or(QString());
    DesktopLog::write(QStringLiteral("pos: %1 moved aside to %2 (%3)").arg(key, asideKey, why));
}

// Stamps the data owner after a write; a kept queue that has no stamp of its own takes
// the old owner first, so it does not change hands with the stamp.
void stampOwner(Writes& writes) {
    const QString cur = OfflineStore::current();
    if (cur.isEmpty()) return;
    const auto old = prefs().getString(OfflineStore::kOwner);
    if (old == cur) return;
    if (old && !blank(prefs().getString(OfflineStore::kQueue)) &&
        !prefs().contains(OfflineStore::kQueueOwner)) {
        writes.push_back(prefs().setString(OfflineStore::kQueueOwner, *old));
    }
    writes.push_back(prefs().setString(OfflineStore::kOwner, cur));
}

void stampQueueOwner(Writes& writes) {
    const QString cur = OfflineStore::current();
    if (cur.isEmpty()) return;
    if (prefs().getString(OfflineStore::kQueueOwner) != cur)
        writes.push_back(prefs().setString(OfflineStore::kQueueOwner, cur));
    stampOwner(writes);
}

QCoro::Task<> awaitAll(Writes writes) {
    for (auto& w : writes) (void)co_await w;
}

// Issues the queue write now (memory first) with the asides and stamps it needs.
QCoro::Task<bool> writeQueue(const std::vector<PendingOp>& ops, bool unreadable, bool foreign, Writes& writes) {
    moveAsideIfNeeded(OfflineStore::kQueue, OfflineStore::kQueueOwner, unreadable, foreign, writes);
    auto value = prefs().setString(OfflineStore::kQueue, queueText(ops));
    // The written list is the decoded copy of the new text.
    QueueCache& c = queueCache();
    c.valid = true;
    c.rev = prefs().revision(OfflineStore::kQueue);
    c.shape = Shape::Readable;
    c.ops = std::make_shared<const std::vector<PendingOp>>(ops);
    stampQueueOwner(writes);
    return value;
}

// Issues the catalogue write now and keeps `snap` as its decoded copy.
QCoro::Task<bool> writeCatalog(std::shared_ptr<CatalogSnapshot> snap) {
    auto value = prefs().setString(OfflineStore::kCatalog, catalogText(*snap));
    CatalogCache& c = catalogCache();
    c.valid = true;
    c.rev = prefs().revision(OfflineStore::kCatalog);
    c.shape = Shape::Readable;
    c.snap = std::move(snap);
    return value;
}

const std::shared_ptr<const CatalogSnapshot>& emptySnapshot() {
    static const std::shared_ptr<const CatalogSnapshot> empty = std::make_shared<CatalogSnapshot>();
    return empty;
}

}  // namespace

// ------------------------------------------------------------------ owner

QString OfflineStore::current() { return ApiClient::subdomain.value_or(QString()); }

bool OfflineStore::ownedByCurrentStore() {
    const auto owner = prefs().getString(kOwner);
    return !owner || *owner == current();
}

bool OfflineStore::queueOwnedByCurrentStore() {
    const auto owner = prefs().getString(kQueueOwner);
    if (owner) return *owner == current();
    return ownedByCurrentStore();
}

void OfflineStore::dropCachesForTest() {
    queueCache() = QueueCache{};
    catalogCache() = CatalogCache{};
}

// ------------------------------------------------------------------ queue

QCoro::Task<std::vector<PendingOp>> OfflineStore::queue() {
    co_await prefs().load();
    if (!queueOwnedByCurrentStore()) co_return std::vector<PendingOp>{};
    std::vector<PendingOp> ops = *readQueue().ops;
    co_return ops;
}

QCoro::Task<int> OfflineStore::pendingCount() {
    co_await prefs().load();
    if (!queueOwnedByCurrentStore()) co_return 0;
    co_return static_cast<int>(readQueue().ops->size());
}

QCoro::Task<bool> OfflineStore::enqueue(PendingOp op) {
    co_await prefs().load();
    // Read, change and write without waiting in between.
    const bool owned = queueOwnedByCurrentStore();
    const QueueCache& q = readQueue();
    std::vector<PendingOp> ops;
    if (owned) ops = *q.ops;
    ops.push_back(op);
    Writes writes;
    auto value = writeQueue(ops, q.shape == Shape::Unreadable, !owned, writes);
    const bool ok = co_await value;
    co_await awaitAll(std::move(writes));
    if (!ok) {
        // The caller is told the operation was not kept: it must not surface later with
        // the next successful write.
        DesktopLog::write(QStringLiteral("pos: queue write failed, operation %1 dropped").arg(op.ref));
        (void)co_await removeOp(op);
    }
    co_return ok;
}

QCoro::Task<bool> OfflineStore::saveQueue(std::vector<PendingOp> ops) {
    co_await prefs().load();
    const bool owned = queueOwnedByCurrentStore();
    const bool unreadable = readQueue().shape == Shape::Unreadable;
    Writes writes;
    auto value = writeQueue(ops, unreadable, !owned, writes);
    const bool ok = co_await value;
    co_await awaitAll(std::move(writes));
    co_return ok;
}

namespace {

bool sameOp(const PendingOp& a, const PendingOp& b) {
    return a.ref == b.ref && a.type == b.type && a.createdAt == b.createdAt && a.payload == b.payload;
}

}  // namespace

QCoro::Task<bool> OfflineStore::removeOp(PendingOp op) {
    co_await prefs().load();
    if (!queueOwnedByCurrentStore()) co_return false;
    const QueueCache& q = readQueue();
    if (q.shape != Shape::Readable) co_return false;
    std::vector<PendingOp> ops = *q.ops;
    const auto it = std::find_if(ops.begin(), ops.end(), [&](const PendingOp& o) { return sameOp(o, op); });
    if (it == ops.end()) co_return false;
    ops.erase(it);
    Writes writes;
    auto value = writeQueue(ops, false, false, writes);
    (void)co_await value;
    co_await awaitAll(std::move(writes));
    co_return true;
}

QCoro::Task<bool> OfflineStore::setOpError(PendingOp op, QString error) {
    co_await prefs().load();
    if (!queueOwnedByCurrentStore()) co_return false;
    const QueueCache& q = readQueue();
    if (q.shape != Shape::Readable) co_return false;
    std::vector<PendingOp> ops = *q.ops;
    const auto it = std::find_if(ops.begin(), ops.end(), [&](const PendingOp& o) { return sameOp(o, op); });
    if (it == ops.end()) co_return false;
    it->error = error;
    Writes writes;
    auto value = writeQueue(ops, false, false, writes);
    (void)co_await value;
    co_await awaitAll(std::move(writes));
    co_return true;
}

QCoro::Task<bool> OfflineStore::contains(PendingOp op) {
    co_await prefs().load();
    if (!queueOwnedByCurrentStore()) co_return false;
    const auto& ops = *readQueue().ops;
    co_return std::any_of(ops.begin(), ops.end(), [&](const PendingOp& o) { return sameOp(o, op); });
}

// ------------------------------------------------------------------ open shift

QCoro::Task<std::optional<Json>> OfflineStore::cachedSessionRaw() {
    co_await prefs().load();
    if (!ownedByCurrentStore()) co_return std::nullopt;
    co_return readObject(kSessionCache);
}

QCoro::Task<> OfflineStore::cacheSession(std::optional<Json> session) {
    co_await prefs().load();
    if (!session) {
        (void)co_await prefs().remove(kSessionCache);
        co_return;
    }
    Writes writes;
    writes.push_back(prefs().setString(kSessionCache, dumpText(*session)));
    stampOwner(writes);
    co_await awaitAll(std::move(writes));
}

// ------------------------------------------------------------------ catalogue

QCoro::Task<std::shared_ptr<const CatalogSnapshot>> OfflineStore::catalogSnapshot() {
    co_await prefs().load();
    if (!ownedByCurrentStore()) co_return emptySnapshot();
    std::shared_ptr<const CatalogSnapshot> snap = readCatalog().snap;
    co_return snap;
}

QCoro::Task<std::vector<Json>> OfflineStore::catalogRaw() {
    auto snap = co_await catalogSnapshot();
    co_return snap->rows;
}

QCoro::Task<std::vector<PosProduct>> OfflineStore::catalog() {
    auto snap = co_await catalogSnapshot();
    co_return snap->products;
}

QCoro::Task<> OfflineStore::saveCatalog(std::vector<Json> rows) {
    co_await prefs().load();
    auto snap = buildSnapshot(std::move(rows));
    const bool owned = ownedByCurrentStore();
    const bool unreadable = readCatalog().shape == Shape::Unreadable;
    Writes writes;
    moveAsideIfNeeded(kCatalog, kOwner, unreadable, !owned, writes);
    writes.push_back(writeCatalog(std::move(snap)));
    const QString at = app_clock::now().toLocalTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
    writes.push_back(prefs().setString(kCatalogAt, at));
    stampOwner(writes);
    co_await awaitAll(std::move(writes));
}

QCoro::Task<> OfflineStore::adjustCachedStock(QString variantId, int64_t delta) {
    std::vector<std::pair<QString, int64_t>> one;
    one.emplace_back(std::move(variantId), delta);
    co_await adjustCachedStockMany(std::move(one));
}

QCoro::Task<> OfflineStore::adjustCachedStockMany(std::vector<std::pair<QString, int64_t>> changes) {
    co_await prefs().load();
    if (!ownedByCurrentStore()) co_return;
    CatalogCache& c = readCatalog();
    if (c.shape != Shape::Readable) co_return;
    // Change the decoded copy in place when nobody else holds it.
    std::shared_ptr<CatalogSnapshot> snap =
        c.snap.use_count() == 1 ? c.snap : std::make_shared<CatalogSnapshot>(*c.snap);
    bool changed = false;
    for (const auto& [variantId, delta] : changes) {
        const auto it = std::find_if(snap->products.begin(), snap->products.end(),
                                     [&](const PosProduct& p) { return p.variantId == variantId; });
        if (it == snap->products.end()) continue;
        const size_t i = static_cast<size_t>(it - snap->products.begin());
        Json& row = snap->rows[i];
        const Json& stock = json::field(row, "stock_quantity");
        int64_t now = 0;
        if (stock.is_number_integer()) {
            now = stock.get<int64_t>();
        } else if (stock.is_number()) {
            now = static_cast<int64_t>(stock.get<double>());
        }
        row["stock_quantity"] = now + delta;
        it->stockQuantity = now + delta;
        changed = true;
    }
    if (!changed) co_return;
    auto value = writeCatalog(std::move(snap));
    (void)co_await value;
}

QCoro::Task<> OfflineStore::addToCatalog(Json row) {
    co_await prefs().load();
    const bool owned = ownedByCurrentStore();
    const CatalogCache& c = readCatalog();
    const bool unreadable = c.shape == Shape::Unreadable;
    const QString id = formatters::asString(json::field(row, "variant_id"));
    std::vector<Json> rows;
    if (owned) {
        rows.reserve(c.snap->rows.size() + 1);
        for (size_t i = 0; i < c.snap->rows.size(); ++i) {
            if (c.snap->products[i].variantId != id) rows.push_back(c.snap->rows[i]);
        }
    }
    rows.push_back(std::move(row));
    Writes writes;
    moveAsideIfNeeded(kCatalog, kOwner, unreadable, !owned, writes);
    writes.push_back(writeCatalog(buildSnapshot(std::move(rows))));
    stampOwner(writes);
    co_await awaitAll(std::move(writes));
}

// ------------------------------------------------------------------ currency

QCoro::Task<std::optional<Json>> OfflineStore::cachedFxRaw() {
    co_await prefs().load();
    if (!ownedByCurrentStore()) co_return std::nullopt;
    co_return readObject(kFxConfig);
}

QCoro::Task<> OfflineStore::cacheFx(Json config) {
    co_await prefs().load();
    Writes writes;
    writes.push_back(prefs().setString(kFxConfig, dumpText(config)));
    stampOwner(writes);
    co_await awaitAll(std::move(writes));
}

// ------------------------------------------------------------------ clearing

QCoro::Task<> OfflineStore::clearAll(bool keepQueue) {
    auto& p = prefs();
    co_await p.load();
    Writes writes;
    if (keepQueue) {
        // The kept queue keeps its owner: the stamp below goes with the rest.
        const auto owner = p.getString(kOwner);
        if (owner && !blank(p.getString(kQueue)) && !p.contains(kQueueOwner))
            writes.push_back(p.setString(kQueueOwner, *owner));
    }
    for (const QString& key : {kCatalog, kCatalogAt, kSessionCache, kOwner}) writes.push_back(p.remove(key));
    if (!keepQueue) {
        writes.push_back(p.remove(kQueue));
        writes.push_back(p.remove(kQueueOwner));
    }
    co_await awaitAll(std::move(writes));
}

// ------------------------------------------------------------------ references

namespace offline_store {
QString generateUuidV4() {
    quint8 b[16];
    QRandomGenerator* rng = QRandomGenerator::system();
    for (auto& byte : b) byte = static_cast<quint8>(rng->bounded(256));
    b[6] = (b[6] & 0x0F) | 0x40;
    b[8] = (b[8] & 0x3F) | 0x80;
    QString out;
    out.reserve(36);
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out += QLatin1Char('-');
        out += QStringLiteral("%1").arg(b[i], 2, 16, QLatin1Char('0'));
    }
    return out;
}
}  // namespace offline_store
