#pragma once

#include <QColor>
#include <QWidget>

#include "core/json.h"

// The store's current advice as the server ranks it; it loads itself and takes no space
// while loading, after a failure, or without advice. The rows are not tappable.
class AdviceCard : public QWidget {
    Q_OBJECT
public:
    explicit AdviceCard(QWidget* parent = nullptr);

    // Shows an answer of the insights endpoint (the load calls it).
    void showAnswer(const Json& answer);

    // The colour of a severity: "high" red, "medium" (or missing) amber, else green.
    static QColor severityColor(const Json& severity);
    // The icon of the app's set for an advice icon name; a lightbulb for any other.
    static QString iconFor(const QString& name);
};
