#pragma once

// The accounting pages in a window like the app's, against the seeded fake store with its
// owner signed in to "demo".

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "accounting/acc_text.h"
#include "api/api_fixture.h"
#include "api/seeded_owner.h"
#include "core/api_client.h"
#include "fakestore/seeded_store.h"
#include "services/accounting_api.h"
#include "ui/date_range_picker.h"
#include "ui/navigator.h"
#include "ui/notifications.h"
#include "ui/snack.h"
#include "ui/theme.h"

namespace accounting_test {

using api_test::api;
using harness::runTask;

// Answers the date-range picker in place of the dialog and records what it was asked.
class ScriptedRangePicker {
public:
    ScriptedRangePicker() {
        date_range::setScript([this](const date_range::Ask& ask) {
            asks.push_back(ask);
            if (answers.empty()) return std::optional<date_range::Range>();
            auto next = answers.front();
            answers.pop_front();
            return next;
        });
    }
    ~ScriptedRangePicker() { date_range::setScript({}); }
    ScriptedRangePicker(const ScriptedRangePicker&) = delete;
    ScriptedRangePicker& operator=(const ScriptedRangePicker&) = delete;

    std::vector<date_range::Ask> asks;
    std::deque<std::optional<date_range::Range>> answers;  // none: dismissed
};

class AccountingTest : public api_test::ApiTest {
protected:
    void SetUp() override {
        api_test::ApiTest::SetUp();
        store = api_test::seededOwner(server);
        ASSERT_TRUE(ApiClient::token && !ApiClient::token->isEmpty());
        auto screen = harness::makeScreenWindow({1000, 820});
        window = std::move(screen.window);
        root = screen.root;
        snackConn = QObject::connect(&SnackMessenger::instance(), &SnackMessenger::snackShown,
                                     [this](const QString& t) { snacks.push_back(t); });
        window->show();
    }
    void TearDown() override {
        QObject::disconnect(snackConn);
        notifications::setAppNavigator(nullptr);
        notifications::setAppMessenger(nullptr);
        window.reset();
        harness::drainEvents(30);
        SnackMessenger::instance().setTimeScale(1.0);
        store.reset();
        api_test::ApiTest::TearDown();
    }

    template <typename Screen, typename... Args>
    Screen* open(Args&&... args) {
        auto* s = new Screen(std::forward<Args>(args)...);
        (void)root->push(s);
        harness::drainEvents(10);
        return s;
    }

    static bool until(const std::function<bool()>& condition, int ms = 5000) { return QTest::qWaitFor(condition, ms); }

    template <typename T = QWidget>
    T* find(const char* name) const {
        return window->findChild<T*>(QString::fromLatin1(name));
    }
    template <typename T = QWidget>
    std::vector<T*> visible(const char* name) const {
        std::vector<T*> out;
        for (T* w : window->findChildren<T*>(QString::fromLatin1(name)))
            if (w->isVisibleTo(window.get())) out.push_back(w);
        return out;
    }
    // The visible, enabled widget with that name, once there is one.
    template <typename T = QWidget>
    T* shown(const char* name, int ms = 5000) {
        T* w = nullptr;
        (void)until([&] {
            w = nullptr;
            for (T* c : window->findChildren<T*>(QString::fromLatin1(name)))
                if (c->isVisible() && c->isEnabled()) w = c;
            return w != nullptr;
        }, ms);
        return w;
    }
    // The visible button with that text that is not named `except`.
    QPushButton* buttonNamed(const QString& text, const QString& except = {}) {
        auto look = [&] {
            QPushButton* found = nullptr;
            for (auto* b : window->findChildren<QPushButton*>())
                if (b->text() == text && b->isVisible() && b->objectName() != except) found = b;
            return found;
        };
        (void)until([&] { return look() != nullptr; }, 3000);
        harness::drainEvents(300);  // the dialog's entrance has ended, an older one has gone
        return look();
    }
    // Waits until no visible button reads `text` (a dialog has left).
    bool noButton(const QString& text) {
        return until([&] {
            for (auto* b : window->findChildren<QPushButton*>())
                if (b->text() == text && b->isVisible()) return false;
            return true;
        });
    }
    static void click(QWidget* w) {
        ASSERT_NE(w, nullptr);
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    }
    static void type(QLineEdit* field, const QString& text) {
        ASSERT_NE(field, nullptr);
        field->setFocus();
        field->clear();
        // As typed: keyClicks cannot type Arabic-Indic digits.
        field->insert(text);
    }
    bool sawSnack(const QString& text, int ms = 4000) {
        return until([&] { return std::find(snacks.begin(), snacks.end(), text) != snacks.end(); }, ms);
    }
    // Whether a label is drawn in `colour` (kit labels carry their colour in their own sheet).
    static bool inColour(const QLabel* label, const QColor& colour) {
        return label && label->styleSheet().contains(AppTheme::css(colour));
    }
    // Whether a visible label reads exactly `text`.
    bool labelShown(const QString& text) const {
        for (auto* l : window->findChildren<QLabel*>())
            if (l->text() == text && l->isVisible()) return true;
        return false;
    }
    QString allSnacks() const { return QStringList(snacks.begin(), snacks.end()).join(u(" | ")); }
    size_t count(const std::string& method, const std::string& path) const {
        size_t n = 0;
        for (const auto& r : server.requests())
            if (r.method == method && r.path == api(path)) ++n;
        return n;
    }

    // The default chart made on the server, and its accounts by code.
    std::map<QString, CoaAccount> seedChart() {
        (void)runTask(AccountingApi::seedChart());
        std::map<QString, CoaAccount> out;
        for (const CoaAccount& a : runTask(AccountingApi::accounts(false, true))) out[a.code] = a;
        return out;
    }
    QString postedEntry(const QString& debitId, const QString& creditId, double amount, const QString& text,
                        bool post = true) {
        const std::vector<JournalLineInput> lines{{debitId, amount, 0, QString()}, {creditId, 0, amount, QString()}};
        const QString id = runTask(AccountingApi::createJournal(QDateTime::currentDateTime(), text, lines));
        if (post) (void)runTask(AccountingApi::postJournal(id));
        return id;
    }

    std::unique_ptr<fakestore::SeededStore> store;
    std::unique_ptr<QWidget> window;
    Navigator* root = nullptr;
    std::vector<QString> snacks;
    QMetaObject::Connection snackConn;
};

}  // namespace accounting_test
