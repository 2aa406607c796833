/*
 * Shows the add-on catalogue and lets the merchant enable, open, remove or dismiss each add-on.
 * The constructor builds the load view and starts the load; each load, and each change that
 * succeeds, stores the whole AddonsState, and render rebuilds the list from it into suggested,
 * enabled and other groups, each card's buttons wired back to Impl. Changes go through run, which
 * holds that add-on's SubmitGroup, shows "…" on its buttons and, on success, replaces the
 * catalogue and redraws. enable then opens the add-on's setup screen when it has one, found
 * through addonSetupScreen; screenFor gives the screen of an enabled add-on's "open" button.
 */
#include "screens/addons/addons_screen.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <functional>
#include <map>

#include "core/api_exception.h"
#include "core/async.h"
#include "core/attempt.h"
#include "screens/addons/addons_style.h"
#include "screens/guidance/guidance_exports.h"
#include "screens/common/utf8.h"
#include "screens/screen_registry.h"
#include "services/addons_service.h"
#include "services/lessons_service.h"
#include "services/usage_events.h"
#include "ui/app_icon.h"
#include "kit/controls.h"
#include "kit/load_view.h"
#include "kit/reload.h"
#include "kit/submit.h"
#include "ui/navigator.h"
#include "ui/theme.h"
#include "widgets/card_frame.h"
#include "widgets/list_skeleton.h"
#include "screens/accounting/accounting_routes.h"
#include "screens/analytics/analytics_routes.h"
#include "screens/customers/customers_routes.h"
#include "screens/design/design_routes.h"
#include "screens/digital/digital_routes.h"
#include "screens/inventory/inventory_routes.h"
#include "screens/pos/pos_routes.h"
#include "screens/settings/settings_routes.h"

using AppTheme::TextRole;
using AppTheme::Tone;
namespace space = AppTheme::space;

namespace addons_screen {

// Maps setup names to routes of other areas; any other name gives none, and enable then opens
// nothing. Here "wallet" leads to the orders tab of Settings, while screenFor sends the same key
// to WalletTopups.
std::optional<routes::Route> addonSetupScreen(const QString& setup) {
    if (setup == QLatin1String("pos")) return routes::Pos{};
    if (setup == QLatin1String("inventory")) return routes::InventoryHub{};
    if (setup == QLatin1String("loyalty")) return routes::DigitalHub{};
    if (setup == QLatin1String("referrals")) return routes::ReferralLinks{};
    if (setup == QLatin1String("popup")) return routes::StorePopup{};
    if (setup == QLatin1String("wallet")) return routes::Settings{.tab = QStringLiteral("orders"), .focus = {}};
    if (setup == QLatin1String("customer_assistant")) return routes::Settings{.tab = QStringLiteral("assistant"), .focus = {}};
    if (setup == QLatin1String("pricing")) return routes::Settings{.tab = QStringLiteral("pricing"), .focus = {}};
    return std::nullopt;
}

// The screen the "open" button of an enabled add-on pushes. Keys not listed here, such as
// "templates" or "bundles", give none, and their "open" button does nothing.
std::optional<routes::Route> screenFor(const QString& key) {
    if (key == QLatin1String("pos")) return routes::Pos{};
    if (key == QLatin1String("inventory")) return routes::InventoryHub{};
    if (key == QLatin1String("accounting")) return routes::Accounting{};
    if (key == QLatin1String("loyalty")) return routes::DigitalHub{};
    if (key == QLatin1String("referrals")) return routes::ReferralLinks{};
    if (key == QLatin1String("popup")) return routes::StorePopup{};
    if (key == QLatin1String("abandoned_carts")) return routes::AbandonedCarts{};
    if (key == QLatin1String("reviews")) return routes::Reviews{};
    if (key == QLatin1String("newsletter")) return routes::Newsletter{};
    if (key == QLatin1String("barcode_labels")) return routes::BarcodeLabels{};
    if (key == QLatin1String("wallet")) return routes::WalletTopups{};
    if (key == QLatin1String("customer_assistant")) return routes::Settings{.tab = QStringLiteral("assistant"), .focus = {}};
    return std::nullopt;
}

}  // namespace addons_screen

