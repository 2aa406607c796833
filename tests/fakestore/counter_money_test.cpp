// The counter's money in the seeded store: what a shift's drawer should hold, per currency,
// and the sales on account that the debt book shows, as the app reads them.

#include "store_client.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>

using fakestore::Json;
using fakestore::SeededStore;
using store_test::StoreClient;

namespace {

// A demo store of its own, signed in as its owner.
struct Demo {
  Demo() {
    // The server is started before the owner signs in, since the sign-in token is what the client
    // is built with; a failed start is recorded but construction goes on.
    EXPECT_TRUE(server.start());
    api.emplace(server, store.signIn(SeededStore::kOwnerEmail));
  }
  // Members are built in declaration order, so the server exists before the seeded store is handed
  // it and before the client is emplaced.
  fakestore::Server server;
  SeededStore store{server};
  // This is an optional because the client can only be made after the server has started and the
  // sign-in has returned a token.
  std::optional<StoreClient> api;
};

// Each test starts from its own seeded demo store. A test may call fresh() again to start over
// from the seeded state, with no shift, currency setting or sale of an earlier case.
class CounterMoneyTest : public ::testing::Test {
 protected:
  void SetUp() override { fresh(); }
  void fresh() {
    // The old demo is destroyed before the new one is built, so only one demo, with its server,
    // exists at a time.
    demo.reset();
    demo = std::make_unique<Demo>();
    // The fixture's api points into the current demo's client and must be re-pointed here, because
    // the previous demo, and the client inside it, has just been destroyed.
    api = &*demo->api;
  }

  std::string openShift(double opening, double altOpening = 0) {
    Json body = {{"opening_balance", opening}};
    // A second-currency opening is sent only when it is positive, so an altOpening of 0 means the
    // shift opens with none.
    if (altOpening > 0) body["alt_opening"] = altOpening;
    return api->post("/dashboard/pos/sessions", body, 201)["data"]["id"];
  }
  void twoCurrencies() {
    // This turns on the second currency, USD, at 13000 of the store's currency per dollar. The
    // test that opens a shift calls it before openShift.
    api->call("PUT", "/dashboard/pos/currency", {{"enabled", true}, {"rate", 13000}, {"alt", "USD"}});
  }
  // A sale of one piece at `price`, with the rest of the body as the counter sends it.
  Json sell(const std::string& shift, double price, Json rest, int want = 201) {
    // The sale is always one piece of variant v1 at the given price. The caller's body supplies
    // the payments, currency and account fields.
    rest["pos_session_id"] = shift;
    rest["items"] = Json::array({{{"variant_id", "v1"}, {"quantity", 1}, {"unit_price", price}}});
    // A sale with no payments, such as one wholly on account, still sends an empty array.
    if (!rest.contains("payments")) rest["payments"] = Json::array();
    return api->post("/dashboard/pos/transactions", rest, want);
  }
  Json summary() { return api->get("/dashboard/pos/sessions/current")["data"]["summary"]; }

  Json debtor(const std::string& name) {
    // The customer is found by a linear scan of the debtor list, and the first row with that name
    // wins; a null Json is returned when no debtor has the name, which callers test with is_null.
    const Json answer = api->get("/dashboard/pos/debts/customers");
    for (const Json& row : answer["data"])
      if (row["customer"]["name"] == name) return row;
    return nullptr;
  }
  Json debtBook() { return api->get("/dashboard/pos/debts"); }

