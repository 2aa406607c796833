// Store API: product templates. The server copies a product's settings into a template
// when it is saved, lists the templates with their content and deletes them.

#include "fakestore/seeded_product_templates.h"

#include <algorithm>

#include "fakestore/seeded_catalog_rows.h"

namespace fakestore {

namespace {

// Scans the rows in order and returns a pointer to the first product whose id, read through
// textOf, equals the given id, or nullptr when none does; the pointer stays valid only while the
// vector is not changed.
const Json* productTemplatesProductById(std::vector<Json>& rows, const std::string& id) {
  for (const Json& p : rows)
    if (textOf(member(p, "id")) == id) return &p;
  return nullptr;
}

// What a new product takes from the template: prices, texts, grouping, options and
// combinations, checkout questions. Pictures, codes and stock stay with the product.
Json contentOf(const Json& p) {
  // Each listed key is copied only when its value is not null, so a product without a cost price
  // gives a template with no cost_price key rather than one holding null.
  Json data = Json::object();
  for (const char* key : {"base_price", "cost_price", "compare_at_price", "description", "track_inventory", "brand",
                          "supplier", "checkout_fields"}) {
    const Json& v = member(p, key);
    if (!v.is_null()) data[key] = v;
  }
  // The category object is reduced to its id as text under category_id; a category without an id,
  // or one that is not an object, leaves category_id out.
  const Json& category = member(p, "category");
  if (category.is_object() && !member(category, "id").is_null()) data["category_id"] = textOf(member(category, "id"));
  const Json& tags = member(p, "tags");
  // tags is always present and always an array: a missing or non-array value becomes an empty one.
  data["tags"] = tags.is_array() ? tags : Json::array();
  Json options = Json::array();
  Json variants = Json::array();
  // The option groups are rebuilt from the variants' own option maps, in first-seen order. For
  // example, variants {color: red, size: S} and {color: blue, size: S} give options [{color: [red,
  // blue]}, {size: [S]}] and two variants.
  const Json& stored = member(p, "variants");
  if (stored.is_array()) {
    for (const Json& v : stored) {
      const Json& opts = member(v, "options");
      // A variant with no options object, or an empty one, adds neither a variant nor any option
      // value.
      if (!opts.is_object() || opts.empty()) continue;
      variants.push_back({{"name", member(v, "name")}, {"options", opts}, {"price", member(v, "price")}});
      for (auto it = opts.begin(); it != opts.end(); ++it) {
        Json* group = nullptr;
        // The group is found by a linear search on its name; a new group is appended and the
        // pointer is taken from back() only after push_back, so it points into the array as it now
        // stands.
        for (Json& g : options)
          if (g["name"] == it.key()) group = &g;
        if (!group) {
          options.push_back({{"name", it.key()}, {"values", Json::array()}});
          group = &options.back();
        }
        // Values are kept as text and added once per group, so the same value on several variants
        // appears once.
        const Json value = textOf(it.value());
        if (std::find((*group)["values"].begin(), (*group)["values"].end(), value) == (*group)["values"].end())
          (*group)["values"].push_back(value);
      }
    }
  }
  data["options"] = options;
  data["variants"] = variants;
  data["name_hint"] = textField(p, "name");
  return data;
}

// The price is cast to long long, so 12500.75 shows as 12500; a non-number price is shown through
// textOf. The variant count is added only for two or more variants, so 3 variants append " · 3"
// and the label.
std::string productTemplatesSummaryOf(const Json& data) {
  const Json& price = member(data, "base_price");
  std::string out = "السعر " + (price.is_number() ? std::to_string(static_cast<long long>(price.get<double>()))
                                                    : textOf(price));
  const size_t n = member(data, "variants").size();
  if (n > 1) out += " · " + std::to_string(n) + " أشكال";
  return out;
}

// Missing product or template rows and an unknown product_id both answer 404; a name that is blank
// after trimming is refused, though the name is stored untrimmed. The content is copied now, so
// later edits to the product do not reach the template.
Response save(SeededState& st, const Caller& caller, const Request& req) {
  const CatalogRows rows = catalogRows(st, caller.store->id);
  if (!rows.products || !rows.templates) return validationError("product_id", "المنتج غير موجود.", 404);
  const Json body = req.json();
  const Json* product = productTemplatesProductById(*rows.products, textField(body, "product_id"));
  if (!product) return validationError("product_id", "المنتج غير موجود.", 404);
  if (trimmed(textField(body, "name")).empty()) return validationError("name", "اسم القالب مطلوب.");
  const Json data = contentOf(*product);
  rows.templates->push_back({{"id", st.newId()},
                             {"name", textField(body, "name")},
                             {"product_id", member(body, "product_id")},
                             {"summary", productTemplatesSummaryOf(data)},
                             {"data", data}});
  return Response::json({{"data", rows.templates->back()}}, 201);
}

// Every stored template is returned whole, data included, in the order they were saved.
Response productTemplatesList(SeededState& st, const Caller& caller, const Request&) {
  const CatalogRows rows = catalogRows(st, caller.store->id);
  Json data = Json::array();
  if (rows.templates)
    for (const Json& t : *rows.templates) data.push_back(t);
  return Response::json({{"data", data}});
}

Response remove(SeededState& st, const Caller& caller, const Request& req) {
  const CatalogRows rows = catalogRows(st, caller.store->id);
  // The id is everything after the last slash of the path; the route pattern keeps it to one
  // segment.
  const std::string id = req.path.substr(req.path.rfind('/') + 1);
  if (rows.templates) {
    for (auto it = rows.templates->begin(); it != rows.templates->end(); ++it) {
      if (textOf(member(*it, "id")) == id) {
        // Only the first template with that id is erased, and the function returns at once, so the
        // loop never advances the erased iterator.
        rows.templates->erase(it);
        return Response::json({{"message", "حُذف القالب."}});
      }
    }
  }
  return validationError("id", "القالب غير موجود.", 404);
}

}  // namespace

// The POST route is registered after the catalogue's routes so this handler, not the catalogue's,
// answers it.
void registerProductTemplateRoutes(Server& server, const StatePtr& state) {
  // After the catalogue, whose plainer save this one replaces.
  onStore(server, state, "POST", "/dashboard/product-templates", save);
  onStore(server, state, "GET", "/dashboard/product-templates", productTemplatesList);
  onStore(server, state, "DELETE", "/dashboard/product-templates/[^/]+", remove);
}

}  // namespace fakestore
