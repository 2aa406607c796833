/*
 * Wraps a DesktopShell and pushes the whole signed-in frame into it from one private State: the
 * destinations, the current and visited tabs, the notification banner and the tour overlay. Every
 * change goes through rebuildNow, which reads navItems afresh, reconciles the tab indices by label
 * and hands everything to DesktopShell::setState. The constructor wires the sources of change: the
 * tutorial tick, the features tick, tab selection, and two coroutines. One restores the remembered
 * tab. The other refreshes the session and then runs the start-up checks. The tab memory is a
 * label plus a timestamp in Prefs, saved when the app is hidden, the window is minimised or the
 * window is closed.
 */
#include "screens/shell/shell_screen.h"

#include <QCoroTimer>
#include <QDebug>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindowStateChangeEvent>
#include <set>

#include "core/api_client.h"
#include "core/api_client_notifier.h"
#include "core/async.h"
#include "core/attempt.h"
#include "core/clock.h"
#include "core/prefs.h"
#include "platform/platform.h"
#include "screens/common/setup_assistant.h"
#include "screens/screen_registry.h"
#include "screens/shell/announcements.h"
#include "screens/shell/coach_overlay.h"
#include "screens/shell/desktop_shell.h"
#include "screens/shell/notif_permission.h"
#include "screens/shell/shell_rules.h"
#include "screens/common/start_prompts.h"
#include "services/addons_service.h"
#include "services/auth_service.h"
#include "ui/back_handlers.h"
#include "kit/controls.h"
#include "ui/theme.h"
#include "widgets/card_frame.h"

namespace {

// The label is stored rather than the index, so restoreTab finds the page with indexOf even after
// the destination list was reordered or shortened.
const QString kLastTab = QStringLiteral("shell_last_tab");
const QString kLastTabAt = QStringLiteral("shell_last_tab_at");

// The label and the time are taken by value, so the coroutine frame holds its own copies after the
// caller has returned.
QCoro::Task<> rememberTab(QString label, qint64 at) {
    auto& prefs = Prefs::instance();
    co_await prefs.load();
    // One write: a window closing ends the program before a second one would start.
    std::vector<Prefs::Entry> entries{Prefs::Entry::string(kLastTab, label),
                                      Prefs::Entry{kLastTabAt, Json(static_cast<int64_t>(at))}};
    (void)co_await prefs.setEntries(std::move(entries));
}
// Written true by finishTour once the tour ends.
const QString kTutorialDone = QStringLiteral("tutorial_done_v1");


// The strip that asks to switch notifications on (never shown where they are always on).
QWidget* notifBanner(std::function<void()> enable) {
    // Built anew on every rebuildNow while bannerShown holds. The strip is the context object of
    // the click connection, so the enable callback is disconnected once the strip is destroyed.
    auto* strip = new CardFrame;
    strip->setObjectName(QStringLiteral("notifBanner"));
    strip->setFill(AppTheme::tileBg(AppTheme::warning));
    strip->setBorderless();
    strip->setRadius(0);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(AppTheme::space::gutter, AppTheme::space::xs, AppTheme::space::sm, AppTheme::space::xs);
    QLabel* icon = kit::icon(QStringLiteral("alert"), AppTheme::size::iconSm, AppTheme::warning);
    QLabel* text = kit::label(QStringLiteral("الإشعارات مغلقة — قد تفوتك طلبات."), kit::TextRole::MetaStrong);
    auto* button = new QPushButton(QStringLiteral("فعّل"));
    button->setObjectName(QStringLiteral("notifBannerEnable"));
    button->setFlat(true);
    button->setMinimumSize(56, 44);
    button->setFont(AppTheme::font(kit::TextRole::MetaHeavy));
    QObject::connect(button, &QPushButton::clicked, strip, std::move(enable));
    row->addWidget(icon);
    row->addWidget(text, 1);
    row->addWidget(button);
    return strip;
}

}  // namespace

