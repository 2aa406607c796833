// Store API: the AI tools.

#include "fakestore/seeded_ai_tools.h"

#include <algorithm>

#include "fakestore/seeded_catalog_rows.h"

namespace fakestore {

namespace {

// An import in progress. advance moves chunks from pending into items one at a time, and row
// carries the counters and status the list shows.
struct ImportJob {
  Json row;                    // what the list shows
  std::vector<Json> pending;   // the chunks' suggestions still to be read, in order
  std::vector<Json> items;     // suggestions read so far
};

// newImageId is filled only when finishPhoto finds the product. Undo removes exactly that image.
// stepsLeft counts the polls still needed for "ai" styles.
struct PhotoJobRec {
  Json data;
  std::string productId, imageId;  // the picture it started from
  std::string newImageId;
  int stepsLeft = 0;
};

// Per-store AI tool state, created lazily by storeOf. The shown code only ever increments
// usedToday, so once it reaches jobsPerDay every later import gets 429. posts holds the times of
// recent marketing posts for the rate limit.
struct AiStore {
  bool seeded = false;
  std::vector<ImportJob> jobs;  // newest first
  int usedToday = 0;
  int jobsPerDay = 5;
  int maxImages = 10;
  std::vector<Json> tokens;
  std::vector<Json> mcpPending;
  std::map<std::string, PhotoJobRec> photoJobs;
  std::vector<std::chrono::steady_clock::time_point> posts;
};

// One book is made per registerAiToolRoutes call. Every handler reaches it through the shared_ptr
// captured by bind. Stores are keyed by store id.
struct AiBook {
  std::map<int, AiStore> stores;
};
using BookPtr = std::shared_ptr<AiBook>;

// operator[] creates the store on first touch. The seeded flag adds the two sample MCP proposals
// only once, so once they are confirmed or rejected they do not come back.
AiStore& storeOf(const BookPtr& book, int storeId) {
  AiStore& s = book->stores[storeId];
  if (!s.seeded) {
    s.seeded = true;
    s.mcpPending = {{{"id", 1}, {"summary", "تعديل سعر «قميص قطن 1» إلى 12,000"}},
                    {{"id", 2}, {"summary", "إنشاء كود خصم SUMMER10 بخصم 10٪"}}};
  }
  return s;
}

// Counts segments from the empty one before the leading slash. For
// "/api/v1/dashboard/ai-import/7/run", index 4 is "ai-import", 5 is "7" and 6 is "run". An index
// past the end gives "".
std::string segmentAt(const std::string& path, size_t index) {
  size_t start = 0;
  size_t n = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (n == index) return path.substr(start, end - start);
    ++n;
    start = end + 1;
  }
  return {};
}

// "/api/v1/dashboard/ai-import/<id>/..." -> segments: "", "api", "v1", "dashboard", "ai-import", id
std::string aiToolsIdAfter(const std::string& path, const std::string& family) {
  const std::string marker = "/" + family + "/";
  const size_t at = path.find(marker);
  if (at == std::string::npos) return {};
  const size_t start = at + marker.size();
  const size_t end = path.find('/', start);
  return path.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// rfind at position 0 is a prefix test on the header.
bool isMultipart(const Request& req) { return req.header("Content-Type").rfind("multipart/", 0) == 0; }

// Reads only the first part whose headers contain name="...". The value starts after the blank
// line and runs to the next "\r\n--", or to the end of the body if there is none.
std::string formField(const Request& req, const std::string& name) {
  const std::string marker = "name=\"" + name + "\"";
  const size_t at = req.body.find(marker);
  if (at == std::string::npos) return {};
  const size_t start = req.body.find("\r\n\r\n", at);
  if (start == std::string::npos) return {};
  const size_t end = req.body.find("\r\n--", start + 4);
  return req.body.substr(start + 4, end == std::string::npos ? std::string::npos : end - start - 4);
}

// Counts every occurrence of the name marker in the body, which is one per part with that name.
size_t countParts(const Request& req, const std::string& name) {
  const std::string marker = "name=\"" + name + "\"";
  size_t n = 0;
  for (size_t at = req.body.find(marker); at != std::string::npos; at = req.body.find(marker, at + 1)) ++n;
  return n;
}

// Any body that is not a JSON object is replaced by an empty object, so later field lookups simply
// find nothing.
Json bodyOf(const Request& req) {
  const Json j = req.json();
  return j.is_object() ? j : Json::object();
}

Response notFound(const std::string& what) { return validationError("id", what, 404); }

// Unknown statuses such as "done" are passed back unchanged as their own label.
std::string statusLabel(const std::string& status) {
  if (status == "queued") return "في الانتظار";
  if (status == "extracting") return "نقرأ المواد";
  if (status == "review") return "جاهز للمراجعة";
  return status;
}

// Status and label are always written together, so the list never shows a label for a different
// status.
void setStatus(ImportJob& job, const std::string& status) {
  job.row["status"] = status;
  job.row["status_label"] = statusLabel(status);
}

// One chunk is read per look at the list: its suggestion joins the job; the last one ends it.
void advance(ImportJob& job, SeededState& st) {
  const std::string status = textOf(job.row["status"]);
  // Jobs in review or done are left as they are.
  if (status != "queued" && status != "extracting") return;
  if (!job.pending.empty()) {
    Json item = job.pending.front();
    job.pending.erase(job.pending.begin());
    // Each suggestion gets a fresh id when it is read. decideItem matches against this id.
    item["id"] = st.newId();
    item["status"] = "pending";
    job.items.push_back(item);
  }
  // Derived from the fixed total, not counted up. For example, with 3 chunks and 2 still pending,
  // chunks_done is 1. A job with no chunks goes straight to review on its first look.
  job.row["chunks_done"] = job.row["chunks_total"].get<int>() - static_cast<int>(job.pending.size());
  job.row["items_count"] = static_cast<int>(job.items.size());
  setStatus(job, job.pending.empty() ? "review" : "extracting");
}

Json limitsOf(const AiStore& s) {
  return {{"used_today", s.usedToday}, {"jobs_per_day", s.jobsPerDay}, {"max_images", s.maxImages}};
}

// A suggestion from one line of a pasted post: "name — price — …".
Json suggestionFromLine(const std::string& line) {
  // The name is the text before the first em dash, or else the whole line. For example, "Shirt —
  // 12000 — cotton" gives the name "Shirt", the whole trimmed line as description, and the price
  // 12000.
  std::string name = line;
  const std::string dash = "—";
  const size_t at = line.find(dash);
  if (at != std::string::npos) name = line.substr(0, at);
  Json item = {{"name", trimmed(name)}, {"description", trimmed(line)}};
  // The first run of digits (Arabic-Indic ones too) is the price.
  const std::string latin = asciiDigits(line);
  std::string digits;
  for (char c : latin) {
    if (c >= '0' && c <= '9') digits.push_back(c);
    else if (!digits.empty()) break;
  }
  // No price is set when the line has no digits. Only the first nine digits are kept, so
  // "1234567890" becomes 123456789.
  if (!digits.empty()) item["price"] = std::stod(digits.substr(0, 9));
  return item;
}

// The quota is checked before anything else, but it is charged only after validation succeeds. A
// rejected request, such as one with no images, costs nothing.
Response startImport(SeededState& st, const BookPtr& book, const Caller& who, const Request& req) {
  AiStore& s = storeOf(book, who.store->id);
  if (s.usedToday >= s.jobsPerDay) return validationError("limit", "وصلت إلى حدّ عمليات الاستيراد لليوم.", 429);
  ImportJob job;
  if (isMultipart(req)) {
    const size_t pictures = countParts(req, "images[]");
    if (pictures == 0) return validationError("images", "أضف صورة واحدة على الأقل.");
    // There is one suggestion per images[] part, numbered from 1. Only even indexes get a price,
    // so pictures 1 and 3 get 15000 and 45000 and picture 2 gets none.
    for (size_t i = 0; i < pictures; ++i) {
      Json item = {{"name", "منتج من الصورة " + std::to_string(i + 1)},
                   {"description", "قرأنا هذا المنتج من الصورة رقم " + std::to_string(i + 1) + "."}};
      // Every second picture shows no price.
      if (i % 2 == 0) item["price"] = 15000 * static_cast<int>(i + 1);
      job.pending.push_back(item);
    }
    job.row = {{"id", st.newId()}, {"source_type", "images"}};
  } else {
    const Json body = bodyOf(req);
    const std::string text = trimmed(textField(body, "text"));
    if (text.empty()) return validationError("text", "الصق نص منشور واحد على الأقل.");
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      const std::string line = trimmed(text.substr(start, end - start));
      // Each non-empty trimmed line of the pasted text becomes one chunk.
      if (!line.empty()) job.pending.push_back(suggestionFromLine(line));
      start = end + 1;
    }
    job.row = {{"id", st.newId()}, {"source_type", "text"}};
  }
  job.row["items_count"] = 0;
  job.row["created_count"] = 0;
  // Fixed at creation. advance derives chunks_done from this total.
  job.row["chunks_total"] = static_cast<int>(job.pending.size());
  job.row["chunks_done"] = 0;
  job.row["error"] = nullptr;
  setStatus(job, "queued");
  ++s.usedToday;
  // Copied before the move, because the job itself moves into the vector.
  const Json row = job.row;
  // Inserted at the front, so the newest job is listed first.
  s.jobs.insert(s.jobs.begin(), std::move(job));
  return Response::json({{"message", "بدأنا القراءة — ستظهر المقترحات خلال دقيقة."}, {"data", row}}, 201);
}

// The pointer it returns stays valid only until s.jobs is next inserted into or erased from.
ImportJob* jobById(AiStore& s, const std::string& id) {
  for (ImportJob& j : s.jobs)
    if (textOf(j.row["id"]) == id) return &j;
  return nullptr;
}

// DELETE is handled before the action is read, so it removes the job whatever follows the id. A
// plain GET returns row and items without advancing the job; only the list request advances.
Response importJob(SeededState& st, const BookPtr& book, const Caller& who, const Request& req) {
  AiStore& s = storeOf(book, who.store->id);
  const std::string id = aiToolsIdAfter(req.path, "ai-import");
  ImportJob* job = jobById(s, id);
  if (!job) return notFound("عملية الاستيراد غير موجودة.");
  if (req.method == "DELETE") {
    std::erase_if(s.jobs, [&](const ImportJob& j) { return textOf(j.row["id"]) == id; });
    return Response::json({{"message", "حُذفت عملية الاستيراد."}});
  }
  // Index 6 is the segment after the job id, for example "run" in ".../ai-import/7/run".
  const std::string action = segmentAt(req.path, 6);
  if (req.method == "GET" && action.empty()) return Response::json({{"data", job->row}, {"items", job->items}});
  if (req.method == "POST" && action == "decide-all") {
    for (Json& item : job->items)
      if (textOf(item["status"]) == "pending" || item["status"].is_null()) item["status"] = "approved";
    return Response::json({{"message", "وافقنا على كل المقترحات."}});
  }
  if (req.method == "POST" && action == "run") {
    CatalogRows rows = catalogRows(st, who.store->id);
    int made = 0;
    for (Json& item : job->items) {
      // Items that already have a product_id are skipped, so running again never creates
      // duplicates.
      if (textOf(item["status"]) != "approved" || member(item, "product_id").is_number()) continue;
      const int pid = st.newId();
      // A suggestion without a price becomes a product priced 0.
      const double price = member(item, "price").is_number() ? item["price"].get<double>() : 0.0;
      // When the store has no product rows, items still get ids and are counted as made.
      if (rows.products) {
        Json product = {{"id", pid}, {"name", item["name"]}, {"slug", "p-" + std::to_string(pid)},
                        {"sku", "SKU-" + std::to_string(pid)}, {"base_price", price}, {"effective_price", price},
                        {"status", "draft"}, {"is_coming_soon", false}, {"is_bundle", false}, {"total_stock", 0},
                        {"track_inventory", true}, {"category", nullptr}, {"description", item["description"]},
                        {"images", Json::array()},
                        {"variants", Json::array({{{"id", st.newId()}, {"name", "افتراضي"}, {"stock_quantity", 0}}})}};
        rows.products->insert(rows.products->begin(), product);
      }
      item["product_id"] = pid;
      ++made;
    }
    // Nothing approved, or everything already created: the job keeps its current status.
    if (made == 0) return validationError("items", "وافق على منتج واحد على الأقل.");
    job->row["created_count"] = job->row["created_count"].get<int>() + made;
    setStatus(*job, "done");
    // statusLabel has no text for "done", so the label is set here.
    job->row["status_label"] = "اكتمل";
    return Response::json({{"message", "أنشأنا " + std::to_string(made) + " منتج كمسودّة — أكملها وانشرها من قائمة المنتجات."}});
  }
  return notFound("الطلب غير معروف.");
}

// Searches every job in the store. The first item with the id takes the decision, whatever state
// its job is in.
Response decideItem(SeededState&, const BookPtr& book, const Caller& who, const Request& req) {
  AiStore& s = storeOf(book, who.store->id);
  const std::string itemId = aiToolsIdAfter(req.path, "items");
  const std::string decision = textField(bodyOf(req), "decision");
  if (decision != "approved" && decision != "rejected" && decision != "pending")
    return validationError("decision", "القرار غير صالح.");
  for (ImportJob& job : s.jobs)
    for (Json& item : job.items)
      if (textOf(item["id"]) == itemId) {
        item["status"] = decision;
        return Response::json({{"data", item}});
      }
  return notFound("المقترح غير موجود.");
}

// ---- connection for outside AI clients

Response mcp(SeededState& st, const BookPtr& book, const Caller& who, const Request& req) {
  AiStore& s = storeOf(book, who.store->id);
  // The text after "/mcp" selects the action: "" for the base route, or "/token" and the like.
  const std::string rest = req.path.substr(req.path.find("/mcp") + 4);
  if (rest.empty() && req.method == "GET")
    return Response::json({{"data", {{"url", st.origin() + "/mcp/" + who.store->subdomain}, {"tokens", s.tokens}}}});
  if (rest == "/token" && req.method == "POST") {
    const std::string token = "kvr_mcp_" + randomHex(16);
    // The list is replaced by a single record, so a new key drops the old one. The token string
    // itself is only returned here and never kept.
    s.tokens = {{{"created_at", isoUtc(st.wallNow())}, {"last_used_at", nullptr}}};
    return Response::json({{"message", "أنشأنا مفتاح ربط جديد — انسخه الآن."}, {"data", {{"token", token}, {"tokens", s.tokens}}}});
  }
  if (rest == "/token" && req.method == "DELETE") {
    s.tokens.clear();
    return Response::json({{"message", "فصلنا الربط — توقف المفتاح عن العمل."}});
  }
  if (rest == "/pending" && req.method == "GET") return Response::json({{"data", s.mcpPending}});
  if ((rest == "/pending/confirm" || rest == "/pending/reject") && req.method == "POST") {
    // Counted before clearing so the message can report it. Confirm and reject both empty the list
    // and differ only in wording.
    const size_t n = s.mcpPending.size();
    s.mcpPending.clear();
    const bool confirm = rest == "/pending/confirm";
    return Response::json({{"data", Json::array()},
                           {"message", (confirm ? "طبّقنا " : "تجاهلنا ") + std::to_string(n) + " اقتراح."}});
  }
  return notFound("الطلب غير معروف.");
}

// ---- photo restyling

struct StyleDef {
  const char* key;
  // "ai" styles finish over two polls. Any other kind finishes inside startStyle.
  const char* kind;
  const char* label;
  const char* hint;
  // Styles with false here are refused by startStyle.
  bool available;
};
const StyleDef kStyles[] = {
    {"nature", "ai", "في الطبيعة", "ضوء نهار وخضرة حول منتجك", true},
    {"kitchen", "ai", "مطبخ عصري", "سطح رخام وإضاءة دافئة", true},
    {"studio", "ai", "استوديو ملوّن", "خلفية ناعمة بألوان متجرك", false},
    {"white", "local", "أبيض", "خلفية بيضاء نظيفة", true},
    {"shadow", "local", "ظل ناعم", "أبيض مع ظل خفيف", true},
    {"gradient", "local", "تدرّج", "تدرّج بنفسجي هادئ", true},
    {"light", "local", "مشمس", "أصفر فاتح", true},
    {"marble", "local", "رخام", "رخام رمادي", true},
    {"wood", "local", "خشب", "سطح خشبي", true},
    {"fabric", "local", "قماش", "قماش كتان", false},
};

// Returns null for an unknown or empty key.
const StyleDef* styleOf(const std::string& key) {
  for (const StyleDef& s : kStyles)
    if (key == s.key) return &s;
  return nullptr;
}

// Ids are compared as text, so numeric ids match the strings taken from the path. Returns null
// when the store has no product rows.
Json* productRowOf(SeededState& st, int storeId, const std::string& id) {
  CatalogRows rows = catalogRows(st, storeId);
  if (!rows.products) return nullptr;
  for (Json& p : *rows.products)
    if (textOf(p["id"]) == id) return &p;
  return nullptr;
}

// The new picture becomes the product's main one; the old one stays.
void finishPhoto(SeededState& st, const Caller& who, PhotoJobRec& job) {
  const std::string url = st.origin() + "/images/styled-" + textOf(job.data["id"]) + ".bmp";
  job.data["status"] = "done";
  job.data["image"] = {{"url", url}};
  // If the product is gone, the job still reads done, but no image is added and newImageId stays
  // empty.
  if (Json* p = productRowOf(st, who.store->id, job.productId)) {
    const int imageId = st.newId();
    job.newImageId = std::to_string(imageId);
    Json images = (*p)["images"].is_array() ? (*p)["images"] : Json::array();
    // The new image goes first and becomes primary_image. Earlier images remain in the list.
    images.insert(images.begin(), Json{{"id", imageId}, {"url", url}});
    (*p)["images"] = images;
    (*p)["primary_image"] = {{"id", imageId}, {"url", url}};
  }
}

Response photoStyles(SeededState&, const BookPtr&, const Caller&, const Request&) {
  Json list = Json::array();
  for (const StyleDef& s : kStyles)
    list.push_back({{"key", s.key}, {"kind", s.kind}, {"label", s.label}, {"hint", s.hint}, {"available", s.available},
                    {"sample_url", nullptr}});
  return Response::json({{"data", list}});
}

// Uses segment 5 as the product and 7 as the image, as in
// "/api/v1/dashboard/products/12/images/34/style". It checks the product, then that the image
// belongs to it, then the style, and answers 202 either way.
Response startStyle(SeededState& st, const BookPtr& book, const Caller& who, const Request& req) {
  AiStore& s = storeOf(book, who.store->id);
  const std::string productId = segmentAt(req.path, 5);
  const std::string imageId = segmentAt(req.path, 7);
  Json* p = productRowOf(st, who.store->id, productId);
  if (!p) return notFound("المنتج غير موجود.");
  bool hasImage = false;
  for (const Json& img : member(*p, "images"))
    if (textOf(member(img, "id")) == imageId) hasImage = true;
  if (!hasImage) return notFound("الصورة غير موجودة.");
  const StyleDef* style = styleOf(textField(bodyOf(req), "style"));
  if (!style) return validationError("style", "النمط غير معروف.");
  if (!style->available) return validationError("style", "هذا النمط غير متاح الآن.");
  PhotoJobRec job;
  job.productId = productId;
  job.imageId = imageId;
  const int id = st.newId();
  job.data = {{"id", id}, {"status", "queued"},
              {"steps", Json::array({"قصصنا المنتج من الخلفية", std::string("وضعناه في «") + style->label + "»"})},
              {"error", nullptr}};
  const bool scene = std::string(style->kind) == "ai";
  if (scene) {
    job.stepsLeft = 2;
  } else {
    finishPhoto(st, who, job);
  }
  const Json data = job.data;
  // Stored under the id as text, to match the id photoJob takes from the path.
  s.photoJobs[std::to_string(id)] = std::move(job);
  return Response::json({{"data", data}}, 202);
}

Response photoJob(SeededState& st, const BookPtr& book, const Caller& who, const Request& req) {
  AiStore& s = storeOf(book, who.store->id);
  const std::string id = aiToolsIdAfter(req.path, "photo-jobs");
  auto it = s.photoJobs.find(id);
  if (it == s.photoJobs.end()) return notFound("المهمة غير موجودة.");
  PhotoJobRec& job = it->second;
  if (req.path.ends_with("/undo")) {
    // Undo works only from done, so a job that was already undone cannot be undone twice.
    if (textOf(job.data["status"]) != "done") return validationError("job", "لا شيء للتراجع عنه.");
    if (Json* p = productRowOf(st, who.store->id, job.productId)) {
      Json images = Json::array();
      for (const Json& img : member(*p, "images"))
        if (textOf(member(img, "id")) != job.newImageId) images.push_back(img);
      (*p)["images"] = images;
      // If no images remain, primary_image is left as it was.
      if (!images.empty()) (*p)["primary_image"] = images[0];
    }
    job.data["status"] = "undone";
    job.data.erase("image");
    return Response::json({{"message", "أعدنا الصورة السابقة."}, {"data", job.data}});
  }
  // One step per look: queued, running, then done.
  if (job.stepsLeft > 0) {
    --job.stepsLeft;
    if (job.stepsLeft == 1) job.data["status"] = "running";
    if (job.stepsLeft == 0) finishPhoto(st, who, job);
  }
  return Response::json({{"data", job.data}});
}

// ---- texts and posts

Response productContent(SeededState& st, const BookPtr&, const Caller& who, const Request& req) {
  const bool multipart = isMultipart(req);
  const Json body = multipart ? Json::object() : bodyOf(req);
  // Accepts either a JSON body or multipart form fields.
  const std::string name = trimmed(multipart ? formField(req, "name") : textField(body, "name"));
  const std::string tone = multipart ? formField(req, "tone") : textField(body, "tone");
  // The length is counted in bytes of the trimmed name.
  if (name.size() < 3) return validationError("name", "اكتب اسم المنتج أولًا.");
  bool usedImage = multipart && countParts(req, "image") > 0;
  // product_id is read only from multipart requests.
  const std::string productId = multipart ? formField(req, "product_id") : std::string();
  if (!productId.empty())
    if (Json* p = productRowOf(st, who.store->id, productId)) usedImage = usedImage || !member(*p, "images").empty();
  // An empty or unknown tone falls back to the plain wording.
  const std::string mood = tone == "luxury" ? "بلمسة فاخرة" : tone == "warm" ? "بكل ودّ" : tone == "playful" ? "بروح مرحة" : "ببساطة";
  const std::string description = name + " — " + mood + ": خامة متينة، تصميم عملي، ومناسب للاستخدام اليومي.";
  return Response::json({{"data", {{"description", description}, {"seo_description", name + " بأفضل سعر."}}},
                         {"used_image", usedImage}});
}

Response marketingPost(SeededState& st, const BookPtr& book, const Caller& who, const Request& req) {
  AiStore& s = storeOf(book, who.store->id);
  const std::string productId = segmentAt(req.path, 5);
  Json* p = productRowOf(st, who.store->id, productId);
  if (!p) return notFound("المنتج غير موجود.");
  if (member(*p, "images").empty()) return validationError("image", "المنتج بلا صورة — أضف صورة أولًا ليُبنى المنشور عليها.");
  const auto now = st.now();
  // Drops post times older than 60 seconds. With three left, a fourth post within the minute gets
  // 429 and is not recorded.
  std::erase_if(s.posts, [&](auto at) { return now - at > std::chrono::seconds(60); });
  if (s.posts.size() >= 3) return Response::json({{"message", "Too Many Attempts."}}, 429);
  s.posts.push_back(now);
  const Json body = bodyOf(req);
  const std::string format = textField(body, "format");
  const std::string url =
      st.origin() + "/images/post-" + productId + "-" + (format.empty() ? "square" : format) + "-" + std::to_string(st.newId()) + ".bmp";
  return Response::json({{"url", url}, {"data", {{"format", format}}}});
}

}  // namespace

