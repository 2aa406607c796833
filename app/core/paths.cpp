/*
 * Resolves the app's support folder in this order: a value set in code, then the environment
 * variable, then Qt's writable app-data location, then a hidden folder in the home directory. It
 * also has helpers that restrict permissions to the owner and that join paths.
 */
#include "core/paths.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace paths {

namespace {
QString& overrideDir() {
    static QString dir;
    return dir;
}
}  // namespace

QString appSupportDir() {
    if (!overrideDir().isEmpty()) return overrideDir();
    const QByteArray env = qgetenv("KAVREL_APP_SUPPORT_DIR");
    if (!env.isEmpty()) return QString::fromLocal8Bit(env);
    QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (dir.isEmpty()) dir = QDir::homePath() + QStringLiteral("/.kavrel");
    return dir;
}

void setAppSupportDir(const QString& dir) { overrideDir() = dir; }

QString tempDir() { return QDir::tempPath(); }

bool ensurePrivateDir(const QString& dir) {
    if (!QDir().mkpath(dir)) return false;
#ifdef Q_OS_WIN
    // The profile of a Windows user is private by its access list; modes mean nothing there.
    return true;
#else
    // Owner read, write and execute only (mode 0700); execute is needed to enter the folder.
    return QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
#endif
}

bool makePrivateFile(const QString& file) {
    return QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

QString join(const QString& dir, const QString& name) {
    // join("a/", "b") and join("a", "b") both give "a/b".
    if (dir.endsWith('/')) return dir + name;
    return dir + '/' + name;
}

}  // namespace paths
