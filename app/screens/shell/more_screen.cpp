/*
 * Builds the More hub as one scrolling column of cards that is cleared and rebuilt from scratch by
 * rebuild() whenever any input changes. The inputs are the plan from shell::moreHubPlan, today's
 * counter figures, the version label and the journey flag. Three loads started by the constructor
 * (loadPos, loadVersion, loadJourneyFlag) each store their result in State and call rebuild(). The
 * counter's LoadView is created once and survives every rebuild, being lent to the counter card
 * each time. Each tap closure holds a QPointer to the screen and does nothing once the screen is
 * gone.
 */
#include "screens/shell/more_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>
#include <functional>
#include <optional>

#include "core/api_client.h"
#include "core/api_client_notifier.h"
#include "core/api_exception.h"
#include "core/async.h"
#include "core/attempt.h"
#include "core/formatters.h"
#include "core/platform_env.h"
#include "models/pos_records.h"
#include "platform/platform.h"
#include "screens/common/account_actions.h"
#include "screens/screen_registry.h"
#include "screens/shell/shell_rules.h"
#include "services/addons_service.h"
#include "services/auth_service.h"
#include "services/pos_service.h"
#include "ui/app_icon.h"
#include "kit/controls.h"
#include "kit/load_view.h"
#include "ui/navigator.h"
#include "ui/snack.h"
#include "ui/theme.h"
#include "widgets/busy_pulse.h"
#include "widgets/card_frame.h"
#include "widgets/desktop_narrow.h"
#include "widgets/empty_state.h"
#include "widgets/section_card.h"
#include "widgets/status_chip.h"
#include "widgets/store_avatar.h"
#include "screens/accounting/accounting_routes.h"
#include "screens/addons/addons_routes.h"
#include "screens/guidance/guidance_routes.h"
#include "screens/inventory/inventory_routes.h"
#include "screens/pos/pos_routes.h"
#include "screens/shell/shell_routes.h"

namespace {
// Makes the tap of a row that opens `route`.
using Opener = std::function<std::function<void()>(routes::Route)>;
}  // namespace

// Everything the page keeps between rebuilds; the cards themselves hold no state and are thrown
// away on each rebuild.
struct MoreScreen::State {
    // Empty until the first successful counter load; while empty the card has no shift chip and
    // the figure labels keep whatever text they had.
    std::optional<PosToday> today;
    // Set by loadPos from counterOn(); onAddonsChanged uses it to tell whether the figures were
    // never fetched.
    bool posShown = false;
    // Empty until loadVersion finishes, which makes factsCard show an ellipsis.
    QString versionLabel;
    // Feeds moreHubPlan; stays false unless the onboarding call answers with a boolean true.
    bool journeyActive = false;
    // The page's own column layout, cached so rebuild can clear and refill it.
    QVBoxLayout* column = nullptr;
    // The counter figures keep their load view across rebuilds of the page.
    QPointer<kit::LoadView> posView;
    // Filled in the constructor in the order of its names list: sales, invoices, items sold.
    // counterCards writes indices 0, 1 and 2 in that same order.
    QList<QLabel*> posValues;

    // Today's counter figures in their card, and the counter's rows under it.
    QWidget* counterCards(const Opener& opener);
};

