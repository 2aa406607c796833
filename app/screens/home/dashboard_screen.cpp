/*
 * Builds the home dashboard. Its app bar holds a title, a news button, a search button and, when
 * the account has no permissions list, an assistant button; below it is a scrolling list of cards
 * fed by DashboardService. Impl::startLoad replaces the load view and starts a fetch. apply stores
 * the answer and creates the self-loading cards. redraw lays out either the setup layout or the
 * full layout, chosen by setupActive and published, which the setup card reports. The first
 * successful load chains the start-up pop-ups: the celebration, then the follow prompt, then the
 * feedback prompt. Sales changes and the reload hook both restart loading.
 */
#include "screens/home/dashboard_screen.h"
#include "services/change_notices.h"

#include <QHBoxLayout>
#include <QLabel>
#include <algorithm>
#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <optional>

#include "core/api_client.h"
#include "core/async.h"
#include "core/formatters.h"
#include "core/platform_env.h"
#include "core/share_store.h"
#include "platform/platform.h"
#include "screens/home/feedback_prompt.h"
#include "screens/common/follow_prompts.h"
#include "screens/home/store_qr.h"
#include "screens/home/journey_home_card.h"
#include "screens/common/revenue_line.h"
#include "screens/home/celebration.h"
#include "screens/home/home_style.h"
#include "screens/home/home_widgets.h"
#include "screens/home/platform_news_screen.h"
#include "screens/home/quick_actions_grid.h"
#include "screens/home/setup_progress_card.h"
#include "screens/home/zovedez_card.h"
#include "screens/screen_registry.h"
#include "services/dashboard_service.h"
#include "services/instagram_follow.h"
#include "services/platform_news.h"
#include "services/service_common.h"
#include "ui/app_icon.h"
#include "kit/controls.h"
#include "kit/load_view.h"
#include "kit/reload.h"
#include "ui/navigator.h"
#include "ui/snack.h"
#include "ui/theme.h"
#include "widgets/brand_logo.h"
#include "widgets/card_frame.h"
#include "widgets/elided_label.h"
#include "widgets/kpi_card.h"
#include "widgets/list_skeleton.h"
#include "widgets/section_card.h"
#include "widgets/status_chip.h"
#include "widgets/store_avatar.h"
#include "screens/assistant/assistant_routes.h"
#include "screens/guidance/guidance_routes.h"
#include "screens/orders/orders_routes.h"
#include "screens/shell/shell_routes.h"

using AppTheme::TextRole;
using AppTheme::Tone;
namespace space = AppTheme::space;

