/*
 * Shows the store's settings record as one form split over tab panels, with one sticky save
 * button. The constructor builds every panel and part hidden, and a LoadView then fetches and
 * validates the record. landed loads the record into the form, works out the visible tabs, opens
 * the landing tab and may scroll to a section. A tab's parts are built only when that tab first
 * opens, and all parts read and write one SettingsState. Tasks started after a load or a save
 * write into that state only if the screen still exists and no newer record has landed since,
 * which they check against the loads counter.
 */
#include "screens/settings/settings_screen.h"

#include <QHBoxLayout>
#include <algorithm>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <map>
#include <set>

#include "core/api_client.h"
#include "core/api_exception.h"
#include "core/async.h"
#include "core/attempt.h"
#include <QDebug>
#include "models/settings_form.h"
#include "screens/common/purchase_pricing_card.h"
#include "screens/settings/pickup_settings_card.h"
#include "screens/settings/settings_parts.h"
#include "screens/settings/settings_style.h"
#include "services/products_service.h"
#include "services/settings_service.h"
#include "services/shipping_service.h"
#include "widgets/filter_chip.h"
#include "kit/controls.h"
#include "kit/form_part.h"
#include "kit/load_view.h"
#include "kit/submit.h"
#include "ui/snack.h"
#include "ui/app_icon.h"
#include "widgets/list_skeleton.h"
#include "widgets/sticky_action_bar.h"

using settings_ui::SettingsPart;
using settings_ui::SettingsState;

// Private state shared by the screen's methods and its static coroutines. The coroutines reach it
// through a QPointer to the screen, so each one checks that pointer after every await.
struct SettingsScreen::Impl {
    SettingsScreen* q = nullptr;
    QString tabArg, focusArg;
    // Shared with every part. The constructor parents it to the screen, so it lives exactly as
    // long as the screen.
    SettingsState* state = nullptr;
    kit::Form* form = nullptr;
    // Every tab's parts, in tab order; openTab builds them lazily.
    std::vector<SettingsPart*> parts;
    kit::LoadView* loadView = nullptr;
    QScrollArea* scroll = nullptr;
    QWidget* column = nullptr;
    QHBoxLayout* tabRow = nullptr;
    // Chips exist only for the visible tabs and showTabs rebuilds them. Panels exist for every tab
    // id from Store to Assistant.
    std::map<int, FilterChip*> chips;
    std::map<int, QWidget*> panels;
    // The visible tabs for this account and store type, set again on each load. A current tab that
    // is missing from this list keeps its panel hidden.
    std::vector<int> tabs;
    int current = settings_form::Store;
    // Tabs whose parts have been built. Store is in it from the start, so the first openTab builds
    // the Store parts whatever tab it lands on.
    std::set<int> opened{settings_form::Store};
    kit::BusyButton* save = nullptr;
    QWidget* bar = nullptr;
    // Set the first time the load leaves Loading, so the help aid is attached only once.
    bool aidShown = false;
    // followCourier, seedFeaturedNames and refreshMirsal each carry the value for their own load
    // and compare it before writing.
    int loads = 0;  // the follow-ups of an older load are dropped

    void buildContent();
    void showTabs();
    void openTab(int tab);
    void scrollTo(settings_form::Section section);
    void landed(const Json& record);
    void stateChanged(kit::LoadView::State s);
    static QCoro::Task<Json> fetch();
    static QCoro::Task<> followCourier(QPointer<SettingsScreen> self, int load);
    static QCoro::Task<> seedFeaturedNames(QPointer<SettingsScreen> self, int load);
    static QCoro::Task<> runSave(QPointer<SettingsScreen> self);
    static QCoro::Task<> refreshMirsal(QPointer<SettingsScreen> self, int load);
};

