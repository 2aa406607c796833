/*
 * Reads the store's programme from the journey route and posts a task key to its acknowledge
 * route. Both parse the answer into JourneyState, and acknowledge also hands the caller's current
 * state to fromJson.
 */
#include "services/journey_service.h"

#include "core/api_client.h"

QCoro::Task<JourneyState> JourneyService::fetch() {
    const QString path = QStringLiteral("/dashboard/journey");
    const Json answer = co_await ApiClient::get(path);
    co_return JourneyState::fromJson(answer);
}

QCoro::Task<JourneyState> JourneyService::acknowledge(QString taskKey, JourneyState current) {
    const QString path = QStringLiteral("/dashboard/journey/acknowledge");
    Json body = Json::object();
    body["task"] = taskKey.toStdString();
    const Json answer = co_await ApiClient::post(path, body);
    co_return JourneyState::fromJson(answer, &current);
}
