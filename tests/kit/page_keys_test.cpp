// The page scaffold's keys: Esc and Alt+Left go back only when nothing open on the page
// (a drop-down list, a completer, a calendar) took the key for itself.

#include <QComboBox>
#include <QCompleter>
#include <QDateEdit>
#include <QLineEdit>
#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QScopeGuard>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/shell_fixture.h"
#include "kit/page.h"
#include "ui/alert_dialog.h"
#include "ui/app_sheet.h"

namespace kit_test {
namespace {

class PageKeysTest : public shell_test::ShellTest {};

// Where the window system sends a key: to the open popup while there is one, else to the
// focused widget.
QWidget* keyTarget() {
    if (QWidget* popup = QApplication::activePopupWidget()) return popup->focusWidget() ? popup->focusWidget() : popup;
    return QApplication::focusWidget();
}

TEST_F(PageKeysTest, AKeyThatClosesAnOpenListOnAPageDoesNotAlsoGoBack) {
    struct Case {
        const char* name;
        std::function<QWidget*()> make;      // the control on the page
        std::function<void(QWidget*)> open;  // opens its list
    };
    const Case cases[] = {
        {"combo box",
         [] {
             auto* combo = new QComboBox;
             combo->addItems({QStringLiteral("+963"), QStringLiteral("+966"), QStringLiteral("+20")});
             return combo;
         },
         [](QWidget* w) { static_cast<QComboBox*>(w)->showPopup(); }},
        {"completer",
         [] {
             auto* field = new QLineEdit;
             field->setCompleter(new QCompleter(QStringList{QStringLiteral("دمشق"), QStringLiteral("درعا")}, field));
             return field;
         },
         [](QWidget* w) {
             auto* field = static_cast<QLineEdit*>(w);
             field->completer()->setCompletionPrefix(QStringLiteral("د"));
             field->completer()->complete();
         }},
        {"date popup",
         [] {
             auto* date = new QDateEdit(QDate(2026, 12, 17));
             date->setCalendarPopup(true);
             return date;
         },
         [](QWidget* w) {
             // The calendar the arrow opens, shown as the arrow shows it.
             QWidget* popup = static_cast<QDateEdit*>(w)->calendarWidget()->window();
             popup->move(w->mapToGlobal(QPoint(0, w->height())));
             popup->show();
         }},
    };
    show(new kit::Page(QStringLiteral("الإعدادات")));
    for (Qt::KeyboardModifiers mods : {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::AltModifier)}) {
        const Qt::Key key = mods == Qt::NoModifier ? Qt::Key_Escape : Qt::Key_Left;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (mods == Qt::NoModifier ? " / Esc" : " / Alt+Left"));
            auto* page = show(new kit::Page(QStringLiteral("التواصل")));
            QWidget* control = c.make();
            control->setObjectName(QStringLiteral("control"));
            page->column()->addWidget(control);
            waitUntil([&] { return control->isVisible(); });
            window_->activateWindow();
            (void)QTest::qWaitForWindowActive(window_.get(), 1000);
            control->setFocus();
            c.open(control);
            waitUntil([] { return QApplication::activePopupWidget() != nullptr; });

            if (mods == Qt::NoModifier) {
                QTest::keyClick(keyTarget(), key, mods);
                // The list closed; the page and what was typed on it stay.
                waitUntil([] { return QApplication::activePopupWidget() == nullptr; });
            } else {
                // Alt+Left means nothing to a list: it is kept from the page's back while
                // the list is open; the list is then closed as the user would.
                QTest::keyClick(keyTarget(), key, mods);
                QTest::keyClick(keyTarget(), Qt::Key_Escape);
                waitUntil([] { return QApplication::activePopupWidget() == nullptr; });
            }
            harness::drainEvents(20);
            EXPECT_EQ(root_->depth(), 2);
            EXPECT_EQ(root_->currentPage(), page);

            // With nothing open, the same key goes back. (The offscreen platform leaves a
            // closed drop-down list the active window: the window takes it back.)
            QApplication::setActiveWindow(window_.get());
            control->setFocus();
            QTest::keyClick(keyTarget(), key, mods);
            waitUntil([&] { return root_->depth() == 1; });
        }
    }
}