namespace {

// Returns a caption-over-figure cell and hands the empty figure label back through valueOut, so
// the caller can set the value later without searching the widget tree.
QWidget* posCell(const QString& title, QLabel** valueOut) {
    auto* w = new QWidget;
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(AppTheme::space::xxs);
    col->addWidget(kit::label(title, kit::TextRole::Caption, kit::Tone::Muted));
    kit::Label* v = kit::label(QString(), kit::TextRole::Figure);
    v->setObjectName(QStringLiteral("posCellValue"));
    col->addWidget(v);
    *valueOut = v;
    return w;
}

// Shows the store avatar, store name and user name as read at build time. A missing store name
// falls back to the fixed literal, and a missing user name leaves an empty caption.
QWidget* accountCard() {
    auto* frame = new CardFrame;
    frame->setObjectName(QStringLiteral("accountCard"));
    auto* h = new QHBoxLayout(frame);
    const int g = AppTheme::space::gutter;
    h->setContentsMargins(g, g, g, g);
    h->setSpacing(AppTheme::space::md);
    h->addWidget(new StoreAvatar(50));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(AppTheme::space::xxs);
    // storeName is optional; value_or supplies the fallback name when the session has none.
    QLabel* store = kit::label(ApiClient::storeName.value_or(QStringLiteral("كافريل")), kit::TextRole::Headline);
    store->setObjectName(QStringLiteral("accountStoreName"));
    texts->addWidget(store);
    texts->addWidget(kit::label(ApiClient::userName.value_or(QString()), kit::TextRole::Caption, kit::Tone::Muted));
    h->addLayout(texts, 1);
    return frame;
}

// Stacks one tile per manage row of the plan. Object names are "more_" plus the row id, for
// example "more_customers". The route is dereferenced unchecked, which relies on every manage row
// built by moreHubPlan carrying a route.
QWidget* manageCard(const shell::MoreHubPlan& plan, const Opener& opener) {
    QList<QWidget*> rows;
    for (const shell::HubRow& r : plan.manage)
        rows << kit::navTile(QStringLiteral("more_") + r.id, r.icon, r.title, r.subtitle, opener(*r.route));
    QWidget* c = kit::card(rows);
    c->setObjectName(QStringLiteral("manageCard"));
    return c;
}

// The add-ons, the settings, the warehouse and the accounting, each a card of its own.
QList<QWidget*> featureCards(const shell::MoreHubPlan& plan, const Opener& opener) {
    QList<QWidget*> cards;
    if (plan.addons) {
        QWidget* trailing = nullptr;
        // The chip only appears for a positive count; for example, 2 gives a chip reading the
        // number followed by the suggestion word. Zero or less leaves the default chevron.
        if (ApiClient::addonsSuggested > 0) {
            auto* chip = new StatusChip(QString::number(ApiClient::addonsSuggested) + QStringLiteral(" مقترحة"),
                                        AppTheme::primary);
            chip->setObjectName(QStringLiteral("addonsSuggestedChip"));
            trailing = chip;
        }
        // The final true selects the feature tint. The add-ons, warehouse and accounting tiles
        // pass it; the settings tile does not.
        cards << kit::card({kit::navTile(
            QStringLiteral("more_addons"), QStringLiteral("apps"), QStringLiteral("الإضافات"),
            QStringLiteral("نقطة البيع، والمخزون، والمحاسبة، والنقاط… أضِفها حين تحتاجها"),
            opener(routes::Addons{QStringLiteral("merchant")}), trailing, true)});
    }
    if (plan.settings) {
        cards << kit::card({kit::navTile(QStringLiteral("more_settings"), QStringLiteral("options"),
                                         QStringLiteral("الإعدادات"), plan.settingsSubtitle,
                                         opener(routes::SettingsHub{}))});
    }
    if (plan.warehouse) {
        cards << kit::card({kit::navTile(
            QStringLiteral("more_warehouse"), QStringLiteral("box"), QStringLiteral("المستودع"),
            QStringLiteral("المخزون، الموردون، المستودعات، أوامر الشراء، والحركات"),
            opener(routes::InventoryHub{}), nullptr, true)});
    }
    if (plan.accounting) {
        cards << kit::card({kit::navTile(
            QStringLiteral("more_accounting"), QStringLiteral("money"), QStringLiteral("المحاسبة"),
            QStringLiteral("الأرباح والخسائر، الضرائب، المصاريف"), opener(routes::Accounting{}),
            nullptr, true)});
    }
    return cards;
}

// The two taps of the web card, supplied by rebuild because both need the screen pointer.
struct WebLinks {
    std::function<void()> dashboard;
    std::function<void()> storePreview;  // none: the store has no storefront to show
};

// The dashboard row is always present; the preview row only when a preview action was given.
QWidget* webCard(const WebLinks& web) {
    QList<QWidget*> rows;
    rows << kit::linkRow(QStringLiteral("more_web_dashboard"), QStringLiteral("grid"),
                         QStringLiteral("لوحة تحكم الويب"), QStringLiteral("افتح لوحة متجرك الكاملة في المتصفح"),
                         web.dashboard, {.external = true});
    // An empty std::function converts to false, so a plan without a store preview simply drops the
    // row.
    if (web.storePreview) {
        // The subtitle is the store's address built as subdomain + "." + service domain and is
        // laid out left to right.
        rows << kit::linkRow(QStringLiteral("more_store_preview"), QStringLiteral("building_shop"),
                             QStringLiteral("معاينة المتجر"),
                             AuthServiceInfo::subdomainOf() + QStringLiteral(".") + ApiClient::serviceDomain(),
                             web.storePreview, {.external = true, .subtitleLtr = true});
    }
    return kit::card(rows);
}

// The lessons, the help centre and the tour.
QList<QWidget*> helpCards(const Opener& opener) {
    // The lessons row opens the lessons list at index 0. The tour row opens no route; it bumps the
    // tutorial counter defined in shell_rules, and whatever watches that counter starts the tour.
    return {kit::card({kit::linkRow(QStringLiteral("more_lessons"), QStringLiteral("play"), QStringLiteral("دروس الفيديو"),
                                    QStringLiteral("شروحات قصيرة بالفيديو لكل مهمة في التطبيق"),
                                    opener(routes::Lessons{0}))}),
            kit::card({kit::linkRow(QStringLiteral("more_help"), QStringLiteral("question_circle"),
                                    QStringLiteral("مركز المساعدة"), QStringLiteral("أدلة الاستخدام وأسئلة شائعة وخطوات البدء"),
                                    opener(routes::HelpCenter{}))}),
            // The tour's own texts send the user here to see it again.
            kit::card({kit::linkRow(QStringLiteral("more_tour"), QStringLiteral("play"), QStringLiteral("جولة تفاعلية"),
                                    QStringLiteral("تعرّف على أقسام التطبيق واحداً واحداً"),
                                    [] { services::startTutorialTick().bump(); })})};
}

// The currency symbol is read from the session at build time, so a rebuild is needed to show a
// changed currency.
QWidget* factsCard(const QString& versionLabel) {
    return kit::card({kit::factRow(QStringLiteral("more_currency"), QStringLiteral("money"), QStringLiteral("عملة المتجر"),
                                   Fmt::currencySymbol(ApiClient::currency)),
                      kit::factRow(QStringLiteral("more_version"), QStringLiteral("info"), QStringLiteral("إصدار التطبيق"),
                                   versionLabel.isEmpty() ? QStringLiteral("…") : versionLabel)});
}

// Sign-out and deletion, in red.
QList<QWidget*> leavingCards(const QPointer<MoreScreen>& self) {
    // Both rows only start a confirmation flow from account_actions, which does the actual
    // sign-out or deletion; a tap after the screen is destroyed does nothing.
    return {kit::card({kit::linkRow(QStringLiteral("more_logout"), QStringLiteral("sign_out"),
                                    QStringLiteral("تسجيل الخروج"), QString(),
                                    [self] {
                                        if (self) async::spawn(account_actions::confirmLogout(self));
                                    },
                                    {.tone = kit::Tone::Danger})}),
            kit::card({kit::linkRow(QStringLiteral("more_delete_account"), QStringLiteral("delete"),
                                    QStringLiteral("حذف الحساب نهائياً"), QStringLiteral("حذف نهائي لا يمكن التراجع عنه"),
                                    [self] {
                                        if (self) async::spawn(account_actions::confirmDeleteAccount(self));
                                    },
                                    {.tone = kit::Tone::Danger})})};
}

}  // namespace

