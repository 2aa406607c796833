// What a start leaves until after its first frame: the program started on an earlier version's
// preferences (the counter's catalogue still in them) and ended right after its first frame has
// opened no counter database, and its catalogue is still whole in the preferences: the database
// is opened and the catalogue moved into it only once that frame is on the screen.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>

#include "host_env.h"

namespace {

QByteArray upgradePrefs() {
    // An earlier version kept the counter's catalogue in the preferences: a signed-in owner
    // with a catalogue large enough to be kept apart from the small values.
    QByteArray rows = "[";
    for (int i = 1; i <= 3000; ++i) {
        if (i > 1) rows += ',';
        rows += "{\\\"variant_id\\\":\\\"v" + QByteArray::number(i) + "\\\",\\\"product_name\\\":\\\"منتج " +
                QByteArray::number(i) + "\\\",\\\"price\\\":1000,\\\"stock_quantity\\\":100,\\\"barcode\\\":\\\"62" +
                QByteArray::number(100000000 + i) + "\\\"}";
    }
    rows += "]";
    return "{\"kavrel.install_marker\":true,\"kavrel.auth_token\":\"t\",\"kavrel.store_subdomain\":\"demo\","
           "\"kavrel.store_name\":\"متجر\",\"kavrel.pos_data_owner\":\"demo\",\"kavrel.pos_catalog_json\":\"" +
           rows + "\"}";
}

TEST(BeforeFirstFrame, AnUpgradeEndedAtItsFirstFrameOpenedNoDatabaseAndKeptItsCatalogue) {
    QTemporaryDir support;
    const QString prefsPath = QDir(support.path()).filePath(QStringLiteral("shared_preferences.json"));
    const QByteArray prefs = upgradePrefs();
    {
        QFile f(prefsPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(prefs);
    }
    QProcessEnvironment env = hostEnv(QUuid::createUuid().toString(QUuid::Id128), support.path());
    env.insert("KAVREL_EXIT_AFTER_FIRST_FRAME", "1");
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(KAVREL_MOBILE_PATH, {});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0);
    ASSERT_TRUE(p.readAllStandardOutput().contains("first-frame-ms="));

    const QStringList files = QDir(support.path()).entryList(QDir::Files);
    EXPECT_TRUE(files.filter(QStringLiteral("pos_offline")).isEmpty()) << files.join(' ').toStdString();
    // The preferences may have been written after the frame; the catalogue is still in them,
    // whole, for the move that comes later.
    QFile f(prefsPath);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray now = f.readAll();
    const qsizetype from = prefs.indexOf("\"kavrel.pos_catalog_json\":");
    ASSERT_GE(from, 0);
    EXPECT_TRUE(now.contains(prefs.mid(from, prefs.size() - 1 - from)));
}

}  // namespace
