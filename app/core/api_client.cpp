// Requests to the store API and the central API, and the response envelope.
#include "core/api_client.h"
#include "core/worker_result.h"

#include <QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <limits>
#include <stdexcept>

#include "core/api_exception.h"
#include "core/async.h"
#include "core/attempt.h"
#include "core/formatters.h"
#include "core/http_transport.h"

namespace {

using Headers = http::Headers;

const QByteArray kJson = QByteArrayLiteral("application/json");

struct FilePart {
    QString fileName;
    QByteArray bytes;
};

struct MultipartBody {
    TextFields fields;
    QString fileField;
    std::vector<FilePart> files;
};

// One request, fully prepared before it starts.
struct Outgoing {
    QByteArray method;
    QUrl url;
    Headers headers;
    std::optional<QByteArray> body;  // none: no body at all
    std::optional<MultipartBody> multipart;
    std::chrono::milliseconds limit{30000};
    bool limitUntilHead = false;  // the limit ends when the response head arrives
    bool repeatable = false;      // carries its own client reference
    qint64 maxBytes = -1;         // -1: the cap of a JSON answer
};

// A write the store may act on more than once: when its answer is lost, the user must look
// before doing it again.
bool atStake(const Outgoing& out) { return out.method != "GET" && out.method != "HEAD" && !out.repeatable; }

// A file the store exports (every order of a year as a spreadsheet) may be larger than any
// JSON answer, and is never parsed.
constexpr qint64 kMaxFileBytes = 64LL * 1024 * 1024;

using Answer = http::Response;

// "multipart/form-data" as Qt's encoder wrote it: the fields in order, then one part per file.
void encodeMultipart(const MultipartBody& body, Headers& headers, QByteArray& out) {
    const QByteArray boundary = "boundary_.oOo._" + QUuid::createUuid().toRfc4122().toBase64(QByteArray::Base64UrlEncoding);
    auto quoted = [](QString text) {
        text.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
        text.replace(QLatin1Char('"'), QStringLiteral("%22"));
        return text.toUtf8();
    };
    auto part = [&](const QByteArray& disposition, const QByteArray& type, const QByteArray& bytes) {
        out += "--" + boundary + "\r\nContent-Disposition: " + disposition + "\r\n";
        if (!type.isEmpty()) out += "Content-Type: " + type + "\r\n";
        out += "\r\n";
        out += bytes;
        out += "\r\n";
    };
    for (const auto& [key, value] : body.fields.items()) part("form-data; name=\"" + quoted(key) + "\"", {}, value.toUtf8());
    for (const FilePart& file : body.files) {
        part("form-data; name=\"" + quoted(body.fileField) + "\"; filename=\"" + quoted(file.fileName) + "\"",
             "application/octet-stream", file.bytes);
    }
    out += "--" + boundary + "--\r\n";
    headers.emplace_back("MIME-Version", "1.0");
    headers.emplace_back("Content-Type", "multipart/form-data; boundary=\"" + boundary + "\"");
}

// A header value that holds a line break or NUL would end the header early and let the rest
// of it pass as headers (or a request) of its own.
bool safeHeaderValue(const QByteArray& value) {
    return !value.contains('\r') && !value.contains('\n') && !value.contains('\0');
}

// Sends the request and reads the whole answer. The time limit covers the whole
// exchange (or, for uploads, the wait for the response head).
QCoro::Task<Answer> transfer(Outgoing out) {
    // Refused before anything is sent; not an ApiException, since no answer was missed.
    for (const auto& [name, value] : out.headers) {
        if (!safeHeaderValue(name) || !safeHeaderValue(value))
            throw std::invalid_argument("refused to send a header holding a line break or NUL: " + name.toStdString());
    }
    http::Request request;
    request.method = std::move(out.method);
    request.url = std::move(out.url);
    request.headers = std::move(out.headers);
    request.limit = out.limit;
    request.limitUntilHead = out.limitUntilHead;
    request.repeatable = out.repeatable;
    request.maxBytes = out.maxBytes;
    if (out.multipart) {
        QByteArray bytes;
        encodeMultipart(*out.multipart, request.headers, bytes);
        request.body = std::move(bytes);
    } else {
        request.body = std::move(out.body);
    }
    co_return co_await http::exchange(std::move(request));
}

// Values (members, items) no answer of ours comes near: a catalogue page holds a few thousand.
// Each parsed value costs tens of bytes, so a body within the size cap that is nothing but
// "[0,0,0,…" would still grow into hundreds of megabytes.
constexpr size_t kMaxValues = 1000000;

// Whether the JSON text holds more than `limit` values, counted by the brackets and commas
// outside strings.
bool holdsMoreValuesThan(std::string_view text, size_t limit) {
    size_t values = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if ((c == ',' || c == '[' || c == '{') && ++values > limit) {
            return true;
        }
    }
    return false;
}