// Puts the persistent load view into a section card titled for today's counter, adds the shift
// chip when figures exist, and stacks the invoices, debts and printer rows below it. Called on
// each rebuild while plan.counter holds.
QWidget* MoreScreen::State::counterCards(const Opener& opener) {
    QWidget* chip = nullptr;
    // Figures are written into the labels that live inside posView. Because the view is reused, a
    // later rebuild without new data still shows the last values.
    if (today) {
        // The chip colour follows hasOpenSession: success when a shift is open, muted otherwise.
        chip = today->hasOpenSession ? new StatusChip(QStringLiteral("شفت مفتوح"), AppTheme::success)
                                     : new StatusChip(QStringLiteral("لا يوجد شفت"), AppTheme::muted);
        chip->setObjectName(QStringLiteral("posShiftChip"));
        posValues[0]->setText(Fmt::money(today->todaySales, ApiClient::currency));
        posValues[1]->setText(Fmt::number(today->todayTxCount));
        posValues[2]->setText(Fmt::number(today->todayItems));
    }
    // The load view is hidden while parked on the screen between rebuilds, so it must be shown
    // again here before it goes into the section.
    QWidget* body = posView;
    body->show();
    auto* section = new SectionCard(QStringLiteral("نقطة البيع — اليوم"), body, chip);
    section->setObjectName(QStringLiteral("posTodayCard"));
    auto* pair = new QWidget;
    auto* pcol = new QVBoxLayout(pair);
    pcol->setContentsMargins(0, 0, 0, 0);
    pcol->setSpacing(AppTheme::space::sm);
    pcol->addWidget(section);
    pcol->addWidget(kit::card(
        {kit::linkRow(QStringLiteral("more_pos_invoices"), QStringLiteral("document_text"),
                      QStringLiteral("فواتير نقطة البيع"), QStringLiteral("كل بيعة تمّت في المحل — ومنها تطبعها من جديد"),
                      opener(routes::PosInvoices{})),
         kit::linkRow(QStringLiteral("more_debts"), QStringLiteral("book"), QStringLiteral("دفتر الدين"),
                      QStringLiteral("مَن عليه، وكم، واستلام دفعة وتذكير على واتساب"), opener(routes::Debts{})),
         kit::linkRow(QStringLiteral("more_printer"), QStringLiteral("print"), QStringLiteral("الطابعة"),
                      QStringLiteral("اختر الطابعة وعرض الورق، والطباعة التلقائية بعد كل بيعة"),
                      opener(routes::PrinterSettings{}))}));
    return pair;
}

