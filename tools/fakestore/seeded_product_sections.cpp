// Store API: what the sections of the product forms read besides the product itself —
// the brand and supplier names the store's products already carry.

#include "fakestore/seeded_product_sections.h"

#include <set>

#include "fakestore/seeded_catalog_rows.h"

namespace fakestore {

namespace {

// Every non-empty brand and supplier of the store's products, each once, newest product first.
Response brandSuggestions(SeededState& st, const Caller& caller, const Request&) {
  const CatalogRows rows = catalogRows(st, caller.store->id);
  Json brands = Json::array();
  Json suppliers = Json::array();
  std::set<std::string> seenBrands;
  std::set<std::string> seenSuppliers;
  if (rows.products) {
    for (const Json& p : *rows.products) {
      const std::string brand = trimmed(textField(p, "brand"));
      const std::string supplier = trimmed(textField(p, "supplier"));
      if (!brand.empty() && seenBrands.insert(brand).second) brands.push_back(brand);
      if (!supplier.empty() && seenSuppliers.insert(supplier).second) suppliers.push_back(supplier);
    }
  }
  return Response::json({{"brands", brands}, {"suppliers", suppliers}});
}

}  // namespace

void registerProductSectionRoutes(Server& server, const StatePtr& state) {
  // After the catalogue's "/dashboard/products/{id}" handler, which would take the name as an id.
  onStore(server, state, "GET", "/dashboard/products/brand-suggestions", brandSuggestions);
}

}  // namespace fakestore
