#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "core/json.h"

// The day-by-day programme of a new store, as "/dashboard/journey" reports it. Decoding is
// strict where the server promises numbers and lists: a whole number sent as text, a list that
// is not a list or a "data" that is not an object fails the whole read with a DecodeError.

struct JourneyProgress {
    int current = 0;
    int goal = 0;
    QString unit;
    double ratio() const;
    static JourneyProgress fromJson(const Json& j);
};

struct JourneyReview {
    QString verdict = QStringLiteral("fix");
    QString text;
    bool good() const { return verdict == QStringLiteral("good"); }
    static JourneyReview fromJson(const Json& j);
};

struct JourneyOutcome {
    QString label;
    bool achieved = false;
    static JourneyOutcome fromJson(const Json& j);
};

struct JourneyShare {
    QString label;
    QString message;
    static JourneyShare fromJson(const Json& j);
};

struct JourneyStep {
    QString label;
    bool done = false;
    std::optional<QString> action;
    static JourneyStep fromJson(const Json& j);
};

struct JourneyPhase {
    QString title;
    QString goal;
    int current = 0;
    int target = 0;
    static JourneyPhase fromJson(const Json& j);
};

struct JourneyTask {
    QString key;
    int day = 0;
    QString title;
    QString instruction;
    QString check = QStringLiteral("auto");
    QString status = QStringLiteral("locked");
    std::optional<QString> action;
    std::optional<QString> cta;
    std::optional<QString> lesson;
    std::optional<JourneyProgress> progress;
    std::vector<JourneyShare> share;
    std::vector<JourneyStep> steps;
    std::optional<QString> target;
    std::optional<QString> stake;
    std::optional<QString> tip;
    std::optional<JourneyReview> review;
    std::optional<JourneyOutcome> outcome;

    bool done() const { return status == QStringLiteral("done"); }
    static JourneyTask fromJson(const Json& j);
};

struct JourneyState {
    bool enrolled = false;
    bool active = false;
    int day = 0;
    int daysTotal = 15;
    int daysLeft = 0;
    int done = 0;
    int total = 0;
    bool finished = false;
    std::vector<JourneyTask> tasks;
    std::vector<JourneyPhase> phases;
    std::optional<QString> note;
    QStringList justCompleted;
    QString storeUrl;

    const JourneyTask* currentTask() const;
    // `previous`: the state this reply replaces; only its store URL is carried over.
    static JourneyState fromJson(const Json& reply, const JourneyState* previous = nullptr);
};
