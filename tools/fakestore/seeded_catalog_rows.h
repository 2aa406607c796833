#pragma once

// The catalogue's rows, shared with the route families that add to them (the product
// editor's writes), so the product list shows what they stored.

#include "fakestore/seeded_state.h"

namespace fakestore {

struct CatalogRows {
  std::vector<Json>* products = nullptr;  // newest first
  std::vector<Json>* categories = nullptr;
  std::vector<Json>* templates = nullptr;  // product templates, oldest first
};
using CatalogRowsFn = std::function<CatalogRows(SeededState&, int storeId)>;

// What a variant sells at: its own price, else the product's price that applies now.
inline Json variantPrice(const Json& product, const Json& variant) {
  const Json& own = member(variant, "price");
  if (!own.is_null()) return own;
  const Json& effective = member(product, "effective_price");
  return effective.is_null() ? member(product, "base_price") : effective;
}

// Set by the catalogue routes of a state; read with the state's `mu` held. Rows of a state
// whose catalogue is not registered are none.
void setCatalogRows(const SeededState* state, CatalogRowsFn rows);
CatalogRows catalogRows(SeededState& state, int storeId);

// After the catalogue: the product editor's create, update and picture routes.
void registerProductFormRoutes(Server& server, const StatePtr& state);

}  // namespace fakestore
