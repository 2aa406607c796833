#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>
#include <vector>

#include "models/currency_config.h"
#include "models/pos_records.h"
#include "services/pos_service.h"

class QWidget;

struct CheckoutArgs {
    QString shiftId;
    std::vector<PosSaleLine> lines;
    std::optional<PosCurrencyConfig> fx;  // only while the counter sells in two currencies
    bool altShown = false;                // the counter shows its amounts in the second currency
};

// Where the cashier finishes a sale. Completes with the recorded sale's receipt, or none
// when the sheet was closed without a sale.
namespace checkout_sheet {
QCoro::Task<std::optional<PosReceipt>> show(QWidget* context, CheckoutArgs args);
}
