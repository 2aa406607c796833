/*
 * Asks the server to draw a marketing picture of a product and returns the picture's URL. body()
 * and wasPrice() are pure helpers that prepare create()'s arguments. create() is this file's only
 * network call. It turns each ApiException into a PostFailure carrying a short code and a message
 * to show.
 */
#include "services/marketing_post_service.h"

#include <chrono>

#include "core/api_client.h"
#include "core/api_exception.h"
#include "core/formatters.h"

using namespace std::chrono_literals;

PostResult PostResult::fromJson(const Json& reply) {
    return PostResult{formatters::asString(json::field(reply, "url"))};
}

// what_ is built from message, not from the parameter m. This works because members are
// initialised in declaration order, and message is declared before what_.
PostFailure::PostFailure(QString c, QString m) : code(std::move(c)), message(std::move(m)), what_(message.toStdString()) {}

Json MarketingPostService::body(const QString& badge, const QString& format, const QString& headline,
                                std::optional<double> wasPrice) {
    Json b = Json::object();
    b["format"] = format.toStdString();
    const QString h = headline.trimmed();
    if (!h.isEmpty()) b["headline"] = h.toStdString();
    const QString t = badge.trimmed();
    if (!t.isEmpty()) b["badge"] = t.toStdString();
    if (wasPrice) b["was_price"] = *wasPrice;
    return b;
}

// For example, price 80 with compareAt 100 gives 100, while compareAt 80, compareAt 60 or no
// compareAt gives none.
std::optional<double> MarketingPostService::wasPrice(double price, std::optional<double> compareAt) {
    if (compareAt && *compareAt > price) return compareAt;
    return std::nullopt;
}

QCoro::Task<PostResult> MarketingPostService::create(QString productId, QString badge, QString format, QString headline,
                                                     std::optional<double> wasPrice) {
    const Json b = body(badge, format, headline, wasPrice);
    const QString path = QStringLiteral("/dashboard/products/") + ApiClient::pathSegment(productId) +
                         QStringLiteral("/marketing-post");
    // Drawing the scene takes the server a while.
    const std::optional<std::chrono::milliseconds> timeout = std::chrono::milliseconds(100s);
    Json answer;
    try {
        answer = co_await ApiClient::post(path, b, timeout);
    } catch (const ApiException& e) {
        // A 429 always shows the fixed kTooFast text, while 422 and every other status keep the
        // server's own message. Errors that are not ApiException pass through unchanged.
        if (e.statusCode == 422) throw PostFailure(QStringLiteral("no_image"), e.message);
        if (e.statusCode == 429) throw PostFailure(QStringLiteral("too_fast"), kTooFast);
        throw PostFailure(QStringLiteral("error"), e.message);
    }
    co_return PostResult::fromJson(answer);
}
