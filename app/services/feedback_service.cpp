/*
 * Reads the feedback state (whether a testimonial is due, and the reasons offered in the
 * account-deletion survey) and posts a testimonial or a request to be asked later. fromJson falls
 * back to the eight built-in key/label pairs whenever the server gives no usable reason.
 */
#include "services/feedback_service.h"

#include "core/api_client.h"
#include "core/formatters.h"
#include "models/decode_error.h"
#include "services/service_common.h"

std::vector<std::pair<QString, QString>> FeedbackState::builtInReasons() {
    return {
        {QStringLiteral("no_sales"), QStringLiteral("ما إجتني طلبات")},
        {QStringLiteral("too_hard"), QStringLiteral("صعب الاستخدام")},
        {QStringLiteral("missing"), QStringLiteral("ناقصها ميزة بحتاجها")},
        {QStringLiteral("price"), QStringLiteral("السعر غالي عليّ")},
        {QStringLiteral("other_platform"), QStringLiteral("انتقلت لمنصّة تانية")},
        {QStringLiteral("closed"), QStringLiteral("سكّرت الشغل / وقّفت البيع")},
        {QStringLiteral("just_testing"), QStringLiteral("كنت عم جرّب بس")},
        {QStringLiteral("other"), QStringLiteral("سبب تاني")},
    };
}

FeedbackState FeedbackState::fromJson(const Json& j) {
    FeedbackState s;
    const Json& due = json::field(j, "testimonial");
    // Only a JSON true counts as due; a null field, a number or the text "true" all leave
    // testimonialDue false.
    s.testimonialDue = due.is_boolean() && due.get<bool>();
    const Json& reasons = json::field(j, "deletion_reasons");
    if (!reasons.is_null() && !reasons.is_array()) throw DecodeError("\"deletion_reasons\" is not a list");
    if (reasons.is_array()) {
        for (const Json& item : reasons) {
            // Entries that are not objects, or whose key is not a string, are skipped silently;
            // only a non-list value for the whole field throws.
            if (!item.is_object()) continue;
            const Json& key = json::field(item, "key");
            if (!key.is_string()) continue;
            const QString k = QString::fromStdString(key.get<std::string>());
            const Json& label = json::field(item, "label");
            // A null label falls back to the key itself, so {"key":"price"} yields the pair
            // (price, price).
            s.deletionReasons.emplace_back(k, label.is_null() ? k : formatters::asString(label));
        }
    }
    // An empty list, or one whose entries were all skipped, also gets the built-in reasons, so the
    // survey never offers an empty choice.
    if (s.deletionReasons.empty()) s.deletionReasons = builtInReasons();
    return s;
}

QCoro::Task<FeedbackState> FeedbackService::state() {
    const Json answer = co_await ApiClient::get(QStringLiteral("/dashboard/feedback"));
    co_return FeedbackState::fromJson(answer);
}

QCoro::Task<QString> FeedbackService::submit(QString authorName, QString body, int rating) {
    Json payload = Json::object();
    payload["rating"] = rating;
    payload["body"] = body.toStdString();
    // author_name is left out of the payload when it is blank after trimming; rating and body are
    // always sent.
    services::putTrimmedIfNotEmpty(payload, "author_name", authorName);
    const Json answer = co_await ApiClient::post(QStringLiteral("/dashboard/feedback/testimonial"), payload);
    co_return services::messageOr(answer, QStringLiteral("شكراً! رأيك وصلنا."));
}

QCoro::Task<> FeedbackService::later() {
    (void)co_await ApiClient::post(QStringLiteral("/dashboard/feedback/testimonial/later"), Json::object());
}
