// Private copies of picked files: keep, sweep, missing and release.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "core/clock.h"
#include "core/paths.h"
#include "core/picked_files.h"
#include "formatters/qt_print.h"
#include "support/harness.h"

namespace {

// Adds a temporary folder that stands for places outside the app's folders, and wraps each
// PickedFiles call in harness::runTask so tests can use its result directly.
class PickedFilesTest : public harness::AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        // Every outsideFile path lies inside outside_, so the tests cannot run without it.
        ASSERT_TRUE(outside_.isValid());
    }

    // The folder keep copies into and the sweep and release act on.
    QString pickedDir() const { return supportPath(QStringLiteral("picked")); }

    // A file outside the app's folders, as a picker would hand it back.
    QString outsideFile(const QString& name, const QByteArray& content = "x") {
        const QString path = outside_.filePath(name);
        writeFile(path, content);
        return path;
    }

    // Parent folders are made first because some tests write into sub-folders that do not exist
    // yet. A modification time is set only when one is given.
    static void writeFile(const QString& path, const QByteArray& content,
                          const QDateTime& modified = {}) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
        f.write(content);
        f.flush();  // a later flush would stamp the file with the real time again
        // The default, an invalid QDateTime, leaves the time the write produced.
        if (modified.isValid()) {
            ASSERT_TRUE(f.setFileTime(modified, QFileDevice::FileModificationTime));
        }
    }

    // keep returns one entry per picked path, in the same order.
    static QStringList keep(const QStringList& picked) {
        return harness::runTask(PickedFiles::keep(picked));
    }
    static QStringList missing(const QStringList& entries) {
        return harness::runTask(PickedFiles::missing(entries));
    }
    static void release(const QStringList& entries) {
        harness::runTask(PickedFiles::release(entries));
    }

    // QTemporaryDir removes the folder and its contents when the fixture is destroyed.
    QTemporaryDir outside_;
};

// Each copy lands directly in the picked folder, named with 16 digits, an underscore and the
// picked file's base name. The bytes are copied and the original is left in place.
TEST_F(PickedFilesTest, KeepCopiesEachFileInPickOrder) {
    const QStringList picked{outsideFile(QStringLiteral("b.jpg"), "one"),
                             outsideFile(QStringLiteral("a.jpg"), "two"),
                             outsideFile(QStringLiteral("c.png"), "three")};
    const QStringList kept = keep(picked);

    ASSERT_EQ(kept.size(), 3);
    // Group 1 is the 16-digit prefix whose value must rise with pick order, and group 2 the
    // original base name.
    static const QRegularExpression name(QStringLiteral(R"(^(\d{16})_(.+)$)"));
    const QByteArray contents[] = {"one", "two", "three"};
    // Starting at 0, the first prefix only has to be positive.
    qint64 previous = 0;
    for (int i = 0; i < 3; ++i) {
        const QFileInfo info(kept[i]);
        EXPECT_EQ(info.absolutePath(), QFileInfo(pickedDir()).absoluteFilePath());
        const auto m = name.match(info.fileName());
        ASSERT_TRUE(m.hasMatch()) << kept[i].toStdString();
        EXPECT_EQ(m.captured(2), QFileInfo(picked[i]).fileName());
        EXPECT_GT(m.captured(1).toLongLong(), previous);  // names sort in pick order
        previous = m.captured(1).toLongLong();
        QFile f(kept[i]);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), contents[i]);
    }
    EXPECT_TRUE(QFile::exists(picked[0]));  // the picker's file is left alone
}

// The base name is taken after the last slash or backslash, so the file literally named
// "folder\photo.jpg" keeps only "photo.jpg".
TEST_F(PickedFilesTest, KeepTakesTheBaseNameAfterEitherSeparator) {
    // On this platform a backslash is an ordinary character of a file name.
    const QString weird = outsideFile(QStringLiteral("folder\\photo.jpg"));
    const QString plain = outsideFile(QStringLiteral("doc.pdf"));
    const QStringList kept = keep({weird, plain});
    ASSERT_EQ(kept.size(), 2);
    EXPECT_TRUE(kept[0].endsWith(QStringLiteral("_photo.jpg"))) << kept[0].toStdString();
    EXPECT_TRUE(kept[1].endsWith(QStringLiteral("_doc.pdf"))) << kept[1].toStdString();
    EXPECT_TRUE(QFile::exists(kept[0]));
    EXPECT_TRUE(QFile::exists(kept[1]));
}

