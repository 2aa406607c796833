#pragma once

// The catalogue's rows, shared with the route families that add to them (the product
// editor's writes), so the product list shows what they stored.

#include "fakestore/seeded_state.h"

#include <cstdint>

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

// A variant of the catalogue's active products as the counter and the label list see it
// when the store shares one catalogue.
struct SharedVariant {
  std::string id, productId, productName, variantName, sku, barcode;
  double price = 0;
  int64_t stock = 0;
  bool trackInventory = true;
};
// The active products' variants, newest product first. A variant without a barcode is given
// one in the store's internal range, and a product without variants its default one, both
// kept on the catalogue so the product list, the labels and the counter name the same code.
std::vector<SharedVariant> sharedVariants(SeededState& st, int storeId);
// Writes the counter's stock back onto the catalogue's variants and their products' totals.
void setSharedStock(SeededState& st, int storeId, const std::map<std::string, int64_t>& stockByVariant);
// "200" + n in nine digits + the EAN-13 check digit: the range stores use for their own goods.
std::string internalEan13(int64_t n);

// A small picture of its own for each key (a path), as a 24-bit BMP: the pictures the store
// serves without files on disk.
std::string placeholderPicture(const std::string& key);

// After the catalogue: the product editor's create, update and picture routes.
void registerProductFormRoutes(Server& server, const StatePtr& state);

}  // namespace fakestore
