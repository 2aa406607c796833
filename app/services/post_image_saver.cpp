/*
 * Checks a link, downloads its image under a size cap and a time limit, writes the bytes to a
 * temporary file and hands them to the platform's picture saver, turning each failure into an
 * outcome with a message instead of an exception. save drives the whole sequence. download wraps
 * one net::download call and adds the certificates that setExtraTrustForTest keeps. The outcome's
 * tempPath is set as soon as the temporary file has been written, so a failure in the last step
 * still reports where that file is.
 */
#include "services/post_image_saver.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QUrl>
#include <memory>

#include "platform/network.h"
#include "core/paths.h"
#include "platform/platform.h"

namespace post_image_saver {

namespace {

// Each message belongs to one way that save can end, and the step that stops save chooses it.
const QString kSaved = QStringLiteral("حُفظ المنشور في صور جهازك ✅");
const QString kBadLink = QStringLiteral("رابط الصورة غير صالح.");
const QString kBadDownload = QStringLiteral("تعذّر تنزيل الصورة.");
const QString kTimedOut = QStringLiteral("انتهت المهلة — حاول مرة أخرى.");
const QString kNotSaved = QStringLiteral("تعذّر حفظ الصورة.");

// The list is a function-local static, so it exists before its first use and lives for the whole
// program. setExtraTrustForTest replaces it, and every later download copies it into its fetch.
QList<QByteArray>& extraTrust() {
    static QList<QByteArray> pem;
    return pem;
}

struct Downloaded {
    bool ok = false;
    bool timedOut = false;
    QByteArray bytes;
};

// download makes one GET with the size cap and the header's timeout. ok needs a finished transfer,
// status 200 and a body within kMaxBytes, so a 404 gives ok false and timedOut false. A timeout is
// reported on its own so that save can pick a separate message.
QCoro::Task<Downloaded> download(QUrl url) {
    net::Fetch fetch;
    fetch.url = std::move(url);
    fetch.extraCaPem = extraTrust();
    fetch.maxBytes = kMaxBytes;
    fetch.limit = timeout;
    const net::Fetched got = co_await net::download(std::move(fetch));
    Downloaded out;
    out.timedOut = got.end == net::Fetched::End::TimedOut;
    out.ok = got.end == net::Fetched::End::Done && got.status == 200 && got.body.size() <= kMaxBytes;
    if (out.ok) out.bytes = got.body;
    co_return out;
}

}  // namespace

void setExtraTrustForTest(QList<QByteArray> pemCertificates) { extraTrust() = std::move(pemCertificates); }

QCoro::Task<Outcome> save(QString link) {
    Outcome outcome;
    const QUrl url(link.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) {
        outcome.message = kBadLink;
        co_return outcome;
    }
    auto fetching = download(url);
    const Downloaded got = co_await std::move(fetching);
    // The timeout is checked before ok, so a timed-out transfer gets its own message rather than
    // the generic download failure.
    if (got.timedOut) {
        outcome.message = kTimedOut;
        co_return outcome;
    }
    if (!got.ok) {
        outcome.message = kBadDownload;
        co_return outcome;
    }
    // The name is "post-" followed by the milliseconds since the epoch and ".jpg". The same name
    // is passed to the picture saver below.
    const QString name = QStringLiteral("post-") + QString::number(QDateTime::currentMSecsSinceEpoch()) +
                         QStringLiteral(".jpg");
    const QString temp = paths::join(QDir::tempPath(), name);
    {
        QFile f(temp);
        // A short write or a failed flush counts as a failure. At this point the outcome carries
        // no tempPath.
        if (!f.open(QIODevice::WriteOnly) || f.write(got.bytes) != got.bytes.size() || !f.flush()) {
            outcome.message = kNotSaved;
            co_return outcome;
        }
        f.close();
    }
    // tempPath is set before the platform step, so a failure there still reports the written file.
    outcome.tempPath = temp;
    // Every exception from here on becomes the not-saved outcome. That includes a missing saver,
    // an unreadable temporary file and a failure inside the saver, and it is what keeps save from
    // throwing.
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
