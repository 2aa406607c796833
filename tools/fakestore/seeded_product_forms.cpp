// Store API: the product editor's writes. A create (JSON, or a multipart form with its
// pictures), the update, new pictures and picture deletion, kept in the catalogue's rows so
// the product list shows them. The request log keeps every body exactly as it came.

#include "fakestore/seeded_catalog_rows.h"

#include <map>
#include <mutex>

#include <algorithm>
#include <cstdlib>

namespace fakestore {

namespace {

// Maps each state to the function that yields its catalogue rows. The map is guarded by its own
// mutex, separate from the state's.
std::mutex productFormsRowsMu;
std::map<const SeededState*, CatalogRowsFn>& productFormsRowsTable() {
  static std::map<const SeededState*, CatalogRowsFn> table;
  return table;
}

struct Upload {
  std::vector<std::pair<std::string, std::string>> fields;  // name -> value, in order
  std::vector<std::pair<std::string, std::string>> files;   // file parts (name, bytes), in order
};

// For `multipart/form-data; boundary="abc"` this gives abc. With no boundary it gives empty, and
// parseForm then sees a bare "--" and returns nothing.
std::string boundaryOf(const Request& req) {
  const std::string type = req.header("Content-Type");
  const size_t at = type.find("boundary=");
  if (at == std::string::npos) return {};
  std::string b = type.substr(at + 9);
  if (!b.empty() && b.front() == '"') b = b.substr(1, b.find('"', 1) - 1);
  return b;
}

std::string quoted(const std::string& headers, const std::string& key) {
  const std::string marker = key + "=\"";
  const size_t at = headers.find(marker);
  if (at == std::string::npos) return {};
  const size_t end = headers.find('"', at + marker.size());
  return headers.substr(at + marker.size(), end - at - marker.size());
}

// Splits the body the same way the digital routes do. Parts with a filename attribute go to
// `files` under that filename, the rest go to `fields` under their name, and both keep their
// order.
Upload parseForm(const Request& req) {
  Upload out;
  const std::string boundary = "--" + boundaryOf(req);
  if (boundary.size() <= 2) return out;
  size_t pos = req.body.find(boundary);
  while (pos != std::string::npos) {
    pos += boundary.size();
    if (req.body.compare(pos, 2, "--") == 0) break;
    pos += 2;  // CRLF
    const size_t headEnd = req.body.find("\r\n\r\n", pos);
    if (headEnd == std::string::npos) break;
    const std::string headers = req.body.substr(pos, headEnd - pos);
    const size_t next = req.body.find("\r\n" + boundary, headEnd + 4);
    if (next == std::string::npos) break;
    const std::string value = req.body.substr(headEnd + 4, next - headEnd - 4);
    // For a file part, the first of the pair is the uploaded filename, not the form field's name.
    if (headers.find("filename=\"") != std::string::npos) out.files.emplace_back(quoted(headers, "filename"), value);
    else out.fields.emplace_back(quoted(headers, "name"), value);
    pos = next + 2;
  }
  return out;
}

// A next segment made only of digits makes the new container an array; anything else makes it an
// object.
bool isIndex(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

// "variants[0][options][colour]" back into the nested body the form was flattened from.
Json unflatten(const std::vector<std::pair<std::string, std::string>>& fields) {
  // "variants[0][options][colour]"="red" gives the path variants, 0, options, colour: an array,
  // then an object at index 0, then the string "red". Every leaf stays a string until applyBody
  // parses it. A repeated key overwrites the earlier one.
  Json body = Json::object();
  for (const auto& [key, value] : fields) {
    std::vector<std::string> path{key.substr(0, key.find('['))};
    for (size_t at = key.find('['); at != std::string::npos; at = key.find('[', at + 1)) {
      const size_t end = key.find(']', at);
      if (end == std::string::npos) break;
      path.push_back(key.substr(at + 1, end - at - 1));
    }
    Json* node = &body;
    for (size_t i = 0; i < path.size(); ++i) {
      const bool last = i + 1 == path.size();
      const std::string& seg = path[i];
      if (node->is_array()) {
        // A segment that is not a number reads as index 0 when the node is already an array.
        const size_t index = std::strtoul(seg.c_str(), nullptr, 10);
        while (node->size() <= index) node->push_back(nullptr);
        node = &(*node)[index];
      } else {
        node = &(*node)[seg];
      }
      if (last) *node = value;
      else if (node->is_null()) *node = isIndex(path[i + 1]) ? Json::array() : Json::object();
    }
  }
  return body;
}

// The whole string must parse, so "12" gives 12 while "12kg" and "" give nothing.
std::optional<double> productFormsNumberOf(const Json& v) {
  if (v.is_number()) return v.get<double>();
  if (v.is_string()) {
    const std::string s = v.get<std::string>();
    char* end = nullptr;
    const double d = std::strtod(s.c_str(), &end);
    if (!s.empty() && end && *end == '\0') return d;
  }
  return std::nullopt;
}

// "1" and "true" are true, and every other string is false. Numbers are true when non-zero; null
// and other types take `otherwise`.
bool flagOf(const Json& v, bool otherwise) {
  if (v.is_boolean()) return v.get<bool>();
  if (v.is_string()) return v.get<std::string>() == "1" || v.get<std::string>() == "true";
  if (v.is_number()) return v.get<double>() != 0;
  return otherwise;
}

Json* productIn(std::vector<Json>& rows, const std::string& id) {
  for (Json& row : rows)
    if (textOf(row["id"]) == id) return &row;
  return nullptr;
}

std::string segmentFromEnd(const std::string& path, int fromEnd) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    const size_t slash = path.find('/', start);
    parts.push_back(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return parts.size() > static_cast<size_t>(fromEnd) ? parts[parts.size() - 1 - fromEnd] : std::string();
}

// The uploaded pictures join the product's, each served as it was uploaded.
void addImages(SeededState& st, Json& row, const Upload& upload) {
  // Each file gets a new id and the url returned by keepUpload. primary_image is reset to the
  // first picture on every call, so the earliest picture stays primary as more are added.
  if (!row["images"].is_array()) row["images"] = Json::array();
  for (const auto& [name, bytes] : upload.files) {
    const int id = st.newId();
    row["images"].push_back({{"id", id}, {"url", st.keepUpload(name, bytes)}});
  }
  if (!row["images"].empty()) row["primary_image"] = row["images"][0];
  else row["primary_image"] = nullptr;
}

// The price that applies now: the scheduled sale price while its window is open (an open
// end has no bound), else the base price.
Json effectivePrice(const SeededState& st, const Json& row) {
  // With base 100 and sale 80, a future start gives 100, no bounds give 80, and a bound that does
  // not parse gives 100. A missing sale price, or one of zero or less, gives the base.
  const Json& base = member(row, "base_price");
  const auto sale = productFormsNumberOf(member(row, "sale_price"));
  if (!sale || *sale <= 0) return base;
  const auto now = st.wallNow();
  const std::string starts = textField(row, "sale_starts_at"), ends = textField(row, "sale_ends_at");
  const auto from = parseIsoUtc(starts), to = parseIsoUtc(ends);
  if ((!starts.empty() && (!from || now < *from)) || (!ends.empty() && (!to || now > *to))) return base;
  return *sale;
}

// Writes the body's fields onto a product row, as the real server keeps them. Variants are
// matched by name: a known name keeps its id and its stock (stock moves in the warehouse).
void applyBody(SeededState& st, const CatalogRows& rows, Json& row, const Json& body) {
  // Only keys present in the body are written, so an update can be partial; the four list keys are
  // the exception, since they always end up as arrays.
  for (const char* key : {"name", "status", "sku", "description"})
    if (body.contains(key)) row[key] = body[key];
  for (const char* key : {"base_price", "cost_price", "compare_at_price"}) {
    if (!body.contains(key)) continue;
    const auto n = productFormsNumberOf(body[key]);
    // A price that does not parse is stored as null, not left unchanged.
    row[key] = n ? Json(*n) : Json(nullptr);
  }
  if (body.contains("track_inventory")) row["track_inventory"] = flagOf(body["track_inventory"], true);
  if (body.contains("is_bundle")) row["is_bundle"] = flagOf(body["is_bundle"], false);
  for (const char* key : {"tags", "bundle_items", "price_tiers", "checkout_fields"})
    if (body.contains(key)) row[key] = body[key].is_array() ? body[key] : Json::array();
  // A form upload drops empty lists entirely: they read as empty.
  for (const char* key : {"tags", "bundle_items", "price_tiers", "checkout_fields"})
    if (!row.contains(key)) row[key] = Json::array();
  if (body.contains("country_prices")) row["country_prices"] = body["country_prices"];
  if (body.contains("category_id")) {
    // The category is cleared first and set only when the id matches a category row, so an unknown
    // id leaves none.
    row["category"] = nullptr;
    for (const Json& c : *rows.categories)
      if (textOf(c["id"]) == textOf(body["category_id"])) row["category"] = {{"id", c["id"]}, {"name", c["name"]}};
  }
  if (body.contains("extra_category_ids")) {
    Json extra = Json::array();
    if (body["extra_category_ids"].is_array())
      for (const Json& id : body["extra_category_ids"]) extra.push_back({{"id", id}});
    row["extra_categories"] = extra;
  }
  for (const char* key : {"brand", "supplier", "sale_price", "sale_starts_at", "sale_ends_at", "video_url"})
    if (body.contains(key)) row[key] = body[key];
  if (body.contains("variants") && body["variants"].is_array()) {
    // The sent variants replace the list as a whole, and stored variants left out of the body are
    // dropped. With an old "Red" (id 5, stock 3), sending Red and Blue with initial_stock 10 keeps
    // Red's id 5 and stock 3, gives Blue a new id and stock 10, and sets total_stock to 13.
    const Json old = row.contains("variants") && row["variants"].is_array() ? row["variants"] : Json::array();
    Json fresh = Json::array();
    long long total = 0;
    for (const Json& v : body["variants"]) {
      if (!v.is_object()) continue;
      const std::string name = textField(v, "name");
      Json entry = {{"id", nullptr}, {"name", name}};
      long long stock = 0;
      if (const auto n = productFormsNumberOf(member(v, "initial_stock"))) stock = static_cast<long long>(*n);
      for (const Json& o : old) {
        if (textOf(o["name"]) == name) {
          entry["id"] = o["id"];
          // A name match takes the stored stock over initial_stock; if several old variants share
          // the name, the last one wins.
          stock = o.contains("stock_quantity") ? o["stock_quantity"].get<long long>() : 0;
        }
      }
      if (entry["id"].is_null()) entry["id"] = st.newId();
      if (const auto p = productFormsNumberOf(member(v, "price"))) entry["price"] = *p;
      entry["stock_quantity"] = stock;
      entry["is_active"] = flagOf(member(v, "is_active"), true);
      if (member(v, "options").is_object()) entry["options"] = v["options"];
      for (const char* key : {"sku", "barcode"})
        if (v.contains(key)) entry[key] = v[key];
      total += stock;
      fresh.push_back(entry);
    }
    row["variants"] = fresh;
    // total_stock is recomputed only when variants are sent.
    row["total_stock"] = total;
  }
  // The effective price is recomputed on every apply, because the base price, the sale price or
  // the sale window may have changed.
  row["effective_price"] = effectivePrice(st, row);
}

Response productFormsCreateProduct(SeededState& st, const Caller& who, const Request& req) {
  const CatalogRows rows = catalogRows(st, who.store->id);
  if (!rows.products) return Response::json({{"message", "no catalogue"}}, 500);
  // A multipart create is unflattened into the same body shape as JSON. A non-object JSON body
  // reads as empty, and the name check then rejects it.
  const bool multipart = req.header("Content-Type").rfind("multipart/", 0) == 0;
  Upload upload;
  Json body;
  if (multipart) {
    upload = parseForm(req);
    body = unflatten(upload.fields);
  } else {
    body = req.json();
    if (!body.is_object()) body = Json::object();
  }
  if (trimmed(textField(body, "name")).empty()) return validationError("name", "اسم المنتج مطلوب.");
  const int id = st.newId();
  // The defaults are set first, so applyBody overwrites only what the body sends. The row goes in
  // at the front, where the product list shows it first.
  Json row = {{"id", id}, {"slug", "p-" + std::to_string(id)}, {"status", "draft"}, {"total_stock", 0},
              {"track_inventory", true}, {"category", nullptr}, {"images", Json::array()}, {"variants", Json::array()}};
  applyBody(st, rows, row, body);
  addImages(st, row, upload);
  rows.products->insert(rows.products->begin(), row);
  return Response::json({{"data", row}}, 201);
}

Response updateProduct(SeededState& st, const Caller& who, const Request& req) {
  const CatalogRows rows = catalogRows(st, who.store->id);
  if (!rows.products) return Response::json({{"message", "no catalogue"}}, 500);
  // Updates take JSON only and still need a non-empty name. The id is the last segment of the
  // path.
  Json* row = productIn(*rows.products, segmentFromEnd(req.path, 0));
  if (!row) return validationError("id", "المنتج غير موجود.", 404);
  Json body = req.json();
  if (!body.is_object()) body = Json::object();
  if (trimmed(textField(body, "name")).empty()) return validationError("name", "اسم المنتج مطلوب.");
  applyBody(st, rows, *row, body);
  return Response::json({{"data", *row}});
}

Response uploadImages(SeededState& st, const Caller& who, const Request& req) {
  const CatalogRows rows = catalogRows(st, who.store->id);
  if (!rows.products) return Response::json({{"message", "no catalogue"}}, 500);
  // For ".../products/12/images", the segment one from the end is "12". At least one file part is
  // required.
  Json* row = productIn(*rows.products, segmentFromEnd(req.path, 1));
  if (!row) return validationError("id", "المنتج غير موجود.", 404);
  const Upload upload = parseForm(req);
  if (upload.files.empty()) return validationError("images", "اختر صورة واحدة على الأقل.");
  addImages(st, *row, upload);
  return Response::json({{"data", *row}});
}

Response deleteImage(SeededState& st, const Caller& who, const Request& req) {
  const CatalogRows rows = catalogRows(st, who.store->id);
  if (!rows.products) return Response::json({{"message", "no catalogue"}}, 500);
  Json* row = productIn(*rows.products, segmentFromEnd(req.path, 2));
  if (!row) return validationError("id", "المنتج غير موجود.", 404);
  const std::string imageId = segmentFromEnd(req.path, 0);
  Json& images = (*row)["images"];
  if (!images.is_array()) return validationError("image", "الصورة غير موجودة.", 404);
  const size_t before = images.size();
  // Rebuilds the list without the matching image. If nothing was removed the id is unknown;
  // otherwise primary_image moves to the first picture left, or null.
  Json kept = Json::array();
  for (const Json& image : images)
    if (textOf(image["id"]) != imageId) kept.push_back(image);
  if (kept.size() == before) return validationError("image", "الصورة غير موجودة.", 404);
  (*row)["images"] = kept;
  (*row)["primary_image"] = kept.empty() ? Json(nullptr) : kept[0];
  return Response::json({{"message", "حُذفت الصورة."}});
}

}  // namespace

// A later call for the same state replaces its provider.
void setCatalogRows(const SeededState* state, CatalogRowsFn rows) {
  std::lock_guard lock(productFormsRowsMu);
  productFormsRowsTable()[state] = std::move(rows);
}

// The provider is copied under the lock and called after the lock is released, so it runs outside
// productFormsRowsMu. A state with no provider gives empty rows, which callers detect through
// rows.products.
CatalogRows catalogRows(SeededState& state, int storeId) {
  CatalogRowsFn fn;
  {
    std::lock_guard lock(productFormsRowsMu);
    auto it = productFormsRowsTable().find(&state);
    if (it == productFormsRowsTable().end()) return {};
    fn = it->second;
  }
  return fn(state, storeId);
}

void registerProductFormRoutes(Server& server, const StatePtr& state) {
  // The upload routes are registered before this file's handlers.
  registerUploadRoutes(server, state);
  // Later registrations win over the catalogue's own handlers of the same paths.
  onStore(server, state, "POST", "/dashboard/products", productFormsCreateProduct);
  onStore(server, state, "PUT", "/dashboard/products/[^/]+", updateProduct);
  onStore(server, state, "POST", "/dashboard/products/[^/]+/images", uploadImages);
  onStore(server, state, "DELETE", "/dashboard/products/[^/]+/images/[^/]+", deleteImage);
}

}  // namespace fakestore