// current indexes labels. visited holds the indices handed to setState and starts at {0} because
// the first destination is shown first. touring, stops and tourIndex drive the overlay, and
// tourOverlay nulls itself when the overlay is deleted. checksRun makes the start-up checks run
// once. bannerShown decides the notification strip. watchedWindow is the top-level window whose
// events are filtered.
struct ShellScreen::State {
    DesktopShell* shell = nullptr;
    int current = 0;
    std::set<int> visited{0};
    QStringList labels;
    bool touring = false;
    std::vector<CoachStop> stops;
    int tourIndex = 0;
    QPointer<QWidget> tourOverlay;
    bool checksRun = false;
    bool checksDone = false;
    bool bannerShown = false;
    QPointer<QWidget> watchedWindow;
};

ShellScreen::ShellScreen(QWidget* parent) : QWidget(parent), d(std::make_unique<State>()) {
    setObjectName(QStringLiteral("shellScreen"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    d->shell = new DesktopShell;
    col->addWidget(d->shell);
    // The navigator focuses the page it shows: the keyboard goes on to the frame, so its
    // shortcuts (Ctrl+K, Ctrl+1..9, F5) work right after sign-in without a click.
    setFocusProxy(d->shell);
    // Every callback and coroutine below captures this guarded pointer and checks it after each
    // await, because they can resume after the screen is gone.
    QPointer<ShellScreen> self(this);

    auto rebuild = [self] {
        if (self) self->rebuildNow();
    };
    // A tab choice records the index, marks it visited and rebuilds at once.
    d->shell->onSelect = [self](int index) {
        if (!self) return;
        self->d->current = index;
        self->d->visited.insert(index);
        self->rebuildNow();
    };

    // 1. The tour starts when asked to.
    connect(&services::startTutorialTick(), &services::ChangeCounter::changed, this, [this] { startTour(); });
    // 2. The remembered tab, without waiting.
    async::run([self]() -> QCoro::Task<> {
        if (self) co_await self->restoreTab();
    });
    // 3. Hiding the application saves the tab memory.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [self](Qt::ApplicationState state) {
        if (self && (state == Qt::ApplicationHidden || state == Qt::ApplicationSuspended))
            async::spawn(self->saveTab());
    });
    // 4. Add-ons and rights decide the destinations.
    connect(&ApiClient::notifier(), &ApiClientNotifier::featuresTickChanged, this, rebuild);
    // 5.
    async::spawn(AddonsService::refresh());
    // 6.
    async::run([self]() -> QCoro::Task<> {
        // The home page's own prompts wait until the start-up checks have shown theirs.
        const start_prompts::Turn turn;
        // attempt turns a failed refresh into a value instead of a thrown error. A success
        // rebuilds, because the session decides the destinations. A failure is only logged, and
        // the start-up checks still run.
        auto call = AuthService::refreshMe();
        auto refreshing = async::attempt(std::move(call));
        const auto refreshed = co_await std::move(refreshing);
        if (refreshed && self) self->rebuildNow();
        if (!refreshed)
            qDebug().noquote() << QStringLiteral("ShellScreen.refreshMe failed: ") + refreshed.failure().detail +
                                      QStringLiteral("\n");
        // The awaits above may outlive the screen, and the checks need it.
        if (!self) co_return;
        auto checks = self->runStartupChecks();
        co_await std::move(checks);
    });
    // The first build is synchronous, so the frame has destinations before any of the async work
    // above answers.
    rebuildNow();
}

ShellScreen::~ShellScreen() = default;

DesktopShell* ShellScreen::desktopShell() const { return d->shell; }
int ShellScreen::currentIndex() const { return d->current; }
bool ShellScreen::startupChecksDone() const { return d->checksDone; }

// Keeps the current tab and the visited set attached to labels when the list changes. With old
// [A,B,C], current 2 and visited {0,2}, new [A,C] gives current 1 (C) and visited {0,1}. If the
// current label vanished, current falls back to 0.
void ShellScreen::reconcileTabs(const QStringList& labels) {
    // The first call (labels empty) or an unchanged list just adopts the labels and leaves the
    // indices alone.
    if (d->labels.isEmpty() || d->labels == labels) {
        d->labels = labels;
        return;
    }
    const QString currentLabel = d->current >= 0 && d->current < d->labels.size() ? d->labels[d->current] : QString();
    QStringList visitedLabels;
    for (int i : d->visited) {
        if (i >= 0 && i < d->labels.size()) visitedLabels << d->labels[i];
    }
    d->labels = labels;
    const int at = currentLabel.isEmpty() ? -1 : labels.indexOf(currentLabel);
    d->current = at < 0 ? 0 : at;
    d->visited.clear();
    for (int i = 0; i < labels.size(); ++i) {
        if (visitedLabels.contains(labels[i])) d->visited.insert(i);
    }
    // The current tab always counts as visited, even when it has just fallen back to 0.
    d->visited.insert(d->current);
}

