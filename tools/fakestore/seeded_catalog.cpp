// Store API: products and categories, with paging, search and filters.

#include "fakestore/seeded_state.h"
#include "fakestore/seeded_catalog_rows.h"

#include <algorithm>
#include <set>

namespace fakestore {

// per_page is clamped to 1 to 100 and page is at least 1. With 45 rows and 20 per page, lastPage
// is 3 and page 3 returns rows 40 to 44. A page past the end returns empty data, and no rows still
// report one page. topLevel puts the paging fields beside data; otherwise they sit in a meta
// object that also holds per_page.
Json pagedAnswer(const std::vector<Json>& rows, const Request& req, int defaultPerPage, bool topLevel) {
  int perPage = defaultPerPage;
  int page = 1;
  try {
    // stoi throws on text that does not start with a number. A value parsed before the throw is
    // kept, so a good per_page survives a bad page.
    if (!req.param("per_page").empty()) perPage = std::clamp(std::stoi(req.param("per_page")), 1, 100);
    if (!req.param("page").empty()) page = std::max(1, std::stoi(req.param("page")));
  } catch (...) {
    // A malformed number keeps the defaults, as a lenient server would.
  }
  const int total = static_cast<int>(rows.size());
  const int lastPage = std::max(1, (total + perPage - 1) / perPage);
  Json data = Json::array();
  for (int i = (page - 1) * perPage; i < std::min(total, page * perPage); ++i) data.push_back(rows[i]);
  Json answer = {{"data", data}};
  if (topLevel) {
    answer["current_page"] = page;
    answer["last_page"] = lastPage;
    answer["total"] = total;
  } else {
    answer["meta"] = {{"current_page", page}, {"last_page", lastPage}, {"per_page", perPage}, {"total", total}};
  }
  return answer;
}

bool containsFolded(const std::string& haystack, const std::string& needle) {
  std::string h = haystack, n = needle;
  // Lowercasing works byte by byte and only changes ASCII letters. Arabic text must match exactly,
  // and an empty needle matches everything.
  std::transform(h.begin(), h.end(), h.begin(), [](unsigned char c) { return std::tolower(c); });
  std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return std::tolower(c); });
  return h.find(n) != std::string::npos;
}

