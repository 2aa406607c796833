// Copies of digital files kept under their own names, their release and their sweep.

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/clock.h"
#include "core/picked_files.h"
#include "support/harness.h"

#include <gtest/gtest.h>

namespace {

// Fixture for the picked-copies tests. pickDir is the support folder where each copy gets its own
// dg_* folder. The helpers write files there or outside it, and they count the dg_* folders.
class DigitalCopiesTest : public harness::AppTest {
protected:
    QString pickedDir() const { return supportPath(QStringLiteral("picked")); }
    // Creates any missing parent folders, writes the content and can set the modification time. It
    // returns the path so a call can be nested inside another call, as in the sweep test.
    QString write(const QString& path, const QByteArray& content, const QDateTime& modified = {}) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
        f.write(content);
        f.flush();
        if (modified.isValid()) {
            // The time is set only after the flush. A buffered write that reached the disk later
            // would move the modification time again.
            EXPECT_TRUE(f.setFileTime(modified, QFileDevice::FileModificationTime));
        }
        return path;
    }
    // Only folders directly inside the picked folder whose names start with dg_ are counted. Files
    // and deeper folders are not.
    QStringList ownFolders() const { return QDir(pickedDir()).entryList({QStringLiteral("dg_*")}, QDir::Dirs); }
};

TEST_F(DigitalCopiesTest, ACopyKeepsTheFilesNameAloneInItsOwnFolder) {
    const QDateTime now(QDate(2031, 6, 1), QTime(12, 0));
    // A fixed clock makes the copy's folder name predictable and lets two picks land in the same
    // instant.
    app_clock::setNowForTest([now] { return now; });
    const QString picked = write(supportPath(QStringLiteral("outside/كتاب.pdf")), "book");
    const QString kept = harness::runTask(PickedFiles::keepUnderOwnName(picked));
    const QFileInfo info(kept);
    EXPECT_EQ(info.fileName(), QString::fromUtf8("كتاب.pdf"));
    // The folder name is dg_ followed by the clock's milliseconds times 1000, which is
    // microseconds. For example, a clock at 1,500 ms gives dg_1500000.
    EXPECT_EQ(info.absoluteDir().dirName(), QStringLiteral("dg_") + QString::number(now.toMSecsSinceEpoch() * 1000));
    // The copy's folder sits directly inside the picked folder, one level down, and is not nested
    // any deeper.
    EXPECT_EQ(QFileInfo(info.absolutePath()).absolutePath(), QFileInfo(pickedDir()).absoluteFilePath());
    EXPECT_TRUE(QFile::exists(picked));  // the picked file itself is never moved
    // No copy is left loose in the picked folder itself. Each one lives inside its dg_ folder.
    EXPECT_TRUE(QDir(pickedDir()).entryList(QDir::Files).isEmpty());

    // A second pick in the same microsecond gets a folder of its own.
    const QString again = harness::runTask(PickedFiles::keepUnderOwnName(picked));
    // The clock has not moved, so a name built only from the time would clash. The second copy
    // still gets a separate folder, which makes two in all.
    EXPECT_NE(QFileInfo(again).absolutePath(), info.absolutePath());
    EXPECT_EQ(ownFolders().size(), 2);

    // release is also handed the original, which lives outside the picked folder. The two copies
    // and their folders go, and the original stays.
    harness::runTask(PickedFiles::release({kept, again, picked}));
    EXPECT_FALSE(QFile::exists(kept));
    EXPECT_TRUE(ownFolders().isEmpty());
    EXPECT_TRUE(QFile::exists(picked));
}

// When the file does not exist, keepUnderOwnName hands back the very path it was given and makes
// no dg_ folder.
TEST_F(DigitalCopiesTest, AFileThatCannotBeCopiedIsUsedFromWhereItIs) {
    const QString gone = supportPath(QStringLiteral("outside/none.pdf"));
    EXPECT_EQ(harness::runTask(PickedFiles::keepUnderOwnName(gone)), gone);
    EXPECT_TRUE(ownFolders().isEmpty());
}

// The cutoff lies between 47 and 49 hours of age. Only dg_ folders directly inside the picked
// folder are candidates.
TEST_F(DigitalCopiesTest, TheSweepTakesOldCopiesThatWereNeverUploaded) {
    const QDateTime now(QDate(2031, 6, 1), QTime(12, 0));
    app_clock::setNowForTest([now] { return now; });
    const QString old = write(pickedDir() + QStringLiteral("/dg_1/old.pdf"), "x", now.addSecs(-49 * 3600));
    const QString recent = write(pickedDir() + QStringLiteral("/dg_2/recent.pdf"), "x", now.addSecs(-47 * 3600));
    const QString other = write(pickedDir() + QStringLiteral("/notes/old.txt"), "x", now.addSecs(-400 * 3600));
    // This folder has a dg_ name but sits in the support folder itself, not in the picked one.
    const QString lookalike = write(supportPath(QStringLiteral("dg_3/old.pdf")), "x", now.addSecs(-400 * 3600));

    (void)harness::runTask(PickedFiles::keep({write(supportPath(QStringLiteral("outside/new.jpg")), "n")}));

    // The sweep ran as a side effect of keep on a new file. It removed the 49-hour-old copy
    // together with its now-empty dg_1 folder.
    EXPECT_FALSE(QFile::exists(old));
    EXPECT_FALSE(QDir(pickedDir() + QStringLiteral("/dg_1")).exists());
    EXPECT_TRUE(QFile::exists(recent));
    EXPECT_TRUE(QFile::exists(other));      // only the digital copies' folders are swept
    EXPECT_TRUE(QFile::exists(lookalike));  // outside the picked folder
}

}  // namespace
