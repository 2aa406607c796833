#include "services/post_image_saver.h"

#include <QCoroNetworkReply>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>
#include <memory>

#include "core/network_manager.h"
#include "core/paths.h"
#include "platform/platform.h"

namespace post_image_saver {

namespace {

const QString kSaved = QStringLiteral("حُفظ المنشور في صور جهازك ✅");
const QString kBadLink = QStringLiteral("رابط الصورة غير صالح.");
const QString kBadDownload = QStringLiteral("تعذّر تنزيل الصورة.");
const QString kTimedOut = QStringLiteral("انتهت المهلة — حاول مرة أخرى.");
const QString kNotSaved = QStringLiteral("تعذّر حفظ الصورة.");

QList<QSslCertificate>& extraTrust() {
    static QList<QSslCertificate> certs;
    return certs;
}

QNetworkAccessManager& network() {
    static auto* manager = net::newManager();
    return *manager;
}

struct Downloaded {
    bool ok = false;
    bool timedOut = false;
    QByteArray bytes;
};

QCoro::Task<Downloaded> download(QUrl url) {
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    if (!extraTrust().isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        QList<QSslCertificate> cas = tls.caCertificates();
        cas += extraTrust();
        tls.setCaCertificates(cas);
        request.setSslConfiguration(tls);
    }
    QNetworkReply* raw = network().get(request);
    std::shared_ptr<QNetworkReply> reply(raw, [](QNetworkReply* r) { r->deleteLater(); });
    // Too large is known from the announced length or from what has arrived: stop there,
    // before the whole body is held.
    auto tooLarge = [raw](qint64 received, qint64 total) {
        if (received > kMaxBytes || total > kMaxBytes) {
            raw->setProperty("kavrel_too_large", true);
            raw->abort();
        }
    };
    QObject::connect(raw, &QNetworkReply::downloadProgress, raw, tooLarge);
    auto* timer = new QTimer(raw);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, raw, [raw] {
        raw->setProperty("kavrel_timed_out", true);
        raw->abort();
    });
    timer->start(timeout);
    co_await raw;
    timer->stop();
    Downloaded out;
    if (raw->property("kavrel_timed_out").toBool()) {
        out.timedOut = true;
        co_return out;
    }
    const int status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (raw->property("kavrel_too_large").toBool() || raw->error() != QNetworkReply::NoError || status != 200)
        co_return out;
    out.bytes = raw->readAll();
    out.ok = out.bytes.size() <= kMaxBytes;
    co_return out;
}

}  // namespace

void setExtraTrustForTest(QList<QSslCertificate> certificates) { extraTrust() = std::move(certificates); }

QCoro::Task<Outcome> save(QString link) {
    Outcome outcome;
    const QUrl url(link.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) {
        outcome.message = kBadLink;
        co_return outcome;
    }
    auto fetching = download(url);
    const Downloaded got = co_await std::move(fetching);
    if (got.timedOut) {
        outcome.message = kTimedOut;
        co_return outcome;
    }
    if (!got.ok) {
        outcome.message = kBadDownload;
        co_return outcome;
    }
    const QString name = QStringLiteral("post-") + QString::number(QDateTime::currentMSecsSinceEpoch()) +
                         QStringLiteral(".jpg");
    const QString temp = paths::join(QDir::tempPath(), name);
    {
        QFile f(temp);
        if (!f.open(QIODevice::WriteOnly) || f.write(got.bytes) != got.bytes.size() || !f.flush()) {
            outcome.message = kNotSaved;
            co_return outcome;
        }
        f.close();
    }
    outcome.tempPath = temp;
    try {
        auto saver = platform::get().pictureSaver;
        if (!saver) throw platform::Unavailable("no pictures");
        QFile f(temp);
        if (!f.open(QIODevice::ReadOnly)) throw platform::Unavailable("temporary file");
        const QByteArray bytes = f.readAll();
        auto saving = saver->saveImage(bytes, name);
        (void)co_await std::move(saving);
    } catch (...) {
        outcome.message = kNotSaved;
        co_return outcome;
    }
    outcome.saved = true;
    outcome.message = kSaved;
    co_return outcome;
}

}  // namespace post_image_saver