// buildContent must run before the LoadView is made, because the view wraps d->scroll. The save
// bar stays hidden until stateChanged reports Content.
SettingsScreen::SettingsScreen(const QString& tab, const QString& focus, QWidget* parent)
    : kit::Page(QStringLiteral("إعدادات المتجر"), Body::Fill, parent), d(std::make_unique<Impl>()) {
    setObjectName(QStringLiteral("settingsScreen"));
    d->q = this;
    d->tabArg = tab;
    d->focusArg = focus;
    d->state = new SettingsState;
    d->state->setParent(this);
    d->state->screen = this;
    // Set for point-of-sale accounts; saveBody receives this flag when the save body is built.
    d->state->posOnly = ApiClient::accountKind == QLatin1String("pos");
    d->form = new kit::Form(this);
    d->buildContent();

    d->loadView = new kit::LoadView(d->scroll, new SettingsSkeleton);
    d->loadView->setObjectName(QStringLiteral("settingsLoad"));
    d->loadView->setErrorName(QStringLiteral("settingsLoadError"));
    // Leaving with unsaved edits asks first: the form, made with the page, guards it.
    setBody(d->loadView);
    QPointer<SettingsScreen> self(this);

    d->save = new kit::BusyButton(QStringLiteral("حفظ الإعدادات"), QStringLiteral("saveSettings"));
    d->save->setIcon(app_icon::icon(QStringLiteral("checkmark"), AppTheme::onPrimary, settings_style::saveIcon));
    // The button only spawns runSave with a guarded pointer. A save still running after the screen
    // closes therefore stops at its next pointer check.
    connect(d->save, &QPushButton::clicked, this, [self] { async::spawn(Impl::runSave(self)); });
    d->bar = new StickyActionBar(d->save);
    setStickyBar(d->bar);
    d->bar->hide();

    connect(d->loadView, &kit::LoadView::stateChanged, this, [this](kit::LoadView::State s) { d->stateChanged(s); });
    // fetch validates the record first. The accept callback hands the record to landed and reports
    // it accepted.
    d->loadView->load([] { return Impl::fetch(); },
                      [this](const Json& record) {
                          d->landed(record);
                          return true;
                      });
}

SettingsScreen::~SettingsScreen() = default;

const settings_form::Values& SettingsScreen::values() const { return d->state->v; }

int SettingsScreen::currentTab() const { return d->current; }

bool SettingsScreen::isDirty() const { return d->form->isDirty(); }

// The record, checked against the form's rules before anything is shown: a value of a type
// the form cannot take fails the load with the form's own message.
QCoro::Task<Json> SettingsScreen::Impl::fetch() {
    auto fetching = SettingsService::fetch();
    Json record = co_await std::move(fetching);
    try {
        (void)settings_form::read(record, ApiClient::subdomain.value_or(QString()));
    } catch (const std::exception& e) {
        // The parser's detail goes only to the debug log; the user sees the form's fixed message.
        qDebug().noquote() << QStringLiteral("settings load failed: ") + QString::fromUtf8(e.what());
        throw UserFacingError(settings_form::kReadFailed);
    }
    co_return record;
}

