#pragma once

#include <QWidget>

#include "core/json.h"

// The store's ladder of achievements in tiers, with progress and rewards; it loads itself
// and takes no space while loading, after a failure, or without tiers.
class AchievementsCard : public QWidget {
    Q_OBJECT
public:
    explicit AchievementsCard(QWidget* parent = nullptr);

    // Shows an answer of the achievements endpoint (the load calls it).
    void showAnswer(const Json& answer);
    // "أنجزت 3 من 7 — …" for an answer.
    static QString summary(const Json& answer);
};