namespace {

QString iconFor(const QString& key) {
    // Built once, on the first call; a key missing from it, or an empty one, gets the generic grid
    // icon.
    static const std::map<QString, QString> icons = {
        {QStringLiteral("pos"), QStringLiteral("barcode_scanner")},
        {QStringLiteral("inventory"), QStringLiteral("cube")},
        {QStringLiteral("accounting"), QStringLiteral("money:filled")},
        {QStringLiteral("loyalty"), QStringLiteral("tag:filled")},
        {QStringLiteral("referrals"), QStringLiteral("link")},
        {QStringLiteral("popup"), QStringLiteral("apps")},
        {QStringLiteral("brand_supplier"), QStringLiteral("tag")},
        {QStringLiteral("templates"), QStringLiteral("table")},
        {QStringLiteral("sale_schedule"), QStringLiteral("calendar")},
        {QStringLiteral("wholesale"), QStringLiteral("cube:filled")},
        {QStringLiteral("bundles"), QStringLiteral("box:filled")},
        {QStringLiteral("abandoned_carts"), QStringLiteral("cart")},
        {QStringLiteral("reviews"), QStringLiteral("star:filled")},
        {QStringLiteral("newsletter"), QStringLiteral("mail:filled")},
        {QStringLiteral("auto_pricing"), QStringLiteral("arrow_trending")},
        {QStringLiteral("country_pricing"), QStringLiteral("globe")},
        {QStringLiteral("barcode_labels"), QStringLiteral("barcode_scanner")},
        {QStringLiteral("ai_studio"), QStringLiteral("sparkle")},
        {QStringLiteral("product_video"), QStringLiteral("video:filled")},
    };
    const auto it = icons.find(key);
    return it == icons.end() ? QStringLiteral("grid:filled") : it->second;
}

// A heading row of icon and bold title; the title label gets the row's object name plus "Text", so
// each group's heading can be found by name.
QWidget* groupTitle(const QString& name, const QString& icon, const QString& title) {
    auto* row = new QWidget;
    row->setObjectName(name);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, space::sm, 0, 0);
    h->setSpacing(space::sm);
    h->addWidget(kit::icon(icon, addons_style::icon, AppTheme::primary));
    auto* text = kit::label(title, TextRole::BodyStrong);
    text->setObjectName(name + QStringLiteral("Text"));
    h->addWidget(text, 1);
    return row;
}

// A borderless card of one paragraph: a warning uses the warning fill and ink, otherwise the note
// tint with the label's default tone.
QWidget* note(const QString& name, const QString& text, bool warning) {
    auto* box = new CardFrame;
    box->setObjectName(name);
    box->setFill(warning ? addons_style::warningTint : addons_style::noteTint);
    box->setBorderless();
    box->setRadius(AppTheme::radiusCard);
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(space::gutter, space::md, space::gutter, space::md);
    auto* label = kit::paragraph(text, TextRole::Label);
    label->setObjectName(name + QStringLiteral("Text"));
    if (warning) label->setToneColor(addons_style::warningInk);
    v->addWidget(label);
    return box;
}

// "شاهد الشرح" when the add-on has a lesson; nothing otherwise.
class AddonVideo : public QWidget {
public:
    // Starts hidden and asks for the add-on's lesson in the background; the widget stays hidden
    // and empty unless a lesson comes back.
    explicit AddonVideo(const QString& key) {
        setObjectName(QStringLiteral("addonVideo_") + key);
        auto* h = new QHBoxLayout(this);
        h->setContentsMargins(0, 0, 0, 0);
        hide();
        async::spawn(find(QPointer<AddonVideo>(this), QStringLiteral("addons.") + key));
    }

private:
    static QCoro::Task<> find(QPointer<AddonVideo> self, QString pageKey) {
        auto asking = LessonsService::forPage(pageKey);
        const std::optional<Lesson> lesson = co_await std::move(asking);
        // The card may have been rebuilt, destroying this widget, before the answer arrives; then
        // nothing is added.
        if (!self || !lesson) co_return;
        auto* play = new QPushButton(app_icon::icon(QStringLiteral("play"), AppTheme::primary, AppTheme::size::iconSm),
                                     u("شاهد الشرح"));
        play->setObjectName(self->objectName() + QStringLiteral("Play"));
        play->setProperty("kind", QStringLiteral("text"));
        // Copied so the button's work keeps the lesson after this coroutine ends.
        const Lesson l = *lesson;
        kit::submit(play, [l]() -> QCoro::Task<> {
            // The lesson is marked watched, and that call awaited, before the tutorial is played.
            auto marking = LessonsService::markWatched(l.id);
            co_await std::move(marking);
            // The lesson's address opens only through the safe launcher (https with a host).
            auto playing = page_help::playTutorial(l.raw);
            co_await std::move(playing);
        });
        self->layout()->addWidget(play);
        self->show();
    }
};

}  // namespace