namespace {

QString currency() { return ApiClient::currency; }
// Empty when no storefront URL is known. storeLinkCard, supportMessage and the full layout all
// read empty as "no link".
QString storefront() { return ApiClient::storefrontUrl.value_or(QString()); }

// Pushes a route from any widget inside a navigator. With no navigator, no page is built.
// Otherwise the page is built at once, and the push runs in the background. The navigator is held
// by a guarded pointer, so a navigator destroyed before the task starts is skipped.
void dashboardPushRoute(QWidget* from, const routes::Route& route) {
    Navigator* nav = Navigator::of(from);
    if (!nav) return;
    QWidget* page = screens::open(route);
    async::spawn([](QPointer<Navigator> n, QWidget* p) -> QCoro::Task<> {
        if (!n) co_return;
        auto pushing = n->push(p);
        (void)co_await std::move(pushing);
    }(nav, page));
}

// A button whose icon stands right beside its label, the pair centred, in either direction.
QPushButton* iconTextButton(const QString& objectName, const QString& icon, const QString& text, bool filled) {
    // The text is also the accessible name, because the button has no text of its own: the visible
    // icon and label are child widgets.
    auto* button = new QPushButton;
    button->setObjectName(objectName);
    button->setAccessibleName(text);
    if (filled) button->setProperty("kind", QStringLiteral("filled"));
    auto* row = new QHBoxLayout(button);
    row->setContentsMargins(space::sm, 0, space::sm, 0);
    row->setSpacing(space::sm);
    const QColor ink = filled ? AppTheme::onPrimary : AppTheme::primary;
    QLabel* mark = kit::icon(icon, AppTheme::size::iconSm, ink);
    auto* label = kit::label(text, TextRole::BodyMedium, filled ? Tone::OnPrimary : Tone::Primary);
    // Stretches on both sides centre the pair. The layout direction decides which side the icon
    // sits on.
    row->addStretch(1);
    row->addWidget(mark);
    row->addWidget(label);
    row->addStretch(1);
    // Mouse events pass through the children to the button, so the whole face stays clickable.
    for (QWidget* w : {static_cast<QWidget*>(mark), static_cast<QWidget*>(label)})
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
    return button;
}

// The shared column for the dashboard's cards: gutter margins on all sides and small spacing.
QVBoxLayout* dashboardCardColumn(QWidget* card) {
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(space::gutter, space::gutter, space::gutter, space::gutter);
    col->setSpacing(space::sm);
    return col;
}

// Opens a link outside the app; the red snack when it could not be opened.
QCoro::Task<> openOutside(QPointer<QWidget> context, QString url, QString failure) {
    // attempt turns a thrown launch into an empty result. Both that case and a false result show
    // the failure snack, but only while the context still exists.
    auto launching = platform_env::launchExternalSafe(url);
    auto opened = co_await async::attempt(std::move(launching));
    if (context && (!opened || !*opened)) common::showAppSnack(context, failure, true);
}

QString prettyLink(QString url) {
    if (url.startsWith(QLatin1String("https://"))) url.remove(0, 8);
    else if (url.startsWith(QLatin1String("http://"))) url.remove(0, 7);
    if (url.endsWith(QLatin1Char('/'))) url.chop(1);
    return url;
}

// Only called when the pending count is positive. n == 1 gets a singular text; any other count is
// formatted into a plural text.
QWidget* pendingStrip(long long n) {
    auto* strip = new kit::TapCard;
    strip->setObjectName(QStringLiteral("pendingOrdersStrip"));
    strip->setFill(AppTheme::tileBg(AppTheme::warning));
    strip->setBorderless();
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(space::gutter, space::md, space::gutter, space::md);
    row->setSpacing(space::sm);
    row->addWidget(kit::icon(QStringLiteral("alert"), AppTheme::size::iconSm, AppTheme::warning));
    auto* text = kit::label(n == 1 ? QStringLiteral("طلب بانتظارك") : Fmt::number(n) + QStringLiteral(" طلبات بانتظارك"),
                            TextRole::BodyStrong, Tone::Warning);
    text->setObjectName(QStringLiteral("pendingOrdersText"));
    row->addWidget(text, 1);
    row->addWidget(kit::label(QStringLiteral("افتحها"), TextRole::MetaStrong, Tone::Warning));
    row->addWidget(kit::icon(QStringLiteral("chevron_left"), AppTheme::size::iconXs, AppTheme::warning));
    QPointer<QWidget> self(strip);
    // The tap opens the orders list filtered to pending, but only while the strip still exists.
    strip->setOnTap([self] {
        if (self) dashboardPushRoute(self, routes::Orders{.status = QStringLiteral("pending")});
    });
    return strip;
}

QWidget* miniStat(const QString& label, const QString& amount) {
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("miniStat"));
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto* l = kit::label(label, TextRole::Caption, Tone::OnPrimary);
    l->setObjectName(QStringLiteral("miniStatLabel"));
    auto* a = kit::label(amount, TextRole::Figure, Tone::OnPrimary);
    a->setObjectName(QStringLiteral("miniStatAmount"));
    col->addWidget(l);
    col->addWidget(a);
    return box;
}

// The headline takes today's revenue if it is positive, else the week's if positive, else the
// month's.
QWidget* salesHero(const DashboardStats& s, const QString& cur) {
    auto* hero = new HeroCard;
    hero->setObjectName(QStringLiteral("salesHero"));
    auto* col = new QVBoxLayout(hero);
    col->setContentsMargins(space::lg + space::xs, space::lg, space::lg + space::xs, space::lg);
    col->setSpacing(space::xs);
    QString headline = QStringLiteral("مبيعات هذا الشهر");
    double amount = s.revenueMonth;
    if (s.revenueToday > 0) {
        headline = QStringLiteral("مبيعات اليوم");
        amount = s.revenueToday;
    } else if (s.revenueWeek > 0) {
        headline = QStringLiteral("مبيعات هذا الأسبوع");
        amount = s.revenueWeek;
    }
    auto* label = kit::label(headline, TextRole::Label, Tone::OnPrimary);
    label->setObjectName(QStringLiteral("salesHeadline"));
    auto* figure = kit::label(Fmt::money(amount, cur), TextRole::Display, Tone::OnPrimary);
    figure->setObjectName(QStringLiteral("salesAmount"));
    col->addWidget(label);
    col->addWidget(figure);
    QList<QWidget*> minis;
    // Extra figures are added only when they add something. Example: today 0, week 120, month 300
    // gives the week headline and a month mini-stat. Today 50, week 50, month 50 gives no
    // mini-stats, since neither larger period exceeds the one shown.
    if (s.revenueToday > 0 && s.revenueWeek > s.revenueToday)
        minis << miniStat(QStringLiteral("هذا الأسبوع"), Fmt::money(s.revenueWeek, cur));
    // With the month as headline, repeating the month as a mini-stat is skipped.
    const bool monthHeadline = s.revenueToday <= 0 && s.revenueWeek <= 0;
    if (!monthHeadline && s.revenueMonth > s.revenueWeek)
        minis << miniStat(QStringLiteral("هذا الشهر"), Fmt::money(s.revenueMonth, cur));
    if (!minis.isEmpty()) {
        auto* row = new QHBoxLayout;
        row->setSpacing(space::xl);
        for (QWidget* m : minis) row->addWidget(m);
        row->addStretch(1);
        col->addSpacing(space::sm);
        col->addLayout(row);
    }
    return hero;
}

