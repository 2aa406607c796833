/*
 * Wraps the store assistant's endpoints and the read-only insight feeds, passing the server's JSON
 * back mostly as it comes. ask builds its body with askBody and sends it pre-encoded as a
 * repeatable request under the adjustable askLimit timeout, while confirming writes gets longer
 * fixed timeouts. Tutorial links are fetched at most once per process: the first caller of
 * tutorials creates a shared completer and spawns loadTutorials, which completes it on every path,
 * and every caller waits on that completer until resetTutorialsForTest empties the slot.
 */
#include "services/insights_service.h"

#include <chrono>
#include <memory>

#include "core/api_client.h"
#include "core/async.h"
#include "core/completer.h"
#include "core/http_transport_caller.h"
#include "services/service_common.h"

using namespace std::chrono_literals;

namespace {

QString insightsSeg(const QString& id) { return ApiClient::pathSegment(id); }
QString writePath(const QString& id) { return QStringLiteral("/dashboard/assistant/writes/") + insightsSeg(id); }

// The one tutorial slot of the process: a task can be awaited only once, so the result
// lives in a completer that any number of callers can wait for.
std::unique_ptr<async::Completer<Json>>& tutorialSlot() {
    // The unique_ptr is itself heap-allocated and never deleted, so no destructor runs for the
    // slot at process exit.
    static auto* slot = new std::unique_ptr<async::Completer<Json>>();
    return *slot;
}

QCoro::Task<> loadTutorials(async::Completer<Json> result) {
    Json links = Json::object();
    // Any failure, or a "data" that is not an object, leaves links as the empty object; complete
    // runs after the try on every path, so waiters always get an answer.
    try {
        const QString path = QStringLiteral("/dashboard/tutorials");
        const Json answer = co_await ApiClient::get(path);
        const Json& data = json::field(answer, "data");
        if (data.is_object()) links = data;
    } catch (...) {
        // Offline or refused: the page help shows no links for this run.
    }
    result.complete(links);
}

Json bodyWith(const char* key, const QString& value) {
    Json body = Json::object();
    body[key] = value.toStdString();
    return body;
}

}  // namespace

// Each message becomes {role, text} in its given order. Mentions are added only when there are
// some, each tagged with type "product", and page and mode only when present, so two messages with
// no mentions, page or mode give just {"messages":[two turns]}.
Json InsightsService::askBody(const std::vector<AssistantMessage>& messages, const std::optional<QString>& mode,
                              const std::optional<QString>& page, const std::vector<AssistantMention>& mentions) {
    Json turns = Json::array();
    for (const AssistantMessage& m : messages) {
        Json turn = Json::object();
        turn["role"] = m.role.toStdString();
        turn["text"] = m.text.toStdString();
        turns.push_back(turn);
    }
    Json body = Json::object();
    body["messages"] = turns;
    if (!mentions.empty()) {
        Json list = Json::array();
        for (const AssistantMention& m : mentions) {
            Json mention = Json::object();
            mention["id"] = m.id.toStdString();
            mention["type"] = "product";
            mention["name"] = m.name.toStdString();
            list.push_back(mention);
        }
        body["mentions"] = list;
    }
    services::putIfPresent(body, "page", page);
    services::putIfPresent(body, "mode", mode);
    return body;
}

QCoro::Task<Json> InsightsService::ask(std::vector<AssistantMessage> messages, std::optional<QString> mode,
                                       std::optional<QString> page, std::vector<AssistantMention> mentions) {
    const Json body = askBody(messages, mode, page, mentions);
    const QString path = QStringLiteral("/dashboard/assistant");
    // askLimit is read at call time, so a test that shortens it affects every later call.
    const std::chrono::milliseconds timeout = askLimit;
    // A question changes nothing in the store (what the assistant proposes waits for the
    // merchant's confirmation): asked again, it does no harm, so a lost answer reads as the
    // network's failure, not as an action that may have been done.
    const QByteArray encoded = QByteArray::fromStdString(body.dump());
    const Json answer = co_await ApiClient::postEncoded(path, encoded, /*repeatable=*/true, timeout);
    co_return answer;
}

QCoro::Task<Json> InsightsService::assistantHub() {
    const QString path = QStringLiteral("/dashboard/assistant/hub");
    const Json answer = co_await ApiClient::get(path);
    co_return answer;
}