// After a sheet, a dialog or an undo snack closes, Esc goes back at once: the keyboard is back
// on the page that opened it (on the control that had it, while that can take it), never on
// the shell around the page, where the page's keys would wait for a click inside it.
TEST_F(PageKeysTest, EscGoesBackAtOnceAfterASheetADialogOrAnUndoSnackCloses) {
    enum class Overlay { Sheet, Dialog, DialogByKey, UndoSnack };
    struct Case {
        const char* what;
        Overlay overlay;
        bool openerGoes;  // the page redraws while it is open, and the control that had the keyboard goes
    };
    const Case cases[] = {
        {"a sheet closed by its button", Overlay::Sheet, false},
        {"a sheet, its opener redrawn meanwhile", Overlay::Sheet, true},
        {"a dialog closed by its button", Overlay::Dialog, false},
        {"a dialog, its opener redrawn meanwhile", Overlay::Dialog, true},
        {"a dialog closed by Esc", Overlay::DialogByKey, true},
        {"an undo snack's تراجع", Overlay::UndoSnack, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The shell's shape: a sidebar with a field of its own beside the tab's navigator.
        auto* shell = new QWidget;
        auto* row = new QHBoxLayout(shell);
        auto* sidebarSearch = new QLineEdit;
        sidebarSearch->setObjectName(QStringLiteral("sidebarSearch"));
        row->addWidget(sidebarSearch);
        auto* tab = new Navigator;
        tab->setTransition(Navigator::Transition::None);
        row->addWidget(tab, 1);
        show(shell);
        (void)tab->push(new kit::Page(QStringLiteral("المستودعات")));
        auto* page = new kit::Page(QStringLiteral("مستودع الشام"));
        auto* opener = new QPushButton(QStringLiteral("حذف"));
        page->column()->addWidget(opener);
        page->column()->addWidget(new QLineEdit);
        (void)tab->push(page);
        waitUntil([&] { return tab->currentPage() == page && opener->isVisible(); });
        window_->activateWindow();
        (void)QTest::qWaitForWindowActive(window_.get(), 1000);
        opener->setFocus();
        waitUntil([&] { return opener->hasFocus(); });
        QPointer<QPushButton> had(opener);

        if (c.overlay == Overlay::UndoSnack) {
            // The snack's own five seconds: long enough to be pressed on a busy machine.
            SnackMessenger::instance().setTimeScale(1.0);
            const auto quick = qScopeGuard([] { SnackMessenger::instance().setTimeScale(0.01); });
            Pending<bool> undo(common::undoWindow(page, QStringLiteral("عم ينحذف المستودع «الشام»…")));
            waitUntil([] { return common::currentSnackText().contains(QStringLiteral("الشام")); });
            if (c.openerGoes) delete opener;
            auto* action = root_->findChild<QPushButton*>(QStringLiteral("appSnackAction"));
            ASSERT_NE(action, nullptr);
            QTest::mouseClick(action, Qt::LeftButton, {}, action->rect().center());
            EXPECT_FALSE(undo.wait());
        } else {
            auto* content = new QWidget;
            auto* column = new QVBoxLayout(content);
            auto* done = new QPushButton(QStringLiteral("تم"));
            column->addWidget(done);
            QObject::connect(done, &QPushButton::clicked, content, [content] { app_sheet::close(content, true); });
            const bool sheet = c.overlay == Overlay::Sheet;
            Pending<app_sheet::Result> shown(sheet ? app_sheet::showAppSheet(page, content) : app_sheet::showAppDialog(page, content));
            OverlayRoute* route = topOverlay(sheet ? tab : root_);
            ASSERT_NE(route, nullptr);
            harness::drainEvents(10);
            if (c.openerGoes) delete opener;
            if (c.overlay == Overlay::DialogByKey) {
                QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : route, Qt::Key_Escape);
            } else {
                QTest::mouseClick(done, Qt::LeftButton, {}, done->rect().center());
            }
            (void)shown.wait();
        }
        harness::drainEvents(20);
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        EXPECT_TRUE(page == focus || page->isAncestorOf(focus)) << focus->metaObject()->className();
        if (!c.openerGoes) { EXPECT_TRUE(had && had->hasFocus()); }
        QTest::keyClick(focus, Qt::Key_Escape);
        waitUntil([&] { return tab->depth() == 1; });
        root_->pop();
        waitUntil([&] { return root_->depth() == 0; });
    }
}

}  // namespace
}  // namespace kit_test
