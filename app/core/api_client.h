#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "core/json.h"

// The process-wide API client and session holder. This first form holds only the
// session that start-up and the frame need; requests come with the API client proper.
class ApiClient {
public:
    // Session (see restore()).
    static inline std::optional<QString> token;
    static inline std::optional<QString> subdomain;
    static inline std::optional<QString> storeName;
    static inline std::optional<QString> userName;
    static inline QString role = QStringLiteral("owner");
    static inline std::optional<QString> storefrontUrl;

    static bool isSignedIn() { return token && subdomain; }
    static bool isCashier() { return role == QStringLiteral("cashier"); }

    // Reads the session from the preferences and the secure credential store.
    static QCoro::Task<> restore();
    static QCoro::Task<> clearSession();

    // Hooks set once at start-up.
    static inline std::function<void()> onUnauthorized;
    static inline std::function<void(const std::vector<Json>&)> onTasksCompleted;
    static inline std::function<void(const QString& method, const QString& path, int status)>
        onResponse;
};
