#pragma once

#include <functional>

// The point-of-sale records of the seeded store, shared by the counter's routes and the
// invoice routes (list, return, replacement) so both work on the same sales and shifts.

#include "fakestore/seeded_pos.h"
#include "fakestore/seeded_state.h"

#include <map>
#include <random>
#include <string>
#include <vector>

namespace fakestore {

namespace posdb {

struct Variant {
  std::string id, productId, productName, variantName = "Default", sku, barcode;
  double price = 0, cost = 0, taxRate = 0;
  int64_t stock = 0;
  bool allowBackorder = false;
  bool quick = false;  // added at the counter, not a variant of the shared catalogue
};

struct Shift {
  std::string id, number, warehouseId, openedAt, closedAt, notes;
  bool open = true;
  double opening = 0, altOpening = 0, actualClosing = 0, altActual = 0;
  bool hasAltOpening = false;
};

struct Sale {
  std::string id, number, sessionId, clientReference, customerName, soldAt, status = "completed";
  Json items = Json::array();     // {"id", "variant_id", "product_name", "variant_name", "quantity", "unit_price", "tax_rate", "total"}
  Json payments = Json::array();
  Json extra = Json::object();    // fx and on-account keys as sent; "returns" once returned
  double subtotal = 0, discount = 0, tax = 0, total = 0, paid = 0, credit = 0, refunded = 0;
};

struct StorePos {
  bool seeded = false;
  std::vector<Variant> products;
  std::vector<Shift> shifts;
  std::vector<Sale> sales;
  std::map<std::string, size_t> byReference;
  Json currency;
  int nextShift = 1, nextSale = 1, nextItem = 1, nextProduct = 1;
  int nextReturn = 1;
  std::map<std::string, std::string> replacedByReference;  // client reference -> new sale id
};

StorePos& storeFor(SeededState& st, const StoreRecord& store);
Variant* variantIn(StorePos& sp, const std::string& id);
Shift* openShiftIn(StorePos& sp);
Sale* saleIn(StorePos& sp, const std::string& id);
Json saleJsonOf(const Sale& s);
// The counter's product search; `stockOf`, when given, says each product's stock figure.
Response searchProducts(SeededState& st, const Caller& who, const Request& req,
                        const std::function<int64_t(const Variant&)>& stockOf);
// With a shared catalogue (pos::shareCatalogue), the counter's rows are rebuilt from the
// catalogue and their stock written back to it: a route that moves the counter's stock outside
// the counter's own routes runs between the two, or the next rebuild undoes what it recorded.
void pullSharedCatalogue(SeededState& st, const StoreRecord& store);
void pushSharedStock(SeededState& st, const StoreRecord& store);
// A route under the counter's network switch.
void onPosRoute(Server& server, const StatePtr& state, std::string method, std::string path, StoreHandler h);
std::string nowUtc();

}  // namespace posdb

struct PosData {
  std::map<int, posdb::StorePos> stores;
  pos::NetworkFaults faults;
  std::mt19937 rng{1};

  double roll() { return std::uniform_real_distribution<double>(0, 1)(rng); }
};

}  // namespace fakestore
