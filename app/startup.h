#pragma once

#include <QCoroTask>
#include <QRect>
#include <QString>
#include <functional>
#include <vector>

#include "core/json.h"

namespace kavrel {
struct HostBridge;
}

// The start-up steps of the entry point, exposed so they can be checked one by one.
namespace startup {

// True when the primary display's work area is narrower than 1320 or lower than 860;
// false when the display cannot be queried.
bool shouldMaximize(const std::function<QRect()>& workArea);

// "start · logged-in=…" with the preferences recovery note when there was one.
QString startLogLine();

void installErrorHooks();
QCoro::Task<> setUpWindow();
QCoro::Task<> onUnauthorized();
// The API client's two hooks: the lost session (first 401) and completed journey tasks.
void installApiHooks();
void onTasksCompleted(const std::vector<Json>& tasks);
QCoro::Task<> run(kavrel::HostBridge host);

}  // namespace startup
