#pragma once

// The in-memory data of the seeded store, shared by every route family behind one
// mutex. Each family lives in its own seeded_<family>.cpp and registers its routes
// with onCentral/onStore, whose handlers run with the mutex held.

#include "fakestore/server.h"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace fakestore {

inline constexpr std::string_view kApiPrefix = "/api/v1";

struct StoreRecord {
  int id = 0;
  std::string subdomain;  // empty for a store whose address is not chosen yet
  std::string name;
  std::string logoUrl;
  std::string currency = "SYP";
  std::string storeType = "retail";
  std::string accountKind = "store";
  bool published = true;
  bool deleted = false;
  // Add-on state.
  std::string addonsMode = "simple";
  bool walletEnabled = true;
  std::set<std::string> addonsOn;
  std::map<std::string, std::string> suggestions;  // add-on key -> why it is suggested
};

struct UserRecord {
  int id = 0;
  std::string name, email, phone;
  std::string passwordSalt, passwordHash;
};

// A user's place in one store.
struct MemberRecord {
  int userId = 0;
  int storeId = 0;
  std::string role;                                     // "owner", "admin", "staff", "cashier"
  std::optional<std::vector<std::string>> permissions;  // none: everything the role allows
  std::string storeRole;                                // label of a staff member's role
};

struct Caller {
  UserRecord* user = nullptr;
  StoreRecord* store = nullptr;
  MemberRecord* member = nullptr;
  std::string token;
};

// A one-time code handed to the outside world (the fake has no mail or WhatsApp).
struct Delivery {
  std::string channel, destination, code;
};

struct PosData;  // the point-of-sale data, seeded_pos.cpp
struct CustomerData;  // customers, reviews, top-ups and the rest, seeded_customers.cpp
struct BooksData;  // the double-entry ledger, seeded_accounting.cpp
struct DebtsData;  // the customer debt book, seeded_debts.cpp

struct SeededState {
  using Clock = std::chrono::steady_clock;
  using WallClock = std::chrono::system_clock;

  struct Code {
    std::string code;  // empty: a request for an unknown account, which no code matches
    Clock::time_point sentAt, expiresAt;
    int failedAttempts = 0;
  };
  struct Expiring {
    std::string subject;
    Clock::time_point expiresAt;
  };
  struct Failures {
    int count = 0;
    Clock::time_point since;
  };

  std::mutex mu;
  const Server* server = nullptr;
  int lastId = 1000;

  std::map<int, StoreRecord> stores;
  std::map<int, UserRecord> users;
  std::vector<MemberRecord> members;
  std::map<std::string, std::pair<int, int>> sessions;  // bearer token -> (user id, store id)
  std::map<std::string, Code> codes;                   // codeKey(...) -> the code last sent
  std::map<std::string, Expiring> verifications;        // verification token -> codeKey of what it proves
  std::map<std::string, Expiring> resetTokens;          // reset token -> user id as text
  std::map<std::string, Expiring> handoffCodes;         // web hand-off code -> bearer token
  std::map<std::string, Failures> loginFailures;        // identifierKey -> failed sign-ins
  std::map<std::string, std::string> lastCodes;         // identifierKey of a destination -> last code

  std::chrono::seconds clockOffset{0};
  std::optional<WallClock::time_point> fixedWallTime;  // set by tests that need a known date
  std::function<void(const Delivery&)> codeSink;
  std::vector<Delivery> outbox;  // delivered once the mutex is released
  std::shared_ptr<PosData> pos;  // set by registerPosRoutes
  std::shared_ptr<CustomerData> customerData;  // set by registerCustomerRoutes
  std::shared_ptr<BooksData> books;  // set by registerAccountingRoutes
  std::shared_ptr<DebtsData> debts;  // made on first use (debts::debtorsOf)
  // Files uploaded to the store, by the path they are served at ("/images/upload-<n>.<ext>").
  struct StoredFile {
    std::string contentType, bytes;
  };
  std::map<std::string, StoredFile> files;
  // The store's settings record (its design keys included), kept by the settings routes: what
  // other route families change in it (the assistant's colour) goes through here.
  std::function<Json(SeededState&, const StoreRecord&)> readSettings;
  std::function<void(SeededState&, const StoreRecord&, const Json&)> mergeSettings;
  // The counter and the label list show the product catalogue instead of their own seeds
  // (pos::shareCatalogue), so the demo sells and labels what the product list shows.
  bool sharedCatalogue = false;
  // The store of the newest signed-in call: the one whose merchant is at this machine, whose
  // storefront the pages at the origin's root stand for.
  int lastStoreId = 0;

  // Timing rules of one-time codes.
  std::chrono::seconds codeCooldown{60};
  std::chrono::seconds codeLifetime{600};
  int maxCodeAttempts = 5;
  int maxLoginFailures = 10;

  // Everything below expects `mu` to be held.
  Clock::time_point now() const { return Clock::now() + clockOffset; }
  // The date and time the store stamps on what it records and counts its figures by.
  WallClock::time_point wallNow() const { return fixedWallTime.value_or(WallClock::now()) + clockOffset; }
  int newId() { return ++lastId; }
  std::string origin() const;

  UserRecord* findUser(std::string_view identifier);
  StoreRecord* findStore(std::string_view subdomain);
  std::vector<MemberRecord*> membershipsOf(int userId);  // stores that still exist only
  MemberRecord* membership(int userId, int storeId);
  UserRecord& addUser(std::string name, std::string email, std::string phone, std::string_view password);
  void setPassword(UserRecord& user, std::string_view password);
  bool passwordMatches(const UserRecord& user, std::string_view password) const;
  std::string issueToken(int userId, int storeId);
  void revokeSessions(const std::function<bool(int userId, int storeId)>& which);
  // The signed-in caller named by "Authorization: Bearer" and "X-Tenant-Subdomain".
  std::optional<Caller> caller(const Request& req);

