/*
 * Thin wrappers over the AI import, AI writer and MCP endpoints. Each builds a path, plus a JSON
 * or multipart body for writes, sends it through ApiClient and returns the answer undecoded. Job
 * and item ids go through pathSegment before they join a path. Only run bumps a change counter, so
 * the product lists learn about new drafts; destroy drops the answer.
 */
#include "services/ai_import_service.h"

#include <chrono>

#include "core/api_client.h"
#include "core/formatters.h"
#include "services/change_notices.h"
#include "services/service_common.h"

using namespace std::chrono_literals;

namespace {
QString seg(const QString& id) { return ApiClient::pathSegment(id); }
// Base path of one import job; run and decide-all append their action to it.
QString jobPath(const QString& id) { return QStringLiteral("/dashboard/ai-import/") + seg(id); }
}  // namespace

QCoro::Task<Json> AiImportService::list() {
    const QString path = QStringLiteral("/dashboard/ai-import");
    const Json answer = co_await ApiClient::get(path);
    co_return answer;
}

QCoro::Task<Json> AiImportService::startText(QString text, QString hint) {
    Json body = Json::object();
    body["source_type"] = "text";
    body["text"] = text.toStdString();
    services::putIfNotEmpty(body, "hint", hint);
    const QString path = QStringLiteral("/dashboard/ai-import");
    const Json answer = co_await ApiClient::post(path, body);
    co_return answer;
}

QCoro::Task<Json> AiImportService::startImages(QStringList paths, QString hint) {
    TextFields fields;
    fields.set(QStringLiteral("source_type"), QStringLiteral("images"));
    // Images go as a multipart form; an empty hint is left out of the fields.
    if (!hint.isEmpty()) fields.set(QStringLiteral("hint"), hint);
    const QString path = QStringLiteral("/dashboard/ai-import");
    const Json answer = co_await ApiClient::postMultipart(path, fields, paths);
    co_return answer;
}

QCoro::Task<Json> AiImportService::show(QString id) {
    const QString path = jobPath(id);
    const Json answer = co_await ApiClient::get(path);
    co_return answer;
}

QCoro::Task<Json> AiImportService::run(QString id) {
    const QString path = jobPath(id) + QStringLiteral("/run");
    const Json answer = co_await ApiClient::post(path, Json::object());
    // The run made draft products: the product lists show them without a reload.
    services::changes::products().bump();
    co_return answer;
}

QCoro::Task<Json> AiImportService::decideItem(QString itemId, QString decision) {
    Json body = Json::object();
    body["decision"] = decision.toStdString();
    const QString path = QStringLiteral("/dashboard/ai-import/items/") + seg(itemId) + QStringLiteral("/decide");
    const Json answer = co_await ApiClient::post(path, body);
    co_return answer;
}

QCoro::Task<Json> AiImportService::decideAll(QString id) {
    Json body = Json::object();
    // Every call approves; this bulk path sends no reject decision.
    body["decision"] = "approved";
    const QString path = jobPath(id) + QStringLiteral("/decide-all");
    const Json answer = co_await ApiClient::post(path, body);
    co_return answer;
}

QCoro::Task<> AiImportService::destroy(QString id) {
    const QString path = jobPath(id);
    (void)co_await ApiClient::del(path);
}

QCoro::Task<Json> AiWriterService::productContent(std::optional<QString> imagePath, QString name,
                                                  std::optional<double> price, std::optional<QString> productId,
                                                  QString tone) {
    const QString path = QStringLiteral("/dashboard/ai/product-content");
    // A missing, zero or negative price is never sent.
    const bool hasPrice = price && *price > 0;
    // With neither an image nor a product id the request is plain JSON; with either one it is
    // multipart, so an image can travel with it.
    if (!imagePath && !productId) {
        Json body = Json::object();
        body["name"] = name.toStdString();
        if (hasPrice) body["price"] = *price;
        body["tone"] = tone.toStdString();
        const Json answer = co_await ApiClient::post(path, body);
        co_return answer;
    }
    TextFields fields;
    fields.set(QStringLiteral("name"), name);
    // A real number's text always shows its decimal point (1500 becomes "1500.0").
    if (hasPrice) fields.set(QStringLiteral("price"), formatters::asString(Json(*price)));
    fields.set(QStringLiteral("tone"), tone);
    // With only a product id, files stays empty and the form carries no image part.
    if (productId) fields.set(QStringLiteral("product_id"), *productId);
    QStringList files;
    if (imagePath) files << *imagePath;
    const QString field = QStringLiteral("image");
    // The image, when there is one, is sent under the form field "image".
    const Json answer = co_await ApiClient::postMultipart(path, fields, files, field);
    co_return answer;
}

QCoro::Task<Json> AiWriterService::whatsappDraft(QString intent, QString orderNumber, QString phone) {
    Json body = Json::object();
    body["order_number"] = orderNumber.toStdString();
    body["intent"] = intent.toStdString();
    services::putIfNotEmpty(body, "phone", phone);
    const QString path = QStringLiteral("/dashboard/ai/whatsapp-draft");
    const Json answer = co_await ApiClient::post(path, body);
    co_return answer;
}

QCoro::Task<Json> McpService::status() {
    const QString path = QStringLiteral("/dashboard/mcp");
    const Json answer = co_await ApiClient::get(path);
    co_return answer;
}

QCoro::Task<Json> McpService::createToken() {
    const QString path = QStringLiteral("/dashboard/mcp/token");
    const Json answer = co_await ApiClient::post(path, Json::object());
    co_return answer;
}

QCoro::Task<Json> McpService::revoke() {
    const QString path = QStringLiteral("/dashboard/mcp/token");
    // Unlike AiImportService::destroy, the answer of this delete is returned.
    const Json answer = co_await ApiClient::del(path);
    co_return answer;
}

QCoro::Task<Json> McpService::pending() {
    const QString path = QStringLiteral("/dashboard/mcp/pending");
    const Json answer = co_await ApiClient::get(path);
    co_return answer;
}

QCoro::Task<Json> McpService::decideAll(bool approve) {
    // true picks the confirm path and false the reject path; both post an empty object.
    const QString path =
        approve ? QStringLiteral("/dashboard/mcp/pending/confirm") : QStringLiteral("/dashboard/mcp/pending/reject");
    const Json answer = co_await ApiClient::post(path, Json::object());
    co_return answer;
}
