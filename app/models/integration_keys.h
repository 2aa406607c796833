#pragma once

#include <QString>

#include "core/json.h"

// The four settings keys of the integrations screen, read from the settings record and
// written back as one partial update.
namespace integration_keys {

struct Values {
    QString pixelId;
    bool whatsappNotifications = false;
    QString instanceId;
    QString token;           // what the merchant typed now; empty keeps the stored token
    bool tokenStored = false;  // the server holds a token (its text is never shown)
};

// The stored record's values. The token itself never comes back from the server.
Values fromSettings(const Json& settings);
// The save body, in the order of the screen: blanks go as null, the switch as set, and the
// token only when a new one was typed.
Json body(const Values& v);

}  // namespace integration_keys
