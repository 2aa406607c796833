// Store API: which notifications reach the merchant, one switch at a time, and the
// configuration of the dashboard's follow card.

#include "fakestore/seeded_preferences.h"

namespace fakestore {

namespace {

// Preferences live in memory, one entry per store id. They are created on first use and live as
// long as the registered routes; nothing here is stored in SeededState.
struct PrefsBook {
  std::map<int, Json> categories;  // store id -> the list of categories, in display order
};
using PreferencesBookPtr = std::shared_ptr<PrefsBook>;

// Returns the store's list, building the four default categories on first access. The returned
// reference stays valid because std::map nodes do not move on later inserts, so a PUT's change is
// seen by the next GET. Only the tips category starts disabled.
Json& categoriesOf(const PreferencesBookPtr& book, const StoreRecord& store) {
  auto it = book->categories.find(store.id);
  if (it != book->categories.end()) return it->second;
  Json list = Json::array();
  list.push_back({{"key", "order_status"},
                  {"label", "تحديثات الطلبات"},
                  {"hint", "لما الزبون يلغي أو يدفع أو يتغيّر وضع الشحن."},
                  {"enabled", true}});
  list.push_back({{"key", "low_stock"},
                  {"label", "المخزون القليل"},
                  {"hint", "لما منتج يقرب يخلص أو يخلص."},
                  {"enabled", true}});
  list.push_back({{"key", "reviews"},
                  {"label", "تقييمات جديدة"},
                  {"hint", "لما زبون يكتب رأيه بمنتج."},
                  {"enabled", true}});
  list.push_back({{"key", "tips"},
                  {"label", "نصايح كافريل"},
                  {"hint", "أفكار بيع وميزات جديدة، مرة بالأسبوع بالكتير."},
                  {"enabled", false}});
  return book->categories.emplace(store.id, std::move(list)).first->second;
}

// Sent beside the categories to say that new-order notifications have no switch in this list.
const char* const kAlways = "إشعار الطلب الجديد بيوصلك دايماً، حتى ما يفوتك ولا طلب.";

}  // namespace

void registerPreferenceRoutes(Server& server, const StatePtr& state) {
  // One book per registration, captured by shared_ptr in both handlers so GET and PUT read and
  // change the same lists.
  auto book = std::make_shared<PrefsBook>();
  onStore(server, state, "GET", "/dashboard/notification-prefs",
          [book](SeededState&, const Caller& who, const Request&) {
            return Response::json({{"data", {{"categories", categoriesOf(book, *who.store)}, {"always", kAlways}}}});
          });
  // One category per request: {key: true|false}.
  onStore(server, state, "PUT", "/dashboard/notification-prefs", [book](SeededState&, const Caller& who, const Request& req) {
    const Json body = req.json();
    // Accepts exactly one key with a boolean value, e.g. {"reviews": false}. An empty object, two
    // keys or {"reviews": 0} is rejected before anything changes.
    if (!body.is_object() || body.size() != 1 || !body.begin().value().is_boolean())
      return validationError("prefs", "أرسل تفضيلاً واحداً بقيمة صح أو خطأ.");
    Json& list = categoriesOf(book, *who.store);
    for (Json& c : list) {
      // The sent key is matched against each category's key. An unknown key reaches the validation
      // error below and leaves the list unchanged.
      if (c["key"] == body.begin().key()) {
        c["enabled"] = body.begin().value();
        return Response::json({{"message", "تم الحفظ."}});
      }
    }
    return validationError("prefs", "نوع الإشعار غير معروف.");
  });
  // A fixed answer that ignores the store and the request.
  onStore(server, state, "GET", "/dashboard/follow-card", [](SeededState&, const Caller&, const Request&) {
    return Response::json({{"platform", "instagram"},
                           {"label", "إنستغرام"},
                           {"url", "https://www.instagram.com/kavrel.app"},
                           {"handle", "@kavrel.app"},
                           {"enabled", true}});
  });
}

}  // namespace fakestore