// The tile's object name is recentOrder_ followed by the order id. The title falls back to the
// order number when the customer name is empty, so the number then shows twice.
QWidget* recentOrderTile(const OrderSummary& o, const QString& cur) {
    auto* tile = new kit::TapCard;
    tile->setObjectName(QStringLiteral("recentOrder_") + o.id);
    tile->setBorderless();
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(space::sm, space::sm, space::sm, space::sm);
    auto* start = new QVBoxLayout;
    start->setSpacing(0);
    // An empty customer name shows the order number as the title instead.
    auto* name = kit::label(o.customer.isEmpty() ? o.number : o.customer, TextRole::BodyStrong);
    name->setObjectName(QStringLiteral("recentOrderTitle"));
    auto* number = kit::label(o.number, TextRole::Meta, Tone::Muted);
    number->setObjectName(QStringLiteral("recentOrderNumber"));
    start->addWidget(name);
    start->addWidget(number);
    row->addLayout(start, 1);
    auto* end = new QVBoxLayout;
    end->setSpacing(space::xxs);
    end->addWidget(kit::label(Fmt::money(o.total, cur), TextRole::BodyStrong), 0, Qt::AlignTrailing);
    end->addWidget(new StatusChip(OrderStatusInfo::label(o.status), common::orderStatusColor(o.status)), 0,
                   Qt::AlignTrailing);
    row->addLayout(end);
    QPointer<QWidget> self(tile);
    const QString id = o.id;
    tile->setOnTap([self, id] {
        if (self) dashboardPushRoute(self, routes::OrderDetail{.orderId = id});
    });
    return tile;
}

// With no storefront there is no card; the nullptr tells both layouts to skip it.
QWidget* storeLinkCard() {
    const QString url = storefront();
    if (url.isEmpty()) return nullptr;
    auto* card = new kit::TapCard;
    card->setObjectName(QStringLiteral("storeLinkCard"));
    card->setFill(AppTheme::tileBg(AppTheme::primary).lighter(100));
    auto* col = dashboardCardColumn(card);
    QPointer<QWidget> self(card);
    // The same copy action serves the copy button and a tap anywhere else on the card. The snack
    // needs the card to still exist, but the copy does not.
    auto copy = [self, url] {
        platform::clipboard().setText(url);
        if (self) common::showAppSnack(self, QStringLiteral("تم نسخ رابط المتجر ✓"));
    };
    auto* top = new QHBoxLayout;
    top->setSpacing(space::sm);
    top->addWidget(kit::iconBox(QStringLiteral("building_shop"), AppTheme::size::iconSm, AppTheme::primary,
                                AppTheme::tileBg(AppTheme::primary), AppTheme::size::tileBox, AppTheme::radiusCard));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(kit::label(QStringLiteral("رابط متجرك"), TextRole::Caption, Tone::Muted));
    // Isolated left to right, so that "host/path" keeps its order inside the Arabic card.
    auto* link = new ElidedLabel(QChar(0x2066) + prettyLink(url) + QChar(0x2069));
    link->setObjectName(QStringLiteral("storeLinkText"));
    link->setLayoutDirection(Qt::LeftToRight);
    // Right-aligned so the link lines up under the caption while its own text runs left to right.
    link->setAlignment(Qt::AlignRight | Qt::AlignVCenter);  // under the caption, read left to right
    texts->addWidget(link);
    top->addLayout(texts, 1);
    auto iconButton = [](const QString& name, const QString& icon, const QString& tip) {
        auto* b = new QPushButton;
        b->setObjectName(name);
        b->setIcon(app_icon::icon(icon, AppTheme::primary, AppTheme::size::iconSm));
        b->setToolTip(tip);
        b->setProperty("kind", QStringLiteral("text"));
        b->setFixedSize(AppTheme::size::iconButton, AppTheme::size::iconButton);
        return b;
    };
    auto* copyButton = iconButton(QStringLiteral("storeLinkCopy"), QStringLiteral("copy"), QStringLiteral("نسخ الرابط"));
    auto* openButton = iconButton(QStringLiteral("storeLinkOpen"), QStringLiteral("globe"), QStringLiteral("فتح المتجر"));
    QObject::connect(copyButton, &QPushButton::clicked, card, copy);
    // Opening failures show a snack on this card through openOutside.
    QObject::connect(openButton, &QPushButton::clicked, card, [self, url] {
        const QString failure = QStringLiteral("تعذّر فتح الرابط.");
        async::spawn(openOutside(self, url, failure));
    });
    top->addWidget(copyButton);
    top->addWidget(new StoreQrButton(url));
    top->addWidget(openButton);
    col->addLayout(top);
    auto* share = iconTextButton(QStringLiteral("storeLinkShare"), QStringLiteral("share"), QStringLiteral("شارك متجرك"), true);
    share->setMinimumHeight(AppTheme::size::buttonHeight - space::xs);
    // The share button calls shareStoreLink with no source argument, unlike the full layout's
    // share actions.
    QObject::connect(share, &QPushButton::clicked, card, [] { async::spawn(share_store::shareStoreLink()); });
    col->addWidget(share);
    auto* reply = kit::link(QStringLiteral("انسخ ردًّا جاهزًا على «بكم؟»"), QStringLiteral("storeLinkReply"));
    QObject::connect(reply, &QPushButton::clicked, card, [self, url] {
        QString base = url;
        if (base.endsWith(QLatin1Char('/'))) base.chop(1);
        platform::clipboard().setText(
            QStringLiteral("أهلين 🌷 كل الأسعار والتوفّر والتوصيل هون، وفيك تطلب مباشرةً — بيجاوبك فوراً:\n") + base +
            QStringLiteral("/ask"));
        if (self) common::showAppSnack(self, QStringLiteral("نُسخ الرد ✓ الصقه كلما سألك أحد «بكم؟»"));
    });
    col->addWidget(reply, 0, Qt::AlignLeading);
    card->setOnTap(copy);
    return card;
}