// With the clock frozen, time alone cannot tell the copies apart. Two same-named files in one
// call, and the same file in a later call, must still get three distinct copies, none overwriting
// another.
TEST_F(PickedFilesTest, SameNamesPickedTogetherGetTheirOwnCopies) {
    const QString first = outsideFile(QStringLiteral("one/IMG.jpg"), "first");
    const QString second = outsideFile(QStringLiteral("two/IMG.jpg"), "second");
    app_clock::setNowForTest([t = QDateTime::currentDateTime()] { return t; });
    const QStringList a = keep({first, second});
    const QStringList b = keep({first});
    ASSERT_EQ(a.size(), 2);
    ASSERT_EQ(b.size(), 1);
    EXPECT_NE(a[0], a[1]);
    EXPECT_NE(b[0], a[0]);
    QFile f(a[1]);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("second"));
    EXPECT_EQ(QDir(pickedDir()).entryList(QDir::Files).size(), 3);
}

// A path that cannot be copied, whether a vanished file or a folder, is returned unchanged in its
// place, so the list stays aligned with the input.
TEST_F(PickedFilesTest, FailedCopiesFallBackToThePickedEntry) {
    const QString good = outsideFile(QStringLiteral("good.jpg"));
    const QString gone = outside_.filePath(QStringLiteral("gone.jpg"));
    const QString folder = outside_.path();
    const QStringList kept = keep({good, gone, folder});
    ASSERT_EQ(kept.size(), 3);
    // The trailing slash proves the copy is inside the picked folder, not in a sibling whose name
    // only starts the same way.
    EXPECT_TRUE(kept[0].startsWith(pickedDir() + QLatin1Char('/')));
    EXPECT_EQ(kept[1], gone);
    EXPECT_EQ(kept[2], folder);
    EXPECT_EQ(missing(kept), (QStringList{gone, folder}));  // a folder is no file to upload
}

// The support folder is placed below an ordinary file, so no folder can be created there. keep
// then returns the input as it is, and release, given only outside paths, deletes nothing.
TEST_F(PickedFilesTest, KeepReturnsItsInputWhenTheFolderCannotBeMade) {
    // A file where the support folder's parent should be.
    writeFile(supportPath(QStringLiteral("blocker")), "x");
    paths::setAppSupportDir(supportPath(QStringLiteral("blocker/support")));
    const QStringList picked{outsideFile(QStringLiteral("a.jpg")),
                             outsideFile(QStringLiteral("b.jpg"))};
    EXPECT_EQ(keep(picked), picked);
    release(picked);  // nothing to do, nothing to report
    EXPECT_TRUE(QFile::exists(picked[0]));
}

// Each keep first sweeps the picked folder by the app clock and deletes files modified more than
// 48 hours earlier: 47 hours survives and 49 hours does not. Files in sub-folders and the fresh
// copy survive.
TEST_F(PickedFilesTest, SweepDeletesFilesOlderThanTwoDaysByTheAppClock) {
    // A "now" far from the real one proves that the sweep asks the app's clock.
    const QDateTime now(QDate(2031, 6, 1), QTime(12, 0));
    app_clock::setNowForTest([now] { return now; });
    const QString at47 = pickedDir() + QStringLiteral("/47h.jpg");
    const QString at49 = pickedDir() + QStringLiteral("/49h.jpg");
    const QString nested = pickedDir() + QStringLiteral("/folder/old.jpg");
    writeFile(at47, "x", now.addSecs(-47 * 3600));
    writeFile(at49, "x", now.addSecs(-49 * 3600));
    writeFile(nested, "x", now.addSecs(-400 * 3600));

    const QStringList kept = keep({outsideFile(QStringLiteral("new.jpg"))});

    EXPECT_TRUE(QFile::exists(at47));
    EXPECT_FALSE(QFile::exists(at49));
    EXPECT_TRUE(QFile::exists(nested));  // sub-folders are never touched
    ASSERT_EQ(kept.size(), 1);
    EXPECT_TRUE(QFile::exists(kept[0]));

    // Two hours later the 47-hour file has passed the limit too.
    app_clock::setNowForTest([later = now.addSecs(2 * 3600)] { return later; });
    (void)keep({outsideFile(QStringLiteral("other.jpg"))});
    // At the later time the same file is 47 + 2 = 49 hours old, past the limit.
    EXPECT_FALSE(QFile::exists(at47));
    EXPECT_TRUE(QFile::exists(kept[0]));
}