// Builds the figures row and its busy pulse into one LoadView, parks it hidden on the screen,
// wires F5 and add-on changes, then builds the page once and starts the three loads. The first
// rebuild therefore shows placeholders that later rebuilds replace.
MoreScreen::MoreScreen(QWidget* parent)
    : kit::Page(QStringLiteral("المزيد"), Body::Scroll, parent), d(std::make_unique<State>()) {
    setObjectName(QStringLiteral("moreScreen"));
    setLargeTitle(true);
    column()->parentWidget()->setObjectName(QStringLiteral("moreContent"));
    d->column = column();

    // The counter's figures: a pulse while the first load runs, a line with a retry when it
    // failed, earlier figures kept when a refresh fails.
    auto* figures = new QWidget;
    auto* h = new QHBoxLayout(figures);
    h->setContentsMargins(0, 0, 0, 0);
    const QStringList names{QStringLiteral("المبيعات"), QStringLiteral("الفواتير"), QStringLiteral("القطع المباعة")};
    // Each cell gets stretch 1, so the three figures share the row width equally.
    for (const QString& name : names) {
        QLabel* value = nullptr;
        h->addWidget(posCell(name, &value), 1);
        d->posValues << value;
    }
    auto* pulseBox = new QWidget;
    auto* ph = new QHBoxLayout(pulseBox);
    ph->setContentsMargins(AppTheme::space::md, AppTheme::space::md, AppTheme::space::md, AppTheme::space::md);
    auto* pulse = new BusyPulse;
    pulse->setFixedSize(24, 24);
    ph->addWidget(pulse, 0, Qt::AlignCenter);
    // The LoadView switches between the figures and the pulse box; the retry line and the kept
    // figures on a failed refresh are its own behaviour, configured by the next two calls.
    d->posView = new kit::LoadView(figures, pulseBox);
    d->posView->setErrorLook(kit::LoadView::ErrorLook::Compact);
    d->posView->setErrorText(QStringLiteral("تعذّر جلب بيانات نقطة البيع"));
    // Parenting to the screen keeps the view alive when no counter card holds it; hide keeps it
    // out of sight until counterCards places it.
    d->posView->setParent(this);
    d->posView->hide();

    // The desktop stand-in for pull-to-refresh.
    auto* reload = new QShortcut(QKeySequence(Qt::Key_F5), this);
    // With this context, F5 only fires while focus is inside this page, not from other screens.
    reload->setContext(Qt::WidgetWithChildrenShortcut);
    QPointer<MoreScreen> self(this);
    connect(reload, &QShortcut::activated, this, [self] {
        if (self) async::spawn(self->refresh());
    });

    // An add-on change can switch the counter, warehouse, accounting and similar rows on or off,
    // so it is answered with a full rebuild.
    connect(&ApiClient::notifier(), &ApiClientNotifier::featuresTickChanged, this, [self] {
        if (self) self->onAddonsChanged();
    });
    rebuild();
    async::spawn(loadPos());
    async::spawn(loadVersion());
    async::spawn(loadJourneyFlag());
}

