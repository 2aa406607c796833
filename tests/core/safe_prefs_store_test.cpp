#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <iterator>
#include <random>

#include "core/first_frame.h"
#include "core/prefs.h"
#include "core/safe_prefs_store.h"
#include "support/harness.h"

namespace {

class SafePrefsStoreTest : public harness::AppTest {
protected:
    QString mainPath() const { return supportPath(SafePrefsStore::kFileName); }

    void writeFile(const QString& path, const QByteArray& content) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    }

    QByteArray readFile(const QString& path) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) return {};
        return f.readAll();
    }

    Json readJson(const QString& path) { return Json::parse(readFile(path).toStdString()); }

    QStringList corruptFiles() {
        return QDir(supportDir()).entryList({SafePrefsStore::kFileName + ".corrupt-*"}, QDir::Files);
    }
};

// What a file holds in a recovery case.
// Unreadable: there and opened, but every read fails (a link to a process's memory, whose first
// page is never mapped).
enum class Content { Valid, Damaged, NotObject, Blank, Missing, Unreadable };

struct RecoveryCase {
    const char* name;
    Content main;
    Content bak;
    const char* notePrefix;   // nullptr: no note
    const char* expectValue;  // the value of "kavrel.k" after loading, nullptr: none
    bool setAside;            // a ".corrupt-" file is made
};

void PrintTo(const RecoveryCase& c, std::ostream* os) { *os << c.name; }

QByteArray contentFor(Content c, const char* value) {
    switch (c) {
        case Content::Valid:
            return QByteArray("{\"kavrel.k\":\"") + value + "\",\"other\":1}";
        case Content::Damaged:
            return "{\"kavrel.k\": ";
        case Content::NotObject:
            return "[]";
        case Content::Blank:
            return "  \n\t ";
        case Content::Missing:
        case Content::Unreadable:
            return {};
    }
    return {};
}

class RecoveryTable : public SafePrefsStoreTest,
                      public ::testing::WithParamInterface<RecoveryCase> {};

