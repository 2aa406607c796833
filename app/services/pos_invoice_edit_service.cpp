/*
 * Corrects a counter invoice on the server. openSessionId reads the id of the shift that is open
 * now. replaceBody turns the corrected lines, payment and optional debtor into the JSON the
 * replace endpoint reads. replace posts that body to the transaction's replace path and turns the
 * answer into a PosEditResult through resultOf. No exception is caught in this file, so a failed
 * request reaches the caller before any change notice is bumped.
 */
#include "services/pos_invoice_edit_service.h"
#include "services/change_notices.h"

#include <algorithm>

#include "core/api_client.h"
#include "core/formatters.h"

namespace {

// Narrows a QString to the std::string that the Json type stores; every text field of the body
// passes through it.
std::string invoiceEditStd(const QString& text) { return text.toStdString(); }

}  // namespace

// Nothing is caught here, so a failed GET reaches the caller; only an answer whose data is not an
// object means no shift is open.
QCoro::Task<std::optional<QString>> PosInvoiceEditService::openSessionId() {
    const QString path = QStringLiteral("/dashboard/pos/sessions/current");
    auto asking = ApiClient::get(path);
    const Json answer = co_await std::move(asking);
    const Json& data = json::field(answer, "data");
    if (!data.is_object()) co_return std::nullopt;
    // The id is read as text whatever JSON type the server gave it.
    co_return formatters::asString(json::field(data, "id"));
}

// Only the variant, quantity and unit price of each line are sent; a line's name, taxRate and
// stockLimit stay on the device.
Json PosInvoiceEditService::replaceBody(const QString& clientReference, const QString& customerId,
                                        const QString& customerName, const std::vector<PosEditLine>& lines,
                                        const QString& method, double discount, double paidNow, double total,
                                        const std::optional<PosDebtor>& debtor, const QString& sessionId,
                                        const QString& soldAt) {
    Json body = Json::object();
    body["pos_session_id"] = invoiceEditStd(sessionId);
    // A discount of zero or below leaves the key out instead of sending 0.
    if (discount > 0) body["discount_amount"] = discount;
    Json items = Json::array();
    for (const PosEditLine& l : lines) {
        Json item = Json::object();
        item["variant_id"] = invoiceEditStd(l.variantId);
        item["quantity"] = l.quantity;
        item["unit_price"] = l.unitPrice;
        items.push_back(std::move(item));
    }
    body["items"] = std::move(items);
    Json payments = Json::array();
    // Without a debtor, the whole total becomes one payment in the chosen method, and the customer
    // fields are added only when they are non-empty.
    if (!debtor) {
        if (!customerId.isEmpty()) body["customer_id"] = invoiceEditStd(customerId);
        if (!customerName.isEmpty()) body["customer_name"] = invoiceEditStd(customerName);
        payments.push_back(Json{{"method", invoiceEditStd(method)}, {"amount", total}});
    } else {
        Json account = Json::object();
        if (debtor->customerId) account["customer_id"] = invoiceEditStd(*debtor->customerId);
        account["name"] = invoiceEditStd(debtor->name.trimmed());
        // A phone that is absent or only blanks is left out; otherwise it is sent trimmed.
        if (debtor->phone && !debtor->phone->trimmed().isEmpty()) account["phone"] = invoiceEditStd(debtor->phone->trimmed());
        body["on_account"] = std::move(account);
        // On account, method is not used: only the cash handed over now is sent, capped at the
        // total. paidNow 40 of total 100 sends cash 40, paidNow 150 sends cash 100, and paidNow 0
        // sends an empty payments list.
        if (paidNow > 0) payments.push_back(Json{{"method", "cash"}, {"amount", std::min(paidNow, total)}});
    }
    body["payments"] = std::move(payments);
    body["client_reference"] = invoiceEditStd(clientReference);
    body["sold_at"] = invoiceEditStd(soldAt);
    return body;
}

// id stays empty when data is not an object; a null message falls back to a fixed confirmation
// text.
PosEditResult PosInvoiceEditService::resultOf(const Json& answer) {
    PosEditResult r;
    const Json& data = json::field(answer, "data");
    if (data.is_object()) r.id = formatters::asString(json::field(data, "id"));
    const Json& message = json::field(answer, "message");
    r.message = message.is_null() ? QStringLiteral("حُفظ التعديل ✅") : formatters::asString(message);
    return r;
}

QCoro::Task<PosEditResult> PosInvoiceEditService::replace(QString transactionId, QString clientReference,
                                                          QString customerId, QString customerName,
                                                          std::vector<PosEditLine> lines, QString method,
                                                          double discount, double paidNow, double total,
                                                          std::optional<PosDebtor> debtor, QString sessionId) {
    // sold_at is taken at the moment of the correction, from the same UTC clock that sales use,
    // and not from the invoice being replaced.
    const Json body = replaceBody(clientReference, customerId, customerName, lines, method, discount, paidNow, total,
                                  debtor, sessionId, PosService::soldAtNow());
    // pathSegment is applied to the transaction id before it is joined into the URL.
    const QString path = QStringLiteral("/dashboard/pos/transactions/") + ApiClient::pathSegment(transactionId) +
                         QStringLiteral("/replace");
    auto sending = ApiClient::post(path, body);
    const Json answer = co_await std::move(sending);
    // Reached only when the post did not throw, so a failed replacement leaves the sales and stock
    // views unbumped.
    services::changes::sales().bump();
    services::changes::stock().bump();
    co_return resultOf(answer);
}