MoreScreen::~MoreScreen() = default;

// Pushes the screen registered for the route. Without an enclosing Navigator the tap is ignored.
void MoreScreen::open(const routes::Route& route) {
    Navigator* nav = Navigator::of(this);
    if (!nav) return;
    async::spawn(nav->push(screens::open(route)));
}

// Clears the column and rebuilds every card in a fixed order from the current plan and State. It
// can be called any number of times.
void MoreScreen::rebuild() {
    // The load view outlives the cards it sits in.
    if (d->posView) {
        // Reparenting to the screen takes the view out of the old section card before the column
        // is cleared, which keeps the view and its figure labels alive for the next counterCards.
        d->posView->hide();
        d->posView->setParent(this);
    }
    kit::clearLayout(d->column);
    const shell::MoreHubPlan plan = shell::moreHubPlan(d->journeyActive);
    QPointer<MoreScreen> self(this);
    // One opener shared by every card: for each route it produces a closure that opens that route
    // if the screen still exists.
    const Opener opener = [self](routes::Route route) -> std::function<void()> {
        return [self, route] {
            if (self) self->open(route);
        };
    };
    QVBoxLayout* col = d->column;
    // 1. Account; 2. management rows; 3-6. add-ons, settings, warehouse, accounting.
    col->addWidget(accountCard());
    if (!plan.manage.empty()) col->addWidget(manageCard(plan, opener));
    for (QWidget* card : featureCards(plan, opener)) col->addWidget(card);
    // 7. The counter today, then its rows.
    if (plan.counter) col->addWidget(d->counterCards(opener));
    // 8. Web.
    WebLinks web;
    web.dashboard = [self] {
        if (self) async::spawn(self->openWebDashboard());
    };
    if (plan.storePreview) {
        web.storePreview = [self] {
            if (self) async::spawn(self->openUrl(ApiClient::storefrontUrl));
        };
    }
    col->addWidget(webCard(web));
    // 9-11. Lessons, help and the tour; the facts.
    for (QWidget* card : helpCards(opener)) col->addWidget(card);
    col->addWidget(factsCard(d->versionLabel));
    // 12-13. Sign-out and deletion.
    for (QWidget* card : leavingCards(self)) col->addWidget(card);
    col->addStretch();
}

