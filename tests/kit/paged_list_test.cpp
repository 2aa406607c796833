// The paged list: numbered loads, the next page when the end is near or the rows do not
// fill the pane, the cached first page, optimistic remove and put back, the two empty
// states and a failed next page with its retry.

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <map>

#include "core/completer.h"
#include "core/swr_cache.h"
#include "shell/shell_fixture.h"
#include "kit/page.h"
#include "kit/paged_list.h"
#include "kit/reload.h"

namespace paged_list_test {

// Outside the unnamed namespace: the list's coroutine frames hold these.
struct Answer {
    // The rows of one page, in the order the list gets them.
    std::vector<int> items;
    // The page count the server reports; the tests expect the list to ask for no page beyond it.
    int lastPage = 1;
};

// A server of pages the test answers by hand: every request waits on its own gate.
struct Pager {
    // One per fetch call, kept after it is answered so asked() can count it.
    struct Request {
        int page;
        // Completed by the test; the value it is completed with becomes the first row's number.
        async::Completer<int> gate;
    };
    // Every request in the order it was made; answer() scans it from the oldest.
    std::vector<std::shared_ptr<Request>> requests;
    std::map<int, std::exception_ptr> failOnce;  // page -> failure of its next request
    // Rows per page; zero gives empty pages, for the empty-state tests.
    int perPage = 10;
    int lastPage = 3;

