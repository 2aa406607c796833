// pos_seller: records offline sales in a loop, as the counter does without a network, and
// prints "recorded <client reference>" after each sale it was told is kept; every 20 sales
// it replaces the catalogue with the rows it holds, as a download would. The crash test
// kills it at random moments and checks that every printed sale survived.
// With "--checkpoint" the write-ahead log is folded into the main file after every sale, so
// the kill lands in the middle of checkpoints too.
// With "--migrate" it only opens the offline store, which moves what an earlier version
// left in the preferences into the database, prints "migrated <count>" and ends.
// With "--open <step>" it opens the offline store, which salvages damaged files; on reaching
// that step of the salvage it prints "at <step>" and waits to be killed. Reached no more, it
// prints "opened <count>" and ends.
//
// usage: pos_seller <application-support folder> <origin where nothing listens>
//                   [--migrate | --checkpoint | --open <step>]

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "core/api_client.h"
#include "core/async.h"
#include "services/offline_store.h"
#include "core/paths.h"
#include "core/prefs.h"
#include "core/safe_prefs_store.h"
#include "services/pos_service.h"

namespace {

QCoro::Task<> sellForever() {
    auto& prefs = Prefs::instance();
    co_await prefs.load();
    auto snapshot = co_await OfflineStore::catalogSnapshot();
    if (snapshot->rows.empty()) {
        std::vector<Json> rows;
        for (int i = 1; i <= 200; ++i) {
            const std::string number = std::to_string(i);
            rows.push_back(Json{{"variant_id", "v" + number}, {"product_name", "منتج " + number},
                                {"price", 100}, {"stock_quantity", 1000}});
        }
        co_await OfflineStore::saveCatalog(std::move(rows));
        snapshot = co_await OfflineStore::catalogSnapshot();
    }
    for (int n = 0;; ++n) {
        if (n % 20 == 19) {
            // A catalogue replaced whole, with the stock as it stands now.
            co_await OfflineStore::saveCatalog(co_await OfflineStore::catalogRaw());
        }
        std::vector<PosSaleLine> lines;
        lines.push_back(PosSaleLine{snapshot->products[static_cast<size_t>(n % 200)], 1 + n % 3});
        const double total = 100.0 * static_cast<double>(lines[0].quantity);
        // Named first: GCC frees a temporary argument of a coroutine awaited in place twice.
        PosSale sale{.lines = std::move(lines), .method = QStringLiteral("cash"), .sessionId = QStringLiteral("@offline"),
                     .discount = 0, .paid = total, .subtotal = total, .tax = 0, .total = total};
        auto selling = PosService::sellSmart(std::move(sale));
        auto result = co_await std::move(selling);
        if (!result.offline) {
            std::fprintf(stderr, "unexpected online sale\n");
            QCoreApplication::exit(3);
            co_return;
        }
        std::printf("recorded %s\n", result.receipt.id.toUtf8().constData());
        std::fflush(stdout);
    }
}

const char* stopAt = nullptr;

void stopAtStep(const char* step) {
    if (std::strcmp(step, stopAt) != 0) return;
    std::printf("at %s\n", step);
    std::fflush(stdout);
    for (;;) ::pause();
}

QCoro::Task<> openOnly() {
    co_await Prefs::instance().load();
    const int pending = co_await OfflineStore::pendingCount();
    std::printf("opened %d\n", pending);
    std::fflush(stdout);
    QCoreApplication::exit(0);
}

QCoro::Task<> migrateOnly() {
    co_await Prefs::instance().load();
    const int pending = co_await OfflineStore::pendingCount();
    std::printf("migrated %d\n", pending);
    std::fflush(stdout);
    QCoreApplication::exit(0);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const bool migrate = argc == 4 && std::string(argv[3]) == "--migrate";
    const bool checkpoint = argc == 4 && std::string(argv[3]) == "--checkpoint";
    const bool open = argc == 5 && std::string(argv[3]) == "--open";
    if (argc != 3 && !migrate && !checkpoint && !open) {
        std::fprintf(stderr, "usage: pos_seller <support folder> <closed origin> [--migrate | --checkpoint | --open <step>]\n");
        return 2;
    }
    if (open) {
        stopAt = argv[4];
        OfflineStore::setSalvageHookForTest(&stopAtStep);
    }
    if (checkpoint) OfflineStore::setCheckpointDelay(0);
    paths::setAppSupportDir(QString::fromLocal8Bit(argv[1]));
    qputenv("KAVREL_API_ORIGIN", argv[2]);
    Prefs::install(std::make_shared<SafePrefsStore>());
    ApiClient::token = QStringLiteral("offline-token");
    ApiClient::subdomain = QStringLiteral("demo");
    async::setUncaughtHandler([](const QString& error, const QString&) {
        std::fprintf(stderr, "failed: %s\n", error.toUtf8().constData());
        QCoreApplication::exit(1);
    });
    QTimer::singleShot(0, [migrate, open] { async::spawn(migrate ? migrateOnly() : open ? openOnly() : sellForever()); });
    return app.exec();
}