namespace {

// Filled once per store on first access. products holds full product rows; categories holds the
// listed fields plus slug, is_active and products_count.
struct Catalog {
  bool seeded = false;
  std::vector<Json> products;    // newest first
  std::vector<Json> categories;  // {id, name, parent_id, is_featured, image_url}
  std::vector<Json> templates;   // {id, name, product_id}
};

// The storefront's home page shows at most this many categories.
constexpr int kFeaturedLimit = 8;

struct CatalogBook {
  // Keyed by store id. The map's nodes do not move, so pointers to a store's vectors stay usable
  // while other stores are added.
  std::map<int, Catalog> stores;
};
using CatalogBookPtr = std::shared_ptr<CatalogBook>;

// Every id comes from st.newId, including the variant's. Product ids therefore skip numbers, and
// slug and sku are derived from the product id.
Json productRow(SeededState& st, const std::string& name, double price, int stock, const std::string& status,
                const Json& category) {
  const int id = st.newId();
  return {{"id", id},
          {"name", name},
          {"slug", "p-" + std::to_string(id)},
          {"sku", "SKU-" + std::to_string(id)},
          {"base_price", price},
          {"effective_price", price},
          {"status", status},
          {"is_coming_soon", false},
          {"is_bundle", false},
          {"total_stock", stock},
          {"track_inventory", true},
          {"category", category},
          {"images", Json::array()},
          // The one default variant has no price of its own, as the add form makes it: it sells
          // at the product's price and follows every change of it.
          {"variants", Json::array({{{"id", st.newId()}, {"name", "افتراضي"}, {"stock_quantity", stock}}})}};
}

// How many products the seeded catalogue holds; the first 25 keep their early shape.
constexpr int kSeededProducts = 320;

// seeded is set before filling, so the catalogue is built once per store no matter which route
// asks first.
Catalog& catalogOf(SeededState& st, const CatalogBookPtr& book, int storeId) {
  Catalog& c = book->stores[storeId];
  if (c.seeded) return c;
  c.seeded = true;
  auto addCategory = [&](const std::string& name, const Json& parent, bool featured) {
    // The parts of a braced list are evaluated left to right. st.lastId here is the id that newId
    // has just handed out, so slug and id agree.
    const Json cat = {{"id", st.newId()}, {"name", name}, {"slug", "c-" + std::to_string(st.lastId)},
                      {"parent_id", parent}, {"is_featured", featured}, {"is_active", true},
                      {"image_url", nullptr}, {"products_count", 0}};
    c.categories.push_back(cat);
    return Json{{"id", cat["id"]}, {"name", cat["name"]}};
  };
  const Json clothes = addCategory("ملابس", nullptr, true);
  const Json shoes = addCategory("أحذية", nullptr, false);
  const Json men = addCategory("ملابس رجالية", clothes["id"], false);
  addCategory("إكسسوارات", nullptr, false);
  // Only the last category added, the fourth, gets an image.
  c.categories.back()["image_url"] = st.origin() + "/images/category-" + textOf(c.categories.back()["id"]) + ".bmp";
  const char* names[] = {"قميص قطن", "بنطال جينز", "حذاء رياضي", "جاكيت شتوي", "وشاح صوف",
                         "كنزة صوف", "حقيبة جلد", "قبعة صيفية", "جوارب قطن", "حزام جلد"};
  for (int i = 0; i < kSeededProducts; ++i) {
    // Index 2 goes to shoes (2 % 3 == 2); index 4 goes to the men's subcategory (4 % 7 == 4);
    // index 0 goes to clothes. The shoes test comes first, so index 11 is shoes even though 11 % 7
    // == 4.
    const Json& cat = (i % 3 == 2) ? shoes : (i % 7 == 4 ? men : clothes);
    // The first 25 cycle through the first five names only; later ones use all ten. Index 0
    // becomes the first name followed by " 1".
    const std::string name = std::string(names[i < 25 ? i % 5 : i % 10]) + " " + std::to_string(i + 1);
    // Price is 1000 times the position, stock is i % 7 (so index 0 and every seventh one after are
    // out of stock), and every fourth is a draft. For example, index 45 costs 46000, has stock 3
    // and is active.
    Json row = productRow(st, name, 1000.0 * (i + 1), i % 7, i % 4 == 3 ? "draft" : "active", cat);
    if (i >= 25) {
      // Pictures the store serves itself, a few products without one, some on sale.
      if (i % 9 != 0) {
        const std::string url = st.origin() + "/images/product-" + textOf(row["id"]) + ".bmp";
        row["images"] = Json::array({{{"id", st.newId()}, {"url", url}}});
        row["primary_image"] = {{"id", row["images"][0]["id"]}, {"url", url}};
      }
      if (i % 5 == 0) row["compare_at_price"] = 1250.0 * (i + 1);
      if (i % 11 == 0) row["is_coming_soon"] = true;
      if (i % 13 == 0) row["is_bundle"] = true;
    }
    c.products.push_back(row);
  }
  return c;
}


// The pointer points into the vector. Any insert or erase on that vector invalidates it.
Json* findById(std::vector<Json>& rows, const std::string& id) {
  for (Json& row : rows)
    if (textOf(row["id"]) == id) return &row;
  return nullptr;
}

// Splits on every slash, keeping empty pieces, and counts from the end. For
// "/dashboard/products/42/status", 0 gives "status" and 1 gives "42". A trailing slash makes the
// last piece empty.
std::string catalogLastSegment(const std::string& path, int fromEnd = 0) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    const size_t slash = path.find('/', start);
    parts.push_back(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return parts.size() > static_cast<size_t>(fromEnd) ? parts[parts.size() - 1 - fromEnd] : std::string();
}

// No match, including an empty id, yields a JSON null. Callers store that as the product's
// category.
Json categoryRef(const Catalog& c, const std::string& id) {
  for (const Json& cat : c.categories)
    if (textOf(cat["id"]) == id) return {{"id", cat["id"]}, {"name", cat["name"]}};
  return nullptr;
}

// The JSON body, or an empty object for a form upload (read field by field by its caller).
Json catalogBodyOf(const Request& req) {
  Json body = req.json();
  if (body.is_object()) return body;
  return Json::object();
}

Response listProducts(SeededState& st, const CatalogBookPtr& book, const Caller& who, const Request& req) {
  Catalog& c = catalogOf(st, book, who.store->id);
  // The barcodes the counter scans show here before the counter was ever opened.
  if (st.sharedCatalogue) sharedVariants(st, who.store->id);
  const std::string search = req.param("search");
  const std::string status = req.param("status");
  const std::string category = req.param("category_id");
  // "ids": the products of a comma-separated list of ids (the home sections' picked products).
  std::set<std::string> ids;
  // Splits the list on commas and skips empty items, so "3,,7" selects 3 and 7.
  for (size_t at = 0, end; !req.param("ids").empty() && at <= req.param("ids").size(); at = end + 1) {
    end = req.param("ids").find(',', at);
    if (end == std::string::npos) end = req.param("ids").size();
    if (end > at) ids.insert(req.param("ids").substr(at, end - at));
  }
  std::vector<Json> rows;
  // A product made here keeps only what it was sent: a field it lacks reads as empty.
  const auto at = [](const Json& p, const char* key) { return p.is_object() ? p.value(key, Json()) : Json(); };
  for (const Json& p : c.products) {
    // All the filters apply together. The ids test is skipped only when the parameter is absent.
    if (!req.param("ids").empty() && !ids.count(textOf(at(p, "id")))) continue;
    if (!search.empty() && !containsFolded(textOf(at(p, "name")), search) && !containsFolded(textOf(at(p, "sku")), search))
      continue;
    if (!status.empty() && textOf(at(p, "status")) != status) continue;
    const Json group = at(p, "category");
    if (!category.empty() && (!group.is_object() || textOf(at(group, "id")) != category)) continue;
    rows.push_back(p);
  }
  return Response::json(pagedAnswer(rows, req, 20, false));
}

Response createProduct(SeededState& st, const CatalogBookPtr& book, const Caller& who, const Request& req) {
  Catalog& c = catalogOf(st, book, who.store->id);
  // A form upload has no JSON body. Only the name part is then read from the raw body, up to the
  // CRLF that follows it.
  const bool multipart = req.header("Content-Type").rfind("multipart/", 0) == 0;
  Json body = catalogBodyOf(req);
  std::string name = textField(body, "name");
  if (multipart) {
    // Only the fields that matter to the list are read back from a form upload.
    const std::string marker = "name=\"name\"\r\n\r\n";
    const size_t at = req.body.find(marker);
    if (at != std::string::npos) {
      const size_t end = req.body.find("\r\n", at + marker.size());
      name = req.body.substr(at + marker.size(), end - at - marker.size());
    }
  }
  if (trimmed(name).empty()) return validationError("name", "اسم المنتج مطلوب.");
  const Json category = categoryRef(c, textField(body, "category_id"));
  // A new product starts with stock 0, a price of 0 unless base_price is a number, and draft
  // status unless one is sent.
  Json row = productRow(st, name, member(body, "base_price").is_number() ? body["base_price"].get<double>() : 0.0, 0,
                        textField(body, "status").empty() ? "draft" : textField(body, "status"), category);
  // Inserting at the front keeps the list newest first.
  c.products.insert(c.products.begin(), row);
  return Response::json({{"data", row}}, 201);
}

Response productById(SeededState& st, const CatalogBookPtr& book, const Caller& who, const Request& req) {
  Catalog& c = catalogOf(st, book, who.store->id);
  if (st.sharedCatalogue) sharedVariants(st, who.store->id);
  const std::string id = catalogLastSegment(req.path);
  Json* p = findById(c.products, id);
  if (!p) return validationError("id", "المنتج غير موجود.", 404);
  if (req.method == "GET") return Response::json({{"data", *p}});
  if (req.method == "DELETE") {
    // p is not used after this erase, which invalidates it.
    std::erase_if(c.products, [&](const Json& row) { return textOf(row["id"]) == id; });
    return Response::json({{"message", "حُذف المنتج."}});
  }
  // PUT
  const Json body = catalogBodyOf(req);
  // A PUT must always carry a non-empty name, even when it only changes other fields.
  if (trimmed(textField(body, "name")).empty()) return validationError("name", "اسم المنتج مطلوب.");
  for (const char* key : {"name", "base_price", "status", "description", "track_inventory", "compare_at_price"})
    if (body.contains(key)) (*p)[key] = body[key];
  if (body.contains("category_id")) (*p)["category"] = categoryRef(c, textField(body, "category_id"));
  return Response::json({{"data", *p}});
}

Response productAction(SeededState& st, const CatalogBookPtr& book, const Caller& who, const Request& req) {
  Catalog& c = catalogOf(st, book, who.store->id);
  const std::string action = catalogLastSegment(req.path);
  const std::string id = catalogLastSegment(req.path, 1);
  Json* p = findById(c.products, id);
  if (!p) return validationError("id", "المنتج غير موجود.", 404);
  if (action == "status") {
    const std::string status = textField(req.json(), "status");
    if (status != "active" && status != "draft") return validationError("status", "حالة غير معروفة.");
    (*p)["status"] = status;
    return Response::json({{"data", *p}});
  }
  if (action == "duplicate") {
    // The copy keeps every other field as it is, the variants included. It is a draft and goes to
    // the front of the list.
    Json copy = *p;
    copy["id"] = st.newId();
    copy["name"] = textOf((*p)["name"]) + " (نسخة)";
    copy["slug"] = "p-" + textOf(copy["id"]);
    copy["status"] = "draft";
    copy["is_coming_soon"] = false;
    c.products.insert(c.products.begin(), copy);
    return Response::json({{"data", {{"id", copy["id"]}}}}, 201);
  }
  if (action == "coming-soon") {
    const Json body = req.json();
    const Json value = member(body, "is_coming_soon");
    if (!value.is_boolean()) return validationError("is_coming_soon", "القيمة غير صالحة.");
    (*p)["is_coming_soon"] = value;
    return Response::json({{"data", {{"id", (*p)["id"]}}}, {"is_coming_soon", value}});
  }
  if (action == "move") {
    // The storefront order is the list order: a move swaps a product with its neighbour.
    const std::string direction = textField(req.json(), "direction");
    if (direction != "up" && direction != "down") return validationError("direction", "اتجاه غير معروف.");
    const auto at = std::find_if(c.products.begin(), c.products.end(), [&](const Json& r) { return textOf(r["id"]) == id; });
    // For the first product, "up" gives other -1 and nothing changes; the same happens for "down"
    // on the last.
    const long index = at - c.products.begin();
    const long other = direction == "up" ? index - 1 : index + 1;
    if (other < 0 || other >= static_cast<long>(c.products.size())) return Response::json({{"changed", 0}});
    std::swap(c.products[index], c.products[other]);
    return Response::json({{"changed", 2}});
  }
  if (action == "preview-link") {
    return Response::json({{"url", st.storefrontUrl(*who.store, "/products/" + textOf((*p)["slug"]))}});
  }
  // images
  return Response::json({{"data", *p}});
}

// A spreadsheet stand-in: the bytes only need to reach the share facility unchanged.
Response exportProducts(SeededState& st, const CatalogBookPtr& book, const Caller& who, const Request& req) {
  Catalog& c = catalogOf(st, book, who.store->id);
  const std::string status = req.param("status");
  // Each matching product adds a line of its id and name after the first line. The file name
  // carries the number of rows written.
  std::string sheet = "PK\x03\x04 products";
  int rows = 0;
  for (const Json& p : c.products) {
    if (!status.empty() && textOf(p["status"]) != status) continue;
    sheet += '\n';
    sheet += textOf(p["id"]);
    sheet += ',';
    sheet += textOf(p["name"]);
    ++rows;
  }
  Response r = Response::text(sheet, 200,
                              "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
  r.headers.push_back({"Content-Disposition", "attachment; filename=\"products-" + std::to_string(rows) + ".xlsx\""});
  return r;
}

Response saveTemplate(SeededState& st, const CatalogBookPtr& book, const Caller& who, const Request& req) {
  Catalog& c = catalogOf(st, book, who.store->id);
  const Json body = req.json();
  // product_id is stored as it was sent, in whatever JSON type that is.
  if (!findById(c.products, textField(body, "product_id"))) return validationError("product_id", "المنتج غير موجود.", 404);
  if (trimmed(textField(body, "name")).empty()) return validationError("name", "اسم القالب مطلوب.");
  c.templates.push_back({{"id", st.newId()}, {"name", textField(body, "name")}, {"product_id", body["product_id"]}});
  return Response::json({{"data", c.templates.back()}}, 201);
}

Response bulk(SeededState& st, const CatalogBookPtr& book, const Caller& who, const Request& req) {
  Catalog& c = catalogOf(st, book, who.store->id);
  const Json body = req.json();
  const std::string action = textField(body, "action");
  const Json& ids = member(body, "product_ids");
  if (!ids.is_array() || ids.empty()) return validationError("product_ids", "اختر منتجًا واحدًا على الأقل.");
  int affected = 0;
  for (const Json& idValue : ids) {
    const std::string id = textOf(idValue);
    Json* p = findById(c.products, id);
    if (!p) continue;
    ++affected;
    // The action is the same for every id, so an unknown action is refused at the first id that
    // exists, before anything changes. Ids that are not found are skipped and not counted.
    if (action == "set_status") (*p)["status"] = textField(body, "status");
    else if (action == "move_category") (*p)["category"] = categoryRef(c, textField(body, "category_id"));
    else if (action == "set_brand") (*p)["brand"] = textField(body, "value");
    else if (action == "set_supplier") (*p)["supplier"] = textField(body, "value");
    else if (action == "delete") std::erase_if(c.products, [&](const Json& row) { return textOf(row["id"]) == id; });
    else return validationError("action", "إجراء غير معروف.");
  }
  return Response::json({{"affected", affected}});
}

Response catalogCategories(SeededState& st, const CatalogBookPtr& book, const Caller& who, const Request& req) {
  Catalog& c = catalogOf(st, book, who.store->id);
  if (req.method == "GET") {
    std::vector<Json> rows;
    // Works on copies. products_count is worked out on each request from the products' category
    // ids, and the stored value is not updated.
    for (Json cat : c.categories) {
      int count = 0;
      for (const Json& p : c.products)
        if (p["category"].is_object() && p["category"]["id"] == cat["id"]) ++count;
      cat["products_count"] = count;
      rows.push_back(cat);
    }
    return Response::json({{"data", rows}});
  }
  const Json body = req.json();
  if (trimmed(textField(body, "name")).empty()) return validationError("name", "اسم التصنيف مطلوب.");
  const Json cat = {{"id", st.newId()}, {"name", trimmed(textField(body, "name"))},
                    {"parent_id", member(body, "parent_id")}, {"is_featured", false}, {"is_active", true},
                    {"image_url", nullptr}, {"products_count", 0}};
  c.categories.push_back(cat);
  return Response::json({{"data", cat}}, 201);
}

Response catalogCategoryById(SeededState& st, const CatalogBookPtr& book, const Caller& who, const Request& req) {
  Catalog& c = catalogOf(st, book, who.store->id);
  // With an /image or /featured suffix, the category id is the second-to-last segment.
  const bool action = req.path.ends_with("/image") || req.path.ends_with("/featured");
  const std::string id = catalogLastSegment(req.path, action ? 1 : 0);
  Json* cat = findById(c.categories, id);
  if (!cat) return validationError("id", "التصنيف غير موجود.", 404);
  if (req.path.ends_with("/image")) {
    (*cat)["image_url"] = st.origin() + "/images/category-" + id + "-" + std::to_string(st.newId()) + ".bmp";
    return Response::json({{"data", *cat}});
  }
  if (req.path.ends_with("/featured")) {
    // The limit applies only when a category not yet featured is switched on. With 8 already
    // featured, a ninth is refused, but an already featured one can be set again or switched off.
    const bool on = member(req.json(), "is_featured") == Json(true);
    const long featured = std::count_if(c.categories.begin(), c.categories.end(),
                                        [](const Json& row) { return row.value("is_featured", false) == true; });
    if (on && (*cat)["is_featured"] != true && featured >= kFeaturedLimit)
      return validationError("is_featured", "وصلت للحد الأقصى من الفئات المميّزة (8).");
    (*cat)["is_featured"] = on;
    return Response::json({{"data", *cat}});
  }
  if (req.method == "DELETE") {
    std::erase_if(c.categories, [&](const Json& row) { return textOf(row["id"]) == id; });
    // Its products stay, without a category.
    for (Json& p : c.products)
      if (p["category"].is_object() && textOf(p["category"]["id"]) == id) p["category"] = nullptr;
    return Response::json({{"message", "حُذف التصنيف."}});
  }
  const Json body = req.json();
  if (trimmed(textField(body, "name")).empty()) return validationError("name", "اسم التصنيف مطلوب.");
  (*cat)["name"] = trimmed(textField(body, "name"));
  (*cat)["parent_id"] = member(body, "parent_id");
  return Response::json({{"data", *cat}});
}

}  // namespace

// A small 24-bit picture, its colours drawn from the name in the path, so that every
// product shows a picture of its own without files on disk.
std::string placeholderPicture(const std::string& key) {
  // Hashes the key byte by byte and takes three 8-bit slices, each giving a colour of 80 to 229.
  // The same path therefore always draws the same picture.
  constexpr int kSide = 96;
  unsigned hash = 2166136261u;
  for (unsigned char ch : key) hash = (hash ^ ch) * 16777619u;
  const int r0 = 80 + hash % 150, g0 = 80 + (hash >> 8) % 150, b0 = 80 + (hash >> 16) % 150;
  // 96 pixels of 3 bytes is 288, a multiple of 4, so rows need no padding. The file is 54 + 27648
  // = 27702 bytes.
  const int rowBytes = kSide * 3;  // already a multiple of 4
  const int imageBytes = rowBytes * kSide;
  // The 54 bytes are the BMP file header (14) and info header (40). Fields left at zero mean no
  // compression and default palettes.
  std::string out(54 + imageBytes, '\0');
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
  };
  out[0] = 'B';
  out[1] = 'M';
  put32(2, static_cast<uint32_t>(out.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, kSide);
  // A positive height makes the rows bottom-up, so y = 0 is the bottom row.
  put32(22, kSide);
  out[26] = 1;
  out[28] = 24;
  put32(34, imageBytes);
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      // Alternate 12-pixel diagonal bands are 35 darker. Blue brightens towards the top rows and
      // red towards the right. The clamp keeps every channel between 0 and 255.
      const bool stripe = ((x + y) / 12) % 2 == 0;
      const int shade = stripe ? 0 : 35;
      const size_t at = 54 + static_cast<size_t>(y) * rowBytes + static_cast<size_t>(x) * 3;
      // BMP stores each pixel as blue, green, red.
      out[at] = static_cast<char>(std::clamp(b0 - shade + y / 3, 0, 255));
      out[at + 1] = static_cast<char>(std::clamp(g0 - shade, 0, 255));
      out[at + 2] = static_cast<char>(std::clamp(r0 - shade + x / 3, 0, 255));
    }
  }
  return out;
}

