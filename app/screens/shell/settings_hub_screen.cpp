#include "screens/shell/settings_hub_screen.h"

#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/api_exception.h"
#include "core/async.h"
#include "ui/navigator.h"
#include "ui/snack.h"
#include "ui/theme.h"
#include "screens/screen_registry.h"
#include "screens/shell/hub_rows.h"
#include "screens/shell/shell_rules.h"
#include "services/digital_hub_service.h"

namespace {

QCoro::Task<> runExport(QPointer<QWidget> page) {
    try {
        co_await DigitalHubService::exportAll();
    } catch (const ApiException& e) {
        if (page) common::showAppSnack(page, e.message, true);
    } catch (...) {
        if (page) common::showAppSnack(page, QStringLiteral("لم يُنزَّل الملف."), true);
    }
}

}  // namespace

SettingsHubScreen::SettingsHubScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("settingsHubScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(hub_rows::appBar(QStringLiteral("الإعدادات"), false));
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget;
    auto* col = new QVBoxLayout(inner);
    col->setContentsMargins(14, 14, 14, 14);
    col->setSpacing(0);
    scroll->setWidget(inner);
    scroll->viewport()->setAutoFillBackground(false);
    inner->setAutoFillBackground(false);
    outer->addWidget(scroll, 1);

    QPointer<SettingsHubScreen> self(this);
    const auto sections = shell::settingsHubSections();
    for (size_t s = 0; s < sections.size(); ++s) {
        const shell::HubSection& section = sections[s];
        if (s > 0) col->addSpacing(section.id == QStringLiteral("data") ? 16 : 12);
        auto* title = new QLabel(section.title);
        title->setObjectName(QStringLiteral("section_") + section.id);
        title->setFont(AppTheme::font(12, 700));
        title->setStyleSheet(QStringLiteral("color:%1;").arg(AppTheme::css(AppTheme::muted)));
        title->setContentsMargins(6, 0, 6, 6);
        col->addWidget(title);
        QList<QWidget*> rows;
        for (const shell::HubRow& r : section.rows) {
            std::function<void()> action;
            if (r.screen.isEmpty()) {
                // Every tap starts its own export; the share facility shows the result.
                action = [self] { async::spawn(runExport(QPointer<QWidget>(self.data()))); };
            } else {
                action = [self, screen = r.screen, args = r.screenArgs] {
                    if (!self) return;
                    Navigator* nav = Navigator::of(self);
                    if (!nav) return;
                    QWidget* page = args.isEmpty() ? screens::create(screen) : screens::createWith(screen, args);
                    async::spawn(nav->push(page));
                };
            }
            rows << hub_rows::navTile(QStringLiteral("hub_") + r.id, r.icon, r.title, r.subtitle, action);
        }
        col->addWidget(hub_rows::card(rows));
    }
    col->addStretch();
}

namespace {
const bool kRegistered = [] {
    screens::registerScreen(QStringLiteral("SettingsHubScreen"), [] { return new SettingsHubScreen; });
    return true;
}();
}  // namespace
