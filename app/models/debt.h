#pragma once

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

#include "models/model_fwd.h"

// A buyer who owes the store. One factory serves the flat debtor rows and the nested shape of a
// statement: the identity comes from a "customer" object when there is one, the balance always
// from the outer object.
struct DebtCustomer {
    QString id;
    QString name;
    std::optional<QString> phone;
    std::optional<QString> whatsapp;
    double balance = 0;
    std::optional<QDateTime> lastAt;

    static DebtCustomer fromJson(const Json& j);
};

// One movement of a debt account.
struct DebtEntry {
    QString label;
    double amount = 0;
    std::optional<QString> note;
    std::optional<QDateTime> occurredAt;

    static DebtEntry fromJson(const Json& j);
};

// One buyer's account with its movements.
struct DebtStatement {
    DebtCustomer customer;
    double balance = 0;
    std::vector<DebtEntry> entries;
    std::optional<QString> reminder;

    static DebtStatement fromJson(const Json& j);
};
