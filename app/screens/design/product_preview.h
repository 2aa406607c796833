#pragma once

#include <QCoroTask>
#include <QString>

class QWidget;

namespace store_preview_screen {

// One product's page on the storefront: the store names the link, the storefront preview
// page opens it. Completes when that page is closed, or after the 4-second snack when the
// store gives no link that may be opened.
QCoro::Task<> openProductPreview(QWidget* context, QString productId);

}  // namespace store_preview_screen
