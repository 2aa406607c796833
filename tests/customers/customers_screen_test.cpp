/*
 * Screen tests for CustomersScreen against the fake store seeded with 45 customers. SetUp opens
 * the screen and waits for the first page of 20 names. Helpers read the visible name labels,
 * submit a search with Return, and count list requests to the server. The tests cover search on
 * Enter, sort and filter chips with the match line, the city chooser, paging on scroll, the detail
 * sheet, export and import through the fake share and file picker, and reloads after changes made
 * elsewhere. They also check that late answers to older requests never replace newer results.
 */
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>

#include "customers/customers_fixture.h"
#include "screens/customers/customers_screen.h"
#include "screens/customers/wallet_topups_screen.h"
#include "widgets/filter_chip.h"
#include "kit/load_view.h"
#include "widgets/elided_label.h"

namespace customers_test {
namespace {

class CustomersScreenTest : public CustomersTest {
protected:
    void SetUp() override {
        CustomersTest::SetUp();
        screen = open<CustomersScreen>();
        // Twenty names is a full first page, which the paging test confirms with per_page=20.
        ASSERT_TRUE(until([&] { return names().size() == 20; }));
    }

    QStringList names() const {
        QStringList out;
        // Only visible labels count, so hidden tiles left in the layout do not show up as names.
        for (auto* l : visible<ElidedLabel>("customerName")) out << l->text();
        return out;
    }
    void submitSearch(const QString& text) {
        auto* field = find<QLineEdit>("customerSearch");
        field->setText(text);
        // The text is set first and then Return is pressed, because the screen searches on Enter
        // only.
        QTest::keyClick(field, Qt::Key_Return);
    }
    QLabel* matchLine() const { return find<QLabel>("matchCount"); }
    // Counts every list request so far; tests compare it before and after an action to see whether
    // the list reloaded.
    size_t listLoads() const { return requests("GET", "/dashboard/customers").size(); }
    bool shown(const char* name) const {
        auto* w = find(name);
        // Returns false when the widget does not exist, and checks visibility relative to the
        // window.
        return w && w->isVisibleTo(window.get());
    }

