/*
 * Opens the system picker for one or several pictures and turns each into a path ready to upload.
 * The single-picture picker scales and encodes by itself. Files picked together are read here,
 * scaled to at most 1600 pixels wide and written as JPEG copies in the temp folder. pickAndKeep
 * then copies the results into the program's folder, and pickAndKeepFor reports a failure on the
 * page and drops the result when the page has gone.
 */
#include "screens/products/photo_source.h"

#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QUuid>

#include "core/attempt.h"
#include "core/paths.h"
#include "core/picked_files.h"
#include "platform/platform.h"
#include "ui/snack.h"

namespace photo_source {

namespace {

constexpr int kMaxWidth = 1600;

// One picked file at the picker's quality and width limit, as the single-picture picker
// gives it; the original when it cannot be re-encoded.
QString capped(const QString& file, int quality) {
    QImageReader reader(file);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // Integer maths keeps the aspect ratio and at least one pixel: a 4000×3000 picture becomes
    // 1600×1200, and a 4000×1 strip becomes 1600×1 instead of 0.
    if (size.isValid() && size.width() > kMaxWidth)
        reader.setScaledSize(QSize(kMaxWidth, qMax(1, size.height() * kMaxWidth / size.width())));
    const QImage image = reader.read();
    // An unreadable file is passed on unchanged, and so is one the writer fails on.
    if (image.isNull()) return file;
    const QString out = paths::join(
        paths::tempDir(),
        QStringLiteral("kavrel_pick_%1.jpg").arg(QUuid::createUuid().toString(QUuid::Id128)));
    QImageWriter writer(out, "jpg");
    writer.setQuality(quality);
    return writer.write(image) ? out : file;
}

}  // namespace

QCoro::Task<QList<PickedPhoto>> pickPhotos(int imageQuality, bool multiple) {
    QList<PickedPhoto> out;
    if (!multiple) {
        const std::optional<QString> path =
            co_await platform::filePicker().pickImage(kMaxWidth, imageQuality);
        if (path) out.push_back(PickedPhoto{*path, QFileInfo(*path).fileName()});
        co_return out;
    }
    const QStringList filters{QString::fromUtf8("الصور (*.png *.jpg *.jpeg *.webp *.bmp *.gif)")};
    const QString title = QString::fromUtf8("اختر صوراً");
    const QStringList files = co_await platform::filePicker().pickFiles(title, filters, true);
    for (const QString& file : files) {
        const QString path = capped(file, imageQuality);
        // The shown name is the picked file's, even when the path is the JPEG copy.
        out.push_back(PickedPhoto{path, QFileInfo(file).fileName()});
    }
    co_return out;
}

QCoro::Task<QStringList> pickAndKeep() {
    auto picking = pickPhotos();
    const QList<PickedPhoto> picked = co_await std::move(picking);
    if (picked.isEmpty()) co_return QStringList();
    QStringList paths;
    for (const PickedPhoto& p : picked) paths << p.path;
    auto keeping = PickedFiles::keep(paths);
    const QStringList copies = co_await std::move(keeping);
    co_return copies;
}

QCoro::Task<QStringList> pickAndKeepFor(QPointer<QWidget> page) {
    auto attempting = async::attempt(pickAndKeep());
    auto kept = co_await std::move(attempting);
    // A page closed while picking or copying gets an empty list, and no snack appears.
    if (!page) co_return QStringList();
    if (!kept) {
        common::showAppSnack(page, QStringLiteral("تعذّر اختيار الصور"), true);
        co_return QStringList();
    }
    co_return std::move(*kept);
}

}  // namespace photo_source
