#pragma once

// The store's one book of customer debts: the debt book's routes read and change it, and the
// counter's sales on account, their voids, returns and corrections charge or settle it, so a
// debt sold at the counter is the debt the book shows.

#include "fakestore/seeded_state.h"

#include <string>
#include <vector>

namespace fakestore {
namespace debts {

struct Debtor {
  Json customer;  // {id, name, phone[, whatsapp]}
  double balance = 0;
  std::string lastAt;  // when the debt last moved
  std::vector<Json> entries;  // {label, amount (signed), note, occurred_at}, oldest first
};

// The store's debtors, seeded on first use. Everything here expects the state's mutex held.
std::vector<Debtor>& debtorsOf(SeededState& st, int storeId);
Debtor* debtorById(SeededState& st, int storeId, const std::string& id);

// Records one movement of a debtor's balance (signed: a debt is positive).
void enter(SeededState& st, Debtor& d, const std::string& label, double amount, const Json& note = nullptr);
// Adds `amount` owed to the debtor named by "on_account": the one with its "customer_id", else
// the one with the same phone, else a new debtor (under the given id, when there is one, since
// the store knows that customer). Every sale on account names its debtor, so one is always given.
Debtor& charge(SeededState& st, int storeId, const Json& onAccount, double amount, const std::string& label);
// Takes up to `amount` off a debtor's balance (never below zero) and returns what was taken.
double settle(SeededState& st, int storeId, const std::string& customerId, double amount, const std::string& label);
// Debt payments taken in cash into a shift's drawer.
double cashCollectedIn(SeededState& st, int storeId, const std::string& sessionId);

}  // namespace debts
}  // namespace fakestore
