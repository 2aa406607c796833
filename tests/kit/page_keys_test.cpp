// The page scaffold's keys: Esc and Alt+Left go back only when nothing open on the page
// (a drop-down list, a completer, a calendar) took the key for itself.

#include <QComboBox>
#include <QCompleter>
#include <QDateEdit>
#include <QLineEdit>
#include <QCalendarWidget>
#include <QVBoxLayout>

#include "shell/shell_fixture.h"
#include "kit/page.h"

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

}  // namespace
}  // namespace kit_test
