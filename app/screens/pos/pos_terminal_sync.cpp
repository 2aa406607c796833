#include "screens/pos/pos_terminal.h"

#include <QCoroTimer>
#include <chrono>

#include "core/async.h"
#include "core/attempt.h"
#include "core/formatters.h"
#include "kit/controls.h"
#include "screens/pos/product_grid.h"
#include "services/offline_store.h"
#include "services/pos_service.h"
#include "services/service_common.h"
#include "services/sync_service.h"
#include "ui/snack.h"

namespace {

// Said once after damaged data files were set aside, or after queued operations were found
// missing: what was carried over and what was not. A loss is never said as "all recovered".
// "N عملية معلّقة" in the case the sentence needs: the subject of "استُعيدت" or the object of
// "استعادة" / "على"; one and two take their own forms.
QString pendingOps(int64_t n, bool subject) {
    return Fmt::count(n, QStringLiteral("عملية معلّقة واحدة"),
                      subject ? QStringLiteral("عمليتان معلّقتان") : QStringLiteral("عمليتين معلّقتين"),
                      QStringLiteral("عمليات معلّقة"), QStringLiteral("عملية معلّقة"));
}

// The count lost as the sentence says it: "ما لا يقل عن N" when only a floor is known.
QString lostOps(const OfflineStore::Recovery& r) {
    return (r.atLeast ? QStringLiteral("ما لا يقل عن ") : QString()) + pendingOps(r.lost, false);
}

QCoro::Task<> tellRecovery() {
    const auto recovery = co_await OfflineStore::takeRecovery();
    if (!recovery) co_return;
    if (!recovery->setAside) {
        if (recovery->lost > 0)
            common::showErrorSnack(QStringLiteral("لم يُعثر على ") + lostOps(*recovery) +
                                   QStringLiteral(" كانت محفوظة على الجهاز ولم تصل إلى الخادم — "
                                                  "ربما فُقدت بتلف ملف بيانات نقطة البيع."));
        co_return;
    }
    if (recovery->lost > 0 && recovery->kept == 0) {
        common::showErrorSnack(QStringLiteral("تضرّر ملف بيانات نقطة البيع على الجهاز فنُقل جانباً، وتعذّرت استعادة ") +
                               lostOps(*recovery) + QStringLiteral(" لم تصل إلى الخادم."));
        co_return;
    }
    if (recovery->lost > 0) {
        common::showErrorSnack(QStringLiteral("تضرّر ملف بيانات نقطة البيع على الجهاز فنُقل جانباً: استُعيدت ") +
                               pendingOps(recovery->kept, true) + QStringLiteral("، وتعذّرت استعادة ") +
                               lostOps(*recovery) + QStringLiteral(" لم تصل إلى الخادم."));
        co_return;
    }
    if (recovery->kept == 0) {
        common::showAppSnack(QStringLiteral("تضرّر ملف بيانات نقطة البيع على الجهاز فنُقل جانباً، ولم يُعثر فيه على عمليات معلّقة."));
        co_return;
    }
    // Whether any was lost is not known: what came back is said, never "all".
    if (recovery->atLeast) {
        common::showAppSnack(QStringLiteral("تضرّر ملف بيانات نقطة البيع على الجهاز فنُقل جانباً: استُعيدت ") +
                             pendingOps(recovery->kept, true) + QStringLiteral("."));
        co_return;
    }
    common::showAppSnack(QStringLiteral("تضرّر ملف بيانات نقطة البيع على الجهاز فنُقل جانباً، واستُعيدت كل العمليات المعلّقة (") +
                         Fmt::number(recovery->kept) + QStringLiteral(")."));
}

}  // namespace

// ------------------------------------------------------------------ start-up and sync

QCoro::Task<> PosScreen::Terminal::loadSession(bool silent) {
    QPointer<Terminal> self(this);
    if (!silent) {
        loading_ = true;
        error_.reset();
        render();
    }
    auto task = PosService::currentSessionSmart();
    auto call = async::attempt(std::move(task));
    auto answer = co_await std::move(call);
    if (!self) co_return;
    if (!answer) {
        if (silent) co_return;
        error_ = answer.error();
        loading_ = false;
        render();
        co_return;
    }
    if (!main_) {
        // The terminal is made in a turn of its own while the skeleton still shows, and shown
        // in the next: made, styled, laid out and painted in one turn, it held the window
        // for longer than a frame.
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        if (!self) co_return;
        buildMain();
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        if (!self) co_return;
    }
    session_ = answer->session;
    offline_ = answer->offline;
    loading_ = false;
    render();
    focusSearch();
    auto pendingTask = refreshPending();
    co_await std::move(pendingTask);
    if (!self) co_return;
    async::spawn(tellRecovery());
    async::spawn(loadFx());
    async::spawn(loadCatalog());
    if (!answer->offline) {
        async::spawn(refreshCatalogSilent());
        if (pending_ > 0) async::spawn(autoSync(false));
    }
}