    CustomersScreen* screen = nullptr;
};

TEST_F(CustomersScreenTest, SearchRunsOnEnterOnly) {
    auto* field = find<QLineEdit>("customerSearch");
    const size_t before = requests("GET", "/dashboard/customers").size();
    QTest::keyClicks(field, QStringLiteral("omar"));
    harness::drainEvents(100);
    EXPECT_EQ(requests("GET", "/dashboard/customers").size(), before);  // typing alone asks nothing
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(until([&] { return names() == QStringList{u("Omar Haddad")}; }));
    EXPECT_EQ(requests("GET", "/dashboard/customers").back().param("search"), "omar");
    EXPECT_FALSE(matchLine()->isVisibleTo(window.get()));  // a search is not a filter

    // With no match and no filter active, the screen shows the plain empty state and disables
    // export, since there is nothing to export.
    submitSearch(u("لا أحد"));
    ASSERT_TRUE(until([&] { return shown("emptyNone"); }));
    EXPECT_FALSE(shown("emptyFiltered"));
    EXPECT_FALSE(matchLine()->isVisibleTo(window.get()));
    EXPECT_FALSE(find<QAbstractButton>("exportCustomers")->isEnabled());
}

TEST_F(CustomersScreenTest, ChipsFilterSortAndCountMatches) {
    click(find("sort_spent_desc"));
    ASSERT_TRUE(until([&] { return !names().isEmpty() && names().first() == u("Omar Haddad"); }));
    EXPECT_TRUE(find<FilterChip>("sort_spent_desc")->isSelected());
    EXPECT_FALSE(find<FilterChip>("sort_newest")->isSelected());
    EXPECT_EQ(requests("GET", "/dashboard/customers").back().param("sort"), "spent_desc");
    // A sort alone counts as a filter: the match line shows, and an empty answer says so.
    ASSERT_TRUE(until([&] { return matchLine()->isVisibleTo(window.get()); }));
    // The sort narrows nothing, so all 45 seeded customers match.
    EXPECT_EQ(matchLine()->text(), u("45 زبون مطابق"));
    // The same empty search now shows the filtered empty state, because the sort counts as a
    // filter.
    submitSearch(u("لا أحد"));
    ASSERT_TRUE(until([&] { return shown("emptyFiltered"); }));
    EXPECT_FALSE(shown("emptyNone"));
    EXPECT_EQ(matchLine()->text(), u("0 زبون مطابق"));

    // The search is cleared and the sort set back to newest, leaving the repeat chip as the only
    // filter.
    submitSearch(QString());
    click(find("sort_newest"));
    click(find("repeatChip"));
    ASSERT_TRUE(until([&] { return find<FilterChip>("repeatChip")->isSelected() && matchLine()->isVisibleTo(window.get()); }));
    // The two clicks' requests travel on two connections and may reach the server in either order.
    ASSERT_TRUE(until([&] {
        const auto sent = requests("GET", "/dashboard/customers");
        return std::any_of(sent.begin(), sent.end(), [](const auto& r) { return r.param("orders_min") == "2"; });
    }));
    // The expected count is taken from the store's own data, so it follows any change to the seed.
    int expected = 0;
    edit([&](fakestore::customers::Area& a) {
        for (const Json& c : a.customers) expected += c["orders_count"].get<int>() >= 2;
    });
    ASSERT_TRUE(until([&] { return matchLine()->text() == QString::number(expected) + u(" زبون مطابق"); }));
    click(find("repeatChip"));  // unselecting clears the minimum
    EXPECT_FALSE(find<FilterChip>("repeatChip")->isSelected());
    // After the chip is unselected, the newest request carries no orders_min.
    ASSERT_TRUE(until([&] { return requests("GET", "/dashboard/customers").back().param("orders_min").empty(); }));
    ASSERT_TRUE(until([&] { return !matchLine()->isVisibleTo(window.get()) && names().size() == 20; }));
}

TEST_F(CustomersScreenTest, CityChooserCountsAndFilters) {
    click(find("cityChip"));
    QWidget* sheet = top("citySheet");
    ASSERT_NE(sheet, nullptr);
    QStringList counts;
    for (auto* l : sheet->findChildren<QLabel*>(QStringLiteral("cityCount"))) counts << l->text();
    // 45 seeded customers: 12 in Damascus, 11 in Aleppo, 10 in Latakia, 1 in Homs.
    EXPECT_EQ(counts, (QStringList{u("11 زبونًا"), u("12 زبونًا"), u("زبون واحد"), u("10 زبائن")}))
        << counts.join(u(" | ")).toStdString();
    QWidget* aleppo = nullptr;
    // Each row carries its city as a property, which is how the Aleppo row is found.
    for (auto* row : sheet->findChildren<QWidget*>(QStringLiteral("cityRow")))
        if (row->property("city").toString() == u("حلب")) aleppo = row;
    click(aleppo);
    // The chip takes the chosen city as its text, and the list holds Aleppo's 11 customers.
    ASSERT_TRUE(until([&] { return find<FilterChip>("cityChip")->text() == u("حلب") && names().size() == 11; }));
    EXPECT_TRUE(find<FilterChip>("cityChip")->isSelected());
    EXPECT_EQ(requests("GET", "/dashboard/customers").back().param("city"), "حلب");
}

TEST_F(CustomersScreenTest, ScrollingNearTheEndAppendsPagesUntilTheLast) {
    auto* list = find<QScrollArea>("customerList");
    auto scrollDown = [&] { list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum()); };
    scrollDown();
    // The second page brings the list to 40, and the third adds the last 5, making 45.
    ASSERT_TRUE(until([&] { return names().size() == 40; }));
    scrollDown();
    ASSERT_TRUE(until([&] { return names().size() == 45; }));
    harness::drainEvents(100);
    scrollDown();
    // The third scroll at the end asks for nothing, so the newest request is still page 3.
    harness::drainEvents(100);
    const auto pages = requests("GET", "/dashboard/customers");
    EXPECT_EQ(pages.back().param("page"), "3");  // no page after the last
    EXPECT_EQ(pages.back().param("per_page"), "20");
}

TEST_F(CustomersScreenTest, DetailSheetShowsWhatTheCustomerHas) {
    submitSearch(u("omar"));
    ASSERT_TRUE(until([&] { return names() == QStringList{u("Omar Haddad")}; }));
    click(visible("customerTile").front());
    QWidget* sheet = top("customerDetail");
    ASSERT_NE(sheet, nullptr);
    auto value = [&](const char* row) {
        auto* l = sheet->findChild<QLabel*>(QString::fromLatin1(row) + QStringLiteral("Value"));
        return l ? l->text() : QStringLiteral("<none>");
    };
    EXPECT_EQ(value("detailEmail"), u("omar@example.test"));
    EXPECT_EQ(value("detailCity"), u("دمشق"));
    EXPECT_EQ(value("detailOrders"), u("5"));
    EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("customerDetailName"))->text(), u("Omar Haddad"));

    // A customer without an e-mail, a city or a last order has no such lines.
    edit([](fakestore::customers::Area& a) {
        // The new customer goes first with an empty name, no e-mail or phone and no orders, so it
        // lands on top after the reload.
        a.customers.insert(a.customers.begin(), Json{{"id", 1}, {"name", ""}, {"email", nullptr}, {"phone", nullptr},
                                                     {"orders_count", 0}, {"total_spent", 0}});
    });
    // Escape closes the sheet, and the empty search reloads the list with the new customer first.
    QTest::keyClick(sheet, Qt::Key_Escape);
    submitSearch(QString());
    ASSERT_TRUE(until([&] { return !visible("customerTile").empty() && names().first().isEmpty(); }));
    auto* tile = visible("customerTile").front();
    EXPECT_EQ(tile->findChild<QLabel*>(QStringLiteral("customerContact"))->text(), u("—"));
    EXPECT_EQ(tile->findChild<QWidget*>(QStringLiteral("customerAvatar"))->accessibleName(), u("؟"));
    EXPECT_EQ(tile->findChild<QLabel*>(QStringLiteral("customerOrders"))->text(), u("0 طلبات"));
}