struct AddonsScreen::Impl {
    // Back-pointer to the owning screen, set in the constructor before build uses it.
    AddonsScreen* q;
    QString from;
    kit::LoadView* view = nullptr;
    QWidget* content = nullptr;
    QVBoxLayout* list = nullptr;
    std::optional<AddonsState> catalogue;
    // The add-on whose change is running; any card drawn for it meanwhile shows "…" on its enable
    // or remove button.
    std::optional<QString> busyKey;
    // The key of the add-on a successful enable just switched on; it draws the "added" line on
    // that card and allows the setup screen to open. A successful remove or dismiss clears it.
    std::optional<QString> justAdded;
    // One lock per add-on: its card's buttons, one change at a time; a card drawn again
    // while its change runs joins locked.
    std::map<QString, kit::SubmitGroup*> groups;

    kit::SubmitGroup* groupOf(const QString& key) {
        // operator[] inserts a null entry on the first lookup of a key, which is then filled with
        // a group parented to the screen, not to a card; so the group, and its running state,
        // outlives each render.
        kit::SubmitGroup*& group = groups[key];
        if (!group) group = new kit::SubmitGroup(q);
        return group;
    }

    void build() {
        content = new QWidget;
        content->setObjectName(QStringLiteral("addonsList"));
        list = new QVBoxLayout(content);
        list->setContentsMargins(0, 0, 0, 0);
        list->setSpacing(addons_style::cardGap);
        view = new kit::LoadView(content, new ListSkeleton);
        view->setObjectName(QStringLiteral("addonsLoad"));
        view->setErrorName(QStringLiteral("addonsError"));
        view->setErrorText(u("تعذّر تحميل الإضافات"));
        view->setErrorHint(u("تأكّد من الاتصال بالإنترنت وحاول مرة أخرى."));
        q->column()->addWidget(view);
        QPointer<AddonsScreen> self(q);
        // The page's reload loads the catalogue again, only while the screen still exists.
        kit::setReload(q, [self] {
            if (self) self->d->load();
        });
    }

    void load() {
        QPointer<AddonsScreen> self(q);
        // Returning false tells the load view the screen is gone. After each successful load, each
        // suggested add-on not yet enabled is tracked as seen, so a reload tracks it again.
        view->load([] { return AddonsService::fetch(); },
                   [self](const AddonsState& state) {
                       if (!self) return false;
                       self->d->catalogue = state;
                       self->d->render();
                       for (const Addon& a : state.addons)
                           if (a.suggestion && !a.enabled)
                               VozurozOrozuv::track(QStringLiteral("addon_suggest_view"), Json{{"k", a.key.toStdString()}});
                       return true;
                   });
    }

