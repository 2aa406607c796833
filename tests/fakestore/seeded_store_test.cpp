// The seeded store service: sign-in, codes, registration, password reset, account and add-ons.

#include "fakestore/fakestore.h"

#include <gtest/gtest.h>
#include <httplib.h>

using fakestore::Json;
using fakestore::SeededStore;

namespace {

using namespace std::chrono_literals;

// A status of 0 with a null body is what call gives back when the request got no answer at all.
struct Answer {
  int status = 0;
  Json body;
};

class SeededStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server.start()); }

  // Unlike the fixture in the figures test, this call checks no status and sets the tenant and
  // token headers only when they are non-empty. That lets the tests leave either one out. A null
  // body goes out as an empty string, and any method other than GET or DELETE is sent as a POST.
  Answer call(const std::string& method, const std::string& path, const Json& body = nullptr,
              const std::string& token = "", const std::string& tenant = "") {
    httplib::Client cli(server.origin());
    httplib::Headers headers{{"Accept", "application/json"}};
    if (!tenant.empty()) headers.emplace("X-Tenant-Subdomain", tenant);
    if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
    const std::string url = "/api/v1" + path;
    const std::string text = body.is_null() ? "" : body.dump();
    httplib::Result res = method == "GET"      ? cli.Get(url, headers)
                          : method == "DELETE" ? cli.Delete(url, headers, text, "application/json")
                                               : cli.Post(url, headers, text, "application/json");
    if (!res) {
      ADD_FAILURE() << method << " " << path << ": " << httplib::to_string(res.error());
      return {};
    }
    // The body is parsed with exceptions off, so a reply that is not JSON becomes a value the
    // checks fail on instead of a throw.
    return {res->status, Json::parse(res->body, nullptr, false)};
  }

  // Signs in without a token. An empty tenant sends no store header, so the account alone has to
  // decide the store.
  Answer login(const std::string& identifier, const std::string& password, const std::string& tenant = "") {
    return call("POST", "/auth/login", {{"identifier", identifier}, {"password", password}}, "", tenant);
  }

  // Looks for the UTF-8 lead bytes 0xD8 and 0xD9, which start the letters of the Arabic block up
  // to U+067F. A value that is not a string counts as text with no Arabic.
  static bool hasArabic(const Json& text) {
    const std::string s = text.is_string() ? text.get<std::string>() : "";
    return s.find("\xD8") != std::string::npos || s.find("\xD9") != std::string::npos;
  }

  // The server is declared first because the store is built from it, and members are constructed
  // in declaration order.
  fakestore::Server server;
  SeededStore store{server};
};

