/*
 * Shows the app's notification settings: a fixed card for new orders, whose sentence comes from
 * the fetched prefs, then one switch per category from NotificationPrefsService. The constructor
 * builds the load view and starts a fetch; each successful fetch, whether from that first call or
 * from kit::setReload, redraws the whole list from prefs. A tap changes its category in prefs at
 * once and sends it; a refusal flips the value back and rethrows into the category's lock. Locks
 * are kept per key across redraws, so a change still on its way keeps blocking its switch after
 * the list is rebuilt.
 */
#include "screens/addons/notification_prefs_screen.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "core/async.h"
#include "core/attempt.h"
#include "screens/addons/addons_style.h"
#include "screens/common/utf8.h"
#include "services/notification_prefs_service.h"
#include "kit/controls.h"
#include "kit/submit.h"
#include "kit/load_view.h"
#include "kit/reload.h"
#include "ui/snack.h"
#include "ui/theme.h"
#include "widgets/app_switch.h"
#include "widgets/card_frame.h"
#include "widgets/list_skeleton.h"

using AppTheme::TextRole;
using AppTheme::Tone;
namespace space = AppTheme::space;

namespace {

// Sets only the name and corner radius; each caller gives the card its own layout and margins.
CardFrame* plainCard(const QString& name) {
    auto* card = new CardFrame;
    card->setObjectName(name);
    card->setRadius(AppTheme::radiusCard);
    return card;
}

}  // namespace

// prefs is the source of every switch's value; tiles maps a category key to the tile from the
// latest render and is emptied at each redraw.
struct NotificationPrefsScreen::Impl {
    NotificationPrefsScreen* q = nullptr;
    kit::LoadView* view = nullptr;
    QWidget* content = nullptr;
    QVBoxLayout* col = nullptr;
    NotificationPrefs prefs;
    std::map<QString, AppSwitchListTile*> tiles;
    // One lock per category: its switch waits while its change is on its way, also when the
    // page was drawn again meanwhile.
    std::map<QString, kit::SubmitGroup*> locks;

    // A key's lock is created on first use and then reused, so the same lock object covers that
    // category across every redraw.
    kit::SubmitGroup* lockOf(const QString& key) {
        kit::SubmitGroup*& lock = locks[key];
        if (!lock) lock = new kit::SubmitGroup(q);
        return lock;
    }

    void build() {
        content = new QWidget;
        content->setObjectName(QStringLiteral("notificationPrefsList"));
        col = new QVBoxLayout(content);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(addons_style::cardGap);
        ListSkeleton::Options rows;
        rows.count = addons_style::skeletonRows;
        // While fetching, a list skeleton of skeletonRows rows is shown.
        view = new kit::LoadView(content, new ListSkeleton(rows));
        view->setObjectName(QStringLiteral("notificationPrefsLoad"));
        view->setErrorName(QStringLiteral("notificationPrefsError"));
        q->column()->addWidget(view);
        QPointer<NotificationPrefsScreen> self(q);
        // A reload fetches again and, on success, redraws the whole list through load.
        kit::setReload(q, [self] {
            if (self) self->d->load();
        });
    }

    void load() {
        QPointer<NotificationPrefsScreen> self(q);
        view->load([] { return NotificationPrefsService::fetch(); },
                   [self](const NotificationPrefs& answer) {
                       if (!self) return false;
                       // prefs is replaced wholesale by the answer, and the list is redrawn from
                       // it.
                       self->d->prefs = answer;
                       self->d->render();
                       return true;
                   });
    }

