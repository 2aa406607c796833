#pragma once

// The store settings screen against the seeded fake store, its owner signed in to "demo".

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>

#include "products/forms/product_forms_fixture.h"
#include "screens/settings/settings_screen.h"
#include "models/settings_form.h"
#include "kit/load_view.h"
#include "ui/navigator.h"
#include "widgets/app_switch.h"

namespace settings_test {

using api_test::api;
using harness::runTask;
using product_forms_test::u;

class SettingsTest : public product_forms_test::FormsTest {
protected:
    void SetUp() override {
        product_forms_test::FormsTest::SetUp();
        SnackMessenger::instance().setTimeScale(0.01);
    }
    void TearDown() override {
        SettingsScreen::saveHook = nullptr;
        ApiClient::accountKind = QStringLiteral("store");
        product_forms_test::FormsTest::TearDown();
    }

    // The record the store answers from now on (instead of the seeded one).
    void answerRecord(const Json& record) {
        server.on("GET", api("/dashboard/settings"),
                  [record](const fakestore::Request&) { return fakestore::Response::json({{"data", record}}); });
    }
    // The screen, opened and loaded (or failed).
    SettingsScreen* openSettings(const QString& tab = {}, const QString& focus = {}) {
        screen = open(new SettingsScreen(tab, focus));
        EXPECT_TRUE(until([&] { return loadState() != kit::LoadView::State::Loading; }));
        harness::drainEvents(20);
        return screen;
    }
    // Within the newest settings screen first (older ones stay under it), else the window
    // (dialogs and sheets).
    template <typename T = QWidget>
    T* find(const char* name) const {
        if (screen)
            if (T* w = screen->findChild<T*>(QString::fromLatin1(name))) return w;
        return window->findChild<T*>(QString::fromLatin1(name));
    }
    kit::LoadView::State loadState() const {
        auto* view = screen->findChild<kit::LoadView*>(QStringLiteral("settingsLoad"));
        return view ? view->state() : kit::LoadView::State::Loading;
    }
    bool shown(const char* name) {
        QWidget* w = find(name);
        return w && w->isVisibleTo(window.get());
    }
    void tab(int t) { click(find(QStringLiteral("settingsTab%1").arg(t).toLatin1().constData())); }
    QString text(const char* name) {
        if (auto* f = find<QLineEdit>(name)) return f->text();
        if (auto* l = find<QLabel>(name)) return l->text();
        return QStringLiteral("<absent>");
    }
    std::vector<fakestore::Request> settingsPuts() const { return requests("PUT", "/dashboard/settings"); }

    SettingsScreen* screen = nullptr;
};

}  // namespace settings_test
