#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <exception>
#include <string>
#include <optional>
#include <vector>

#include "core/api_exception.h"
#include "core/json.h"
#include "models/currency_config.h"
#include "models/pos_records.h"

// (offline, session) of the shift operations; the session may be absent for the current one.
struct PosSessionResult {
    bool offline = false;
    std::optional<PosSessionInfo> session;
};

struct PosOfflineResult {
    bool offline = false;
};

struct PosSearchResult {
    bool offline = false;
    std::vector<PosProduct> results;
};

// (offline, matches) of a scanned code: only products whose barcode or SKU is that code.
struct PosScanResult {
    bool offline = false;
    std::vector<PosProduct> matches;
};

struct PosInvoicePage {
    bool hasMore = false;
    int lastPage = 1;  // the page asked when it is the last one
    std::vector<Json> items;
};

struct PosShiftSummary {
    struct Alt {
        QString currency;
        double opening = 0;
        double cashIn = 0;
        double expected = 0;
    };
    double opening = 0;
    double expected = 0;
    double cashIn = 0;
    double refunds = 0;
    double sales = 0;
    double debtIn = 0;
    double expensesOut = 0;
    std::optional<Alt> alt;
};

struct PosReturnLine {
    QString itemId;
    int64_t quantity = 0;
    bool restock = false;
};

// One cart line of a sale.
struct PosSaleLine {
    PosProduct product;
    int64_t quantity = 0;
};

// The customer who owes the rest of a sale on account.
struct PosDebtor {
    std::optional<QString> customerId;  // an existing customer
    QString name;
    std::optional<QString> phone;
};

// The named inputs of sellSmart, given with designated initializers.
struct PosSaleOptions {
    std::optional<QString> changeCurrency{};
    std::optional<QString> customerName{};
    std::optional<PosCurrencyConfig> fx{};
    std::optional<PosDebtor> onAccount{};
    std::vector<TenderedAmount> tendered{};
    // The checkout's own reference, made once when the checkout opens and sent by every
    // attempt, so a retry of a sale whose answer was lost is the same sale to the store.
    std::optional<QString> clientReference{};
};

// One sale of the counter: its lines, how it was paid and its figures.
struct PosSale {
    std::vector<PosSaleLine> lines{};
    QString method{};
    QString sessionId{};
    double discount = 0;
    double paid = 0;
    double subtotal = 0;
    double tax = 0;
    double total = 0;
    PosSaleOptions options{};
};

struct PosSaleResult {
    bool offline = false;
    PosReceipt receipt;
};

// A sale whose figures cannot be right (an amount that is not finite, or anything below
// zero): refused before anything is sent or queued. Not an ApiException,
// so it is never read as "no network".
class SaleFiguresError : public UserFacingError {
public:
    SaleFiguresError();

    static inline const QString kMessage =
        QStringLiteral("أرقام البيع غير صالحة — راجع الأسعار والكميات والمبالغ وحاول مجدداً.");
};

// The counter's calls to the store API. The "smart" ones try the server first and, only
// when it cannot be reached (an ApiException without a status code), answer from the
// offline store or queue the operation, saying which road was taken. The money posts
// (sale, shift open and close) are queued also when their outcome is unknown (a 5xx, or
// a success that could not be read): the replay carries them idempotently, so only a
// refusal (4xx) is a failure.
class PosService {
public:
    static inline const QString kOfflineSession = QStringLiteral("@offline");

    // ---- shifts
    static QCoro::Task<PosSessionResult> currentSessionSmart();
    static QCoro::Task<PosSessionResult> openSessionSmart(double openingBalance,
                                                          std::optional<QString> warehouseId = std::nullopt,
                                                          std::optional<double> altOpening = std::nullopt);
    static QCoro::Task<> closeSession(QString sessionId, double actualClosing, std::optional<double> altActual,
                                      QString notes);
    static QCoro::Task<PosOfflineResult> closeSessionSmart(QString sessionId, double actualClosing,
                                                           std::optional<double> altActual, QString notes);
    static QCoro::Task<std::optional<PosShiftSummary>> shiftSummary();

    // ---- catalogue, search, currency
    // Replaces the stored catalogue from every page of the server's, or leaves it as it was
    // and fails: a page that is no list (a login page, a broken answer) is not "no rows".
    static QCoro::Task<int> refreshCatalog();
    // The most rows a download of the catalogue takes before it stops as a failure; far more
    // than any store sells (tests lower it).
    static inline size_t catalogRowCap = 500000;
    static QCoro::Task<std::vector<PosProduct>> search(QString query);
    static QCoro::Task<PosSearchResult> searchSmart(QString query);
    static QCoro::Task<std::vector<PosProduct>> searchLocal(QString query);
    // The products a scanned code names: the server's search kept to exact code matches
    // (12/13-digit twins included), or, without a network, one indexed lookup in the
    // local catalogue. A scan never needs the name matches searchSmart would also bring.
    static QCoro::Task<PosScanResult> scanSmart(QString code);
    static QCoro::Task<std::vector<PosProduct>> scanLocal(QString code);
    static QCoro::Task<std::optional<PosCurrencyConfig>> currencySmart();
    static QCoro::Task<PosCurrencyConfig> updateCurrency(std::optional<QString> alt, bool enabled,
                                                         std::optional<double> rate);
    static QCoro::Task<PosProduct> quickProduct(QString name, double price,
                                                std::optional<QString> barcode = std::nullopt,
                                                std::optional<double> cost = std::nullopt,
                                                std::optional<int64_t> quantity = std::nullopt);

    // ---- reports and invoices
    static QCoro::Task<PosToday> today();
    static QCoro::Task<SalesReport> salesReport(QDateTime from, QDateTime to);
    static QCoro::Task<PosInvoicePage> invoices(int page, bool today);
    static QCoro::Task<Json> invoice(QString transactionId);
    static QCoro::Task<Json> voidInvoice(QString transactionId, QString reason);
    static QCoro::Task<double> returnInvoice(QString transactionId, std::vector<PosReturnLine> lines,
                                             QString refundMethod);

    // ---- sale
    static QCoro::Task<PosSaleResult> sellSmart(PosSale sale);

    // ---- queue
    // Deletes a queued operation and gives a deleted sale's pieces back to the cached stock.
    static QCoro::Task<> deletePendingOp(QString ref);

    // Now in UTC, ISO-8601 with milliseconds and "Z": "sold_at" and "created_at".
    static QString soldAtNow();
    // The cached shift's warehouse, when there is one.
    static QCoro::Task<std::optional<QString>> shelf();

    // The sale body as sellSmart sends and queues it, with the attempt's own reference and time.
    static Json saleBody(const std::vector<PosSaleLine>& lines, const QString& method, const QString& sessionId,
                         double discount, double paid, double total, const PosSaleOptions& options,
                         const QString& clientReference, const QString& soldAt);
    // "بيع — 3 قطع" and the like.
    static QString saleLabel(const std::vector<PosSaleLine>& lines, double paid, double total,
                             const PosSaleOptions& options);
};
