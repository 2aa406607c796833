#include "services/offline_store_internal.h"

#include <QFuture>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <iterator>

#include "core/clock.h"
#include "core/formatters.h"
#include "models/pos_scan_code.h"

// The catalogue snapshot: its rows, their scan codes and search text, and the stock that sales
// take off them.

using namespace offline_store::detail;

// ------------------------------------------------------------------ CatalogSnapshot

void CatalogSnapshot::index(int row) {
    const PosProduct& p = products[static_cast<size_t>(row)];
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

// ------------------------------------------------------------------ the rows of the catalogue

namespace {

struct RowFields {
    QString variantId;
    QString name;   // lower case
    QString codes;  // lower-case SKU and barcode
    std::vector<QString> scanCodes;
};

RowFields fieldsOf(const Json& row) {
    const PosProduct p = PosProduct::fromJson(row);
    RowFields f;
    f.variantId = formatters::asString(json::field(row, "variant_id"));
    f.name = p.productName.toLower();
    // Kept apart by a character no typed query holds, so no match runs across the two.
    f.codes = p.sku.toLower() + QChar(0x1) + p.barcode.toLower();
    for (const QString* code : {&p.barcode, &p.sku}) {
        if (code->trimmed().isEmpty()) continue;
        const QString n = normalizeScanCode(*code);
        if (std::find(f.scanCodes.begin(), f.scanCodes.end(), n) == f.scanCodes.end()) f.scanCodes.push_back(n);
    }
    return f;
}

// A row as it is written: its fields and its text, worked out before the write begins.
struct PreparedRow {
    RowFields fields;
    std::string text;
};

PreparedRow prepareRow(const Json& row) { return PreparedRow{fieldsOf(row), dumpStd(row)}; }

void insertPrepared(Db& db, int64_t pos, const PreparedRow& row) {
    db.catalogChanged();
    const RowFields& f = row.fields;
    auto& c = db.st("INSERT INTO catalog(pos, variant_id, row) VALUES(?, ?, ?)");
    c.bind(1, static_cast<int64_t>(pos));
    c.bind(2, s(f.variantId));
    c.bindNoCopy(3, row.text);
    c.exec();
    auto& t = db.st("INSERT INTO catalog_text(pos, name, codes) VALUES(?, ?, ?)");
    t.bind(1, static_cast<int64_t>(pos));
    t.bind(2, s(f.name));
    t.bind(3, s(f.codes));
    t.exec();
    for (const QString& code : f.scanCodes) {
        auto& k = db.st("INSERT OR IGNORE INTO catalog_code(code, pos) VALUES(?, ?)");
        k.bind(1, s(code));
        k.bind(2, static_cast<int64_t>(pos));
        k.exec();
    }
}

void deleteRow(Db& db, int64_t pos) {
    db.catalogChanged();
    for (const char* sql : {"DELETE FROM catalog_code WHERE pos=?", "DELETE FROM catalog_text WHERE pos=?",
                            "DELETE FROM catalog WHERE pos=?"}) {
        auto& d = db.st(sql);
        d.bind(1, static_cast<int64_t>(pos));
        d.exec();
    }
}

std::vector<Json> readCatalogRows(Db& db) {
    std::vector<Json> rows;
    auto& q = db.st("SELECT row FROM catalog ORDER BY pos");
    while (q.executeStep()) {
        auto row = json::tryParse(q.getColumn(0).getString());
        if (row && row->is_object()) rows.push_back(std::move(*row));
    }
    return rows;
}

QString catalogText(const std::vector<Json>& rows) {
    Json arr = Json::array();
    for (const Json& row : rows) arr.push_back(row);
    return dumpText(arr);
}

void asideForeignCatalog(Db& d, const QString& store) {
    if (owned(d, store) || !d.catalogHasRows()) return;
    putAside(d, OfflineStore::kCatalog, catalogText(readCatalogRows(d)),
             QStringLiteral("owner ") + d.value(OfflineStore::kOwner).value_or(QString()));
    clearCatalogRows(d);
}

// Downloads of the catalogue are numbered when they begin; the database thread stores an
// answer only when no later download has been stored already.
int64_t& catalogTickets() {
    static int64_t n = 0;
    return n;
}
std::atomic<int64_t>& catalogStored() {
    static std::atomic<int64_t> n{0};
    return n;
}

}  // namespace

namespace offline_store::detail {

void insertRow(Db& db, int64_t pos, const Json& row) { insertPrepared(db, pos, prepareRow(row)); }

void clearCatalogRows(Db& db) {
    db.catalogChanged();
    db.raw().exec("DELETE FROM catalog_code; DELETE FROM catalog_text; DELETE FROM catalog;");
}

void applyStock(Db& db, const std::vector<std::pair<QString, int64_t>>& changes) {
    for (const auto& [variantId, delta] : changes) {
        auto& find = db.st("SELECT pos, row FROM catalog WHERE variant_id=? ORDER BY pos LIMIT 1");
        find.bind(1, s(variantId));
        if (!find.executeStep()) continue;
        const int64_t pos = find.getColumn(0).getInt64();
        auto row = json::tryParse(find.getColumn(1).getString());
        find.reset();
        if (!row || !row->is_object()) continue;
        const Json& stock = json::field(*row, "stock_quantity");
        int64_t now = 0;
        if (stock.is_number_integer()) {
            now = stock.get<int64_t>();
        } else if (stock.is_number_float()) {
            const double d = stock.get<double>();
            // A fraction is cut off; a figure beyond the integer range cannot be a stock.
            if (std::isfinite(d) && std::fabs(d) < 9.0e18) now = static_cast<int64_t>(d);
        }
        int64_t next = 0;
        if (__builtin_add_overflow(now, delta, &next)) next = delta < 0 ? INT64_MIN : INT64_MAX;
        (*row)["stock_quantity"] = next;
        auto& upd = db.st("UPDATE catalog SET row=? WHERE pos=?");
        upd.bind(1, dumpStd(*row));
        upd.bind(2, static_cast<int64_t>(pos));
        upd.exec();
    }
}

}  // namespace offline_store::detail

// ------------------------------------------------------------------ the catalogue

QCoro::Task<std::vector<Json>> OfflineStore::catalogRaw() {
    try {
        Db& d = *co_await ready();
        if (!owned(d)) co_return std::vector<Json>{};
        co_return readCatalogRows(d);
    } catch (const std::exception& e) {
        logFailure("reading the catalogue", e);
    }
    co_return std::vector<Json>{};
}

namespace {

constexpr size_t kCatalogChunk = 4096;

std::vector<PosProduct> productsOf(const std::vector<std::string>& texts) {
    std::vector<PosProduct> out;
    out.reserve(texts.size());
    for (const std::string& text : texts) {
        const auto row = json::tryParse(text);
        if (row && row->is_object()) out.push_back(PosProduct::fromJson(*row));
    }
    return out;
}

}  // namespace

QCoro::Task<std::vector<PosProduct>> OfflineStore::catalog() {
    // The rows are read on the database thread and turned into products by the thread pool
    // a chunk at a time, while the next chunk is read: the window goes on meanwhile, and the
    // database thread is free for a sale as soon as the rows are read, not once they are
    // products.
    try {
        (void)co_await ready();
        const QString store = current();
        using Part = QFuture<std::vector<PosProduct>>;
        auto work = [store](Db& d) {
            std::vector<Part> parts;
            if (!owned(d, store)) return parts;
            std::vector<std::string> chunk;
            chunk.reserve(kCatalogChunk);
            auto& q = d.st("SELECT row FROM catalog ORDER BY pos");
            while (q.executeStep()) {
                chunk.push_back(q.getColumn(0).getString());
                if (chunk.size() == kCatalogChunk) {
                    parts.push_back(QtConcurrent::run([texts = std::move(chunk)] { return productsOf(texts); }));
                    chunk = {};
                    chunk.reserve(kCatalogChunk);
                }
            }
            q.reset();
            if (!chunk.empty()) parts.push_back(QtConcurrent::run([texts = std::move(chunk)] { return productsOf(texts); }));
            return parts;
        };
        auto reading = onDbThread(std::move(work));
        std::vector<Part> parts = co_await std::move(reading);
        auto joining = async::takeResult(QtConcurrent::run([parts = std::move(parts)]() mutable {
            std::vector<PosProduct> out;
            for (Part& part : parts) {
                std::vector<PosProduct> products = part.takeResult();
                if (out.empty()) out.reserve(products.size() * parts.size());
                std::move(products.begin(), products.end(), std::back_inserter(out));
            }
            return out;
        }));
        auto products = co_await std::move(joining);
        co_return products;
    } catch (const std::exception& e) {
        logFailure("reading the catalogue", e);
    }
    co_return std::vector<PosProduct>{};
}

QCoro::Task<std::shared_ptr<const CatalogSnapshot>> OfflineStore::catalogSnapshot() {
    auto snap = std::make_shared<CatalogSnapshot>();
    snap->rows = co_await catalogRaw();
    snap->products.reserve(snap->rows.size());
    for (const Json& row : snap->rows) snap->products.push_back(PosProduct::fromJson(row));
    for (int i = 0; i < static_cast<int>(snap->rows.size()); ++i) snap->index(i);
    co_return std::shared_ptr<const CatalogSnapshot>(std::move(snap));
}

namespace {

std::vector<CatalogHit> hitsOf(SQLite::Statement& q, int limit, const std::vector<int64_t>& skip) {
    std::vector<CatalogHit> out;
    while (static_cast<int>(out.size()) < limit && q.executeStep()) {
        const int64_t pos = q.getColumn(0).getInt64();
        if (std::find(skip.begin(), skip.end(), pos) != skip.end()) continue;
        const auto row = json::tryParse(q.getColumn(1).getString());
        if (!row || !row->is_object()) continue;
        out.push_back(CatalogHit{pos, PosProduct::fromJson(*row)});
    }
    q.reset();
    return out;
}

}  // namespace

QCoro::Task<std::vector<CatalogHit>> OfflineStore::rowsForCode(QString scanned, int limit) {
    try {
        Db& d = *co_await ready();
        const QSet<QString> twins = scanCodeTwins(scanned);
        QStringList codes(twins.begin(), twins.end());
        if (codes.size() == 1) codes << codes[0];
        // The owner test rides in the same statement: a scan is one read of the file.
        auto& q = d.st(
            "SELECT pos, row FROM catalog WHERE pos IN "
            "(SELECT pos FROM catalog_code WHERE code IN (?1, ?2)) "
            "AND NOT EXISTS(SELECT 1 FROM kv WHERE key=?3 AND value<>?4) ORDER BY pos");
        q.bind(1, s(codes[0]));
        q.bind(2, s(codes[1]));
        q.bind(3, s(kOwner));
        q.bind(4, s(current()));
        co_return hitsOf(q, limit, {});
    } catch (const std::exception& e) {
        logFailure("looking up a code", e);
    }
    co_return std::vector<CatalogHit>{};
}

QCoro::Task<std::vector<CatalogHit>> OfflineStore::rowsContaining(QString lowerText, bool nameOnly, int limit,
                                                                  std::vector<int64_t> skip) {
    try {
        Db& d = *co_await ready();
        if (!owned(d) || limit <= 0) co_return std::vector<CatalogHit>{};
        // The separators of the in-memory text cannot be searched for; such a query (no
        // one types it) goes to SQLite, where the codes column joins SKU and barcode with
        // U+0001, so a query holding it is looked for in the name only.
        if (lowerText.contains(QChar(0x1)) || lowerText.contains(QChar(0x2))) {
            auto& q = d.st(
                "SELECT c.pos, c.row FROM catalog_text t JOIN catalog c ON c.pos = t.pos "
                "WHERE instr(t.name, ?1) > 0 ORDER BY t.pos");
            q.bind(1, s(lowerText));
            co_return hitsOf(q, limit, skip);
        }
        const Db::SearchText& t = d.searchText();
        std::vector<int64_t> found;
        const qsizetype end = t.text.size();
        qsizetype from = 0;
        while (static_cast<int>(found.size()) < limit && from < end) {
            const qsizetype at = t.text.indexOf(lowerText, from);
            if (at < 0 || at >= end) break;
            const auto row = static_cast<size_t>(std::upper_bound(t.start.begin(), t.start.end(), at) - t.start.begin() - 1);
            // The first match of a row lies in its name exactly when the name holds the text.
            const bool counts = !nameOnly || at < t.sep[row];
            if (counts && std::find(skip.begin(), skip.end(), t.pos[row]) == skip.end()) found.push_back(t.pos[row]);
            from = row + 1 < t.start.size() ? t.start[row + 1] : end;
        }
        std::vector<CatalogHit> out;
        auto& q = d.st("SELECT row FROM catalog WHERE pos=?");
        for (const int64_t pos : found) {
            q.reset();
            q.bind(1, pos);
            if (!q.executeStep()) continue;
            const auto row = json::tryParse(q.getColumn(0).getString());
            if (row && row->is_object()) out.push_back(CatalogHit{pos, PosProduct::fromJson(*row)});
        }
        q.reset();
        co_return out;
    } catch (const std::exception& e) {
        logFailure("searching the catalogue", e);
    }
    co_return std::vector<CatalogHit>{};
}

QCoro::Task<OfflineStore::CatalogBase> OfflineStore::beginCatalogDownload() {
    CatalogBase base;
    base.ticket = ++catalogTickets();
    try {
        Db& d = *co_await ready();
        base.queueMark = d.count("SELECT coalesce(max(seq), 0) FROM queue");
    } catch (const std::exception& e) {
        logFailure("reading the queue", e);
        throw OfflineStoreError(OfflineStoreError::Kind::Read);
    }
    co_return base;
}

namespace {

std::vector<PreparedRow> prepareRows(const std::vector<Json>& rows) {
    std::vector<PreparedRow> out;
    out.reserve(rows.size());
    for (const Json& row : rows) {
        if (row.is_object()) out.push_back(prepareRow(row));
    }
    return out;
}

// Writes `prepared` as the whole catalogue, row n at place n, touching only the rows whose
// text changed: a download mostly brings back what is stored (a few stock figures moved),
// and rewriting every row held the database thread, and every sale behind it, for a second
// or more at 50,000 rows. The caller holds the transaction.
void writeChangedRows(Db& d, const std::vector<PreparedRow>& prepared) {
    const auto count = static_cast<int64_t>(prepared.size());
    std::vector<bool> present(prepared.size(), false);
    std::vector<int64_t> changed;
    std::vector<int64_t> gone;
    {
        // Positions are gathered first and written after: the table is not changed under
        // a read that is still stepping through it.
        auto& q = d.st("SELECT pos, row FROM catalog ORDER BY pos");
        while (q.executeStep()) {
            const int64_t pos = q.getColumn(0).getInt64();
            if (pos < 0 || pos >= count) {
                gone.push_back(pos);
                continue;
            }
            present[static_cast<size_t>(pos)] = true;
            const SQLite::Column text = q.getColumn(1);
            const std::string& want = prepared[static_cast<size_t>(pos)].text;
            const auto size = static_cast<size_t>(text.getBytes());
            if (size != want.size() || std::memcmp(text.getBlob(), want.data(), size) != 0) changed.push_back(pos);
        }
        q.reset();
    }
    for (const int64_t pos : gone) deleteRow(d, pos);
    for (const int64_t pos : changed) {
        deleteRow(d, pos);
        insertPrepared(d, pos, prepared[static_cast<size_t>(pos)]);
    }
    for (int64_t pos = 0; pos < count; ++pos)
        if (!present[static_cast<size_t>(pos)]) insertPrepared(d, pos, prepared[static_cast<size_t>(pos)]);
}

// The stock that sales queued after `mark` took, still owed by the rows: the download was
// answered before the store heard of them.
std::vector<std::pair<QString, int64_t>> stockQueuedSince(Db& d, int64_t mark, const QString& store) {
    std::vector<std::pair<QString, int64_t>> out;
    SQLite::Statement q(d.raw(), "SELECT meta FROM queue WHERE seq > ?1 AND type = 'sale' AND owner IN (?2, '') ORDER BY seq");
    q.bind(1, static_cast<int64_t>(mark));
    q.bind(2, s(store));
    while (q.executeStep()) {
        const auto meta = json::tryParse(q.getColumn(0).getString());
        if (!meta) continue;
        const Json& items = json::field(*meta, "items");
        if (!items.is_array()) continue;
        for (const Json& item : items) {
            if (!item.is_object()) continue;
            out.emplace_back(formatters::asString(json::field(item, "variant_id")),
                             -formatters::asInt(json::field(item, "quantity")));
        }
    }
    return out;
}

}  // namespace

QCoro::Task<bool> OfflineStore::saveCatalog(std::vector<Json> rows, std::optional<CatalogBase> base) {
    const int64_t ticket = base ? base->ticket : ++catalogTickets();
    try {
        (void)co_await ready();
        // The rows are made ready for the write on the thread pool, so the write itself is
        // short and nothing waits for it long.
        auto preparing = async::takeResult(QtConcurrent::run([rows = std::move(rows)] { return prepareRows(rows); }));
        std::vector<PreparedRow> prepared = co_await std::move(preparing);
        const QString store = current();
        const QString at = app_clock::now().toLocalTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
        const std::optional<int64_t> mark = base ? std::optional<int64_t>(base->queueMark) : std::nullopt;
        auto work = [prepared = std::move(prepared), store, at, mark, ticket](Db& d) {
            // A download begun later is stored already: this older answer would undo it.
            if (ticket < catalogStored().load()) return false;
            // All rows or none: the old catalogue stays until the new one is committed whole.
            SQLite::Transaction tx(d.raw(), SQLite::TransactionBehavior::IMMEDIATE);
            asideForeignCatalog(d, store);
            writeChangedRows(d, prepared);
            if (mark) applyStock(d, stockQueuedSince(d, *mark, store));
            d.setValue(kCatalogAt, at);
            stampOwner(d, store);
            tx.commit();
            catalogStored() = ticket;
            return true;
        };
        auto writing = onDbThread(std::move(work));
        const bool stored = co_await std::move(writing);
        if (stored) scheduleCheckpoint();
        co_return stored;
    } catch (const std::exception& e) {
        logFailure("saving the catalogue", e);
    }
    throw OfflineStoreError(OfflineStoreError::Kind::Write);
}

QCoro::Task<> OfflineStore::adjustCachedStock(QString variantId, int64_t delta) {
    std::vector<std::pair<QString, int64_t>> one;
    one.emplace_back(std::move(variantId), delta);
    co_await adjustCachedStockMany(std::move(one));
}

QCoro::Task<> OfflineStore::adjustCachedStockMany(std::vector<std::pair<QString, int64_t>> changes) {
    try {
        (void)co_await ready();
        const QString store = current();
        auto work = [changes = std::move(changes), store](Db& d) {
            if (!owned(d, store)) return false;
            SQLite::Transaction tx(d.raw(), SQLite::TransactionBehavior::IMMEDIATE);
            applyStock(d, changes);
            tx.commit();
            return true;
        };
        auto writing = onDbThread(std::move(work));
        if (co_await std::move(writing)) scheduleCheckpoint();
    } catch (const std::exception& e) {
        logFailure("changing the cached stock", e);
        throw OfflineStoreError(OfflineStoreError::Kind::Write);
    }
}

QCoro::Task<> OfflineStore::addToCatalog(Json row) {
    try {
        Db& d = *co_await ready();
        SQLite::Transaction tx(d.raw(), SQLite::TransactionBehavior::IMMEDIATE);
        asideForeignCatalog(d, current());
        const QString id = formatters::asString(json::field(row, "variant_id"));
        std::vector<int64_t> same;
        {
            auto& q = d.st("SELECT pos FROM catalog WHERE variant_id=?");
            q.bind(1, s(id));
            while (q.executeStep()) same.push_back(q.getColumn(0).getInt64());
        }
        for (int64_t pos : same) deleteRow(d, pos);
        const int64_t next = d.count("SELECT coalesce(max(pos), -1) FROM catalog") + 1;
        if (row.is_object()) insertRow(d, next, row);
        stampOwner(d);
        tx.commit();
        scheduleCheckpoint();
    } catch (const std::exception& e) {
        logFailure("adding to the catalogue", e);
    }
}
