#pragma once

#include <memory>

#include "kit/page.h"

// The customer debt book: who owes what, each debtor's statement, payments, old debts
// from the paper book, forgiveness and a WhatsApp reminder. Online only.
class DebtsScreen : public kit::Page {
    Q_OBJECT
public:
    explicit DebtsScreen(QWidget* parent = nullptr);
    ~DebtsScreen() override;

    static void setSearchDelayForTest(int ms);

private:
    struct State;
    std::unique_ptr<State> d;
};