    void render() {
        // Everything in the column is removed and tiles is emptied before drawing, so tiles keeps
        // no pointer to a removed switch.
        kit::clearLayout(col);
        tiles.clear();
        // New orders: always on, nothing to tap.
        auto* always = plainCard(QStringLiteral("notificationAlways"));
        auto* ah = new QHBoxLayout(always);
        ah->setContentsMargins(space::gutter, space::md, space::gutter, space::md);
        ah->setSpacing(space::md);
        ah->addWidget(kit::iconBox(QStringLiteral("alert:filled"), addons_style::icon, addons_style::bell,
                                   AppTheme::tileBg(addons_style::bell), addons_style::iconTile, AppTheme::radiusCard));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(space::xxs);
        texts->addWidget(kit::label(u("الطلبات الجديدة"), TextRole::BodyStrong));
        // The new-orders sentence is the text the server sends in prefs.always.
        auto* sentence = kit::paragraph(prefs.always, TextRole::Meta, Tone::Muted);
        sentence->setObjectName(QStringLiteral("notificationAlwaysText"));
        texts->addWidget(sentence);
        ah->addLayout(texts, 1);
        ah->addWidget(kit::icon(QStringLiteral("lock_closed"), addons_style::icon, AppTheme::muted));
        col->addWidget(always);

        // The categories' card stands even when the store sends none: the page keeps its shape.
        auto* card = plainCard(QStringLiteral("notificationCategories"));
        auto* cv = new QVBoxLayout(card);
        cv->setContentsMargins(0, space::xs, 0, space::xs);
        cv->setSpacing(0);
        QPointer<NotificationPrefsScreen> self(q);
        for (size_t i = 0; i < prefs.categories.size(); ++i) {
            const NotificationCategory& c = prefs.categories[i];
            // Dividers go only between rows: three categories give two dividers, and zero
            // categories leave an empty card.
            if (i > 0) cv->addWidget(kit::divider());
            auto* tile = new AppSwitchListTile(c.label, c.enabled, {}, c.hint);
            tile->setObjectName(QStringLiteral("notification_") + c.key);
            tile->appSwitch()->setObjectName(QStringLiteral("notificationSwitch_") + c.key);
            // The key is copied by value because a later fetch replaces prefs.categories, which c
            // refers into.
            const QString key = c.key;
            tile->setOnChanged([self, key](bool on) {
                if (self) async::spawn(self->d->set(key, on));
            });
            // The tile joins its category's lock, and add's result is stored as the tile; a lock
            // still running from before the redraw thus covers the new tile too.
            tiles[key] = lockOf(key)->add(tile);
            cv->addWidget(tile);
        }
        col->addWidget(card);
        auto* foot = kit::paragraph(u("المطفي ما بيوصلك كإشعار، بس بتلاقيه جوّا التطبيق متل العادة."), TextRole::Caption,
                                    Tone::Muted);
        foot->setObjectName(QStringLiteral("notificationFootnote"));
        col->addWidget(foot);
        col->addStretch(1);
        // Once every tile exists, each is synced to prefs again.
        refreshSwitches();
    }

    // Each switch shows its category's value.
    void refreshSwitches() {
        for (const NotificationCategory& c : prefs.categories) {
            const auto it = tiles.find(c.key);
            // Categories without a tile are skipped.
            if (it != tiles.end()) it->second->setValue(c.enabled);
        }
    }

    // A linear search by key; the pointer points into prefs.categories and is valid only until
    // prefs is next replaced.
    NotificationCategory* find(const QString& key) {
        for (NotificationCategory& c : prefs.categories)
            if (c.key == key) return &c;
        return nullptr;
    }

    // Shown at once, sent, and put back with the server's message when it is refused.
    QCoro::Task<> set(QString key, bool enabled) {
        kit::SubmitGroup* lock = lockOf(key);
        NotificationCategory* c = find(key);
        // An unknown key, or a change already on its way for this key, ends the call without
        // sending anything.
        if (!c || lock->isRunning()) co_return;
        c->enabled = enabled;
        refreshSwitches();
        QPointer<NotificationPrefsScreen> self(q);
        // The work captures key and enabled, not c, and finds the category again afterwards,
        // because prefs may be replaced while the request runs.
        kit::SubmitWork work = [self, key, enabled]() -> QCoro::Task<> {
            auto call = NotificationPrefsService::set(key, enabled);
            auto sending = async::attempt(std::move(call));
            auto result = co_await std::move(sending);
            if (!self || result) co_return;
            // Only this category goes back: turning it on and being refused sets it off again.
            if (NotificationCategory* back = self->d->find(key)) back->enabled = !enabled;
            self->d->refreshSwitches();
            // The failure is rethrown so that lock->run receives it as the outcome of the work.
            std::rethrow_exception(result.failure().error);
        };
        // The result of run is awaited and dropped; putting the value back is done inside the
        // work.
        auto running = lock->run(nullptr, std::move(work));
        (void)co_await std::move(running);
    }
};

// build must run before load, because load uses the view that build creates.
NotificationPrefsScreen::NotificationPrefsScreen(QWidget* parent)
    : kit::Page(QString::fromUtf8("إشعارات التطبيق"), Body::Scroll, parent), d(std::make_unique<Impl>()) {
    setObjectName(QStringLiteral("notificationPrefsScreen"));
    d->q = this;
    setPageKey(QStringLiteral("notification_prefs"), Aid::Lesson);
    d->build();
    d->load();
}

NotificationPrefsScreen::~NotificationPrefsScreen() = default;
