/*
 * Lists one page of the store's variants for label printing and asks the server to make barcodes
 * for chosen variants. Both calls go through ApiClient, and both answers pass through itemsOf,
 * which keeps only the object rows of "data".
 */
#include "services/barcode_labels_service.h"

#include "core/api_client.h"
#include "core/formatters.h"
#include "core/text_fields.h"

namespace {

std::vector<LabelItem> itemsOf(const Json& answer) {
    std::vector<LabelItem> items;
    const Json& data = json::field(answer, "data");
    // A missing or non-list "data" gives no items, not an error.
    if (!data.is_array()) return items;
    for (const Json& row : data)
        if (row.is_object()) items.push_back(LabelItem::fromJson(row));
    return items;
}

}  // namespace

QCoro::Task<LabelPage> BarcodeLabelsService::list(int page, QString search) {
    TextFields query;
    const QString q = search.trimmed();
    if (!q.isEmpty()) query.set(QStringLiteral("q"), q);
    // The page is sent as given, without clamping.
    query.set(QStringLiteral("page"), QString::number(page));
    query.set(QStringLiteral("per_page"), QString::number(kPerPage));
    const QString path = QStringLiteral("/dashboard/product-labels");
    const std::optional<TextFields> sent = query;
    const Json answer = co_await ApiClient::get(path, sent);
    LabelPage result;
    const Json& currency = json::field(answer, "currency");
    // A null or absent currency falls back to the session's ApiClient::currency.
    result.currency = currency.is_null() ? ApiClient::currency : formatters::asString(currency);
    result.items = itemsOf(answer);
    const int64_t last = formatters::asInt(json::field(answer, "last_page"));
    // A zero, negative or absent last_page becomes 1, so there is always at least one page.
    result.lastPage = last > 0 ? int(last) : 1;
    co_return result;
}

QCoro::Task<MadeBarcodes> BarcodeLabelsService::ensureBarcodes(QStringList variantIds) {
    Json ids = Json::array();
    for (const QString& id : variantIds) ids.push_back(id.toStdString());
    const Json body = {{"variant_ids", ids}};
    const QString path = QStringLiteral("/dashboard/product-labels/barcodes");
    const Json answer = co_await ApiClient::post(path, body);
    MadeBarcodes result;
    result.items = itemsOf(answer);
    result.made = int(formatters::asInt(json::field(answer, "made")));
    result.message = formatters::asString(json::field(answer, "message"));
    co_return result;
}
