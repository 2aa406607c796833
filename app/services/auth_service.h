#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>

#include "core/json.h"

// What the registration form hands to AuthService::registerStore.
struct RegistrationFields {
    QString storeName;
    QString subdomain;  // as typed; normalised before use
    QString ownerName;
    QString email;
    QString phone;
    QString password;
    QString googleIdToken;  // identity token of a Google sign-in, when used
    QString emailVerificationToken;
    QString phoneVerificationToken;
    QString storeType = QStringLiteral("retail");
    QString accountKind = QStringLiteral("store");  // "store" or "pos"
    bool acceptTerms = false;
    QString heardFrom;
    QString heardFromNote;
};

// Sign-in, registration, one-time codes, password reset and the account itself.
class AuthService {
public:
    // Leaves a signed-in session; ChooseStoreException when the identifier matches
    // several stores (sign in again with the chosen subdomain).
    static QCoro::Task<> login(QString identifier, QString password, QString subdomain = QString());
    // `register` is a reserved word in C++.
    static QCoro::Task<> registerStore(RegistrationFields fields);
    // The request body for fields, keys in the order the server documents them.
    static Json registrationBody(const RegistrationFields& fields);
    static QString normalizeSubdomain(const QString& text);

    // Each gives the answer's "expires_in".
    static QCoro::Task<int> sendEmailCode(QString email);
    static QCoro::Task<int> sendWhatsappCode(QString phone);
    // Each gives the verification token.
    static QCoro::Task<QString> verifyEmailCode(QString email, QString code);
    static QCoro::Task<QString> verifyWhatsappCode(QString phone, QString code);

    // The channel the code went to.
    static QCoro::Task<QString> forgotPassword(QString identifier);
    // The reset token.
    static QCoro::Task<QString> verifyResetCode(QString identifier, QString code);
    static QCoro::Task<> resetPassword(QString identifier, QString token, QString password);

    // Refreshes role, rights and store details; server failures leave the session as it was.
    static QCoro::Task<> refreshMe();
    // The server's farewell text. Nothing local is cleared when the server refuses.
    static QCoro::Task<QString> deleteAccount(QString password, QString reason, QString details);
    static Json deleteAccountBody(const QString& password, const QString& reason, const QString& details);
    // Signs out locally; queued offline sales are lost (the caller warns first).
    static QCoro::Task<> logout();
};

class AuthServiceInfo {
public:
    // The label of the store's own address on the service domain, "" when signed out.
    static QString subdomainOf();
};