TEST_F(CustomersScreenTest, ExportSharesTheSheetOfTheFiltersOnScreen) {
    // The sort and the search chosen on screen must both reach the export request.
    click(find("sort_orders_desc"));
    ASSERT_TRUE(until([&] { return find<FilterChip>("sort_orders_desc")->isSelected() && names().size() == 20; }));
    submitSearch(u("زبون"));
    ASSERT_TRUE(until([&] { return requests("GET", "/dashboard/customers").back().param("search") == "زبون"; }));
    ASSERT_TRUE(until([&] { return find<QAbstractButton>("exportCustomers")->isEnabled(); }));
    click(find("exportCustomers"));
    ASSERT_TRUE(until([&] { return fakes().share->files.size() == 1; }));
    // The name comes from the fake store's export answer.
    EXPECT_TRUE(fakes().share->files.first().endsWith(u("/customers-2026.xlsx")));
    const auto sent = requests("GET", "/dashboard/customers/export");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].param("format"), "xlsx");
    EXPECT_EQ(sent[0].param("search"), "زبون");
    EXPECT_EQ(sent[0].param("sort"), "orders_desc");
    // The button is enabled again once the export has finished.
    ASSERT_TRUE(until([&] { return find<QAbstractButton>("exportCustomers")->isEnabled(); }));
}