void SettingsScreen::Impl::buildContent() {
    scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("settingsScroll"));
    // Resizable, so the holder follows the viewport's width. scrollTo still resizes it by hand for
    // a tab that has only just opened.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    column = new QWidget;
    column->setObjectName(QStringLiteral("settingsColumn"));
    column->setMaximumWidth(AppTheme::size::pageWidth);
    auto* col = new QVBoxLayout(column);
    col->setContentsMargins(AppTheme::space::gutter, AppTheme::space::md, AppTheme::space::gutter, AppTheme::space::xl);
    col->setSpacing(0);

    auto* tabBar = new QWidget;
    tabBar->setObjectName(QStringLiteral("settingsTabBar"));
    tabBar->setFixedHeight(settings_style::tabBarHeight);
    tabRow = new QHBoxLayout(tabBar);
    tabRow->setContentsMargins(0, 0, 0, 0);
    tabRow->setSpacing(settings_style::tabGap);
    col->addWidget(tabBar);
    col->addSpacing(settings_style::tabsToPanels);

    // The record part carries the values; the groups come in the order they stand.
    form->add(new settings_ui::RecordPart(state, column));
    // Parts are gathered in tab order: store, contact, pricing, shipping, orders, assistant.
    // Within each panel, openTab then adds them in this same order.
    std::vector<SettingsPart*> all;
    for (auto* p : settings_ui::storeTabParts(state)) all.push_back(p);
    for (auto* p : settings_ui::contactTabParts(state)) all.push_back(p);
    for (auto* p : settings_ui::pricingTabParts(state)) all.push_back(p);
    for (auto* p : settings_ui::shippingTabParts(state)) all.push_back(p);
    for (auto* p : settings_ui::ordersTabParts(state)) all.push_back(p);
    for (auto* p : settings_ui::assistantTabParts(state)) all.push_back(p);
    // One panel per tab id, which relies on the ids from Store to Assistant being consecutive
    // integers. Each panel starts hidden.
    for (int t = settings_form::Store; t <= settings_form::Assistant; ++t) {
        auto* panel = new QWidget;
        panel->setObjectName(QStringLiteral("settingsPanel%1").arg(t));
        auto* pc = new QVBoxLayout(panel);
        pc->setContentsMargins(0, 0, 0, 0);
        pc->setSpacing(0);
        panel->hide();
        panels[t] = panel;
        col->addWidget(panel);
    }
    // Each part is parented to its own tab's panel but kept out of that panel's layout and hidden
    // until openTab builds it. The form tracks it from this point on.
    for (SettingsPart* p : all) {
        p->setParent(panels[p->tab()]);
        p->hide();
        form->add(p);
        parts.push_back(p);
    }
    col->addStretch(1);

    // The column sits between two stretches of weight 1 against its own weight of 100. Its maximum
    // width caps it on wide windows.
    auto* holder = new QWidget;
    auto* centre = new QHBoxLayout(holder);
    centre->setContentsMargins(0, 0, 0, 0);
    centre->addStretch(1);
    centre->addWidget(column, 100);
    centre->addStretch(1);
    scroll->setWidget(holder);
}

void SettingsScreen::Impl::showTabs() {
    // Old chips are removed first, so a reload with a different tab list leaves no stale chip
    // behind.
    kit::clearLayout(tabRow);
    chips.clear();
    for (int t : tabs) {
        auto* chip = new FilterChip(settings_form::tabLabel(t), QStringLiteral("settingsTab%1").arg(t));
        // The chip is the connection's context, so the handler is removed along with the chip when
        // the row is cleared.
        QObject::connect(chip, &QAbstractButton::clicked, chip, [this, t] { openTab(t); });
        chips[t] = chip;
        tabRow->addWidget(chip);
    }
    tabRow->addStretch(1);
}

void SettingsScreen::Impl::openTab(int tab) {
    current = tab;
    opened.insert(tab);
    // A tab's groups are made the first time it shows, then kept (hidden) with what they hold.
    for (int t : opened) {
        for (SettingsPart* p : parts) {
            if (p->tab() != t || p->isBuilt()) continue;
            p->ensureBuilt();
            panels[t]->layout()->addWidget(p);
            p->show();
        }
    }
    for (auto& [t, panel] : panels) {
        // A panel shows only when its tab is current and in the visible list. A hidden panel is
        // also disabled.
        const bool shown = t == current && std::find(tabs.begin(), tabs.end(), t) != tabs.end();
        panel->setVisible(shown);
        panel->setEnabled(shown);
    }
    for (auto& [t, chip] : chips) chip->setSelected(t == current);
}

