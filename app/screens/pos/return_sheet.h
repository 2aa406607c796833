#pragma once

#include <QCoroTask>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "core/json.h"
#include "services/pos_service.h"

class QWidget;

// The return of pieces of a counter invoice: which pieces come back, whether each line goes
// back on the shelf, and how the money goes back.
namespace return_sheet {

struct Args {
    std::vector<Json> items;                          // the invoice's sold lines
    std::function<int64_t(const QString&)> returnedOf;  // pieces of a line returned before
    bool hasCustomer = false;
    bool onCredit = false;
};

struct Choice {
    std::vector<PosReturnLine> lines;
    QString method;
};

// Sends one return; gives the refunded total.
using Send = std::function<QCoro::Task<double>(Choice)>;

struct Outcome {
    QString method;
    double refunded = 0;
};

// Shows the sheet over `context`. The sheet sends the return itself and closes only when the
// server accepted it, so a refusal leaves the choices in place for another try. None when
// the sheet was dismissed.
QCoro::Task<std::optional<Outcome>> show(QWidget* context, Args args, Send send);

// The snack after an accepted return.
[[nodiscard]] QString doneText(const QString& method, const QString& amount);

}  // namespace return_sheet
