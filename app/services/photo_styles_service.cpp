/*
 * Restyles a product picture: it reads the style catalogue, starts a job for one image, reads a
 * job back, and undoes a job. waitFor ties these together. It re-fetches the job through job every
 * kPollEvery until the job is no longer queued or running, the stop callback returns true, or
 * kLimit passes. Decoding is lenient: entries that are not objects are skipped, and a missing
 * "data" still gives a job with empty fields.
 */
#include "services/photo_styles_service.h"

#include "core/api_client.h"
#include "core/api_exception.h"
#include "core/clock.h"
#include "core/formatters.h"
#include "services/ai_clock.h"

namespace {

QString photoStylesSeg(const QString& id) { return ApiClient::pathSegment(id); }

std::optional<QString> photoStylesOptionalText(const Json& v) {
    if (v.is_null()) return std::nullopt;
    return formatters::asString(v);
}

}  // namespace

PhotoStyle PhotoStyle::fromJson(const Json& j) {
    PhotoStyle s;
    s.key = formatters::asString(json::field(j, "key"));
    const Json& kind = json::field(j, "kind");
    // When "kind" is null, kind keeps its "local" default, so such a style is never a scene.
    if (!kind.is_null()) s.kind = formatters::asString(kind);
    s.label = formatters::asString(json::field(j, "label"));
    s.hint = formatters::asString(json::field(j, "hint"));
    // Only a JSON true counts. A string "true" or the number 1 leaves the style unavailable.
    s.available = json::field(j, "available") == Json(true);
    const std::optional<QString> sample = photoStylesOptionalText(json::field(j, "sample_url"));
    // An empty sample URL is treated like none, so sampleUrl is either absent or non-empty.
    if (sample && !sample->isEmpty()) s.sampleUrl = sample;
    return s;
}

PhotoStylesCatalogue PhotoStylesCatalogue::fromJson(const Json& reply) {
    PhotoStylesCatalogue c;
    const Json list = json::field(reply, "data");
    if (list.is_array())
        for (const Json& item : list)
            if (item.is_object()) c.styles.push_back(PhotoStyle::fromJson(item));
    return c;
}

PhotoJob PhotoJob::fromJson(const Json& data) {
    PhotoJob j;
    j.id = formatters::asString(json::field(data, "id"));
    j.status = formatters::asString(json::field(data, "status"));
    const Json steps = json::field(data, "steps");
    if (steps.is_array())
        for (const Json& s : steps) j.steps << formatters::asString(s);
    j.error = photoStylesOptionalText(json::field(data, "error"));
    const Json image = json::field(data, "image");
    j.imageUrl = photoStylesOptionalText(json::field(image, "url"));
    return j;
}

PhotoJobReply PhotoJobReply::fromJson(const Json& reply) {
    const Json data = json::field(reply, "data");
    // A "data" that is not an object decodes as an empty object. The job then has an empty id and
    // status, which working() treats as finished.
    return PhotoJobReply{PhotoJob::fromJson(data.is_object() ? data : Json::object())};
}

QCoro::Task<PhotoStylesCatalogue> PhotoStylesService::styles() {
    const QString path = QStringLiteral("/dashboard/photo-styles");
    const Json answer = co_await ApiClient::get(path);
    co_return PhotoStylesCatalogue::fromJson(answer);
}

QCoro::Task<PhotoJobReply> PhotoStylesService::start(QString productId, QString imageId, QString styleKey) {
    Json body = Json::object();
    body["style"] = styleKey.toStdString();
    const QString path = QStringLiteral("/dashboard/products/") + photoStylesSeg(productId) + QStringLiteral("/images/") + photoStylesSeg(imageId) +
                         QStringLiteral("/style");
    const Json answer = co_await ApiClient::post(path, body);
    co_return PhotoJobReply::fromJson(answer);
}

QCoro::Task<PhotoJobReply> PhotoStylesService::job(QString jobId) {
    const QString path = QStringLiteral("/dashboard/photo-jobs/") + photoStylesSeg(jobId);
    const Json answer = co_await ApiClient::get(path);
    co_return PhotoJobReply::fromJson(answer);
}

QCoro::Task<PhotoJobReply> PhotoStylesService::waitFor(PhotoJobReply reply, std::function<bool()> stop) {
    const qint64 startedAt = app_clock::nowMs();
    // The 150-second limit becomes 150000 ms. It is measured from the first call, not from each
    // fetch.
    const qint64 limitMs = std::chrono::duration_cast<std::chrono::milliseconds>(kLimit).count();
    for (;;) {
        // The status is checked first, so a reply that is already finished returns at once, with
        // no request and no wait.
        if (!reply.job.working()) co_return reply;
        if (stop && stop()) co_return reply;
        // The limit is tested before the pause. A job seen working at 149 s is therefore fetched
        // once more, near 151 s, before the next pass throws.
        if (app_clock::nowMs() - startedAt > limitMs) throw ApiException(kTooLong);
        auto pausing = ai_clock::sleep(kPollEvery);
        co_await std::move(pausing);
        // A sheet closed during the wait asks nothing more of the server.
        if (stop && stop()) co_return reply;
        const QString id = reply.job.id;
        auto fetching = job(id);
        reply = co_await std::move(fetching);
    }
}

QCoro::Task<PhotoJobReply> PhotoStylesService::undo(QString jobId) {
    const QString path = QStringLiteral("/dashboard/photo-jobs/") + photoStylesSeg(jobId) + QStringLiteral("/undo");
    const Json answer = co_await ApiClient::post(path, Json::object());
    co_return PhotoJobReply::fromJson(answer);
}
