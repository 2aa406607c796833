#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>
#include <vector>

#include "models/debt.h"

struct DebtorsList {
    QString currency;
    int customers = 0;
    std::vector<DebtCustomer> items;
    double total = 0;
};

struct OpeningDebt {
    double balance = 0;
    DebtCustomer customer;
};

// The point of sale's customer debt book.
//
// Payments and opening debts carry a client reference chosen by the caller: one per open
// payment or opening sheet (offline_store::generateUuidV4), reused for every retry until
// one succeeds, so that an attempt that reached the server before timing out is not
// recorded a second time.
class DebtService {
public:
    // The shift id the point of sale uses while offline; never sent to the server.
    static inline const QString kOfflineShift = QStringLiteral("@offline");

    static QCoro::Task<DebtorsList> debtors(QString q);
    static QCoro::Task<DebtStatement> statement(QString customerId);
    // The customer's new balance.
    static QCoro::Task<double> pay(QString customerId, QString method, QString note, std::optional<QString> shiftId,
                                   double amount, QString clientReference);
    static QCoro::Task<OpeningDebt> opening(std::optional<QString> customerId, std::optional<QString> name,
                                            QString note, std::optional<QString> phone, double amount,
                                            QString clientReference);
    static QCoro::Task<double> forgive(QString customerId, QString note, double amount);
    static QCoro::Task<std::vector<DebtCustomer>> pick(QString q);
};