void ShellScreen::rebuildNow() {
    std::vector<shell::NavItem> items = shell::navItems();
    QStringList labels;
    for (const auto& item : items) labels << item.label;
    reconcileTabs(labels);
    // Keeps the shown index inside the list; for example, current 5 with four items shows index 3.
    const int clamped = qBound(0, d->current, static_cast<int>(items.size()) - 1);
    std::vector<QWidget*> banners;
    // The enable button asks for permission. Only a grant clears bannerShown, and a refusal
    // rebuilds with the strip still there.
    if (d->bannerShown) {
        QPointer<ShellScreen> self(this);
        banners.push_back(notifBanner([self] {
            async::run([self]() -> QCoro::Task<> {
                const bool granted = co_await NotifPermission::request();
                if (!self) co_return;
                self->d->bannerShown = !granted;
                self->rebuildNow();
            });
        }));
    }
    d->shell->setState(std::move(items), clamped, d->visited, banners);

    // The overlay is replaced on every rebuild so that it shows the current tourIndex. deleteLater
    // is used because rebuildNow can be reached from the overlay's own next or finish callbacks.
    if (d->tourOverlay) d->tourOverlay->deleteLater();
    if (d->touring && !d->stops.empty()) {
        const int i = qBound(0, d->tourIndex, static_cast<int>(d->stops.size()) - 1);
        QPointer<ShellScreen> self(this);
        auto* overlay = new CoachOverlay(
            d->stops, i,
            [self] {
                if (self) self->tourNext();
            },
            [self] {
                if (self) self->finishTour();
            },
            this);
        // The overlay covers the whole screen, and resizeEvent keeps it matched.
        overlay->setGeometry(rect());
        overlay->show();
        overlay->raise();
        d->tourOverlay = overlay;
    }
}

// Nothing is written when current has no label, for example before the first rebuild. Preference
// errors are absorbed by attempt.
QCoro::Task<> ShellScreen::saveTab() {
    if (d->current < 0 || d->current >= d->labels.size()) co_return;
    const QString label = d->labels[d->current];
    const qint64 now = app_clock::nowMs();
    // The tab memory is a convenience: a preferences failure only forgets the tab.
    auto saving = rememberTab(label, now);
    auto attempted = async::attempt(std::move(saving));
    (void)co_await std::move(attempted);
}

// Restores only a label saved less than kTabMemoryMs ago. A save five hours back (18,000,000 ms)
// is restored, and one seven hours back is not.
QCoro::Task<> ShellScreen::restoreTab() {
    QPointer<ShellScreen> self(this);
    auto& prefs = Prefs::instance();
    auto loading = prefs.load();
    auto attempted = async::attempt(std::move(loading));
    const auto loaded = co_await std::move(attempted);
    // Preferences that cannot be read leave the first tab.
    if (!loaded || !self) co_return;
    const std::optional<QString> label = prefs.getString(kLastTab);
    const qint64 at = prefs.getInt(kLastTabAt).value_or(0);
    if (!label || app_clock::nowMs() - at > kTabMemoryMs || !self) co_return;
    // After the next frame, so a tab the user already chose wins.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    // Another tab chosen during the yield wins. A remembered label that is no longer among the
    // destinations is dropped.
    if (!self || self->d->current != 0) co_return;
    const int index = self->d->labels.indexOf(*label);
    if (index < 0) co_return;
    self->d->current = index;
    self->d->visited.insert(index);
    self->rebuildNow();
}

