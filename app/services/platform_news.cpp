/*
 * Loads the service's news feed as JSON from its main web site and shares one load among all
 * callers through a cached completer. The first fetch spawns runLoad, and later callers wait on
 * that same completer. A failed load clears the cache so the next fetch retries, and refresh drops
 * the cache to force a new download. check compares the newest item's date with the one stored in
 * preferences to set the unseen badge. markSeen clears the badge and stores that date.
 */
#include "services/platform_news.h"

#include <memory>
#include <stdexcept>
#include <variant>

#include "core/api_client.h"
#include "core/async.h"
#include "core/completer.h"
#include "platform/network.h"
#include "core/prefs.h"

namespace {

QString textOf(const Json& v) {
    if (v.is_null()) return {};
    if (v.is_string()) return QString::fromStdString(v.get<std::string>());
    return QString::fromStdString(v.dump());
}

using PlatformNewsOutcome = std::variant<std::vector<NewsItem>, QString>;  // the items, or the failure's text

std::shared_ptr<async::Completer<PlatformNewsOutcome>>& cached() {
    // The function-local static outlives every caller. Because runLoad holds its own shared_ptr, a
    // running load keeps its completer even after the cache is reset.
    static std::shared_ptr<async::Completer<PlatformNewsOutcome>> load;
    return load;
}

QCoro::Task<PlatformNewsOutcome> download() {
    net::Fetch fetch;
    fetch.url = QUrl(PlatformNews::feedUrl());
    fetch.limit = PlatformNews::timeout;
    const net::Fetched got = co_await net::download(std::move(fetch));
    if (got.end != net::Fetched::End::Done || got.status != 200)
        co_return PlatformNewsOutcome(QStringLiteral("news ") + QString::number(got.status));
    try {
        co_return PlatformNewsOutcome(PlatformNews::parseFeed(got.body));
    } catch (const std::exception& e) {
        co_return PlatformNewsOutcome(QString::fromUtf8(e.what()));
    }
}

QCoro::Task<> runLoad(std::shared_ptr<async::Completer<PlatformNewsOutcome>> done) {
    PlatformNewsOutcome outcome = QStringLiteral("news");
    try {
        auto loading = download();
        outcome = co_await std::move(loading);
    } catch (const std::exception& e) {
        outcome = QString::fromUtf8(e.what());
    }
    // A failed load is forgotten, so that the next call tries again.
    if (std::holds_alternative<QString>(outcome) && cached() == done) cached().reset();
    // Waiters are woken after the cache is updated, so a retry started by a waiter that saw this
    // failure begins a fresh download.
    done->complete(std::move(outcome));
}

}  // namespace

NewsItem NewsItem::fromJson(const Json& j) {
    NewsItem n;
    n.date = textOf(json::field(j, "date"));
    n.kindLabel = textOf(json::field(j, "kind_label"));
    n.areaLabel = textOf(json::field(j, "area_label"));
    n.title = textOf(json::field(j, "title"));
    n.description = textOf(json::field(j, "description"));
    const Json& highlights = json::field(j, "highlights");
    if (highlights.is_array())
        for (const Json& h : highlights) n.highlights << textOf(h);
    const Json& where = json::field(j, "where");
    if (!where.is_null()) n.where = textOf(where);
    n.url = textOf(json::field(j, "url"));
    return n;
}

void NewsUnseen::set(bool value) {
    if (value_ == value) return;
    value_ = value;
    Q_EMIT changed(value);
}

NewsUnseen& PlatformNews::unseen() {
    static auto* notifier = new NewsUnseen;
    return *notifier;
}

QString PlatformNews::feedUrl() {
    const QString site = ApiClient::devOrigin().value_or(QStringLiteral("https://") + ApiClient::serviceDomain());
    return site + QStringLiteral("/news/feed.json");
}

std::vector<NewsItem> PlatformNews::parseFeed(const QByteArray& body) {
    const std::optional<Json> parsed = json::tryParse(std::string_view(body.constData(), body.size()));
    if (!parsed || !parsed->is_object()) throw std::runtime_error("news: not a JSON object");
    std::vector<NewsItem> items;
    const Json& list = json::field(*parsed, "items");
    if (list.is_array())
        for (const Json& item : list)
            if (item.is_object()) items.push_back(NewsItem::fromJson(item));
    return items;
}

QCoro::Task<std::vector<NewsItem>> PlatformNews::fetch(bool refresh) {
    if (refresh) cached().reset();
    std::shared_ptr<async::Completer<PlatformNewsOutcome>> load = cached();
    // Only a caller that finds no cached load spawns the download, and concurrent callers share
    // its outcome.
    if (!load) {
        load = std::make_shared<async::Completer<PlatformNewsOutcome>>();
        cached() = load;
        async::spawn(runLoad(load));
    }
    auto waiting = load->wait();
    PlatformNewsOutcome outcome = co_await std::move(waiting);
    // Each waiter turns the shared failure text into its own runtime_error.
    if (auto* failure = std::get_if<QString>(&outcome)) throw std::runtime_error(failure->toStdString());
    co_return std::get<std::vector<NewsItem>>(outcome);
}

QCoro::Task<> PlatformNews::check() {
    try {
        auto fetching = fetch();
        const std::vector<NewsItem> items = co_await std::move(fetching);
        if (items.empty()) co_return;
        const std::optional<QString> seen = Prefs::instance().getString(seenKey);
        if (!seen) {
            // The first run takes a baseline and raises no badge.
            auto saving = Prefs::instance().setString(seenKey, items.front().date);
            (void)co_await std::move(saving);
            co_return;
        }
        // Dates are compared as QStrings, character by character, and an equal or older date
        // clears the badge.
        unseen().set(items.front().date > *seen);
    } catch (...) {
        // The badge keeps its value.
    }
}

QCoro::Task<> PlatformNews::markSeen(std::vector<NewsItem> items) {
    // The badge is cleared before anything is stored, so it drops even when the list is empty or
    // the save fails.
    unseen().set(false);
    if (items.empty()) co_return;
    try {
        auto saving = Prefs::instance().setString(seenKey, items.front().date);
        (void)co_await std::move(saving);
    } catch (...) {
    }
}

void PlatformNews::resetForTest() {
    cached().reset();
    unseen().set(false);
}
