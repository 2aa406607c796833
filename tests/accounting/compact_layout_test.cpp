// Cards and empty states in panes taller than they are: what belongs together stays together.

#include "accounting/accounting_fixture.h"
#include "screens/accounting/accounting_reports_screen.h"
#include "screens/accounting/accounting_style.h"
#include "screens/accounting/expense_categories_screen.h"
#include "screens/accounting/expenses_screen.h"
#include "screens/accounting/journal_screen.h"
#include "widgets/card_frame.h"

namespace accounting_test {
namespace {

// Checks that accounting screens size content by what it needs rather than by the pane's height.
// An empty list keeps its icon and message close together inside a tall pane, and a card holding
// one or two rows shrinks to them once loaded. The fixture seeds the chart before each test and
// offers window-coordinate tops and bottoms plus a walk up to the nearest card frame. Each case
// opens a screen, waits for the widget it measures to be visible, lets layout settle and compares
// geometry. It then pops the screen and waits for it to go before the next case.
class CompactLayoutTest : public AccountingTest {
protected:
    void SetUp() override {
        AccountingTest::SetUp();
        (void)seedChart();
    }
    // The bottom of `w` in the window's coordinates.
    int bottomOf(const QWidget* w) const { return w->mapTo(window.get(), QPoint(0, w->height())).y(); }
    int topOf(const QWidget* w) const { return w->mapTo(window.get(), QPoint(0, 0)).y(); }
    // The nearest card frame around `w`.
    static const QWidget* frameAround(const QWidget* w) {
        // The walk starts at the parent, so a CardFrame passed in is not counted as its own frame.
        // It returns null when no ancestor is a card frame.
        for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
            if (qobject_cast<const CardFrame*>(p)) return p;
        return nullptr;
    }
};

// An empty list of a period: its icon and its message stand as one group, 8 px apart.
TEST_F(CompactLayoutTest, AnEmptyListKeepsItsIconOverItsMessage) {
    // One page with no items and a total of 0 lets both list screens reach their empty state.
    const Json none = {{"data", Json::array()}, {"current_page", 1}, {"last_page", 1}, {"total", 0}};
    answer("GET", "/dashboard/accounting/expenses", none);
    answer("GET", "/dashboard/accounting/journal-entries", none);
    struct Case {
        const char* screen;
        std::function<QWidget*()> open;
    };
    const Case cases[] = {
        {"expenses", [this] { return open<ExpensesScreen>(); }},
        {"journal", [this] { return open<JournalScreen>(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        QWidget* page = c.open();
        QWidget* message = nullptr;
        // Polls until a message is visible; when several exist, the last visible one wins and
        // hidden ones are skipped.
        ASSERT_TRUE(until([&] {
            message = nullptr;
            for (auto* m : page->findChildren<QWidget*>(QStringLiteral("accEmptyMessage")))
                if (m->isVisible()) message = m;
            return message != nullptr;
        }));
        // Lets pending layout events run so the sizes read below are final.
        harness::drainEvents(50);
        const QWidget* empty = message->parentWidget();
        auto* icon = empty->findChild<QWidget*>(QStringLiteral("accEmptyIcon"));
        ASSERT_NE(icon, nullptr);
        // The message's parent is taken as the pane. It must be more than twice the group's
        // height, so a tight gap cannot come from a pane too small to stretch it.
        EXPECT_GT(empty->height(), 2 * (bottomOf(message) - topOf(icon))) << "the pane is taller than the group";
        EXPECT_NEAR(topOf(message) - bottomOf(icon), AppTheme::space::sm, 2);
        harness::saveScreenshot(window.get(), QStringLiteral("accounting_empty_") + QString::fromLatin1(c.screen));
        // The page is popped and awaited gone so the next case cannot find this page's widgets.
        root->pop();
        ASSERT_TRUE(gone(page->objectName().toUtf8().constData()));
    }
}

// A card of one or two rows is as tall as its rows, however tall the loading skeleton was.
TEST_F(CompactLayoutTest, ACardOfAFewRowsHugsThem) {
    (void)runTask(AccountingApi::createCategory(u("إيجار"), QString()));
    // The report answers with one category row of 2 expenses totalling 300, and the category
    // created above gives the categories screen a single row.
    server.on("GET", api("/dashboard/accounting/reports/expenses"), [](const fakestore::Request&) {
        Json rows = Json::array({{{"category", {{"name", "إيجار"}}}, {"total", 300}, {"count", 2}}});
        return fakestore::Response::json(Json{{"data", {{"summary", rows}, {"total", 300}}}});
    });
    struct Case {
        const char* screen;
        std::function<QWidget*()> open;
        const char* row;
    };
    const Case cases[] = {
        {"categories", [this] { return open<ExpenseCategoriesScreen>(); }, "categoryRow"},
        {"expenses by category", [this] { return open<AccountingReportsScreen>(3); }, "expenseSummaryRow"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        QWidget* page = c.open();
        QWidget* row = nullptr;
        ASSERT_TRUE(until([&] {
            row = nullptr;
            for (auto* r : page->findChildren<QWidget*>(QString::fromLatin1(c.row)))
                if (r->isVisible()) row = r;
            return row != nullptr;
        }));
        harness::drainEvents(50);
        const QWidget* card = frameAround(row);
        ASSERT_NE(card, nullptr);
        // As tall as what it holds asks for at its width.
        const int wanted = card->hasHeightForWidth() ? card->heightForWidth(card->width()) : card->sizeHint().height();
        // A 2 px slack absorbs rounding; a card still at a loading skeleton's height would exceed
        // it.
        EXPECT_LE(card->height(), wanted + 2);
        // The row's bottom must sit within the card's inset plus one medium space of the card's
        // own bottom.
        EXPECT_LE(bottomOf(card) - bottomOf(row), accounting_style::cardInset + AppTheme::space::md);
        harness::saveScreenshot(window.get(), QStringLiteral("accounting_short_card_") + QString::fromLatin1(c.row));
        root->pop();
        ASSERT_TRUE(gone(page->objectName().toUtf8().constData()));
    }
}

}  // namespace
}  // namespace accounting_test
