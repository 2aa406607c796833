// The product catalogue as the counter and the label list see it when the store shares one
// catalogue: its active products' variants, with the price they sell at and their stock.

#include "fakestore/seeded_catalog_rows.h"

namespace fakestore {

namespace {

// Numbers come back as double. Strings go through std::stod, which reads a leading numeric prefix,
// so "12.5kg" gives 12.5. Any other value, or a string stod rejects, gives 0.
double numberIn(const Json& v) {
  if (v.is_number()) return v.get<double>();
  if (v.is_string()) {
    try {
      return std::stod(v.get<std::string>());
    } catch (...) {
    }
  }
  return 0;
}

// The variant ids are the store's own numbers; a code made from one stays the variant's.
std::string codeFor(const Json& variantId) {
  int64_t n = 0;
  for (const char c : textOf(variantId)) {
    // Non-digits are skipped, and the modulo keeps only the last nine digits. Example: "v-42"
    // gives 42, and 1234567890123 gives 567890123.
    if (c >= '0' && c <= '9') n = (n * 10 + (c - '0')) % 1000000000;
  }
  return internalEan13(n);
}

}  // namespace

// Builds a 13-digit code from the prefix 200, the number zero-padded to nine digits and a check
// digit weighting the first twelve digits 1,3,1,3 and so on. Example n=42: 200000000042 gives sum
// 2+4+2*3=12, check digit (10-2)%10=8, so the code is 2000000000428.
std::string internalEan13(int64_t n) {
  const std::string number = std::to_string(n % 1000000000);
  std::string digits = "200" + std::string(9 - number.size(), '0') + number;
  int sum = 0;
  for (size_t i = 0; i < 12; ++i) sum += (digits[i] - '0') * (i % 2 ? 3 : 1);
  return digits + char('0' + (10 - sum % 10) % 10);
}

// Walks the active products and returns one SharedVariant per variant that is not explicitly
// inactive. It also writes back into the catalogue rows, adding a default variant and filling
// missing barcodes, so repeated calls return the same ids and codes.
std::vector<SharedVariant> sharedVariants(SeededState& st, int storeId) {
  std::vector<SharedVariant> out;
  const CatalogRows rows = catalogRows(st, storeId);
  if (!rows.products) return out;
  for (Json& product : *rows.products) {
    if (textField(product, "status") != "active") continue;
    if (!product["variants"].is_array() || product["variants"].empty()) {
      // A product saved without variants sells as its one default variant.
      product["variants"] = Json::array({{{"id", st.newId()}, {"name", "افتراضي"},
                                          {"stock_quantity", static_cast<int64_t>(numberIn(member(product, "total_stock")))}}});
    }
    const Json& variants = product["variants"];
    const bool several = variants.size() > 1;
    for (size_t i = 0; i < variants.size(); ++i) {
      Json& variant = product["variants"][i];
      // Only an explicit false skips a variant; a missing is_active counts as active.
      if (member(variant, "is_active") == false) continue;
      if (textField(variant, "barcode").empty()) variant["barcode"] = codeFor(variant["id"]);
      SharedVariant v;
      v.id = textOf(variant["id"]);
      v.productId = textOf(product["id"]);
      v.productName = textField(product, "name");
      v.variantName = textField(variant, "name");
      v.sku = textField(variant, "sku");
      // The fallback SKU is the product SKU with -1, -2 and so on by array position, which counts
      // inactive variants too; a single variant gets the bare product SKU.
      if (v.sku.empty()) v.sku = textField(product, "sku") + (several ? "-" + std::to_string(i + 1) : "");
      v.barcode = textField(variant, "barcode");
      v.price = numberIn(variantPrice(product, variant));
      v.stock = static_cast<int64_t>(numberIn(member(variant, "stock_quantity")));
      // Inventory is tracked unless track_inventory is exactly false.
      v.trackInventory = member(product, "track_inventory") != false;
      out.push_back(std::move(v));
    }
  }
  return out;
}

// Applies stock counts by variant id across every product. total_stock is rewritten only for
// products where some value actually changed, and then as the sum of all their variants, including
// variants absent from the map.
void setSharedStock(SeededState& st, int storeId, const std::map<std::string, int64_t>& stockByVariant) {
  const CatalogRows rows = catalogRows(st, storeId);
  if (!rows.products) return;
  for (Json& product : *rows.products) {
    if (!product["variants"].is_array()) continue;
    bool moved = false;
    int64_t total = 0;
    for (Json& variant : product["variants"]) {
      const auto it = stockByVariant.find(textOf(variant["id"]));
      if (it != stockByVariant.end() && numberIn(member(variant, "stock_quantity")) != static_cast<double>(it->second)) {
        variant["stock_quantity"] = it->second;
        moved = true;
      }
      total += static_cast<int64_t>(numberIn(member(variant, "stock_quantity")));
    }
    if (moved) product["total_stock"] = total;
  }
}

}  // namespace fakestore
