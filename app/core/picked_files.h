#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <optional>

// Private copies of files picked for a product. The pickers hand back paths into
// places the app does not own, which may be emptied before the product is saved;
// forms keep copies at pick time, check them just before uploading and release
// them after the save. Copies left behind by earlier runs are swept after 48 hours.
// Entries are plain file paths. Nothing here reports an error: every failure falls
// back to the caller's own paths.
class PickedFiles {
  public:
    PickedFiles() = delete;

    // The copies in the same order, or the picked path itself where its copy failed.
    [[nodiscard]] static QCoro::Task<QStringList> keep(QStringList picked);

    // The entries, in order, that no longer name an existing file.
    [[nodiscard]] static QCoro::Task<QStringList> missing(QStringList entries);

    // Deletes the entries that are copies in the picked folder (or in one of its own "dg_"
    // folders, which go with their last file); others are left alone.
    [[nodiscard]] static QCoro::Task<> release(QStringList entries);

    // A copy that keeps the picked file's own name, for uploads whose receiver shows it: the
    // copy sits alone in a new "dg_<microseconds>" folder of the picked folder. The picked
    // path itself when the copy or the move fails.
    [[nodiscard]] static QCoro::Task<QString> keepUnderOwnName(QString picked);

  private:
    // The folder, created with its parents; none when that fails.
    static QCoro::Task<std::optional<QString>> dir();
    // Deletes files of the folder and of its "dg_" folders older than the age limit, and the
    // "dg_" folders left empty; false when it cannot be read.
    static QCoro::Task<bool> sweep(QString folder);
};
