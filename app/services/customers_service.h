/*
 * Declares the records and the static request methods for customers, coupons, reviews, abandoned
 * carts, the newsletter and wallet top-ups. The record structs are plain values, filled by their
 * fromJson readers or by the services' own decoding. Each service class holds no state, and every
 * request method returns a QCoro task for the caller to await.
 */
#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

#include "core/json.h"
#include "models/customer_records.h"
#include "services/service_common.h"

// One product review row.
struct ProductReview {
    QString id;
    QString authorName;
    int rating = 0;
    QString comment;
    QString merchantReply;
    bool approved = false;  // visible on the storefront
    QString productName;

    static ProductReview fromJson(const Json& j);
    // Gives the same result as fromJson under a second name.
    static ProductReview from(const Json& j) { return fromJson(j); }
    // True for any non-empty reply text, including one made only of spaces.
    [[nodiscard]] bool hasReply() const { return !merchantReply.isEmpty(); }
};

// The counters above the review list.
struct ReviewSummary {
    int total = 0;
    // Empty when the answer carries no average.
    std::optional<double> averageRating;
    int hidden = 0;
    int needsReply = 0;

    // From the answer's "summary" object (anything else reads as an empty one).
    static ReviewSummary fromJson(const Json& summary);
    static ReviewSummary from(const Json& summary) { return fromJson(summary); }
};

struct ReviewsPage {
    std::vector<ProductReview> items;
    // Defaults to 1, so a page built without meta reads as the only page.
    int lastPage = 1;
    ReviewSummary summary;
};

struct NewsletterSubscriber {
    QString createdAt;
    QString email;
};

struct NewsletterPage {
    std::vector<NewsletterSubscriber> items;
    // Holds either the server's total or, when there is none, the number of items.
    int total = 0;

    static NewsletterPage fromJson(const Json& answer);
};

struct WalletTopups {
    std::vector<WalletTopup> items;
    // Taken from pending_count at the answer's top level, not counted from items.
    int pending = 0;
};

class CustomersService {
public:
    // The first page, narrowed by the search text.
    static QCoro::Task<services::Page<Customer>> list(QString search);
};

class CouponsService {
public:
    static QCoro::Task<std::vector<Coupon>> list();
    static QCoro::Task<Coupon> create(QString code, QString type, double value,
                                      std::optional<double> minOrderAmount = std::nullopt,
                                      std::optional<int> maxUses = std::nullopt,
                                      std::optional<QDateTime> expiresAt = std::nullopt);
    // Builds the create request body without sending it. create uses it, and it can also be called
    // on its own.
    static Json createBody(const QString& code, const QString& type, double value,
                           std::optional<double> minOrderAmount, std::optional<int> maxUses,
                           std::optional<QDateTime> expiresAt);
    // Sends a PATCH to the coupon's toggle path; the new state is not returned.
    static QCoro::Task<> toggle(QString id);
    // `delete` is a reserved word in C++.
    static QCoro::Task<> del(QString id);
};

class ReviewsService {
public:
    // filter: "all", "low", "unanswered" or "pending"; always sent.
    static QCoro::Task<ReviewsPage> list(QString filter);
    // Decodes a reviews answer into rows, last page and summary; list calls it after its request.
    static ReviewsPage pageFromJson(const Json& answer);
    static QCoro::Task<Json> reply(QString id, QString text);
    static QCoro::Task<Json> deleteReply(QString id);
    static QCoro::Task<Json> setVisible(QString id, bool visible);
    static QCoro::Task<Json> destroy(QString id);
};

class AbandonedCartsService {
public:
    static QCoro::Task<std::vector<AbandonedCartRow>> list();
    static QCoro::Task<AbandonedCartReminder> reminder(QString id);
    static QCoro::Task<> markReminded(QString id);
};

class NewsletterService {
public:
    static QCoro::Task<NewsletterPage> fetch();
};

class WalletMerchantService {
public:
    static QCoro::Task<WalletTopups> topups(QString status);
    // approve and reject move the customers change counter once their request succeeds.
    static QCoro::Task<> approve(QString id);
    static QCoro::Task<> reject(QString id);
};