// Both buttons open the lessons route, on tab 0 or tab 1. The buttons share the row equally.
QWidget* lessonsCard() {
    auto* card = new CardFrame;
    card->setObjectName(QStringLiteral("lessonsCard"));
    auto* col = dashboardCardColumn(card);
    auto* top = new QHBoxLayout;
    top->setSpacing(space::md);
    top->addWidget(kit::iconBox(QStringLiteral("play"), AppTheme::size::iconSm, AppTheme::primary,
                                AppTheme::tileBg(AppTheme::primary), AppTheme::size::tileBox, AppTheme::radiusCard),
                   0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->addWidget(kit::label(QStringLiteral("دروس الفيديو"), TextRole::BodyStrong));
    texts->addWidget(kit::paragraph(QStringLiteral("شرح التطبيق، وأساسيات البيع عبر الإنترنت في دقيقة."), TextRole::Meta,
                                    Tone::Muted));
    top->addLayout(texts, 1);
    col->addLayout(top);
    auto* buttons = new QHBoxLayout;
    auto* app = iconTextButton(QStringLiteral("lessonsApp"), QStringLiteral("phone"), QStringLiteral("شرح التطبيق"), false);
    auto* academy = iconTextButton(QStringLiteral("lessonsAcademy"), QStringLiteral("book"), QStringLiteral("الأكاديمية"), true);
    for (QPushButton* b : {app, academy}) {
        b->setMinimumHeight(AppTheme::size::fieldHeight);
        buttons->addWidget(b, 1);
    }
    QPointer<QWidget> self(card);
    QObject::connect(app, &QPushButton::clicked, card, [self] {
        if (self) dashboardPushRoute(self, routes::Lessons{.tab = 0});
    });
    QObject::connect(academy, &QPushButton::clicked, card, [self] {
        if (self) dashboardPushRoute(self, routes::Lessons{.tab = 1});
    });
    col->addLayout(buttons);
    return card;
}

}  // namespace

namespace {

// A missing user or store name becomes empty text. The storefront line is added only when a
// storefront is known.
QString supportMessage() {
    QString m = QStringLiteral("مرحباً، أنا ") + ApiClient::userName.value_or(QString()) + QStringLiteral(" من متجر «") +
                ApiClient::storeName.value_or(QString()) + QStringLiteral("»");
    if (!storefront().isEmpty()) m += QLatin1Char('\n') + storefront();
    m += QStringLiteral("\nبحاجة مساعدة بـ:");
    return m;
}

// The whole message is percent-encoded, so its newlines and Arabic text travel as one query value.
QString supportLink() {
    return QStringLiteral("https://wa.me/") + home_style::supportWhatsApp + QStringLiteral("?text=") +
           QString::fromLatin1(QUrl::toPercentEncoding(supportMessage()));
}

}  // namespace

