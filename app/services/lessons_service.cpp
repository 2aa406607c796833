#include "services/lessons_service.h"

#include <exception>
#include <memory>

#include "core/api_client.h"
#include "core/async.h"
#include "core/completer.h"
#include "core/http_transport_caller.h"
#include "core/prefs.h"

namespace {

struct Outcome {
    std::vector<Lesson> lessons;
    std::exception_ptr error;
};

struct Cache {
    std::shared_ptr<async::Completer<Outcome>> pending;
    QString accountKind;
};

Cache& cache() {
    static Cache c;
    return c;
}

QCoro::Task<> load(std::shared_ptr<async::Completer<Outcome>> slot) {
    Outcome out;
    try {
        const QString path = QStringLiteral("/dashboard/lessons");
        const Json answer = co_await ApiClient::get(path);
        out.lessons = lessons::listFromData(json::field(answer, "data"));
    } catch (...) {
        out.error = std::current_exception();
        // Only this request's slot is forgotten: a refresh may already have replaced it.
        if (cache().pending == slot) cache().pending.reset();
    }
    slot->complete(std::move(out));
}

}  // namespace

QCoro::Task<std::vector<Lesson>> LessonsService::fetch(bool refresh) {
    Cache& c = cache();
    if (refresh || c.accountKind != ApiClient::accountKind) c.pending.reset();
    c.accountKind = ApiClient::accountKind;
    // The slot is held here: a request that fails before it is sent has already completed it,
    // and forgotten it in the cache, by the time the load returns.
    std::shared_ptr<async::Completer<Outcome>> slot = c.pending;
    if (!slot) {
        slot = std::make_shared<async::Completer<Outcome>>();
        c.pending = slot;
        // Every page that asks shares it: no one page's going abandons it.
        const http::CallerScope shared(nullptr);
        async::spawn(load(slot));
    }
    const async::Completer<Outcome> shared = *slot;
    Outcome out = co_await shared.wait();
    if (out.error) std::rethrow_exception(out.error);
    co_return std::move(out.lessons);
}

QCoro::Task<std::vector<Lesson>> LessonsService::all() {
    try {
        auto fetching = fetch(false);
        std::vector<Lesson> list = co_await std::move(fetching);
        co_return list;
    } catch (...) {
        co_return std::vector<Lesson>{};
    }
}

QCoro::Task<std::optional<Lesson>> LessonsService::forPage(QString pageKey) {
    auto listing = all();
    const std::vector<Lesson> list = co_await std::move(listing);
    co_return lessons::forPage(list, pageKey);
}

QCoro::Task<QSet<QString>> LessonsService::watched() {
    QSet<QString> out;
    try {
        auto& prefs = Prefs::instance();
        co_await prefs.load();
        for (const QString& id : prefs.getStringList(kWatchedKey).value_or(QStringList())) out.insert(id);
    } catch (...) {
    }
    co_return out;
}

QCoro::Task<> LessonsService::markWatched(QString id) {
    try {
        auto& prefs = Prefs::instance();
        co_await prefs.load();
        // Read and changed in memory in one step, so quick successive marks each see the others.
        QStringList list = prefs.getStringList(kWatchedKey).value_or(QStringList());
        if (list.contains(id)) co_return;
        list << id;
        (void)co_await prefs.setStringList(kWatchedKey, list);
    } catch (...) {
    }
}

void LessonsService::resetForTest() {
    cache().pending.reset();
    cache().accountKind.clear();
}
