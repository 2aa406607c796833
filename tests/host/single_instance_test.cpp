#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>

#include "host_env.h"

namespace {

bool waitForOutput(QProcess& p, const QByteArray& needle, QByteArray& seen, int ms) {
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        if (seen.contains(needle)) return true;
        if (p.waitForReadyRead(100)) seen += p.readAllStandardOutput();
        if (p.state() == QProcess::NotRunning) {
            seen += p.readAllStandardOutput();
            return seen.contains(needle);
        }
    }
    return seen.contains(needle);
}

// Starts the program and waits for its first frame; what it printed is kept in `out`.
testing::AssertionResult startsWithItsWindow(QProcess& p, const QString& key, const QString& dir, QByteArray& out) {
    p.setProcessEnvironment(hostEnv(key, dir));
    p.start(KAVREL_MOBILE_PATH, {});
    if (!p.waitForStarted(10000)) return testing::AssertionFailure() << "the program did not start";
    if (!waitForOutput(p, "first-frame-ms=", out, 60000)) return testing::AssertionFailure() << out.toStdString();
    return testing::AssertionSuccess();
}

TEST(SingleInstance, SecondStartRaisesTheFirstWindowAndExitsZero) {
    QTemporaryDir dir;
    const QString key = QUuid::createUuid().toString(QUuid::Id128);

    QProcess first;
    QByteArray firstOut;
    ASSERT_TRUE(startsWithItsWindow(first, key, dir.path(), firstOut));

    QProcess second;
    second.setProcessEnvironment(hostEnv(key, dir.path()));
    second.start(KAVREL_MOBILE_PATH, {});
    ASSERT_TRUE(second.waitForFinished(90000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    // The second copy never drew a window of its own, and said why.
    const QByteArray secondOut = second.readAllStandardOutput();
    EXPECT_FALSE(secondOut.contains("first-frame-ms="));
    EXPECT_TRUE(secondOut.contains("already running: its window was brought to the front"))
        << secondOut.toStdString();

    EXPECT_TRUE(waitForOutput(first, "instance: raised", firstOut, 30000)) << firstOut.toStdString();
    first.kill();
    first.waitForFinished(5000);
}

// A first instance that died without closing (a crash, a kill) must not keep every later
// start out: the next start runs as the first.
TEST(SingleInstance, AStartAfterTheFirstWasKilledRunsItself) {
    QTemporaryDir dir;
    const QString key = QUuid::createUuid().toString(QUuid::Id128);

    QProcess first;
    QByteArray firstOut;
    ASSERT_TRUE(startsWithItsWindow(first, key, dir.path(), firstOut));
    first.kill();
    ASSERT_TRUE(first.waitForFinished(10000));

    QProcess next;
    auto env = hostEnv(key, dir.path());
    env.insert("KAVREL_EXIT_AFTER_FIRST_FRAME", "1");
    next.setProcessEnvironment(env);
    next.start(KAVREL_MOBILE_PATH, {});
    ASSERT_TRUE(next.waitForFinished(60000));
    EXPECT_EQ(next.exitCode(), 0);
    const QByteArray out = next.readAllStandardOutput();
    EXPECT_TRUE(out.contains("first-frame-ms=")) << out.toStdString();
    EXPECT_FALSE(out.contains("already running")) << out.toStdString();
}

TEST(SingleInstance, ProcessExitsAfterFirstFrameWhenAsked) {
    QTemporaryDir dir;
    QProcess p;
    const QString key = QUuid::createUuid().toString(QUuid::Id128);
    auto env = hostEnv(key, dir.path());
    env.insert("KAVREL_EXIT_AFTER_FIRST_FRAME", "1");
    p.setProcessEnvironment(env);
    p.start(KAVREL_MOBILE_PATH, {"--alpha", "beta gamma"});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_TRUE(p.readAllStandardOutput().contains("first-frame-ms="));
    // A run that closed leaves no lock file behind.
    EXPECT_FALSE(QFile::exists(QDir::tempPath() + "/kavrel_pos_" + key + ".lock"));
    // Start-up wrote its log line with no session stored.
    QFile log(dir.path() + "/logs/app.log");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("start · logged-in=false"));
}

// A normal start (through the run script, a launcher) prints no measurements; the benchmarks
// ask for them.
TEST(SingleInstance, ANormalStartPrintsNoMeasurements) {
    QTemporaryDir dir;
    QProcess p;
    auto env = hostEnv(QUuid::createUuid().toString(QUuid::Id128), dir.path());
    env.remove("KAVREL_MEASURE_START");
    env.insert("KAVREL_EXIT_AFTER_FIRST_FRAME", "1");  // so that the first frame has been drawn when it ends
    p.setProcessEnvironment(env);
    p.start(KAVREL_MOBILE_PATH, {});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0);
    const QByteArray out = p.readAllStandardOutput();
    EXPECT_FALSE(out.contains("first-frame-ms=")) << out.toStdString();
    EXPECT_FALSE(out.contains("frame-peak-rss-kb=")) << out.toStdString();
}

}  // namespace
