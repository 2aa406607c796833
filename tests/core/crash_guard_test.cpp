// What a crash leaves: its reason and stack in the log, and a mark the next start finds.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>

#include "core/crash_guard.h"

namespace {

QByteArray logText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The child dies of the signal; the log it leaves names the signal and holds its stack.
TEST(CrashGuardTest, AFatalSignalWritesItsNameAndStackToTheLog) {
    GTEST_FLAG_SET(death_test_style, "fast");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const int sig : {SIGSEGV, SIGABRT, SIGFPE}) {
        SCOPED_TRACE(sig);
        const QString log = dir.filePath(QStringLiteral("app-%1.log").arg(sig));
        {
            QFile f(log);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("2026-01-01T09:00:00.000  start · logged-in=true\n");
        }
        EXPECT_EXIT(
            {
                crash_guard::install(log);
                std::raise(sig);
            },
            testing::KilledBySignal(sig), "");
        const QByteArray written = logText(log);
        const char* name = sig == SIGSEGV ? "crash: SIGSEGV" : sig == SIGABRT ? "crash: SIGABRT" : "crash: SIGFPE";
        EXPECT_TRUE(written.startsWith("2026-01-01T09:00:00.000  start"));  // appended, never truncated
        EXPECT_TRUE(written.contains(name)) << written.constData();
        EXPECT_TRUE(written.contains("crash: end of stack"));
        // At least one frame between the two lines.
        const qsizetype from = written.indexOf(name);
        const qsizetype to = written.indexOf("crash: end of stack");
        EXPECT_GT(written.mid(from, to - from).count('\n'), 1);
    }
}

TEST(CrashGuardTest, AStartFindsTheMarkOfARunThatNeverClosed) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_FALSE(crash_guard::markRunning(dir.path()));  // first start
    crash_guard::clearMark(dir.path());                    // closed cleanly
    EXPECT_FALSE(crash_guard::markRunning(dir.path()));
    EXPECT_TRUE(crash_guard::markRunning(dir.path()));  // the run before never closed
    const auto mode = QFile::permissions(QDir(dir.path()).filePath(QStringLiteral("running.mark")));
    EXPECT_FALSE(mode & (QFileDevice::ReadOther | QFileDevice::ReadGroup));

    EXPECT_EQ(crash_guard::uncleanEndNotice(0), QStringLiteral("أُغلق البرنامج بشكل غير متوقع في المرة السابقة — لم تُفقد أي عملية بيع."));
    EXPECT_TRUE(crash_guard::uncleanEndNotice(3).contains(QStringLiteral("3 بيعات محفوظة على الجهاز")));
}

}  // namespace
