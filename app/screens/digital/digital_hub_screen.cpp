/*
 * Builds the hub page: a tab bar above a stack of pages. The list of tabs depends on
 * ApiClient::isDigitalOrService. Each tab's page is made by its maker the first time it is shown
 * and kept afterwards. The page's reload action reloads only the current tab, and only if that tab
 * has been built.
 */
#include "screens/digital/digital_hub_screen.h"

#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>
#include <functional>
#include <vector>

#include "core/api_client.h"
#include "screens/digital/hub_common.h"
#include "screens/digital/hub_tabs.h"
#include "kit/reload.h"

using digital_hub_ui::HubTab;

// makers and built run parallel to the tab bar, one entry per tab index; a null entry in built is
// a tab not yet opened.
struct DigitalHubScreen::Impl {
    QTabBar* tabs = nullptr;
    QStackedWidget* pages = nullptr;
    std::vector<std::function<HubTab*()>> makers;
    std::vector<HubTab*> built;

    // A tab is made the first time it is shown and kept until the hub closes.
    void show(int index) {
        // Ignores −1, which QTabBar reports when it has no current tab, and any index past the
        // list.
        if (index < 0 || index >= static_cast<int>(makers.size())) return;
        if (!built[index]) {
            built[index] = makers[index]();
            // Pages are appended in the order they are opened, so a stack index differs from a tab
            // index; showing goes by widget, not by index.
            pages->insertWidget(pages->count(), built[index]);
        }
        pages->setCurrentWidget(built[index]);
    }
};

DigitalHubScreen::DigitalHubScreen(QWidget* parent)
    : kit::Page(ApiClient::isDigitalOrService() ? QStringLiteral("الرقمي والنقاط") : QStringLiteral("نقاط الولاء"),
                Body::Fill, parent),
      d_(new Impl) {
    setObjectName(QStringLiteral("digitalHubScreen"));
    setPageKey(QStringLiteral("digital_hub"), Aid::Lesson);
    auto* body = new QWidget;
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    d_->tabs = new QTabBar;
    d_->tabs->setObjectName(QStringLiteral("digitalHubTabs"));
    d_->tabs->setExpanding(false);
    d_->tabs->setUsesScrollButtons(true);
    d_->tabs->setDrawBase(false);
    col->addWidget(d_->tabs);
    d_->pages = new QStackedWidget;
    col->addWidget(d_->pages, 1);
    setBody(body);

    using namespace digital_hub_ui;
    std::vector<std::pair<QString, std::function<HubTab*()>>> tabs;
    if (ApiClient::isDigitalOrService()) {
        tabs = {{QStringLiteral("التسليمات"), makeDeliveriesTab},
                {QStringLiteral("تأكيد الدفع"), makeAutoConfirmTab},
                {QStringLiteral("العضويات"), makeMembershipsTab},
                {QStringLiteral("النقاط"), makeLoyaltyTab},
                {QStringLiteral("الربط البرمجي"), makeIntegrationsTab}};
    } else {
        tabs = {{QStringLiteral("النقاط"), makeLoyaltyTab}, {QStringLiteral("تأكيد الدفع"), makeAutoConfirmTab}};
    }
    for (auto& [label, make] : tabs) {
        d_->tabs->addTab(label);
        d_->makers.push_back(make);
        d_->built.push_back(nullptr);
    }
    // The lambdas hold the Impl pointer; the Impl is owned by d_ and lives as long as this page,
    // which also owns the connection.
    Impl* d = d_.get();
    connect(d_->tabs, &QTabBar::currentChanged, this, [d](int index) { d->show(index); });
    d_->show(0);
    kit::setReload(this, [d] {
        const int index = d->tabs->currentIndex();
        if (index >= 0 && d->built[index]) d->built[index]->reload();
    });
}

DigitalHubScreen::~DigitalHubScreen() = default;
