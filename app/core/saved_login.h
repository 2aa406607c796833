#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>

// The remembered sign-in, kept only in the secure credential store.
struct SavedLogin {
    QString identifier;
    QString password;

    static QCoro::Task<std::optional<SavedLogin>> read();
    static QCoro::Task<> save(QString identifier, QString password);
    static QCoro::Task<> clear();
};
