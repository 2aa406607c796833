#include "core/picked_files.h"

#include <QCoroFuture>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

#include "core/clock.h"
#include "core/paths.h"

namespace {

constexpr qint64 kAgeLimitSecs = 48 * 3600;

// Copying a large file must not freeze the window, so the file work runs on a
// worker. Values that belong to the UI thread (the clock, the support folder) are
// read before the hop and passed in.
template <typename F>
auto onWorker(F work) {
    return QtConcurrent::run(std::move(work));
}

// The part after the last "\" or "/": pickers give native paths on every platform.
QString baseName(const QString& path) {
    const qsizetype cut =
        std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    return path.mid(cut + 1);
}

QString normalised(const QString& path) {
    return QDir::cleanPath(QDir::fromNativeSeparators(QFileInfo(path).absoluteFilePath()));
}

// Whether path names something directly inside folder (not the folder, not deeper,
// and not a "picked-other" sibling that merely shares the prefix).
bool isInside(const QString& path, const QString& folder) {
    const QString file = normalised(path);
    const QString parent = normalised(folder);
    const qsizetype cut = file.lastIndexOf(QLatin1Char('/'));
    if (cut < 0) return false;
#ifdef Q_OS_WIN
    constexpr Qt::CaseSensitivity cs = Qt::CaseInsensitive;
#else
    constexpr Qt::CaseSensitivity cs = Qt::CaseSensitive;
#endif
    return QStringView(file).left(cut).compare(parent, cs) == 0 && cut + 1 < file.size();
}

// Copies src into folder under "<microseconds>_<base name>". A name already taken
// (two files of one name picked within the same microsecond) moves on to the next
// microsecond instead of failing. The copy is stamped as modified now: some
// platforms keep the source's time, and an old photo's copy would otherwise be
// swept by the very next pick.
std::optional<QString> copyInto(const QString& src, const QString& folder, qint64 micros,
                                const QDateTime& now) {
    const QString base = baseName(src);
    if (base.isEmpty() || !QFileInfo(src).isFile()) return std::nullopt;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const QString target =
            paths::join(folder, QString::number(micros + attempt) + QLatin1Char('_') + base);
        if (QFileInfo::exists(target)) continue;
        if (!QFile::copy(src, target)) {
            if (QFileInfo::exists(target)) continue;  // lost a race for the name
            return std::nullopt;
        }
        // A read-only source gives a read-only copy, which could then not be released.
        QFile copy(target);
        copy.setPermissions(copy.permissions() | QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        if (copy.open(QIODevice::ReadWrite))
            copy.setFileTime(now, QFileDevice::FileModificationTime);
        return target;
    }
    return std::nullopt;
}

const QString kOwnNamePrefix = QStringLiteral("dg_");

// Whether path names a file inside one of the picked folder's own "dg_" folders.
bool isInsideOwnNameFolder(const QString& path, const QString& folder) {
    const QString file = normalised(path);
    const qsizetype cut = file.lastIndexOf(QLatin1Char('/'));
    if (cut < 0) return false;
    const QString parent = file.left(cut);
    const qsizetype parentCut = parent.lastIndexOf(QLatin1Char('/'));
    return parentCut >= 0 && parent.mid(parentCut + 1).startsWith(kOwnNamePrefix) &&
           isInside(parent, folder) && cut + 1 < file.size();
}

// Files older than cutoff in dir; true when the folder could be read.
bool removeOlder(const QDir& d, const QDateTime& cutoff) {
    if (!d.exists() || !d.isReadable()) return false;
    const auto files = d.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& f : files) {
        const QDateTime modified = f.lastModified();
        // A file whose time cannot be read, or cannot be deleted, is skipped.
        if (modified.isValid() && modified < cutoff) QFile::remove(f.filePath());
    }
    return true;
}

}  // namespace

// Every worker job is started into a named future before it is awaited: GCC 12
// destroys the captures of a temporary lambda in a co_await expression twice.

QCoro::Task<std::optional<QString>> PickedFiles::dir() {
    const QString folder = paths::join(paths::appSupportDir(), QStringLiteral("picked"));
    QFuture<bool> job = onWorker([folder] { return QDir().mkpath(folder); });
    const bool ok = co_await job;
    if (!ok) co_return std::nullopt;
    co_return folder;
}

