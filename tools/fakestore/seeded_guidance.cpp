// Store API: video lessons, the tutorial links of the page help, and the new store's
// day-by-day journey (tasks, phases, hand confirmations and newly completed tasks).

#include <cctype>

#include "fakestore/seeded_state.h"

namespace fakestore {

namespace {

// Journey state of one store, filled once by guidanceRowOf. The seeded flag keeps a later visit
// from refilling the tasks and undoing what acknowledge has changed.
struct JourneyRow {
  bool seeded = false;
  std::vector<Json> tasks;
  // Because each key is stored here once it has been reported, a completion shows up in
  // just_completed on one answer only, even across later GET calls.
  std::set<std::string> reported;  // completions already sent in "just_completed"
};

// The journey rows, keyed by store id. The journey routes share one book: registerGuidanceRoutes
// captures it in their lambdas, so its rows last as long as those handlers.
struct GuidanceBook {
  std::map<int, JourneyRow> stores;
};
using GuidanceBookPtr = std::shared_ptr<GuidanceBook>;

Json lesson(const std::string& id, const std::string& title, const std::string& category, const std::string& pageKey,
            int seconds, const std::string& subtitle = "") {
  // The id also serves as the URL's last path segment and as "number".
  Json l = {{"id", id}, {"title", title}, {"category", category}, {"duration_seconds", seconds},
            {"url", "https://videos.kavrel.test/" + id}, {"number", id}};
  // page_key and subtitle are added only when they are non-empty, so lesson 8 carries neither
  // field.
  if (!pageKey.empty()) l["page_key"] = pageKey;
  if (!subtitle.empty()) l["subtitle"] = subtitle;
  return l;
}

Json lessons() {
  return Json::array({
      lesson("1", "أوّل كوبون خصم", "التسويق", "coupons", 75, "كود للعيد بدقيقة"),
      lesson("2", "رحلة أول زبون", "البداية", "journey", 50),
      lesson("3", "مركز المساعدة", "البداية", "help", 40),
      lesson("4", "ملصقات الباركود", "نقطة البيع", "barcode-labels", 95),
      lesson("5", "دفتر الدين", "نقطة البيع", "pos.debt", 120),
      lesson("6", "تعديل الطلب", "الطلبات", "orders.edit", 65),
      lesson("7", "زيارات متجرك", "التسويق", "traffic", 80),
      lesson("8", "كيف تصوّر منتجك بالموبايل", "أكاديمية كافريل", "", 45),
      lesson("9", "أول 10 زبائن", "أكاديمية كافريل", "", 70),
      lesson("10", "القصة التي تبيع", "أكاديمية كافريل", "", 58),
  });
}

Json task(int day, const std::string& key, const std::string& title, const std::string& check, const std::string& action) {
  // Every task starts out "locked". guidanceRowOf and the acknowledge route move it on to
  // "current" or "done".
  Json t = {{"key", key}, {"day", day}, {"title", title}, {"check", check}, {"status", "locked"}};
  if (!action.empty()) t["action"] = action;
  return t;
}

// operator[] creates an empty row the first time a store id is seen. That first call then fills in
// five tasks: two done, one current and two still locked.
JourneyRow& guidanceRowOf(const GuidanceBookPtr& book, int storeId) {
  JourneyRow& r = book->stores[storeId];
  if (r.seeded) return r;
  r.seeded = true;
  r.tasks = {
      task(1, "first_product", "أضف أول منتج", "auto", "add_product"),
      task(2, "store_logo", "ارفع شعار متجرك", "auto", "store_logo"),
      task(3, "share_link", "شارك رابط متجرك", "ack", "share_link"),
      task(4, "coupon", "أنشئ كوبون ترحيب", "ack", "coupons"),
      task(5, "first_order", "استقبل أول طلب", "auto", "orders"),
  };
  // The indexes follow the order of the list above: 0 is first_product, 1 is store_logo, 2 is
  // share_link.
  r.tasks[0]["status"] = "done";
  r.tasks[0]["outcome"] = {{"label", "منتج واحد منشور"}, {"achieved", true}};
  r.tasks[0]["stake"] = "بدون منتج لا يوجد ما يُطلب";
  r.tasks[1]["status"] = "done";
  r.tasks[2]["status"] = "current";
  r.tasks[2]["instruction"] = "أرسل رابط متجرك لعشرة أشخاص تعرفهم على واتساب.";
  r.tasks[2]["tip"] = "ابدأ بالأقرب: العائلة والأصدقاء يشاركون أسرع.";
  r.tasks[2]["stake"] = "كل يوم بلا مشاركة يؤخّر أول طلب.";
  r.tasks[2]["lesson"] = "الزبون الأول يأتي غالبًا من معارفك، ثم يحكي لغيره.";
  r.tasks[2]["steps"] = Json::array({{{"label", "انسخ الرابط"}, {"done", true}},
                                     {{"label", "أنشئ كوبون للمشاركين"}, {"done", false}, {"action", "coupons"}}});
  r.tasks[2]["review"] = {{"verdict", "good"}, {"text", "رسالتك واضحة وقصيرة."}};
  return r;
}

// Counts the done tasks, then collects each done key not yet in reported and adds it there. For
// example, right after share_link is acknowledged the answer lists ["share_link"], and the next
// GET lists [].
Json journeyAnswer(SeededState& st, JourneyRow& r, const StoreRecord& store, bool enrolled) {
  int done = 0;
  for (const Json& t : r.tasks)
    if (t["status"] == "done") ++done;
  Json just = Json::array();
  for (const Json& t : r.tasks) {
    const std::string key = t["key"].get<std::string>();
    // first_product and store_logo are seeded as done, so they never count as newly completed.
    if (t["status"] == "done" && !r.reported.count(key) && key != "first_product" && key != "store_logo") {
      just.push_back(key);
      r.reported.insert(key);
    }
  }
  (void)st;
  // day, days_total, days_left and the phase figures are fixed values. done, total and finished
  // come from the tasks: with the seeded row done is 2 of 5, and finished turns true only once all
  // five are done.
  Json data = {{"enrolled", enrolled}, {"day", 3}, {"days_total", 15}, {"days_left", 12}, {"done", done},
               {"total", static_cast<int>(r.tasks.size())}, {"finished", done == static_cast<int>(r.tasks.size())},
               {"tasks", r.tasks},
               {"phases", Json::array({{{"key", "ready"}, {"title", "الجاهزية"}, {"goal", "متجر جاهز للبيع"}, {"current", 2}, {"target", 2}},
                                       {{"key", "reach"}, {"title", "الوصول"}, {"goal", "أول 100 زيارة"}, {"current", 34}, {"target", 100}},
                                       {{"key", "sale"}, {"title", "البيع"}, {"goal", "أول طلب"}, {"current", 0}, {"target", 1}}})},
               {"note", "اليوم يوم المشاركة: رابط واحد قد يجلب أول زبون."}};
  // store_url is null when the store has no subdomain.
  return {{"data", data}, {"just_completed", just},
          {"store_url", store.subdomain.empty() ? Json(nullptr) : Json(st.storefrontUrl(store))}};
}

// Only stores made in the last weeks take part; the seeded "demo" store does.
std::string percentEncoded(const std::string& text) {
  // Keeps the unreserved characters (letters, digits, '-', '_', '.', '~') and writes every other
  // byte as '%' plus two uppercase hex digits. The encoding works byte by byte, so each UTF-8 byte
  // of an Arabic title becomes its own %XX; a space becomes %20.
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') out += static_cast<char>(c);
    else {
      out += '%';
      // High nibble first, then the low nibble.
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// Every store counts as enrolled except those whose subdomain is "alpha" or "beta".
bool enrolledStore(const StoreRecord& s) { return s.subdomain != "alpha" && s.subdomain != "beta"; }

}  // namespace

void registerGuidanceRoutes(Server& server, const StatePtr& state) {
  // One book per registration, shared by the two journey routes below.
  auto book = std::make_shared<GuidanceBook>();
  onStore(server, state, "GET", "/dashboard/lessons", [](SeededState&, const Caller&, const Request&) {
    return Response::json({{"data", lessons()}});
  });
  onStore(server, state, "GET", "/dashboard/tutorials", [](SeededState&, const Caller&, const Request&) {
    return Response::json({{"data", {{"orders", {{"title", "كيف تتابع طلباتك"}, {"url", "https://videos.kavrel.test/orders"}, {"key", "orders"}}},
                                     {"reviews", "not an object"}}}});
  });
  onStore(server, state, "GET", "/dashboard/journey", [book](SeededState& st, const Caller& who, const Request&) {
    JourneyRow& r = guidanceRowOf(book, who.store->id);
    return Response::json(journeyAnswer(st, r, *who.store, enrolledStore(*who.store)));
  });
  onStore(server, state, "POST", "/dashboard/journey/acknowledge", [book](SeededState& st, const Caller& who, const Request& req) {
    JourneyRow& r = guidanceRowOf(book, who.store->id);
    // Only tasks whose check is "ack" can be confirmed by hand; "auto" tasks are rejected with a
    // validation error.
    const std::string key = textField(req.json(), "task");
    Json* found = nullptr;
    for (Json& t : r.tasks)
      if (t["key"] == key) found = &t;
    if (!found) return validationError("task", "المهمّة غير معروفة.");
    if ((*found)["check"] != "ack") return validationError("task", "هذه المهمّة تُنجز تلقائيًا.");
    (*found)["status"] = "done";
    // The next locked task opens.
    for (Json& t : r.tasks)
      if (t["status"] == "locked") {
        // Only the first locked task in list order opens. After share_link, coupon becomes current
        // while first_order stays locked.
        t["status"] = "current";
        break;
      }
    Json answer = journeyAnswer(st, r, *who.store, enrolledStore(*who.store));
    // The acknowledge answer leaves out store_url, which the GET answer carries.
    answer.erase("store_url");
    Response res = Response::json(answer);
    // The header carries a one-element JSON array of the key and title. It is percent-encoded so
    // the Arabic title fits in a header value.
    res.headers.push_back(
        {"x-journey-completed", percentEncoded(Json::array({{{"key", key}, {"title", textOf((*found)["title"])}}}).dump())});
    return res;
  });
}

}  // namespace fakestore
