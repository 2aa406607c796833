#include "screens/screen_registry.h"

#include <QPointer>
#include <QVBoxLayout>
#include <map>
#include <string_view>

#include "core/async.h"
#include "screens/assistant/assistant_routes.h"
#include "screens/common/account_actions.h"
#include "kit/controls.h"
#include "kit/page.h"
#include "ui/navigator.h"
#include "ui/notifications.h"

namespace screens {

namespace {

// By route name (a route's kName, a literal): names are one per route (the routes test
// checks it).
std::map<std::string_view, RouteFactory>& table() {
    static std::map<std::string_view, RouteFactory> t;
    return t;
}

// The page of a screen that is not built yet. It is never a trap: it has the back control
// of every page, and when it is the only page of the window (a cashier's or an owner's
// first page) it offers to sign out.
class PlaceholderPage : public kit::Page {
public:
    explicit PlaceholderPage(const routes::Route& route) : kit::Page(titleOf(route)), route_(route) {
        setObjectName(QStringLiteral("placeholder_") + routes::nameOf(route));
        setCentredVertically(true);
        kit::Label* head = kit::label(title(), kit::TextRole::Title);
        head->setLogicalAlignment(Qt::AlignCenter);
        kit::Label* note = kit::label(QStringLiteral("هذه الشاشة قيد التجهيز"), kit::TextRole::Body, kit::Tone::Muted);
        note->setLogicalAlignment(Qt::AlignCenter);
        column()->addWidget(head);
        column()->addWidget(note);
        signOut_ = kit::link(QStringLiteral("تسجيل الخروج"), QStringLiteral("placeholderSignOut"));
        signOut_->hide();
        QPointer<PlaceholderPage> self(this);
        connect(signOut_, &QPushButton::clicked, this, [self] {
            if (self) async::spawn(account_actions::confirmLogout(self));
        });
        column()->addWidget(signOut_, 0, Qt::AlignHCenter);
    }
    const routes::Route& route() const { return route_; }

protected:
    void showEvent(QShowEvent* event) override {
        kit::Page::showEvent(event);
        // Alone in the window's own navigator: nothing else leads anywhere.
        const Navigator* nav = Navigator::of(this);
        signOut_->setVisible(!canGoBack() && nav && nav == notifications::appNavigator());
    }

private:
    routes::Route route_;
    QPushButton* signOut_;
};

}  // namespace

namespace detail {
void registerFactory(const char* name, RouteFactory factory) { table()[name] = std::move(factory); }
void registerMaker(const char* name, QWidget* (*maker)(const routes::Route&)) { table()[name] = RouteFactory(maker); }
}  // namespace detail

bool isRegistered(const routes::Route& route) { return table().count(route.name()) != 0; }

QWidget* open(const routes::Route& route) {
    const auto it = table().find(route.name());
    if (it != table().end() && it->second) return it->second(route);
    return new PlaceholderPage(route);
}

QString titleOf(const routes::Route& route) {
    if (const auto* assistant = route.as<routes::Assistant>(); assistant && assistant->setupMode)
        return QStringLiteral("تجهيز متجرك");
    return QString::fromUtf8(route.title());
}

const routes::Route* placeholderRoute(const QWidget* page) {
    const auto* p = dynamic_cast<const PlaceholderPage*>(page);
    return p ? &p->route() : nullptr;
}

}  // namespace screens