// The source is dated 900 days back. The first copy must still exist after the second keep sweeps,
// so the copy's age cannot be judged by a time carried over from the source.
TEST_F(PickedFilesTest, CopyOfAnOldPhotoSurvivesTheNextPick) {
    const QString oldPhoto = outsideFile(QStringLiteral("2019.jpg"));
    {
        QFile f(oldPhoto);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // The file is opened read-write only to set its time, and the enclosing braces close it
        // again before keep runs.
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addDays(-900),
                                  QFileDevice::FileModificationTime));
    }
    const QStringList first = keep({oldPhoto});
    const QStringList second = keep({outsideFile(QStringLiteral("next.jpg"))});
    EXPECT_TRUE(missing(first + second).isEmpty());
}

// missing lists the entries that are not existing files, in input order, whatever order they
// vanished in: removing 2 then 0 still reports 0, 2.
TEST_F(PickedFilesTest, MissingReportsVanishedEntriesInOrder) {
    EXPECT_TRUE(missing({}).isEmpty());
    const QStringList kept =
        keep({outsideFile(QStringLiteral("a.jpg")), outsideFile(QStringLiteral("b.jpg")),
              outsideFile(QStringLiteral("c.jpg"))});
    EXPECT_TRUE(missing(kept).isEmpty());
    ASSERT_TRUE(QFile::remove(kept[2]));
    ASSERT_TRUE(QFile::remove(kept[0]));
    EXPECT_EQ(missing(kept), (QStringList{kept[0], kept[2]}));
}

// Only files directly in the picked folder are deleted. Each other entry is checked afterwards to
// be still there.
TEST_F(PickedFilesTest, ReleaseDeletesOnlyCopiesInsideThePickedFolder) {
    const QString outside = outsideFile(QStringLiteral("mine.jpg"));
    const QStringList kept = keep({outsideFile(QStringLiteral("a.jpg")), outside});
    ASSERT_EQ(kept.size(), 2);

    // Paths that merely start with the folder's text, or climb out of it, or sit deeper.
    const QString sibling = supportPath(QStringLiteral("picked-old/x.jpg"));
    // The text starts with the picked folder but resolves to the support folder's prefs.json,
    // which is written below so its survival can be checked.
    const QString climbing = pickedDir() + QStringLiteral("/../prefs.json");
    const QString deeper = pickedDir() + QStringLiteral("/folder/y.jpg");
    writeFile(sibling, "x");
    writeFile(supportPath(QStringLiteral("prefs.json")), "{}");
    writeFile(deeper, "x");

    const QStringList entries{kept[0], outside, sibling, climbing, deeper, outside_.path()};
    release(entries);
    EXPECT_FALSE(QFile::exists(kept[0]));
    EXPECT_TRUE(QFile::exists(outside));
    EXPECT_TRUE(QFile::exists(sibling));
    EXPECT_TRUE(QFile::exists(climbing));
    EXPECT_TRUE(QFile::exists(deeper));
    EXPECT_TRUE(QDir(outside_.path()).exists());

    // kept[0] is already gone; a second release must leave everything else as it was.
    release(entries);  // the second time there is nothing left to delete
    EXPECT_TRUE(QFile::exists(outside));
    // climbing resolves to the prefs.json still on disk, so only the deleted copy and the folder
    // entry are reported.
    EXPECT_EQ(missing(entries), (QStringList{kept[0], outside_.path()}));  // a folder is no file
}

}  // namespace
