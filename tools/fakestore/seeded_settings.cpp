// Store API: the store settings record (merged key by key) and the courier checks.

#include "fakestore/map_tiles.h"
#include "fakestore/seeded_design.h"
#include "fakestore/seeded_state.h"

#include <algorithm>
#include <cctype>
#include <regex>
#include <set>

namespace fakestore {

namespace {

using namespace std::chrono_literals;

// The courier account the fake Mirsal accepts.
constexpr const char* kMirsalEmail = "courier@demo.test";
// Only this email with this password verifies the account in mirsalAccount and counts as
// "verified" in visible.
constexpr const char* kMirsalPassword = "mirsal-pass";
// Mirsal sign-ins that stand for the courier's other answers.
constexpr const char* kMirsalDown = "down@demo.test";        // the courier cannot be reached (503)
// Either address answers before the password is looked at.
constexpr const char* kMirsalOffline = "offline@demo.test";  // answered, but as "unreachable"
// The Babel Express account the fake courier accepts, and the ones that stand for its other
// answers.
constexpr const char* kBabelUser = "babel@demo.test";
constexpr const char* kBabelPassword = "babel-pass";
constexpr const char* kBabelNoHook = "nohook@demo.test";  // accepted; status updates cannot be wired
// kBabelDown is the same address as kMirsalDown, so one sign-in makes both couriers answer 503.
constexpr const char* kBabelDown = "down@demo.test";

// A store's courier setup: account goes from "missing" to "verified" only through babelAccount,
// webhook and webhookError follow the username that was verified, and checks holds the times of
// recent account checks for the one-minute limit. Only passwordSet is kept, never the password.
struct BabelRow {
  std::string username;
  bool passwordSet = false;
  std::string pickupType = "address";
  std::string account = "missing";
  bool webhook = false;
  std::string webhookError;
  bool active = false;
  std::vector<SeededState::Clock::time_point> checks;
};

// One store's settings: record holds every key an answer may show, seeded fills it once with
// defaults, and the two secrets are kept beside it so visible can report only whether they are
// set.
struct StoreSettingsRow {
  bool seeded = false;
  Json record = Json::object();
  std::string mirsalPassword;  // write-only: never in an answer
  std::string whatsappToken;   // write-only too: the answer says only whether one is stored
  std::vector<SeededState::Clock::time_point> mirsalChecks;
  BabelRow babel;
};

// Settings of all stores, keyed by store id; one book is shared by every handler and by the state
// hooks set in registerSettingsRoutes.
struct SettingsBook {
  std::map<int, StoreSettingsRow> stores;
};
using SettingsBookPtr = std::shared_ptr<SettingsBook>;

// operator[] creates an empty row on first use; the defaults are written once, taking the store's
// name, currency, type and logo as they are at that moment, so later changes to the store do not
// reach the record (store_type is overridden on GET).
StoreSettingsRow& settingsRowOf(const SettingsBookPtr& book, const StoreRecord& store) {
  StoreSettingsRow& row = book->stores[store.id];
  if (row.seeded) return row;
  row.seeded = true;
  row.record = {{"store_name", store.name},
                {"store_description", "متجر للتجربة"},
                {"contact_phone", "0933000001"},
                {"phone_dial_code", "963"},
                {"currency", store.currency},
                {"store_type", store.storeType},
                {"fx_enabled", false},
                {"fx_pair", "SYP"},
                {"shipping_mode", "self"},
                {"shipping_zones", Json::array({{{"name", "دمشق"}, {"fee", 5000}, {"per_kg", 0}}})},
                {"tax_enabled", false},
                {"business_lat", 33.5138},
                {"business_lng", 36.2765},
                {"popup", {{"enabled", false}, {"title", ""}}},
                // The offline payment methods.
                {"cod_enabled", true},
                {"cod_deposit_enabled", false},
                {"cod_deposit_type", "percent"},
                {"sham_cash_enabled", true},
                {"sham_cash_account", "a1b2c3d4e5f6a7b8c9d0e1f2a3b4c5d6"},
                {"syriatel_cash_enabled", false},
                {"money_transfer_enabled", true},
                {"money_transfer_name", "سامر أحمد الخطيب"},
                {"money_transfer_phone", "0933000001"},
                {"money_transfer_companies", Json::array({"الهرم", "الفؤاد"})}};
  // The rest of what the settings form reads, at the values a new store starts with.
  const Json more = {{"seo_title", ""},
                     {"seo_description", ""},
                     {"google_site_verification", ""},
                     {"bing_site_verification", ""},
                     {"whatsapp_number", ""},
                     {"contact_email", "owner@demo.test"},
                     {"city", "دمشق"},
                     {"address_line1", "شارع بغداد"},
                     {"social_facebook", ""},
                     {"social_instagram", ""},
                     {"social_tiktok", ""},
                     {"social_youtube", ""},
                     {"social_twitter", ""},
                     {"social_snapchat", ""},
                     {"show_contact_phone", true},
                     {"show_contact_email", true},
                     {"whatsapp_ordering_enabled", true},
                     {"whatsapp_contact_enabled", true},
                     {"currency_catalog", Json::array({"SYP", "USD", "TRY", "EUR", "SAR", "AED"})},
                     {"currencies", Json::array({"USD"})},
                     {"fx_manual_rates", Json::object()},
                     {"fx_markup_percent", 0},
                     {"fx_preview", Json::array({{{"code", "USD"}, {"rate", 0.0000769}, {"source", "market"}}})},
                     {"fx_manual_rate", ""},
                     {"show_second_price", false},
                     {"country_pricing", {{"enabled", false}, {"rules", Json::array()}}},
                     {"tax_label", ""},
                     {"tax_rate", 0},
                     {"shipping_cost", 0},
                     {"free_shipping_enabled", false},
                     {"free_shipping_threshold", 0},
                     {"mirsal_enabled", false},
                     {"mirsal_email", ""},
                     {"return_days", 7},
                     {"order_email_notifications", false},
                     {"customer_accounts_enabled", false},
                     {"wallet_enabled", false},
                     {"checkout_show_email", false},
                     {"assistant_enabled", true},
                     {"assistant_greeting", ""},
                     {"assistant_promo", ""},
                     {"assistant_featured", Json::array()},
                     {"faq", Json::array()},
                     {"pickup_enabled", false},
                     {"store_logo_url", store.logoUrl},
                     {"store_favicon_url", ""}};
  // The second group is added key by key over the first, then the design keys over both, so on a
  // shared key the design value wins.
  for (auto it = more.begin(); it != more.end(); ++it) row.record[it.key()] = it.value();
  // Held in a local: iterating the items of a temporary reads it after its end.
  const Json design = seededDesignKeys();
  for (auto it = design.begin(); it != design.end(); ++it) row.record[it.key()] = it.value();
  return row;
}

// What an answer may show: the record without write-only secrets, with the "set" flags.
Json visible(const StoreSettingsRow& row) {
  // mirsal_password is removed in case a copy sits in the record; PUT keeps it out of the record,
  // and only mirsal_password_set tells whether one is stored.
  Json out = row.record;
  out.erase("mirsal_password");
  out["mirsal_password_set"] = !row.mirsalPassword.empty();
  // The courier's view of the setup, worked out from what is stored.
  auto text = [&](const char* key) { return out.contains(key) && out[key].is_string() ? out[key].get<std::string>() : ""; };
  // "missing" when no password is stored, "verified" only when the stored email and password are
  // the fake account's, otherwise "unverified".
  const std::string account = row.mirsalPassword.empty()                                            ? "missing"
                              : text("mirsal_email") == kMirsalEmail && row.mirsalPassword == kMirsalPassword ? "verified"
                                                                                                         : "unverified";
  // Pickup counts as complete only when the four text fields are non-empty strings and the village
  // id is a number; a village id sent as text leaves it false.
  const bool pickup = !text("mirsal_pickup_business").empty() && !text("mirsal_pickup_contact").empty() &&
                      !text("mirsal_pickup_phone").empty() && !text("mirsal_pickup_address").empty() &&
                      out.contains("mirsal_pickup_village_id") && out["mirsal_pickup_village_id"].is_number();
  // Both must hold: mirsal_enabled exactly true and shipping_mode "carrier"; ready then also needs
  // a verified account and a complete pickup.
  const bool carrier = out.value("mirsal_enabled", false) == true && text("shipping_mode") == "carrier";
  out["mirsal_setup"] = {{"account", account},
                         {"pickup", pickup},
                         {"carrier_mode", carrier},
                         {"ready", account == "verified" && pickup && carrier}};
  out.erase("whatsapp_api_token");
  out["whatsapp_api_token_set"] = !row.whatsappToken.empty();
  return out;
}

// store_type comes from the store record, so a value changed there shows even though the seeded
// settings hold the old one.
Response settingsGetSettings(SeededState&, const SettingsBookPtr& book, const Caller& who, const Request&) {
  Json data = visible(settingsRowOf(book, *who.store));
  data["store_type"] = who.store->storeType;  // the store's own, also when a test changed it
  return Response::json({{"data", data}});
}

// Present keys are stored, absent keys keep their values, null removes a value.
Response settingsPutSettings(SeededState&, const SettingsBookPtr& book, const Caller& who, const Request& req) {
  const Json body = req.json();
  // The tax range is checked before any key is written, so a request with tax_rate 150 is refused
  // whole and nothing in it is stored.
  if (!body.is_object()) return validationError("settings", "صيغة الإعدادات غير صحيحة.");
  StoreSettingsRow& row = settingsRowOf(book, *who.store);
  if (body.contains("tax_rate") && body["tax_rate"].is_number() &&
      (body["tax_rate"].get<double>() < 0 || body["tax_rate"].get<double>() > 100))
    return validationError("tax_rate", "نسبة الضريبة بين 0 و100.");
  for (auto it = body.begin(); it != body.end(); ++it) {
    const std::string& key = it.key();
    // These keys are reported by the server, not taken from the client; sending them has no
    // effect.
    if (key == "mirsal_password_set" || key == "whatsapp_api_token_set" || key == "store_type" || key == "tax_number")
      continue;  // read only
    if (key == "whatsapp_api_token") {  // a text replaces the stored token, null removes it
      if (it.value().is_null()) row.whatsappToken.clear();
      else if (it.value().is_string()) row.whatsappToken = it.value().get<std::string>();
      continue;
    }
    if (key == "mirsal_password") {
      // A non-string or empty mirsal_password is ignored, so PUT can set or replace the password
      // but cannot clear it.
      if (it.value().is_string() && !it.value().get<std::string>().empty()) row.mirsalPassword = it.value();
      continue;
    }
    // Any other key is stored as sent, new keys included; null removes the key, so it disappears
    // from later answers unless the design or seeded keys are reseeded, which they are not.
    if (it.value().is_null()) row.record.erase(key);
    else row.record[key] = it.value();
  }
  return Response::json({{"message", "تم حفظ الإعدادات."}, {"data", visible(row)}});
}

Response uploadImage(SeededState& st, const SettingsBookPtr& book, const Caller& who, const Request& req) {
  StoreSettingsRow& row = settingsRowOf(book, *who.store);
  // Served back as a picture by the catalogue's image route.
  const std::string url = st.origin() + "/images/settings-" + randomHex(6) + ".bmp";
  if (req.path.ends_with("/logo")) {
    if (req.method == "DELETE") row.record.erase("store_logo_url");
    else row.record["store_logo_url"] = url;
    // The logo is mirrored into the store record too, so code reading the store's logoUrl sees the
    // change; the favicon is kept only in the settings.
    who.store->logoUrl = req.method == "DELETE" ? std::string() : url;
    return Response::json({{"data", visible(row)}});
  }
  if (req.path.ends_with("/favicon")) {
    if (req.method == "DELETE") row.record.erase("store_favicon_url");
    else row.record["store_favicon_url"] = url;
    return Response::json({{"data", visible(row)}});
  }
  // Any other matched path (section-image) returns the new address without storing it anywhere.
  return Response::json({{"data", {{"url", url}}}});
}

// A new address for the store: one DNS label that no other store holds. The store keeps its
// data and sessions; from now on it answers under the new name only.
Response changeSubdomain(SeededState& st, const SettingsBookPtr&, const Caller& who, const Request& req) {
  const Json body = req.json();
  std::string wanted = trimmed(textField(body, "subdomain"));
  // Trimmed then lowercased, so " My-Shop " is checked as "my-shop".
  std::transform(wanted.begin(), wanted.end(), wanted.begin(), [](unsigned char c) { return std::tolower(c); });
  static const std::regex label("^[a-z0-9](?:[a-z0-9-]{0,61}[a-z0-9])?$");
  if (wanted.empty()) return validationError("subdomain", "اكتب الرابط الجديد.");
  // The pattern allows 1 to 63 characters that start and end with a letter or digit, and the size
  // check raises the minimum to 3: "ab" and "-abc" are both refused.
  if (wanted.size() < 3 || !std::regex_match(wanted, label))
    return validationError("subdomain", "الرابط يقبل حروفًا إنجليزية صغيرة وأرقامًا وشرطات فقط (3 أحرف على الأقل).");
  static const std::set<std::string> reserved = {"www", "api", "admin", "app", "mail", "dashboard"};
  if (reserved.count(wanted)) return validationError("subdomain", "هذا الرابط محجوز، اختر غيره.");
  // The store's current name is checked before the lookup, so it gets its own message instead of
  // "taken by another store".
  if (wanted == who.store->subdomain) return validationError("subdomain", "هذا هو رابط متجرك الحالي.");
  if (st.findStore(wanted)) return validationError("subdomain", "هذا الرابط مستخدم من متجر آخر.");
  // Only the stored subdomain changes; the answer's storefront_url is built from it by storeJson.
  who.store->subdomain = wanted;
  Json data = st.storeJson(*who.store);
  return Response::json({{"message", "تم تغيير الرابط."},
                         {"data", {{"subdomain", wanted}, {"storefront_url", data.value("storefront_url", "")}}}});
}

// The courier's account check: 422 for a wrong sign-in, 429 after three checks in a minute.
Response mirsalAccount(SeededState& st, const SettingsBookPtr& book, const Caller& who, const Request& req) {
  StoreSettingsRow& row = settingsRowOf(book, *who.store);
  const auto now = st.now();
  // A sliding window: times older than 60 seconds are dropped, and three left in the window refuse
  // the call. With checks at 0, 10 and 20 seconds a call at 30 is refused; at 61 the first has
  // aged out and a call goes through; at exactly 60 it has not.
  std::erase_if(row.mirsalChecks, [&](auto t) { return now - t > 60s; });
  if (row.mirsalChecks.size() >= 3) return tooSoon("Too many attempts", 60s);
  // The attempt is counted before the sign-in is checked, so wrong passwords and the special
  // addresses use up the limit too.
  row.mirsalChecks.push_back(now);
  const Json body = req.json();
  if (textField(body, "email") == kMirsalDown) return validationError("email", "خدمة مرسال لا تستجيب الآن.", 503);
  if (textField(body, "email") == kMirsalOffline)
    return Response::json({{"state", "unreachable"}, {"message", "مرسال لا يردّ الآن — حفظنا الحساب وسنفحصه لاحقًا."}});
  if (textField(body, "email") != kMirsalEmail || textField(body, "password") != kMirsalPassword)
    return validationError("password", "بيانات حساب مرسال غير صحيحة.");
  // A passing check stores the account, so visible reports the account as "verified" from then on.
  row.mirsalPassword = kMirsalPassword;
  row.record["mirsal_email"] = kMirsalEmail;
  return Response::json({{"state", "valid"}, {"message", "تم التحقق من حساب مرسال."}});
}

// ---------------------------------------------------------------- Babel Express

Json babelJson(const StoreSettingsRow& row) {
  // carrier_mode needs the courier active and the store's shipping_mode "carrier"; ready needs
  // that plus a verified account and a wired webhook.
  const BabelRow& b = row.babel;
  const bool carrier = row.record.value("shipping_mode", "") == "carrier";
  const bool verified = b.account == "verified";
  return {{"username", b.username},
          {"password_set", b.passwordSet},
          {"pickup_type", b.pickupType},
          {"apply_url", ""},
          {"setup",
           {{"account", b.account},
            {"webhook", b.webhook},
            {"webhook_error", b.webhookError},
            {"active", b.active},
            {"carrier_mode", b.active && carrier},
            {"ready", verified && b.active && carrier && b.webhook}}}};
}

// state is included only when given; saves and webhook answers leave it out.
Response babelAnswer(const StoreSettingsRow& row, const std::string& message, const std::string& state = "") {
  Json out = {{"message", message}, {"babel", babelJson(row)}};
  if (!state.empty()) out["state"] = state;
  return Response::json(out);
}

Response babelGet(SeededState&, const SettingsBookPtr& book, const Caller& who, const Request&) {
  return Response::json({{"babel", babelJson(settingsRowOf(book, *who.store))}});
}

// The account check: 422 for a wrong sign-in, 503 while the courier is down, 429 after three
// checks in a minute. An empty password checks the stored one.
Response babelAccount(SeededState& st, const SettingsBookPtr& book, const Caller& who, const Request& req) {
  StoreSettingsRow& row = settingsRowOf(book, *who.store);
  BabelRow& b = row.babel;
  const auto now = st.now();
  // The same 60-second, three-check window as mirsalAccount, counted before the sign-in is
  // checked.
  std::erase_if(b.checks, [&](auto t) { return now - t > 60s; });
  if (b.checks.size() >= 3) return tooSoon("Too many attempts", 60s);
  b.checks.push_back(now);
  const Json body = req.json();
  const std::string user = textField(body, "username");
  std::string password = textField(body, "password");
  // Only the flag is kept, so an empty password for the already verified username is replaced by
  // the fake password; an empty password for any other username stays empty and fails.
  if (password.empty() && b.passwordSet && user == b.username) password = kBabelPassword;
  if (user == kBabelDown) return validationError("username", "بابل لا تستجيب الآن.", 503);
  if ((user != kBabelUser && user != kBabelNoHook) || password != kBabelPassword) {
    return validationError("password", "اسم المستخدم أو كلمة السر غير صحيحة لدى بابل.");
  }
  b.username = user;
  b.passwordSet = true;
  b.account = "verified";
  // Both accepted usernames verify the account, but only kBabelUser wires the webhook; the other
  // gets a webhookError, which babelWebhook never clears.
  b.webhook = user == kBabelUser;
  b.webhookError = b.webhook ? "" : "رفضت بابل عنوان الإشعارات";
  return babelAnswer(row, b.webhook ? "تم التحقق من حسابك لدى بابل." : "تم التحقق، لكن التحديث الفوري لم يُربط.",
                     "valid");
}

Response babelUpdate(SeededState&, const SettingsBookPtr& book, const Caller& who, const Request& req) {
  StoreSettingsRow& row = settingsRowOf(book, *who.store);
  BabelRow& b = row.babel;
  const Json body = req.json();
  // Only "hub" and "address" are accepted; a pickup_type stored here stays stored even if the
  // enabled check below refuses the request.
  if (body.contains("pickup_type")) {
    const std::string type = textField(body, "pickup_type");
    if (type != "hub" && type != "address") return validationError("pickup_type", "طريقة تسليم غير معروفة.");
    b.pickupType = type;
  }
  if (body.contains("enabled")) {
    // Only a JSON true turns the courier on; any other value, including the text "true", turns it
    // off.
    const bool on = body["enabled"] == true;
    if (on && b.account != "verified") return validationError("enabled", "تحقّق من حسابك لدى بابل أولًا.");
    b.active = on;
    // Turning on switches the store to carrier shipping; turning off leaves shipping_mode as it
    // was.
    if (on) row.record["shipping_mode"] = "carrier";
  }
  return babelAnswer(row, "تم الحفظ.");
}

// A retry of the webhook wiring: it needs a verified account, always fails for kBabelNoHook and
// otherwise wires it and clears the error.
Response babelWebhook(SeededState&, const SettingsBookPtr& book, const Caller& who, const Request&) {
  StoreSettingsRow& row = settingsRowOf(book, *who.store);
  BabelRow& b = row.babel;
  if (b.account != "verified") return validationError("webhook", "تحقّق من حسابك لدى بابل أولًا.");
  if (b.username == kBabelNoHook) return validationError("webhook", "رفضت بابل عنوان الإشعارات مرة أخرى.");
  b.webhook = true;
  b.webhookError.clear();
  return babelAnswer(row, "رُبط التحديث الفوري.");
}

// A fixed list of areas, the same for every store and every call.
Response settingsShippingAreas(SeededState&, const SettingsBookPtr&, const Caller&, const Request&) {
  return Response::json(
      {{"data", Json::array({{{"region", "دمشق"},
                              {"areas", Json::array({{{"id", 1}, {"name", "المزة"}, {"city_id", 10}, {"region_id", 100}},
                                                     {{"id", 2}, {"name", "كفرسوسة"}, {"city_id", 10}, {"region_id", 100}}})}}})}});
}

}  // namespace

void registerSettingsRoutes(Server& server, const StatePtr& state) {
  auto book = std::make_shared<SettingsBook>();
  {
    // The hooks are set under the state's mutex, so code that reads readSettings or mergeSettings
    // under it sees them whole.
    std::lock_guard lk(state->mu);
    state->readSettings = [book](SeededState&, const StoreRecord& store) { return visible(settingsRowOf(book, store)); };
    // Unlike PUT, this merge writes every key as given: nulls are stored, not removed, and
    // read-only keys and secrets are not filtered.
    state->mergeSettings = [book](SeededState&, const StoreRecord& store, const Json& values) {
      StoreSettingsRow& row = settingsRowOf(book, store);
      for (auto it = values.begin(); it != values.end(); ++it) row.record[it.key()] = it.value();
    };
  }
  // Wraps each four-argument handler into the three-argument form onStore takes, capturing the
  // shared book.
  auto bind = [book](auto fn) {
    return [book, fn](SeededState& st, const Caller& who, const Request& req) { return fn(st, book, who, req); };
  };
  onStore(server, state, "GET", "/dashboard/settings", bind(settingsGetSettings));
  onStore(server, state, "PUT", "/dashboard/settings", bind(settingsPutSettings));
  // Any method on these three paths reaches uploadImage, which treats DELETE as removal and every
  // other method as an upload.
  onStore(server, state, "*", "/dashboard/settings/(logo|favicon|section-image)", bind(uploadImage));
  onStore(server, state, "POST", "/dashboard/settings/subdomain", bind(changeSubdomain));
  onStore(server, state, "POST", "/dashboard/shipping/mirsal/account", bind(mirsalAccount));
  onStore(server, state, "GET", "/dashboard/shipping/areas", bind(settingsShippingAreas));
  onStore(server, state, "GET", "/dashboard/shipping/babel", bind(babelGet));
  onStore(server, state, "PUT", "/dashboard/shipping/babel", bind(babelUpdate));
  onStore(server, state, "POST", "/dashboard/shipping/babel/account", bind(babelAccount));
  onStore(server, state, "POST", "/dashboard/shipping/babel/webhook", bind(babelWebhook));
  // The map tile routes are registered with the settings routes.
  registerTileRoutes(server);
}

}  // namespace fakestore
