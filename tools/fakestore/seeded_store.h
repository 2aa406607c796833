#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace fakestore {

class Server;
struct SeededState;

// An in-memory store service seeded with demo data. It registers the central and the
// store API under "/api/v1" on a Server; the store is named by "X-Tenant-Subdomain"
// and the session by "Authorization: Bearer <token>". The data lives as long as the
// server's routes do, so the SeededStore object itself may go first.
class SeededStore {
 public:
  explicit SeededStore(Server& s);
  ~SeededStore();
  SeededStore(const SeededStore&) = delete;
  SeededStore& operator=(const SeededStore&) = delete;

  // The demo/test sign-in, printed by devstore. Every seeded account uses kPassword.
  static constexpr const char* kOwnerEmail = "owner@demo.test";
  static constexpr const char* kPassword = "demo1234";
  static constexpr const char* kOwnerPhone = "+963933000001";
  static constexpr const char* kDemoSubdomain = "demo";
  static constexpr const char* kDemoStoreName = "متجر التجربة";
  static constexpr const char* kCashierEmail = "cashier@demo.test";  // role "cashier" in "demo"
  static constexpr const char* kStaffEmail = "staff@demo.test";      // role "staff" with a list of rights in "demo"
  static constexpr const char* kMultiEmail = "multi@demo.test";      // owns "alpha", "beta" and a store without address

  // Signs an account in to one of its stores without a request (test set-up) and
  // returns the bearer token; "" when the account is not a member of that store.
  std::string signIn(std::string_view identifier, std::string_view subdomain = kDemoSubdomain);
  // The one-time code last sent to an e-mail address or phone number; "" when none.
  std::string lastCode(std::string_view destination) const;
  // Where one-time codes go, since the fake sends no mail or WhatsApp messages.
  // Called on a server thread, outside the store's lock.
  void setCodeSink(std::function<void(const std::string& channel, const std::string& destination,
                                      const std::string& code)> sink);
  // Moves the store's clock on, so code cooldowns and expiry pass without waiting and the
  // figures counted by day see the next day.
  void advanceClock(std::chrono::seconds by);
  // Holds the store's date and time at `at` (advanceClock still moves it on), so that what it
  // stamps and counts by day does not depend on when a test runs. Set it before the first
  // request: the seeded orders are dated back from it.
  void setNow(std::chrono::system_clock::time_point at);

  // The shared data, for route families and tests that need to reach into it (lock `mu`).
  std::shared_ptr<SeededState> state() const;

 private:
  std::shared_ptr<SeededState> state_;
};

}  // namespace fakestore
