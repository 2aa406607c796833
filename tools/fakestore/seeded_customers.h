#pragma once

// The customer side of the seeded store: customers with cities, reviews, wallet top-ups,
// newsletter subscribers, abandoned carts and the offers bot's switch. Tests read and
// change a store's data through edit().

#include "fakestore/server.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fakestore {

struct SeededState;

namespace customers {

struct Area {
  std::vector<Json> customers;    // newest first
  std::vector<Json> reviews;
  std::vector<Json> topups;
  std::vector<Json> subscribers;  // newest first
  std::vector<Json> carts;
  Json varnu;                     // the offers bot's status
  bool varnuFails = false;        // PATCH answers 500
};

// Runs fn on the store's data with the state's mutex held; the data is seeded first.
void edit(const std::shared_ptr<SeededState>& state, const std::string& subdomain,
          const std::function<void(Area&)>& fn);

// The store's data for a route family that already holds the state's mutex.
Area& heldArea(SeededState& state, int storeId);

}  // namespace customers
}  // namespace fakestore
