// The fake store's books: the seed, refused and accepted entries, their life cycle, the
// automatic entries of counter sales and purchase receipts, and running balances.

#include "api/api_fixture.h"
#include "api/seeded_owner.h"
#include "services/accounting_api.h"

#include "accounting/acc_text.h"

namespace {

using harness::runTask;

using accounting_test::u;

// Fixture shared by the book tests: every test gets a freshly seeded owner's store with no chart
// of accounts, so any test that needs account ids calls seedChart first.
class FakeBooksTest : public api_test::ApiTest {
protected:
    // The base SetUp must run first because seededOwner fills its server; the assertion ends the
    // test early if logging in left no token, since every later call depends on it.
    void SetUp() override {
        api_test::ApiTest::SetUp();
        store = api_test::seededOwner(server);
        ASSERT_FALSE(ApiClient::token->isEmpty());
    }
    // The store is released before the base teardown, so the seeded data goes away while the
    // server that holds it still exists.
    void TearDown() override {
        store.reset();
        api_test::ApiTest::TearDown();
    }

    // Sends raw JSON to a dashboard path and waits for the answer; used for the sale and
    // purchase-receipt endpoints that AccountingApi does not cover.
    static Json post(const char* path, Json body) {
        return runTask(ApiClient::post(QString::fromLatin1(path), std::move(body)));
    }
    // Reloads the chart and keys it by account code. Balances are copies taken at the time of the
    // call, so tests call this again after every write. A missing code read through operator[]
    // yields a default-constructed account with an empty id.
    std::map<QString, CoaAccount> byCode() {
        std::map<QString, CoaAccount> out;
        for (const CoaAccount& a : runTask(AccountingApi::accounts(false, true))) out[a.code] = a;
        return out;
    }
    // Returns only the items of the page the query asks for; the paging test below shows 15
    // entries per page, so with more entries this sees only the first page.
    std::vector<JournalEntryRow> entries(std::optional<QString> status = std::nullopt) {
        JournalQuery q;
        q.status = std::move(status);
        return runTask(AccountingApi::journal(q)).items;
    }
    // Midnight today, so entries dated with it fall inside a ledger range of today to today.
    static QDateTime today() { return QDateTime(QDate::currentDate(), QTime(0, 0)); }
    // Builds a two-line balanced draft: the whole amount is debited to the first account and
    // credited to the second. It returns the new entry's id and does not post it.
    QString entry(const QString& debitId, const QString& creditId, double amount) {
        const std::vector<JournalLineInput> lines{{debitId, amount, 0, QString()}, {creditId, 0, amount, QString()}};
        return runTask(AccountingApi::createJournal(today(), u("رأس مال"), lines));
    }

