/*
 * Client side of the counter screens: shifts, the catalogue download and product lookup, currency
 * settings, reports, invoices and sales, mostly through the dashboard's POS endpoints. The methods
 * ending in Smart fall back to the device. Reads use the session, currency or catalogue cached in
 * OfflineStore when no HTTP answer arrives. Posts whose outcome is unknown are queued as
 * PendingOps and answered with a local result. A sale passes checkFigures, is priced once by
 * figuresOf and serialized once by saleBody, and those same bytes are either sent or queued;
 * deletePendingOp later gives a queued sale's pieces back to stock.
 */
#include "services/pos_service.h"
#include "services/change_notices.h"

#include <algorithm>
#include <cmath>

#include "core/api_client.h"
#include "core/api_exception.h"
#include "core/clock.h"
#include "core/formatters.h"
#include "services/offline_store.h"
#include "models/decode_error.h"
#include "models/pos_scan_code.h"
#include "services/service_common.h"
#include "services/sync_service.h"

namespace {

// Endpoint paths. kCurrent serves both the open shift and, in shiftSummary, its running figures.
const QString kSessions = QStringLiteral("/dashboard/pos/sessions");
const QString kCurrent = QStringLiteral("/dashboard/pos/sessions/current");
const QString kCatalogPath = QStringLiteral("/dashboard/pos/products/catalog");
const QString kSearchPath = QStringLiteral("/dashboard/pos/products/search");
const QString kQuickPath = QStringLiteral("/dashboard/pos/products/quick");
const QString kCurrencyPath = QStringLiteral("/dashboard/pos/currency");
const QString kStatsPath = QStringLiteral("/dashboard/pos/stats");
const QString kReportPath = QStringLiteral("/dashboard/pos/reports/sales");
const QString kTransactions = QStringLiteral("/dashboard/pos/transactions");

// Cap on the products an offline search or scan returns; code matches take their share first and
// substring matches fill what room is left.
constexpr int kLocalResults = 20;

// True when no HTTP answer came back at all. Reads fall back to the cache only in this case; any
// status code, even a 5xx, is rethrown.
bool noNetwork(const ApiException& e) { return !e.statusCode.has_value(); }

// A money post whose outcome is unknown: it never arrived, its answer was lost (a gateway's
// 5xx, a dropped connection), the success could not be read, or something between sent it
// elsewhere (a redirect, which is not followed: a network's login page). Only a refusal (4xx)
// is known not to have been recorded.
bool outcomeUnknown(const ApiException& e) {
    // Thus 409 or 422 rethrows, while 302, 502 or an unreadable 200 lead to queuing; a status
    // below 200 counts as known.
    if (!e.statusCode) return true;
    const int status = *e.statusCode;
    return status >= 500 || (status >= 200 && status < 400);
}

// Written with exactly two decimals, halves away from zero, and read back.
double round2(double v) { return std::round(v * 100.0) / 100.0; }

std::string posStd(const QString& text) { return text.toStdString(); }

// Returns the data object or a static null. When data is returned, the reference points into
// answer, so answer must outlive it.
const Json& objectOrNull(const Json& answer) {
    static const Json kNull;
    const Json& data = json::field(answer, "data");
    return data.is_object() ? data : kNull;
}

// Builds the transactions path followed by the id, which passes through pathSegment.
QString transactionPath(const QString& id) { return kTransactions + QLatin1Char('/') + ApiClient::pathSegment(id); }

// A missing raw session stays missing; otherwise it is parsed into PosSessionInfo.
std::optional<PosSessionInfo> sessionOf(const std::optional<Json>& raw) {
    if (!raw) return std::nullopt;
    return PosSessionInfo::fromJson(*raw);
}

// Wraps a shift payload as a queued operation with a fresh UUID ref, the current UTC time and a
// display label in meta.
PendingOp shiftOp(const QString& type, Json payload, const QString& label) {
    PendingOp op;
    op.type = type;
    op.ref = offline_store::generateUuidV4();
    op.payload = std::move(payload);
    op.createdAt = PosService::soldAtNow();
    op.meta = Json::object();
    op.meta["label"] = posStd(label);
    return op;
}

// Derived values of one sale, computed once per call.
struct SaleFigures {
    // The amount left owed on account; zero when not on account or when paid covers the total to
    // within half a cent.
    double credit = 0;
    // Set only when tenders in more than one currency can be converted, and never on account.
    bool twoCurrency = false;
    std::vector<TenderedAmount> kept;
    // Everything paid, expressed in the base currency: the sum of the converted tenders, or paid
    // as given.
    double paidInBase = 0;
    double change = 0;
    std::optional<QString> changeCurrency;
};

SaleFigures figuresOf(const QString& method, double paid, double total, const PosSaleOptions& o) {
    SaleFigures f;
    // The 0.005 margin keeps rounding dust from becoming debt: with total 10.00, paid 9.996 gives
    // no credit and paid 9.99 gives 0.01.
    if (o.onAccount && total > paid + 0.005) f.credit = round2(total - paid);
    // Needs a sale that is not on account, an enabled fx config whose rate is above zero, and at
    // least one tendered entry; otherwise paid is taken as already in base.
    f.twoCurrency = !o.onAccount && o.fx && o.fx->enabled && o.fx->rate.value_or(0) > 0 && !o.tendered.empty();
    if (f.twoCurrency) {
        for (const TenderedAmount& t : o.tendered) {
            // Tenders of zero or less are dropped and appear neither in the payments nor on the
            // receipt.
            if (t.amount > 0) f.kept.push_back(t);
        }
        f.paidInBase = 0;
        for (const TenderedAmount& t : f.kept) f.paidInBase += o.fx->toBase(t.currency, t.amount);
        // Change is handed back in the base currency unless the options name another.
        f.changeCurrency = o.changeCurrency.value_or(o.fx->base);
    } else {
        f.paidInBase = paid;
    }
    // Only cash gives change: total 47.50 paid in cash as 50 gives 2.50, while overpaying by card
    // gives none. On account, completeReceipt sets the change back to 0.
    if (method == QLatin1String("cash") && f.paidInBase > total) f.change = round2(f.paidInBase - total);
    return f;
}

// Adds the payment section to a receipt, either the server's or one built locally. On account,
// paid is capped at the total, change is 0 and the buyer's name comes from the debtor.
PosReceipt completeReceipt(const PosReceipt& r, const QString& method, double paid, double total,
                           const PosSaleOptions& o, const SaleFigures& f, std::optional<double> balance) {
    PosReceipt::Payment p;
    p.method = method;
    p.paid = o.onAccount ? std::min(paid, total) : f.paidInBase;
    p.change = o.onAccount ? 0 : f.change;
    p.customerName = o.onAccount ? std::optional<QString>(o.onAccount->name) : o.customerName;
    if (o.fx) p.currency = o.fx->base;
    if (f.twoCurrency) {
        p.fxCurrency = o.fx->alt;
        p.fxRate = o.fx->rate;
    }
    if (p.change > 0) {
        p.changeCurrency = f.changeCurrency;
        // Turns the base-currency change into the currency it is handed back in, so the receipt
        // can show both.
        if (f.twoCurrency && f.changeCurrency) p.changeTendered = o.fx->fromBase(*f.changeCurrency, p.change);
    }
    p.creditAmount = f.credit;
    p.tenders = f.kept;
    p.balance = balance;
    return r.withPayment(p);
}

// Every figure of a sale must be a finite amount, never below zero, before anything is
// sent or queued.
void checkFigures(const std::vector<PosSaleLine>& lines, double discount, double paid, double subtotal, double tax,
                  double total, const PosSaleOptions& o) {
    // NaN, infinities and negative amounts all count as bad.
    auto bad = [](double v) { return !std::isfinite(v) || v < 0; };
    bool wrong = bad(discount) || bad(paid) || bad(subtotal) || bad(tax) || bad(total);
    // A quantity of zero passes; only a negative one is refused.
    for (const PosSaleLine& line : lines) wrong = wrong || bad(line.product.price) || line.quantity < 0;
    if (o.fx && o.fx->rate) wrong = wrong || bad(*o.fx->rate);
    for (const TenderedAmount& t : o.tendered) wrong = wrong || bad(t.amount);
    // Thrown before saleBody runs, so nothing is sent or queued for a bad sale.
    if (wrong) throw SaleFiguresError();
}

}  // namespace

