#pragma once

#include <QCoroTask>
#include <QString>
#include <functional>

class QWidget;

namespace pos_invoices_screen {

// Shows one counter invoice with its print, copy, share, correction, return and void, and
// completes when it is closed. `onChanged` runs after every void, return and correction.
QCoro::Task<> showInvoiceSheet(QWidget* context, QString transactionId, std::function<void()> onChanged);

}  // namespace pos_invoices_screen
