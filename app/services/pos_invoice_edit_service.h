#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>
#include <vector>

#include "core/json.h"
#include "services/pos_service.h"

// One line of an invoice being corrected.
struct PosEditLine {
    QString variantId;  // empty when the invoice line had none
    QString name;
    double unitPrice = 0;
    int64_t quantity = 1;  // kept at 1 or more
    double taxRate = 0;
    std::optional<int64_t> stockLimit;  // none: no limit (invoice lines, products sold without stock)
};

// What the server answered to a replacement: the corrected invoice and the text to show.
struct PosEditResult {
    QString id;
    QString message;
};

// The correction of a counter invoice: the old one is cancelled and a corrected one is
// recorded in the shift that is open on the server now.
class PosInvoiceEditService {
public:
    // The open shift's id on the server; none when no shift is open.
    static QCoro::Task<std::optional<QString>> openSessionId();

    static QCoro::Task<PosEditResult> replace(QString transactionId, QString clientReference, QString customerId,
                                              QString customerName, std::vector<PosEditLine> lines, QString method,
                                              double discount, double paidNow, double total,
                                              std::optional<PosDebtor> debtor, QString sessionId);

    // The replacement's body, in the order the server reads it.
    [[nodiscard]] static Json replaceBody(const QString& clientReference, const QString& customerId,
                                          const QString& customerName, const std::vector<PosEditLine>& lines,
                                          const QString& method, double discount, double paidNow, double total,
                                          const std::optional<PosDebtor>& debtor, const QString& sessionId,
                                          const QString& soldAt);
    [[nodiscard]] static PosEditResult resultOf(const Json& answer);
};
