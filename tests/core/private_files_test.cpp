// Files the program writes are the user's alone: the profile and logs folders, the log, and
// exports, which also never take a hostile name from the server and do not outlive a start.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include "core/desktop_log.h"
#include "core/export_files.h"
#include "support/harness.h"

namespace {

using PrivateFilesTest = harness::AppTest;

#ifndef Q_OS_WIN
// Every group and other bit; a path counts as private when its permissions masked with this are
// zero.
constexpr QFileDevice::Permissions kOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                             QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

TEST_F(PrivateFilesTest, ProfileAndLogsFoldersAndTheLogAreTheUsersAlone) {
    // Left wide by an earlier version: narrowed at the next start.
    const QString logs = supportDir() + QStringLiteral("/logs");
    ASSERT_TRUE(QDir().mkpath(logs));
    const QString log = logs + QStringLiteral("/app.log");
    {
        QFile f(log);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old line\n");
    }
    // Owner rwx, group and others read and execute, as a folder left open by an earlier start
    // might be.
    const auto wide = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                      QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
    ASSERT_TRUE(QFile::setPermissions(supportDir(), wide));
    ASSERT_TRUE(QFile::setPermissions(logs, wide));
    ASSERT_TRUE(QFile::setPermissions(log, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                               QFileDevice::ReadOther));

    // Init narrows the existing folders and log; the check follows a write so the log is open.
    harness::runTask(DesktopLog::init());
    DesktopLog::write(QStringLiteral("a line"));
    for (const QString& path : {supportDir(), logs, log}) {
        EXPECT_EQ(QFileInfo(path).permissions() & kOthers, 0) << path.toStdString();
    }

    // A log started anew (rotated away) is born private too.
    DesktopLog::closeForTest();
    ASSERT_TRUE(QFile::remove(log));
    harness::runTask(DesktopLog::init());
    DesktopLog::write(QStringLiteral("first line"));
    EXPECT_EQ(QFileInfo(log).permissions() & kOthers, 0);
}
#endif

TEST_F(PrivateFilesTest, ExportNamesFromTheServerAreMadeSafe) {
    const QString fallback = QStringLiteral("report.xlsx");
    struct Case {
        QString proposed;
        QString safe;
    };
    // Traced on the cases: leading dots are dropped ("../../.ssh/authorized_keys" loses its first
    // ".." and its slashes become underscores), slashes, backslashes and colons become "_",
    // direction and line or tab controls vanish, and trailing dots and blanks are trimmed. When
    // nothing remains, as for "..", " . . ", "/" or a lone override, the fallback is used.
    const Case cases[] = {
        {QStringLiteral("sales-2026.xlsx"), QStringLiteral("sales-2026.xlsx")},
        {QStringLiteral("تقرير المبيعات.pdf"), QStringLiteral("تقرير المبيعات.pdf")},
        {QStringLiteral(".bashrc"), QStringLiteral("bashrc")},
        {QStringLiteral("../../.ssh/authorized_keys"), QStringLiteral("_.._.ssh_authorized_keys")},
        {QStringLiteral("/etc/passwd"), QStringLiteral("_etc_passwd")},
        {QStringLiteral("C:\\Windows\\win.ini"), QStringLiteral("C__Windows_win.ini")},
        // A right-to-left override would make "slx.exe" read as "exe.xls".
        {QStringLiteral("report") + QChar(0x202E) + QStringLiteral("slx.exe"), QStringLiteral("reportslx.exe")},
        {QChar(0x2067) + QStringLiteral("a") + QChar(0x200F) + QStringLiteral("b") + QChar(0x2069) + QStringLiteral(".csv"),
         QStringLiteral("ab.csv")},
        {QStringLiteral("line\nbreak\t.csv") + QChar(0x2028), QStringLiteral("linebreak.csv")},
        {QStringLiteral("trailing. . "), QStringLiteral("trailing")},
        {QStringLiteral(""), fallback},
        {QStringLiteral(".."), fallback},
        {QStringLiteral(" . . "), fallback},
        {QStringLiteral("/"), fallback},
        {QString(QChar(0x202E)), fallback},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(export_files::safeName(c.proposed, fallback), c.safe) << c.proposed.toStdString();
    }
}

TEST_F(PrivateFilesTest, ExportsLiveInThePrivateFolderUntilTheNextStart) {
    // ".x.csv" passes through safeName first, so the file lands as "x.csv".
    const QString path = export_files::write(QByteArray("a,b\n"), export_files::safeName(QStringLiteral(".x.csv"), QStringLiteral("f")));
    EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(export_files::folder()).absoluteFilePath());
    // The export folder lies inside the support folder.
    EXPECT_TRUE(QFileInfo(path).absolutePath().startsWith(QFileInfo(supportDir()).absoluteFilePath()));
    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("x.csv"));
#ifndef Q_OS_WIN
    EXPECT_EQ(QFileInfo(path).permissions() & kOthers, 0);
    EXPECT_EQ(QFileInfo(export_files::folder()).permissions() & kOthers, 0);
#endif
    // Stands in for the cleanup at start: the export written above must be gone afterwards.
    export_files::removeOld();
    EXPECT_FALSE(QFileInfo::exists(path));
}

}  // namespace
