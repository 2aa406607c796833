// Store API: the product editor's writes that act at once, outside the product save — the
// picture of one stored variant — and a product's digital delivery setup: its kind, the
// files the buyer receives and the stock of codes. The setup lives beside the product row
// under "digital_setup"; the request log keeps every body as it came.

#include "fakestore/seeded_product_digital.h"

#include <algorithm>
#include <cstdlib>
#include <set>

#include "fakestore/seeded_catalog_rows.h"

namespace fakestore {

namespace {

// One multipart part. isFile is set only when a filename=" attribute is present, even an empty
// one.
struct Part {
  std::string name, fileName, content;
  bool isFile = false;
};

// Takes the boundary from Content-Type, with surrounding quotes stripped. Each part must have a
// CRLF after the delimiter, headers up to a blank line, and content up to CRLF plus the next
// delimiter. A delimiter followed by "--" ends the body; if any piece is missing, parsing stops
// and keeps the parts found so far. With no boundary the result is empty.
std::vector<Part> partsOf(const Request& req) {
  std::vector<Part> out;
  const std::string type = req.header("Content-Type");
  const size_t at = type.find("boundary=");
  if (at == std::string::npos) return out;
  std::string b = type.substr(at + 9);
  if (!b.empty() && b.front() == '"') b = b.substr(1, b.find('"', 1) - 1);
  const std::string boundary = "--" + b;
  // Returns the text between key=" and the next quote, or empty when the attribute is absent.
  auto quoted = [](const std::string& headers, const std::string& key) {
    const std::string marker = key + "=\"";
    const size_t from = headers.find(marker);
    if (from == std::string::npos) return std::string();
    const size_t end = headers.find('"', from + marker.size());
    return headers.substr(from + marker.size(), end - from - marker.size());
  };
  size_t pos = req.body.find(boundary);
  while (pos != std::string::npos) {
    pos += boundary.size();
    if (req.body.compare(pos, 2, "--") == 0) break;
    pos += 2;
    const size_t headEnd = req.body.find("\r\n\r\n", pos);
    if (headEnd == std::string::npos) break;
    const std::string headers = req.body.substr(pos, headEnd - pos);
    // The search looks for CRLF plus the delimiter, not the delimiter alone, so the line break
    // before the delimiter stays out of the content.
    const size_t next = req.body.find("\r\n" + boundary, headEnd + 4);
    if (next == std::string::npos) break;
    Part p;
    p.name = quoted(headers, "name");
    p.isFile = headers.find("filename=\"") != std::string::npos;
    p.fileName = quoted(headers, "filename");
    p.content = req.body.substr(headEnd + 4, next - headEnd - 4);
    out.push_back(std::move(p));
    pos = next + 2;
  }
  return out;
}

// The path's segment counted from its end (0: the last).
std::string productDigitalSegment(const std::string& path, size_t fromEnd) {
  // For "/dashboard/products/12/variants/3/image", fromEnd 0 gives "image", 1 gives "3" and 3
  // gives "12". A path with too few segments gives empty, which matches no id.
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    const size_t slash = path.find('/', start);
    parts.push_back(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return parts.size() > fromEnd ? parts[parts.size() - 1 - fromEnd] : std::string();
}

// Returns null when the store has no product list or no row's id matches textually.
Json* product(SeededState& st, const Caller& who, const std::string& id) {
  const CatalogRows rows = catalogRows(st, who.store->id);
  if (!rows.products) return nullptr;
  for (Json& row : *rows.products)
    if (textOf(row["id"]) == id) return &row;
  return nullptr;
}

Json* variantOf(Json& row, const std::string& id) {
  if (!row["variants"].is_array()) return nullptr;
  for (Json& v : row["variants"])
    if (textOf(v["id"]) == id) return &v;
  return nullptr;
}

bool hasImage(const Json& row, const std::string& id) {
  if (!row.contains("images") || !row["images"].is_array()) return false;
  for (const Json& image : row["images"])
    if (textOf(member(image, "id")) == id) return true;
  return false;
}

// POST /dashboard/products/{id}/variants/{variant}/image: JSON {"image_id"} names one of the
// product's pictures (null: back to the product's own); a multipart "image" adds a new one.
Response variantImage(SeededState& st, const Caller& who, const Request& req) {
  // The product id sits three segments from the end and the variant id one; either one missing
  // gives a 404.
  Json* row = product(st, who, productDigitalSegment(req.path, 3));
  if (!row) return validationError("id", "المنتج غير موجود.", 404);
  Json* variant = variantOf(*row, productDigitalSegment(req.path, 1));
  if (!variant) return validationError("variant", "المتغيّر غير موجود.", 404);
  // A multipart request must carry a non-empty file part named "image". It gets a fresh id and a
  // url built from the origin and that id, and the variant points to it at once.
  if (req.header("Content-Type").rfind("multipart/", 0) == 0) {
    const std::vector<Part> parts = partsOf(req);
    const auto file = std::find_if(parts.begin(), parts.end(), [](const Part& p) { return p.isFile && p.name == "image"; });
    if (file == parts.end() || file->content.empty()) return validationError("image", "اختر صورة.");
    const int id = st.newId();
    if (!(*row)["images"].is_array()) (*row)["images"] = Json::array();
    (*row)["images"].push_back({{"id", id}, {"url", st.origin() + "/images/variant-" + std::to_string(id) + ".bmp"}});
    (*variant)["image_id"] = id;
    return Response::json({{"data", {{"variant_id", (*variant)["id"]}, {"image_id", id}}}});
  }
  const Json body = req.json();
  const Json& wanted = member(body, "image_id");
  // A null image_id clears the variant's own picture, so it falls back to the product's.
  if (wanted.is_null()) {
    (*variant)["image_id"] = nullptr;
    return Response::json({{"data", {{"variant_id", (*variant)["id"]}, {"image_id", nullptr}}}});
  }
  const std::string id = textOf(wanted);
  if (!hasImage(*row, id)) return validationError("image_id", "الصورة غير موجودة.");
  (*variant)["image_id"] = std::atoi(id.c_str());
  return Response::json({{"data", {{"variant_id", (*variant)["id"]}, {"image_id", (*variant)["image_id"]}}}});
}

// Creates the setup the first time it is needed, and replaces any value under the key that is not
// an object, with no kind, no files and no codes.
Json& setupOf(Json& row) {
  if (!row.contains("digital_setup") || !row["digital_setup"].is_object())
    row["digital_setup"] = {{"digital_kind", nullptr}, {"files", Json::array()}, {"codes", Json::array()}};
  return row["digital_setup"];
}

// The setup as the app reads it: the stored keys, the files, how many codes are left, and
// the product's variants with the codes each still has.
Json setupAnswer(Json& row) {
  // Copies every stored key except the code list and the supplier secret, then adds a code summary
  // and per-variant counts.
  Json& setup = setupOf(row);
  Json out = Json::object();
  for (auto it = setup.begin(); it != setup.end(); ++it)
    if (it.key() != "codes" && it.key() != "supplier_secret") out[it.key()] = it.value();
  // The supplier's signing secret never leaves the store: the app only learns there is one.
  Json supplier = member(setup, "supplier").is_object() ? setup["supplier"] : Json::object();
  supplier.erase("secret");
  supplier["has_secret"] = !textField(setup, "supplier_secret").empty();
  out["supplier"] = supplier;
  // Every stored code counts as available, and assigned and void are always 0 here.
  out["codes"] = {{"available", setup["codes"].size()}, {"assigned", 0}, {"void", 0}};
  Json variants = Json::array();
  if (row["variants"].is_array()) {
    for (const Json& v : row["variants"]) {
      int available = 0;
      // Codes with a null variant_id count in the overall total but in no variant's count.
      for (const Json& c : setup["codes"])
        if (textOf(member(c, "variant_id")) == textOf(v["id"])) ++available;
      variants.push_back({{"id", v["id"]}, {"name", member(v, "name")}, {"available", available}});
    }
  }
  out["variants"] = variants;
  return out;
}

Response readSetup(SeededState& st, const Caller& who, const Request& req) {
  Json* row = product(st, who, productDigitalSegment(req.path, 1));
  if (!row) return validationError("id", "المنتج غير موجود.", 404);
  return Response::json({{"data", setupAnswer(*row)}});
}

// digital_kind must be one of the four known kinds. Other body keys are merged over the stored
// setup, so keys the body leaves out keep their values. Files and codes change only through their
// own routes, and the secret only through supplier.secret.
Response saveSetup(SeededState& st, const Caller& who, const Request& req) {
  Json* row = product(st, who, productDigitalSegment(req.path, 1));
  if (!row) return validationError("id", "المنتج غير موجود.", 404);
  const Json body = req.json();
  static const std::set<std::string> kinds = {"file", "codes", "manual", "membership"};
  if (!kinds.count(textField(body, "digital_kind"))) return validationError("digital_kind", "طريقة التسليم غير معروفة.");
  Json& setup = setupOf(*row);
  for (auto it = body.begin(); it != body.end(); ++it)
    if (it.key() != "files" && it.key() != "codes" && it.key() != "supplier_secret") setup[it.key()] = it.value();
  // A supplier without a secret keeps the one stored.
  if (setup.contains("supplier") && setup["supplier"].is_object()) {
    const std::string url = textField(setup["supplier"], "url");
    if (!url.empty() && url.rfind("https://", 0) != 0)
      return validationError("supplier.url", "رابط المزوّد يجب أن يبدأ بـ https.");
    const std::string secret = textField(setup["supplier"], "secret");
    // A non-empty secret moves to supplier_secret, and an empty one keeps the stored secret. In
    // both cases it is removed from the supplier object.
    if (!secret.empty()) setup["supplier_secret"] = secret;
    setup["supplier"].erase("secret");
  }
  (*row)["is_digital"] = true;
  return Response::json({{"data", setupAnswer(*row)}});
}

// An empty file is refused, as the real server refuses a file it cannot read.
Response uploadFile(SeededState& st, const Caller& who, const Request& req) {
  // For ".../products/12/digital/files", two segments from the end is "12".
  Json* row = product(st, who, productDigitalSegment(req.path, 2));
  if (!row) return validationError("id", "المنتج غير موجود.", 404);
  const std::vector<Part> parts = partsOf(req);
  const auto file = std::find_if(parts.begin(), parts.end(), [](const Part& p) { return p.isFile && p.name == "file"; });
  if (file == parts.end()) return validationError("file", "اختر ملفًا.");
  if (file->content.empty()) return validationError("file", "الملف فارغ.");
  bool sample = false;
  for (const Part& p : parts)
    if (!p.isFile && p.name == "is_sample") sample = p.content == "1";
  Json& setup = setupOf(*row);
  const int id = st.newId();
  // Only the file's metadata is recorded: its new id, the uploaded file name, its byte count and
  // the sample flag.
  setup["files"].push_back({{"id", id}, {"name", file->fileName}, {"size", file->content.size()}, {"is_sample", sample}});
  return Response::json({{"data", {{"id", id}, {"name", file->fileName}}}}, 201);
}

Response addCodes(SeededState& st, const Caller& who, const Request& req) {
  Json* row = product(st, who, productDigitalSegment(req.path, 2));
  if (!row) return validationError("id", "المنتج غير موجود.", 404);
  const Json body = req.json();
  // A variant_id that is sent must name one of the product's variants. When it is absent, the
  // codes are stored with a null variant.
  Json variantId = nullptr;
  if (body.is_object() && body.contains("variant_id")) {
    if (!variantOf(*row, textOf(body["variant_id"]))) return validationError("variant_id", "الفئة غير موجودة.");
    variantId = body["variant_id"];
  }
  const std::string text = textField(body, "codes");
  Json& setup = setupOf(*row);
  // A code is sold once: one already in stock, or pasted twice, is not added again.
  std::set<std::string> known;
  // The known set starts with the codes already in stock, so the check covers both earlier stock
  // and duplicates within this paste.
  for (const Json& c : setup["codes"]) known.insert(textField(c, "code"));
  int added = 0, repeated = 0;
  size_t start = 0;
  // Splits on "\n" and trims each line. "A\nB\nA\n\n" adds A and B, counts the second A as
  // repeated, and ignores the blank lines. Empty text runs once and adds nothing.
  while (start <= text.size()) {
    const size_t end = text.find('\n', start);
    const std::string code = trimmed(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (!code.empty() && !known.insert(code).second) {
      ++repeated;
    } else if (!code.empty()) {
      setup["codes"].push_back({{"code", code}, {"variant_id", variantId}});
      ++added;
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  // A paste where everything was a duplicate gets its own error, distinct from the one for an
  // empty paste.
  if (added == 0 && repeated > 0) return validationError("codes", "كل هذه الأكواد موجودة من قبل.");
  if (added == 0) return validationError("codes", "أدخل كودًا واحدًا على الأقل.");
  std::string message = "أُضيف " + std::to_string(added) + " كود.";
  if (repeated > 0) message += " وتُرك " + std::to_string(repeated) + " مكرّر.";
  return Response::json({{"message", message}});
}

Response deleteFile(SeededState& st, const Caller& who, const Request& req) {
  // For ".../products/12/digital/files/7", three segments from the end is "12" and the last is
  // "7". Only the first file with that id is removed.
  Json* row = product(st, who, productDigitalSegment(req.path, 3));
  if (!row) return validationError("id", "المنتج غير موجود.", 404);
  Json& files = setupOf(*row)["files"];
  const std::string id = productDigitalSegment(req.path, 0);
  for (auto it = files.begin(); it != files.end(); ++it) {
    if (textOf((*it)["id"]) == id) {
      files.erase(it);
      return Response::json({{"message", "حُذف الملف."}});
    }
  }
  return validationError("file", "الملف غير موجود.", 404);
}

}  // namespace

void registerProductDigitalRoutes(Server& server, const StatePtr& state) {
  onStore(server, state, "POST", "/dashboard/products/[^/]+/variants/[^/]+/image", variantImage);
  onStore(server, state, "GET", "/dashboard/products/[^/]+/digital", readSetup);
  onStore(server, state, "PUT", "/dashboard/products/[^/]+/digital", saveSetup);
  onStore(server, state, "POST", "/dashboard/products/[^/]+/digital/files", uploadFile);
  onStore(server, state, "POST", "/dashboard/products/[^/]+/digital/codes", addCodes);
  onStore(server, state, "DELETE", "/dashboard/products/[^/]+/digital/files/[^/]+", deleteFile);
}

}  // namespace fakestore
