#pragma once

#include <QCoroTask>
#include <QString>
#include <vector>

#include "core/json.h"

// One kind of push notification the merchant may switch off. The server names the kinds.
struct NotificationCategory {
    QString key;
    QString label;
    QString hint;
    bool enabled = false;  // only the boolean true is on

    static NotificationCategory fromJson(const Json& j);
};

struct NotificationPrefs {
    std::vector<NotificationCategory> categories;
    QString always;  // the sentence about new orders, which always arrive
};

class NotificationPrefsService {
public:
    // A "data" that is not an object fails to decode (DecodeError).
    static QCoro::Task<NotificationPrefs> fetch();
    // Sends exactly {key: enabled}.
    static QCoro::Task<> set(QString key, bool enabled);
};
