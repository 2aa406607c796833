#include "core/desktop_log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/clock.h"
#include "core/paths.h"

namespace {
QString& logPath() {
    static QString p;
    return p;
}

// Local time as 2024-03-05T15:07:09.123, with three more digits only when the
// microseconds are not zero (the clock here has milliseconds, so they never are).
QString stamp() {
    return app_clock::now().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}
}  // namespace

QCoro::Task<> DesktopLog::init() {
    logPath().clear();
    // The profile and its logs are the user's alone, also when an earlier version made them wider.
    const QString dir = paths::join(paths::appSupportDir(), QString::fromUtf8("logs"));
    if (!QDir().mkpath(dir)) co_return;
    paths::ensurePrivateDir(paths::appSupportDir());
    paths::ensurePrivateDir(dir);
    const QString file = paths::join(dir, QString::fromUtf8("app.log"));
    const QFileInfo info(file);
    if (info.exists() && info.size() > kRotateAbove) {
        const QString old = file + QString::fromUtf8(".1");
        if (QFile::exists(old) && !QFile::remove(old)) co_return;
        if (!QFile::rename(file, old)) co_return;
    }
    // Proves the folder is writable before the log counts as on.
    QFile probe(file);
    if (!probe.open(QIODevice::Append)) co_return;
    probe.close();
    paths::makePrivateFile(file);
    logPath() = file;
}

void DesktopLog::write(const QString& message) {
    if (logPath().isEmpty()) return;
    QFile f(logPath());
    if (!f.open(QIODevice::Append)) return;
    // A log begun by rotation or by hand is narrowed too.
    if (f.pos() == 0) paths::makePrivateFile(logPath());
    const QByteArray line = (stamp() + QStringLiteral("  ") + message + '\n').toUtf8();
    f.write(line);
    f.flush();
}

bool DesktopLog::isOn() { return !logPath().isEmpty(); }
QString DesktopLog::filePath() { return logPath(); }
void DesktopLog::closeForTest() { logPath().clear(); }