// Each call creates a fresh book, so the AI state is separate for each registration.
void registerAiToolRoutes(Server& server, const StatePtr& state) {
  auto book = std::make_shared<AiBook>();
  // Adapts the four-argument functions to the store handler signature by capturing the book.
  auto bind = [book](Response (*f)(SeededState&, const BookPtr&, const Caller&, const Request&)) {
    return [book, f](SeededState& st, const Caller& who, const Request& req) { return f(st, book, who, req); };
  };
  // Each list request advances every job by one chunk. A job with 3 chunks reaches review on the
  // third request.
  onStore(server, state, "GET", "/dashboard/ai-import", [book](SeededState& st, const Caller& who, const Request&) {
    AiStore& s = storeOf(book, who.store->id);
    Json jobs = Json::array();
    for (ImportJob& j : s.jobs) {
      advance(j, st);
      jobs.push_back(j.row);
    }
    return Response::json({{"jobs", jobs}, {"limits", limitsOf(s)}});
  });
  onStore(server, state, "POST", "/dashboard/ai-import", bind(startImport));
  onStore(server, state, "POST", "/dashboard/ai-import/items/[^/]+/decide", bind(decideItem));
  // Registered for any method. importJob sorts the methods and answers unknown combinations with
  // 404.
  onStore(server, state, "*", "/dashboard/ai-import/[0-9]+(/decide-all|/run)?", bind(importJob));
  onStore(server, state, "*", "/dashboard/mcp(/token|/pending|/pending/confirm|/pending/reject)?", bind(mcp));
  onStore(server, state, "GET", "/dashboard/photo-styles", bind(photoStyles));
  onStore(server, state, "POST", "/dashboard/products/[^/]+/images/[^/]+/style", bind(startStyle));
  onStore(server, state, "*", "/dashboard/photo-jobs/[^/]+(/undo)?", bind(photoJob));
  onStore(server, state, "POST", "/dashboard/ai/product-content", bind(productContent));
  onStore(server, state, "POST", "/dashboard/products/[^/]+/marketing-post", bind(marketingPost));
}

}  // namespace fakestore
