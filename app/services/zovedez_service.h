#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

#include "core/json.h"

// A question of the guidance engine, with its answers as (key, label) pairs.
struct ZovedezQuestion {
    QString key;
    QString title;
    std::vector<std::pair<QString, QString>> answers;

    static ZovedezQuestion fromJson(const Json& j);
};

// An advice card of the guidance engine, with an optional call to action.
struct ZovedezCardData {
    QString rule;
    std::optional<QString> title;
    std::optional<QString> body;
    std::optional<QString> ctaLabel;
    std::optional<QString> ctaAction;
    std::optional<QString> ctaPage;

    static ZovedezCardData fromJson(const Json& j);
};

// What the guidance engine shows the owner now: a question, a card, both or neither.
// "question", "card" and "cta" must be objects when present (else DecodeError).
struct ZovedezState {
    std::optional<ZovedezQuestion> question;
    std::optional<ZovedezCardData> card;

    static ZovedezState fromJson(const Json& j);
};

class ZovedezService {
public:
    static QCoro::Task<ZovedezState> fetch();
    // The engine's next question or card after the answer.
    static QCoro::Task<ZovedezState> answer(QString questionKey, QString answerKey);
};
