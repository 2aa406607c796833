/*
 * Signs a merchant in, registers a store, sends and checks one-time codes, resets a password,
 * refreshes account details and ends or deletes the account, each through ApiClient. Answers are
 * read through the helpers in the anonymous namespace, which tolerate missing or mistyped fields.
 * Sign-in and registration run in the same order: check the token, check the subdomain, then
 * ApiClient::saveSession, then ApiClient::applyMeta. Because of that order, a refused answer
 * throws before anything is saved. Sign-out and account deletion clear the offline store before
 * the session.
 */
#include "services/auth_service.h"

#include <QRegularExpression>
#include <algorithm>

#include "core/api_client.h"
#include "core/api_exception.h"
#include "core/formatters.h"
#include "services/offline_store.h"
#include "services/service_common.h"

namespace {

QString text(const Json& obj, std::string_view key) { return formatters::asString(json::field(obj, key)); }

// A missing or non-object field becomes an empty object, so later text() lookups on user or store
// find absent keys instead of reading a non-object.
Json objectOrEmpty(const Json& answer, std::string_view key) {
    const Json& value = json::field(answer, key);
    return value.is_object() ? value : Json::object();
}

// Unlike objectOrEmpty, this keeps absent apart from empty, so refreshMe can hand none to
// applyMeta when the answer omits user or store.
std::optional<Json> objectOrNone(const Json& answer, std::string_view key) {
    const Json& value = json::field(answer, key);
    if (!value.is_object()) return std::nullopt;
    return value;
}

// The stores of a "choose_store" answer that can be signed in to.
std::vector<StoreOption> storeOptions(const Json& answer) {
    std::vector<StoreOption> options;
    const Json& stores = json::field(answer, "stores");
    // With no "stores" list the result is empty, and ChooseStoreException then carries no options.
    if (!stores.is_array()) return options;
    for (const Json& store : stores) {
        if (!store.is_object()) continue;
        // Only the subdomain is checked; an option with an empty name is still offered.
        StoreOption option{text(store, "subdomain"), text(store, "name")};
        // An option whose address cannot name a host could never be signed in to.
        if (option.subdomain.isEmpty() || !ApiClient::isValidSubdomain(option.subdomain)) continue;
        options.push_back(std::move(option));
    }
    return options;
}

// The store subdomain an answer signs in to; refused before anything is saved.
QString sessionSubdomain(const QString& subdomain) {
    // An empty subdomain gets its own message, apart from the invalid-subdomain error. Both throws
    // happen before saveSession, so nothing is stored.
    if (subdomain.isEmpty()) throw ApiException(QString::fromUtf8("تعذّر تحديد متجرك — حاول مرة أخرى."));
    if (!ApiClient::isValidSubdomain(subdomain)) throw ApiException(ApiException::kInvalidSubdomain);
    return subdomain;
}

// The session token goes into a header of every request: a control character in it (a line
// break above all, which would end the header and smuggle in others) makes the answer unusable.
QString requireToken(const Json& answer, const char* failure) {
    const QString token = text(answer, "token");
    // Every code below 0x20 counts, tab included, plus DEL (0x7f). For example, "abc\r\nX" is
    // refused because it holds 0x0d and 0x0a.
    const bool control = std::any_of(token.begin(), token.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
    if (token.isEmpty() || control) throw ApiException(QString::fromUtf8(failure));
    return token;
}

}  // namespace

QCoro::Task<> AuthService::login(QString identifier, QString password, QString subdomain) {
    // The identifier is trimmed; the password is passed exactly as typed.
    const Json answer = co_await ApiClient::loginCentral(identifier.trimmed(), password, subdomain);
    // Only a literal JSON true matches, not "true" or 1. This is checked before requireToken, so a
    // choose-store answer needs no token.
    if (json::field(answer, "choose_store") == Json(true)) throw ChooseStoreException(storeOptions(answer));

    const QString token = requireToken(answer, "فشل تسجيل الدخول — حاول مرة أخرى.");
    const Json user = objectOrEmpty(answer, "user");
    const Json store = objectOrEmpty(answer, "store");
    // The session subdomain comes from the answer's store object, not from the subdomain argument.
    const QString storeSubdomain = sessionSubdomain(text(store, "subdomain"));

    co_await ApiClient::saveSession(text(store, "name"), storeSubdomain, token, text(user, "name"));
    co_await ApiClient::applyMeta(user, store);
}

QString AuthService::normalizeSubdomain(const QString& input) {
    QString s = input.trimmed().toLower();
    for (const QString& scheme : {QStringLiteral("http://"), QStringLiteral("https://")}) {
        if (s.startsWith(scheme)) {
            s = s.mid(scheme.size());
            break;
        }
    }
    const qsizetype slash = s.indexOf(QLatin1Char('/'));
    if (slash >= 0) s = s.left(slash);
    // The suffix includes the dot, so a bare "<domain>" is left whole. A host on another domain,
    // such as "shop.example.org", is also left whole.
    const QString suffix = QLatin1Char('.') + ApiClient::serviceDomain();
    if (s.endsWith(suffix)) s.chop(suffix.size());
    return s;
}

Json AuthService::registrationBody(const RegistrationFields& f) {
    Json body = Json::object();
    // The store and owner names are always sent, trimmed, even when empty. The subdomain key is
    // left out when normalising empties it.
    body["store_name"] = f.storeName.trimmed().toStdString();
    services::putIfNotEmpty(body, "subdomain", normalizeSubdomain(f.subdomain));
    body["owner_name"] = f.ownerName.trimmed().toStdString();
    services::putTrimmedIfNotEmpty(body, "owner_email", f.email);
    services::putTrimmedIfNotEmpty(body, "owner_phone", f.phone);
    // The password is sent only when there is no Google identity token.
    if (f.googleIdToken.isEmpty()) body["owner_password"] = f.password.toStdString();
    services::putIfNotEmpty(body, "google_id_token", f.googleIdToken);
    services::putIfNotEmpty(body, "email_verification_token", f.emailVerificationToken);
    services::putIfNotEmpty(body, "phone_verification_token", f.phoneVerificationToken);
    body["store_type"] = f.storeType.toStdString();
    // Any accountKind other than "pos", including the default "store", leaves the key out.
    if (f.accountKind == QStringLiteral("pos")) body["account_kind"] = "pos";
    body["accept_terms"] = f.acceptTerms;
    body["terms_version"] = "1.0";
    services::putIfNotEmpty(body, "heard_from", f.heardFrom);
    services::putTrimmedIfNotEmpty(body, "heard_from_note", f.heardFromNote);
    return body;
}

QCoro::Task<> AuthService::registerStore(RegistrationFields fields) {
    // This normalises the subdomain with the same function registrationBody uses, so the host and
    // the body's "subdomain" agree.
    const QString wanted = normalizeSubdomain(fields.subdomain);
    // A typed address that is not one label must not choose the host the body goes to.
    if (!wanted.isEmpty() && !ApiClient::isValidSubdomain(wanted)) throw ApiException(ApiException::kInvalidSubdomain);
    const Json body = registrationBody(fields);
    // wanted may be empty here; it is passed on as it is.
    const Json answer = co_await ApiClient::registerStore(wanted, body);

    const QString token = requireToken(answer, "تعذّر إنشاء المتجر — حاول مرة أخرى.");
    const Json user = objectOrEmpty(answer, "user");
    const Json store = objectOrEmpty(answer, "store");
    const QString answered = text(store, "subdomain");
    // The server's subdomain wins over the typed one. Typed "myshop" with an answered "myshop2"
    // signs in to "myshop2". The typed one is used only when the answer names none.
    const QString storeSubdomain = sessionSubdomain(answered.isEmpty() ? wanted : answered);

    co_await ApiClient::saveSession(text(store, "name"), storeSubdomain, token, text(user, "name"));
    co_await ApiClient::applyMeta(user, store);
}

QCoro::Task<int> AuthService::sendEmailCode(QString email) {
    const QString channel = QString::fromUtf8("email");
    const Json answer = co_await ApiClient::otpSend(channel, email.trimmed());
    // The number is narrowed to int; what an absent "expires_in" gives follows formatters::asInt.
    co_return static_cast<int>(formatters::asInt(json::field(answer, "expires_in")));
}

QCoro::Task<int> AuthService::sendWhatsappCode(QString phone) {
    const QString channel = QString::fromUtf8("whatsapp");
    const Json answer = co_await ApiClient::otpSend(channel, phone.trimmed());
    co_return static_cast<int>(formatters::asInt(json::field(answer, "expires_in")));
}

QCoro::Task<QString> AuthService::verifyEmailCode(QString email, QString code) {
    const QString channel = QString::fromUtf8("email");
    // The code and the contact are trimmed. The verification token passes the same
    // control-character check as a session token.
    const Json answer = co_await ApiClient::otpVerify(channel, code.trimmed(), email.trimmed());
    co_return requireToken(answer, "تعذّر تأكيد البريد — حاول مرة أخرى.");
}

QCoro::Task<QString> AuthService::verifyWhatsappCode(QString phone, QString code) {
    const QString channel = QString::fromUtf8("whatsapp");
    const Json answer = co_await ApiClient::otpVerify(channel, code.trimmed(), phone.trimmed());
    co_return requireToken(answer, "تعذّر تأكيد الرقم — حاول مرة أخرى.");
}

QCoro::Task<QString> AuthService::forgotPassword(QString identifier) {
    Json body = Json::object();
    body["identifier"] = identifier.trimmed().toStdString();
    const QString path = QString::fromUtf8("/auth/password/forgot");
    const Json answer = co_await ApiClient::centralPost(path, body);
    // The "channel" text is returned unchecked; it is whatever asString makes of the field.
    co_return text(answer, "channel");
}

QCoro::Task<QString> AuthService::verifyResetCode(QString identifier, QString code) {
    Json body = Json::object();
    body["identifier"] = identifier.trimmed().toStdString();
    body["code"] = code.trimmed().toStdString();
    const QString path = QString::fromUtf8("/auth/password/verify");
    const Json answer = co_await ApiClient::centralPost(path, body);
    co_return requireToken(answer, "تعذّر تأكيد الرمز — حاول مرة أخرى.");
}

QCoro::Task<> AuthService::resetPassword(QString identifier, QString token, QString password) {
    Json body = Json::object();
    body["identifier"] = identifier.trimmed().toStdString();
    // Only the identifier is trimmed; the token and password go as given.
    body["token"] = token.toStdString();
    body["password"] = password.toStdString();
    const QString path = QString::fromUtf8("/auth/password/reset");
    (void)co_await ApiClient::centralPost(path, body);
}

QCoro::Task<> AuthService::refreshMe() {
    // Only ApiException is swallowed; any other exception still reaches the caller.
    try {
        const QString path = QString::fromUtf8("/dashboard/me");
        const Json answer = co_await ApiClient::get(path);
        co_await ApiClient::applyMeta(objectOrNone(answer, "user"), objectOrNone(answer, "store"));
    } catch (const ApiException&) {
        // Offline or refused: the session stays as it was.
    }
}

Json AuthService::deleteAccountBody(const QString& password, const QString& reason, const QString& details) {
    Json body = Json::object();
    // The password key is left out when empty, while "reason" is always sent.
    services::putIfNotEmpty(body, "password", password);
    body["reason"] = reason.toStdString();
    services::putIfNotEmpty(body, "reason_details", details);
    return body;
}

QCoro::Task<QString> AuthService::deleteAccount(QString password, QString reason, QString details) {
    const Json body = deleteAccountBody(password, reason, details);
    const QString path = QString::fromUtf8("/dashboard/account");
    // If the server refuses, the throw leaves here before anything local is cleared.
    const Json answer = co_await ApiClient::del(path, body);
    try {
        // keepQueue=false drops queued offline work as well.
        co_await OfflineStore::clearAll(/*keepQueue=*/false);
    } catch (const OfflineStoreError&) {
        // The account is gone: nothing it left on the device can reach the server any more,
        // and its session must end all the same.
    }
    // This runs even when clearAll threw OfflineStoreError.
    co_await ApiClient::clearSession();
    co_return services::messageOr(answer, QString::fromUtf8("تم حذف حسابك."));
}

QCoro::Task<> AuthService::logout() {
    // Nothing is caught here: an OfflineStoreError from clearAll stops before clearSession, and
    // the session stays.
    co_await OfflineStore::clearAll(/*keepQueue=*/false);
    co_await ApiClient::clearSession();
}

QString AuthServiceInfo::subdomainOf() {
    const QString token = ApiClient::token.value_or(QString());
    const QString sub = ApiClient::subdomain.value_or(QString());
    // A missing or empty token or subdomain counts as signed out.
    if (token.isEmpty() || sub.isEmpty()) return {};
    const QString domain = ApiClient::serviceDomain();
    // escape makes the dots in the service domain match only literal dots. The captured label is
    // the run of non-dots right after the scheme.
    const QRegularExpression pattern(QStringLiteral("(?:http://|https://)([^.]+)\\.") +
                                     QRegularExpression::escape(domain));
    // The saved storefront address is tried first. A storefront on another domain does not match,
    // and the address built from the saved subdomain then gives that subdomain.
    for (const QString& candidate : {ApiClient::storefrontUrl.value_or(QString()),
                                     QStringLiteral("https://") + sub + QLatin1Char('.') + domain +
                                         QStringLiteral("/api/v1")}) {
        const QRegularExpressionMatch match = pattern.match(candidate);
        if (match.hasMatch()) return match.captured(1);
    }
    return {};
}
