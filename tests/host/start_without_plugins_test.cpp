// The libraries that serve one screen each (Qt Charts, the camera's Qt Multimedia and ZXing,
// CUPS) are not loaded on the way to the first frame, nor are those the first frame does not use
// (Qt SVG, rlottie, QtKeychain), and the program starts without their plugins at all.
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>

#include "host_env.h"

namespace {

struct StartRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray loaded;  // the dynamic loader's report of every library it loaded
    QByteArray loadedBeforeFrame;  // the part of it written before the first frame was reported
};

// One start to the first frame with the dynamic loader's report on. With `inOrder`, the report
// and the program's output come in one stream, in the order they were written: what was loaded
// before the first frame is what comes before its line.
StartRun startToFirstFrame(const QString& pluginDir, bool inOrder = false) {
    QTemporaryDir support;
    QProcessEnvironment env = hostEnv(QUuid::createUuid().toString(QUuid::Id128), support.path());
    env.insert("KAVREL_EXIT_AFTER_FIRST_FRAME", "1");
    env.insert("LD_DEBUG", "files");
    if (!pluginDir.isEmpty()) env.insert("KAVREL_PLUGIN_DIR", pluginDir);
    QProcess p;
    p.setProcessEnvironment(env);
    if (inOrder) p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(KAVREL_MOBILE_PATH, {});
    StartRun r;
    if (!p.waitForFinished(60000)) return r;
    r.exitCode = p.exitCode();
    r.out = p.readAllStandardOutput();
    if (inOrder) {
        const qsizetype frame = r.out.indexOf("first-frame-ms=");
        r.loaded = r.out;
        r.loadedBeforeFrame = frame < 0 ? QByteArray() : r.out.left(frame);
    } else {
        r.loaded = p.readAllStandardError();
    }
    return r;
}

// The libraries named in the loader's report ("file=libcups.so.2 [0];  needed by ...").
QStringList loadedLibraries(const QByteArray& report) {
    QStringList names;
    static const QRegularExpression file(QStringLiteral("file=(\\S+)"));
    auto it = file.globalMatch(QString::fromLocal8Bit(report));
    while (it.hasNext()) names << it.next().captured(1);
    names.removeDuplicates();
    return names;
}

// Also Qt's print support and image-format plugins: a picture the program ships is read by its
// own format, so no format plugin (nor TIFF, WebP, JPEG…) is loaded to guess it.
const QStringList kOneScreenLibraries = {"libQt6Charts", "libQt6OpenGL", "libZXing", "libcups",
                                         "libQt6Multimedia", "libQt6PrintSupport", "kavrel_charts",
                                         "kavrel_camera", "kavrel_audio", "kavrel_print",
                                         "kavrel_printers", "imageformats/"};

TEST(StartWithoutPlugins, NoOneScreenLibraryIsLoadedBeforeTheFirstFrame) {
    const StartRun run = startToFirstFrame({});
    ASSERT_EQ(run.exitCode, 0) << run.out.toStdString();
    ASSERT_TRUE(run.out.contains("first-frame-ms="));
    const QStringList loaded = loadedLibraries(run.loaded);
    ASSERT_FALSE(loaded.isEmpty()) << "the loader reported nothing";
    EXPECT_TRUE(loaded.filter("libQt6Widgets").size() > 0);
    for (const QString& library : kOneScreenLibraries)
        EXPECT_TRUE(loaded.filter(library).isEmpty()) << library.toStdString() << " was loaded at start-up";
}

// Libraries for every screen but not for the first frame: the icons' and flags' drawings, the
// mascot's animations, the secure store (which a fresh installation empties after its frame).
const QStringList kAfterTheFrameLibraries = {"libQt6Svg", "librlottie", "libqt6keychain",
                                             "kavrel_svg", "kavrel_lottie", "kavrel_keychain"};

TEST(StartWithoutPlugins, LibrariesTheFirstFrameDoesNotUseLoadAfterIt) {
    const StartRun run = startToFirstFrame({}, /*inOrder=*/true);
    ASSERT_EQ(run.exitCode, 0) << run.out.toStdString();
    ASSERT_FALSE(run.loadedBeforeFrame.isEmpty()) << run.out.toStdString();
    const QStringList before = loadedLibraries(run.loadedBeforeFrame);
    EXPECT_TRUE(before.filter("libQt6Widgets").size() > 0);
    for (const QString& library : kAfterTheFrameLibraries)
        EXPECT_TRUE(before.filter(library).isEmpty()) << library.toStdString() << " was loaded before the first frame";
    // The fresh installation's emptying of the secure store, right after the frame, loads it.
    EXPECT_FALSE(loadedLibraries(run.loaded).filter("kavrel_keychain").isEmpty()) << run.out.toStdString();
}

TEST(StartWithoutPlugins, StartsWithNoPluginOnTheSearchPath) {
    QTemporaryDir empty;
    const StartRun run = startToFirstFrame(empty.path());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.out.contains("first-frame-ms=")) << run.out.toStdString();
}

}  // namespace