void SettingsScreen::Impl::scrollTo(settings_form::Section section) {
    // Identity maps to the identity header and ContactNumbers to the contact header; any other
    // section maps to the delivery header.
    const char* name = section == settings_form::Section::Identity         ? settings_ui::kIdentitySection
                       : section == settings_form::Section::ContactNumbers ? settings_ui::kContactSection
                                                                           : settings_ui::kDeliverySection;
    // Guarded pointer, because the screen may close before the timer fires.
    QPointer<QScrollArea> area(scroll);
    // After the next frame, once the opened tab has its size.
    QTimer::singleShot(0, scroll, [area, name] {
        if (!area || !area->widget()) return;
        QWidget* header = area->widget()->findChild<QWidget*>(QString::fromLatin1(name));
        // Nothing happens when the header is missing or sits in a panel that is not shown.
        if (!header || !header->isVisibleTo(area->widget())) return;
        // The tab just opened has no size yet: lay the column out now, as the next frame would.
        QWidget* content = area->widget();
        content->layout()->activate();
        // The content takes the viewport's width and at least the viewport's height. When the
        // layout gives no height for that width, the size hint's height is used instead. This
        // makes the scrollbar's maximum correct before the target is clamped.
        content->resize(area->viewport()->width(),
                        std::max(area->viewport()->height(), content->heightForWidth(area->viewport()->width()) > 0
                                                                 ? content->heightForWidth(area->viewport()->width())
                                                                 : content->sizeHint().height()));
        const int top = header->mapTo(area->widget(), QPoint(0, 0)).y();
        // The section's top is placed 5% of the viewport's height below the top of the view,
        // clamped to the scroll range. For example, a header at 1200 in an 800-high view gives
        // 1200 − 40 = 1160; if the maximum is 900, the view stops at 900.
        const int target = std::clamp(top - static_cast<int>(area->viewport()->height() * settings_style::scrollAlign), 0,
                                      area->verticalScrollBar()->maximum());
        // The animation is owned by the area and deleted when it stops, so repeated scrolls do not
        // pile up animations.
        auto* run = new QPropertyAnimation(area->verticalScrollBar(), "value", area);
        run->setDuration(settings_style::scrollMs);
        run->setEasingCurve(QEasingCurve::InOutCubic);
        run->setEndValue(target);
        run->start(QAbstractAnimation::DeleteWhenStopped);
    });
}

void SettingsScreen::Impl::landed(const Json& record) {
    // The new number marks this record's follow-ups. Any follow-up still running for an older
    // record now fails its check.
    const int load = ++loads;
    // Clears the previous account check's result so its banner does not carry into the new record.
    state->mirsalCheck.reset();
    form->load(record);
    const settings_form::Values& v = state->v;
    async::spawn(ApiClient::setStoreLogo(v.logoUrl));
    // The tabs depend on the account kind and on the store type just read, so they are worked out
    // only after form->load.
    tabs = settings_form::visibleTabs(ApiClient::accountKind, v.storeType);
    showTabs();
    // land picks the tab, and optionally a section, from the route's arguments, the current tab
    // and the visible tabs.
    const settings_form::Landing landing = settings_form::land(tabArg, focusArg, current, tabs);
    openTab(landing.tab);
    if (landing.scrollTo) scrollTo(*landing.scrollTo);
    QPointer<SettingsScreen> self(q);
    // The courier status is requested only when the record supports a shipping mode. Featured
    // names are requested only when some products are featured.
    if (v.shippingModeSupported) async::spawn(followCourier(self, load));
    if (!v.featuredIds.isEmpty()) async::spawn(seedFeaturedNames(self, load));
}

void SettingsScreen::Impl::stateChanged(kit::LoadView::State s) {
    // The save bar shows only alongside the form, not while loading or on an error.
    const bool form = s == kit::LoadView::State::Content;
    bar->setVisible(form);
    // The help aid is set on the first state past Loading, an error included, and never again.
    if (s != kit::LoadView::State::Loading && !aidShown) {
        aidShown = true;
        q->setPageKey(QStringLiteral("settings"), kit::Page::Aid::Help);
    }
}

// Whether Babel Express carries the store's parcels; only the newest load's answer counts.
// On a failure the courier panel stays as the record set it.
QCoro::Task<> SettingsScreen::Impl::followCourier(QPointer<SettingsScreen> self, int load) {
    auto asking = BabelService::get();
    auto trying = async::attempt(std::move(asking));
    const async::Attempt<BabelState> babel = co_await std::move(trying);
    // If the load is stale, the screen has closed or the request failed, the values stay as they
    // are.
    if (!self || load != self->d->loads || !babel) co_return;
    self->d->state->v.babelActive = babel->setup.active;
    // An active courier also selects its tab in the carrier block. An inactive one leaves
    // courierPanel as the record set it.
    if (babel->setup.active) self->d->state->v.courierPanel = QStringLiteral("babel");
    self->d->state->touch();
}