QCoro::Task<bool> PickedFiles::sweep(QString folder) {
    const QDateTime cutoff = app_clock::now().addSecs(-kAgeLimitSecs);
    QFuture<bool> job = onWorker([folder, cutoff] {
        const QDir d(folder);
        if (!removeOlder(d, cutoff)) return false;
        // Copies kept under their own names lie one level down; a copy that was never
        // uploaded would otherwise stay for good.
        const auto own = d.entryInfoList({kOwnNamePrefix + QLatin1Char('*')}, QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QFileInfo& sub : own) {
            QDir inner(sub.filePath());
            removeOlder(inner, cutoff);
            if (inner.isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
                d.rmdir(sub.fileName());
        }
        return true;
    });
    const bool ok = co_await job;
    co_return ok;
}

QCoro::Task<QStringList> PickedFiles::keep(QStringList picked) {
    if (picked.isEmpty()) co_return picked;
    const std::optional<QString> folder = co_await dir();
    if (!folder) co_return picked;
    const bool swept = co_await sweep(*folder);
    if (!swept) co_return picked;

    const QDateTime now = app_clock::now();
    const QString where = *folder;
    QFuture<QStringList> job = onWorker([picked, where, now] {
        QStringList out;
        out.reserve(picked.size());
        // One microsecond apart, so that the names sort in pick order even when the
        // clock has not moved between two copies.
        const qint64 micros = now.toMSecsSinceEpoch() * 1000;
        for (qsizetype i = 0; i < picked.size(); ++i) {
            const auto copy = copyInto(picked[i], where, micros + i, now);
            out.append(copy.value_or(picked[i]));
        }
        return out;
    });
    QStringList kept = co_await job;
    co_return kept;
}

QCoro::Task<QStringList> PickedFiles::missing(QStringList entries) {
    if (entries.isEmpty()) co_return entries;
    QFuture<QStringList> job = onWorker([entries] {
        QStringList gone;
        for (const QString& e : entries)
            if (!QFileInfo(e).isFile()) gone.append(e);
        return gone;
    });
    QStringList gone = co_await job;
    co_return gone;
}

QCoro::Task<> PickedFiles::release(QStringList entries) {
    const std::optional<QString> folder = co_await dir();
    if (!folder) co_return;
    const QString where = *folder;
    QFuture<void> job = onWorker([entries, where] {
        for (const QString& e : entries) {
            if (isInside(e, where) && QFileInfo(e).isFile()) {
                QFile::remove(e);
            } else if (isInsideOwnNameFolder(e, where) && QFileInfo(e).isFile()) {
                QFile::remove(e);
                QDir parent = QFileInfo(e).absoluteDir();
                const QString name = parent.dirName();
                if (parent.isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot) && parent.cdUp())
                    parent.rmdir(name);
            }
        }
    });
    co_await job;
}

QCoro::Task<QString> PickedFiles::keepUnderOwnName(QString picked) {
    auto keeping = keep(QStringList{picked});
    const QStringList copies = co_await std::move(keeping);
    const QString copy = copies.value(0, picked);
    if (copy == picked) co_return picked;
    auto finding = dir();
    const std::optional<QString> folder = co_await std::move(finding);
    if (!folder) co_return picked;
    const QString where = *folder;
    const QString name = baseName(picked);
    const qint64 micros = app_clock::now().toMSecsSinceEpoch() * 1000;
    QFuture<QString> job = onWorker([copy, where, name, micros, picked] {
        const QDir d(where);
        for (int attempt = 0; attempt < 1000; ++attempt) {
            const QString sub = kOwnNamePrefix + QString::number(micros + attempt);
            if (d.exists(sub)) continue;
            if (!d.mkdir(sub)) break;
            const QString target = paths::join(d.filePath(sub), name);
            if (QFile::rename(copy, target)) return target;
            d.rmdir(sub);
            break;
        }
        return picked;
    });
    const QString kept = co_await job;
    co_return kept;
}
