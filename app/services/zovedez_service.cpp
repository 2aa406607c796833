#include "services/zovedez_service.h"

#include "core/api_client.h"
#include "core/formatters.h"
#include "models/decode_error.h"

namespace {

QString text(const Json& obj, std::string_view key) { return formatters::asString(json::field(obj, key)); }

std::optional<QString> optionalText(const Json& obj, std::string_view key) {
    const Json& v = json::field(obj, key);
    if (v.is_null()) return std::nullopt;
    return formatters::asString(v);
}

// An object, or none when absent; any other kind refuses the reply.
const Json* objectOrNone(const Json& obj, std::string_view key) {
    const Json& v = json::field(obj, key);
    if (v.is_null()) return nullptr;
    if (!v.is_object()) throw DecodeError("zovedez: \"" + std::string(key) + "\" is not an object");
    return &v;
}

}  // namespace

ZovedezQuestion ZovedezQuestion::fromJson(const Json& j) {
    ZovedezQuestion q;
    q.key = text(j, "key");
    q.title = text(j, "title");
    const Json& answers = json::field(j, "answers");
    if (answers.is_array()) {
        for (const Json& a : answers) {
            if (a.is_object()) q.answers.emplace_back(text(a, "key"), text(a, "label"));
        }
    }
    return q;
}

ZovedezCardData ZovedezCardData::fromJson(const Json& j) {
    ZovedezCardData c;
    c.rule = text(j, "rule");
    c.title = optionalText(j, "title");
    c.body = optionalText(j, "body");
    if (const Json* cta = objectOrNone(j, "cta")) {
        c.ctaLabel = optionalText(*cta, "label");
        c.ctaAction = optionalText(*cta, "action");
        c.ctaPage = optionalText(*cta, "page");
    }
    return c;
}

ZovedezState ZovedezState::fromJson(const Json& j) {
    ZovedezState s;
    if (const Json* q = objectOrNone(j, "question")) s.question = ZovedezQuestion::fromJson(*q);
    if (const Json* c = objectOrNone(j, "card")) s.card = ZovedezCardData::fromJson(*c);
    return s;
}

QCoro::Task<ZovedezState> ZovedezService::fetch() {
    const QString path = QStringLiteral("/dashboard/zovedez");
    const Json answer = co_await ApiClient::get(path);
    co_return ZovedezState::fromJson(answer);
}

QCoro::Task<ZovedezState> ZovedezService::answer(QString questionKey, QString answerKey) {
    Json body = Json::object();
    body["question"] = questionKey.toStdString();
    body["answer"] = answerKey.toStdString();
    const QString path = QStringLiteral("/dashboard/zovedez/answer");
    const Json reply = co_await ApiClient::post(path, std::move(body));
    co_return ZovedezState::fromJson(reply);
}
