/*
 * Fetches the store's set-up checklist from the dashboard API and decodes it into an
 * OnboardingState. Each step carries only a done flag. doneCount tallies the flags of the decoded
 * list, separately from the server's own total and all_done values.
 */
#include "services/onboarding_service.h"

#include "core/api_client.h"
#include "models/model_util.h"
#include "services/service_common.h"

OnboardingStep OnboardingStep::fromJson(const Json& j) { return OnboardingStep{model_util::flag(j, "done")}; }

OnboardingState OnboardingState::fromJson(const Json& answer) {
    OnboardingState s;
    s.dismissed = model_util::flag(answer, "dismissed");
    const Json& steps = json::field(answer, "steps");
    // A null "steps" leaves the list empty, but any other value that is not a list fails the whole
    // decode.
    if (!steps.is_null() && !steps.is_array()) throw services::DecodeError("the set-up steps are not a list");
    if (steps.is_array()) {
        for (const Json& step : steps) {
            // Entries that are not objects are dropped, so doneCount can be smaller than the
            // server's total.
            if (step.is_object()) s.steps.push_back(OnboardingStep::fromJson(step));
        }
    }
    s.total = static_cast<int>(model_util::integer(answer, "total"));
    s.allDone = model_util::flag(answer, "all_done");
    return s;
}

int OnboardingState::doneCount() const {
    int n = 0;
    for (const OnboardingStep& step : steps) n += step.done ? 1 : 0;
    return n;
}

QCoro::Task<OnboardingState> OnboardingService::fetch() {
    const QString path = QStringLiteral("/dashboard/onboarding");
    const Json answer = co_await ApiClient::get(path);
    co_return OnboardingState::fromJson(answer);
}
