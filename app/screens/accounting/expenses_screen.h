#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "models/accounting.h"
#include "kit/page.h"

struct AccPeriod;
struct ExpenseFields;

// The expenses of a period, narrowed to a category when one is chosen, with the total of
// what is loaded; each opens in the expense sheet, and the app bar leads to the categories.
class ExpensesScreen : public kit::Page {
    Q_OBJECT
public:
    explicit ExpensesScreen(QWidget* parent = nullptr);
    ~ExpensesScreen() override;

    // Loads the first page of the current period and category again.
    void reload();
    void setPeriod(const AccPeriod& period);
    void setCategory(const std::optional<QString>& categoryId);

private:
    void loadCategories();
    void showCategories();
    void showSummary();

    struct Impl;
    std::unique_ptr<Impl> d;
};

namespace expenses_screen {

// What the expense sheet holds as typed.
struct ExpenseDraft {
    QString description;
    QString amountText;
    QString taxText;
    QString method = QStringLiteral("cash");
    bool fromDrawer = true;
    std::optional<QString> categoryId;
    QString reference;
    QDateTime date;
};

// The first reason the draft may not be saved, none when it may.
[[nodiscard]] std::optional<QString> problemOf(const ExpenseDraft& draft);
// What is sent for a draft that may be saved: trimmed texts, an unreadable tax as 0.
[[nodiscard]] ExpenseFields fieldsOf(const ExpenseDraft& draft);
// The hint under the method chips.
[[nodiscard]] QString methodHint(const QString& method);
// The label of a method in a row ("أخرى" for anything unknown).
[[nodiscard]] QString methodLabel(const QString& method);

// Records a new expense (none) or edits one. True after a save; none when the sheet was
// closed otherwise. Without categories the sheet asks for them itself.
QCoro::Task<std::optional<bool>> showExpenseSheet(QWidget* context, std::optional<ExpenseRow> expense,
                                                  std::vector<ExpenseCategoryRow> categories = {});

}  // namespace expenses_screen
