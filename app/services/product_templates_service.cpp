/*
 * Lists, creates and deletes the store's product templates through one dashboard path. list
 * fetches the answer and hands it to listFrom, which keeps only the object entries of its data
 * array and turns each one into a ProductTemplate with fromJson.
 */
#include "services/product_templates_service.h"

#include "core/api_client.h"
#include "core/formatters.h"

namespace {

const QString kProductTemplatesPath = QStringLiteral("/dashboard/product-templates");

}  // namespace

ProductTemplate ProductTemplate::fromJson(const Json& j) {
    ProductTemplate t;
    t.id = formatters::asString(json::field(j, "id"));
    t.name = formatters::asString(json::field(j, "name"));
    t.summary = formatters::asString(json::field(j, "summary"));
    // data keeps its default empty object unless the server sent an object, so callers can read it
    // without checking its type.
    const Json& data = json::field(j, "data");
    if (data.is_object()) t.data = data;
    return t;
}

std::vector<ProductTemplate> ProductTemplatesService::listFrom(const Json& answer) {
    std::vector<ProductTemplate> out;
    const Json& data = json::field(answer, "data");
    if (!data.is_array()) return out;
    for (const Json& item : data)
        if (item.is_object()) out.push_back(ProductTemplate::fromJson(item));
    return out;
}

QCoro::Task<std::vector<ProductTemplate>> ProductTemplatesService::list() {
    const QString path = kProductTemplatesPath;
    const Json answer = co_await ApiClient::get(path);
    co_return listFrom(answer);
}

QCoro::Task<> ProductTemplatesService::saveFrom(QString productId, QString name) {
    const QString path = kProductTemplatesPath;
    // Only the product id and the chosen name are sent.
    const Json body = {{"product_id", productId.toStdString()}, {"name", name.toStdString()}};
    (void)co_await ApiClient::post(path, body);
}

QCoro::Task<> ProductTemplatesService::del(QString templateId) {
    // The id goes through pathSegment before it is appended to the path.
    const QString path = kProductTemplatesPath + QStringLiteral("/") + ApiClient::pathSegment(templateId);
    (void)co_await ApiClient::del(path);
}