  // Keeps an uploaded picture as it came and returns the address it is served at: its type is
  // read from its first bytes (the app sends every file as "application/octet-stream"), else
  // from the file name's extension.
  std::string keepUpload(const std::string& fileName, std::string bytes);

  // Queues a code for delivery and remembers it for SeededStore::lastCode.
  void deliver(std::string channel, std::string destination, std::string code);

  // The one address of a store's storefront, served by this double itself (over http, on the
  // loopback address), with `path` ("/products/…", "?preview=…") after it.
  std::string storefrontUrl(const StoreRecord& store, const std::string& path = "") const;

  Json userJson(const UserRecord& user, const MemberRecord& member) const;
  Json storeJson(const StoreRecord& store) const;
};

using StatePtr = std::shared_ptr<SeededState>;
using CentralHandler = std::function<Response(SeededState&, const Request&)>;
using StoreHandler = std::function<Response(SeededState&, const Caller&, const Request&)>;

// path is relative to the API prefix, e.g. "/auth/login" or "/dashboard/addons/([a-z_]+)/enable".
void onCentral(Server& server, const StatePtr& state, std::string method, std::string path, CentralHandler h);
// As onCentral, but answers 401 unless the request carries a live session of the named store.
void onStore(Server& server, const StatePtr& state, std::string method, std::string path, StoreHandler h);

// Lower-case e-mail, or the national digits of a Syrian phone number ("+963 933…", "0933…" and
// "933…" are one number), so that an account is found however its owner types it.
std::string identifierKey(std::string_view identifier);
// Arabic-Indic and Persian digits become ASCII digits; everything else is kept.
std::string asciiDigits(std::string_view text);
std::string randomHex(size_t bytes);
std::string randomBase64(size_t bytes);
std::string randomCode();  // six digits
std::string textOf(const Json& value);  // strings as they are, other scalars as JSON text, null as ""
// The member of an object, or null when obj is not an object or lacks it (bodies come from outside).
const Json& member(const Json& obj, std::string_view key);
inline std::string textField(const Json& obj, std::string_view key) { return textOf(member(obj, key)); }
std::string trimmed(std::string_view text);
// "2026-12-15T09:30:00Z" and back; parsing takes any fraction and a trailing "Z" or none
// (the store keeps UTC), and gives none for anything else.
std::string isoUtc(std::chrono::system_clock::time_point at);
std::optional<std::chrono::system_clock::time_point> parseIsoUtc(std::string_view text);

// 422 (or another status) with {"message", "errors": {field: [message]}}.
Response validationError(const std::string& field, const std::string& message, int status = 422);
// Collected field errors; the first one is the message, as a real validator answers.
Response validationErrors(const Json& errors);
Response unauthenticated();
Response forbidden();
// 429 with "retry_after" in whole seconds, at least 1.
Response tooSoon(const std::string& message, std::chrono::seconds retryAfter);

// Serves what keepUpload kept; an unknown path is 404.
void registerUploadRoutes(Server& server, const StatePtr& state);
void registerAuthRoutes(Server& server, const StatePtr& state);
void registerDashboardRoutes(Server& server, const StatePtr& state);
void registerAddonRoutes(Server& server, const StatePtr& state);
void registerPosRoutes(Server& server, const StatePtr& state);
void registerShellRoutes(Server& server, const StatePtr& state);
void registerDigitalHubRoutes(Server& server, const StatePtr& state);
void registerSetupRoutes(Server& server, const StatePtr& state);
void registerCatalogRoutes(Server& server, const StatePtr& state);
void registerOrderRoutes(Server& server, const StatePtr& state);
void registerSettingsRoutes(Server& server, const StatePtr& state);
void registerInventoryRoutes(Server& server, const StatePtr& state);
void registerDebtRoutes(Server& server, const StatePtr& state);
void registerLabelRoutes(Server& server, const StatePtr& state);
void registerTeamRoutes(Server& server, const StatePtr& state);
void registerCustomerRoutes(Server& server, const StatePtr& state);
void registerHomeRoutes(Server& server, const StatePtr& state);
// After the counter's routes: the invoice list, returns and replacements override its own.
void registerInvoiceRoutes(Server& server, const StatePtr& state);
void registerAnalyticsRoutes(Server& server, const StatePtr& state);
void registerGuidanceRoutes(Server& server, const StatePtr& state);
// The books: chart of accounts, journal entries and ledgers.
void registerAccountingRoutes(Server& server, const StatePtr& state);
// The store assistant: scripted turns, proposed changes, the hub and the setup calls.
void registerAssistantRoutes(Server& server, const StatePtr& state);

// A list answer cut to the requested "page" and "per_page": "meta" {current_page, last_page,
// per_page, total}, or with topLevel those members beside "data".
Json pagedAnswer(const std::vector<Json>& rows, const Request& req, int defaultPerPage, bool topLevel);
// A spreadsheet download: a real workbook with one sheet of text cells, so a saved export opens
// in a spreadsheet program.
Response xlsx(const std::string& fileName, const std::string& sheet, const std::vector<std::string>& heads,
              const std::vector<std::vector<std::string>>& rows);
// Case-insensitive (ASCII) substring test for search filters.
bool containsFolded(const std::string& haystack, const std::string& needle);

}  // namespace fakestore
