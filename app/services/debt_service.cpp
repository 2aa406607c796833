/*
 * Request calls for the point of sale's debt book: the debtor list, a customer's statement,
 * payments, opening debts, forgiveness and the customer picker. Both searches share searchQuery,
 * and the writes post to paths under /dashboard/pos/debts. Each successful write moves the
 * customers change counter before its answer is decoded. pay and forgive return the customer's new
 * balance, read from the answer's balance field.
 */
#include "services/debt_service.h"

#include "core/api_client.h"
#include "core/formatters.h"
#include "services/change_notices.h"
#include "services/service_common.h"

namespace {

QString customerPath(const QString& id) { return QStringLiteral("/dashboard/pos/debts/") + ApiClient::pathSegment(id); }

// Trims the text first. Blank input gives no query at all, so the request carries no q key; input
// "  abc " sends q=abc.
std::optional<TextFields> searchQuery(const QString& q) {
    const QString trimmed = q.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return TextFields{{QStringLiteral("q"), trimmed}};
}

// Reads the top-level balance through formatters::asDouble.
double balanceOf(const Json& answer) { return formatters::asDouble(json::field(answer, "balance")); }

}  // namespace

QCoro::Task<DebtorsList> DebtService::debtors(QString q) {
    const std::optional<TextFields> query = searchQuery(q);
    const QString path = QStringLiteral("/dashboard/pos/debts");
    const Json answer = co_await ApiClient::get(path, query);
    DebtorsList result;
    const Json& totals = json::field(answer, "totals");
    // The totals are used only when the answer has a totals object; otherwise customers and total
    // stay 0.
    if (totals.is_object()) {
        result.customers = static_cast<int>(formatters::asInt(json::field(totals, "customers")));
        result.total = formatters::asDouble(json::field(totals, "total"));
    }
    result.items = services::listOf<DebtCustomer>(answer);
    result.currency = formatters::asString(json::field(answer, "currency"));
    // An empty or missing currency falls back to ApiClient::currency.
    if (result.currency.isEmpty()) result.currency = ApiClient::currency;
    co_return result;
}

QCoro::Task<DebtStatement> DebtService::statement(QString customerId) {
    const QString path = customerPath(customerId);
    const Json answer = co_await ApiClient::get(path);
    co_return DebtStatement::fromJson(services::dataObject(answer));
}

QCoro::Task<double> DebtService::pay(QString customerId, QString method, QString note, std::optional<QString> shiftId,
                                     double amount, QString clientReference) {
    Json body = Json::object();
    body["amount"] = amount;
    body["method"] = method.toStdString();
    // pos_session_id is left out when no shift is given, when the id is empty, or when it is the
    // offline placeholder kOfflineShift.
    if (shiftId && !shiftId->isEmpty() && *shiftId != kOfflineShift) body["pos_session_id"] = shiftId->toStdString();
    // The note is trimmed and sent only if something remains.
    services::putTrimmedIfNotEmpty(body, "note", note);
    // The caller's reference is always sent, unchanged.
    body["client_reference"] = clientReference.toStdString();
    const QString path = customerPath(customerId) + QStringLiteral("/payments");
    const Json answer = co_await ApiClient::post(path, body);
    // The counter moves only after the post returns, and before the balance is read.
    services::changes::customers().bump();
    co_return balanceOf(answer);
}

QCoro::Task<OpeningDebt> DebtService::opening(std::optional<QString> customerId, std::optional<QString> name,
                                              QString note, std::optional<QString> phone, double amount,
                                              QString clientReference) {
    Json body = Json::object();
    // customer_id is set only when one is given; name and phone are trimmed and left out when
    // blank.
    services::putIfPresent(body, "customer_id", customerId);
    if (name) services::putTrimmedIfNotEmpty(body, "name", *name);
    if (phone) services::putTrimmedIfNotEmpty(body, "phone", *phone);
    body["amount"] = amount;
    services::putTrimmedIfNotEmpty(body, "note", note);
    body["client_reference"] = clientReference.toStdString();
    const QString path = QStringLiteral("/dashboard/pos/debts/opening");
    const Json answer = co_await ApiClient::post(path, body);
    // The counter moves before the answer is checked, so an answer without a customer object still
    // announces the accepted write before DecodeError is thrown.
    services::changes::customers().bump();
    const Json& customer = json::field(answer, "customer");
    if (!customer.is_object()) throw services::DecodeError("the answer holds no \"customer\" object");
    co_return OpeningDebt{balanceOf(answer), DebtCustomer::fromJson(customer)};
}

QCoro::Task<double> DebtService::forgive(QString customerId, QString note, double amount) {
    Json body = Json::object();
    // Unlike pay and opening, forgiveness carries no client reference.
    body["amount"] = amount;
    services::putTrimmedIfNotEmpty(body, "note", note);
    const QString path = customerPath(customerId) + QStringLiteral("/forgive");
    const Json answer = co_await ApiClient::post(path, body);
    services::changes::customers().bump();
    co_return balanceOf(answer);
}

QCoro::Task<std::vector<DebtCustomer>> DebtService::pick(QString q) {
    const std::optional<TextFields> query = searchQuery(q);
    // Applies the same search rule as debtors, against the picker endpoint.
    const QString path = QStringLiteral("/dashboard/pos/debts/customers");
    const Json answer = co_await ApiClient::get(path, query);
    co_return services::listOf<DebtCustomer>(answer);
}
