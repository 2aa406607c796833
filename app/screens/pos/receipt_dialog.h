#pragma once

#include <QCoroTask>
#include <QString>
#include <functional>

#include "models/pos_records.h"

class QWidget;

// How the receipt dialog prints: the store header, the printable receipt and the receipt
// printer of this computer (the system print dialog when none is chosen).
namespace receipt_print {

enum class Outcome { Sent, Cancelled, Failed };
struct Result {
    Outcome outcome = Outcome::Sent;
    QString error;  // the Arabic reason of a failure
};
using Printer = std::function<QCoro::Task<Result>(PosReceipt receipt)>;

// Replaces the receipt printer (an empty printer puts it back).
void setPrinter(Printer printer);
// The receipt printer itself, whatever is installed.
QCoro::Task<Result> printOnReceiptPrinter(PosReceipt receipt);
// Through the installed printer, else the receipt printer; never throws.
QCoro::Task<Result> print(PosReceipt receipt);

}  // namespace receipt_print

// Confirms a finished sale and repeats its money; "بيع جديد" holds the focus, so Enter
// closes it and the cashier is back at an empty cart.
namespace receipt_dialog {
QCoro::Task<> show(QWidget* context, PosReceipt receipt);
}