// An answer's body as the envelope reads it.
struct Body {
    std::optional<Json> envelope;  // none: no JSON at all, or not parsed
    bool tooLarge = false;         // more values than any answer of ours: not parsed
};

// The envelope: an object as it is, any other JSON value as {"data": value}, and an
// empty body as {}. A body that is not JSON, or nests deeper than the parser takes, is
// no envelope at all (none): a login page of a hotel network answering 200 is not an
// empty answer.
Body envelope(const QByteArray& body) {
    if (body.isEmpty()) return Body{Json::object()};
    const std::string_view text(body.constData(), static_cast<size_t>(body.size()));
    if (holdsMoreValuesThan(text, kMaxValues)) return Body{std::nullopt, true};
    std::optional<Json> parsed = json::tryParse(text);
    if (!parsed) return Body{};
    if (parsed->is_object()) return Body{std::move(*parsed)};
    Json wrapped = Json::object();
    wrapped["data"] = std::move(*parsed);
    return Body{std::move(wrapped)};
}

// Whether the envelope carries the store's own words for the user (a message, or the first
// field error, with Arabic letters), as a gateway's or a proxy's answer never does.
bool storeSpoke(const Json& envelope) {
    QString message = formatters::asString(json::field(envelope, "message"));
    const Json& errors = json::field(envelope, "errors");
    if (errors.is_object() && !errors.empty()) {
        const Json& first = errors.begin().value();
        if (first.is_array() && !first.empty()) message = formatters::asString(first.front());
    }
    return ApiException::hasArabic(message);
}

// For a write the store may act on twice: the answer in place of the store's is lost. A
// gateway that gave up waiting (502, 503, 504) without the store's own words, or a page that
// is not the store's JSON (a portal, a proxy, a success that cannot be read), says nothing of
// what the store did. A refusal (4xx) is an answer: nothing was done.
bool answerLost(int status, const Body& body) {
    if (status >= 400 && status < 500) return false;
    if (!body.envelope) return true;
    return (status == 502 || status == 503 || status == 504) && !storeSpoke(*body.envelope);
}

void announceJourney(const Answer& answer) {
    try {
        const QByteArray header = answer.header("x-journey-completed");
        if (header.isEmpty() || !ApiClient::onTasksCompleted) return;
        const std::string text = QUrl::fromPercentEncoding(header).toStdString();
        const std::optional<Json> parsed = json::tryParse(text);
        if (!parsed || !parsed->is_array()) return;
        std::vector<Json> tasks;
        for (const Json& item : *parsed) {
            if (item.is_object()) tasks.push_back(item);
        }
        if (!tasks.empty()) ApiClient::onTasksCompleted(tasks);
    } catch (...) {
        // A broken announcement never costs the user the answer itself.
    }
}

void fireUnauthorized() {
    if (ApiClient::unauthorizedFired) return;
    ApiClient::unauthorizedFired = true;
    if (!ApiClient::onUnauthorized) return;
    try {
        ApiClient::onUnauthorized();
    } catch (...) {
        async::reportUncaught(std::current_exception());
    }
}

// Answers above this size are parsed on a worker, so a catalogue page does not hold up the
// user interface: a download of the counter's catalogue is hundreds of pages of 50 KB, each
// a millisecond or more of parsing, and the hop to a worker costs tens of microseconds.
constexpr qsizetype kParseOnWorkerAbove = 16 * 1024;

Json decodeEnvelope(const Answer& answer, Body body, bool atStake) {
    if (atStake && answerLost(answer.status, body)) throw OutcomeUnknownError(answer.status);
    // As the transport refuses an answer larger than its cap.
    if (body.tooLarge) throw ApiException(ApiException::kClientFailure);
    std::optional<Json>& result = body.envelope;
    if (answer.status >= 200 && answer.status < 300) {
        // The status says the request arrived, so the failure carries it: a caller must not
        // read an unreadable success as "no network" nor as "nothing there".
        if (!result) throw ApiException(async::kGeneralFailure, answer.status);
        announceJourney(answer);
        return std::move(*result);
    }
    if (answer.status == 401) fireUnauthorized();
    throw ApiException::forAnswer(answer.status, result.value_or(Json::object()));
}