namespace {

// Tapping anywhere on the card opens the support chat link. If it cannot be opened, a failure
// snack shows on the card while it exists.
QWidget* supportCard() {
    auto* card = new kit::TapCard;
    card->setObjectName(QStringLiteral("supportCard"));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(space::gutter, space::gutter, space::gutter, space::gutter);
    row->setSpacing(space::md);
    auto* tile = new CardFrame;
    tile->setBorderless();
    tile->setFill(AppTheme::tileBg(AppTheme::whatsapp));
    tile->setFixedSize(AppTheme::size::tileBox, AppTheme::size::tileBox);
    auto* tileRow = new QHBoxLayout(tile);
    tileRow->setContentsMargins(0, 0, 0, 0);
    tileRow->addWidget(new BrandLogo(Brand::whatsapp, AppTheme::size::iconSm + 4), 0, Qt::AlignCenter);
    row->addWidget(tile, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->addWidget(kit::label(QStringLiteral("تحتاج مساعدة؟"), TextRole::BodyStrong));
    texts->addWidget(kit::paragraph(QStringLiteral("تواصل مع الدعم على واتساب — نساعدك خطوة بخطوة."), TextRole::Meta,
                                    Tone::Muted));
    row->addLayout(texts, 1);
    row->addWidget(kit::icon(QStringLiteral("chevron_left"), AppTheme::size::iconXs, AppTheme::muted));
    QPointer<QWidget> self(card);
    card->setOnTap([self] {
        const QString link = supportLink();
        const QString failure = QStringLiteral("تعذّر فتح واتساب.");
        async::spawn(openOutside(self, link, failure));
    });
    return card;
}

}  // namespace

// The dashboard's state, kept apart from the widget. q points back to the owning screen; view,
// list and items are replaced by every startLoad.
struct DashboardScreen::Impl {
    DashboardScreen* q = nullptr;
    kit::LoadView* view = nullptr;
    QWidget* list = nullptr;
    QVBoxLayout* items = nullptr;
    // Empty from the start of a load until its answer arrives; redraw does nothing while it is
    // empty.
    std::optional<DashboardData> data;
    // Guarded pointers: when a card is deleted here, or with the list that holds it, the pointer
    // becomes null.
    QPointer<SetupProgressCard> setupCard;
    QPointer<ZovedezCard> zovedez;
    QPointer<JourneyHomeCard> journey;
    // Choose the layout in redraw. Both are reported by the setup card and start true, so the
    // first draw uses the setup layout with the store link.
    bool setupActive = true;
    bool published = true;
    // Set by the first Content or Error state of the current view. Keeps the start-up pop-ups to
    // one chance per screen.
    bool firstLoadDone = false;