QCoro::Task<Json> InsightsService::confirmWrite(QString id, std::optional<Json> overrides) {
    Json body = Json::object();
    // Overrides are sent only when they are a non-empty object; null, an array or {} all give an
    // empty body.
    if (overrides && overrides->is_object() && !overrides->empty()) body["overrides"] = *overrides;
    const QString path = writePath(id) + QStringLiteral("/confirm");
    // Confirming one write gets its own fixed 90-second limit, and confirming several at once gets
    // 120 seconds.
    const std::chrono::milliseconds timeout = 90s;
    const Json answer = co_await ApiClient::post(path, body, timeout);
    co_return answer;
}

QCoro::Task<Json> InsightsService::rejectWrite(QString id) {
    const QString path = writePath(id) + QStringLiteral("/reject");
    const Json answer = co_await ApiClient::post(path, Json::object());
    co_return answer;
}

QCoro::Task<Json> InsightsService::confirmAllWrites(QStringList ids) {
    Json list = Json::array();
    for (const QString& id : ids) list.push_back(id.toStdString());
    Json body = Json::object();
    body["ids"] = list;
    const QString path = QStringLiteral("/dashboard/assistant/writes/confirm-all");
    const std::chrono::milliseconds timeout = 120s;
    const Json answer = co_await ApiClient::post(path, body, timeout);
    co_return answer;
}

QCoro::Task<> InsightsService::deleteAutomation(QString id) {
    const QString path = QStringLiteral("/dashboard/assistant/automations/") + insightsSeg(id);
    (void)co_await ApiClient::del(path);
}

QCoro::Task<> InsightsService::deleteSkill(QString name) {
    // This delete carries a JSON body: the skill is identified by its name, not by a path segment.
    const std::optional<Json> body = bodyWith("name", name);
    const QString path = QStringLiteral("/dashboard/assistant/skills");
    (void)co_await ApiClient::del(path, body);
}

QCoro::Task<> InsightsService::forgetFact(QString text) {
    // The fact to forget is identified by its exact text, sent in the body of the DELETE.
    const std::optional<Json> body = bodyWith("text", text);
    const QString path = QStringLiteral("/dashboard/assistant/memory");
    (void)co_await ApiClient::del(path, body);
}

QCoro::Task<Json> InsightsService::setSetupColor(QString color) {
    const Json body = bodyWith("color", color);
    const QString path = QStringLiteral("/dashboard/assistant/setup/color");
    const Json answer = co_await ApiClient::post(path, body);
    co_return answer;
}

QCoro::Task<Json> InsightsService::setSetupCurrency(QString currency) {
    const Json body = bodyWith("currency", currency);
    const QString path = QStringLiteral("/dashboard/assistant/setup/currency");
    const Json answer = co_await ApiClient::post(path, body);
    co_return answer;
}

QCoro::Task<std::vector<Json>> InsightsService::mentionProducts(QString search) {
    TextFields query;
    query.set(QStringLiteral("search"), search);
    // The mention picker asks for one page of services::kPageSize20 matches and returns
    // services::dataList of the answer.
    query.set(QStringLiteral("per_page"), services::kPageSize20);
    const QString path = QStringLiteral("/dashboard/products");
    const Json answer = co_await ApiClient::get(path, query);
    co_return services::dataList(answer);
}

QCoro::Task<Json> InsightsService::insights() {
    const QString path = QStringLiteral("/dashboard/insights");
    const Json answer = co_await ApiClient::get(path);
    co_return answer;
}

QCoro::Task<Json> InsightsService::achievements() {
    const QString path = QStringLiteral("/dashboard/achievements");
    const Json answer = co_await ApiClient::get(path);
    co_return answer;
}

QCoro::Task<Json> InsightsService::tutorials() {
    auto& slot = tutorialSlot();
    // Only the first call, or the first one after resetTutorialsForTest, starts a request.
    if (!slot) {
        // Filled before the request finishes, so a second caller shares this one.
        slot = std::make_unique<async::Completer<Json>>();
        // Every page that asks shares it: no one page's going abandons it.
        const http::CallerScope shared(nullptr);
        async::spawn(loadTutorials(*slot));
    }
    // The caller waits on its own copy, and that copy shares the result that loadTutorials
    // completes, so a reset of the slot during the wait leaves this caller's wait unaffected.
    const async::Completer<Json> shared = *slot;
    const Json links = co_await shared.wait();
    co_return links;
}

// Dropping the pointer makes the next tutorials call fetch again, while callers already waiting
// keep their own copies.
void InsightsService::resetTutorialsForTest() { tutorialSlot().reset(); }
