/*
 * Decodes replies of the zovedez endpoints into ZovedezState and fetches or posts them. The
 * helpers read a field as text, as optional text (null gives none), or as an object pointer that
 * throws DecodeError when the field holds anything other than an object or null. A question and a
 * card are each decoded only when present, so a malformed "question", "card" or "cta" refuses the
 * whole reply.
 */
#include "services/zovedez_service.h"

#include "core/api_client.h"
#include "core/formatters.h"
#include "models/decode_error.h"

namespace {

QString zovedezText(const Json& obj, std::string_view key) { return formatters::asString(json::field(obj, key)); }

std::optional<QString> zovedezOptionalText(const Json& obj, std::string_view key) {
    const Json& v = json::field(obj, key);
    if (v.is_null()) return std::nullopt;
    return formatters::asString(v);
}

// An object, or none when absent; any other kind refuses the reply.
const Json* zovedezObjectOrNone(const Json& obj, std::string_view key) {
    const Json& v = json::field(obj, key);
    if (v.is_null()) return nullptr;
    if (!v.is_object()) throw DecodeError("zovedez: \"" + std::string(key) + "\" is not an object");
    // The pointer refers into obj, so it is valid only while the caller's Json lives. Each caller
    // uses it at once.
    return &v;
}

}  // namespace

ZovedezQuestion ZovedezQuestion::fromJson(const Json& j) {
    ZovedezQuestion q;
    q.key = zovedezText(j, "key");
    q.title = zovedezText(j, "title");
    const Json& answers = json::field(j, "answers");
    // A missing or non-array "answers" leaves the list empty, and non-object elements are skipped.
    // For example, [{"key":"a","label":"A"}, 3] gives the single pair ("a", "A").
    if (answers.is_array()) {
        for (const Json& a : answers) {
            if (a.is_object()) q.answers.emplace_back(zovedezText(a, "key"), zovedezText(a, "label"));
        }
    }
    return q;
}

ZovedezCardData ZovedezCardData::fromJson(const Json& j) {
    ZovedezCardData c;
    c.rule = zovedezText(j, "rule");
    c.title = zovedezOptionalText(j, "title");
    c.body = zovedezOptionalText(j, "body");
    // A "cta" that is null leaves all three cta fields empty. Any non-object value throws, which
    // abandons the whole card and state.
    if (const Json* cta = zovedezObjectOrNone(j, "cta")) {
        c.ctaLabel = zovedezOptionalText(*cta, "label");
        c.ctaAction = zovedezOptionalText(*cta, "action");
        c.ctaPage = zovedezOptionalText(*cta, "page");
    }
    return c;
}

ZovedezState ZovedezState::fromJson(const Json& j) {
    ZovedezState s;
    // Question and card are decoded independently, so a state can carry either, both or neither.
    if (const Json* q = zovedezObjectOrNone(j, "question")) s.question = ZovedezQuestion::fromJson(*q);
    if (const Json* c = zovedezObjectOrNone(j, "card")) s.card = ZovedezCardData::fromJson(*c);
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
    // The reply to an answer is decoded the same way as fetch, giving the state that follows it.
    const Json reply = co_await ApiClient::post(path, std::move(body));
    co_return ZovedezState::fromJson(reply);
}
