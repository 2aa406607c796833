/*
 * Builds the settings hub as titled sections from shell::settingsHubSections, each section a card
 * of tiles. A row with a route pushes that route's screen, and the one row without a route starts
 * a data export.
 */
#include "screens/shell/settings_hub_screen.h"

#include <QPointer>
#include <QVBoxLayout>

#include "core/async.h"
#include "core/attempt.h"
#include "screens/screen_registry.h"
#include "screens/shell/shell_rules.h"
#include "services/digital_hub_service.h"
#include "kit/controls.h"
#include "kit/submit.h"
#include "ui/navigator.h"
#include "ui/snack.h"

namespace {

// Runs the full export and reports only failures. A server failure shows the server's message and
// any other failure shows a generic one, and only while the page still exists.
QCoro::Task<> runExport(QPointer<QWidget> page) {
    auto exporting = async::attempt(DigitalHubService::exportAll());
    auto done = co_await std::move(exporting);
    if (!done && page)
        common::showAppSnack(page, done.failure().fromServer ? done.error() : QStringLiteral("لم يُنزَّل الملف."), true);
}

}  // namespace

SettingsHubScreen::SettingsHubScreen(QWidget* parent) : kit::Page(QStringLiteral("الإعدادات"), Body::Scroll, parent) {
    setObjectName(QStringLiteral("settingsHubScreen"));
    QVBoxLayout* col = column();
    col->setSpacing(0);

    QPointer<SettingsHubScreen> self(this);
    const auto sections = shell::settingsHubSections();
    for (size_t s = 0; s < sections.size(); ++s) {
        const shell::HubSection& section = sections[s];
        // No space goes before the first section, and the data section gets the larger gap.
        if (s > 0) col->addSpacing(section.id == QStringLiteral("data") ? AppTheme::space::lg : AppTheme::space::md);
        col->addWidget(kit::sectionTitle(QStringLiteral("section_") + section.id, section.title));
        QList<QWidget*> rows;
        for (const shell::HubRow& r : section.rows) {
            std::function<void()> action;
            if (!r.route) {
                // Every tap starts its own export; the share facility shows the result.
                action = [self] { async::spawn(runExport(QPointer<QWidget>(self.data()))); };
            } else {
                action = [self, route = *r.route] {
                    if (!self) return;
                    if (Navigator* nav = Navigator::of(self)) async::spawn(nav->push(screens::open(route)));
                };
            }
            // Tile object names are "hub_" plus the row id, for example "hub_team".
            rows << kit::navTile(QStringLiteral("hub_") + r.id, r.icon, r.title, r.subtitle, action);
        }
        col->addWidget(kit::card(rows));
    }
    col->addStretch();
}