// `atStake`: the request was a write the store may act on twice (see atStake()).
Json decode(const Answer& answer, bool atStake) { return decodeEnvelope(answer, envelope(answer.body), atStake); }

// Store-API exchanges: the response observer sees every answer before it is decoded.
QCoro::Task<Json> send(Outgoing out) {
    const QString method = QString::fromLatin1(out.method);
    const QString path = out.url.path();
    const bool write = atStake(out);
    const Answer answer = co_await transfer(std::move(out));
    if (ApiClient::onResponse) {
        try {
            ApiClient::onResponse(method, path, answer.status);
        } catch (...) {
        }
    }
    if (answer.body.size() > kParseOnWorkerAbove) {
        auto parsing = async::takeResult(QtConcurrent::run([body = answer.body] { return envelope(body); }));
        Body parsed = co_await std::move(parsing);
        co_return decodeEnvelope(answer, std::move(parsed), write);
    }
    co_return decode(answer, write);
}

Headers clientHeaders() {
    Headers headers;
    headers.emplace_back("X-App-Platform", "windows");
    const QString version = ApiClient::appVersion.value_or(QString());
    if (!version.isEmpty()) headers.emplace_back("X-App-Version", version.toUtf8());
    return headers;
}

// Built afresh for every request, so a request carries the session of its start.
Headers standardHeaders(bool withContentType) {
    Headers headers;
    headers.emplace_back("Accept", kJson);
    if (withContentType) headers.emplace_back("Content-Type", kJson);
    const QString sub = ApiClient::subdomain.value_or(QString());
    if (!sub.isEmpty() && ApiClient::isValidSubdomain(sub))
        headers.emplace_back("X-Tenant-Subdomain", sub.toUtf8());
    const QString bearer = ApiClient::token.value_or(QString());
    if (!bearer.isEmpty()) headers.emplace_back("Authorization", "Bearer " + bearer.toUtf8());
    for (auto& header : clientHeaders()) headers.push_back(std::move(header));
    return headers;
}

QString encodeQuery(const TextFields& query) {
    QStringList pairs;
    for (const auto& [key, value] : query.items()) {
        pairs << QString::fromLatin1(QUrl::toPercentEncoding(key)) + QLatin1Char('=') +
                     QString::fromLatin1(QUrl::toPercentEncoding(value));
    }
    return pairs.join(QLatin1Char('&'));
}

QUrl storeUrl(const QString& path, const std::optional<TextFields>& query) {
    const QString sub = ApiClient::subdomain.value_or(QString());
    if (!sub.isEmpty() && !ApiClient::isValidSubdomain(sub)) throw ApiException(ApiException::kInvalidSubdomain);
    QUrl url(ApiClient::baseUrl() + path);
    if (query) url.setQuery(encodeQuery(*query), QUrl::StrictMode);
    return url;
}

Outgoing jsonRequest(const char* method, const QString& path, std::optional<Json> body,
                     std::chrono::milliseconds limit, const std::optional<TextFields>& query = std::nullopt) {
    Outgoing out;
    out.method = method;
    out.url = storeUrl(path, query);
    out.headers = standardHeaders(true);
    // A sale, shift or payment names itself: the store records one per reference, so it
    // may be sent again when a kept connection turns out closed.
    out.repeatable = body && body->is_object() && body->contains("client_reference");
    if (body) out.body = QByteArray::fromStdString(body->dump());
    out.limit = limit;
    return out;
}

Outgoing centralRequest(const QString& path, const Json& body, const QString& tenant) {
    Outgoing out;
    out.method = "POST";
    out.url = QUrl(ApiClient::centralBaseUrl() + path);
    out.headers.emplace_back("Accept", kJson);
    out.headers.emplace_back("Content-Type", kJson);
    if (!tenant.isEmpty()) out.headers.emplace_back("X-Tenant-Subdomain", tenant.toUtf8());
    out.body = QByteArray::fromStdString(body.dump());
    out.limit = ApiClient::limits.central;
    return out;
}

std::optional<Json> objectBody(const QByteArray& body) {
    std::optional<Json> parsed = json::tryParse(std::string_view(body.constData(), body.size()));
    if (parsed && parsed->is_object()) return parsed;
    return std::nullopt;
}

