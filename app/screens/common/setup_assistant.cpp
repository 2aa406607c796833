/*
 * Offers the AI assistant's store setup to an owner at start-up and opens the assistant in its
 * setup mode. maybeOfferSetupAssistant runs its checks from cheapest to dearest: in-memory role
 * and flag, then stored prefs, then the onboarding fetch. Only then does it show the offer sheet,
 * and openSetupAssistant runs if the offer is accepted. openSetupAssistant can also be called
 * directly. Both paths share the run-wide opened flag and the stored offer time, so an offer waits
 * a full day after either one.
 */
#include "screens/common/setup_assistant.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <optional>

#include "core/api_client.h"
#include "core/async.h"
#include "core/attempt.h"
#include "core/clock.h"
#include "core/formatters.h"
#include "core/prefs.h"
#include "screens/screen_registry.h"
#include "services/onboarding_service.h"
#include "ui/app_sheet.h"
#include "kit/controls.h"
#include "ui/navigator.h"
#include "ui/theme.h"
#include "widgets/tinted_link.h"
#include "widgets/mascot.h"
#include "screens/assistant/assistant_routes.h"

namespace setup_assistant {

namespace {

// A stored bool set only by the "never" link of the offer; once true, maybeOfferSetupAssistant
// stops before it fetches anything.
const QString kNever = QStringLiteral("setup_assistant_never");
// A stored millisecond time, written both when the offer is shown and when the assistant is
// opened, so either one postpones the next offer by a day.
const QString kOfferedAt = QStringLiteral("setup_assistant_offered_at");
// One day in milliseconds: 24 × 60 × 60 × 1000.
constexpr qint64 kDayMs = 86'400'000;

// A function-local static so that resetForTest can clear it. Only openSetupAssistant sets it, and
// maybeOfferSetupAssistant reads it both before and after its awaits.
bool& openedFlag() {
    static bool opened = false;
    return opened;
}

// The offer's content; closes with true for "لنبدأ", false otherwise.
QWidget* offerContent(int left) {
    // `left` is total minus done. The caller returns earlier when done ≥ total, so it is at least
    // 1 here.
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("setupAssistantOffer"));
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(AppTheme::space::xl, AppTheme::space::lg + AppTheme::space::xs, AppTheme::space::xl, AppTheme::space::lg);
    col->setSpacing(AppTheme::space::sm);
    auto* mascot = new MascotHello(132);
    col->addWidget(mascot, 0, Qt::AlignHCenter);
    kit::Label* heading = kit::paragraph(QStringLiteral("هل أجهّز متجرك معك؟"), AppTheme::TextRole::Heading);
    heading->setLogicalAlignment(Qt::AlignCenter);
    col->addWidget(heading);
    // "بقيت 1 خطوات" reads wrong: one and two take their own forms.
    const QString steps = Fmt::count(left, QStringLiteral("خطوة واحدة"), QStringLiteral("خطوتان"), QStringLiteral("خطوات"),
                                     QStringLiteral("خطوة"));
    kit::Label* body = kit::paragraph(QStringLiteral("بقيت ") + steps +
                                          QStringLiteral(" لمتجرك. أسألك وتجيبني في المحادثة، وأنا أُنجزها عنك — الشعار واللون والشحن والدفع."),
                                      AppTheme::TextRole::Label, AppTheme::Tone::Muted);
    body->setLogicalAlignment(Qt::AlignCenter);
    body->setObjectName(QStringLiteral("setupOfferText"));
    col->addWidget(body);
    auto* start = new QPushButton(QStringLiteral("لنبدأ"));
    start->setObjectName(QStringLiteral("setupOfferStart"));
    start->setProperty("kind", "filled");
    start->setMinimumHeight(AppTheme::size::buttonHeight + 4);
    auto* later = kit::link(QStringLiteral("لاحقاً"), QStringLiteral("setupOfferLater"));
    kit::TintedLinkOptions quiet;
    quiet.color = AppTheme::muted;
    quiet.role = AppTheme::TextRole::Caption;
    auto* never = kit::tintedLink(QStringLiteral("لا أريد هذا العرض"), QStringLiteral("setupOfferNever"), quiet);
    col->addWidget(start);
    col->addWidget(later);
    col->addWidget(never);
    // Only the start button closes the sheet with true. "Later" and "never" close it with false,
    // which the caller treats as a decline.
    QObject::connect(start, &QPushButton::clicked, start, [start] { app_sheet::close(start, true); });
    QObject::connect(later, &QPushButton::clicked, later, [later] { app_sheet::close(later, false); });
    // The never choice is saved before the sheet closes. The QPointer guards the close because the
    // sheet may already be gone by the time the write finishes.
    QObject::connect(never, &QPushButton::clicked, never, [never] {
        QPointer<QPushButton> button(never);
        async::run([button]() -> QCoro::Task<> {
            const QString key = kNever;
            (void)co_await Prefs::instance().setBool(key, true);
            if (button) app_sheet::close(button, false);
        });
    });
    return content;
}

}  // namespace

