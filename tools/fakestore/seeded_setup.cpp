// Store API: the setup checklist, usage events and the guidance engine's questions.

#include "fakestore/seeded_catalog_rows.h"
#include "fakestore/seeded_order_rows.h"
#include "fakestore/seeded_state.h"

namespace fakestore {

namespace {

// What the checklist remembers of one store beyond its StoreRecord.
struct StoreSetup {
  // Keys are added only by the "confirm" action in setupAction, which accepts exactly these three.
  // stepDone reads them to mark the logo, shipping and payments steps done without any change to
  // the store record.
  std::set<std::string> confirmed;  // quick answers given: "shipping_free", "payments_cod", "logo_text"
  // Set once by the "dismiss_launch" action and never cleared. It is only reported back as
  // launch.dismissed.
  bool launchDismissed = false;
  // Each entry is {channel, when}, appended in arrival order by "share_plan"; nothing in this file
  // reads the list back.
  std::vector<Json> sharePlans;
  // Becomes true the first time a share plan with when "now" is recorded, and it drives the
  // "share" launch goal.
  bool shared = false;
  // Question keys come from the answer route; zovedezJson only checks whether "goal" is present.
  std::set<std::string> answeredQuestions;
};

// Usage events and setup notes of every store, kept beside the shared state; the route
// handlers run with the state's mutex held, so this needs no lock of its own.
struct SetupBook {
  // Entries are created on first lookup through operator[], so a store with no setup activity gets
  // default-constructed notes.
  std::map<int, StoreSetup> stores;
  std::map<int, std::vector<Json>> events;  // store id -> events in arrival order
};
using SetupBookPtr = std::shared_ptr<SetupBook>;

// This order is the order of the steps array the client receives, and its size is the "total"
// reported.
const char* const kSetupKeys[] = {"account", "store_info", "logo", "design", "product", "shipping", "payments"};

// Decides one checklist step from the store record plus the remembered answers; an unknown key
// counts as not done. Example: an unpublished retail store with a name and no answers has account
// and store_info done, while design, product, shipping and payments stay open.
bool stepDone(const StoreRecord& store, const StoreSetup& setup, const std::string& key) {
  // The seeded demo stores were set up before this double existed.
  const bool seeded = store.published;
  if (key == "account") return true;
  if (key == "store_info") return !store.name.empty();
  if (key == "logo") return !store.logoUrl.empty() || setup.confirmed.count("logo_text") > 0;
  if (key == "design") return seeded;
  if (key == "product") return seeded;
  // Any store type other than "retail" skips the shipping question entirely.
  if (key == "shipping") return seeded || setup.confirmed.count("shipping_free") > 0 || store.storeType != "retail";
  if (key == "payments") return seeded || setup.confirmed.count("payments_cod") > 0;
  return false;
}

// Builds the whole checklist payload on every call instead of caching it, so any change to the
// store, its catalogue rows or its order rows shows on the next request.
Json setupJson(SeededState& st, const StoreRecord& store, const StoreSetup& setup) {
  Json steps = Json::array();
  int completed = 0;
  for (const char* key : kSetupKeys) {
    const bool done = stepDone(store, setup, key);
    completed += done ? 1 : 0;
    steps.push_back({{"key", key}, {"done", done}});
  }
  const int total = static_cast<int>(std::size(kSetupKeys));
  // Readiness, which gates publishing in setupAction, depends only on the store_info and product
  // steps, not on the completed count.
  const bool ready = stepDone(store, setup, "store_info") && stepDone(store, setup, "product");

  // The launch goals are counted from what the store holds now.
  const CatalogRows catalog = catalogRows(st, store.id);
  const OrderRows orders = orderRows(st, store.id);
  // A missing product list counts as zero products.
  const int products = catalog.products ? static_cast<int>(catalog.products->size()) : 0;
  const bool ordered = orders.orders && !orders.orders->empty();
  Json launch = Json::array();
  launch.push_back({{"key", "share"}, {"done", setup.shared}});
  // first_visit is always false here, so launch.completed tops out at 3 of 4.
  launch.push_back({{"key", "first_visit"}, {"done", false}});
  // Example: a store with 3 products reports done false, current 3 and goal 5.
  launch.push_back({{"key", "five_products"}, {"done", products >= 5}, {"current", products}, {"goal", 5}});
  launch.push_back({{"key", "first_order"}, {"done", ordered}});
  int launchDone = 0;
  for (const Json& s : launch) launchDone += s["done"].get<bool>() ? 1 : 0;

  // An empty subdomain yields an empty store_url instead of a storefront URL with a blank path
  // segment.
  const std::string url = store.subdomain.empty() ? std::string() : st.storefrontUrl(store);
  return {{"published", store.published},
          {"ready", ready},
          {"store_type", store.storeType},
          {"store_url", url},
          {"steps", steps},
          {"completed", completed},
          {"total", total},
          {"cod_enabled", store.storeType == "retail"},
          {"launch",
           {{"steps", launch},
            {"completed", launchDone},
            {"total", static_cast<int>(launch.size())},
            {"dismissed", setup.launchDismissed}}},
          {"journey", false},
          {"pos", store.accountKind == "pos"}};
}

// Both the owner and admin roles pass. who.member is dereferenced, and caller() only builds a
// Caller when a membership exists.
bool isOwner(const Caller& who) { return who.member->role == "owner" || who.member->role == "admin"; }

// Applies one action chosen by the body's "action" field, then returns the recomputed checklist so
// the client needs no second GET. Each branch validates its input before it changes any setup note
// or store flag.
Response setupAction(SeededState& st, const SetupBookPtr& book, const Caller& who, const Request& req) {
  if (!isOwner(who)) return forbidden();
  StoreRecord& store = *who.store;
  // operator[] creates the notes entry for this store on first use.
  StoreSetup& setup = book->stores[store.id];
  const Json body = req.json();
  const std::string action = textField(body, "action");
  if (action == "confirm") {
    const std::string what = textField(body, "what");
    if (what != "shipping_free" && what != "payments_cod" && what != "logo_text")
      return validationError("what", "إجابة غير معروفة.");
    // The answers form a set, so confirming the same answer twice has no further effect.
    setup.confirmed.insert(what);
  } else if (action == "dismiss_launch") {
    setup.launchDismissed = true;
  } else if (action == "share_plan") {
    const std::string channel = textField(body, "channel"), when = textField(body, "when");
    static const std::set<std::string> kChannels = {"wa_status", "wa_groups", "instagram", "facebook"};
    static const std::set<std::string> kWhen = {"now", "tonight", "tomorrow"};
    if (!kChannels.count(channel)) return validationError("channel", "قناة غير معروفة.");
    if (!kWhen.count(when)) return validationError("when", "وقت غير معروف.");
    setup.sharePlans.push_back({{"channel", channel}, {"when", when}});
    // Only "now" counts as shared; "tonight" and "tomorrow" plans are stored but leave the share
    // goal open.
    if (when == "now") setup.shared = true;
  } else if (action == "publish") {
    // Readiness is recomputed from the current state just before publishing rather than taken from
    // the request.
    const Json current = setupJson(st, store, setup);
    if (current["ready"] != Json(true))
      return validationError("publish", "أكمل الخطوات الأساسية قبل نشر متجرك.");
    store.published = true;
  } else {
    return validationError("action", "إجراء غير معروف.");
  }
  return Response::json(setupJson(st, store, setup));
}

// Accepts a batch of 1 to 50 events, each an object with a non-empty name and at. The whole batch
// is checked first, so one bad event rejects all of them and nothing is stored.
Response events(SeededState&, const SetupBookPtr& book, const Caller& who, const Request& req) {
  const Json body = req.json();
  const Json& list = member(body, "events");
  if (!list.is_array() || list.empty()) return validationError("events", "لا أحداث.");
  if (list.size() > 50) return validationError("events", "دفعة كبيرة جدًا.");
  for (const Json& e : list) {
    if (!e.is_object() || textField(e, "name").empty() || textField(e, "at").empty())
      return validationError("events", "حدث غير صالح.");
  }
  auto& kept = book->events[who.store->id];
  // Events are appended in array order after earlier batches, with no cap on the total kept per
  // store.
  kept.insert(kept.end(), list.begin(), list.end());
  return Response::json({{"accepted", list.size()}});
}

// Returns the "goal" question until that key has been answered, then the fixed share_link card.
// Other answered keys do not change the result.
Json zovedezJson(const StoreSetup& setup) {
  if (!setup.answeredQuestions.count("goal")) {
    return {{"question",
             {{"key", "goal"},
              {"title", "ما أهم شيء تريده من متجرك هذا الشهر؟"},
              {"answers",
               Json::array({{{"key", "first_order"}, {"label", "أول طلب"}},
                            {{"key", "more_visits"}, {"label", "زيارات أكثر"}},
                            {{"key", "organize"}, {"label", "تنظيم المنتجات"}}})}}}};
  }
  return {{"card",
           {{"rule", "share_link"},
            {"title", "شارك رابط متجرك"},
            {"body", "أول زيارة تأتي من أول مشاركة."},
            {"cta", {{"label", "شارك الآن"}, {"action", "share"}, {"page", nullptr}}}}}};
}

// Derives a reduced view from setupJson that keeps only key and done for each step. dismissed is
// always false here, whatever launchDismissed holds, and all_done is true only when all seven
// steps are done.
Response onboarding(SeededState& st, const SetupBookPtr& book, const Caller& who, const Request&) {
  const StoreRecord& store = *who.store;
  // Taking a const reference to the operator[] result still creates an empty entry for a new
  // store.
  const StoreSetup& setup = book->stores[store.id];
  const Json state = setupJson(st, store, setup);
  Json steps = Json::array();
  for (const Json& s : state["steps"]) steps.push_back({{"key", s["key"]}, {"done", s["done"]}});
  const int completed = state["completed"].get<int>();
  const int total = state["total"].get<int>();
  return Response::json({{"dismissed", false}, {"steps", steps}, {"total", total}, {"all_done", completed >= total}});
}

}  // namespace

// Creates one SetupBook per registration and shares it by capture among these handlers. Every
// route goes through onStore, so each handler runs for an authenticated caller with the state
// mutex held.
void registerSetupRoutes(Server& server, const StatePtr& state) {
  auto book = std::make_shared<SetupBook>();
  onStore(server, state, "GET", "/dashboard/setup", [book](SeededState& st, const Caller& who, const Request&) {
    return Response::json(setupJson(st, *who.store, book->stores[who.store->id]));
  });
  onStore(server, state, "POST", "/dashboard/setup", [book](SeededState& st, const Caller& who, const Request& req) {
    return setupAction(st, book, who, req);
  });
  onStore(server, state, "GET", "/dashboard/setup/preview-link", [](SeededState& st, const Caller& who, const Request&) {
    if (who.store->subdomain.empty()) return Response::json({{"url", nullptr}});
    // Each call makes a fresh 16-hex-character token from 8 random bytes. The token is not
    // recorded in the book, and expires_in is a fixed 900.
    return Response::json({{"url", st.storefrontUrl(*who.store, "?preview=" + randomHex(8))}, {"expires_in", 900}});
  });
  onStore(server, state, "POST", "/dashboard/events", [book](SeededState& st, const Caller& who, const Request& req) {
    return events(st, book, who, req);
  });
  onStore(server, state, "GET", "/dashboard/zovedez", [book](SeededState&, const Caller& who, const Request&) {
    return Response::json(zovedezJson(book->stores[who.store->id]));
  });
  onStore(server, state, "POST", "/dashboard/zovedez/answer", [book](SeededState&, const Caller& who, const Request& req) {
    const Json body = req.json();
    const std::string question = textField(body, "question");
    // Any non-empty question key is accepted, not only "goal", and the answer text itself is not
    // kept.
    if (question.empty() || textField(body, "answer").empty()) return validationError("answer", "اختر إجابة.");
    StoreSetup& setup = book->stores[who.store->id];
    setup.answeredQuestions.insert(question);
    return Response::json(zovedezJson(setup));
  });
  onStore(server, state, "GET", "/dashboard/onboarding", [book](SeededState& st, const Caller& who, const Request& req) {
    return onboarding(st, book, who, req);
  });
}

}  // namespace fakestore
