#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

// The restyling sheet of a product's pictures: the service cuts the product out onto a
// backdrop, or photographs it anew in a scene, and the result becomes the main picture.
namespace photo_styles_sheet {

// Completes with true only when the sheet was closed after a picture changed (the caller
// reads the product again).
QCoro::Task<bool> showPhotoStylesSheet(QWidget* context, QStringList imageIds, QStringList imageUrls,
                                       std::optional<int> startIndex, std::optional<QString> mainUrl,
                                       QString productId);

}  // namespace photo_styles_sheet