QCoro::Task<> PosScreen::Terminal::refreshPending() {
    QPointer<Terminal> self(this);
    auto task = OfflineStore::pendingCount();
    auto call = async::attempt(std::move(task));
    auto count = co_await std::move(call);
    if (!self) co_return;
    if (!count) {
        // The queue could not be read: the cashier hears it, rather than seeing 0 pending.
        common::showErrorSnack(count.error());
        co_return;
    }
    pending_ = *count;
    render();
}

QCoro::Task<> PosScreen::Terminal::loadCatalog() {
    QPointer<Terminal> self(this);
    const int seq = ++catalogSeq_;
    auto task = OfflineStore::catalog();
    auto call = async::attempt(std::move(task));
    auto rows = co_await std::move(call);
    if (!self || seq != catalogSeq_) co_return;
    catalogRead_ = true;
    if (!rows) {
        renderProducts();
        co_return;
    }
    Products old = std::exchange(catalog_, std::make_shared<const std::vector<PosProduct>>(std::move(*rows)));
    renderProducts();
    releaseProducts(std::move(old));
}

QCoro::Task<> PosScreen::Terminal::lowerSoldStock(std::vector<std::pair<QString, int64_t>> changes) {
    QPointer<Terminal> self(this);
    auto task = OfflineStore::adjustCachedStockMany(std::move(changes));
    auto call = async::attempt(std::move(task));
    const auto lowered = co_await std::move(call);
    if (!self) co_return;
    // The sale is the store's already; a snapshot that could not follow it is said, and the
    // next refresh brings the store's figures anyway.
    if (!lowered) common::showErrorSnack(lowered.error());
    auto reload = loadCatalog();
    co_await std::move(reload);
}

QCoro::Task<> PosScreen::Terminal::refreshCatalogSilent() {
    QPointer<Terminal> self(this);
    if (refreshingCatalog_) {
        // The download under way may have been answered before the latest sale.
        catalogAgain_ = true;
        co_return;
    }
    refreshingCatalog_ = true;
    do {
        catalogAgain_ = false;
        auto task = PosService::refreshCatalog();
        auto call = async::attempt(std::move(task));
        const auto refreshed = co_await std::move(call);  // a failed refresh keeps the last snapshot
        if (!self) co_return;
        // A download that could not be stored on the device is said; a network failure is not.
        if (!refreshed && refreshed.failure().as<LocalDataError>()) common::showErrorSnack(refreshed.error());
        catalogKept_ = !refreshed;
        showBands();
    } while (catalogAgain_);
    refreshingCatalog_ = false;
    auto reload = loadCatalog();
    co_await std::move(reload);
}

QCoro::Task<> PosScreen::Terminal::loadFx() {
    QPointer<Terminal> self(this);
    auto task = PosService::currencySmart();
    auto call = async::attempt(std::move(task));
    auto config = co_await std::move(call);
    if (!self) co_return;
    fx_ = config ? *config : std::nullopt;
    if (!twoCurrencies())
        showAlt_ = false;
    else if (fx_->saleCurrency && *fx_->saleCurrency == fx_->alt)
        showAlt_ = true;
    renderHeader();
    renderCart();
    if (grid_) grid_->setDisplay(display());
}

QCoro::Task<> PosScreen::Terminal::syncFrom(QPointer<Terminal> t) {
    if (!t) co_return;
    auto run = t->autoSync(true);
    co_await std::move(run);
}

QCoro::Task<> PosScreen::Terminal::autoSync(bool manual) {
    QPointer<Terminal> self(this);
    const bool wasLocal = session_ && session_->id == PosService::kOfflineSession;
    auto task = SyncService::syncPending();
    auto call = async::attempt(std::move(task));
    auto outcome = co_await std::move(call);
    if (!self) co_return;
    if (!outcome) {
        if (manual) common::showErrorSnack(outcome.error());
        co_return;
    }
    auto pendingTask = refreshPending();
    co_await std::move(pendingTask);
    if (!self) co_return;
    if (outcome->synced > 0) {
        offline_ = false;
        // The server has counted the replayed sales: its stock figures are the ones to show.
        async::spawn(refreshCatalogSilent());
        common::showAppSnack(QStringLiteral("تمت مزامنة ") + pos_terminal::operations(outcome->synced, false) +
                             QStringLiteral(" مع السيرفر"));
        if (wasLocal) {
            auto cachedTask = OfflineStore::cachedSessionRaw();
            auto cachedCall = async::attempt(std::move(cachedTask));
            auto cached = co_await std::move(cachedCall);
            if (!self) co_return;
            if (cached && *cached)
                session_ = PosSessionInfo::fromJson(**cached);
            else if (cached)
                session_.reset();
        }
    } else if (manual && outcome->pending > 0 && outcome->rejected == 0) {
        common::showErrorSnack(QStringLiteral("لا يوجد اتصال بعد — سنحاول تلقائيًا"));
    }
    if (manual && outcome->rejected > 0)
        common::showErrorSnack(QStringLiteral("رفض السيرفر ") + Fmt::number(outcome->rejected) +
                               QStringLiteral(" — راجعها من «بانتظار المزامنة»"));
    render();
}

void PosScreen::Terminal::onSyncTick() {
    if (pending_ > 0)
        async::spawn(autoSync(false));
    else if (offline_ && !loading_)
        async::spawn(loadSession(true));
}
