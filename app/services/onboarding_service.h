#pragma once

#include <QCoroTask>
#include <vector>

#include "core/json.h"

struct OnboardingStep {
    bool done = false;

    static OnboardingStep fromJson(const Json& j);
};

// The store's set-up checklist.
struct OnboardingState {
    bool dismissed = false;
    std::vector<OnboardingStep> steps;
    int total = 0;
    bool allDone = false;

    // From the whole answer; missing keys give the defaults.
    static OnboardingState fromJson(const Json& answer);
    [[nodiscard]] int doneCount() const;
};

class OnboardingService {
public:
    static QCoro::Task<OnboardingState> fetch();
};
