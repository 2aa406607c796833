/*
 * Client calls for the customer-facing parts of the merchant dashboard: customers, coupons,
 * product reviews, abandoned carts, newsletter subscribers and wallet top-ups. Each static method
 * builds a path and an optional query or body, awaits one ApiClient request, and decodes the
 * answer with the shared services helpers or a model's fromJson. A failed request or a DecodeError
 * therefore passes up to the awaiting screen. In this file only the wallet approve and reject
 * calls move a change counter, and only after their request has returned. Every caller-supplied id
 * passes through ApiClient::pathSegment before it joins a path.
 */
#include "services/customers_service.h"

#include <algorithm>
#include <cmath>

#include "core/api_client.h"
#include "core/formatters.h"
#include "models/model_util.h"
#include "services/change_notices.h"

namespace {
// Every id in this file is joined through this wrapper, so the encoding by ApiClient::pathSegment
// is applied in one place.
QString customersSeg(const QString& id) { return ApiClient::pathSegment(id); }
QString reviewPath(const QString& id) { return QStringLiteral("/dashboard/reviews/") + customersSeg(id); }
QString topupPath(const QString& id) { return QStringLiteral("/dashboard/wallet/topups/") + customersSeg(id); }
}  // namespace

// Reads one review object and narrows rating to int. productName stays empty unless "product" is
// an object, so a null product leaves it blank.
ProductReview ProductReview::fromJson(const Json& j) {
    ProductReview r;
    r.id = model_util::text(j, "id");
    r.authorName = model_util::text(j, "author_name");
    r.rating = static_cast<int>(model_util::integer(j, "rating"));
    r.comment = model_util::text(j, "comment");
    r.merchantReply = model_util::text(j, "merchant_reply");
    r.approved = model_util::flag(j, "is_approved");
    const Json& product = json::field(j, "product");
    if (product.is_object()) r.productName = model_util::text(product, "name");
    return r;
}

ReviewSummary ReviewSummary::fromJson(const Json& summary) {
    ReviewSummary s;
    // A missing or non-object summary yields zero counters and no average, rather than failing the
    // whole page.
    if (!summary.is_object()) return s;
    s.total = static_cast<int>(model_util::integer(summary, "total"));
    // Kept optional, so an answer without an average can be told apart from an average of 0.
    s.averageRating = model_util::optReal(summary, "avg_rating");
    s.hidden = static_cast<int>(model_util::integer(summary, "hidden"));
    s.needsReply = static_cast<int>(model_util::integer(summary, "needs_reply"));
    return s;
}

NewsletterPage NewsletterPage::fromJson(const Json& answer) {
    NewsletterPage page;
    const Json& data = json::field(answer, "data");
    // A non-array data value gives an empty page. Non-object entries are skipped, and each kept
    // entry stores created_at and email.
    if (data.is_array()) {
        for (const Json& item : data) {
            if (!item.is_object()) continue;
            page.items.push_back({model_util::text(item, "created_at"), model_util::text(item, "email")});
        }
    }
    const Json& meta = json::field(answer, "meta");
    // A present total must be a number. Fractions are cut toward zero and out-of-range values are
    // pinned to the int limits, so the cast cannot overflow: 12.9 becomes 12 and 3e9 becomes
    // 2147483647.
    if (meta.is_object() && meta.contains("total")) {
        const Json& total = meta["total"];
        if (!total.is_number()) throw services::DecodeError("the subscriber total is not a number");
        page.total = static_cast<int>(std::clamp(std::trunc(total.get<double>()), -2147483648.0, 2147483647.0));
    } else {
        page.total = static_cast<int>(page.items.size());
    }
    return page;
}

