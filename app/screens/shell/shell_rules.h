#pragma once

#include "services/change_counter.h"
#include "screens/route_list.h"

#include <QObject>
#include <QString>
#include <optional>

#include <vector>

// What the signed-in frame offers, decided from the session in ApiClient. Kept apart from
// the widgets so the rules can be checked on their own.
namespace shell {

// One destination of the shell.
struct NavItem {
    QString icon;        // the app icon set's name, inactive
    QString activeIcon;  // when current
    QString label;       // also the destination's identity (tab memory, navigator)
    QString tourText;
    routes::Route route;  // the first page
    bool fullWidth = false;  // the sales counter and its invoices fill the pane
};

// The destinations in sidebar order; "المزيد" is always last.
std::vector<NavItem> navItems();

// The start screen of the signed-in role.
routes::Route homeForRole();

// One doorway row of the More hub or the settings hub.
struct HubRow {
    QString id;  // stable key for tests and object names
    QString icon;
    QString title;
    QString subtitle;
    std::optional<routes::Route> route;  // none for rows with their own action
};

// The More hub's decisions.
struct MoreHubPlan {
    std::vector<HubRow> manage;  // the management card, in order
    bool addons = false;
    bool settings = false;
    QString settingsSubtitle;
    bool warehouse = false;
    bool accounting = false;
    bool counter = false;   // the counter figures and rows (counter on and the "pos" right)
    bool storePreview = false;
};
// `journeyActive`: the store's first-customer journey runs.
MoreHubPlan moreHubPlan(bool journeyActive);
// Not a digital store, and the "pos" add-on on.
bool counterOn();

struct HubSection {
    QString id;
    QString title;
    std::vector<HubRow> rows;
};
std::vector<HubSection> settingsHubSections();

}  // namespace shell

namespace services {
// Process-wide: the shell starts its spotlight tour when this moves.
ChangeCounter& startTutorialTick();
}  // namespace services
