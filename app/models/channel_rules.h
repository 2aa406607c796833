#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>

#include "core/json.h"

// The offline payment methods of the store settings record, as the payment methods screen
// edits them.
struct PaymentMethodsValues {
    bool cod = true;
    bool deposit = false;
    QString depositType = QStringLiteral("percent");  // "percent" or "fixed"
    QString depositValue;
    bool shamCash = false;
    QString shamCashAccount;
    bool syriatelCash = false;
    QString syriatelCashNumber;
    bool mtnCash = false;
    QString mtnCashNumber;
    bool moneyTransfer = false;
    QString transferName;
    QString transferPhone;
    QString transferCompanies;  // as typed: names separated by "،", "," or line breaks

    static PaymentMethodsValues fromSettings(const Json& settings);
    // The partial settings update, keys in the order the store expects. A digital or service
    // store sends cash on delivery switched off and none of the deposit keys.
    [[nodiscard]] Json body(bool digitalOrService) const;
};

namespace payment_rules {
// The trimmed text as a JSON number: an integer when written without a decimal separator,
// else a decimal; null when it is not a number. Arabic-Indic digits read as digits.
Json typedNumber(const QString& text);
// The companies text split at "،", "," and line breaks, each trimmed, empties dropped.
QStringList splitCompanies(const QString& text);
// A stored list of company names joined for the field; anything but a list gives "".
QString joinCompanies(const Json& stored);
}  // namespace payment_rules

// Where an online payment gateway stands for this store, from its account object.
enum class GatewayStatus { NotLinked, Rejected, Stopped, TestMode, Live };

namespace gateway_rules {
// An account that is not an object is no account.
GatewayStatus status(const Json& account);
QString statusLabel(GatewayStatus status);
// The credentials body of a save: every field of the descriptor in order. A field without
// options sends its typed text trimmed (an untouched secret sends "", which keeps the
// stored one); a field with options sends the value chosen here, else the stored value,
// else its first option key.
Json credentials(const Json& descriptor, const std::map<QString, QString>& typed,
                 const std::map<QString, QString>& chosen);
// The field objects of a descriptor (entries that are not objects skipped).
std::vector<Json> fields(const Json& descriptor);
// The stored value of a field in the account's "values", as text; none when absent.
std::optional<QString> storedValue(const Json& account, const QString& fieldKey);
}  // namespace gateway_rules

namespace domain_rules {
// The words for a domain's status; an unknown or missing status reads as no domain linked.
QString statusLabel(const std::optional<QString>& status);
// An address without a leading "http://" or "https://" and without one trailing "/".
QString pretty(const QString& address);
struct SupportContext {
    QString userName, storeName, storefrontUrl;
    std::optional<QString> domain, status, error;
    bool hasState = false;
};
// The message that opens the support chat; `buy` asks for help in getting a domain.
QString supportMessage(const SupportContext& c, bool buy);
}  // namespace domain_rules

namespace team_rules {
// The label of a member's role; a role outside the known ones is shown as it is.
QString roleLabel(const QString& role);
}  // namespace team_rules

namespace link_rules {
// What the code field keeps of typed or pasted text: Latin letters, digits and "-", in
// lower case.
QString filterCode(const QString& text);
// A date as "2026/3/5" (no leading zeros).
QString shortDate(const QDate& date);
// The words of a link's status pill.
QString statusLabel(const QString& status);
// The grey line under a link's address: channel, expiry and the orders against the cap, the
// pieces that apply joined with " · "; empty when none applies.
QString detailLine(const Json& link);
}  // namespace link_rules
