#pragma once

#include <QCoroTask>
#include <QString>
#include <vector>

#include "core/json.h"

// What a successful link of a gateway answered: the new account ("data" when it is an
// object, else null) and the server's message (empty when none).
struct GatewayLinkAnswer {
    Json account;
    QString message;
};

// The online payment gateways the store API describes, and the store's links to them. The
// gateway key goes into paths through the path helper. Failures reach the caller.
class PaymentGatewaysService {
public:
    // The descriptors of "data", each an object (other entries skipped); none when "data" is
    // not a list.
    static QCoro::Task<std::vector<Json>> list();
    static QCoro::Task<GatewayLinkAnswer> link(QString key, Json credentials);
    // The new account object, or null when the answer has none.
    static QCoro::Task<Json> setEnabled(QString key, bool enabled);
    static QCoro::Task<> unlink(QString key);
};
