#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "models/debt.h"

// On whose account a sale goes: a picked debtor, or a typed name and phone.
struct DebtorChoice {
    std::optional<DebtCustomer> customer;
    QString name;
    QString phone;
};

// Suggests known debtors from the store and reports the choice after every change; without
// a network it still takes a typed name so the sale can be queued.
class DebtCustomerPicker : public QWidget {
    Q_OBJECT
public:
    explicit DebtCustomerPicker(std::function<void(const DebtorChoice&)> report, QWidget* parent = nullptr);
    ~DebtCustomerPicker() override;

    // The pause in typing before a search (tests shorten it).
    static void setSearchDelayForTest(int ms);

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct State;
    std::unique_ptr<State> d;
};