OtpCooldownException cooldown(const Json& body, int retryAfter) {
    QString message = formatters::asString(json::field(body, "message")).trimmed();
    if (message.isEmpty()) message = OtpCooldownException::kDefaultMessage;
    return OtpCooldownException(message, std::max(0, retryAfter));
}

int wholeSeconds(const Json& value) {
    const int64_t seconds = formatters::asInt(value);
    return static_cast<int>(std::clamp<int64_t>(seconds, 0, std::numeric_limits<int>::max()));
}

QString envText(const char* name) { return qEnvironmentVariable(name).trimmed(); }

}  // namespace

// ------------------------------------------------------------------------ endpoint

QString ApiClient::serviceDomain() {
    const QString domain = envText("KAVREL_SERVICE_DOMAIN").toLower();
    return domain.isEmpty() ? kServiceDomain : domain;
}

std::optional<QString> ApiClient::devOrigin() {
    QString origin = envText("KAVREL_API_ORIGIN");
    while (origin.endsWith(QLatin1Char('/'))) origin.chop(1);
    if (origin.isEmpty()) return std::nullopt;
    return origin;
}

QString ApiClient::centralBaseUrl() {
    if (const auto origin = devOrigin()) return *origin + QStringLiteral("/api/v1");
    return QStringLiteral("https://") + serviceDomain() + QStringLiteral("/api/v1");
}

QString ApiClient::storeWebOrigin() {
    if (const auto origin = devOrigin()) return *origin;
    const QString sub = subdomain.value_or(QString());
    if (sub.isEmpty() || !isValidSubdomain(sub)) return QStringLiteral("https://") + serviceDomain();
    return QStringLiteral("https://") + sub + QLatin1Char('.') + serviceDomain();
}

QString ApiClient::baseUrl() {
    if (devOrigin()) return centralBaseUrl();
    return storeWebOrigin() + QStringLiteral("/api/v1");
}

// One DNS label: 1 to 63 of a-z, 0-9 and "-", not starting or ending with "-". Checked by hand:
// it runs at every start of a signed-in user, where a regular expression would load the
// expression engine (a third of a megabyte) before the first frame for this alone.
bool ApiClient::isValidSubdomain(const QString& candidate) {
    const qsizetype n = candidate.size();
    if (n < 1 || n > 63) return false;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = candidate.at(i).unicode();
        const bool letterOrDigit = (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
        if (!letterOrDigit && !(c == u'-' && i != 0 && i != n - 1)) return false;
    }
    return true;
}

QString ApiClient::pathSegment(const QString& id) {
    const QByteArray encoded = QUrl::toPercentEncoding(id);
    // "." and ".." are dot-segments that URL parsers and servers resolve away, and "%2E"
    // is decoded back to "." on the way; escaping the escape keeps the request on its
    // endpoint, where such an id is simply not found.
    if (encoded == "." || encoded == "..") return QString::fromLatin1(encoded).replace(QLatin1Char('.'), QStringLiteral("%252E"));
    return QString::fromLatin1(encoded);
}

bool ApiClient::isApiUrl(const QUrl& url) {
    if (!url.isValid() || url.isRelative() || url.host().isEmpty()) return false;
    const QUrl base(baseUrl());
    const auto defaultPort = [](const QUrl& u) {
        return u.port(u.scheme() == QStringLiteral("https") ? 443 : u.scheme() == QStringLiteral("http") ? 80 : -1);
    };
    return url.scheme().compare(base.scheme(), Qt::CaseInsensitive) == 0 &&
           url.host().compare(base.host(), Qt::CaseInsensitive) == 0 && defaultPort(url) == defaultPort(base);
}

QMap<QString, QString> ApiClient::imageAuthHeaders(const QUrl& url) {
    QMap<QString, QString> headers;
    const QString bearer = token.value_or(QString());
    if (!bearer.isEmpty() && isApiUrl(url) && safeHeaderValue(bearer.toUtf8()))
        headers.insert(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + bearer);
    return headers;
}