    void render() {
        // The old cards are cleared first; without a catalogue the list stays empty.
        kit::clearLayout(list);
        if (!catalogue) return;
        const AddonsState& s = *catalogue;
        // When the catalogue is not active, only the note is shown, without intro or cards.
        if (!s.active()) {
            list->addWidget(note(QStringLiteral("addonsAllShown"), u("كل الأدوات ظاهرة، ولا يلزمك إضافة شيء."), false));
            list->addStretch(1);
            return;
        }
        auto* intro = kit::paragraph(
            u("في متجرك كل الأساسيات: المنتجات، والطلبات، والدفع، والشحن، والتصميم. وهنا أدوات إضافية: كل أداة تفعّلها "
              "تظهر في التطبيق، وإذا لم تعد تحتاجها تزيلها دون أن تفقد شيئًا من بياناتك."),
            TextRole::Label, Tone::Muted);
        intro->setObjectName(QStringLiteral("addonsIntro"));
        list->addWidget(intro);
        // The publish-first warning appears only in simple mode while the store is not yet
        // published.
        if (s.mode == QLatin1String("simple") && !s.published)
            list->addWidget(note(QStringLiteral("addonsPublishFirst"),
                                 u("ركّز الآن على نشر متجرك. بعد النشر نقترح عليك الأدوات التي تفيد عملك، من أرقام متجرك."),
                                 true));
        std::vector<const Addon*> suggested, on, others;
        // Enabled wins over suggestion: an enabled add-on that still has a suggestion goes to the
        // enabled group. Only the suggested group's cards get the highlight border and the "not
        // now" button.
        for (const Addon& a : s.addons) {
            if (a.enabled) on.push_back(&a);
            else if (a.suggestion) suggested.push_back(&a);
            else others.push_back(&a);
        }
        if (!suggested.empty()) {
            list->addWidget(groupTitle(QStringLiteral("addonsSuggested"), QStringLiteral("sparkle"), u("مقترحة لك")));
            for (const Addon* a : suggested) list->addWidget(card(*a, true, true));
        }
        if (!on.empty()) {
            list->addWidget(groupTitle(QStringLiteral("addonsOn"), QStringLiteral("checkmark_circle:filled"), u("المفعّلة لديك")));
            for (const Addon* a : on) list->addWidget(card(*a, false, false));
        }
        if (!others.empty()) {
            // The last group is titled "other add-ons" only when a group is drawn above it; alone
            // it is titled plainly "add-ons".
            const bool more = !suggested.empty() || !on.empty();
            list->addWidget(groupTitle(QStringLiteral("addonsOthers"), QStringLiteral("grid:filled"),
                                       more ? u("إضافات أخرى") : u("الإضافات")));
            for (const Addon* a : others) list->addWidget(card(*a, false, false));
        }
        list->addStretch(1);
    }

