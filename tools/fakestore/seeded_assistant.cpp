// Store API: the store assistant. A scripted double of the conversation (the reply is chosen
// by words in the merchant's last line), its daily quota, the proposed changes and their
// confirmation, the hub (memory, shortcuts, automations, insights) and the setup calls.

#include <algorithm>

#include "fakestore/seeded_state.h"

namespace fakestore {

namespace {

// The number of assistant turns a store gets; requests beyond it get status 429.
constexpr int kDailyTurns = 20;

// A change the assistant proposed. It is stored until the merchant confirms or rejects it.
struct PendingWrite {
  std::string summary;
  Json values = Json::object();
  // Starts as "pending". Confirming or rejecting moves it away from pending once, and after that
  // the write cannot be acted on again.
  std::string status = "pending";  // "applied", "rejected"
};

// One store's assistant state. It is filled with demo facts, one shortcut and one automation on
// first access.
struct AssistantRow {
  bool seeded = false;
  int turns = 0;
  std::vector<std::string> facts;
  std::vector<Json> skills;
  std::vector<Json> automations;
  // Proposed writes, keyed by the id proposeWrite drew.
  std::map<std::string, PendingWrite> writes;
};

// The store's colour is the design's: what the assistant reads and changes is what the design
// screen shows.
std::string storeColor(SeededState& st, const StoreRecord& store) {
  // Reads through the state's settings hook when one is set. Without it, or without a colour, the
  // default is returned.
  const Json settings = st.readSettings ? st.readSettings(st, store) : Json::object();
  const std::string color = textField(settings, "primary_color");
  return color.empty() ? "#1D4ED8" : color;
}
void setStoreSettings(SeededState& st, const StoreRecord& store, const Json& values) {
  // Does nothing when the hook is missing or the values are not a non-empty object.
  if (st.mergeSettings && values.is_object() && !values.empty()) st.mergeSettings(st, store, values);
}
// "166534" and "#166534" are one colour; the design keeps the "#" form.
Json withHash(const Json& color) {
  const std::string c = textOf(color);
  // Returns empty values and values that already start with "#" untouched, e.g. "#166534" stays
  // and "166534" becomes "#166534".
  return c.empty() || c[0] == '#' ? color : Json("#" + c);
}

// Per-store assistant rows, shared by the routes through a shared_ptr.
struct AssistantBook {
  std::map<int, AssistantRow> stores;
};
using AssistantBookPtr = std::shared_ptr<AssistantBook>;

// Returns the store's row, creating it with operator[] and seeding it the first time.
AssistantRow& rowOf(const AssistantBookPtr& book, int storeId) {
  AssistantRow& r = book->stores[storeId];
  if (r.seeded) return r;
  r.seeded = true;
  r.facts = {"المتجر يبيع ملابس أطفال", "التوصيل داخل دمشق فقط"};
  r.skills = {{{"name", "تقرير"}, {"prompt", "لخّصلي مبيعات الأسبوع"}}};
  r.automations = {{{"id", 7}, {"label", "نبّهني لمّا يخلص مخزون أي منتج"}}};
  return r;
}

// A plain substring search, so a keyword also matches inside longer words.
bool has(const std::string& text, const char* word) { return text.find(word) != std::string::npos; }

// Walks the messages from the end and returns the text of the last one with role "user". It
// returns an empty string when there are none or messages is not an array.
std::string lastUserLine(const Json& body) {
  const Json& messages = member(body, "messages");
  if (!messages.is_array()) return "";
  for (auto it = messages.rbegin(); it != messages.rend(); ++it)
    if (textField(*it, "role") == "user") return textField(*it, "text");
  return "";
}

// Records the change as pending under a fresh id and returns that id for writeJson.
std::string proposeWrite(SeededState& st, AssistantRow& r, const std::string& summary, Json values) {
  const std::string id = std::to_string(st.newId());
  r.writes[id] = {summary, std::move(values), "pending"};
  return id;
}

// Callers pass ids proposeWrite has just stored; at() throws for an unknown id.
Json writeJson(const std::string& id, const AssistantRow& r, const std::string& previewUrl = "") {
  const PendingWrite& w = r.writes.at(id);
  Json j = {{"id", id}, {"summary", w.summary}, {"values", w.values}};
  if (!previewUrl.empty()) j["preview_url"] = previewUrl;
  return j;
}

// The scripted assistant: the reply for the merchant's last line.
Json scriptedReply(SeededState& st, const StoreRecord& store, AssistantRow& r, const std::string& line, bool setup) {
  // Checks run from top to bottom and the first keyword found decides the reply. A line matching
  // several branches gets the earliest one.
  const std::string origin = st.origin();
  if (has(line, "بدّي جهّز")) {
    return {{"reply", "أهلاً! خلّينا نجهّز متجرك خطوة بخطوة. شو نوع شغلك؟"},
            {"ui", {{"type", "choices"}, {"options", {"ملابس", "إلكترونيات", "مواد غذائية"}}}}};
  }
  // This branch comes before the setup and colour branches, so a line with the next-step phrase
  // never proposes writes.
  if (has(line, "تابع إلى الخطوة التالية")) {
    if (has(line, "لون")) return {{"reply", "حلو! هلأ اختار عملة متجرك."}, {"ui", {{"type", "currency"}}}};
    if (has(line, "عملة")) return {{"reply", "تمام. بدك ترفع شعار؟"}, {"ui", {{"type", "logo"}, {"has_logo", false}}}};
    return {{"reply", "ممتاز، متجرك صار جاهز تقريبًا. هاي خطتك:"},
            {"ui", {{"type", "plan"}, {"title", "خطة الإطلاق"}, {"steps", {"أضف ٥ منتجات", "فعّل الدفع عند الاستلام", "شارك رابط متجرك"}}}}};
  }
  // Only in setup mode does a matching line ask for a colour, showing the current one from the
  // design settings.
  if (setup && (has(line, "ملابس") || has(line, "إلكترونيات") || has(line, "مواد") || has(line, "لنبدأ")))
    return {{"reply", "اختار لون متجرك، بيظهر على الأزرار والعناوين."}, {"ui", {{"type", "color"}, {"current", storeColor(st, store)}}}};
  // Outside setup mode this keyword proposes two pending writes. Nothing changes until the
  // merchant confirms one.
  if (has(line, "لون")) {
    const std::string a = proposeWrite(st, r, "تغيير لون المتجر إلى الأخضر", {{"primary_color", "#166534"}});
    const std::string b = proposeWrite(st, r, "إضافة شريط إعلان: شحن مجاني فوق ٥٠٠٠٠",
                                       {{"announcement_text", "شحن مجاني على الطلبات فوق ٥٠٠٠٠"}});
    return {{"reply", "جهّزتلك تغييرين، ما بيتغيّر شي قبل ما تأكّد:"},
            {"pending_writes", {writeJson(a, r, st.storefrontUrl(store, "?preview=" + a)), writeJson(b, r)}}};
  }
  if (has(line, "مبيعات")) {
    return {{"reply", "هاي مبيعاتك بآخر أيام:"},
            {"used_tools", {"sales_report"}},
            {"ui", {{"type", "chart"}, {"title", "المبيعات اليومية"}, {"period", "آخر ٥ أيام"}, {"unit", "money"}, {"currency", "SYP"},
                    {"rows", {{{"label", "السبت"}, {"value", 120000}}, {{"label", "الأحد"}, {"value", 80000}},
                              {{"label", "الاثنين"}, {"value", 150000}}, {{"label", "الثلاثاء"}, {"value", 60000}},
                              {{"label", "الأربعاء"}, {"value", 95000}}}}}}};
  }
  if (has(line, "شحن")) {
    return {{"reply", "بقترح تضيف منطقة حلب."},
            {"action", {{"type", "add_shipping_zone"}, {"zone", {{"name", "حلب"}, {"fee", 12000}}}}}};
  }
  // Returns an action for the client to carry out; nothing is stored here.
  if (has(line, "انشر") || has(line, "منتج جديد")) {
    return {{"reply", "جهّزت المنتج، بس اختار صورته."},
            {"action", {{"type", "create_product"},
                        {"product", {{"name", "قميص قطني"}, {"price", 45000}, {"stock", 12}, {"description", "قميص صيفي"}}}}}};
  }
  if (has(line, "منشور") || has(line, "صورة")) {
    // A picture the store serves itself, from the address the app talks to.
    return {{"reply", "هاد منشور جاهز لإنستغرام:"}, {"images", {origin + "/images/assistant-post-1.bmp"}}};
  }
  // Stores the whole line as a new fact. The hub then lists it, and the memory route can delete it
  // by the exact same text.
  if (has(line, "تذكّر")) {
    r.facts.push_back(line);
    return {{"reply", "تمام، رح تذكّر هالشي."}, {"used_tools", {"assistant_memory"}}};
  }
  if (has(line, "أكتر المنتجات") || has(line, "الطلبات")) {
    return {{"reply", "أكتر منتج مبيعًا هالشهر هو «قميص قطني» (٣٤ قطعة)."},
            {"action", {{"type", "navigate"}, {"target", "products"}}}};
  }
  if (has(line, "إعداد") || has(line, "واتساب")) {
    return {{"reply", "بفعّلك زر واتساب بصفحة المنتج."},
            {"action", {{"type", "apply"}, {"summary", "تفعيل زر واتساب في صفحة المنتج"}, {"settings", {{"whatsapp_contact", true}}}}}};
  }
  // Returned when no keyword matches, including when there is no user line at all.
  return {{"reply", "أنا هون لساعدك ببيع أكتر. جرّب تسألني عن مبيعاتك أو اطلب تغيير لون متجرك."}};
}

}  // namespace

void registerAssistantRoutes(Server& server, const StatePtr& state) {
  auto book = std::make_shared<AssistantBook>();

  // Every request to this route uses one turn of the store's quota.
  onStore(server, state, "POST", "/dashboard/assistant", [book](SeededState& st, const Caller& who, const Request& req) {
    AssistantRow& r = rowOf(book, who.store->id);
    const Json body = req.json();
    // Requests without a messages array are rejected before the quota is checked, so they use no
    // turn.
    if (!member(body, "messages").is_array()) return validationError("messages", "الرسائل مطلوبة.");
    // At twenty turns the route answers 429 with nothing remaining, and no reply is produced.
    if (r.turns >= kDailyTurns)
      return Response::json({{"message", "انتهت محادثات اليوم — تتجدّد غدًا."}, {"quota", {{"remaining", 0}, {"limit", kDailyTurns}}}}, 429);
    // The turn is counted before the reply is built, so remaining is already lowered, e.g. the
    // first call reports 19.
    ++r.turns;
    Json reply = scriptedReply(st, *who.store, r, lastUserLine(body), textField(body, "mode") == "setup");
    reply["quota"] = {{"remaining", kDailyTurns - r.turns}, {"limit", kDailyTurns}};
    return Response::json(reply);
  });

  // Facts, shortcuts and automations come from the store's row; the pulse items are fixed.
  onStore(server, state, "GET", "/dashboard/assistant/hub", [book](SeededState&, const Caller& who, const Request&) {
    AssistantRow& r = rowOf(book, who.store->id);
    Json facts = Json::array();
    for (const auto& f : r.facts) facts.push_back(f);
    return Response::json({{"facts", facts},
                           {"skills", r.skills},
                           {"automations", r.automations},
                           {"pulse", {{{"severity", "high"}, {"title", "٣ طلبات تنتظر التأكيد"}, {"body", "أقدمها من يومين، الزبون ينتظر."},
                                       {"prompt", "شو الطلبات اللي لازم أأكّدها؟"}},
                                      {{"severity", "info"}, {"title", "مبيعاتك ارتفعت ١٨٪"}, {"body", "مقارنة بالأسبوع الماضي."}}}}});
  });

  // Marks each listed pending write as applied and reports a result for each id in the order sent.
  onStore(server, state, "POST", "/dashboard/assistant/writes/confirm-all", [book](SeededState&, const Caller& who, const Request& req) {
    AssistantRow& r = rowOf(book, who.store->id);
    // The body is parsed into a value of its own: a reference into it must not outlive it.
    const Json body = req.json();
    const Json ids = member(body, "ids");
    if (!ids.is_array()) return validationError("ids", "اختر التغييرات.");
    Json results = Json::array();
    // A repeated id succeeds once; its second appearance finds the write applied and is reported
    // as unavailable.
    for (const Json& idValue : ids) {
      const std::string id = textOf(idValue);
      auto it = r.writes.find(id);
      if (it == r.writes.end() || it->second.status != "pending") {
        results.push_back({{"id", id}, {"ok", false}, {"message", "هذا التغيير لم يعد متاحًا."}});
        continue;
      }
      it->second.status = "applied";
      results.push_back({{"id", id}, {"ok", true}, {"message", "تم: " + it->second.summary}});
    }
    return Response::json({{"results", results}});
  });

  // Confirms or rejects one pending write. Only a confirm sends values to the store's settings.
  onStore(server, state, "POST", "/dashboard/assistant/writes/([^/]+)/(confirm|reject)",
          [book](SeededState& st, const Caller& who, const Request& req) {
            AssistantRow& r = rowOf(book, who.store->id);
            // For example, "/dashboard/assistant/writes/12/confirm" gives rest "12/confirm" and id
            // "12".
            const std::string rest = req.path.substr(req.path.find("/writes/") + 8);
            const std::string id = rest.substr(0, rest.find('/'));
            const bool confirm = rest.ends_with("/confirm");
            auto it = r.writes.find(id);
            if (it == r.writes.end()) return validationError("id", "التغيير غير موجود.", 404);
            // A write already confirmed or rejected cannot change again.
            if (it->second.status != "pending") return validationError("id", "هذا التغيير لم يعد متاحًا.");
            it->second.status = confirm ? "applied" : "rejected";
            // A rejected write keeps its values unused.
            if (!confirm) return Response::json({{"message", "تم التجاهل."}});
            // What was confirmed changes the store, with the merchant's own choice over the proposal.
            Json values = it->second.values;
            const Json body = req.json();
            const Json& overrides = member(body, "overrides");
            // Each key the merchant sends replaces the proposed value or adds a new one.
            if (overrides.is_object())
              for (auto o = overrides.begin(); o != overrides.end(); ++o) values[o.key()] = o.value();
            // Colours are stored with the "#" form whatever form the proposal or override used.
            if (values.contains("primary_color")) values["primary_color"] = withHash(values["primary_color"]);
            setStoreSettings(st, *who.store, values);
            return Response::json({{"message", "تم: " + it->second.summary}});
          });

  onStore(server, state, "POST", "/dashboard/assistant/setup/color", [](SeededState& st, const Caller& who, const Request& req) {
    const std::string color = textField(req.json(), "color");
    // Accepts only "#" followed by six hex digits: "#1d4ed8" passes, while "1D4ED8" and "#1D4ED"
    // are rejected.
    const bool ok = color.size() == 7 && color[0] == '#' &&
                    std::all_of(color.begin() + 1, color.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
    if (!ok) return validationError("color", "اللون غير صالح.");
    setStoreSettings(st, *who.store, {{"primary_color", color}});
    return Response::json({{"message", "حُفظ لون متجرك ✅"}, {"said", "اخترتُ اللون " + color + " وحُفظ."}});
  });

  onStore(server, state, "POST", "/dashboard/assistant/setup/currency", [](SeededState&, const Caller& who, const Request& req) {
    const std::string code = textField(req.json(), "currency");
    // Only these ten codes are accepted, matched exactly and case-sensitively.
    static const std::set<std::string> known = {"SYP", "USD", "TRY", "SAR", "AED", "EUR", "JOD", "EGP", "KWD", "QAR"};
    if (!known.count(code)) return validationError("currency", "العملة غير مدعومة.");
    // The code is written to the store record directly, not through the settings hook.
    who.store->currency = code;
    return Response::json({{"message", "صارت أسعارك بـ " + code + " ✅"}, {"said", "اخترتُ العملة " + code + "."}});
  });

  onStore(server, state, "DELETE", "/dashboard/assistant/memory", [book](SeededState&, const Caller& who, const Request& req) {
    AssistantRow& r = rowOf(book, who.store->id);
    const std::string text = textField(req.json(), "text");
    // Needs the exact stored text. Only the first matching fact is removed.
    auto it = std::find(r.facts.begin(), r.facts.end(), text);
    if (it == r.facts.end()) return validationError("text", "هذه المعلومة غير موجودة.", 404);
    r.facts.erase(it);
    return Response::json({{"message", "نُسيت."}});
  });

  onStore(server, state, "DELETE", "/dashboard/assistant/skills", [book](SeededState&, const Caller& who, const Request& req) {
    AssistantRow& r = rowOf(book, who.store->id);
    const std::string name = textField(req.json(), "name");
    // Removes only the first shortcut with the given name.
    auto it = std::find_if(r.skills.begin(), r.skills.end(), [&](const Json& s) { return textField(s, "name") == name; });
    if (it == r.skills.end()) return validationError("name", "هذا الاختصار غير موجود.", 404);
    r.skills.erase(it);
    return Response::json({{"message", "حُذف الاختصار."}});
  });

  onStore(server, state, "DELETE", "/dashboard/assistant/automations/([^/]+)", [book](SeededState&, const Caller& who, const Request& req) {
    AssistantRow& r = rowOf(book, who.store->id);
    // The id is the last path segment, compared with each automation's id read as text.
    const std::string id = req.path.substr(req.path.rfind('/') + 1);
    auto it = std::find_if(r.automations.begin(), r.automations.end(), [&](const Json& a) { return textField(a, "id") == id; });
    if (it == r.automations.end()) return validationError("id", "هذا التنبيه غير موجود.", 404);
    r.automations.erase(it);
    return Response::json({{"message", "حُذف التنبيه."}});
  });
}

}  // namespace fakestore