    std::unique_ptr<fakestore::SeededStore> store;
};

// Seeding fills an empty chart and books the opening stock value it returns as one automatic entry
// on 1040; a second seed is refused with 422.
TEST_F(FakeBooksTest, TheSeedBooksTheStockOnHandOnce) {
    EXPECT_TRUE(runTask(AccountingApi::accounts()).empty());
    const double opening = runTask(AccountingApi::seedChart());
    EXPECT_GT(opening, 0);
    auto accounts = byCode();
    ASSERT_TRUE(accounts.count(u("1040")));
    EXPECT_EQ(accounts[u("1040")].balance, opening);
    EXPECT_TRUE(accounts[u("1010")].isSystem);
    EXPECT_FALSE(accounts[u("1000")].isLeaf);
    const auto all = entries();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_TRUE(all[0].isAuto);
    EXPECT_EQ(accounting_api::referenceLabel(all[0].referenceType), u("مخزون أول المدة"));
    const ApiException again = api_test::apiFailure(AccountingApi::seedChart());
    EXPECT_EQ(again.statusCode, 422);
}

TEST_F(FakeBooksTest, UnbalancedAndTwoSidedLinesAreRefused) {
    (void)runTask(AccountingApi::seedChart());
    auto a = byCode();
    // Account 1000 is a group, not a leaf, as the seed test checks, so lines may not use it.
    const QString cash = a[u("1010")].id, capital = a[u("3010")].id, group = a[u("1000")].id;
    struct Row {
        const char* name;
        std::vector<JournalLineInput> lines;
    };
    // The cases are: 100 debited against 90 credited, a line carrying both a debit and a credit, a
    // single line, and a line on the group account.
    const std::vector<Row> rows{
        {"unbalanced", {{cash, 100, 0, {}}, {capital, 0, 90, {}}}},
        {"both sides on a line", {{cash, 100, 100, {}}, {capital, 0, 100, {}}}},
        {"one line", {{cash, 100, 0, {}}}},
        {"a group account", {{group, 100, 0, {}}, {capital, 0, 100, {}}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ApiException e = api_test::apiFailure(AccountingApi::createJournal(today(), u("x"), row.lines));
        EXPECT_EQ(e.statusCode, 422);
    }
    // No drafts remain, so a refused entry stores nothing.
    EXPECT_EQ(entries(u("draft")).size(), 0u);
}

TEST_F(FakeBooksTest, DraftPostVoidAndDeleteFollowTheStatus) {
    (void)runTask(AccountingApi::seedChart());
    auto a = byCode();
    const QString cash = a[u("1010")].id, capital = a[u("3010")].id;
    const QString id = entry(cash, capital, 500);
    // Until it is posted, an entry moves no balance.
    EXPECT_EQ(byCode()[u("1010")].balance, 0.0) << "a draft touches no balance";
    (void)runTask(AccountingApi::postJournal(id));
    EXPECT_EQ(byCode()[u("1010")].balance, 500.0);
    // The debit to cash and the credit to capital both read +500, so each balance grows on its
    // account's normal side.
    EXPECT_EQ(byCode()[u("3010")].balance, 500.0) << "equity grows on its credit side";
    // Once posted, an entry cannot be deleted, only voided; voiding takes its 500 back off cash.
    EXPECT_EQ(api_test::apiFailure(AccountingApi::deleteJournal(id)).statusCode, 422);
    (void)runTask(AccountingApi::voidJournal(id));
    EXPECT_EQ(byCode()[u("1010")].balance, 0.0);
    EXPECT_EQ(runTask(AccountingApi::journalEntry(id)).status, u("voided"));

    // A draft, unlike a posted entry, can be deleted outright, after which fetching it gives 404.
    const QString draft = entry(cash, capital, 10);
    (void)runTask(AccountingApi::deleteJournal(draft));
    EXPECT_EQ(api_test::apiFailure(AccountingApi::journalEntry(draft)).statusCode, 404);
    // System accounts are locked.
    EXPECT_EQ(api_test::apiFailure(AccountingApi::updateAccount(cash, u("x"), std::nullopt)).statusCode, 422);
}

// The sale needs an open session because the transaction names its id. Two units at 2500 paid with
// 5000 in cash put 5000 on cash (1010) and on sales revenue (4010), booked as one automatic
// pos_sale entry.
TEST_F(FakeBooksTest, CounterSalesAndPurchaseReceiptsPostAutomaticEntries) {
    (void)runTask(AccountingApi::seedChart());
    const Json shift = post("/dashboard/pos/sessions", {{"opening_balance", 0}});
    post("/dashboard/pos/transactions",
         {{"pos_session_id", shift["data"]["id"]},
          {"items", Json::array({{{"variant_id", "v1"}, {"quantity", 2}, {"unit_price", 2500}}})},
          {"payments", Json::array({{{"method", "cash"}, {"amount", 5000}}})}});
    EXPECT_EQ(byCode()[u("1010")].balance, 5000.0);
    EXPECT_EQ(byCode()[u("4010")].balance, 5000.0);
    bool sale = false;
    for (const JournalEntryRow& e : entries(u("posted")))
        sale |= e.isAuto && e.referenceType == u("pos_sale") && e.totalDebit == 5000.0;
    EXPECT_TRUE(sale);

    // Receives every item of the first seeded purchase order in full. The expected value is the
    // sum of quantity times unit cost, and it must appear on account 2010 with an automatic
    // receipt entry.
    const Json orders = runTask(ApiClient::get(QStringLiteral("/dashboard/inventory/purchase-orders")));
    const Json po = orders["data"][0];
    const std::string poPath = "/dashboard/inventory/purchase-orders/" + po["id"].get<std::string>();
    Json lines = Json::array();
    double value = 0;
    for (const Json& item : po["items"]) {
        lines.push_back({{"purchase_order_item_id", item["id"]}, {"received_quantity", item["quantity"]}});
        value += item["quantity"].get<double>() * item["unit_cost"].get<double>();
    }
    post((poPath + "/receive").c_str(), {{"items", lines}});
    EXPECT_EQ(byCode()[u("2010")].balance, value);
    bool receipt = false;
    for (const JournalEntryRow& e : entries())
        receipt |= e.isAuto && accounting_api::referenceLabel(e.referenceType) == u("استلام مشتريات");
    EXPECT_TRUE(receipt);
}

// Three entries posted today move cash +1000, −300 (rent is debited and cash credited) and +50.
// The ledger runs 1000, 700, 750, with debits 1050 and credits 300. Cash opens at 0 because the
// seed touches only the stock account.
TEST_F(FakeBooksTest, LedgerRunsFromTheOpeningBalance) {
    (void)runTask(AccountingApi::seedChart());
    auto a = byCode();
    const QString cash = a[u("1010")].id, capital = a[u("3010")].id, rent = a[u("6010")].id;
    for (const auto& [dr, cr, amount] : std::vector<std::tuple<QString, QString, double>>{
             {cash, capital, 1000}, {rent, cash, 300}, {cash, capital, 50}}) {
        (void)runTask(AccountingApi::postJournal(entry(dr, cr, amount)));
    }
    const AccountLedger l = runTask(AccountingApi::ledger(cash, today(), today()));
    EXPECT_EQ(l.openingBalance, 0.0);
    ASSERT_EQ(l.lines.size(), 3u);
    EXPECT_EQ(l.lines[0].balance, 1000.0);
    EXPECT_EQ(l.lines[1].balance, 700.0);
    EXPECT_EQ(l.lines[2].balance, 750.0);
    EXPECT_EQ(l.closingBalance, 750.0);
    EXPECT_EQ(l.totalDebit, 1050.0);
    EXPECT_EQ(l.totalCredit, 300.0);
    // A range after today has no lines and carries the closing 750 in as its opening balance.
    const AccountLedger later = runTask(AccountingApi::ledger(cash, today().addDays(1), today().addDays(2)));
    EXPECT_EQ(later.openingBalance, 750.0);
    EXPECT_TRUE(later.lines.empty());
    EXPECT_EQ(later.closingBalance, 750.0);
}

// Twenty drafts plus the opening stock entry make 21 entries. At 15 per page, the first page is
// full, the second holds 6, and the last page is 2.
TEST_F(FakeBooksTest, JournalPagesHoldFifteen) {
    (void)runTask(AccountingApi::seedChart());
    auto a = byCode();
    for (int i = 0; i < 20; ++i) (void)entry(a[u("1010")].id, a[u("3010")].id, 1 + i);
    JournalQuery q;
    const Paged<JournalEntryRow> first = runTask(AccountingApi::journal(q));
    EXPECT_EQ(first.items.size(), 15u);
    EXPECT_EQ(first.lastPage, 2);
    q.page = 2;
    const Paged<JournalEntryRow> second = runTask(AccountingApi::journal(q));
    EXPECT_EQ(second.items.size(), 6u);  // 20 drafts and the opening entry
    EXPECT_EQ(second.currentPage, 2);
}

}  // namespace