TEST_P(RecoveryTable, LoadsRecoversAndNotes) {
    const RecoveryCase& c = GetParam();
    if (c.main == Content::Unreadable)
        ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/mem"), mainPath()));
    else if (c.main != Content::Missing)
        writeFile(mainPath(), contentFor(c.main, "main"));
    if (c.bak != Content::Missing) writeFile(mainPath() + ".bak", contentFor(c.bak, "bak"));

    SafePrefsStore store(mainPath());
    const Json all = harness::runTask(store.getAll());

    const auto note = SafePrefsStore::recoveryNote();
    if (c.notePrefix) {
        ASSERT_TRUE(note.has_value());
        EXPECT_TRUE(note->startsWith(QString::fromUtf8(c.notePrefix))) << note->toStdString();
    } else {
        EXPECT_FALSE(note.has_value()) << note->toStdString();
    }
    if (c.expectValue) {
        ASSERT_TRUE(all.contains("kavrel.k"));
        EXPECT_EQ(all["kavrel.k"], c.expectValue);
        // Members without the key prefix are never returned.
        EXPECT_FALSE(all.contains("other"));
    } else {
        EXPECT_TRUE(all.empty());
    }
    EXPECT_EQ(corruptFiles().size(), c.setAside ? 1 : 0);
    // A backup that was used is written back as the main file at once.
    if (c.main != Content::Valid && c.bak == Content::Valid) {
        EXPECT_EQ(readJson(mainPath())["kavrel.k"], "bak");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecoveryTable,
    ::testing::Values(
        RecoveryCase{"valid_main", Content::Valid, Content::Damaged, nullptr, "main", false},
        RecoveryCase{"damaged_main_valid_bak", Content::Damaged, Content::Valid, "main: [json.exception.parse_error", "bak", true},
        RecoveryCase{"array_main_valid_bak", Content::NotObject, Content::Valid, "main: not a JSON object → restored from .bak", "bak", true},
        RecoveryCase{"missing_main_valid_bak", Content::Missing, Content::Valid, "main: missing → restored from .bak", "bak", false},
        RecoveryCase{"blank_main_valid_bak", Content::Blank, Content::Valid, "main: missing → restored from .bak", "bak", false},
        RecoveryCase{"damaged_both", Content::Damaged, Content::Damaged, "main: [json.exception.parse_error", nullptr, true},
        RecoveryCase{"missing_main_damaged_bak", Content::Missing, Content::NotObject, " · bak: not a JSON object", nullptr, false},
        RecoveryCase{"damaged_main_missing_bak", Content::NotObject, Content::Missing, "main: not a JSON object", nullptr, true},
        RecoveryCase{"unreadable_main_valid_bak", Content::Unreadable, Content::Valid, "main: ", "bak", true},
        RecoveryCase{"unreadable_main_missing_bak", Content::Unreadable, Content::Missing, "main: ", nullptr, true},
        RecoveryCase{"nothing", Content::Missing, Content::Missing, nullptr, nullptr, false}),
    [](const ::testing::TestParamInfo<RecoveryCase>& info) { return std::string(info.param.name); });

TEST_F(SafePrefsStoreTest, BothDamagedNoteNamesBothErrors) {
    writeFile(mainPath(), "[]");
    writeFile(mainPath() + ".bak", "{oops");
    SafePrefsStore store(mainPath());
    (void)harness::runTask(store.getAll());
    const QString note = SafePrefsStore::recoveryNote().value_or(QString());
    EXPECT_TRUE(note.startsWith("main: not a JSON object · bak: ")) << note.toStdString();
}

TEST_F(SafePrefsStoreTest, InterruptedWriteKeepsTheLastChangeFromTmp) {
    // The process ended between renaming main to ".bak" and ".tmp" to main.
    writeFile(mainPath() + ".bak", contentFor(Content::Valid, "before"));
    writeFile(mainPath() + ".tmp", contentFor(Content::Valid, "last"));
    SafePrefsStore store(mainPath());
    const Json all = harness::runTask(store.getAll());
    EXPECT_EQ(all["kavrel.k"], "last");
    EXPECT_EQ(SafePrefsStore::recoveryNote().value_or(QString()),
              QString::fromUtf8("main: missing → restored from .tmp"));
    EXPECT_EQ(readJson(mainPath())["kavrel.k"], "last");
}

TEST_F(SafePrefsStoreTest, DamagedTmpFallsBackToBackup) {
    writeFile(mainPath() + ".bak", contentFor(Content::Valid, "before"));
    writeFile(mainPath() + ".tmp", "{\"kavrel.k\": ");
    SafePrefsStore store(mainPath());
    EXPECT_EQ(harness::runTask(store.getAll())["kavrel.k"], "before");
}

TEST_F(SafePrefsStoreTest, TenUnawaitedWritesLandInOrderWithBackupAtTheNinth) {
    auto store = std::make_shared<SafePrefsStore>(mainPath());
    std::vector<QCoro::Task<bool>> jobs;
    for (int i = 1; i <= 10; ++i) {
        jobs.push_back(store->setValue("Int", QString("kavrel.k%1").arg(i), Json(i)));
    }
    for (auto& job : jobs) EXPECT_TRUE(harness::runTask(std::move(job)));

    const Json main = readJson(mainPath());
    for (int i = 1; i <= 10; ++i) EXPECT_EQ(main.value("kavrel.k" + std::to_string(i), 0), i);
    const Json bak = readJson(mainPath() + ".bak");
    EXPECT_TRUE(bak.contains("kavrel.k9"));
    EXPECT_FALSE(bak.contains("kavrel.k10"));
    EXPECT_FALSE(QFile::exists(mainPath() + ".tmp"));
}

// A start writes nothing before its first frame, not even the recovered copy: killed
// before the frame, the next start finds the same backup. Then every held write lands, in
// the order asked.
TEST_F(SafePrefsStoreTest, WritesAskedBeforeTheFirstFrameWaitForItAndLandInOrder) {
    writeFile(mainPath() + ".bak", contentFor(Content::Valid, "before"));
    first_frame::hold();
    struct Release {
        ~Release() { first_frame::release(); }
    } releaseWhateverHappens;
    auto store = std::make_shared<SafePrefsStore>(mainPath());
    EXPECT_EQ(harness::runTask(store->getAll())["kavrel.k"], "before");
    auto first = store->setValue("Int", "kavrel.n", Json(1));
    auto second = store->setValue("Int", "kavrel.n", Json(2));
    EXPECT_FALSE(QFile::exists(mainPath()));
    EXPECT_FALSE(QFile::exists(mainPath() + ".tmp"));
    EXPECT_EQ(readJson(mainPath() + ".bak")["kavrel.k"], "before");

    first_frame::release();
    EXPECT_TRUE(harness::runTask(std::move(first)));
    EXPECT_TRUE(harness::runTask(std::move(second)));
    const Json main = readJson(mainPath());
    EXPECT_EQ(main["kavrel.k"], "before");
    EXPECT_EQ(main["kavrel.n"], 2);
    EXPECT_FALSE(QFile::exists(mainPath() + ".tmp"));
}

TEST_F(SafePrefsStoreTest, FirstWriteCreatesFolderAndNoBackupSecondMakesBackup) {
    const QString nested = supportDir() + "/fresh/install/" + SafePrefsStore::kFileName;
    SafePrefsStore store(nested);
    EXPECT_TRUE(harness::runTask(store.setValue("String", "kavrel.a", Json("1"))));
    EXPECT_TRUE(QFile::exists(nested));
    EXPECT_FALSE(QFile::exists(nested + ".bak"));
    EXPECT_TRUE(harness::runTask(store.setValue("String", "kavrel.b", Json("2"))));
    EXPECT_TRUE(QFile::exists(nested + ".bak"));
}

TEST_F(SafePrefsStoreTest, OrderKeptUnprefixedMembersSurviveAndFormatIsCompact) {
    writeFile(mainPath(), "{\"foreign\":true,\"kavrel.a\":1}");
    SafePrefsStore store(mainPath());
    EXPECT_TRUE(harness::runTask(store.setValue("Int", "kavrel.b", Json(2))));
    EXPECT_TRUE(harness::runTask(store.setValue("Int", "kavrel.a", Json(3))));
    EXPECT_TRUE(harness::runTask(store.remove("kavrel.b")));
    EXPECT_EQ(readFile(mainPath()), QByteArray("{\"foreign\":true,\"kavrel.a\":3}"));
}

TEST_F(SafePrefsStoreTest, FailedWriteIsReportedAndMemoryKeepsTheValue) {
    // A plain file where the folder should be: the folder can never be made.
    writeFile(supportDir() + "/not-a-folder", "x");
    SafePrefsStore store(supportDir() + "/not-a-folder/" + SafePrefsStore::kFileName);
    EXPECT_FALSE(harness::runTask(store.setValue("String", "kavrel.a", Json("x"))));
    EXPECT_EQ(harness::runTask(store.getAll())["kavrel.a"], "x");
}

TEST_F(SafePrefsStoreTest, PrefsReadFromMemoryAndWriteThrough) {
    auto& prefs = Prefs::instance();
    harness::runTask(prefs.load());
    EXPECT_FALSE(prefs.getString("name").has_value());
    EXPECT_TRUE(harness::runTask(prefs.setString("name", QString::fromUtf8("متجر"))));
    EXPECT_TRUE(harness::runTask(prefs.setStringList("list", {"a", "b"})));
    EXPECT_EQ(prefs.getString("name").value(), QString::fromUtf8("متجر"));
    EXPECT_EQ(prefs.getStringList("list").value(), QStringList({"a", "b"}));
    // A wrong type reads as absent rather than as a converted value.
    EXPECT_FALSE(prefs.getBool("name").has_value());

    // A new process sees the same values.
    Prefs::install(std::make_shared<SafePrefsStore>());
    harness::runTask(Prefs::instance().load());
    EXPECT_EQ(Prefs::instance().getString("name").value(), QString::fromUtf8("متجر"));
    EXPECT_TRUE(harness::runTask(Prefs::instance().remove("name")));
    EXPECT_FALSE(Prefs::instance().contains("name"));
}

TEST_F(SafePrefsStoreTest, FilesAreTheUsersOnlyAndTooDeepATextIsDamage) {
    auto& prefs = Prefs::instance();
    harness::runTask(prefs.load());
    ASSERT_TRUE(harness::runTask(prefs.setString("a", "1")));
    ASSERT_TRUE(harness::runTask(prefs.setString("b", "2")));
#ifndef Q_OS_WIN
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
    for (const QString& path : {mainPath(), mainPath() + ".bak"}) {
        SCOPED_TRACE(path.toStdString());
        ASSERT_TRUE(QFile::exists(path));
        EXPECT_EQ(QFile::permissions(path) & others, 0);
    }
#endif

    // Nesting that would overflow the stack when used: the file counts as damaged and the
    // backup is used.
    writeFile(mainPath(), "{\"kavrel.k\":" + QByteArray(100000, '[') + QByteArray(100000, ']') + "}");
    Prefs::install(std::make_shared<SafePrefsStore>());
    harness::runTask(Prefs::instance().load());
    EXPECT_EQ(Prefs::instance().getString("a").value_or(QString()), "1");
    EXPECT_EQ(corruptFiles().size(), 1);
}

// A large file's large values (an earlier version's catalogue) are not decoded at load:
// they read the same as any value, and every write keeps them as they were until removed.
TEST_F(SafePrefsStoreTest, LargeValuesReadAlikeAndSurviveWritesUntilRemoved) {
    std::string big;
    for (int i = 0; big.size() < static_cast<size_t>(SafePrefsStore::kLargeValue) + 1000; ++i)
        big += "{\"name\":\"منتج " + std::to_string(i) + "\",\"tab\":\"a\tb\\\\\x01\"},";
    Json list = Json::array();
    for (int i = 0; i < 30000; ++i) list.push_back(std::to_string(i));
    Json file = Json::object();
    file["foreign"] = true;
    file["kavrel.big"] = big;
    file["kavrel.small"] = "s";
    file["kavrel.list"] = list;
    writeFile(mainPath(), QByteArray::fromStdString(file.dump()));

    Prefs::install(std::make_shared<SafePrefsStore>());
    auto& prefs = Prefs::instance();
    harness::runTask(prefs.load());
    EXPECT_TRUE(prefs.contains("big"));
    EXPECT_EQ(harness::runTask(prefs.getLargeString("big")).value_or(QString()), QString::fromStdString(big));
    EXPECT_EQ(prefs.getString("big").value_or(QString()), QString::fromStdString(big));
    EXPECT_EQ(prefs.getStringList("list").value_or(QStringList()).size(), 30000);
    EXPECT_EQ(prefs.getString("small").value_or(QString()), "s");

    ASSERT_TRUE(harness::runTask(prefs.setString("small", "t")));
    Json written = readJson(mainPath());
    EXPECT_EQ(written["kavrel.big"], big);
    EXPECT_EQ(written["kavrel.list"], list);
    EXPECT_EQ(written["kavrel.small"], "t");
    EXPECT_EQ(written["foreign"], true);

    // A write of the key itself replaces the kept text.
    ASSERT_TRUE(harness::runTask(prefs.setString("list", "short")));
    EXPECT_EQ(readJson(mainPath())["kavrel.list"], "short");

    ASSERT_TRUE(harness::runTask(prefs.removeMany({"big", "small"})));
    EXPECT_FALSE(prefs.contains("big"));
    EXPECT_FALSE(harness::runTask(prefs.getLargeString("big")).has_value());
    written = readJson(mainPath());
    EXPECT_FALSE(written.contains("kavrel.big"));
    EXPECT_FALSE(written.contains("kavrel.small"));
    EXPECT_EQ(written["kavrel.list"], "short");
}

// A file of megabytes is read whole in one piece of memory; the large text kept from it is
// written back from there at every change until it is removed.
TEST_F(SafePrefsStoreTest, AFileOfMegabytesKeepsItsLargeTextThroughWritesUntilRemoved) {
    std::string big;
    for (int i = 0; big.size() < 5u * 1024 * 1024; ++i) big += "{\"sku\":\"SKU-" + std::to_string(i) + "\",\"name\":\"منتج\"},";
    Json file = Json::object();
    file["kavrel.big"] = big;
    file["kavrel.small"] = "s";
    writeFile(mainPath(), QByteArray::fromStdString(file.dump()));

    auto store = std::make_shared<SafePrefsStore>();
    Prefs::install(store);
    auto& prefs = Prefs::instance();
    harness::runTask(prefs.load());
    EXPECT_EQ(store->largeKeys(), std::vector<std::string>{"kavrel.big"});
    EXPECT_EQ(prefs.getString("small").value_or(QString()), "s");
    ASSERT_TRUE(harness::runTask(prefs.setString("small", "t")));
    ASSERT_TRUE(harness::runTask(prefs.setString("other", "u")));
    const Json written = readJson(mainPath());
    EXPECT_EQ(written["kavrel.big"], big);
    EXPECT_EQ(written["kavrel.small"], "t");
    ASSERT_TRUE(harness::runTask(prefs.remove("big")));
    EXPECT_FALSE(readJson(mainPath()).contains("kavrel.big"));
    EXPECT_EQ(prefs.getString("other").value_or(QString()), "u");
}

// A write interrupted before its last rename left the newest state only in ".tmp", and that
// state is megabytes large: it is taken from there and written back whole, and so at every
// later write, although the next writes go through a ".tmp" of the same name.
TEST_F(SafePrefsStoreTest, ALargeStateFoundOnlyInTmpIsWrittenBackWhole) {
    std::string big;
    for (int i = 0; big.size() < 3u * 1024 * 1024; ++i) big += "{\"sku\":\"SKU-" + std::to_string(i) + "\",\"name\":\"منتج\"},";
    Json newest = Json::object();
    newest["kavrel.big"] = big;
    newest["kavrel.k"] = "last";
    writeFile(mainPath() + ".bak", contentFor(Content::Valid, "before"));
    writeFile(mainPath() + ".tmp", QByteArray::fromStdString(newest.dump()));

    auto store = std::make_shared<SafePrefsStore>();
    Prefs::install(store);
    auto& prefs = Prefs::instance();
    harness::runTask(prefs.load());
    EXPECT_EQ(store->largeKeys(), std::vector<std::string>{"kavrel.big"});
    EXPECT_EQ(readJson(mainPath())["kavrel.big"], big);
    for (const char* value : {"t", "u"}) {
        ASSERT_TRUE(harness::runTask(prefs.setString("k", value)));
        const Json written = readJson(mainPath());
        EXPECT_EQ(written["kavrel.big"], big);
        EXPECT_EQ(written["kavrel.k"], value);
    }
    EXPECT_EQ(harness::runTask(prefs.getLargeString("big")).value_or(QString()), QString::fromStdString(big));
}

// A large file that the full parser would refuse is damaged all the same: the backup is used.
TEST_F(SafePrefsStoreTest, ALargeFileWithAFaultInsideALargeValueIsDamage) {
    // The fault at every place in a block of sixteen characters (the reader looks at sixteen at
    // a time), in a file read whole; in a file of megabytes, read where it lies on the disk, at a
    // few places.
    for (const qsizetype base : {SafePrefsStore::kLargeValue, qsizetype{1536 * 1024}})
    for (int extra = 0; extra < 17; extra += base == SafePrefsStore::kLargeValue ? 1 : 5) {
        SCOPED_TRACE(base + extra);
        const QByteArray filler(static_cast<int>(base) + extra, 'x');
        const QByteArray cases[] = {
            "{\"kavrel.big\":\"" + filler + "\\q\"}",           // an escape JSON lacks
            "{\"kavrel.big\":\"" + filler + "\\u00g1\"}",       // a code escape with a letter past f
            "{\"kavrel.big\":\"" + filler + "\\u00",              // cut off inside a code escape
            "{\"kavrel.big\":\"" + filler + "\n\"}",              // a raw line break in a text
            "{\"kavrel.big\":\"" + filler + "\"} trailing",        // text after the object
            "{\"kavrel.big\":\"" + filler + "\",\"kavrel.k\":tru}",  // a damaged small value
            "{\"kavrel.big\":\"" + filler,                          // cut off
        };
        for (const QByteArray& content : cases) {
            SCOPED_TRACE(content.right(20).toStdString());
            writeFile(mainPath() + ".bak", "{\"kavrel.a\":\"1\"}");
            writeFile(mainPath(), content);
            Prefs::install(std::make_shared<SafePrefsStore>());
            harness::runTask(Prefs::instance().load());
            EXPECT_EQ(Prefs::instance().getString("a").value_or(QString()), "1");
            EXPECT_FALSE(Prefs::instance().contains("big"));
            for (const QString& name : corruptFiles()) QFile::remove(supportPath(name));
        }
    }
}

// Texts dense with escapes, cut at every place of the reader's blocks: the reader of large
// files finds the same end of a value and the same faults as the full parser.
TEST_F(SafePrefsStoreTest, ALargeValueDenseWithEscapesReadsAsTheFullParserReadsIt) {
    const char* const pieces[] = {"a", "\\\\", "\\\"", "\\n", "\\u00e9", "\\/", "ب", "\\\\\\\""};
    const char* const faults[] = {"\\q", "\\u0g00", "\x01", "\\\x01", "\\u12", "\"x"};
    std::mt19937 random(20261216);
    int loaded = 0, damaged = 0;
    for (int round = 0; round < 96; ++round) {
        std::string text;
        const int count = 20 + static_cast<int>(random() % 60);
        for (int k = 0; k < count; ++k) text += pieces[random() % std::size(pieces)];
        if (round % 3 == 0) text.insert(random() % (text.size() + 1), faults[random() % std::size(faults)]);
        const QByteArray filler(static_cast<int>(SafePrefsStore::kLargeValue) + static_cast<int>(random() % 64), 'x');
        const QByteArray content = "{\"kavrel.big\":\"" + filler + QByteArray::fromStdString(text) + "\",\"kavrel.k\":1}";
        SCOPED_TRACE(text);
        const std::optional<Json> expected = json::tryParse(std::string_view(content.constData(), content.size()));

        writeFile(mainPath(), content);
        auto store = std::make_shared<SafePrefsStore>();
        Prefs::install(store);
        auto& prefs = Prefs::instance();
        harness::runTask(prefs.load());
        if (expected && expected->is_object()) {
            ++loaded;
            EXPECT_TRUE(corruptFiles().isEmpty());
            // Read by the large files' reader, not left to the full parser.
            EXPECT_EQ(store->largeKeys(), std::vector<std::string>{"kavrel.big"});
            EXPECT_EQ(prefs.getInt("k").value_or(0), 1);
            EXPECT_EQ(harness::runTask(prefs.getLargeString("big")).value_or(QString()),
                      QString::fromStdString((*expected)["kavrel.big"].get<std::string>()));
        } else {
            ++damaged;
            // Put aside as damaged; with no backup the preferences start empty.
            EXPECT_EQ(corruptFiles().size(), 1);
            EXPECT_FALSE(prefs.contains("big"));
            EXPECT_FALSE(prefs.contains("k"));
        }
        for (const QString& name : corruptFiles()) QFile::remove(supportPath(name));
        QFile::remove(mainPath());
    }
    // Both kinds were met.
    EXPECT_GT(loaded, 20);
    EXPECT_GT(damaged, 20);
}

}  // namespace
