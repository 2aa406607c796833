#pragma once

#include <QCoroTask>
#include <QString>
#include <vector>

#include "models/store_records.h"

struct DomainChange {
    QString message;
    DomainState state;
};

// The store's own domain.
class DomainService {
public:
    static QCoro::Task<DomainState> fetch();
    static QCoro::Task<DomainChange> save(QString domain);
    static QCoro::Task<DomainState> verify();
    static QCoro::Task<DomainChange> remove();
};

// The store's staff accounts.
class TeamService {
public:
    static inline const QString kDefaultRole = QStringLiteral("cashier");

    static QCoro::Task<std::vector<TeamUser>> list();
    // An empty role is sent as "cashier".
    static QCoro::Task<> create(QString email, QString name, QString password, QString role);
    // Without a role: a cashier. (An overload, not a defaulted argument: see ProductBodyExtras.)
    static QCoro::Task<> create(QString email, QString name, QString password) {
        return create(std::move(email), std::move(name), std::move(password), kDefaultRole);
    }
    static QCoro::Task<> setPassword(QString id, QString password);
    // Switches the account on or off.
    static QCoro::Task<> toggle(QString id);
    // `delete` is a reserved word in C++.
    static QCoro::Task<> del(QString id);
};
