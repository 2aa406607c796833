#pragma once

#include <QColor>
#include <QCoroTask>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "models/accounting.h"
#include "models/accounting_rules.h"

class FilterChip;
class QLabel;
class QPushButton;

// The building blocks of every accounting page.
namespace acc_widgets {

// An amount with the store's currency.
QString money(double amount);

// The account picker in a sheet: the chosen account, none when closed without a choice.
QCoro::Task<std::optional<CoaAccount>> pickAccount(QWidget* context, std::vector<CoaAccount> accounts);

// Green for a profit of zero or more, red for a loss.
QColor profitColor(double net);

// The earliest day a period or an entry may start.
QDate firstDay();

// Keeps a button as wide as its text and icon in the theme's button font, so its label is
// never cut.
void fitText(QPushButton* button);

}  // namespace acc_widgets

// The period chooser: the presets and a custom range. It holds no period of its own beyond
// what it shows; the page stores the new one and reloads.
class PeriodBar : public QWidget {
    Q_OBJECT
public:
    PeriodBar(const AccPeriod& period, std::function<void(AccPeriod)> onChanged, QWidget* parent = nullptr);
    void setPeriod(const AccPeriod& period);
    FilterChip* chip(const QString& key) const;

private:
    void chooseCustom();

    AccPeriod period_;
    std::function<void(AccPeriod)> onChanged_;
    std::map<QString, FilterChip*> chips_;
};

// The page body: the content at most `maxWidth` wide, centred at the top.
class AccBody : public QWidget {
    Q_OBJECT
public:
    explicit AccBody(QWidget* child, int maxWidth = 860, QWidget* parent = nullptr);
};

// A card with an optional title row (and a small control at its end).
class AccCard : public QWidget {
    Q_OBJECT
public:
    AccCard(const QString& title, QWidget* child, QWidget* trailing = nullptr, int inset = 14,
            QWidget* parent = nullptr);
};

// A label and an amount on one row, with an optional caption under the label.
class AmountRow : public QWidget {
    Q_OBJECT
public:
    AmountRow(const QString& label, double amount, const std::optional<QString>& caption = std::nullopt,
              bool bold = false, const std::optional<QColor>& color = std::nullopt, QWidget* parent = nullptr);
    QLabel* amountLabel() const { return amount_; }

private:
    QLabel* amount_;
};

// The empty line of a card: an icon over a message.
class AccEmpty : public QWidget {
    Q_OBJECT
public:
    AccEmpty(const QString& message, const QString& icon, QWidget* parent = nullptr);
};