// Allocated once and never deleted, so it outlives every other static. It is bumped once each time
// openSetupAssistant finishes.
services::ChangeCounter& setupAssistantClosed() {
    static auto* counter = new services::ChangeCounter;  // lives for the process
    return *counter;
}

bool openedThisRun() { return openedFlag(); }
void resetForTest() { openedFlag() = false; }

QCoro::Task<> maybeOfferSetupAssistant(QWidget* context) {
    // The context can be destroyed during any of the awaits below. The guard is checked before the
    // sheet is shown and again after it is answered.
    QPointer<QWidget> ctx(context);
    if (ApiClient::isCashier() || ApiClient::permissions.has_value() || openedFlag()) co_return;
    co_await Prefs::instance().load();
    if (Prefs::instance().getBool(kNever).value_or(false)) co_return;
    const qint64 offeredAt = Prefs::instance().getInt(kOfferedAt).value_or(0);
    // If the offer was made 23 hours ago, the difference is below kDayMs and the function returns.
    // If no offer was ever made, offeredAt is 0 and this check always passes.
    if (app_clock::nowMs() - offeredAt < kDayMs) co_return;

    // attempt turns a failed fetch into an empty result. Nothing retries; the next start-up run
    // tries again.
    auto summary = co_await async::attempt(OnboardingService::fetch());
    if (!summary) co_return;  // the offer can wait for another day
    const int done = summary->doneCount();
    // Using ≥ rather than == also covers a done count that goes past the total.
    if (summary->dismissed || summary->allDone || done >= summary->total) co_return;
    // Checked again because openSetupAssistant may have run while the prefs and the summary were
    // loading.
    if (openedFlag()) co_return;

    // The time is saved before the sheet shows, so an offer that is dismissed or never answered
    // still counts as the day's offer.
    const QString key = kOfferedAt;
    const qint64 now = app_clock::nowMs();
    (void)co_await Prefs::instance().setInt(key, now);
    if (!ctx) co_return;

    QWidget* content = offerContent(summary->total - done);
    const app_sheet::Result answer = co_await app_sheet::showAppSheet(ctx, content);
    // A dismissed sheet gives no result, and "later" and "never" give false; any of these, or a
    // destroyed context, ends the offer.
    if (!answer || !answer->toBool() || !ctx) co_return;
    co_await openSetupAssistant(ctx);
}

QCoro::Task<> openSetupAssistant(QWidget* context) {
    // Set before the first await so that a concurrent maybeOfferSetupAssistant stops at its second
    // flag check.
    openedFlag() = true;
    const QString key = kOfferedAt;
    // Spawned so that the push does not wait on the pref write. The key is passed as the
    // coroutine's parameter, so the coroutine keeps its own QString.
    async::spawn([](QString k) -> QCoro::Task<> {
        (void)co_await Prefs::instance().setInt(k, app_clock::nowMs());
    }(key));
    // Without a context or navigator, no page is pushed, but the counter is still bumped.
    Navigator* nav = context ? Navigator::of(context) : nullptr;
    if (nav) {
        QWidget* page = screens::open(routes::Assistant{.setupMode = true, .page = std::nullopt});
        (void)co_await nav->push(page);
    }
    // Reached only after the pushed page's task completes, which is when the assistant closes.
    setupAssistantClosed().bump();
}

}  // namespace setup_assistant