std::optional<QString> ApiClient::safeFileName(const QString& suggested) {
    QString name = suggested;
    // Only the last part of any path counts, whichever separator the server used.
    const qsizetype cut = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    if (cut >= 0) name = name.mid(cut + 1);
    QString clean;
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) continue;
        if (QStringLiteral("<>:\"/\\|?*").contains(c)) continue;
        clean += c;
    }
    clean = clean.trimmed();
    // Windows drops trailing dots and blanks; a name of dots alone is no name.
    while (clean.endsWith(QLatin1Char('.')) || clean.endsWith(QLatin1Char(' '))) clean.chop(1);
    if (clean.isEmpty()) return std::nullopt;
    static const QRegularExpression reserved(QStringLiteral("^(CON|PRN|AUX|NUL|COM[0-9]|LPT[0-9])(\\..*)?$"),
                                             QRegularExpression::CaseInsensitiveOption);
    if (reserved.match(clean).hasMatch()) clean.prepend(QLatin1Char('_'));
    return clean;
}

// ------------------------------------------------------------------------ verbs

QCoro::Task<Json> ApiClient::get(QString path, std::optional<TextFields> query) {
    Outgoing out = jsonRequest("GET", path, std::nullopt, limits.request, query);
    co_return co_await send(std::move(out));
}

QCoro::Task<Json> ApiClient::post(QString path, Json body, std::optional<std::chrono::milliseconds> timeout) {
    Outgoing out = jsonRequest("POST", path, std::move(body), timeout.value_or(limits.request));
    co_return co_await send(std::move(out));
}

QCoro::Task<Json> ApiClient::postEncoded(QString path, QByteArray json, bool repeatable,
                                         std::optional<std::chrono::milliseconds> timeout) {
    Outgoing out = jsonRequest("POST", path, std::nullopt, timeout.value_or(limits.request));
    out.body = std::move(json);
    out.repeatable = repeatable;
    co_return co_await send(std::move(out));
}

QCoro::Task<Json> ApiClient::put(QString path, Json body) {
    Outgoing out = jsonRequest("PUT", path, std::move(body), limits.request);
    co_return co_await send(std::move(out));
}

QCoro::Task<Json> ApiClient::patch(QString path, Json body) {
    Outgoing out = jsonRequest("PATCH", path, std::move(body), limits.request);
    co_return co_await send(std::move(out));
}

QCoro::Task<Json> ApiClient::del(QString path, std::optional<Json> body) {
    Outgoing out = jsonRequest("DELETE", path, std::move(body), limits.request);
    co_return co_await send(std::move(out));
}

QCoro::Task<Json> ApiClient::postMultipart(QString path, TextFields fields, QStringList filePaths,
                                           QString fileField) {
    MultipartBody body;
    body.fields = std::move(fields);
    body.fileField = fileField;
    for (const QString& filePath : filePaths) {
        QFile file(filePath);
        if (!file.open(QIODevice::ReadOnly)) {
            throw std::runtime_error((filePath + QString::fromUtf8(": ") + file.errorString()).toStdString());
        }
        FilePart part;
        part.fileName = QFileInfo(filePath).fileName();
        part.bytes = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            throw std::runtime_error((filePath + QString::fromUtf8(": ") + file.errorString()).toStdString());
        }
        body.files.push_back(std::move(part));
    }
    Outgoing out;
    out.method = "POST";
    out.url = storeUrl(path, std::nullopt);
    out.headers = standardHeaders(false);  // the multipart encoder sets its own, with the boundary
    out.multipart = std::move(body);
    out.limit = limits.multipartHead;
    out.limitUntilHead = true;
    co_return co_await send(std::move(out));
}