// Runs in order: the permission query, the once guard, a yield, the pending announcements, the
// banner decision and the setup assistant. Only the full sequence sets checksDone.
QCoro::Task<> ShellScreen::runStartupChecks() {
    QPointer<ShellScreen> self(this);
    const bool granted = co_await NotifPermission::isGranted();
    // checksRun is set only after the permission query, and later runs stop here.
    if (!self || d->checksRun) co_return;
    d->checksRun = true;
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    if (!self) co_return;
    co_await announcements::showPendingAnnouncements(self);
    // A missing permission shows the banner on the very next rebuild.
    if (self && !granted) {
        self->d->bannerShown = true;
        self->rebuildNow();
    }
    if (self) co_await setup_assistant::maybeOfferSetupAssistant(self);
    if (self) self->d->checksDone = true;
}

// Always answers false, so the navigator never pops the shell. A back handler consumes the request
// first. Otherwise, a tab other than the first goes back to the first, and only on the first tab
// is the window asked to close.
QCoro::Task<bool> ShellScreen::mayPop() {
    if (BackHandlers::handle()) co_return false;
    if (d->current != 0) {
        d->current = 0;
        d->visited.insert(0);
        rebuildNow();
        co_return false;
    }
    // A window that cannot close stays open; nothing else to do.
    auto closing = platform::windowManager().close();
    auto attempted = async::attempt(std::move(closing));
    (void)co_await std::move(attempted);
    co_return false;
}

// Each of the first eight tiles must be visible and laid out, or the tour is abandoned without
// touching any state. Stops are taken in window coordinates, and every destination is marked
// visited before the tour shows.
void ShellScreen::startTour() {
    if (!isVisible()) return;
    const auto& items = d->shell->items();
    std::vector<CoachStop> stops;
    for (int i = 0; i < static_cast<int>(items.size()) && i < 8; ++i) {
        QWidget* tile = d->shell->tile(i);
        if (!tile || !tile->isVisible() || tile->width() <= 0) return;
        const QPoint topLeft = tile->mapTo(window(), QPoint(0, 0));
        stops.push_back(CoachStop{QRect(topLeft, tile->size()), items[static_cast<size_t>(i)].label,
                                  items[static_cast<size_t>(i)].tourText});
    }
    if (stops.empty()) return;
    for (int i = 0; i < static_cast<int>(items.size()); ++i) d->visited.insert(i);
    d->stops = std::move(stops);
    d->tourIndex = 0;
    d->current = 0;
    d->touring = true;
    rebuildNow();
}

// The stop and the tab advance together, so each stop shows its own page. Going past the last stop
// finishes the tour.
void ShellScreen::tourNext() {
    if (d->tourIndex < static_cast<int>(d->stops.size()) - 1) {
        ++d->tourIndex;
        d->current = d->tourIndex;
        rebuildNow();
        return;
    }
    finishTour();
}

// Returns to the first destination. The done flag is written in the background, and its result is
// ignored.
void ShellScreen::finishTour() {
    d->touring = false;
    d->current = 0;
    rebuildNow();
    async::run([]() -> QCoro::Task<> {
        auto& prefs = Prefs::instance();
        co_await prefs.load();
        (void)co_await prefs.setBool(kTutorialDone, true);
    });
}

// Follows the screen's current top-level window, moving the filter whenever that window changes.
void ShellScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (QWidget* w = window(); w && w != d->watchedWindow) {
        if (d->watchedWindow) d->watchedWindow->removeEventFilter(this);
        d->watchedWindow = w;
        w->installEventFilter(this);
    }
}

bool ShellScreen::eventFilter(QObject* watched, QEvent* event) {
    // A minimised window counts as hidden, and a closed one is gone: the tab memory is saved.
    if (watched == d->watchedWindow &&
        ((event->type() == QEvent::WindowStateChange && d->watchedWindow->isMinimized()) ||
         event->type() == QEvent::Close))
        async::spawn(saveTab());
    // The event is passed on unconsumed; the filter only observes.
    return QWidget::eventFilter(watched, event);
}

// Keeps a live tour overlay covering the resized screen.
void ShellScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (d->tourOverlay) d->tourOverlay->setGeometry(rect());
}