  std::unique_ptr<Demo> demo;
  // This pointer does not own the client; it points into demo and is valid only until the next
  // fresh().
  const StoreClient* api = nullptr;
};

// The owner's walk: two currencies at 13000, 16,000 paid with $2 (change 10,000 in the store's
// currency) and 8,000 paid 10,000 (change 2,000). The drawer holds the opening less 2,000 of the
// store's currency, and $2.
TEST_F(CounterMoneyTest, TwoCurrencySalesLeaveEachCurrencyInTheDrawer) {
  twoCurrencies();
  const std::string shift = openShift(65594);
  // The first sale's price is 16000. It is paid with $2, sent as 26000 at the rate of 13000, so
  // 10000 of change goes out in the store's currency.
  sell(shift, 16000,
       {{"payments", {{{"method", "cash"}, {"amount", 26000}, {"currency", "USD"}, {"tendered_amount", 2}}}},
        {"fx_currency", "USD"}, {"fx_rate", 13000}, {"change_currency", "SYP"}});
  // The second sale names "@offline" as its session, yet the summary below counts it in the open
  // shift: it takes 10000 and gives 2000 back.
  sell("@offline", 8000,
       {{"payments", {{{"method", "cash"}, {"amount", 10000}, {"currency", "SYP"}}}},
        {"fx_currency", "USD"}, {"fx_rate", 13000}, {"change_currency", "SYP"}});

  Json s = summary();
  EXPECT_EQ(s["sales"], 24000);
  // The drawer's store-currency cash in is -10000 + 8000 = -2000, which gives an expected closing
  // of 65594 - 2000 = 63594; the dollars stay as $2.
  EXPECT_EQ(s["cash_in"], -2000);
  EXPECT_EQ(s["expected_closing"], 63594);
  ASSERT_TRUE(s["alt"].is_object()) << s.dump();
  EXPECT_EQ(s["alt"]["currency"], "USD");
  EXPECT_EQ(s["alt"]["cash_in"], 2);
  EXPECT_EQ(s["alt"]["expected"], 2);

  // The shift is closed with counted amounts equal to the expected ones, and the close echoes both
  // the expected and the counted figures for each currency.
  const Json closed = api->post("/dashboard/pos/sessions/" + shift + "/close", {{"actual_closing", 63594}, {"alt_actual", 2}});
  EXPECT_EQ(closed["data"]["status"], "closed");
  EXPECT_EQ(closed["data"]["summary"]["expected_closing"], closed["data"]["actual_closing"]);
  EXPECT_EQ(closed["data"]["summary"]["alt"]["expected"], closed["data"]["alt_actual"]);
}

TEST_F(CounterMoneyTest, TheDrawerKeepsTheCashThatStayedAfterChangeRefundsAndDebtPayments) {
  struct Case {
    const char* name;
    double price;
    Json body;
    double cashIn;       // in the store's currency
    double altCashIn;    // NAN: no second-currency part
  };
  // A NaN marks a case with no second currency. NaN never compares equal, so the loop tests it
  // with isnan.
  const double none = std::nan("");
  // Two-currency cases worked through: the first sells 13000 for $2 (26000) and gives the change
  // as $1, so the dollar cash in is 1 and the store's is 0. The second sells 20000 for $1 (13000)
  // plus 10000, and gives 3000 change in the store's currency, so the store's cash in is 10000 -
  // 3000 = 7000 and the dollar cash in is 1.
  const Case cases[] = {
      {"cash with change", 90, {{"payments", {{{"method", "cash"}, {"amount", 100}, {"change_amount", 10}}}}}, 90, none},
      {"cash paid exactly, no change key", 90, {{"payments", {{{"method", "cash"}, {"amount", 90}}}}}, 90, none},
      {"card above the total", 90, {{"payments", {{{"method", "card"}, {"amount", 100}}}}}, 0, none},
      {"on account, part paid", 50,
       {{"on_account", {{"name", "زبون"}}}, {"payments", {{{"method", "cash"}, {"amount", 20}}}}}, 20, none},
      {"on account, nothing paid", 50, {{"on_account", {{"name", "زبون"}}}}, 0, none},
      {"two currencies, change in dollars", 13000,
       {{"payments", {{{"method", "cash"}, {"amount", 26000}, {"currency", "USD"}, {"tendered_amount", 2}}}},
        {"fx_currency", "USD"}, {"fx_rate", 13000}, {"change_currency", "USD"}}, 0, 1},
      {"two currencies, both handed over", 20000,
       {{"payments", {{{"method", "cash"}, {"amount", 13000}, {"currency", "USD"}, {"tendered_amount", 1}},
                      {{"method", "cash"}, {"amount", 10000}, {"currency", "SYP"}}}},
        {"fx_currency", "USD"}, {"fx_rate", 13000}, {"change_currency", "SYP"}}, 7000, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a new demo, so an earlier case's currency setting or sale can't leak into
    // this summary.
    fresh();
    if (!std::isnan(c.altCashIn)) twoCurrencies();
    const std::string shift = openShift(1000);
    sell(shift, c.price, c.body);
    const Json s = summary();
    EXPECT_EQ(s["cash_in"].get<double>(), c.cashIn);
    // Every case opens with 1000, so the expected closing is 1000 plus that case's cash in.
    EXPECT_EQ(s["expected_closing"].get<double>(), 1000 + c.cashIn);
    if (std::isnan(c.altCashIn)) {
      // Without a second currency, the summary carries no alt key at all.
      EXPECT_FALSE(s.contains("alt")) << s.dump();
    } else {
      EXPECT_EQ(s["alt"]["cash_in"].get<double>(), c.altCashIn);
    }
  }
}

TEST_F(CounterMoneyTest, CashRefundsDebtPaymentsAndDrawerExpensesOfTheShiftMoveWhatItExpects) {
  const std::string shift = openShift(5000);
  // The cash sale adds 3000 to the drawer, and the cash return of its only piece takes the 3000
  // back out.
  const Json sale = sell(shift, 3000, {{"payments", {{{"method", "cash"}, {"amount", 3000}}}}})["data"];
  api->post("/dashboard/pos/transactions/" + sale["id"].get<std::string>() + "/return",
            {{"refund_method", "cash"}, {"items", {{{"transaction_item_id", sale["items"][0]["id"]}, {"quantity", 1}}}}});
  // Both debtors come from the seeded debt book; textOf turns their ids into path text.
  const std::string samir = fakestore::textOf(debtor("أبو سمير")["customer"]["id"]);
  const std::string khaled = fakestore::textOf(debtor("أم خالد")["customer"]["id"]);
  // Both debt payments name the shift, but only the cash one, 4000, counts as drawer money; the
  // card payment of 500 does not.
  api->post("/dashboard/pos/debts/" + samir + "/payments",
            {{"amount", 4000}, {"method", "cash"}, {"pos_session_id", shift}, {"client_reference", "p-1"}});
  api->post("/dashboard/pos/debts/" + khaled + "/payments",
            {{"amount", 500}, {"method", "card"}, {"pos_session_id", shift}, {"client_reference", "p-2"}});

  // Only the expense marked from_drawer and paid in cash, 700, should leave the drawer; the bank
  // transfer of 900 should not.
  api->post("/dashboard/accounting/expenses",
            {{"description", "أجرة نقل"}, {"amount", 700}, {"expense_date", "2026-12-15"}, {"payment_method", "cash"},
             {"from_drawer", true}},
            201);
  api->post("/dashboard/accounting/expenses",
            {{"description", "اشتراك"}, {"amount", 900}, {"expense_date", "2026-12-15"}, {"payment_method", "bank_transfer"}},
            201);

  const Json s = summary();
  EXPECT_EQ(s["cash_in"], 3000);
  EXPECT_EQ(s["cash_refunds"], 3000);
  EXPECT_EQ(s["debt_cash_in"], 4000) << "only the cash payment lands in the drawer";
  EXPECT_EQ(s["expenses_out"], 700) << "only the expense paid from the drawer leaves it";
  // The expected closing is 5000 + 3000 - 3000 + 4000 - 700 = 8300.
  EXPECT_EQ(s["expected_closing"], 5000 + 3000 - 3000 + 4000 - 700);
}

TEST_F(CounterMoneyTest, ASaleOnAccountIsOwedInTheDebtBook) {
  const std::string shift = openShift(0);
  const Json samir = debtor("أبو سمير");
  // The seeded balance of 45000 is the base of every figure that follows.
  ASSERT_EQ(samir["balance"], 45000);
  const double before = debtBook()["totals"]["total"].get<double>();

  // The counter's walk: "أبو سمير · 45,000" picked, 3,000 sold, 1,000 paid.
  const Json answer = sell(shift, 3000,
                           {{"on_account", {{"customer_id", samir["customer"]["id"]}, {"name", "أبو سمير"}}},
                            {"payments", {{{"method", "cash"}, {"amount", 1000}}}},
                            {"client_reference", "ref-1"}});
  // Of the 3000 sale, 1000 is paid in cash, so 2000 goes on account, and 45000 becomes 47000.
  EXPECT_EQ(answer["data"]["credit_amount"], 2000);
  EXPECT_EQ(answer["customer_balance"], 47000);
  EXPECT_EQ(debtor("أبو سمير")["balance"], 47000);
  EXPECT_EQ(debtBook()["totals"]["total"], before + 2000);
  const std::string id = fakestore::textOf(samir["customer"]["id"]);
  const Json statement = api->get("/dashboard/pos/debts/" + id)["data"];
  EXPECT_EQ(statement["balance"], 47000);
  // The statement's last entry is the credit of this sale.
  EXPECT_EQ(statement["entries"].back()["amount"], 2000);

  // The same sale sent again is owed once.
  EXPECT_EQ(sell(shift, 3000,
                 {{"on_account", {{"customer_id", samir["customer"]["id"]}, {"name", "أبو سمير"}}},
                  {"payments", {{{"method", "cash"}, {"amount", 1000}}}},
                  {"client_reference", "ref-1"}},
                 200)["customer_balance"],
            47000);
  EXPECT_EQ(debtor("أبو سمير")["balance"], 47000);

  // A debtor typed at the counter is a new one in the book, and found again by the phone.
  const Json fresh = sell(shift, 5000, {{"on_account", {{"name", "سامر الجديد"}, {"phone", "+963944000111"}}}});
  EXPECT_EQ(fresh["customer_balance"], 5000);
  EXPECT_EQ(debtor("سامر الجديد")["balance"], 5000);
  EXPECT_EQ(fakestore::textOf(debtor("سامر الجديد")["customer"]["id"]), fakestore::textOf(fresh["data"]["customer_id"]));
  // This phone number is the same as the one above but written in its local form, and it is
  // matched to the same customer, so the balance is 5000 + 1500 = 6500 and no debtor named "سامر"
  // is made.
  sell(shift, 1500, {{"on_account", {{"name", "سامر"}, {"phone", "0944000111"}}}});
  EXPECT_EQ(debtor("سامر الجديد")["balance"], 6500);
  EXPECT_TRUE(debtor("سامر").is_null());
  // After these sales the book counts three customers.
  EXPECT_EQ(debtBook()["totals"]["customers"], 3);
}

TEST_F(CounterMoneyTest, VoidsReturnsAndCorrectionsTakeTheirDebtOffTheBook) {
  const std::string shift = openShift(0);
  const Json samir = debtor("أبو سمير");
  const Json onAccount = {{"customer_id", samir["customer"]["id"]}, {"name", "أبو سمير"}};
  // The balance is re-read from the debtor list on every call.
  auto balance = [&] { return debtor("أبو سمير")["balance"].get<double>(); };

  const Json voided = sell(shift, 4000, {{"on_account", onAccount}})["data"];
  EXPECT_EQ(balance(), 49000);
  // Voiding the 4000 sale on account takes its debt off the book: 49000 becomes 45000.
  api->post("/dashboard/pos/transactions/" + voided["id"].get<std::string>() + "/void", {});
  EXPECT_EQ(balance(), 45000);

  const Json returned = sell(shift, 3000, {{"on_account", onAccount}})["data"];
  // A return refunded on_account removes the 3000 debt, so the balance is back at 45000.
  api->post("/dashboard/pos/transactions/" + returned["id"].get<std::string>() + "/return",
            {{"refund_method", "on_account"}, {"items", {{{"transaction_item_id", returned["items"][0]["id"]}, {"quantity", 1}}}}});
  EXPECT_EQ(balance(), 45000);

  const Json corrected = sell(shift, 3000, {{"on_account", onAccount}})["data"];
  EXPECT_EQ(balance(), 48000);
  // The replacement sells 2 pieces at 3000 with 1000 paid, which adds 5000; the replaced sale's
  // 3000 is taken off, so the balance is 45000 + 6000 - 1000 = 50000, not 53000.
  api->post("/dashboard/pos/transactions/" + corrected["id"].get<std::string>() + "/replace",
            {{"pos_session_id", shift},
             {"items", {{{"variant_id", "v1"}, {"quantity", 2}, {"unit_price", 3000}}}},
             {"on_account", onAccount},
             {"payments", {{{"method", "cash"}, {"amount", 1000}}}},
             {"client_reference", "fix-1"}},
            201);
  EXPECT_EQ(balance(), 45000 + 6000 - 1000);
}

}  // namespace
