#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>
#include <vector>

#include "core/json.h"

// One turn of an assistant conversation as sent.
struct AssistantMessage {
    QString role;
    QString text;
};

// A product the merchant mentioned to the assistant.
struct AssistantMention {
    QString id;
    QString name;
};

// The store assistant, its memory, skills and automations, and the read-only feeds of
// insights, achievements and tutorial links. Answers are returned raw.
class InsightsService {
public:
    // How long one assistant turn may take (tests shorten it).
    static inline std::chrono::milliseconds askLimit{150000};
    static QCoro::Task<Json> ask(std::vector<AssistantMessage> messages, std::optional<QString> mode,
                                 std::optional<QString> page, std::vector<AssistantMention> mentions = {});
    static Json askBody(const std::vector<AssistantMessage>& messages, const std::optional<QString>& mode,
                        const std::optional<QString>& page, const std::vector<AssistantMention>& mentions);
    static QCoro::Task<Json> assistantHub();
    static QCoro::Task<Json> confirmWrite(QString id, std::optional<Json> overrides = std::nullopt);
    static QCoro::Task<Json> rejectWrite(QString id);
    static QCoro::Task<Json> confirmAllWrites(QStringList ids);
    static QCoro::Task<> deleteAutomation(QString id);
    static QCoro::Task<> deleteSkill(QString name);
    static QCoro::Task<> forgetFact(QString text);
    static QCoro::Task<Json> setSetupColor(QString color);
    static QCoro::Task<Json> setSetupCurrency(QString currency);
    static QCoro::Task<std::vector<Json>> mentionProducts(QString search);
    static QCoro::Task<Json> insights();
    static QCoro::Task<Json> achievements();
    // The tutorial links: requested once per process; callers that come while the
    // request runs share it. Never fails: a failure gives {} for the rest of the run.
    static QCoro::Task<Json> tutorials();

    // Empties the tutorial slot, as at the start of a process (tests only).
    static void resetTutorialsForTest();
};