SaleFiguresError::SaleFiguresError() : UserFacingError(kMessage) {}

// ------------------------------------------------------------------ small functions

QString PosService::soldAtNow() {
    // From the instant in UTC: a local time turned to UTC looks the time zone up on every sale.
    return QDateTime::fromMSecsSinceEpoch(app_clock::nowMs(), Qt::UTC).toString(Qt::ISODateWithMs);
}

// Reads only the cached session, so it gives the warehouse of the last shift seen: nullopt when
// nothing is cached or warehouse_id is empty.
QCoro::Task<std::optional<QString>> PosService::shelf() {
    auto cached = co_await OfflineStore::cachedSessionRaw();
    if (!cached) co_return std::nullopt;
    const QString id = formatters::asString(json::field(*cached, "warehouse_id"));
    if (id.isEmpty()) co_return std::nullopt;
    co_return id;
}

// ------------------------------------------------------------------ shifts

QCoro::Task<PosSessionResult> PosService::currentSessionSmart() {
    bool offline = false;
    Json answer;
    try {
        answer = co_await ApiClient::get(kCurrent);
    } catch (const ApiException& e) {
        // Only a missing network falls back to the cache; any HTTP error goes to the caller.
        if (!noNetwork(e)) throw;
        offline = true;
    }
    // The cache is read after the try block because co_await may not appear inside a catch
    // handler.
    if (offline) {
        auto cached = co_await OfflineStore::cachedSessionRaw();
        co_return PosSessionResult{true, sessionOf(cached)};
    }
    const Json& data = objectOrNull(answer);
    std::optional<Json> session;
    if (data.is_object()) session = data;
    // The server's answer is cached every time, including no session when no shift is open, so a
    // later offline read matches the last answer.
    co_await OfflineStore::cacheSession(session);
    co_return PosSessionResult{false, sessionOf(session)};
}

