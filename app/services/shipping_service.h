#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "core/json.h"
#include "models/shipping.h"

class ApiException;

// Shipping areas, an order's shipment, waybills and the Mirsal account check.
class ShippingService {
public:
    static QCoro::Task<std::vector<ShippingAreaGroup>> areas(std::optional<QString> carrier = std::nullopt);
    // Never raises on a refusal: 422 gives "invalid", anything else "unreachable".
    static QCoro::Task<MirsalAccountCheck> verifyAccount(QString email, QString password);
    static QCoro::Task<ShipmentCard> card(QString orderId);
    static QCoro::Task<Shipment> dispatchOrder(QString orderId);
    static QCoro::Task<Shipment> cancel(QString shipmentId);
    // Never empty: at least one (possibly empty) link.
    static QCoro::Task<QStringList> waybillUrls(QStringList shipmentIds);

    // How an account check refusal reads: {state, message}.
    static MirsalAccountCheck refusal(const ApiException& e);
};

// The link with the courier Babel Express.
class BabelService {
public:
    static QCoro::Task<BabelState> get();
    // The actions never raise on a refusal: "error" with the server's message.
    static QCoro::Task<BabelResult> update(std::optional<bool> enabled = std::nullopt,
                                           std::optional<QString> pickupType = std::nullopt);
    static QCoro::Task<BabelResult> verifyAccount(QString password, QString username);
    static QCoro::Task<BabelResult> rewireWebhook();
};