QCoro::Task<ByteDownload> ApiClient::getBytes(QString path, std::optional<TextFields> query) {
    Outgoing out = jsonRequest("GET", path, std::nullopt, limits.download, query);
    out.maxBytes = kMaxFileBytes;
    const Answer answer = co_await transfer(std::move(out));
    // Anything but a success is an error, a redirect included: its body is no file.
    if (answer.status < 200 || answer.status >= 300) {
        (void)decode(answer, /*atStake=*/false);  // throws the envelope's error for every status outside 200-299
    }

    ByteDownload download;
    download.bytes = answer.body;
    static const QRegularExpression pattern(QString::fromUtf8("filename\\*?=(?:UTF-8'')?\"?([^\";]+)\"?"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QString disposition = QString::fromUtf8(answer.header("content-disposition"));
    const QRegularExpressionMatch match = pattern.match(disposition);
    if (match.hasMatch()) {
        download.filename = safeFileName(QUrl::fromPercentEncoding(match.captured(1).toUtf8()));
    }
    co_return download;
}

// ------------------------------------------------------------------------ central API

QCoro::Task<Json> ApiClient::loginCentral(QString identifier, QString password, QString subdomain) {
    if (!subdomain.isEmpty() && !isValidSubdomain(subdomain)) throw ApiException(ApiException::kInvalidSubdomain);
    Json body = Json::object();
    body["identifier"] = identifier.toStdString();
    body["password"] = password.toStdString();
    Outgoing out = centralRequest(QString::fromUtf8("/auth/login"), body, subdomain);
    // A sign-in leaves nothing the user could find done twice: sent again, it signs in again.
    out.repeatable = true;
    const Answer answer = co_await transfer(std::move(out));
    if (answer.status == 409) {
        std::optional<Json> object = objectBody(answer.body);
        if (object && json::field(*object, "choose_store") == Json(true)) co_return std::move(*object);
    }
    co_return decode(answer, /*atStake=*/false);
}

QCoro::Task<Json> ApiClient::centralPost(QString path, Json body) {
    Outgoing out = centralRequest(path, body, QString());
    const Answer answer = co_await transfer(std::move(out));
    if (answer.status == 429) {
        const std::optional<Json> object = objectBody(answer.body);
        if (object) {
            const Json& retry = json::field(*object, "retry_after");
            if (retry.is_number()) throw cooldown(*object, wholeSeconds(retry));
        }
    }
    co_return decode(answer, /*atStake=*/true);
}

QCoro::Task<Json> ApiClient::otpSend(QString channel, QString destination) {
    Json body = Json::object();
    body["channel"] = channel.toStdString();
    body["destination"] = destination.toStdString();
    body["purpose"] = "register";
    Outgoing out = centralRequest(QString::fromUtf8("/auth/otp/send"), body, QString());
    const Answer answer = co_await transfer(std::move(out));
    if (answer.status == 429) {
        const std::optional<Json> object = objectBody(answer.body);
        if (object) {
            const Json& retry = json::field(*object, "retry_after");
            throw cooldown(*object, retry.is_null() ? 60 : wholeSeconds(retry));
        }
    }
    co_return decode(answer, /*atStake=*/true);
}

QCoro::Task<Json> ApiClient::otpVerify(QString channel, QString code, QString destination) {
    Json body = Json::object();
    body["channel"] = channel.toStdString();
    body["destination"] = destination.toStdString();
    body["purpose"] = "register";
    body["code"] = code.toStdString();
    Outgoing out = centralRequest(QString::fromUtf8("/auth/otp/verify"), body, QString());
    const Answer answer = co_await transfer(std::move(out));
    co_return decode(answer, /*atStake=*/true);
}

QCoro::Task<Json> ApiClient::registerStore(QString subdomain, Json body) {
    if (!subdomain.isEmpty() && !isValidSubdomain(subdomain)) throw ApiException(ApiException::kInvalidSubdomain);
    Outgoing out;
    out.method = "POST";
    if (subdomain.isEmpty() || devOrigin()) {
        out.url = QUrl(centralBaseUrl() + QString::fromUtf8("/auth/register"));
    } else {
        out.url = QUrl(QString::fromUtf8("https://") + subdomain + QLatin1Char('.') + serviceDomain() +
                       QString::fromUtf8("/api/v1/auth/register"));
    }
    out.headers.emplace_back("Accept", kJson);
    out.headers.emplace_back("Content-Type", kJson);
    if (!subdomain.isEmpty()) out.headers.emplace_back("X-Tenant-Subdomain", subdomain.toUtf8());
    out.headers.emplace_back("X-App-Platform", "windows");
    out.body = QByteArray::fromStdString(body.dump());
    out.limit = limits.central;
    co_return co_await send(std::move(out));
}

QCoro::Task<std::optional<QString>> ApiClient::webHandoffUrl() {
    if (!isSignedIn()) co_return std::nullopt;
    try {
        const QString path = QString::fromUtf8("/dashboard/web-handoff");
        const Json answer = co_await post(path, Json::object());
        const QString code = formatters::asString(json::field(answer, "code"));
        if (code.isEmpty()) co_return std::nullopt;
        co_return storeWebOrigin() + QString::fromUtf8("/auth/callback?code=") +
            QString::fromLatin1(QUrl::toPercentEncoding(code));
    } catch (...) {
        co_return std::nullopt;
    }
}

namespace api_client {
QString asStringOr(const Json& value, const QString& fallback) {
    return value.is_null() ? fallback : formatters::asString(value);
}
}  // namespace api_client
