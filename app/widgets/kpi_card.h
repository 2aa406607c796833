#pragma once

#include <QColor>
#include <optional>

#include "widgets/card_frame.h"

class ElidedLabel;
class QLabel;

// A figure card for dashboards: an icon tile, the value, the label with an optional
// badge, and an optional progress bar.
class KpiCard : public CardFrame {
    Q_OBJECT
public:
    // `icon` names an icon of the app's set.
    KpiCard(const QString& label, const QString& value, const QString& icon, const QColor& color,
            std::optional<QString> badge = std::nullopt,
            std::optional<double> progress = std::nullopt, QWidget* parent = nullptr);

    void setValue(const QString& value);
    void setLabel(const QString& label);
    void setBadge(std::optional<QString> badge);
    // Shown clamped to 0..1; none removes the bar and its gap.
    void setProgress(std::optional<double> progress);

    QString value() const;
    // The share of the bar that is filled, or none without a bar.
    std::optional<double> shownProgress() const;

private:
    QColor color_;
    ElidedLabel* value_;
    ElidedLabel* label_;
    QLabel* badge_;
    class KpiProgressBar* bar_;
    QWidget* barGap_;
};
