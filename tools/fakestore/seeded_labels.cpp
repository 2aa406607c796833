// Store API: the variants that barcode labels are printed for, and barcodes made for the
// variants that have none. A made barcode is a valid EAN-13 in the store's internal range
// and is kept, so a second request answers the same code.

#include "fakestore/seeded_state.h"
#include "fakestore/seeded_catalog_rows.h"

namespace fakestore {

namespace {

struct LabelVariant {
  std::string id, product, variant, barcode;
  double price = 0;
  int64_t stock = 0;
  bool track = true;
};

struct LabelCatalog {
  std::map<int, std::vector<LabelVariant>> stores;
  std::map<int, std::vector<LabelVariant>> shared;  // the shared catalogue's view, remade per request
  int64_t nextCode = 1;
};
using CatalogPtr = std::shared_ptr<LabelCatalog>;

// With a shared catalogue the labels are the catalogue's variants, each already given a
// barcode there; the list is made afresh so an edit in the product list shows at once.
std::vector<LabelVariant>& variantsOf(SeededState& st, const CatalogPtr& cat, int storeId) {
  if (st.sharedCatalogue) {
    std::vector<LabelVariant>& shared = cat->shared[storeId];
    shared.clear();
    for (const SharedVariant& v : sharedVariants(st, storeId)) {
      const bool onlyOne = v.variantName.empty() || v.variantName == "افتراضي" || v.variantName == "Default";
      shared.push_back({v.id, v.productName, onlyOne ? "" : v.variantName, v.barcode, v.price, v.stock, v.trackInventory});
    }
    return shared;
  }
  auto it = cat->stores.find(storeId);
  if (it != cat->stores.end()) return it->second;
  std::vector<LabelVariant> list = {
      {"lv1", "قميص قطن", "أزرق", "6291041500213", 12500, 8, true},
      {"lv2", "قميص قطن", "أحمر", "", 12500, 3, true},
      {"lv3", "زيت زيتون", "", "4006381333931", 45000, 5000, true},
      {"lv4", "صابون غار", "", "", 9000, 0, true},
      {"lv5", "كيس هدايا", "", "036000291452", 500, 12, false},
  };
  return cat->stores.emplace(storeId, std::move(list)).first->second;
}

Json itemOf(const LabelVariant& v) {
  Json j = {{"variant_id", v.id}, {"product_name", v.product}};
  j["variant_name"] = v.variant.empty() ? Json() : Json(v.variant);
  j["price"] = v.price;
  j["barcode"] = v.barcode.empty() ? Json() : Json(v.barcode);
  j["stock_quantity"] = v.stock;
  j["track_inventory"] = v.track;
  return j;
}

Response list(SeededState& st, const CatalogPtr& cat, const Caller& who, const Request& req) {
  const auto& all = variantsOf(st, cat, who.store->id);
  const std::string q = trimmed(req.param("q"));
  std::vector<const LabelVariant*> found;
  for (const LabelVariant& v : all)
    if (q.empty() || containsFolded(v.product + " " + v.variant, q) || v.barcode.find(q) != std::string::npos)
      found.push_back(&v);
  int perPage = std::atoi(req.param("per_page").c_str());
  if (perPage <= 0) perPage = 40;
  int page = std::max(1, std::atoi(req.param("page").c_str()));
  const int lastPage = std::max<int>(1, int((found.size() + perPage - 1) / perPage));
  Json data = Json::array();
  for (size_t i = size_t(page - 1) * perPage; i < found.size() && i < size_t(page) * perPage; ++i)
    data.push_back(itemOf(*found[i]));
  return Response::json({{"data", data}, {"currency", who.store->currency}, {"current_page", page}, {"last_page", lastPage},
                         {"total", found.size()}});
}

Response barcodes(SeededState& st, const CatalogPtr& cat, const Caller& who, const Request& req) {
  const Json body = req.json();
  const Json& ids = member(body, "variant_ids");
  if (!ids.is_array() || ids.empty()) return validationError("variant_ids", "اختر أصنافًا.");
  auto& all = variantsOf(st, cat, who.store->id);
  Json data = Json::array();
  int made = 0;
  for (const Json& id : ids) {
    for (LabelVariant& v : all) {
      if (v.id != textOf(id)) continue;
      if (v.barcode.empty()) {
        v.barcode = internalEan13(cat->nextCode++);
        ++made;
      }
      data.push_back(itemOf(v));
    }
  }
  const std::string message = made > 0 ? "أُنشئ " + std::to_string(made) + " باركود." : "";
  return Response::json({{"data", data}, {"made", made}, {"message", message}});
}

}  // namespace

void registerLabelRoutes(Server& server, const StatePtr& state) {
  auto cat = std::make_shared<LabelCatalog>();
  onStore(server, state, "GET", "/dashboard/product-labels",
          [cat](SeededState& st, const Caller& who, const Request& req) { return list(st, cat, who, req); });
  onStore(server, state, "POST", "/dashboard/product-labels/barcodes",
          [cat](SeededState& st, const Caller& who, const Request& req) { return barcodes(st, cat, who, req); });
}

}  // namespace fakestore
