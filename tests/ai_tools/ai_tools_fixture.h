#pragma once

// The AI tools' screens against the seeded fake store, on a clock the test moves: polls wait
// on it, so four-second ticks and the 150-second limit pass without real time passing.

#include <QCoroTimer>
#include <QDateTime>
#include <QFile>
#include <QImage>
#include <chrono>
#include <memory>

#include "core/clock.h"
#include "fakestore/seeded_catalog_rows.h"
#include "fakestore/seeded_state.h"
#include "screens/ai_tools/ai_tools_parts.h"
#include "services/ai_clock.h"
#include "support/screen_test.h"

namespace ai_tools_test {

using namespace std::chrono_literals;
using screen_test::u;

// "Now" for the app and the waits between polls. Manual: a wait ends once advance() has moved
// the time past it. Running on its own: every wait moves the time on by itself at once.
struct TestClock {
    QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC);
    bool runsOnItsOwn = false;
    int waits = 0;

    void install() {
        app_clock::setNowForTest([this] { return now; });
        ai_clock::setSleeperForTest([this](std::chrono::milliseconds wait) { return sleep(wait); });
    }
    static void uninstall() {
        app_clock::setNowForTest({});
        ai_clock::setSleeperForTest({});
    }
    void advance(std::chrono::milliseconds by) { now = now.addMSecs(by.count()); }
    qint64 secondsSince(const QDateTime& start) const { return start.secsTo(now); }

    // A poll may still be waiting when its test ends: it then ends without touching the clock.
    QCoro::Task<> sleep(std::chrono::milliseconds wait) {
        const std::shared_ptr<bool> alive = alive_;
        ++waits;
        if (runsOnItsOwn) {
            now = now.addMSecs(wait.count());
            co_await QCoro::sleepFor(1ms);
            co_return;
        }
        const QDateTime until = now.addMSecs(wait.count());
        while (true) {
            if (!*alive || !(now < until)) co_return;
            co_await QCoro::sleepFor(5ms);
        }
    }
    TestClock() = default;
    TestClock(const TestClock&) = delete;
    TestClock& operator=(const TestClock&) = delete;
    ~TestClock() { *alive_ = false; }

private:
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

public:
};

class AiToolsTest : public screen_test::ScreenTest {
protected:
    void SetUp() override {
        screen_test::ScreenTest::SetUp();
        clock.install();
    }
    void TearDown() override {
        screen_test::ScreenTest::TearDown();
        TestClock::uninstall();
    }

    // A small picture file the uploads can read.
    QString pictureFile(const QString& name) {
        const QString path = supportPath(name);
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(0xff336699);
        image.save(path, "PNG");
        return path;
    }

    // A seeded product with pictures: its id, picture ids and addresses.
    struct Pictured {
        QString id;
        QStringList imageIds, imageUrls;
    };
    Pictured picturedProduct() {
        auto st = store->state();
        std::lock_guard lock(st->mu);
        const int storeId = st->findStore("demo")->id;
        fakestore::CatalogRows rows = fakestore::catalogRows(*st, storeId);
        for (const fakestore::Json& p : *rows.products) {
            const fakestore::Json& images = fakestore::member(p, "images");
            if (!images.is_array() || images.empty()) continue;
            Pictured out;
            out.id = QString::fromStdString(fakestore::textOf(p["id"]));
            for (const fakestore::Json& img : images) {
                out.imageIds << QString::fromStdString(fakestore::textOf(img["id"]));
                out.imageUrls << QString::fromStdString(fakestore::textOf(img["url"]));
            }
            return out;
        }
        return {};
    }

    QString labelText(const char* name) {
        auto* l = shown<QLabel>(name);
        return l ? l->text() : QString();
    }

    TestClock clock;
};

}  // namespace ai_tools_test
