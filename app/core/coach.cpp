#include "core/coach.h"

#include "core/api_client.h"
#include "core/async.h"
#include "core/formatters.h"
#include "core/platform_env.h"

void Coach::install() { ApiClient::onResponse = &Coach::onResponse; }

void Coach::onResponse(const QString&, const QString&, int) {
    // No coached page visit is ever open until the guidance screens exist.
}

namespace page_help {
void playTutorial(const Json& lesson) {
    const QString url = formatters::asString(json::field(lesson, "url"));
    async::spawn([](QString u) -> QCoro::Task<> {
        (void)co_await platform_env::launchExternalSafe(u);
    }(url));
}
}  // namespace page_help