TEST_F(CustomersScreenTest, ImportUploadsTheCsvAsItIsAndReportsWhatTheServerRead) {
    // Excel's UTF-8 CSV: a byte-order mark, Arabic headers, a quoted name with a comma and a
    // line break, a known phone (fills its empty e-mail) and a line without a phone.
    const QByteArray csvText = QByteArray("\xEF\xBB\xBF") +
                               QStringLiteral("الاسم,الموبايل,الإيميل,المدينة\r\n"
                                              "\"حداد، سامي\",0944000111,sami@example.test,\"حلب\"\r\n"
                                              "\"ليلى\n(الجديدة)\",0944000222,,\r\n"
                                              "Omar Haddad,+963933100004,,دمشق\r\n"
                                              "بلا رقم,,,\r\n")
                                   .toUtf8();
    const QString path = QDir(supportDir()).filePath(QStringLiteral("customers.csv"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(csvText);
    file.close();
    edit([](fakestore::customers::Area& a) {
        for (Json& c : a.customers)
            if (c["name"] == "Omar Haddad") c["city"] = nullptr;
    });
    // The fake picker will answer the next file choice with this file.
    fakes().filePicker->nextFiles = {path};
    const size_t loaded = listLoads();

    click(find("importCustomers"));
    QWidget* sheet = top("importSheet");
    ASSERT_NE(sheet, nullptr);
    click(sheet->findChild<QWidget*>(QStringLiteral("chooseFile")));
    // The snack reports 2 added, 1 updated and 1 line not read. This matches the two new phones,
    // the phone already in the store, and the line without a phone.
    ASSERT_TRUE(sawSnack(u("أُضيف 2 زبونًا وتحدّث 1 — 1 سطر ما انقرا")));
    const auto uploads = requests("POST", "/dashboard/customers/import");
    ASSERT_EQ(uploads.size(), 1u);
    // The upload body must contain the file's bytes exactly, byte-order mark included.
    EXPECT_NE(uploads[0].body.find(csvText.toStdString()), std::string::npos);  // sent unchanged
    ASSERT_TRUE(until([&] { return names().contains(u("حداد، سامي")) && names().contains(u("ليلى\n(الجديدة)")); }));
    // The import loads the list once, though it also told every customer list of the change.
    harness::drainEvents(200);
    // Exactly one reload follows the import.
    EXPECT_EQ(listLoads(), loaded + 1);
}

TEST_F(CustomersScreenTest, CancellingTheImportSendsNothing) {
    click(find("importCustomers"));
    QWidget* sheet = top("importSheet");
    ASSERT_NE(sheet, nullptr);
    // Escape closes the sheet without choosing a file.
    QTest::keyClick(sheet, Qt::Key_Escape);
    // The button waits while its sheet is open, and comes back once the sheet has gone.
    ASSERT_TRUE(until([&] { return find<QAbstractButton>("importCustomers")->isEnabled(); }));
    ASSERT_TRUE(gone("importSheet"));
    // An empty choice stands for a cancelled file picker, so no upload may follow.
    fakes().filePicker->nextFiles = {};
    click(find("importCustomers"));
    click(top("importSheet")->findChild<QWidget*>(QStringLiteral("chooseFile")));
    ASSERT_TRUE(until([&] { return find<QAbstractButton>("importCustomers")->isEnabled(); }));
    harness::drainEvents(100);
    EXPECT_TRUE(requests("POST", "/dashboard/customers/import").empty());
}

TEST_F(CustomersScreenTest, AChangeMadeElsewhereShowsOnReturnAndAVisitAloneAsksNothing) {
    const size_t loaded = listLoads();
    // A page visited and left: the list stays as it was and asks nothing.
    (void)root->push(new QWidget);
    harness::drainEvents(50);
    root->pop();
    ASSERT_TRUE(until([&] { return root->currentPage() == screen; }));
    harness::drainEvents(200);
    EXPECT_EQ(listLoads(), loaded);

    // Meanwhile the store gained a customer; a top-up approved on its own page tells the list.
    edit([](fakestore::customers::Area& a) {
        // A copy of the first customer under a new id and name is put at the front of the store.
        Json fresh = a.customers.front();
        fresh["id"] = 9901;
        fresh["name"] = "زبون المحفظة";
        a.customers.insert(a.customers.begin(), fresh);
    });
    open<WalletTopupsScreen>();
    ASSERT_TRUE(until([&] { return shown("approveTopup"); }));
    // Approving the top-up tells every customer list of the change. On return the list reloads
    // exactly once and shows the new customer first.
    click(visible("approveTopup").front());
    ASSERT_TRUE(sawSnack(u("تمت الموافقة وإضافة الرصيد")));
    root->pop();
    ASSERT_TRUE(until([&] { return root->currentPage() == screen; }));
    ASSERT_TRUE(until([&] { return !names().isEmpty() && names().first() == u("زبون المحفظة"); }));
    harness::drainEvents(200);
    EXPECT_EQ(listLoads(), loaded + 1);
}

TEST_F(CustomersScreenTest, AnOlderLoadsAnswerNeverReplacesANewerSelection) {
    // The unsorted list answers slowly; the sorted one at once.
    server.on("GET", api("/dashboard/customers"), [](const fakestore::Request& req) {
        const bool sorted = !req.param("sort").empty();
        Json row = {{"id", sorted ? 2 : 1}, {"name", sorted ? "الجديد" : "القديم"}, {"orders_count", 1}, {"total_spent", 1}};
        fakestore::Response r = fakestore::Response::json(
            {{"data", Json::array({row})}, {"meta", {{"total", 1}, {"last_page", 1}}}});
        if (!sorted) r.delayMs = 400;
        return r;
    });
    screen->reload();
    click(find("sort_spent_desc"));
    ASSERT_TRUE(until([&] { return names() == QStringList{u("الجديد")}; }));
    // Waiting 700 ms lets the delayed unsorted answer arrive; the names must still be the sorted
    // result.
    QTest::qWait(700);  // the slow answer has come and gone
    EXPECT_EQ(names(), QStringList{u("الجديد")});
}

TEST_F(CustomersScreenTest, ANextPageThatArrivesAfterAFilterChangeIsDropped) {
    server.on("GET", api("/dashboard/customers"), [](const fakestore::Request& req) {
        // Page 2 answers after 400 ms, and a sorted request returns a single row on a single page.
        const bool second = req.param("page") == "2";
        Json rows = Json::array();
        for (int i = 0; i < 20; ++i)
            rows.push_back({{"id", (second ? 100 : 0) + i}, {"name", (second ? "صفحة ثانية " : "زبون ") + std::to_string(i)},
                            {"orders_count", 1}, {"total_spent", 1}});
        const bool sorted = !req.param("sort").empty();
        if (sorted) rows = Json::array({{{"id", 500}, {"name", "مرتب"}, {"orders_count", 1}, {"total_spent", 1}}});
        fakestore::Response r = fakestore::Response::json(
            {{"data", rows}, {"meta", {{"total", sorted ? 1 : 40}, {"last_page", sorted ? 1 : 2}}}});
        if (second) r.delayMs = 400;
        return r;
    });
    screen->reload();
    ASSERT_TRUE(until([&] { return names().size() == 20 && names().first() == u("زبون 0"); }));
    auto* list = find<QScrollArea>("customerList");
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    // The wait ends once page 2 has been requested, so the sort change below happens while page 2
    // is still in flight.
    ASSERT_TRUE(until([&] { return !requests("GET", "/dashboard/customers").empty() &&
                                   requests("GET", "/dashboard/customers").back().param("page") == "2"; }));
    click(find("sort_orders_desc"));
    ASSERT_TRUE(until([&] { return names() == QStringList{u("مرتب")}; }));
    QTest::qWait(700);
    // Once the late page 2 has arrived, it must not be appended to the sorted single-row list.
    EXPECT_EQ(names(), QStringList{u("مرتب")});
}

TEST_F(CustomersScreenTest, Screenshot) {
    window->resize(900, 760);
    root->setGeometry(window->rect());
    harness::drainEvents(300);
    // The screenshot is taken at the fixture's 900 by 760 size after the layout has settled.
    const QString path = harness::saveScreenshot(window.get(), QStringLiteral("customers_list"));
    EXPECT_FALSE(path.isEmpty());
}

}  // namespace
}  // namespace customers_test