QCoro::Task<services::Page<Customer>> CustomersService::list(QString search) {
    TextFields query;
    // An empty search sends no search key at all. The text is not trimmed, so a lone space is
    // still sent.
    if (!search.isEmpty()) query.set(QStringLiteral("search"), search);
    query.set(QStringLiteral("page"), QStringLiteral("1"));
    // Always asks for the first page of kPageSize20 rows; lastPage tells the caller whether more
    // pages exist.
    query.set(QStringLiteral("per_page"), services::kPageSize20);
    const QString path = QStringLiteral("/dashboard/customers");
    const Json answer = co_await ApiClient::get(path, query);
    services::Page<Customer> page;
    page.items = services::listOf<Customer>(answer);
    page.lastPage = services::lastPageByMeta(answer);
    co_return page;
}

// ---------------------------------------------------------------- coupons

QCoro::Task<std::vector<Coupon>> CouponsService::list() {
    const QString path = QStringLiteral("/dashboard/coupons");
    const Json answer = co_await ApiClient::get(path);
    co_return services::listOf<Coupon>(answer);
}

Json CouponsService::createBody(const QString& code, const QString& type, double value,
                                std::optional<double> minOrderAmount, std::optional<int> maxUses,
                                std::optional<QDateTime> expiresAt) {
    Json body = Json::object();
    body["code"] = code.toStdString();
    body["type"] = type.toStdString();
    body["value"] = value;
    // Optional limits are sent only when positive, so a minOrderAmount of 0 or a maxUses of 0 is
    // left out exactly as if it were not given.
    if (minOrderAmount && *minOrderAmount > 0) body["min_order_amount"] = *minOrderAmount;
    if (maxUses && *maxUses > 0) body["max_uses"] = *maxUses;
    // Only the date part of the expiry is sent, through Fmt::ymd.
    if (expiresAt) body["expires_at"] = Fmt::ymd(*expiresAt).toStdString();
    body["is_active"] = 1;  // the server takes an integer here, not a boolean
    return body;
}

QCoro::Task<Coupon> CouponsService::create(QString code, QString type, double value,
                                           std::optional<double> minOrderAmount, std::optional<int> maxUses,
                                           std::optional<QDateTime> expiresAt) {
    const Json body = createBody(code, type, value, minOrderAmount, maxUses, expiresAt);
    const QString path = QStringLiteral("/dashboard/coupons");
    const Json answer = co_await ApiClient::post(path, body);
    // The created coupon is read from the answer's data object.
    co_return Coupon::fromJson(services::dataObject(answer));
}

QCoro::Task<> CouponsService::toggle(QString id) {
    // An empty object is sent as the PATCH body and the answer is discarded, so success only means
    // the request did not throw.
    const QString path = QStringLiteral("/dashboard/coupons/") + customersSeg(id) + QStringLiteral("/toggle");
    (void)co_await ApiClient::patch(path, Json::object());
}

QCoro::Task<> CouponsService::del(QString id) {
    const QString path = QStringLiteral("/dashboard/coupons/") + customersSeg(id);
    (void)co_await ApiClient::del(path);
}

// ---------------------------------------------------------------- reviews

ReviewsPage ReviewsService::pageFromJson(const Json& answer) {
    ReviewsPage page;
    page.items = services::listOf<ProductReview>(answer);
    // The rows, the last page and the summary all come from the same answer, so one request fills
    // the whole page.
    page.lastPage = services::lastPageByMetaWithFloor(answer);
    page.summary = ReviewSummary::fromJson(json::field(answer, "summary"));
    return page;
}

QCoro::Task<ReviewsPage> ReviewsService::list(QString filter) {
    TextFields query;
    // The key is set even when filter is empty.
    query.set(QStringLiteral("filter"), filter);
    query.set(QStringLiteral("page"), QStringLiteral("1"));
    const QString path = QStringLiteral("/dashboard/reviews");
    const Json answer = co_await ApiClient::get(path, query);
    co_return pageFromJson(answer);
}

QCoro::Task<Json> ReviewsService::reply(QString id, QString text) {
    Json body = Json::object();
    body["reply"] = text.toStdString();
    const QString path = reviewPath(id) + QStringLiteral("/reply");
    const Json answer = co_await ApiClient::post(path, body);
    // The raw answer is returned undecoded; the caller reads whatever it needs from it.
    co_return answer;
}

