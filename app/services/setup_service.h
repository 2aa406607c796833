#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>
#include <vector>

#include "core/json.h"

// One entry of the setup checklist or of the launch goals.
struct SetupStep {
    QString key;
    bool done = false;
    std::optional<int> current;
    std::optional<int> goal;

    static SetupStep fromJson(const Json& j);
};

// The store's setup record as the service keeps it. Missing keys take their defaults;
// a key of the wrong kind ("steps" not a list, a count not a number) is a DecodeError.
struct SetupState {
    bool published = true;
    bool ready = false;
    QString storeType = QStringLiteral("retail");
    QString storeUrl;
    std::vector<SetupStep> steps;
    int completed = 0;
    int total = 0;
    bool codEnabled = false;
    std::vector<SetupStep> launchSteps;
    int launchCompleted = 0;
    int launchTotal = 0;
    bool launchDismissed = false;
    bool journey = false;
    bool pos = false;

    // The store delivers goods (digital and top-up stores do not).
    bool ships() const { return storeType == QStringLiteral("retail"); }

    static SetupState fromJson(const Json& j);
};

// The store's setup checklist on the store API.
class SetupService {
public:
    static QCoro::Task<SetupState> fetch();
    // what: "shipping_free", "payments_cod" or "logo_text".
    static QCoro::Task<SetupState> confirm(QString what);
    static QCoro::Task<SetupState> dismissLaunch();
    // channel: "wa_status", "wa_groups", "instagram", "facebook"; when: "now", "tonight", "tomorrow".
    static QCoro::Task<SetupState> sharePlan(QString channel, QString when);
    static QCoro::Task<SetupState> publish();
    // A link to the unpublished storefront; empty when the answer has none.
    static QCoro::Task<QString> previewUrl();

private:
    static QCoro::Task<SetupState> action(Json body);
};