void registerCatalogRoutes(Server& server, const StatePtr& state) {
  auto book = std::make_shared<CatalogBook>();
  // Other route files read and change this same per-store data through the returned pointers,
  // seeding the store first if needed.
  setCatalogRows(state.get(), [book](SeededState& st, int storeId) {
    Catalog& c = catalogOf(st, book, storeId);
    return CatalogRows{&c.products, &c.categories, &c.templates};
  });
  // Adds the shared book to each handler, so the server sees the usual store-handler shape.
  auto bind = [book](auto fn) {
    return [book, fn](SeededState& st, const Caller& who, const Request& req) { return fn(st, book, who, req); };
  };
  onStore(server, state, "GET", "/dashboard/products", bind(listProducts));
  onStore(server, state, "POST", "/dashboard/products", bind(createProduct));
  onStore(server, state, "*", "/dashboard/products/[^/]+", bind(productById));
  // Later registrations win, so the fixed path comes after the pattern it also matches.
  onStore(server, state, "POST", "/dashboard/products/bulk", bind(bulk));
  onStore(server, state, "*", "/dashboard/products/[^/]+/(status|duplicate|images|coming-soon|move|preview-link)",
          bind(productAction));
  // This registration comes after the "[^/]+" pattern, so by the rule above it wins for the export
  // path.
  onStore(server, state, "GET", "/dashboard/products/export", bind(exportProducts));
  onStore(server, state, "POST", "/dashboard/product-templates", bind(saveTemplate));
  // Served without a store caller. The whole path is the key, so each image url keeps its own
  // picture.
  server.on("GET", "/images/[A-Za-z0-9_-]+\\.bmp", [](const Request& req) {
    return Response::text(placeholderPicture(req.path), 200, "image/bmp");
  });
  // Only replies; no product row is changed.
  onStore(server, state, "DELETE", "/dashboard/products/[^/]+/images/[^/]+",
          [](SeededState&, const Caller&, const Request&) { return Response::json({{"message", "حُذفت الصورة."}}); });
  onStore(server, state, "*", "/dashboard/categories-manage", bind(catalogCategories));
  onStore(server, state, "*", "/dashboard/categories-manage/[^/]+(/image|/featured)?", bind(catalogCategoryById));
}

}  // namespace fakestore