QCoro::Task<Json> ReviewsService::deleteReply(QString id) {
    const QString path = reviewPath(id) + QStringLiteral("/reply");
    // deleteReply and destroy send an empty JSON object as the DELETE body, whereas
    // CouponsService::del sends none.
    const std::optional<Json> body = Json::object();
    const Json answer = co_await ApiClient::del(path, body);
    co_return answer;
}

QCoro::Task<Json> ReviewsService::setVisible(QString id, bool visible) {
    Json body = Json::object();
    // Sent as a JSON boolean, unlike the integer is_active in coupon creation.
    body["is_approved"] = visible;
    const QString path = reviewPath(id) + QStringLiteral("/visibility");
    const Json answer = co_await ApiClient::post(path, body);
    co_return answer;
}

QCoro::Task<Json> ReviewsService::destroy(QString id) {
    const QString path = reviewPath(id);
    const std::optional<Json> body = Json::object();
    const Json answer = co_await ApiClient::del(path, body);
    co_return answer;
}

// ---------------------------------------------------------------- abandoned carts

QCoro::Task<std::vector<AbandonedCartRow>> AbandonedCartsService::list() {
    TextFields query;
    // Only the page size is sent, with no page key.
    query.set(QStringLiteral("per_page"), services::kPageSize50);
    const QString path = QStringLiteral("/dashboard/abandoned-carts");
    const Json answer = co_await ApiClient::get(path, query);
    co_return services::listOf<AbandonedCartRow>(answer);
}

QCoro::Task<AbandonedCartReminder> AbandonedCartsService::reminder(QString id) {
    const QString path = QStringLiteral("/dashboard/abandoned-carts/") + customersSeg(id) + QStringLiteral("/reminder");
    const Json answer = co_await ApiClient::get(path);
    // The reminder is decoded from the answer's data object.
    co_return AbandonedCartReminder::fromJson(services::dataObject(answer));
}

QCoro::Task<> AbandonedCartsService::markReminded(QString id) {
    const QString path = QStringLiteral("/dashboard/abandoned-carts/") + customersSeg(id) + QStringLiteral("/remind");
    (void)co_await ApiClient::post(path, Json::object());
}

// ---------------------------------------------------------------- newsletter

QCoro::Task<NewsletterPage> NewsletterService::fetch() {
    // Asks for the first page of kPageSize50 subscribers; NewsletterPage::fromJson supplies the
    // total.
    const TextFields query = services::pageQuery(1, services::kPageSize50);
    const QString path = QStringLiteral("/dashboard/newsletter");
    const Json answer = co_await ApiClient::get(path, query);
    co_return NewsletterPage::fromJson(answer);
}

// ---------------------------------------------------------------- wallet

QCoro::Task<WalletTopups> WalletMerchantService::topups(QString status) {
    TextFields query;
    // status is sent even when it is empty.
    query.set(QStringLiteral("status"), status);
    const QString path = QStringLiteral("/dashboard/wallet/topups");
    const Json answer = co_await ApiClient::get(path, query);
    WalletTopups result;
    result.items = services::listOf<WalletTopup>(answer);
    // pending is read from the answer's top level, beside the list, through formatters::asInt; it
    // is not counted from items.
    result.pending = static_cast<int>(formatters::asInt(json::field(answer, "pending_count")));
    co_return result;
}

QCoro::Task<> WalletMerchantService::approve(QString id) {
    const QString path = topupPath(id) + QStringLiteral("/approve");
    (void)co_await ApiClient::post(path, Json::object());
    // Runs only if the post returned without throwing, so a failed approval does not make customer
    // screens reload.
    services::changes::customers().bump();
}

QCoro::Task<> WalletMerchantService::reject(QString id) {
    const QString path = topupPath(id) + QStringLiteral("/reject");
    (void)co_await ApiClient::post(path, Json::object());
    services::changes::customers().bump();
}
