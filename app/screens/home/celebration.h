#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

#include "core/json.h"

class QWidget;

// Celebrates, at most once per run, an achievement reached since the merchant was last told.
class Celebration {
public:
    // True when a celebration was shown (after it was closed); every failure gives false.
    static QCoro::Task<bool> maybeShow(QWidget* context);
    static void resetForTest() { asked_ = false; }

    static inline const QString prefKey = QStringLiteral("celebrated_achievements_v1");

    // What one run decides from the reached keys and the stored preference text.
    struct Decision {
        std::optional<QStringList> store;  // the new preference value, none to leave it
        std::optional<QString> key;        // the achievement to celebrate
    };
    static Decision decide(const QStringList& reached, const std::optional<QString>& stored);
    // The done achievements' keys, tier by tier, in the server's order.
    static QStringList reachedKeys(const Json& answer);
    // The title and text of an achievement's celebration; none for keys without one.
    static std::optional<std::pair<QString, QString>> message(const QString& key);

private:
    static inline bool asked_ = false;
};