    void startLoad();
    void apply(const DashboardData& answer);
    void redraw();
    void addFullLayout(const DashboardData& dd);
    void addCounters(const DashboardStats& s);
    static QCoro::Task<> startupPopups(QPointer<DashboardScreen> self);
};

DashboardScreen::DashboardScreen(QWidget* parent)
    : kit::Page(QStringLiteral("الرئيسية"), Body::Scroll, parent), d(std::make_unique<Impl>()) {
    setObjectName(QStringLiteral("dashboardScreen"));
    // Registers "home" as this page's key with the help aid.
    setPageKey(QStringLiteral("home"), Aid::Help);
    d->q = this;
    // The follow card's configuration, each time the dashboard opens; it never fails.
    async::spawn(InstagramFollow::refresh());

    // The title stands at the start: the store's avatar, the greeting and the store's name.
    auto* title = new QWidget;
    auto* titleRow = new QHBoxLayout(title);
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(space::sm + space::xxs);
    titleRow->addWidget(new StoreAvatar(home_style::avatar));
    auto* names = new QVBoxLayout;
    names->setSpacing(0);
    auto* greet = kit::label(home_widgets::greeting(), TextRole::Caption, Tone::Muted);
    greet->setObjectName(QStringLiteral("dashboardGreeting"));
    const QString store = ApiClient::storeName.value_or(QString()).trimmed();
    // A blank or whitespace-only store name gets a fixed fallback title.
    auto* name = kit::label(store.isEmpty() ? QStringLiteral("كافريل") : store, TextRole::Headline);
    name->setObjectName(QStringLiteral("dashboardStoreName"));
    names->addWidget(greet);
    names->addWidget(name);
    titleRow->addLayout(names, 1);
    setTitleWidget(title);

    QPointer<DashboardScreen> self(this);
    auto* news = new QPushButton;
    news->setObjectName(QStringLiteral("dashboardNews"));
    news->setToolTip(QStringLiteral("آخر الأخبار"));
    news->setIcon(app_icon::icon(QStringLiteral("info"), AppTheme::ink, AppTheme::size::icon));
    news->setProperty("kind", QStringLiteral("text"));
    news->setFixedSize(AppTheme::size::iconButton, AppTheme::size::iconButton);
    auto* dot = new CardFrame(news);
    dot->setObjectName(QStringLiteral("dashboardNewsDot"));
    dot->setBorderless();
    dot->setFill(AppTheme::danger);
    dot->setRadius(home_style::newsDot / 2.0);
    // Places the dot near the top right of the button, in the button's own coordinates, a small
    // space in from both edges.
    dot->setGeometry(AppTheme::size::iconButton - home_style::newsDot - space::sm, space::sm, home_style::newsDot,
                     home_style::newsDot);
    dot->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The dot starts from the current unseen value and then follows its changes. The dot is the
    // receiver, so the connection ends with it.
    dot->setVisible(PlatformNews::unseen().value());
    connect(&PlatformNews::unseen(), &NewsUnseen::changed, dot, [dot](bool on) { dot->setVisible(on); });
    connect(news, &QPushButton::clicked, this, [self] {
        if (!self) return;
        Navigator* nav = Navigator::of(self);
        // The news screen is pushed directly rather than through a route.
        if (nav) async::spawn(nav->push(new PlatformNewsScreen));
    });
    addAction(news);
    auto* search = new QPushButton;
    search->setObjectName(QStringLiteral("dashboardSearch"));
    search->setToolTip(QStringLiteral("بحث"));
    search->setIcon(app_icon::icon(QStringLiteral("search"), AppTheme::ink, AppTheme::size::icon));
    search->setProperty("kind", QStringLiteral("text"));
    search->setFixedSize(AppTheme::size::iconButton, AppTheme::size::iconButton);
    connect(search, &QPushButton::clicked, this, [self] {
        if (self) dashboardPushRoute(self, routes::GlobalSearch{});
    });
    addAction(search);
    // Staff with a list of rights work without the assistant.
    if (!ApiClient::permissions) {
        auto* assistant = new QPushButton(app_icon::icon(QStringLiteral("sparkle"), AppTheme::primary, AppTheme::size::iconSm),
                                          QStringLiteral("المساعد"));
        assistant->setObjectName(QStringLiteral("dashboardAssistant"));
        assistant->setProperty("kind", QStringLiteral("text"));
        connect(assistant, &QPushButton::clicked, this, [self] {
            if (self) dashboardPushRoute(self, routes::Assistant{.setupMode = false, .page = std::nullopt});
        });
        addAction(assistant);
    }

    // The connection ends with the screen, so a closed dashboard no longer listens.
    connect(&services::changes::sales(), &services::ChangeCounter::changed, this, [self] {
        if (self) self->reload();
    });
    // The reload hook captures this raw pointer. The sales-change connection above instead uses a
    // guarded pointer.
    kit::setReload(this, [this] { reload(); });
    // The first load starts inside the constructor, so the skeleton is in the column before the
    // screen is shown.
    d->startLoad();
    async::spawn(PlatformNews::check());
}

DashboardScreen::~DashboardScreen() = default;

void DashboardScreen::reload() { d->startLoad(); }

bool DashboardScreen::launchLayout() const { return d->setupActive; }

// Rebuilds the list from scratch for each load. Called by the constructor, by reload, and through
// it by sales changes and the reload hook.
void DashboardScreen::Impl::startLoad() {
    // A fresh view per load: the skeleton shows again at once, and the answer of the view it
    // replaces is dropped with it.
    if (view) {
        view->hide();
        view->deleteLater();
    }
    // The cards of the old list go with it, and reports they still send change nothing.
    data.reset();
    // delete on a null guarded pointer does nothing, so a first load, or cards already gone with
    // their list, pass through here. journey is not deleted here but in apply.
    delete setupCard;
    delete zovedez;
    list = new QWidget;
    list->setObjectName(QStringLiteral("dashboardList"));
    items = new QVBoxLayout(list);
    items->setContentsMargins(0, 0, 0, 0);
    items->setSpacing(home_style::gap);
    view = new kit::LoadView(list, new DashboardSkeleton);
    view->setObjectName(QStringLiteral("dashboardLoad"));
    // The old view was hidden above, so only the new one is ever visible in the column.
    q->column()->addWidget(view);
    QPointer<DashboardScreen> self(q);
    // The fetch result reaches apply only while the screen exists.
    view->load([] { return DashboardService::fetch(); },
               [self](const DashboardData& answer) {
                   if (self) self->d->apply(answer);
                   return true;
               });
    // Comparing v with the current view drops state changes sent by a view that a newer load has
    // already replaced.
    connect(view, &kit::LoadView::stateChanged, q, [self, v = QPointer<kit::LoadView>(view)](kit::LoadView::State s) {
        // Only the first answer of this screen opens the start-up pop-ups; a failed first
        // load opens none.
        if (!self || self->d->firstLoadDone || self->d->view != v) return;
        if (s == kit::LoadView::State::Error) self->d->firstLoadDone = true;
        if (s == kit::LoadView::State::Content) {
            self->d->firstLoadDone = true;
            async::spawn(startupPopups(self));
        }
    });
}

// The setup card's two callbacks redraw only when the reported value differs from the stored one,
// so repeated identical reports do not rebuild the list. Example: a report of active = false
// switches redraw to the full layout.
void DashboardScreen::Impl::apply(const DashboardData& answer) {
    data = answer;
    // Every answer builds its cards anew; they load their own data again.
    QPointer<DashboardScreen> self(q);
    setupCard = new SetupProgressCard(
        [self](bool active) {
            if (!self || self->d->setupActive == active) return;
            self->d->setupActive = active;
            self->d->redraw();
        },
        [self](bool isPublished) {
            if (!self || self->d->published == isPublished) return;
            self->d->published = isPublished;
            self->d->redraw();
        });
    setupCard->setObjectName(QStringLiteral("setupProgressCard"));
    zovedez = new ZovedezCard;
    // journey is deleted and replaced here, since startLoad does not delete it.
    delete journey;
    journey = new JourneyHomeCard;
    redraw();
}

// Reuses the card objects created by apply. The pending strip, store link, follow card, lessons
// card, support card and full-layout cards are built anew on each call.
void DashboardScreen::Impl::redraw() {
    if (!data || !items) return;
    // The setup card keeps its loaded state across layouts: it is moved, not rebuilt.
    // So do the other cards that load their own data: a layout change is no reload.
    const bool zovedezShown = zovedez && !zovedez->isHidden();
    // Detached first, so clearing the layout does not take these three cards with the rest.
    if (setupCard) setupCard->setParent(nullptr);
    if (zovedez) zovedez->setParent(nullptr);
    if (journey) journey->setParent(nullptr);
    kit::clearLayout(items);
    const DashboardData& dd = *data;
    // The pending strip leads both layouts whenever any order is pending.
    if (dd.stats.ordersPending > 0) items->addWidget(pendingStrip(dd.stats.ordersPending));
    if (setupActive) {
        // The store link appears only when the store is published and a storefront is known.
        if (published)
            if (QWidget* link = storeLinkCard()) items->addWidget(link);
        if (setupCard) items->addWidget(setupCard);
        if (journey) items->addWidget(journey);
        if (zovedez) items->addWidget(zovedez);
        items->addWidget(new InstagramFollowCard);
        items->addWidget(lessonsCard());
        items->addWidget(supportCard());
    } else {
        addFullLayout(dd);
    }
    // Reparenting hid these cards, so each is shown again: the setup card always, zovedez as it
    // was before, and journey only when it has something to show.
    if (setupCard) setupCard->show();
    if (zovedez) zovedez->setVisible(zovedezShown);
    if (journey) journey->setVisible(!journey->showsNothing());
    // The final stretch keeps the cards packed at the top of the scroll area.
    items->addStretch(1);
}

// Order of the full layout: self-loading cards, follow card, sales hero or first-sale card, quick
// actions, store link, counters, visits card, chart, recent orders, support card, then lessons.
void DashboardScreen::Impl::addFullLayout(const DashboardData& dd) {
    const DashboardStats& s = dd.stats;
    const QString cur = currency();
    if (setupCard) items->addWidget(setupCard);
    if (journey) items->addWidget(journey);
    if (zovedez) items->addWidget(zovedez);
    items->addWidget(new InstagramFollowCard);
    if (s.revenueMonth > 0) {
        items->addWidget(salesHero(s, cur));
    } else {
        // The published text points to the link card below. The unpublished text gets a share
        // button instead.
        const QString text = published
            ? QStringLiteral("المتاجر اللي بتشارك رابطها كل يوم بتاخد أول طلب أسرع — شارك منتج واحد بقصّة أو بمجموعة "
                             "واتساب. رابطك تحت.")
            : QStringLiteral("المتاجر اللي بتشارك رابطها كل يوم بتاخد أول طلب أسرع. شارك منتج واحد بقصّة أو بمجموعة واتساب.");
        std::optional<QString> label;
        std::function<void()> action;
        if (!published) {
            label = QStringLiteral("شارك متجرك");
            action = [] { async::spawn(share_store::shareStoreLink(QStringLiteral("app_home_sales"))); };
        }
        auto* card = new EncourageCard(QStringLiteral("send"), QStringLiteral("خلّي أول بيعة تجي هالأسبوع"), text, label,
                                       action);
        card->setObjectName(QStringLiteral("firstSaleCard"));
        items->addWidget(card);
    }
    items->addSpacing(space::xs);
    items->addWidget(new QuickActionsGrid(4));
    if (published)
        if (QWidget* link = storeLinkCard()) items->addWidget(link);
    addCounters(s);
    // The visits card appears only with revenue this month, fewer than 20 visits and a published
    // store. The visits counter appears only from 20 visits up.
    if (s.revenueMonth > 0 && s.storeVisits < 20 && published) {
        auto* card = new EncourageCard(
            QStringLiteral("chat"), QStringLiteral("كل زيارة فرصة طلب"),
            QStringLiteral("شارك رابطك بمجموعتين واتساب اليوم، وحطّه بالبايو تبع إنستغرام."), QStringLiteral("شارك الرابط"),
            [] { async::spawn(share_store::shareStoreLink(QStringLiteral("app_home_visits"))); }, AppTheme::orderBlue);
        card->setObjectName(QStringLiteral("visitsCard"));
        items->addWidget(card);
    }
    // The chart is shown only when at least one day has revenue above zero.
    const bool anySales =
        std::any_of(dd.chartPoints.begin(), dd.chartPoints.end(), [](const ChartPoint& p) { return p.revenue > 0; });
    if (anySales) {
        auto* chart = new SectionCard(QStringLiteral("مبيعات آخر 7 أيام"),
                                      new RevenueLineChart(dd.chartPoints, cur, home_style::chartHeight, 7));
        chart->setObjectName(QStringLiteral("revenueSection"));
        items->addWidget(chart);
    }
    if (!dd.recentOrders.empty()) {
        auto* rows = new QWidget;
        auto* col = new QVBoxLayout(rows);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(0);
        // At most six recent orders are shown, in the order the answer gives them.
        for (size_t i = 0; i < dd.recentOrders.size() && i < 6; ++i) col->addWidget(recentOrderTile(dd.recentOrders[i], cur));
        auto* section = new SectionCard(QStringLiteral("آخر الطلبات"), rows);
        section->setObjectName(QStringLiteral("recentOrders"));
        items->addWidget(section);
    }
    items->addWidget(supportCard());
    items->addWidget(lessonsCard());
}

// Each progress value is the count divided by home_widgets::nextGoal of that count. For example,
// if nextGoal returned 10 for 7 orders, the bar would show 0.7. The restock card has no progress
// value.
void DashboardScreen::Impl::addCounters(const DashboardStats& s) {
    QList<QWidget*> cards;
    if (s.ordersMonth > 0) {
        const long long goal = home_widgets::nextGoal(s.ordersMonth);
        auto* c = new KpiCard(QStringLiteral("طلبات هذا الشهر"), Fmt::number(s.ordersMonth), QStringLiteral("document_text"),
                              AppTheme::primary, QStringLiteral("من ") + Fmt::number(goal),
                              static_cast<double>(s.ordersMonth) / static_cast<double>(goal));
        c->setObjectName(QStringLiteral("kpiOrdersMonth"));
        cards << c;
    }
    if (s.storeVisits >= 20) {
        const long long goal = home_widgets::nextGoal(s.storeVisits);
        std::optional<QString> badge;
        // The badge is added only when there was at least one visit today.
        if (s.visitsToday >= 1) badge = QStringLiteral("+") + Fmt::number(s.visitsToday) + QStringLiteral(" اليوم");
        auto* c = new KpiCard(QStringLiteral("زيارات المتجر"), Fmt::number(s.storeVisits), QStringLiteral("eye"),
                              AppTheme::orderBlue, badge, static_cast<double>(s.storeVisits) / static_cast<double>(goal));
        c->setObjectName(QStringLiteral("kpiVisits"));
        cards << c;
    }
    if (s.lowStock > 0 || s.outOfStock > 0) {
        auto* c = new KpiCard(QStringLiteral("بدها تعبئة"), Fmt::number(s.lowStock + s.outOfStock), QStringLiteral("box"),
                              AppTheme::warning);
        c->setObjectName(QStringLiteral("kpiRestock"));
        cards << c;
    }
    // With no counters, no grid is added at all.
    if (cards.isEmpty()) return;
    auto* grid = new BalancedGrid(cards, 4, home_style::gridSpacing, 1.3);
    grid->setObjectName(QStringLiteral("counterGrid"));
    items->addWidget(grid);
}

// Runs in sequence: each later prompt is tried only when the previous one showed nothing and the
// screen still exists. context is taken while self is still valid.
QCoro::Task<> DashboardScreen::Impl::startupPopups(QPointer<DashboardScreen> self) {
    if (!self) co_return;
    QWidget* context = self;
    auto celebrating = Celebration::maybeShow(context);
    const bool celebrated = co_await std::move(celebrating);
    if (celebrated || !self) co_return;
    auto following = follow_prompts::maybePopup(context);
    const bool followShown = co_await std::move(following);
    if (followShown || !self) co_return;
    // The testimonial prompt keeps its own once-per-run rule and is not waited for.
    async::spawn(FeedbackPrompt::maybeShow(self));
}
