#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "widgets/card_frame.h"

// Small building blocks of the home dashboard.
namespace home_widgets {

// "صباح الخير" until noon, "نهارك سعيد" until six, then "مساء الخير".
QString greeting(int hour);
// The same for the hour of app_clock::now().
QString greeting();

// The next target above a count: the first of 5, 10, 20, 50, 100, 250, 500, 1000, 2500, 5000,
// 10000 above it, then the next multiple of 10000.
long long nextGoal(long long count);

// The darker end of the primary colour, for the sales card's diagonal.

}  // namespace home_widgets

// Children in rows of `columns`: each row is as high as a cell of a full row at the given
// aspect ratio, and a short last row shares the full width rather than leaving holes.
class BalancedGrid : public QWidget {
    Q_OBJECT
public:
    BalancedGrid(QList<QWidget*> children, int columns, int spacing, double aspectRatio, QWidget* parent = nullptr);

    double rowHeightFor(int width) const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();
    QList<QWidget*> cells_;
    int columns_;
    int spacing_;
    double aspect_;
};

// A card that nudges the merchant: an icon on a tinted tile, a title, a text and, only with
// both a label and an action, a tonal button.
class EncourageCard : public CardFrame {
    Q_OBJECT
public:
    EncourageCard(const QString& icon, const QString& title, const QString& text,
                  std::optional<QString> actionLabel = std::nullopt, std::function<void()> action = {},
                  std::optional<QColor> color = std::nullopt, QWidget* parent = nullptr);
};

// A card filled with the primary colour's diagonal (the sales figures).
class HeroCard : public QWidget {
    Q_OBJECT
public:
    explicit HeroCard(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