    // Records the request before serving it and takes any failure for that page at request time,
    // so only the first request after failOnce is set fails and a retry gets rows.
    QCoro::Task<Answer> fetch(int page) {
        auto request = std::make_shared<Request>();
        request->page = page;
        requests.push_back(request);
        // serve gets its values as arguments and holds the request by shared_ptr, so its frame
        // never reads this Pager, which a test may replace with Pager{} while requests are still
        // waiting.
        return serve(request, page, perPage, lastPage, takeFailure(page));
    }
    // Erases the entry it returns, which is what makes a failure happen once.
    std::exception_ptr takeFailure(int page) {
        auto it = failOnce.find(page);
        if (it == failOnce.end()) return nullptr;
        std::exception_ptr e = it->second;
        failOnce.erase(it);
        return e;
    }
    static QCoro::Task<Answer> serve(std::shared_ptr<Request> request, int page, int perPage, int last,
                                     std::exception_ptr failure) {
        const int base = co_await request->gate.wait();
        // The failure is thrown only after the gate opens, so the test still decides when a failed
        // answer arrives.
        if (failure) std::rethrow_exception(failure);
        Answer a;
        // Rows count on from base across pages: with perPage 10, page 2 answered with base 0 gives
        // 10 to 19, and page 1 answered with base 100 gives 100 to 109.
        for (int i = 0; i < perPage; ++i) a.items.push_back(base + (page - 1) * perPage + i);
        a.lastPage = last;
        co_return a;
    }
    // Answers the oldest open request of `page` with rows numbered from `base`.
    bool answer(int page, int base = 0) {
        // Requests are pushed in order, so the first open one found is the oldest; with none open
        // it returns false, which lets a waitUntil keep polling until the list has asked.
        for (auto& r : requests)
            if (r->page == page && !r->gate.isDone()) {
                r->gate.complete(base);
                return true;
            }
        return false;
    }
    // Counts answered and open requests alike, so a retry or a repeated restart shows up as a
    // second request.
    int asked(int page) const {
        return static_cast<int>(std::count_if(requests.begin(), requests.end(), [page](auto& r) { return r->page == page; }));
    }
};

namespace {

using shell_test::ShellTest;
using State = kit::LoadView::State;

class PagedListTest : public ShellTest {
protected:
    // The host gets the given size and zero margins, so the list alone decides whether its rows
    // fill that pane.
    kit::PagedList<int>* makeList(int rowHeight, QSize size = {600, 400}) {
        auto* host = new QWidget(window_.get());
        host->setGeometry(QRect(QPoint(0, 0), size));
        auto* col = new QVBoxLayout(host);
        col->setContentsMargins(0, 0, 0, 0);
        auto* list = new kit::PagedList<int>(new QWidget);
        col->addWidget(list);
        // Fetches through the fixture's pager, so every test answers the list's requests by hand.
        list->setFetch([this](int page) { return pager.fetch(page); });
        // A fixed row height makes the fill check predictable: ten rows of 80 are 800 pixels, more
        // than the default 400-pixel pane.
        list->setRow([rowHeight](const int& n) {
            auto* row = new QLabel(QString::number(n));
            row->setObjectName(QStringLiteral("row"));
            row->setFixedHeight(rowHeight);
            return row;
        });
        host->show();
        return list;
    }
    // Reads the list's items, not its row widgets, as strings for comparing.
    static QStringList shown(kit::PagedList<int>* list) {
        QStringList out;
        for (int v : list->items()) out << QString::number(v);
        return out;
    }
    Pager pager;
};

TEST_F(PagedListTest, AnOlderAnswerNeverLandsNeitherAFirstPageNorANextPage) {
    auto* list = makeList(80);  // ten rows overflow the pane: no page 2 by itself
    // Two restarts in a row leave two open requests for page 1, and only the newer one may land.
    list->restart();
    list->restart();  // a new question before the first answered
    ASSERT_EQ(pager.asked(1), 2);
    // The newer request, answered first, with rows from 100.
    pager.requests[1]->gate.complete(100);
    waitUntil([&] { return list->loadView()->state() == State::Content; });
    // The older request answers late; its rows starting at 0 must not replace the ones on screen.
    pager.requests[0]->gate.complete(0);  // the older answer comes late
    harness::drainEvents(20);
    EXPECT_EQ(list->items().front(), 100);

    // A next page in flight when a reload starts is dropped too.
    list->scrollArea()->verticalScrollBar()->setValue(list->scrollArea()->verticalScrollBar()->maximum());
    waitUntil([&] { return pager.asked(2) == 1; });
    EXPECT_TRUE(list->loadingMore());
    EXPECT_TRUE(list->footerPulse()->isVisible());
    // Reloading while page 2 is in flight must drop that page: its answer, from 500, adds no rows
    // and clears the loading footer.
    list->reload();
    pager.answer(2, 500);
    harness::drainEvents(20);
    EXPECT_EQ(list->count(), 10);
    EXPECT_FALSE(list->loadingMore());
    // The reload's own page 1 lands, numbered from 200, and again holds only one page of rows.
    pager.answer(1, 200);
    waitUntil([&] { return list->items().front() == 200; });
    EXPECT_EQ(list->count(), 10);
}

TEST_F(PagedListTest, AsksTheNextPageWhileTheRowsDoNotFillThePaneAndStopsAtTheLast) {
    struct Case {
        const char* name;
        int rowHeight;
        int paneHeight;
        int lastPage;
        int pagesAsked;  // without any scrolling
    };
    // Row height times ten rows against the pane: 80 times 10 is 800, more than 400, so one page;
    // 10 times 10 is 100 per page, which never fills 900, so it stops at lastPage 3; 30 times 10
    // is 300, under 400, so page 2 comes and 600 fills it.
    const Case cases[] = {
        {"tall rows fill the pane", 80, 400, 3, 1},
        {"short rows in a tall window", 10, 900, 3, 3},
        {"one page only", 10, 900, 1, 1},
        {"a second page fills it", 30, 400, 5, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new Pager per case, so request counts and lastPage start over.
        pager = Pager{};
        pager.lastPage = c.lastPage;
        auto* list = makeList(c.rowHeight, {600, c.paneHeight});
        list->restart();
        // Each page is answered only once the list has asked for it, in page order.
        for (int page = 1; page <= c.pagesAsked; ++page) {
            waitUntil([&] { return pager.asked(page) == 1; });
            pager.answer(page);
        }
        waitUntil([&] { return list->page() == c.pagesAsked && !list->loadingMore(); });
        // Lets any extra request go out, so the request count below would catch one more than
        // expected.
        harness::drainEvents(30);
        EXPECT_EQ(static_cast<int>(pager.requests.size()), c.pagesAsked);
        EXPECT_EQ(list->count(), 10 * c.pagesAsked);
        // Deletes the host makeList made, so the next case's list is the only one in the window.
        delete list->parentWidget();
    }
}

TEST_F(PagedListTest, ShowsTheCachedFirstPageAtOnceThenTheFreshOne) {
    // A cached first page of three rows whose lastPage is 1, under the key the list is given
    // below.
    SwrCache::keep(QStringLiteral("numbers"), Answer{{7, 8, 9}, 1});
    auto* list = makeList(80);
    list->setCacheKey([] { return QStringLiteral("numbers"); });
    list->restart();
    // Before the network answers.
    EXPECT_EQ(list->loadView()->state(), State::Content);
    EXPECT_EQ(shown(list), (QStringList{"7", "8", "9"}));
    ASSERT_EQ(pager.asked(1), 1);
    // The fresh page, numbered from 40, replaces the three cached rows.
    pager.answer(1, 40);
    waitUntil([&] { return list->count() == 10; });
    EXPECT_EQ(list->items().front(), 40);
    // The fresh page replaced the cached one.
    const std::optional<Answer> kept = SwrCache::peek<Answer>(QStringLiteral("numbers"));
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->items.front(), 40);
    // The cache now holds the fresh answer, including the pager's default lastPage of 3.
    EXPECT_EQ(kept->lastPage, 3);
}

TEST_F(PagedListTest, RemoveEmptiesToTheEmptyStateAndPutBackRestoresTheRowWhereItStood) {
    // A single page of three rows; answered with base 1 they are 1, 2 and 3.
    pager.perPage = 3;
    pager.lastPage = 1;
    auto* list = makeList(80);
    auto* empty = new QLabel(QStringLiteral("لا شيء بعد"));
    list->setEmpty(empty);
    list->restart();
    pager.answer(1, 1);
    waitUntil([&] { return list->count() == 3; });

    // remove hands back something to pass to putBack, or nothing when no item matches.
    auto middle = list->remove([](int v) { return v == 2; });
    ASSERT_TRUE(middle.has_value());
    EXPECT_EQ(shown(list), (QStringList{"1", "3"}));
    EXPECT_FALSE(list->remove([](int v) { return v == 99; }).has_value());
    auto first = list->remove([](int v) { return v == 1; });
    auto last = list->remove([](int v) { return v == 3; });
    ASSERT_TRUE(first && last);
    // Removing the last remaining row takes the list to its empty state.
    EXPECT_EQ(list->loadView()->state(), State::Empty);
    EXPECT_TRUE(empty->isVisible());

    // Undone in the reverse order: each row goes back where it stood.
    list->putBack(*last);
    EXPECT_EQ(list->loadView()->state(), State::Content);
    list->putBack(*first);
    list->putBack(*middle);
    EXPECT_EQ(shown(list), (QStringList{"1", "2", "3"}));
    // The row widget, not just the item, is back at its old index in the rows layout.
    EXPECT_EQ(list->rowsLayout()->itemAt(1)->widget()->property("text").toString(), QStringLiteral("2"));
}

TEST_F(PagedListTest, TellsNothingYetFromNothingMatchesTheFilter) {
    // Empty pages: every restart ends in one of the two empty states.
    pager.perPage = 0;
    pager.lastPage = 1;
    QString filter;
    auto* list = makeList(80);
    auto* nothingYet = new QLabel(QStringLiteral("لا شيء بعد"));
    auto* noMatch = new QLabel(QStringLiteral("لا نتائج مطابقة"));
    list->setEmpty(nothingYet);
    list->setFilteredEmpty(noMatch);
    // Decides which empty widget is shown: the no-match one while the filter is set, otherwise the
    // nothing-yet one.
    list->setFilteredWhen([&filter] { return !filter.isEmpty(); });
    struct Case {
        QString filter;
        QLabel* shownEmpty;
    };
    // Ends with an empty filter again, to check that the list goes back from the no-match state to
    // the nothing-yet state.
    const Case cases[] = {{QString(), nothingYet}, {QStringLiteral("أحمد"), noMatch}, {QString(), nothingYet}};
    for (const Case& c : cases) {
        filter = c.filter;
        list->restart();
        pager.answer(1);
        waitUntil([&] { return list->loadView()->state() == State::Empty; });
        EXPECT_TRUE(c.shownEmpty->isVisible()) << c.filter.toStdString();
        EXPECT_FALSE((c.shownEmpty == noMatch ? nothingYet : noMatch)->isVisible());
    }
}

TEST_F(PagedListTest, AFailedNextPageShowsItsFailureInTheFooterAndItsRetryAsksAgain) {
    // Only page 2's first request fails; the retry below gets rows.
    pager.failOnce[2] = std::make_exception_ptr(ApiException(QStringLiteral("انقطع الاتصال"), 503));
    auto* list = makeList(10, {600, 900});  // short rows: page 2 comes without scrolling
    list->restart();
    pager.answer(1);
    waitUntil([&] { return pager.asked(2) == 1; });
    pager.answer(2);
    waitUntil([&] { return list->moreFailed(); });
    // The failure stays in the footer: the first page's rows and the content state are kept.
    EXPECT_EQ(list->loadView()->state(), State::Content);
    EXPECT_EQ(list->count(), 10);
    EXPECT_TRUE(list->moreRetryButton()->isVisible());
    EXPECT_FALSE(list->footerPulse()->isVisible());
    auto* text = list->findChild<QLabel*>(QStringLiteral("pagedMoreErrorText"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), QStringLiteral("انقطع الاتصال"));
    // A failed next page is not asked again by itself.
    harness::drainEvents(30);
    EXPECT_EQ(pager.asked(2), 1);

    list->moreRetryButton()->click();
    // Retry asks at once, within the click, and hides its button while the page loads.
    EXPECT_EQ(pager.asked(2), 2);
    EXPECT_FALSE(list->moreRetryButton()->isVisible());
    pager.answer(2);
    waitUntil([&] { return list->page() == 2; });
    EXPECT_EQ(list->count(), 20);
    EXPECT_FALSE(list->moreFailed());
}

// A list whose next page comes only on request: short rows leave room, yet nothing is asked
// until the button is pressed; the button reads busy while the page loads, comes back after
// a failure (which is shown above it), hides at the last page and while a filter narrows the
// loaded rows, which never asks the server.
TEST_F(PagedListTest, OnRequestTheNextPageWaitsForItsButtonAndARowFilterNarrowsTheLoadedRows) {
    pager.failOnce[2] = std::make_exception_ptr(ApiException(QStringLiteral("انقطع الاتصال"), 503));
    // Two pages, so the button must hide once page 2 lands.
    pager.lastPage = 2;
    QString filter;
    auto* list = makeList(10, {600, 900});
    auto* noMatch = new QLabel(QStringLiteral("لا نتائج مطابقة"));
    list->setFilteredEmpty(noMatch);
    list->setFilteredWhen([&filter] { return !filter.isEmpty(); });
    // The row filter works on the loaded rows only, matching a row whose number contains the
    // filter text.
    list->setRowFilter([&filter](const int& n) { return filter.isEmpty() || QString::number(n).contains(filter); });
    // The idle label, the busy label, and the name given to the button.
    list->setMoreOnRequest(QStringLiteral("المزيد"), QStringLiteral("يحمّل…"), QStringLiteral("more"));
    QPushButton* more = list->moreButton();
    ASSERT_NE(more, nullptr);
    list->restart();
    pager.answer(1);
    waitUntil([&] { return list->loadView()->state() == State::Content; });
    harness::drainEvents(30);
    // Ten rows of 10 pixels leave most of the 900-pixel pane free, yet in this mode nothing is
    // asked without the button.
    EXPECT_EQ(pager.asked(2), 0);
    ASSERT_TRUE(more->isVisible());
    EXPECT_EQ(more->text(), QStringLiteral("المزيد"));

    // The texts of the visible row labels, sorted, so the filter's effect can be compared with the
    // expected rows.
    const auto rowsOnScreen = [&] {
        QStringList out;
        for (QLabel* row : list->findChildren<QLabel*>(QStringLiteral("row")))
            if (row->isVisible()) out << row->text();
        out.sort();
        return out;
    };
    struct Narrowing {
        QString filter;
        QStringList rows;
        bool moreShown;
    };
    // Of rows 0 to 9, only 7 contains "7" and none contains "42", which gives the no-match empty
    // state; an empty filter shows all ten again, and the button with them.
    const Narrowing narrowing[] = {
        {QStringLiteral("7"), {"7"}, false},
        {QStringLiteral("42"), {}, false},
        {QString(), {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}, true},
    };
    for (const Narrowing& n : narrowing) {
        SCOPED_TRACE(n.filter.toStdString());
        filter = n.filter;
        list->refilter();
        EXPECT_EQ(rowsOnScreen(), n.rows);
        EXPECT_EQ(list->loadView()->state(), n.rows.isEmpty() ? State::Empty : State::Content);
        EXPECT_EQ(noMatch->isVisible(), n.rows.isEmpty());
        EXPECT_EQ(more->isVisible(), n.moreShown);
    }
    EXPECT_EQ(pager.asked(1), 1);  // the search asked nothing

    more->click();
    // One press asks for page 2 at once and shows the busy label on a disabled button.
    EXPECT_EQ(pager.asked(2), 1);
    EXPECT_EQ(more->text(), QStringLiteral("يحمّل…"));
    EXPECT_FALSE(more->isEnabled());
    more->click();  // busy: no second request
    EXPECT_EQ(pager.asked(2), 1);
    pager.answer(2);
    // The failure shows its text above the button, which comes back enabled with its idle label;
    // the separate retry button is not used in this mode.
    waitUntil([&] { return list->moreFailed(); });
    EXPECT_EQ(list->findChild<QLabel*>(QStringLiteral("pagedMoreErrorText"))->text(), QStringLiteral("انقطع الاتصال"));
    EXPECT_TRUE(more->isVisible() && more->isEnabled());
    EXPECT_EQ(more->text(), QStringLiteral("المزيد"));
    EXPECT_FALSE(list->moreRetryButton()->isVisible());

    // The second press gets rows, because the failure was taken by the first request.
    more->click();
    pager.answer(2);
    waitUntil([&] { return list->page() == 2; });
    EXPECT_EQ(list->count(), 20);
    EXPECT_FALSE(more->isVisible());  // the last page
}

// "المزيد" pressed at the foot of a long list, under a search field at the top of the page: the
// list stays where it is while the page loads (the disabled button would hand the keyboard on
// to the search field and the scroll would follow it, so the next press would open a row), the
// keyboard stays off the search field, and the page's rows come in below the ones on screen.
TEST_F(PagedListTest, MorePressedAtTheFootKeepsThePlaceWhileItLoadsAndTheRowsComeBelow) {
    // Ten rows of 90 pixels are more than the window's height, so the list can be scrolled to its
    // foot.
    resizeWindow(1366, 800);
    for (bool outer : {true, false}) {
        SCOPED_TRACE(outer ? "in the page's scroll" : "in a scroll of its own");
        pager = Pager{};
        // Run twice: with the list in the page's scroll, and with the list in a scroll of its own
        // under the search field.
        auto* page = new kit::Page(QStringLiteral("الفواتير"), outer ? kit::Page::Body::Scroll : kit::Page::Body::Fill);
        auto* search = new QLineEdit;
        search->setObjectName(QStringLiteral("search"));
        auto* list = new kit::PagedList<int>(new QWidget);
        if (outer) list->useOuterScroll();
        list->setFetch([this](int n) { return pager.fetch(n); });
        list->setRow([](const int& n) {
            auto* row = new QLabel(QString::number(n));
            row->setObjectName(QStringLiteral("row%1").arg(n));
            row->setFixedHeight(90);
            return row;
        });
        list->setMoreOnRequest(QStringLiteral("المزيد"), QStringLiteral("يحمّل…"), QStringLiteral("more"));
        if (outer) {
            page->column()->addWidget(search);
            page->column()->addWidget(list);
            page->column()->addStretch(1);
        } else {
            auto* body = new QWidget;
            auto* column = new QVBoxLayout(body);
            column->addWidget(search);
            column->addWidget(list, 1);
            page->setBody(body);
        }
        show(page);
        list->restart();
        pager.answer(1);
        waitUntil([&] { return list->loadView()->state() == State::Content && list->moreButton()->isVisible(); });
        // The bar to watch is the page's scroll in the first pass and the list's own scroll in the
        // second.
        QScrollArea* scroll = outer ? page->findChild<QScrollArea*>(QStringLiteral("pageScroll")) : list->scrollArea();
        ASSERT_NE(scroll, nullptr);
        QScrollBar* bar = scroll->verticalScrollBar();
        waitUntil([&] { return bar->maximum() > 0; });
        harness::drainEvents(20);  // the rows settled where they were put
        bar->setValue(bar->maximum());
        harness::drainEvents(10);
        const int place = bar->value();
        ASSERT_GT(place, 0);
        QPushButton* more = list->moreButton();
        // The button's height in window coordinates, to check that it does not move while the page
        // loads.
        const int before = more->mapTo(window_.get(), QPoint(0, 0)).y();

        // A real mouse click, so the keyboard goes to the button as it would for a user.
        QTest::mouseClick(more, Qt::LeftButton, {}, more->rect().center());
        ASSERT_EQ(pager.asked(2), 1);
        harness::drainEvents(20);
        EXPECT_EQ(more->text(), QStringLiteral("يحمّل…"));
        EXPECT_EQ(bar->value(), place);
        EXPECT_EQ(more->mapTo(window_.get(), QPoint(0, 0)).y(), before);
        EXPECT_FALSE(search->hasFocus());
        // The keyboard stays inside the list while the button is disabled, not on the search
        // field.
        EXPECT_TRUE(list->isAncestorOf(QApplication::focusWidget()));

        pager.answer(2);
        waitUntil([&] { return list->count() == 20; });
        harness::drainEvents(20);
        // The new rows land without moving the scroll position.
        EXPECT_EQ(bar->value(), place);
        QWidget* lastOld = list->findChild<QWidget*>(QStringLiteral("row9"));
        QWidget* firstNew = list->findChild<QWidget*>(QStringLiteral("row10"));
        ASSERT_TRUE(lastOld && firstNew);
        // Rows 10 onward come in below row 9.
        EXPECT_GT(firstNew->mapTo(window_.get(), QPoint(0, 0)).y(), lastOld->mapTo(window_.get(), QPoint(0, 0)).y());
        EXPECT_FALSE(search->hasFocus());
        EXPECT_TRUE(more->hasFocus());  // the keyboard back on the button, for the next page
        // Pops the page so the second pass starts from an empty stack.
        root_->pop();
        waitUntil([&] { return root_->depth() == 0; });
    }
}

TEST_F(PagedListTest, InThePagesOwnScrollRowsInOneCardPageAndChangeInPlace) {
    // Three rows per page and the default three pages: nine rows, numbered 0 to 8.
    pager.perPage = 3;
    auto* page = new kit::Page(QStringLiteral("الملصقات"), kit::Page::Body::Scroll);
    auto* list = new kit::PagedList<int>(new QWidget);
    list->useOuterScroll();
    // Puts the rows in one card, which the parent check below confirms.
    list->setRowsInCard(true);
    list->setFetch([this](int p) { return pager.fetch(p); });
    list->setRow([](const int& n) {
        auto* row = new QLabel(QString::number(n));
        row->setObjectName(QStringLiteral("row_") + QString::number(n));
        return row;
    });
    page->column()->addWidget(list);
    (void)root_->push(page);
    list->restart();
    // Three short rows leave the page's scroll with nothing to scroll: every page comes.
    for (int p = 1; p <= 3; ++p) {
        waitUntil([&] { return pager.asked(p) == 1; });
        pager.answer(p);
    }
    waitUntil([&] { return list->page() == 3; });
    EXPECT_EQ(list->count(), 9);
    // The rows of the first and the last page, found by their numbers.
    QWidget* first = list->findChild<QWidget*>(QStringLiteral("row_0"));
    QWidget* last = list->findChild<QWidget*>(QStringLiteral("row_8"));
    ASSERT_TRUE(first && last);
    EXPECT_EQ(first->parentWidget(), last->parentWidget());  // one card holds them all

    // Changes the item 4 into 40 in place; its row is rebuilt, so the widget named after 4 is gone
    // and one named after 40 takes its place.
    list->update([](int v) { return v == 4; }, [](int& v) { v = 40; });
    EXPECT_EQ(list->items()[4], 40);
    EXPECT_EQ(list->findChild<QWidget*>(QStringLiteral("row_4")), nullptr);
    ASSERT_NE(list->findChild<QWidget*>(QStringLiteral("row_40")), nullptr);
}

// A short list leaves the rest of its pane as the page shows it: no box of another colour
// under the rows down to the window's bottom.
TEST_F(PagedListTest, UnderShortRowsThePaneShowsThePagesOwnBackground) {
    pager.perPage = 2;
    pager.lastPage = 1;
    // A page underneath, so the one under test is pushed on top of it and popping it leaves depth
    // 1.
    show(new kit::Page(QStringLiteral("المخزون")));
    for (const bool outer : {false, true}) {
        SCOPED_TRACE(outer ? "in the page's scroll" : "in its own scroll");
        auto* page = new kit::Page(QStringLiteral("المستودعات"), outer ? kit::Page::Body::Scroll : kit::Page::Body::Fill);
        auto* list = new kit::PagedList<int>(new QWidget);
        if (outer) list->useOuterScroll();
        list->setFetch([this](int p) { return pager.fetch(p); });
        list->setRow([](const int& n) {
            auto* row = new QLabel(QString::number(n));
            row->setFixedHeight(40);
            return row;
        });
        if (outer) {
            page->column()->addWidget(list, 1);
        } else {
            auto* body = new QWidget;
            auto* col = new QVBoxLayout(body);
            // Gutter margins on each side of the list, so a point half a gutter beside it falls on
            // the page's own background.
            col->setContentsMargins(AppTheme::space::gutter, 0, AppTheme::space::gutter, 0);
            col->addWidget(list, 1);
            page->setBody(body);
        }
        show(page);
        list->restart();
        // answer(1) returns false until the list has asked, so this waits for the request and
        // answers it.
        waitUntil([&] { return pager.answer(1); });
        waitUntil([&] { return list->count() == 2; });
        harness::drainEvents(50);
        ASSERT_GT(list->height(), 300) << "the list spans the pane";
        const QImage shot = window_->grab().toImage();
        // One point inside the list below its two rows and one in the margin beside it, at the
        // same height; both must have the same colour.
        const QPoint below = list->mapTo(window_.get(), QPoint(list->width() / 2, list->height() - 20));
        const QPoint beside = list->mapTo(window_.get(), QPoint(-AppTheme::space::gutter / 2, list->height() - 20));
        EXPECT_EQ(shot.pixelColor(below).name(), shot.pixelColor(beside).name());
        root_->pop();
        waitUntil([&] { return root_->depth() == 1; });
        // Clears the recorded requests, so the next pass starts with none.
        pager.requests.clear();
    }
}

TEST_F(PagedListTest, ARowWhoseTapRebuildsTheListLeavesNewRowsOnScreen) {
    pager.perPage = 3;
    pager.lastPage = 1;
    auto* list = makeList(40);
    // Replaces makeList's rows with buttons whose press rebuilds all rows, so the rebuild runs
    // during the click itself.
    list->setRow([list](const int& n) {
        auto* row = new QPushButton(QString::number(n));
        row->setObjectName(QStringLiteral("row_") + QString::number(n));
        QObject::connect(row, &QPushButton::pressed, list, [list] { list->refreshRows(); });
        return row;
    });
    list->restart();
    pager.answer(1);
    waitUntil([&] { return list->count() == 3; });
    harness::drainEvents(20);
    auto* first = list->findChild<QPushButton*>(QStringLiteral("row_0"));
    ASSERT_NE(first, nullptr);
    QTest::mouseClick(first, Qt::LeftButton);
    harness::drainEvents(50);
    // After the rebuild, every row is found again by its name and is visible.
    for (int n = 0; n < 3; ++n) {
        auto* row = list->findChild<QPushButton*>(QStringLiteral("row_") + QString::number(n));
        ASSERT_NE(row, nullptr);
        EXPECT_TRUE(row->isVisible()) << n;
    }
}

TEST_F(PagedListTest, PagesReloadByF5AndTheirRefreshAction) {
    auto* page = new kit::Page(QStringLiteral("الكوبونات"), kit::Page::Body::Fill);
    int reloads = 0;
    // Registers a reload that only counts, so presses of the refresh button and of F5 can be
    // counted.
    kit::setReload(page, [&reloads] { ++reloads; });
    (void)root_->push(page);
    harness::drainEvents(20);
    auto* refresh = page->findChild<QPushButton*>(QStringLiteral("pageRefresh"));
    ASSERT_NE(refresh, nullptr);
    refresh->click();
    page->setFocus();
    QTest::keyClick(page, Qt::Key_F5);
    // One reload from the button and one from F5.
    EXPECT_EQ(reloads, 2);

    auto* quiet = new kit::Page(QStringLiteral("النشرة"), kit::Page::Body::Fill);
    // With RefreshAction::None the page gets no refresh button; the page is never shown and is
    // deleted here.
    kit::setReload(quiet, [&reloads] { ++reloads; }, kit::RefreshAction::None);
    EXPECT_EQ(quiet->findChild<QPushButton*>(QStringLiteral("pageRefresh")), nullptr);
    delete quiet;
}

}  // namespace
}  // namespace paged_list_test