// Fetches today's counter figures through the load view, but only when the counter is on;
// otherwise it returns at once. A successful result is stored and the page rebuilt.
QCoro::Task<> MoreScreen::loadPos() {
    // Recorded before the early return, so a counter that was off is remembered as not shown and
    // onAddonsChanged can start the load later.
    d->posShown = shell::counterOn();
    if (!d->posShown || !d->posView) co_return;
    QPointer<MoreScreen> self(this);
    auto loading = d->posView->run([] { return PosService::today(); },
                                   [self](const PosToday& today) {
                                       // The callback's boolean goes back to the load view; false
                                       // tells it the screen is gone and nothing was shown.
                                       if (!self) return false;
                                       self->d->today = today;
                                       self->rebuild();
                                       return true;
                                   });
    co_await std::move(loading);
}

// Formats the label as version, space, build in parentheses; for example, version 2.1.0 and build
// 57 give "2.1.0 (57)". The page is rebuilt so the facts card picks it up.
QCoro::Task<> MoreScreen::loadVersion() {
    QPointer<MoreScreen> self(this);
    const QString version = co_await platform::appVersion().version();
    const QString build = co_await platform::appVersion().buildNumber();
    if (!self) co_return;
    d->versionLabel = version + QStringLiteral(" (") + build + QStringLiteral(")");
    rebuild();
}

// Cashiers and any account that carries a permission set (that is, not the owner by isOwner's
// rule) never ask for the journey flag, so their journey row stays off.
QCoro::Task<> MoreScreen::loadJourneyFlag() {
    if (ApiClient::role == QStringLiteral("cashier") || ApiClient::permissions.has_value()) co_return;
    QPointer<MoreScreen> self(this);
    const QString path = QStringLiteral("/dashboard/onboarding");
    auto call = ApiClient::get(path);
    auto asking = async::attempt(std::move(call));
    const auto answer = co_await std::move(asking);
    // Without an answer the journey row stays as it was.
    if (!answer || !self) co_return;
    const Json& flag = json::field(*answer, "journey_active");
    // A missing field or one that is not a boolean counts as false.
    d->journeyActive = flag.is_boolean() && flag.get<bool>();
    rebuild();
}

// Reads counterOn before rebuilding, then starts the first counter load only when the counter is
// now on and had not been loaded; a counter that was already shown is not refetched here.
void MoreScreen::onAddonsChanged() {
    const bool on = shell::counterOn();
    rebuild();
    if (on && !d->posShown) async::spawn(loadPos());
}

// Both calls are made before the first await, so the add-on refresh is already under way while the
// counter load is awaited.
QCoro::Task<> MoreScreen::refresh() {
    auto pos = loadPos();
    auto addons = AddonsService::refresh();
    co_await std::move(pos);
    co_await std::move(addons);
}

// Opens a link in the external browser and reports failure in a snack. An absent, empty or
// whitespace-only link gets an "unavailable" message instead of a launch attempt.
QCoro::Task<> MoreScreen::openUrl(std::optional<QString> url) {
    QPointer<MoreScreen> self(this);
    if (!url || url->trimmed().isEmpty()) {
        common::showAppSnack(this, QStringLiteral("الرابط غير متوفّر."), true);
        co_return;
    }
    // Links from the server open only as https with a host.
    bool opened = false;
    if (platform_env::safeExternalUrl(url)) {
        const bool launched = co_await platform_env::launchExternalSafe(url);
        opened = launched;
    }
    // This covers both a link rejected by the https check and a launch that reported failure. The
    // self check is needed because the launch was awaited.
    if (!opened && self) common::showAppSnack(self, QStringLiteral("تعذّر فتح الرابط."), true);
}

// Prefers a handoff link from the server and falls back to the stored dashboard URL when the
// handoff is absent or empty. openUrl handles the case where both are missing.
QCoro::Task<> MoreScreen::openWebDashboard() {
    std::optional<QString> link = co_await ApiClient::webHandoffUrl();
    if (!link || link->isEmpty()) link = ApiClient::dashboardUrl;
    co_await openUrl(link);
}
