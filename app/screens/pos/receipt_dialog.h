#pragma once

#include <QCoroTask>
#include <QString>
#include <functional>

#include "models/pos_records.h"

class QWidget;

// How the receipt dialog prints: through the receipt printing of the invoices area.
namespace receipt_print {

enum class Outcome { Sent, Cancelled, Failed };
struct Result {
    Outcome outcome = Outcome::Sent;
    QString error;  // the Arabic reason of a failure
};
using Printer = std::function<QCoro::Task<Result>(PosReceipt receipt)>;

void setPrinter(Printer printer);
QCoro::Task<Result> print(PosReceipt receipt);

}  // namespace receipt_print

// Confirms a finished sale and repeats its money; "بيع جديد" holds the focus, so Enter
// closes it and the cashier is back at an empty cart.
namespace receipt_dialog {
QCoro::Task<> show(QWidget* context, PosReceipt receipt);
}