    // The add-on's icon, name and what it does.
    static QLayout* cardHead(const Addon& a) {
        auto* head = new QHBoxLayout;
        head->setSpacing(space::md);
        const QColor tint = a.enabled ? addons_style::on : addons_style::off;
        head->addWidget(kit::iconBox(iconFor(a.key), addons_style::icon, tint, AppTheme::tileBg(tint),
                                     addons_style::iconTile, AppTheme::radiusCard),
                        0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(space::xxs);
        texts->addWidget(kit::label(a.title, TextRole::BodyStrong));
        texts->addWidget(kit::paragraph(a.blurb, TextRole::Meta, Tone::Muted));
        head->addLayout(texts, 1);
        return head;
    }

    // Why it is suggested, and what it brings.
    static void addReasons(QVBoxLayout* col, const Addon& a) {
        // The reason box shows only for a suggestion not yet enabled; the points show for every
        // add-on.
        if (a.suggestion && !a.enabled) {
            auto* why = new CardFrame;
            why->setObjectName(QStringLiteral("addonWhy_") + a.key);
            why->setFill(addons_style::suggestionTint);
            why->setBorderless();
            why->setRadius(AppTheme::radiusSm);
            auto* wv = new QHBoxLayout(why);
            wv->setContentsMargins(space::md, space::sm, space::md, space::sm);
            wv->setSpacing(space::xs);
            wv->addWidget(kit::label(u("لماذا نقترحها: "), TextRole::LabelStrong), 0, Qt::AlignTop);
            wv->addWidget(kit::paragraph(*a.suggestion, TextRole::Label), 1);
            col->addWidget(why);
        }
        for (const QString& point : a.points) {
            auto* row = new QHBoxLayout;
            row->setSpacing(space::xs);
            row->addWidget(kit::icon(QStringLiteral("checkmark"), AppTheme::size::iconXs, AppTheme::success), 0, Qt::AlignTop);
            row->addWidget(kit::paragraph(point, TextRole::Meta), 1);
            col->addLayout(row);
        }
    }

    // Switch on (or open and remove), its video, and "not now" for a suggestion.
    QLayout* cardButtons(const Addon& a, bool canDismiss, QWidget* frame) {
        // True while this add-on's change runs, so a card redrawn meanwhile shows "…" rather than
        // the words.
        const bool busy = busyKey && *busyKey == a.key;
        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(space::sm);
        QPointer<AddonsScreen> self(q);
        const QString key = a.key;
        if (!a.enabled) {
            auto* enable = new QPushButton(busy ? u("…") : u("فعّل"));
            enable->setObjectName(QStringLiteral("addonEnable_") + key);
            enable->setProperty("kind", QStringLiteral("filled"));
            // The enable, remove and "not now" buttons join the add-on's group so one lock covers
            // them; "open" does not, and stays usable while a change runs.
            groupOf(key)->add(enable);
            const Addon shown = a;
            // The card frame as context drops the connection when the card is destroyed by the
            // next render.
            QObject::connect(enable, &QPushButton::clicked, frame, [self, shown, enable] {
                if (self) async::spawn(self->d->enable(shown, enable));
            });
            buttons->addWidget(enable);
        } else {
            auto* open = new QPushButton(u("افتح"));
            open->setObjectName(QStringLiteral("addonOpen_") + key);
            open->setProperty("kind", QStringLiteral("filled"));
            QObject::connect(open, &QPushButton::clicked, frame, [self, key] {
                if (self) self->d->open(key);
            });
            auto* remove = new QPushButton(busy ? u("…") : u("إزالة من القائمة"));
            remove->setObjectName(QStringLiteral("addonRemove_") + key);
            remove->setProperty("kind", QStringLiteral("text"));
            groupOf(key)->add(remove);
            QObject::connect(remove, &QPushButton::clicked, frame, [self, key, remove] {
                if (!self) return;
                // Removing passes enabled false, so a success clears justAdded and no setup screen
                // opens.
                Op op = [key] { return AddonsService::disable(key); };
                async::spawn(self->d->run(remove, key, std::move(op), false));
            });
            buttons->addWidget(open);
            buttons->addWidget(remove);
        }
        buttons->addWidget(new AddonVideo(key));
        // "Not now" shows only when canDismiss is set, which render does only for the suggested
        // group, and only while not enabled.
        if (canDismiss && !a.enabled) {
            auto* later = new QPushButton(u("ليس الآن"));
            later->setObjectName(QStringLiteral("addonDismiss_") + key);
            later->setProperty("kind", QStringLiteral("text"));
            groupOf(key)->add(later);
            QObject::connect(later, &QPushButton::clicked, frame, [self, key, later] {
                if (!self) return;
                Op op = [key] { return AddonsService::dismiss(key); };
                async::spawn(self->d->run(later, key, std::move(op), false));
            });
            buttons->addWidget(later);
        }
        buttons->addStretch(1);
        return buttons;
    }

    QWidget* card(const Addon& a, bool highlight, bool canDismiss) {
        auto* frame = new CardFrame;
        frame->setObjectName(QStringLiteral("addon_") + a.key);
        frame->setBorder(highlight ? addons_style::highlightBorder : addons_style::plainBorder);
        frame->setRadius(AppTheme::radiusCard);
        auto* col = new QVBoxLayout(frame);
        col->setContentsMargins(space::gutter, space::gutter, space::gutter, space::md);
        col->setSpacing(space::sm);
        col->addLayout(cardHead(a));
        addReasons(col, a);
        // The "added" line shows on one card only: the key in justAdded, and only while that
        // add-on is enabled.
        if (a.enabled && justAdded && *justAdded == a.key) {
            auto* added = kit::label(u("✓ أُضيفت، وتجدها الآن في التطبيق."), TextRole::MetaStrong, Tone::Success);
            added->setObjectName(QStringLiteral("addonAdded_") + a.key);
            col->addWidget(added);
        }
        col->addLayout(cardButtons(a, canDismiss, frame));
        return frame;
    }

    using Op = std::function<QCoro::Task<AddonsState>()>;

    // One change of one add-on: its card is busy until the answer; the answer replaces the
    // whole catalogue. A failure keeps the catalogue and says only that it did not work.
    QCoro::Task<> run(QPointer<QAbstractButton> button, QString key, Op op, bool enabled) {
        QPointer<AddonsScreen> self(q);
        kit::SubmitGroup* group = groupOf(key);
        // A second press while this add-on's change runs returns at once, with no "…" and no
        // redraw.
        if (group->isRunning()) co_return;
        busyKey = key;
        // What the card's buttons said, for a failure that leaves the card as it was.
        std::vector<std::pair<QPointer<QPushButton>, QString>> before;
        // findChild searches the whole screen by object name and takes the first match; each
        // button found has its words saved, then shows "…".
        for (const char* prefix : {"addonEnable_", "addonRemove_"}) {
            if (auto* b = q->findChild<QPushButton*>(QString::fromLatin1(prefix) + key)) {
                before.emplace_back(b, b->text());
                b->setText(u("…"));
            }
        }
        // A failed attempt throws a UserFacingError with the message, and the catalogue and
        // justAdded are left unchanged; a success replaces the whole catalogue.
        kit::SubmitWork work = [self, key, op, enabled]() -> QCoro::Task<> {
            auto call = op();
            auto attempting = async::attempt(std::move(call));
            auto result = co_await std::move(attempting);
            if (!self) co_return;
            if (!result) throw UserFacingError(u("تعذّر ذلك، حاول مرة أخرى."));
            self->d->catalogue = *result;
            self->d->justAdded = enabled ? std::optional<QString>(key) : std::nullopt;
        };
        auto sending = group->run(button, std::move(work));
        const bool changed = co_await std::move(sending);
        if (!self) co_return;
        // Cleared before the redraw so the new buttons show their words, not "…".
        busyKey.reset();
        // A success redraws every card from the new catalogue, which also drops the buttons saved
        // in before.
        if (changed) {
            render();
            co_return;
        }
        // Refused: the catalogue is as it was, so the list is not rebuilt and stays where the
        // merchant was reading; the lock gave the card's buttons back, and their words return.
        for (const auto& [b, text] : before)
            if (b) b->setText(text);
    }

    QCoro::Task<> enable(Addon addon, QPointer<QAbstractButton> button) {
        QPointer<AddonsScreen> self(q);
        // The origin sent with the enable: "zovedez" when the screen was opened with that source,
        // else "suggest" for a suggested add-on, else "merchant".
        const QString origin = from == QLatin1String("zovedez") ? QStringLiteral("zovedez")
                               : addon.suggestion              ? QStringLiteral("suggest")
                                                               : QStringLiteral("merchant");
        const QString key = addon.key;
        Op op = [key, origin] { return AddonsService::enable(key, origin); };
        auto running = run(button, key, std::move(op), true);
        co_await std::move(running);
        // The setup screen opens only if the screen still exists, justAdded names this key after
        // the change, and the add-on has a setup name; an unknown setup name opens nothing.
        if (!self || !justAdded || *justAdded != key || !addon.setup) co_return;
        // The setup name as the card showed it before the switch.
        if (const std::optional<routes::Route> setup = addons_screen::addonSetupScreen(*addon.setup))
            if (Navigator* nav = Navigator::of(q)) (void)nav->push(screens::open(*setup));
    }

    void open(const QString& key) {
        // A key without a screen, or a page without a navigator, leaves the press without effect.
        const std::optional<routes::Route> route = addons_screen::screenFor(key);
        if (!route) return;
        if (Navigator* nav = Navigator::of(q)) (void)nav->push(screens::open(*route));
    }
};

AddonsScreen::AddonsScreen(const QString& from, QWidget* parent)
    : kit::Page(QString::fromUtf8("الإضافات"), Body::Scroll, parent), d(std::make_unique<Impl>()) {
    setObjectName(QStringLiteral("addonsScreen"));
    // q and from must be set before build and load, which use q, and before any enable, which
    // reads from.
    d->q = this;
    d->from = from;
    setPageKey(QStringLiteral("addons"), Aid::Lesson);
    d->build();
    VozurozOrozuv::track(QStringLiteral("addons_view"));
    // The load starts only after build, since it runs through the view build created.
    d->load();
}

AddonsScreen::~AddonsScreen() = default;
