#pragma once

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

class QWidget;

// Photos from the computer: the system's image picker opens directly.
namespace photo_source {

struct PickedPhoto {
    QString path;
    QString name;
};

// Several pictures (or one without `multiple`), each re-encoded at `imageQuality` and at
// most 1600 pixels wide, in the picker's order; empty when cancelled.
QCoro::Task<QList<PickedPhoto>> pickPhotos(int imageQuality = 70, bool multiple = true);

// Several pictures as above, copied into the program's own folder (what a save uploads, so
// the originals may move meanwhile); empty when cancelled. A picker or copy failure throws.
QCoro::Task<QStringList> pickAndKeep();

// pickAndKeep() for a page's "add pictures": a failure is said on `page` in a red snack and,
// like a cancel or a page gone meanwhile, gives nothing.
QCoro::Task<QStringList> pickAndKeepFor(QPointer<QWidget> page);

}  // namespace photo_source
