/*
 * Decodes the store's setup checklist from the store API and sends checklist actions. Each action
 * posts a body with an "action" key to the same setup path through the private action method. The
 * answer is decoded into a fresh SetupState, so callers get the state after the change. The
 * decoding helpers are strict about kinds and lenient about absence. A missing or null key takes
 * its default, while a count that is not a number or a steps value that is not a list throws
 * DecodeError and refuses the whole reply.
 */
#include "services/setup_service.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/api_client.h"
#include "core/formatters.h"
#include "models/decode_error.h"

namespace {

// Absent or null: the fallback; a number: truncated and held within the range of an int (a
// figure beyond it, or not a figure at all, is never cast as it is); anything else refuses
// the reply.
int wholeNumber(const Json& value, const char* key, int fallback = 0) {
    if (value.is_null()) return fallback;
    if (!value.is_number()) throw DecodeError(std::string("setup: \"") + key + "\" is not a number");
    const int64_t whole = formatters::asInt(value);
    // For a value that asInt reads as 3000000000 the result is 2147483647; negatives clamp to the
    // int minimum the same way.
    return static_cast<int>(std::clamp<int64_t>(whole, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Absent stays absent here rather than becoming 0, so a step without a goal can be told apart from
// one with a goal of 0.
std::optional<int> optionalNumber(const Json& value, const char* key) {
    if (value.is_null()) return std::nullopt;
    return wholeNumber(value, key);
}

// Only a real JSON true counts; 1 or "true" read as false.
bool setupIsTrue(const Json& value) { return value.is_boolean() && value.get<bool>(); }

QString setupTextOr(const Json& value, const QString& fallback) {
    return value.is_null() ? fallback : formatters::asString(value);
}

std::vector<SetupStep> stepList(const Json& value) {
    std::vector<SetupStep> steps;
    if (value.is_null()) return steps;
    if (!value.is_array()) throw DecodeError("setup: \"steps\" is not a list");
    for (const Json& item : value) {
        // Entries that are not objects are skipped rather than refusing the reply.
        if (item.is_object()) steps.push_back(SetupStep::fromJson(item));
    }
    return steps;
}

}  // namespace

// The key falls back to empty text and done to false; current and goal stay unset when absent or
// null.
SetupStep SetupStep::fromJson(const Json& j) {
    SetupStep s;
    s.key = setupTextOr(json::field(j, "key"), QString());
    s.done = setupIsTrue(json::field(j, "done"));
    s.current = optionalNumber(json::field(j, "current"), "current");
    s.goal = optionalNumber(json::field(j, "goal"), "goal");
    return s;
}

SetupState SetupState::fromJson(const Json& j) {
    SetupState s;
    const Json& published = json::field(j, "published");
    // Defaults to published: only an explicit false clears it, so a missing, null or non-boolean
    // value leaves it true.
    s.published = !(published.is_boolean() && !published.get<bool>());
    s.ready = setupIsTrue(json::field(j, "ready"));
    s.storeType = setupTextOr(json::field(j, "store_type"), QStringLiteral("retail"));
    s.storeUrl = setupTextOr(json::field(j, "store_url"), QString());
    s.steps = stepList(json::field(j, "steps"));
    s.completed = wholeNumber(json::field(j, "completed"), "completed");
    s.total = wholeNumber(json::field(j, "total"), "total");
    s.codEnabled = setupIsTrue(json::field(j, "cod_enabled"));

    const Json& launch = json::field(j, "launch");
    // A null launch is allowed; any other value that is not an object refuses the reply.
    if (!launch.is_null() && !launch.is_object()) throw DecodeError("setup: \"launch\" is not an object");
    s.launchSteps = stepList(json::field(launch, "steps"));
    s.launchCompleted = wholeNumber(json::field(launch, "completed"), "completed");
    s.launchTotal = wholeNumber(json::field(launch, "total"), "total");
    s.launchDismissed = setupIsTrue(json::field(launch, "dismissed"));

    s.journey = setupIsTrue(json::field(j, "journey"));
    s.pos = setupIsTrue(json::field(j, "pos"));
    return s;
}

QCoro::Task<SetupState> SetupService::fetch() {
    const QString path = QStringLiteral("/dashboard/setup");
    const Json answer = co_await ApiClient::get(path);
    co_return SetupState::fromJson(answer);
}

QCoro::Task<SetupState> SetupService::action(Json body) {
    const QString path = QStringLiteral("/dashboard/setup");
    const Json answer = co_await ApiClient::post(path, std::move(body));
    co_return SetupState::fromJson(answer);
}

QCoro::Task<SetupState> SetupService::confirm(QString what) {
    Json body = Json::object();
    body["action"] = "confirm";
    body["what"] = what.toStdString();
    auto state = co_await action(std::move(body));
    co_return state;
}

QCoro::Task<SetupState> SetupService::dismissLaunch() {
    Json body = Json::object();
    body["action"] = "dismiss_launch";
    auto state = co_await action(std::move(body));
    co_return state;
}

QCoro::Task<SetupState> SetupService::sharePlan(QString channel, QString when) {
    Json body = Json::object();
    body["action"] = "share_plan";
    body["channel"] = channel.toStdString();
    body["when"] = when.toStdString();
    auto state = co_await action(std::move(body));
    co_return state;
}

QCoro::Task<SetupState> SetupService::publish() {
    Json body = Json::object();
    body["action"] = "publish";
    auto state = co_await action(std::move(body));
    co_return state;
}

QCoro::Task<QString> SetupService::previewUrl() {
    const QString path = QStringLiteral("/dashboard/setup/preview-link");
    const Json answer = co_await ApiClient::get(path);
    // A missing or null url gives an empty text.
    co_return setupTextOr(json::field(answer, "url"), QString());
}
