#pragma once

// The point-of-sale side of the seeded store, for tests and benchmarks that need to look
// inside it or to cut the network of the counter's routes.

#include "fakestore/server.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace fakestore {

struct SeededState;

namespace pos {

// How the point-of-sale routes treat a request.
struct NetworkFaults {
  bool down = false;         // every request dropped before it is handled
  double dropBefore = 0;     // chance that a request is dropped before it is handled
  double dropAfter = 0;      // chance that the answer is lost after the request was handled
  int statusAfter = 0;       // when not 0, every handled request is answered with this status
                             // and an HTML page, as a gateway that lost the store's answer
  int delayMs = 0;           // every answer (or drop) held back this long
  uint32_t seed = 1;
};

void setNetwork(const std::shared_ptr<SeededState>& state, NetworkFaults faults);

// The counter sells the product catalogue's active variants, and the label list prints them,
// instead of their own seeds: one catalogue, whose stock every sale, void, return and
// replacement moves. Off by default; devstore turns it on.
void shareCatalogue(const std::shared_ptr<SeededState>& state, bool on = true);

// The store's recorded sales in the order they were recorded.
struct SaleRecord {
  std::string id, clientReference, sessionId;
  double total = 0;
  bool voided = false;
};
std::vector<SaleRecord> sales(const std::shared_ptr<SeededState>& state, const std::string& subdomain);

struct ShiftRecord {
  std::string id;
  bool open = false;
  double openingBalance = 0;
  double altOpening = 0;
  double actualClosing = 0;
  double altActual = 0;
  std::string notes;
};
std::vector<ShiftRecord> shifts(const std::shared_ptr<SeededState>& state, const std::string& subdomain);

// Stock on hand of a variant; 0 for an unknown one.
int64_t stockOf(const std::shared_ptr<SeededState>& state, const std::string& subdomain, const std::string& variantId);

// Replaces the store's catalogue with `count` generated variants ("v1", "v2", ...).
void seedProducts(const std::shared_ptr<SeededState>& state, const std::string& subdomain, int count);

// Renames a variant of the catalogue (its product's name and its own).
void nameVariant(const std::shared_ptr<SeededState>& state, const std::string& subdomain, const std::string& variantId,
                 const std::string& productName, const std::string& variantName);

}  // namespace pos
}  // namespace fakestore
