#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QPushButton>
#include <QString>
#include <optional>

class QImage;
class QPainter;
class QRectF;

// The storefront's address as a QR code (error correction Q, square dark modules): the small
// button of the dashboard's store card, the sheet that shows it, and the picture file that is
// saved to the user's pictures or shared.
namespace store_qr {

// Paints the code's modules into `area`; false when the address cannot be encoded.
bool paint(QPainter& painter, const QRectF& area, const QString& address);
// The picture file's bytes: 1024 x 1024, modules only on a transparent background. None when
// the encoder gives nothing.
std::optional<QByteArray> png(const QString& address);
// Writes the picture to the temporary folder under its safe name, through a temporary file
// renamed into place; gives the path. Throws when it cannot be written.
QString writeTemp(const QString& address, const QByteArray& bytes);

// Opens the sheet for `address`; completes when it closes.
QCoro::Task<> showStoreQr(QWidget* context, QString address);

}  // namespace store_qr

// The compact QR icon button: disabled for a blank address, otherwise it opens the sheet.
class StoreQrButton : public QPushButton {
    Q_OBJECT
public:
    explicit StoreQrButton(const QString& address, QWidget* parent = nullptr);
};
