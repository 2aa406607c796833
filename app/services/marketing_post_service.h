#pragma once

#include <QCoroTask>
#include <QString>
#include <exception>
#include <optional>
#include <string>

#include "core/json.h"

// A finished marketing picture.
struct PostResult {
    QString url;
    static PostResult fromJson(const Json& reply);
};

// A post the server would not make: "no_image" (the product has no photo), "too_fast" (too
// many in a row) or "error"; the message is the one to show.
class PostFailure : public std::exception {
public:
    PostFailure(QString code, QString message);
    const char* what() const noexcept override { return what_.c_str(); }
    QString code;
    QString message;

private:
    std::string what_;
};

// Ready-to-publish marketing pictures of a product, drawn by the server around its photo.
class MarketingPostService {
public:
    static inline const QString kTooFast = QStringLiteral("أنشأت منشورات كثيرة بسرعة. انتظر قليلًا ثم حاول مرة أخرى.");

    // The request body: the format always; the trimmed headline and badge when not blank; the
    // former price when given.
    static Json body(const QString& badge, const QString& format, const QString& headline,
                     std::optional<double> wasPrice);
    // The former price shown struck through: the compare-at price only when above the price.
    static std::optional<double> wasPrice(double price, std::optional<double> compareAt);

    static QCoro::Task<PostResult> create(QString productId, QString badge, QString format, QString headline,
                                          std::optional<double> wasPrice);
};
