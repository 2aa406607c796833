// Store API: the add-on catalogue and its on/off switches.

#include "fakestore/seeded_preferences.h"
#include "fakestore/seeded_state.h"

#include <algorithm>

namespace fakestore {

namespace {

// Per seeded state: (store id, add-on key) -> the "from" of its last switch-on.
using FromBook = std::map<std::pair<int, std::string>, std::string>;
// Returns one process-wide map from a seeded state's address to that state's book of "from"
// values. The map is built on first use, and registerAddonRoutes empties a state's entry whenever
// routes are registered for it.
std::map<const SeededState*, FromBook>& fromBooks() {
  static std::map<const SeededState*, FromBook> books;
  return books;
}
// Every read and write of fromBooks() happens under this lock, in both addonEnabledFrom and the
// enable handler.
std::mutex& fromBooksMutex() {  // the books of several servers in one process
  static std::mutex mu;
  return mu;
}

// One catalogue entry. points may be empty, and a non-null setup is sent to the client as the
// "setup" value.
struct AddonInfo {
  const char* key;
  const char* title;
  const char* blurb;
  std::vector<const char*> points;
  const char* setup;  // null: nothing to set up
};

// Built once on first call. Its order is the order of the "addons" array that addonsDocument
// returns.
const std::vector<AddonInfo>& catalogue() {
  static const std::vector<AddonInfo> kAddons = {
      {"pos", "نقطة البيع", "بِع في محلّك من نفس التطبيق، حتى دون إنترنت.", {"مسح الباركود", "فواتير وإيصالات"}, "pos"},
      {"inventory", "المخزون", "تابع الكميات في مستودعاتك وانقلها بينها.", {"تنبيه عند النفاد", "جرد وتحويلات"}, "inventory"},
      {"accounting", "المحاسبة", "قيود ومصاريف وتقارير مالية لمتجرك.", {"الأرباح والخسائر", "دفتر الأستاذ"}, nullptr},
      {"loyalty", "نقاط الولاء", "كافئ زبائنك على كل طلب بنقاط يستبدلونها.", {"نقاط لكل طلب"}, "loyalty"},
      {"referrals", "الإحالات", "روابط تتبّع تعرف منها من أين يأتي زبائنك.", {"روابط ورموز QR"}, "referrals"},
      {"popup", "النافذة المنبثقة", "رسالة تظهر لزوار متجرك عند دخولهم.", {"عروض وإعلانات"}, "popup"},
      {"brand_supplier", "العلامة والمورّد", "حقلا العلامة التجارية والمورّد في المنتج.", {}, nullptr},
      {"templates", "قوالب المنتجات", "احفظ منتجًا قالبًا وأنشئ منه غيره بسرعة.", {}, nullptr},
      {"sale_schedule", "جدولة التخفيضات", "حدّد بداية التخفيض ونهايته مسبقًا.", {}, nullptr},
      {"wholesale", "أسعار الجملة", "أسعار تتغيّر حسب الكمية المطلوبة.", {}, nullptr},
      {"bundles", "الباقات", "اجمع عدة منتجات في باقة بسعر واحد.", {}, nullptr},
      {"abandoned_carts", "السلال المتروكة", "ذكّر من ترك سلّته دون أن يطلب.", {}, nullptr},
      {"reviews", "التقييمات", "آراء زبائنك على منتجاتك.", {}, nullptr},
      {"newsletter", "النشرة البريدية", "قائمة المشتركين في أخبار متجرك.", {}, nullptr},
      {"auto_pricing", "التسعير التلقائي", "أسعار البيع من سعر الشراء وهامش تختاره.", {}, "pricing"},
      {"country_pricing", "التسعير حسب الدولة", "سعر مختلف لكل دولة.", {}, nullptr},
      {"barcode_labels", "ملصقات الباركود", "اطبع ملصقات بأسعار منتجاتك.", {}, nullptr},
      {"ai_studio", "استوديو الذكاء", "نصوص وصور منتجات بمساعدة الذكاء الاصطناعي.", {}, nullptr},
      {"product_video", "فيديو المنتج", "رابط فيديو في صفحة المنتج.", {}, nullptr},
  };
  return kAddons;
}

// Linear search by key. The pointer it returns refers to the static catalogue, so it stays valid.
// A null result is what the handlers turn into a 404.
const AddonInfo* findAddon(std::string_view key) {
  const auto& all = catalogue();
  const auto it = std::find_if(all.begin(), all.end(), [&](const AddonInfo& a) { return key == a.key; });
  return it == all.end() ? nullptr : &*it;
}

// Lists every catalogue entry, with "enabled" from store.addonsOn and "suggestion" from
// store.suggestions or null. "suggested" counts only catalogue entries that have a suggestion and
// are not on. For example, suggestions for pos and loyalty with pos enabled give 1. Suggestions
// for keys outside the catalogue are never counted.
Json addonsDocument(const StoreRecord& store) {
  Json addons = Json::array();
  int suggested = 0;
  for (const AddonInfo& a : catalogue()) {
    const bool on = store.addonsOn.count(a.key) > 0;
    const auto why = store.suggestions.find(a.key);
    if (why != store.suggestions.end() && !on) ++suggested;
    Json points = Json::array();
    for (const char* p : a.points) points.push_back(p);
    addons.push_back({{"key", a.key},
                      {"title", a.title},
                      {"blurb", a.blurb},
                      {"points", points},
                      {"enabled", on},
                      {"suggestion", why == store.suggestions.end() ? Json(nullptr) : Json(why->second)},
                      {"setup", a.setup ? Json(a.setup) : Json(nullptr)}});
  }
  return {{"mode", store.addonsMode},
          {"published", store.published},
          {"addons", addons},
          {"suggested", suggested},
          {"wallet_enabled", store.walletEnabled}};
}

// Cashiers are always refused. Any other member passes when permissions is unset, or when the list
// contains "settings.manage".
bool canManageSettings(const Caller& who) {
  if (who.member->role == "cashier") return false;
  const auto& rights = who.member->permissions;
  return !rights || std::find(rights->begin(), rights->end(), "settings.manage") != rights->end();
}

// "/api/v1/dashboard/addons/{key}/{action}" -> key
std::string addonKeyOf(const std::string& path) {
  // Takes the text between the last two slashes. For "/api/v1/dashboard/addons/pos/enable", end is
  // the slash before "enable" and start is the slash before "pos", which gives "pos".
  const size_t end = path.rfind('/');
  const size_t start = path.rfind('/', end - 1);
  return path.substr(start + 1, end - start - 1);
}

// Wraps a one-line mutation in the shared checks: permission first, then a 404 for keys not in the
// catalogue. It then returns the refreshed document. Enable does not use it, because it also
// records "from".
StoreHandler change(void (*apply)(StoreRecord&, const std::string&)) {
  return [apply](SeededState&, const Caller& who, const Request& req) {
    if (!canManageSettings(who)) return forbidden();
    const std::string key = addonKeyOf(req.path);
    if (!findAddon(key)) return Response::json({{"message", "الإضافة غير موجودة."}}, 404);
    apply(*who.store, key);
    return Response::json(addonsDocument(*who.store));
  };
}

}  // namespace

// Returns the "from" sent with the key's most recent enable in that store. The result is empty if
// the state has no book or the pair was never enabled. Disable and dismiss leave the record in
// place.
std::string addonEnabledFrom(const SeededState& state, int storeId, const std::string& key) {
  std::lock_guard lk(fromBooksMutex());
  const auto book = fromBooks().find(&state);
  if (book == fromBooks().end()) return {};
  const auto it = book->second.find({storeId, key});
  return it == book->second.end() ? std::string() : it->second;
}

void registerAddonRoutes(Server& server, const StatePtr& state) {
  {
    std::lock_guard lk(fromBooksMutex());
    fromBooks()[state.get()].clear();  // a new store may live where an old one did
  }
  // No permission check here, so any store member can read the add-on list.
  onStore(server, state, "GET", "/dashboard/addons",
          [](SeededState&, const Caller& who, const Request&) { return Response::json(addonsDocument(*who.store)); });
  onStore(server, state, "POST", "/dashboard/addons/[a-z_]+/enable",
          [](SeededState& st, const Caller& who, const Request& req) {
            if (!canManageSettings(who)) return forbidden();
            const std::string key = addonKeyOf(req.path);
            if (!findAddon(key)) return Response::json({{"message", "الإضافة غير موجودة."}}, 404);
            // Held in a local: the body is decoded into a temporary.
            const Json body = req.json();
            // Enabling an add-on that is already on changes nothing in the set, but the "from"
            // below is still overwritten.
            who.store->addonsOn.insert(key);
            {
              std::lock_guard lk(fromBooksMutex());
              fromBooks()[&st][{who.store->id, key}] = textField(body, "from");
            }
            return Response::json(addonsDocument(*who.store));
          });
  onStore(server, state, "POST", "/dashboard/addons/[a-z_]+/disable",
          change([](StoreRecord& s, const std::string& key) { s.addonsOn.erase(key); }));
  // Dismiss removes only the suggestion: "enabled" is untouched. The entry then shows a null
  // suggestion and drops out of "suggested".
  onStore(server, state, "POST", "/dashboard/addons/[a-z_]+/dismiss",
          change([](StoreRecord& s, const std::string& key) { s.suggestions.erase(key); }));
}

}  // namespace fakestore
