#pragma once

#include <QCoroTask>
#include <QString>

class QWidget;
struct OrderDetail;

// Reaching a customer or handing an order to a delivery agent.
namespace order_contact {

// The call / WhatsApp / copy sheet for a phone number; completes once the chosen action
// has started. Nothing happens when the calling screen has gone by then.
QCoro::Task<> showPhoneActions(QWidget* context, QString phone);
// Copies, then says so while the calling screen is still shown.
void copyWithSnack(QWidget* context, const QString& text);
// The plain-text order summary for the courier.
QString courierMessage(const OrderDetail& order);
// Hands courierMessage(order) to the share facility.
QCoro::Task<> shareToCourier(OrderDetail order);
// A map search for the coordinates exactly as received (each percent-encoded).
QString mapLink(const QString& lat, const QString& lng);

}  // namespace order_contact