QCoro::Task<PosSessionResult> PosService::openSessionSmart(double openingBalance, std::optional<QString> warehouseId,
                                                          std::optional<double> altOpening) {
    Json body = Json::object();
    body["opening_balance"] = openingBalance;
    if (warehouseId) body["warehouse_id"] = posStd(*warehouseId);
    // alt_opening is sent only when it is above zero.
    if (altOpening && *altOpening > 0) body["alt_opening"] = *altOpening;

    bool offline = false;
    Json answer;
    try {
        answer = co_await ApiClient::post(kSessions, body);
    } catch (const ApiException& e) {
        // A post may have opened the shift even when its answer was lost, so unknown outcomes are
        // queued; a 4xx refusal goes to the caller.
        if (!outcomeUnknown(e)) throw;
        offline = true;
    }
    if (!offline) {
        const Json data = services::dataObject(answer);
        co_await OfflineStore::cacheSession(data);
        co_return PosSessionResult{false, PosSessionInfo::fromJson(data)};
    }

    // The local shift carries kOfflineSession as its id, which makes closeSessionSmart queue its
    // closing instead of posting it.
    Json local = Json::object();
    local["id"] = posStd(kOfflineSession);
    local["session_number"] = "شفت محلّي";
    local["status"] = "open";
    local["opening_balance"] = openingBalance;
    // opened_at is device local time with no zone offset, unlike the UTC stamps from soldAtNow.
    local["opened_at"] = posStd(app_clock::now().toLocalTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz")));
    if (warehouseId) local["warehouse_id"] = posStd(*warehouseId);

    // The local shift is shown open only once its open operation is kept.
    PendingOp op = shiftOp(QStringLiteral("open_session"), body, QStringLiteral("فتح شفت"));
    const bool kept = co_await OfflineStore::enqueue(op);
    // When the queue write fails, nothing is cached, so no local shift appears open.
    if (!kept) throw OfflineSaveError();
    co_await OfflineStore::cacheSession(local);
    co_return PosSessionResult{true, PosSessionInfo::fromJson(local)};
}

QCoro::Task<> PosService::closeSession(QString sessionId, double actualClosing, std::optional<double> altActual,
                                       QString notes) {
    Json body = Json::object();
    body["actual_closing"] = actualClosing;
    if (altActual) body["alt_actual"] = *altActual;
    if (!notes.isEmpty()) body["notes"] = posStd(notes);
    // The session id goes into the path, through pathSegment, and not into the body.
    const QString path = kSessions + QLatin1Char('/') + ApiClient::pathSegment(sessionId) + QStringLiteral("/close");
    (void)co_await ApiClient::post(path, body);
}

QCoro::Task<PosOfflineResult> PosService::closeSessionSmart(QString sessionId, double actualClosing,
                                                           std::optional<double> altActual, QString notes) {
    // A shift opened offline has no server id, so its closing skips the request and goes straight
    // to the queue.
    if (sessionId != kOfflineSession) {
        bool offline = false;
        try {
            co_await closeSession(sessionId, actualClosing, altActual, notes);
        } catch (const ApiException& e) {
            if (!outcomeUnknown(e)) throw;
            offline = true;
        }
        if (!offline) {
            // Clearing the cached session makes a later offline read see no open shift.
            co_await OfflineStore::cacheSession(std::nullopt);
            co_return PosOfflineResult{false};
        }
    }
    // Unlike the online request, the queued payload carries the session id itself, since the
    // operation has no path.
    Json payload = Json::object();
    payload["pos_session_id"] = posStd(sessionId);
    payload["actual_closing"] = actualClosing;
    if (altActual) payload["alt_actual"] = *altActual;
    if (!notes.isEmpty()) payload["notes"] = posStd(notes);
    PendingOp op = shiftOp(QStringLiteral("close_session"), payload, QStringLiteral("إغلاق شفت"));
    const bool kept = co_await OfflineStore::enqueue(op);
    if (!kept) throw OfflineSaveError();
    // The cache is cleared after queuing too, so the screen shows no open shift while the closing
    // waits.
    co_await OfflineStore::cacheSession(std::nullopt);
    co_return PosOfflineResult{true};
}

QCoro::Task<std::optional<PosShiftSummary>> PosService::shiftSummary() {
    const Json answer = co_await ApiClient::get(kCurrent);
    const Json& data = objectOrNull(answer);
    const Json& summary = json::field(data, "summary");
    // nullopt when there is no shift or no summary object; the opening balance comes from the
    // session itself and the rest from its summary.
    if (!data.is_object() || !summary.is_object()) co_return std::nullopt;
    auto num = [](const Json& o, const char* key) { return formatters::asDouble(json::field(o, key)); };
    PosShiftSummary out;
    out.opening = num(data, "opening_balance");
    out.expected = num(summary, "expected_closing");
    out.cashIn = num(summary, "cash_in");
    out.refunds = num(summary, "cash_refunds");
    out.sales = num(summary, "sales");
    out.debtIn = num(summary, "debt_cash_in");
    out.expensesOut = num(summary, "expenses_out");
    const Json& alt = json::field(summary, "alt");
    // The second-currency figures are filled only when summary holds an alt object.
    if (alt.is_object()) {
        out.alt = PosShiftSummary::Alt{formatters::asString(json::field(alt, "currency")), num(alt, "opening"),
                                       num(alt, "cash_in"), num(alt, "expected")};
    }
    co_return out;
}

// ------------------------------------------------------------------ catalogue and search

namespace {

// The page before, as far as the repeat check needs it: its rows already stand at the end of
// the download, so only where they begin and the page's few entries that are not rows are
// kept. A copy of every page would cost the window a deep copy and a free per page.
class PageBefore {
public:
    // `data` is the page as answered; `start` is where its rows begin in `rows`.
    void remember(const Json& data, size_t start) {
        // Records the page's size and where its rows begin, and copies only the non-object
        // entries, together with their positions.
        size_ = data.size();
        start_ = start;
        others_.clear();
        for (size_t i = 0; i < data.size(); ++i)
            if (!data[i].is_object()) others_.emplace_back(i, data[i]);
    }
    // Whether `data` is the same page again, entry for entry.
    bool repeatedBy(const Json& data, const std::vector<Json>& rows) const {
        // A size of 0 means nothing was remembered, for example after an empty page, and is never
        // reported as a repeat.
        if (size_ == 0 || data.size() != size_) return false;
        size_t row = start_;
        auto other = others_.begin();
        for (size_t i = 0; i < data.size(); ++i) {
            const Json& entry = data[i];
            if (entry.is_object()) {
                // Object entries are compared, in order, against the rows this page appended
                // starting at start_.
                if (row >= rows.size() || rows[row++] != entry) return false;
            } else {
                // A non-object entry matches only at the same position and with the same value.
                if (other == others_.end() || other->first != i || other->second != entry) return false;
                ++other;
            }
        }
        return true;
    }

private:
    // Number of entries the remembered page had, objects or not.
    size_t size_ = 0;
    // Index in the downloaded rows where the remembered page's objects begin.
    size_t start_ = 0;
    // Non-object entries of the remembered page, paired with their positions.
    std::vector<std::pair<size_t, Json>> others_;
};

}  // namespace

QCoro::Task<int> PosService::refreshCatalog() {
    // Numbered before the first page is asked for: an answer that arrives after a later
    // download's is not stored over it.
    const OfflineStore::CatalogBase base = co_await OfflineStore::beginCatalogDownload();
    // The warehouse comes from the cached session, so the catalogue follows the shift last seen.
    const auto warehouse = co_await shelf();
    std::vector<Json> rows;
    // The download ends where the server says it does, but never runs on without end: a page
    // with nothing on it before the last, a page that repeats the one before, or more rows
    // than any catalogue holds stop it as a failure, and the stored catalogue stays.
    PageBefore previous;
    for (int page = 1;; ++page) {
        TextFields query;
        query.set(QStringLiteral("page"), QString::number(page));
        if (warehouse) query.set(QStringLiteral("warehouse_id"), *warehouse);
        Json answer = co_await ApiClient::get(kCatalogPath, query);
        // A page without a data list ends the whole download as a failure, and nothing is saved.
        if (!json::field(answer, "data").is_array()) throw DecodeError("a catalogue page holds no \"data\" list");
        // last_page is read again on every page, so the server can lengthen or shorten the run as
        // it goes.
        const int64_t lastPage = formatters::asInt(json::field(answer, "last_page"));
        Json& data = answer["data"];
        // With last_page 5, an empty page 3 fails the download, while an empty final page just
        // ends it.
        if (page < lastPage && data.empty())
            throw DecodeError("catalogue page " + std::to_string(page) + " is empty before the last page");
        // Page 1 has nothing before it, and an empty page cannot repeat anything.
        if (page > 1 && !data.empty() && previous.repeatedBy(data, rows))
            throw DecodeError("catalogue page " + std::to_string(page) + " repeats the page before it");
        // Checked before the page is appended, so the cap is never passed even for a moment.
        if (rows.size() + data.size() > catalogRowCap)
            throw DecodeError("the catalogue holds more than " + std::to_string(catalogRowCap) + " rows");
        // rows.size() is taken before this page is appended, so it marks where the page's objects
        // will begin.
        if (page < lastPage) previous.remember(data, rows.size());
        // Entries that are not objects are skipped; the objects are moved out of the answer
        // instead of being copied.
        for (Json& row : data) {
            if (row.is_object()) rows.push_back(std::move(row));
        }
        if (page >= lastPage) break;
    }
    // The count is of object rows downloaded, taken before the rows are handed to saveCatalog.
    const int count = static_cast<int>(rows.size());
    (void)co_await OfflineStore::saveCatalog(std::move(rows), base);
    co_return count;
}

// Rows that are not objects are skipped; the warehouse filter is sent only when a shift is cached.
QCoro::Task<std::vector<PosProduct>> PosService::search(QString query) {
    const auto warehouse = co_await shelf();
    TextFields q;
    q.set(QStringLiteral("q"), query);
    if (warehouse) q.set(QStringLiteral("warehouse_id"), *warehouse);
    const Json answer = co_await ApiClient::get(kSearchPath, q);
    std::vector<PosProduct> out;
    const Json& data = json::field(answer, "data");
    if (data.is_array()) {
        for (const Json& row : data) {
            if (row.is_object()) out.push_back(PosProduct::fromJson(row));
        }
    }
    co_return out;
}

QCoro::Task<PosSearchResult> PosService::searchSmart(QString query) {
    bool offline = false;
    std::vector<PosProduct> results;
    try {
        results = co_await search(query);
    } catch (const ApiException& e) {
        // Only a missing network falls back to the local catalogue; HTTP errors go to the caller.
        if (!noNetwork(e)) throw;
        offline = true;
    }
    if (offline) {
        auto local = co_await searchLocal(query);
        co_return PosSearchResult{true, std::move(local)};
    }
    co_return PosSearchResult{false, std::move(results)};
}

QCoro::Task<std::vector<PosProduct>> PosService::searchLocal(QString query) {
    // n is used for the exact code lookup, and its lower-case form l for the substring search.
    const QString n = normalizeScanCode(query);
    const QString l = n.toLower();

    // Code matches first, then names (and, unless the query is a long run of digits that
    // can only be a barcode, SKU and barcode substrings), in catalogue order.
    const std::vector<CatalogHit> byCode = co_await OfflineStore::rowsForCode(n, kLocalResults);
    std::vector<PosProduct> out;
    // Positions of the code hits are passed on so that the substring search does not list them
    // again.
    std::vector<int64_t> seen;
    for (const CatalogHit& hit : byCode) {
        out.push_back(hit.product);
        seen.push_back(hit.pos);
    }
    // Twenty code hits fill the list, and the substring search is skipped.
    if (static_cast<int>(out.size()) >= kLocalResults) co_return out;
    // For example, "12345678" counts as a long run of digits, but "1234567" and "AB123456" do not.
    const bool longDigits = n.size() >= 8 && std::all_of(n.begin(), n.end(), [](QChar c) {
                                return c >= QLatin1Char('0') && c <= QLatin1Char('9');
                            });
    const auto more = co_await OfflineStore::rowsContaining(l, longDigits, kLocalResults - static_cast<int>(out.size()),
                                                            std::move(seen));
    for (const CatalogHit& hit : more) out.push_back(hit.product);
    co_return out;
}

QCoro::Task<PosScanResult> PosService::scanSmart(QString code) {
    const QString normalized = normalizeScanCode(code);
    // An empty code gives an empty result marked online, without asking the server.
    if (normalized.isEmpty()) co_return PosScanResult{};
    bool offline = false;
    std::vector<PosProduct> results;
    try {
        results = co_await search(normalized);
    } catch (const ApiException& e) {
        if (!noNetwork(e)) throw;
        offline = true;
    }
    if (offline) {
        auto local = co_await scanLocal(normalized);
        co_return PosScanResult{true, std::move(local)};
    }
    // Only products whose barcode or SKU matches the code under sameScanCode are kept from the
    // search answer.
    std::vector<PosProduct> exact;
    for (PosProduct& p : results) {
        if (sameScanCode(p.barcode, normalized) || sameScanCode(p.sku, normalized)) exact.push_back(std::move(p));
    }
    co_return PosScanResult{false, std::move(exact)};
}

QCoro::Task<std::vector<PosProduct>> PosService::scanLocal(QString code) {
    // Normalized again so that the method gives the same result when called directly with a raw
    // code.
    const QString normalized = normalizeScanCode(code);
    std::vector<PosProduct> out;
    if (normalized.isEmpty()) co_return out;
    const std::vector<CatalogHit> hits = co_await OfflineStore::rowsForCode(normalized, kLocalResults);
    for (const CatalogHit& hit : hits) out.push_back(hit.product);
    co_return out;
}

QCoro::Task<std::optional<PosCurrencyConfig>> PosService::currencySmart() {
    bool offline = false;
    bool refused = false;
    Json answer;
    try {
        answer = co_await ApiClient::get(kCurrencyPath);
    } catch (const ApiException& e) {
        (noNetwork(e) ? offline : refused) = true;
    }
    // A refusal gives no config and leaves the cached one untouched.
    if (refused) co_return std::nullopt;
    if (offline) {
        auto cached = co_await OfflineStore::cachedFxRaw();
        if (!cached) co_return std::nullopt;
        co_return PosCurrencyConfig::fromJson(*cached);
    }
    const Json& data = objectOrNull(answer);
    if (!data.is_object()) co_return std::nullopt;
    // Copied out of the answer before being cached and parsed.
    const Json config = data;
    co_await OfflineStore::cacheFx(config);
    co_return PosCurrencyConfig::fromJson(config);
}

QCoro::Task<PosCurrencyConfig> PosService::updateCurrency(std::optional<QString> alt, bool enabled,
                                                         std::optional<double> rate) {
    Json body = Json::object();
    body["enabled"] = enabled;
    // A missing rate is sent as an explicit null rather than left out.
    body["rate"] = rate ? Json(*rate) : Json(nullptr);
    if (alt) body["alt"] = posStd(*alt);
    const Json answer = co_await ApiClient::put(kCurrencyPath, body);
    const Json data = services::dataObject(answer);
    // Caching the server's answer lets currencySmart serve the new setting when offline.
    co_await OfflineStore::cacheFx(data);
    co_return PosCurrencyConfig::fromJson(data);
}

QCoro::Task<PosProduct> PosService::quickProduct(QString name, double price, std::optional<QString> barcode,
                                                std::optional<double> cost, std::optional<int64_t> quantity) {
    Json body = Json::object();
    body["name"] = posStd(name);
    body["price"] = price;
    // A barcode that is only blanks is left out; otherwise it is sent trimmed.
    if (barcode && !barcode->trimmed().isEmpty()) body["barcode"] = posStd(barcode->trimmed());
    if (cost && *cost > 0) body["cost"] = *cost;
    // quantity is sent whenever it is given, including 0, while cost is sent only above zero.
    if (quantity) body["quantity"] = *quantity;
    const Json answer = co_await ApiClient::post(kQuickPath, body);
    services::changes::products().bump();
    services::changes::stock().bump();
    const Json data = services::dataObject(answer);
    // Added to the local catalogue so offline search finds the product before the next
    // refreshCatalog.
    co_await OfflineStore::addToCatalog(data);
    co_return PosProduct::fromJson(data);
}

// ------------------------------------------------------------------ reports and invoices

QCoro::Task<PosToday> PosService::today() {
    const Json answer = co_await ApiClient::get(kStatsPath);
    co_return PosToday::fromJson(services::dataObject(answer));
}

QCoro::Task<SalesReport> PosService::salesReport(QDateTime from, QDateTime to) {
    TextFields q;
    // Only the calendar day of each bound is sent.
    q.set(QStringLiteral("from"), Fmt::ymd(from));
    q.set(QStringLiteral("to"), Fmt::ymd(to));
    const Json answer = co_await ApiClient::get(kReportPath, q);
    co_return SalesReport::fromJson(services::dataObjectOrEmpty(answer));
}

QCoro::Task<PosInvoicePage> PosService::invoices(int page, bool today) {
    TextFields q;
    q.set(QStringLiteral("page"), QString::number(page));
    if (today) q.set(QStringLiteral("today"), QStringLiteral("1"));
    const Json answer = co_await ApiClient::get(kTransactions, q);
    PosInvoicePage out;
    const Json& data = json::field(answer, "data");
    if (data.is_array()) {
        for (const Json& row : data) {
            if (row.is_object()) out.items.push_back(row);
        }
    }
    // A missing or null key falls back to the page that was asked for.
    auto pageOr = [&](const char* key) {
        const Json& v = json::field(answer, key);
        return v.is_null() ? int64_t(page) : formatters::asInt(v);
    };
    out.hasMore = pageOr("current_page") < pageOr("last_page");
    // Page 2 answered with current_page 2 and last_page 5 gives hasMore and lastPage 5. When
    // last_page is missing, hasMore is false and lastPage is the page asked for.
    out.lastPage = out.hasMore ? int(std::max<int64_t>(pageOr("last_page"), page + 1)) : page;
    co_return out;
}

QCoro::Task<Json> PosService::invoice(QString transactionId) {
    const Json answer = co_await ApiClient::get(transactionPath(transactionId));
    co_return services::dataObjectOrEmpty(answer);
}

QCoro::Task<Json> PosService::voidInvoice(QString transactionId, QString reason) {
    Json body = Json::object();
    // An empty reason is left out of the body.
    if (!reason.isEmpty()) body["reason"] = posStd(reason);
    const Json answer = co_await ApiClient::post(transactionPath(transactionId) + QStringLiteral("/void"), body);
    services::changes::sales().bump();
    services::changes::stock().bump();
    co_return answer;
}

QCoro::Task<double> PosService::returnInvoice(QString transactionId, std::vector<PosReturnLine> lines,
                                             QString refundMethod) {
    Json body = Json::object();
    body["refund_method"] = posStd(refundMethod);
    Json items = Json::array();
    for (const PosReturnLine& line : lines) {
        Json item = Json::object();
        item["transaction_item_id"] = posStd(line.itemId);
        item["quantity"] = line.quantity;
        item["restock"] = line.restock;
        items.push_back(std::move(item));
    }
    body["items"] = std::move(items);
    const Json answer = co_await ApiClient::post(transactionPath(transactionId) + QStringLiteral("/return"), body);
    services::changes::sales().bump();
    services::changes::stock().bump();
    // Returns the refunded total read from data.total.
    co_return formatters::asDouble(json::field(json::field(answer, "data"), "total"));
}

// ------------------------------------------------------------------ sale

Json PosService::saleBody(const std::vector<PosSaleLine>& lines, const QString& method, const QString& sessionId,
                          double discount, double paid, double total, const PosSaleOptions& o,
                          const QString& clientReference, const QString& soldAt) {
    // Computed with the same function sellSmart uses, so the body and the receipt agree.
    const SaleFigures f = figuresOf(method, paid, total, o);
    Json body = Json::object();
    body["pos_session_id"] = posStd(sessionId);
    // On account, any customer name in the options is ignored and only the debtor's details are
    // sent.
    if (o.onAccount) {
        Json debtor = Json::object();
        if (o.onAccount->customerId) debtor["customer_id"] = posStd(*o.onAccount->customerId);
        debtor["name"] = posStd(o.onAccount->name);
        if (o.onAccount->phone && !o.onAccount->phone->trimmed().isEmpty())
            debtor["phone"] = posStd(o.onAccount->phone->trimmed());
        body["on_account"] = std::move(debtor);
    } else if (o.customerName && !o.customerName->isEmpty()) {
        body["customer_name"] = posStd(*o.customerName);
    }
    if (discount > 0) body["discount_amount"] = discount;
    Json items = Json::array();
    for (const PosSaleLine& line : lines) {
        Json item = Json::object();
        item["variant_id"] = posStd(line.product.variantId);
        item["quantity"] = line.quantity;
        item["unit_price"] = line.product.price;
        items.push_back(std::move(item));
    }
    body["items"] = std::move(items);

    Json payments = Json::array();
    // On account, a payment is added only when something was paid now, capped at the total; paying
    // nothing sends an empty list.
    if (o.onAccount) {
        if (paid > 0) {
            Json p = Json::object();
            p["method"] = posStd(method);
            p["amount"] = std::min(paid, total);
            payments.push_back(std::move(p));
        }
    } else if (f.twoCurrency) {
        // One payment for each tender kept. amount is always in base, and tendered_amount, the
        // amount as handed over, is added only for non-base currencies. Change is described by
        // change_currency rather than change_amount.
        for (const TenderedAmount& t : f.kept) {
            Json p = Json::object();
            p["method"] = posStd(method);
            p["amount"] = o.fx->toBase(t.currency, t.amount);
            p["currency"] = posStd(t.currency);
            if (t.currency != o.fx->base) p["tendered_amount"] = t.amount;
            payments.push_back(std::move(p));
        }
    } else {
        Json p = Json::object();
        p["method"] = posStd(method);
        // Outside fx mode, the full amount handed over is sent with the change beside it: 50 paid
        // in cash on 47.50 gives amount 50 and change_amount 2.50.
        p["amount"] = paid;
        if (f.change > 0) p["change_amount"] = f.change;
        payments.push_back(std::move(p));
    }
    body["payments"] = std::move(payments);
    if (f.twoCurrency) {
        body["fx_currency"] = posStd(o.fx->alt);
        // twoCurrency was set only when a rate above zero existed, and changeCurrency is always
        // filled in that mode.
        body["fx_rate"] = *o.fx->rate;
        body["change_currency"] = posStd(*f.changeCurrency);
    }
    body["client_reference"] = posStd(clientReference);
    body["sold_at"] = posStd(soldAt);
    return body;
}

QString PosService::saleLabel(const std::vector<PosSaleLine>& lines, double paid, double total,
                              const PosSaleOptions& o) {
    int64_t pieces = 0;
    for (const PosSaleLine& line : lines) pieces += line.quantity;
    const QString count = Fmt::count(pieces, QStringLiteral("قطعة واحدة"), QStringLiteral("قطعتان"),
                                     QStringLiteral("قطع"), QStringLiteral("قطعة"));
    // The same half-cent rule as figuresOf: a sale on account that was paid in full gets the plain
    // sale label.
    const double credit = o.onAccount && total > paid + 0.005 ? round2(total - paid) : 0;
    if (o.onAccount && credit > 0)
        return QStringLiteral("بيع على الحساب (") + o.onAccount->name + QStringLiteral(") — ") + count;
    return QStringLiteral("بيع — ") + count;
}

QCoro::Task<PosSaleResult> PosService::sellSmart(PosSale sale) {
    std::vector<PosSaleLine> lines = std::move(sale.lines);
    const QString method = sale.method;
    const QString sessionId = sale.sessionId;
    const double discount = sale.discount, paid = sale.paid, subtotal = sale.subtotal, tax = sale.tax, total = sale.total;
    PosSaleOptions options = std::move(sale.options);
    // Validation comes first, so a bad figure throws before a reference is generated or anything
    // is built.
    checkFigures(lines, discount, paid, subtotal, tax, total, options);
    // A caller's client reference is reused, so the same sale keeps one reference across attempts;
    // otherwise a fresh UUID is made.
    const QString reference = options.clientReference ? *options.clientReference : offline_store::generateUuidV4();
    const SaleFigures figures = figuresOf(method, paid, total, options);
    // Written once: these bytes are what the store is sent and, when its answer does not come,
    // what the queue keeps, so the replay repeats the very request that failed.
    const QByteArray body = QByteArray::fromStdString(
        saleBody(lines, method, sessionId, discount, paid, total, options, reference, soldAtNow())
            .dump(-1, ' ', false, Json::error_handler_t::replace));

    bool offline = false;
    Json answer;
    try {
        answer = co_await ApiClient::postEncoded(kTransactions, body, /*repeatable=*/true);
    } catch (const ApiException& e) {
        if (!outcomeUnknown(e)) throw;
        offline = true;
    }

    if (!offline) {
        services::changes::sales().bump();
        services::changes::stock().bump();
        // A sale on account opens or grows its buyer's debt.
        if (options.onAccount) services::changes::customers().bump();
        const PosReceipt receipt = PosReceipt::fromJson(services::dataObject(answer));
        std::optional<double> balance;
        const Json& b = json::field(answer, "customer_balance");
        // customer_balance is optional; when it is absent, the receipt shows no balance.
        if (!b.is_null()) balance = formatters::asDouble(b);
        co_return PosSaleResult{false, completeReceipt(receipt, method, paid, total, options, figures, balance)};
    }

    // Kept on the device: the queued request is the one that just failed, unchanged, so
    // the replay of a sale the store did record is answered with that same sale.
    PendingOp op;
    op.type = QStringLiteral("sale");
    op.ref = reference;
    op.createdAt = soldAtNow();
    op.meta = Json::object();
    // The label and total in meta are for showing the queued operation; the queue sends body, not
    // meta.
    op.meta["label"] = posStd(saleLabel(lines, paid, total, options));
    op.meta["total"] = total;
    Json metaItems = Json::array();
    std::vector<std::pair<QString, int64_t>> stock;
    for (const PosSaleLine& line : lines) {
        Json item = Json::object();
        item["variant_id"] = posStd(line.product.variantId);
        item["quantity"] = line.quantity;
        metaItems.push_back(std::move(item));
        // Each line lowers its variant's stock by its quantity, stored as a negative amount.
        stock.emplace_back(line.product.variantId, -line.quantity);
    }
    op.meta["items"] = std::move(metaItems);
    // The operation and the lowered stock are kept together or not at all.
    const bool kept = co_await OfflineStore::enqueueSent(std::move(op), body, std::move(stock));
    if (!kept) throw OfflineSaveError();

    PosReceipt local;
    local.id = reference;
    const QTime localTime = app_clock::now().toLocalTime().time();
    // The local number comes from the device's local time, e.g. 14:05:09 gives OFF-140509; the
    // receipt's id is the reference.
    local.transactionNumber = QString::asprintf("OFF-%02d%02d%02d", localTime.hour(), localTime.minute(), localTime.second());
    local.subtotal = subtotal;
    local.discountAmount = discount;
    local.taxAmount = tax;
    local.total = total;
    for (const PosSaleLine& line : lines) {
        // A line's amount is unit price times quantity, with no share of the discount or tax.
        local.items.push_back(PosReceiptItem{line.product.displayName(), line.quantity,
                                             line.product.price * static_cast<double>(line.quantity)});
    }
    local.offline = true;
    // Offline there is no debtor balance to show.
    co_return PosSaleResult{true, completeReceipt(local, method, paid, total, options, figures, std::nullopt)};
}

// ------------------------------------------------------------------ queue

QCoro::Task<> PosService::deletePendingOp(QString ref) {
    // Sent by the replay under way and leaving the queue: the store has the sale.
    if (SyncService::wasSent(ref)) co_return;
    // The whole queue is read in order to find the operation by its ref.
    const std::vector<PendingOp> ops = co_await OfflineStore::queue();
    const auto it = std::find_if(ops.begin(), ops.end(), [&](const PendingOp& o) { return o.ref == ref; });
    // An unknown ref, for example one already removed, does nothing.
    if (it == ops.end()) co_return;
    std::vector<std::pair<QString, int64_t>> back;
    // Only queued sales hold items in meta; for a shift operation, back stays empty and no stock
    // changes.
    const Json& items = json::field(it->meta, "items");
    if (items.is_array()) {
        for (const Json& item : items) {
            if (!item.is_object()) continue;
            // The quantities are stored positive, so giving them back raises stock by the amounts
            // the sale took.
            back.emplace_back(formatters::asString(json::field(item, "variant_id")),
                              formatters::asInt(json::field(item, "quantity")));
        }
    }
    // The pieces go back only when this removal took the operation out of the queue: a
    // sale the replay sent meanwhile was sold.
    (void)co_await OfflineStore::removeOpWithStock(ref, std::move(back));
}
