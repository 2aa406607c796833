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
#include "services/accounting_api.h"
#include "widgets/date_range_picker.h"
#include "support/screen_test.h"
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

class AccountingTest : public screen_test::ScreenTest {
protected:
    QSize windowSize() const override { return {1000, 820}; }
    bool pageUnder() const override { return false; }

    // The visible, enabled widget with that name, once there is one (a loaded machine running
    // the suite in parallel can take seconds; only a failing wait is that long).
    template <typename T = QWidget>
    T* shown(const char* name, int ms = 10000) {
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
    static void type(QLineEdit* field, const QString& text) {
        ASSERT_NE(field, nullptr);
        field->setFocus();
        field->clear();
        // As typed: keyClicks cannot type Arabic-Indic digits.
        field->insert(text);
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
};

}  // namespace accounting_test
