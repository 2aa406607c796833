#include "screens/screen_registry.h"

#include <QPointer>
#include <QVBoxLayout>
#include <map>

#include "core/async.h"
#include "screens/common/account_actions.h"
#include "ui/kit/controls.h"
#include "ui/kit/page.h"
#include "ui/navigator.h"
#include "ui/notifications.h"

namespace routes {

QString nameOf(const Route& route) {
    return std::visit([](const auto& r) { return QString::fromLatin1(std::decay_t<decltype(r)>::kName); }, route);
}

}  // namespace routes

namespace screens {

namespace {

std::map<size_t, RouteFactory>& table() {
    static std::map<size_t, RouteFactory> t;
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
void registerIndex(size_t index, RouteFactory factory) { table()[index] = std::move(factory); }
void registerMaker(size_t index, QWidget* (*maker)(const routes::Route&)) { table()[index] = RouteFactory(maker); }
}  // namespace detail

bool isRegistered(const routes::Route& route) { return table().count(route.index()) != 0; }

QWidget* open(const routes::Route& route) {
    const auto it = table().find(route.index());
    if (it != table().end() && it->second) return it->second(route);
    return new PlaceholderPage(route);
}

QString titleOf(const routes::Route& route) {
    if (const auto* assistant = std::get_if<routes::Assistant>(&route); assistant && assistant->setupMode)
        return QStringLiteral("تجهيز متجرك");
    return std::visit([](const auto& r) { return QString::fromUtf8(std::decay_t<decltype(r)>::kTitle); }, route);
}

const routes::Route* placeholderRoute(const QWidget* page) {
    const auto* p = dynamic_cast<const PlaceholderPage*>(page);
    return p ? &p->route() : nullptr;
}

}  // namespace screens
