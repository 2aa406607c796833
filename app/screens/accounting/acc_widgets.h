#pragma once

#include <QColor>
#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "models/accounting.h"
#include "models/accounting_rules.h"
#include "kit/submit.h"

class FilterChip;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
namespace kit {
class LoadView;
class Page;
}  // namespace kit

// The building blocks of every accounting page.
namespace acc_widgets {

// For a row sent whose answer was lost (the store may have saved it): the page's rows are read
// again before its action can be pressed again, so nothing is added twice.
template <typename Screen>
kit::SubmitOptions rereadOnLostAnswer(QPointer<Screen> screen) {
    kit::SubmitOptions options;
    options.refresh = [screen]() -> QCoro::Task<> {
        if (!screen) co_return;
        auto reading = screen->reloaded();
        co_await std::move(reading);
    };
    return options;
}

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

// The short record lists of the accounting pages (tax rates, fiscal years, expense categories):
// one card of rows, each a title over a muted subtitle with its controls at the end.
namespace acc_list {

// The page's body: a load view over the column the list is drawn in (`content`), with
// `skeletonRows` rows while the first load runs and room below it; F5 runs `reload`.
kit::LoadView* addView(kit::Page* page, QVBoxLayout** content, const QString& errorName, std::function<void()> reload,
                       int skeletonRows = 6);
// Draws `content` again: `intro` in muted text when there is one, then `rows` in one card, or
// the empty state when there are none.
void show(QVBoxLayout* content, const QString& intro, const QList<QWidget*>& rows, const QString& emptyMessage,
          const QString& emptyIcon);
// The line of `row`: the title over the muted subtitle, named `titleName` and `subtitleName`.
// The row's controls go at the returned line's end.
QHBoxLayout* rowLine(QWidget* row, const QString& title, const QString& titleName, const QString& subtitle,
                     const QString& subtitleName, int endInset);
// The bin at a row's end.
QPushButton* binButton(const QString& objectName);

}  // namespace acc_list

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
