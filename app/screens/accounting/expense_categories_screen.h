#pragma once

#include <QCoroTask>
#include <memory>

#include "kit/page.h"

// The expense categories and the account each one's expenses are posted to.
class ExpenseCategoriesScreen : public kit::Page {
    Q_OBJECT
public:
    explicit ExpenseCategoriesScreen(QWidget* parent = nullptr);
    ~ExpenseCategoriesScreen() override;

    // Loads the categories and the accounts again.
    void reload();
    // The same, awaited: ends when the answer is on screen (or its failure).
    QCoro::Task<> reloaded();

private:
    void showRows();

    struct Impl;
    std::unique_ptr<Impl> d;
};