// Names for the featured products' chips, from the first page of the catalogue; without
// them a featured product shows the placeholder.
QCoro::Task<> SettingsScreen::Impl::seedFeaturedNames(QPointer<SettingsScreen> self, int load) {
    auto listing = ProductsService::list();
    auto trying = async::attempt(std::move(listing));
    const async::Attempt<services::Page<Product>> page = co_await std::move(trying);
    if (!self || load != self->d->loads || !page) co_return;
    // Names are keyed by product id; products not on the first page stay unnamed.
    for (const Product& p : page->items) self->d->state->featuredNames[p.id] = p.name;
    self->d->state->touch();
}

// The one save, through the form: its check (the contact phone), then the values as they
// stand are sent once: the cards that keep settings of their own first, then the whole form
// as one partial map; the steps stop at the first failure. What was sent becomes saved: an
// edit made while it ran still asks before leaving.
QCoro::Task<> SettingsScreen::Impl::runSave(QPointer<SettingsScreen> self) {
    if (!self) co_return;
    Impl* d = self->d.get();
    // Captured before the save, so refreshMirsal is dropped if a new record lands in the meantime.
    const int load = d->loads;
    const bool posOnly = d->state->posOnly;
    QPointer<SettingsState> state(d->state);
    // The form calls this to take the values. Once the state is gone, it gets default values
    // instead.
    auto read = [state] { return state ? state->v : settings_form::Values{}; };
    QPointer<SettingsScreen> screen(self);
    // Each await can outlive the screen, so the pointer is checked after each one before the next
    // step runs.
    auto send = [screen, posOnly](settings_form::Values values) -> QCoro::Task<> {
        if (!screen) co_return;
        // The shipping part registers the pickup card when it builds. Each card saves only when it
        // is dirty, and always before the form's body is sent.
        if (QPointer<PickupSettingsCard> pickup = screen->d->state->pickupCard) {
            auto saving = pickup->saveIfDirty();
            co_await std::move(saving);
        }
        if (!screen) co_return;
        if (QPointer<PurchasePricingCard> pricing = screen->d->state->pricingCard) {
            auto saving = pricing->saveIfDirty();
            co_await std::move(saving);
        }
        if (!screen) co_return;
        // saveBody turns the values into the request body, passing posOnly along.
        Json body = settings_form::saveBody(values, posOnly);
        // When saveHook is set, it replaces the service call.
        if (SettingsScreen::saveHook) {
            auto saving = SettingsScreen::saveHook(*screen, std::move(body));
            co_await std::move(saving);
        } else {
            auto saving = SettingsService::update(std::move(body));
            co_await std::move(saving);
        }
        // The store now prices in this currency, whether or not the form is still open.
        ApiClient::currency = values.currency;
    };
    // Shows the busy label while the form runs the save. The form is also handed the button.
    d->save->setLabel(QStringLiteral("جارٍ الحفظ…"));
    auto saving = d->form->save(d->save, std::move(read), std::move(send));
    const bool ok = co_await std::move(saving);
    if (!self) co_return;
    // Taken again after the await, reaching the Impl through the pointer just checked.
    d = self->d.get();
    d->save->setLabel(QStringLiteral("حفظ الإعدادات"));
    if (ok) {
        common::showAppSnack(self, QStringLiteral("تم حفظ الإعدادات"));
        // On success, and only when the record supports a shipping mode, the courier steps are
        // requested again.
        if (d->state->v.shippingModeSupported) async::spawn(refreshMirsal(self, load));
    }
    // touch runs on failure too, so the parts redraw with whatever state the save left behind.
    d->state->touch();
}

// After a save the server says which courier steps are now done; on a failure the progress
// stays as it was until the next load.
QCoro::Task<> SettingsScreen::Impl::refreshMirsal(QPointer<SettingsScreen> self, int load) {
    auto fetching = SettingsService::fetch();
    auto trying = async::attempt(std::move(fetching));
    const async::Attempt<Json> record = co_await std::move(trying);
    if (!self || load != self->d->loads || !record) co_return;
    // Only mirsal_setup is taken from the fresh record; the rest of the form keeps the user's
    // values.
    self->d->state->v.mirsalSetup = MirsalSetup::fromJson(json::field(*record, "mirsal_setup"));
    self->d->state->touch();
}