TEST_F(SeededStoreTest, SignInAnswersByAccountAndStore) {
  struct Case {
    const char* name;
    std::string identifier, password, tenant;
    int status;
    std::string subdomain, role;
  };
  // An empty tenant means no store header. The three passing owner cases show that surrounding
  // spaces, a national phone form and the letter case of the email all reach the same account. A
  // store the account does not belong to is refused like a wrong password.
  const Case cases[] = {
      {"owner", SeededStore::kOwnerEmail, SeededStore::kPassword, "", 200, "demo", "owner"},
      {"owner by phone, typed nationally", " 0933000001 ", SeededStore::kPassword, "", 200, "demo", "owner"},
      {"owner naming own store", "OWNER@demo.test", SeededStore::kPassword, "demo", 200, "demo", "owner"},
      {"cashier", SeededStore::kCashierEmail, SeededStore::kPassword, "", 200, "demo", "cashier"},
      {"multi-store owner picks beta", SeededStore::kMultiEmail, SeededStore::kPassword, "beta", 200, "beta", "owner"},
      {"wrong password", SeededStore::kOwnerEmail, "demo12345", "", 422, "", ""},
      {"unknown account", "nobody@demo.test", SeededStore::kPassword, "", 422, "", ""},
      {"store of someone else", SeededStore::kOwnerEmail, SeededStore::kPassword, "alpha", 422, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Answer a = login(c.identifier, c.password, c.tenant);
    // This is an ASSERT inside the loop, so the first wrong status stops the whole test and the
    // later cases are not tried.
    ASSERT_EQ(a.status, c.status) << a.body.dump();
    // Every refusal must carry an Arabic message and no token.
    if (c.status != 200) {
      EXPECT_TRUE(hasArabic(a.body["message"])) << a.body.dump();
      EXPECT_FALSE(a.body.contains("token"));
      continue;
    }
    EXPECT_FALSE(a.body["token"].get<std::string>().empty());
    EXPECT_EQ(a.body["store"]["subdomain"], c.subdomain);
    EXPECT_EQ(a.body["user"]["role"], c.role);
  }

  const Answer owner = login(SeededStore::kOwnerEmail, SeededStore::kPassword);
  EXPECT_EQ(owner.body["store"]["name"], SeededStore::kDemoStoreName);
  EXPECT_EQ(owner.body["store"]["currency"], "SYP");
  EXPECT_EQ(owner.body["store"]["account_kind"], "store");
  // The storefront link is built from the server's own origin, so it follows whatever port the
  // server started on.
  EXPECT_EQ(owner.body["store"]["storefront_url"], server.origin() + "/storefront/demo");
  EXPECT_FALSE(owner.body["user"].contains("permissions")) << "an owner has no list of rights";

  const Answer staff = login(SeededStore::kStaffEmail, SeededStore::kPassword);
  // Comparing whole arrays also fixes the order of the staff member's permissions.
  EXPECT_EQ(staff.body["user"]["permissions"], Json::array({"orders.view", "orders.manage", "customers.view", "products.view"}));
  EXPECT_EQ(staff.body["user"]["store_role"], "مشرف الطلبات");
}

TEST_F(SeededStoreTest, AnAccountOfSeveralStoresMustChooseOne) {
  // With no store named, an account of three stores gets 409 and the list to choose from, in this
  // order, and no token.
  const Answer a = login(SeededStore::kMultiEmail, SeededStore::kPassword);
  ASSERT_EQ(a.status, 409);
  EXPECT_EQ(a.body["choose_store"], true);
  ASSERT_EQ(a.body["stores"].size(), 3u);
  EXPECT_EQ(a.body["stores"][0]["subdomain"], "alpha");
  EXPECT_EQ(a.body["stores"][1]["subdomain"], "beta");
  EXPECT_EQ(a.body["stores"][2]["subdomain"], "") << "a store without an address is listed too";
  EXPECT_FALSE(a.body.contains("token"));

  const Answer chosen = login(SeededStore::kMultiEmail, SeededStore::kPassword, "alpha");
  ASSERT_EQ(chosen.status, 200);
  EXPECT_EQ(chosen.body["store"]["name"], "متجر ألفا");
  // The token opens the chosen store only.
  const std::string token = chosen.body["token"];
  // The token from a sign-in to one store is refused by another store the same account owns.
  EXPECT_EQ(call("GET", "/dashboard/me", nullptr, token, "alpha").status, 200);
  EXPECT_EQ(call("GET", "/dashboard/me", nullptr, token, "beta").status, 401);
}

TEST_F(SeededStoreTest, StoreRequestsNeedALiveTokenOfThatStore) {
  const std::string token = login(SeededStore::kOwnerEmail, SeededStore::kPassword).body["token"];
  struct Case {
    const char* name;
    std::string token, tenant;
    int status;
  };
  const Case cases[] = {
      {"signed in", token, "demo", 200},
      {"no tenant header", token, "", 200},
      {"no token", "", "demo", 401},
      {"made-up token", "1|deadbeef", "demo", 401},
      {"other tenant", token, "alpha", 401},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Answer a = call("GET", "/dashboard/me", nullptr, c.token, c.tenant);
    EXPECT_EQ(a.status, c.status) << a.body.dump();
    if (c.status == 200) {
      EXPECT_EQ(a.body["user"]["email"], SeededStore::kOwnerEmail);
      EXPECT_EQ(a.body["store"]["subdomain"], "demo");
    }
  }
  // Without a token, the add-ons and the account deletion are refused before the password in the
  // body is looked at.
  EXPECT_EQ(call("GET", "/dashboard/addons", nullptr, "", "demo").status, 401);
  EXPECT_EQ(call("DELETE", "/dashboard/account", {{"password", "demo1234"}, {"reason", "x"}}, "", "demo").status, 401);
}

TEST_F(SeededStoreTest, RegistrationNeedsAConfirmedCodeAndOpensTheNewStore) {
  const Json send = {{"channel", "email"}, {"destination", "new@shop.test"}, {"purpose", "register"}};
  // A code request answers with a positive expiry. Repeating it at once is throttled with 429 and
  // a retry_after.
  const Answer sent = call("POST", "/auth/otp/send", send);
  ASSERT_EQ(sent.status, 200) << sent.body.dump();
  EXPECT_GT(sent.body["expires_in"].get<int>(), 0);

  const Answer again = call("POST", "/auth/otp/send", send);
  ASSERT_EQ(again.status, 429);
  EXPECT_GT(again.body["retry_after"].get<int>(), 0);
  EXPECT_TRUE(hasArabic(again.body["message"]));

  // Moving the store's clock past the cooldown, here 61 seconds, lets the same request through
  // again.
  store.advanceClock(61s);
  ASSERT_EQ(call("POST", "/auth/otp/send", send).status, 200) << "the cooldown has passed";
  // The code is looked up under the address with different letter case, so destinations match
  // whatever case they were written in.
  const std::string code = store.lastCode("NEW@shop.test");
  ASSERT_EQ(code.size(), 6u);

  Json verify = send;
  // Picks a code that surely differs from the real one: "111111" when the real code is "000000",
  // and "000000" otherwise.
  verify["code"] = code == "000000" ? "111111" : "000000";
  EXPECT_EQ(call("POST", "/auth/otp/verify", verify).status, 422);
  verify["code"] = code;
  const Answer verified = call("POST", "/auth/otp/verify", verify);
  ASSERT_EQ(verified.status, 200);
  // Once a code has been verified, the same code is refused.
  EXPECT_EQ(call("POST", "/auth/otp/verify", verify).status, 422) << "a code works once";

  // The store name has spaces around it, and the created store is expected to carry it trimmed.
  const Json registration = {{"store_name", "  بقالة الحي "},
                             {"subdomain", "baqala"},
                             {"owner_name", "منى"},
                             {"owner_email", "new@shop.test"},
                             {"owner_password", "secret-99"},
                             {"email_verification_token", verified.body["token"]},
                             {"store_type", "retail"},
                             {"account_kind", "pos"},
                             {"accept_terms", true},
                             {"terms_version", "1.0"}};
  Json unproven = registration;
  // A verification token that was never issued makes the whole registration fail with 422.
  unproven["email_verification_token"] = "forged";
  EXPECT_EQ(call("POST", "/auth/register", unproven).status, 422);

  const Answer created = call("POST", "/auth/register", registration);
  ASSERT_EQ(created.status, 201) << created.body.dump();
  EXPECT_EQ(created.body["store"]["subdomain"], "baqala");
  EXPECT_EQ(created.body["store"]["name"], "بقالة الحي");
  EXPECT_EQ(created.body["store"]["account_kind"], "pos");
  EXPECT_EQ(created.body["user"]["role"], "owner");
  // The token from registration opens the new store straight away.
  EXPECT_EQ(call("GET", "/dashboard/me", nullptr, created.body["token"], "baqala").status, 200);

  // Registering again with the same data reports both the subdomain and the email as taken. The
  // first account still signs in with its password.
  const Answer twice = call("POST", "/auth/register", registration);
  ASSERT_EQ(twice.status, 422);
  EXPECT_TRUE(twice.body["errors"].contains("subdomain"));
  EXPECT_TRUE(twice.body["errors"].contains("owner_email"));
  EXPECT_EQ(login("new@shop.test", "secret-99").status, 200);
}

TEST_F(SeededStoreTest, PasswordResetReplacesThePasswordAndEndsOldSessions) {
  const std::string oldToken = login(SeededStore::kOwnerEmail, SeededStore::kPassword).body["token"];
  // A reset asked for by phone is sent over WhatsApp. A second request within the cooldown is
  // throttled.
  const Answer forgot = call("POST", "/auth/password/forgot", {{"identifier", SeededStore::kOwnerPhone}});
  ASSERT_EQ(forgot.status, 200);
  EXPECT_EQ(forgot.body["channel"], "whatsapp");
  EXPECT_EQ(call("POST", "/auth/password/forgot", {{"identifier", SeededStore::kOwnerPhone}}).status, 429);
  // An unknown account gets the same answer, so the form cannot be used to find accounts.
  const Answer unknown = call("POST", "/auth/password/forgot", {{"identifier", "ghost@demo.test"}});
  EXPECT_EQ(unknown.status, 200);
  // The answer still names a channel, chosen from the form of the identifier: an email address
  // gets "email".
  EXPECT_EQ(unknown.body["channel"], "email");

  // Codes typed with Arabic-Indic digits count as the same code.
  std::string arabic;
  // Each ASCII digit d becomes the two bytes 0xD9 and 0xA0+d, the UTF-8 form of U+0660+d. A code
  // digit 3, for example, becomes 0xD9 0xA3. The code is looked up under the phone in its national
  // form.
  for (char c : store.lastCode("0933000001")) arabic += std::string("\xD9") + static_cast<char>(0xA0 + (c - '0'));
  const Answer verified =
      call("POST", "/auth/password/verify", {{"identifier", SeededStore::kOwnerPhone}, {"code", arabic}});
  ASSERT_EQ(verified.status, 200) << verified.body.dump();
  const std::string resetToken = verified.body["token"];

  // A password judged too short is refused without spending the reset token, since the next call
  // with the same token succeeds.
  EXPECT_EQ(call("POST", "/auth/password/reset",
                 {{"identifier", SeededStore::kOwnerPhone}, {"token", resetToken}, {"password", "short"}})
                .status,
            422);
  EXPECT_EQ(call("POST", "/auth/password/reset",
                 {{"identifier", SeededStore::kOwnerPhone}, {"token", resetToken}, {"password", "new-pass-1"}})
                .status,
            200);
  EXPECT_EQ(call("POST", "/auth/password/reset",
                 {{"identifier", SeededStore::kOwnerPhone}, {"token", resetToken}, {"password", "new-pass-2"}})
                .status,
            422)
      << "a reset token works once";

  // After the reset, the old password fails, the new one works, and the token issued before the
  // reset no longer opens the store.
  EXPECT_EQ(login(SeededStore::kOwnerEmail, SeededStore::kPassword).status, 422);
  EXPECT_EQ(login(SeededStore::kOwnerEmail, "new-pass-1").status, 200);
  EXPECT_EQ(call("GET", "/dashboard/me", nullptr, oldToken, "demo").status, 401);
}

TEST_F(SeededStoreTest, RepeatedWrongPasswordsLockTheSignInForAWhile) {
  // Ten wrong passwords each get 422. After them even the right password is refused with 429 until
  // the lock runs out.
  for (int i = 0; i < 10; ++i) ASSERT_EQ(login(SeededStore::kOwnerEmail, "wrong").status, 422);
  const Answer locked = login(SeededStore::kOwnerEmail, SeededStore::kPassword);
  EXPECT_EQ(locked.status, 429);
  EXPECT_TRUE(locked.body.contains("retry_after"));
  // Sixteen minutes on the store's clock is past the lock, so the right password works again.
  store.advanceClock(16min);
  EXPECT_EQ(login(SeededStore::kOwnerEmail, SeededStore::kPassword).status, 200);
}

TEST_F(SeededStoreTest, DeletingTheAccountNeedsThePasswordAndClosesTheOwnersStore) {
  // signIn hands out tokens directly. All three are taken before any deletion, so each one can be
  // checked after the accounts change.
  const std::string staff = store.signIn(SeededStore::kStaffEmail);
  const std::string cashier = store.signIn(SeededStore::kCashierEmail);
  const std::string owner = store.signIn(SeededStore::kOwnerEmail);
  ASSERT_FALSE(owner.empty());

  const Answer refused = call("DELETE", "/dashboard/account", {{"password", "nope"}, {"reason", "price"}}, owner, "demo");
  // A wrong password is reported against the password field and leaves the owner's session alive.
  EXPECT_EQ(refused.status, 422);
  EXPECT_TRUE(refused.body["errors"].contains("password"));
  EXPECT_EQ(call("GET", "/dashboard/me", nullptr, owner, "demo").status, 200) << "a refusal changes nothing";

  // A staff member deleting their account only leaves this store. They can no longer sign in,
  // while the cashier's session goes on.
  const Answer left = call("DELETE", "/dashboard/account", {{"password", SeededStore::kPassword}, {"reason", "other"}},
                           staff, "demo");
  ASSERT_EQ(left.status, 200);
  EXPECT_EQ(left.body["message"], "حُذف حسابك من هذا المتجر.");
  EXPECT_EQ(login(SeededStore::kStaffEmail, SeededStore::kPassword).status, 422);
  EXPECT_EQ(call("GET", "/dashboard/me", nullptr, cashier, "demo").status, 200) << "the store stays open";

  // This step must come after the staff case: the owner's deletion closes the store, so the
  // cashier's token stops working and the owner can no longer sign in.
  const Answer closed = call("DELETE", "/dashboard/account",
                             {{"password", SeededStore::kPassword}, {"reason", "price"}, {"reason_details", "غالي"}},
                             owner, "demo");
  ASSERT_EQ(closed.status, 200);
  EXPECT_TRUE(hasArabic(closed.body["message"]));
  EXPECT_EQ(call("GET", "/dashboard/me", nullptr, cashier, "demo").status, 401);
  EXPECT_EQ(login(SeededStore::kOwnerEmail, SeededStore::kPassword).status, 422);
}

TEST_F(SeededStoreTest, AddOnsAnswerTheirStateDocumentAndOnlyManagersChangeIt) {
  const std::string owner = store.signIn(SeededStore::kOwnerEmail);
  const std::string cashier = store.signIn(SeededStore::kCashierEmail);
  // Finds an add-on by key in an add-ons document and gives null Json when none matches.
  auto addon = [](const Json& doc, const std::string& key) {
    for (const Json& a : doc["addons"]) {
      if (a["key"] == key) return a;
    }
    return Json();
  };

  const Answer doc = call("GET", "/dashboard/addons", nullptr, owner, "demo");
  ASSERT_EQ(doc.status, 200);
  // The seeded store starts in simple mode with one suggestion. Its point-of-sale add-on is on and
  // has its own setup screen, while accounting has none.
  EXPECT_EQ(doc.body["mode"], "simple");
  EXPECT_EQ(doc.body["suggested"], 1);
  EXPECT_EQ(addon(doc.body, "pos")["enabled"], true);
  EXPECT_EQ(addon(doc.body, "pos")["setup"], "pos");
  EXPECT_FALSE(addon(doc.body, "loyalty")["suggestion"].is_null());
  EXPECT_TRUE(addon(doc.body, "accounting")["setup"].is_null());

  // A cashier may not enable add-ons, and an unknown add-on key answers 404.
  EXPECT_EQ(call("POST", "/dashboard/addons/loyalty/enable", {{"from", "merchant"}}, cashier, "demo").status, 403);
  EXPECT_EQ(call("POST", "/dashboard/addons/teleport/enable", {{"from", "merchant"}}, owner, "demo").status, 404);
  // Enabling the suggested add-on takes it off the count of suggestions, which drops from 1 to 0.
  // Each change answers with the updated document.
  const Answer enabled = call("POST", "/dashboard/addons/loyalty/enable", {{"from", "suggest"}}, owner, "demo");
  ASSERT_EQ(enabled.status, 200);
  EXPECT_EQ(addon(enabled.body, "loyalty")["enabled"], true);
  EXPECT_EQ(enabled.body["suggested"], 0);
  const Answer disabled = call("POST", "/dashboard/addons/pos/disable", Json::object(), owner, "demo");
  EXPECT_EQ(addon(disabled.body, "pos")["enabled"], false);

  // The handoff to the web answers with a non-empty code for the signed-in owner.
  const Answer handoff = call("POST", "/dashboard/web-handoff", Json::object(), owner, "demo");
  ASSERT_EQ(handoff.status, 200);
  EXPECT_FALSE(handoff.body["code"].get<std::string>().empty());
}

// The news feed lives on the service's main web site, outside the store API: it answers a
// plain GET with no session and no store header, as one object whose items come newest first
// and carry the keys the dashboard's news reads.
TEST_F(SeededStoreTest, TheNewsFeedAnswersWithoutASessionNewestFirst) {
  httplib::Client cli(server.origin());
  httplib::Result res = cli.Get("/news/feed.json");
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 200);
  const Json feed = Json::parse(res->body, nullptr, false);
  ASSERT_TRUE(feed.is_object());
  const Json& items = feed["items"];
  ASSERT_TRUE(items.is_array());
  ASSERT_FALSE(items.empty());
  // Holds the date of the item before. Dates are compared as strings, which follows time only
  // while they share one fixed-width format. The strict comparison also fails two items that carry
  // the same date.
  std::string newer;
  for (const Json& item : items) {
    ASSERT_TRUE(item.is_object());
    for (const char* key : {"date", "kind_label", "area_label", "title", "description", "url"})
      EXPECT_TRUE(item[key].is_string() && !item[key].get<std::string>().empty()) << key;
    EXPECT_TRUE(item["highlights"].is_array());
    EXPECT_TRUE(hasArabic(item["title"]));
    const std::string date = item["date"].get<std::string>();
    if (!newer.empty()) {
      EXPECT_LT(date, newer) << "the feed lists the newest first";
    }
    newer = date;
  }
  // Only the feed is served there: the web site is not the store API.
  httplib::Result other = cli.Get("/news/other.json");
  // Any other path under /news answers 404.
  ASSERT_TRUE(other);
  EXPECT_EQ(other->status, 404);
}

}  // namespace
