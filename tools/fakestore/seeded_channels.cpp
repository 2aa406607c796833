// Store API: payment gateways, the custom domain and the team.

#include "fakestore/seeded_channels.h"

#include <algorithm>

namespace fakestore {

namespace {

// What the gateways keep of a store's link: the typed credentials (secrets in clear, never
// answered), and the account state.
struct GatewayAccount {
  // The typed credentials, keyed by the descriptor's field keys. Secrets are kept as typed and are
  // masked only on the way out, in channelsAccountJson.
  std::map<std::string, std::string> values;
  bool enabled = true;
  bool isTest = false;
  // Set when a link is refused and cleared by the next accepted link.
  std::optional<std::string> lastError;
};

// The store's own domain and how far its check has got. The verify branch of `domain` moves status
// between the four values listed beside it.
struct DomainRecord {
  std::string domain;
  std::string status;  // "pending_dns", "verified", "live", "failed"
  std::optional<std::string> error;
};

// Everything this file keeps for one store, filled on first use by channelsRowOf. `seeded` stops
// that filling from running a second time.
struct ChannelRow {
  bool seeded = false;
  std::map<std::string, GatewayAccount> gateways;
  std::optional<DomainRecord> domain;
  // Team accounts as ready-to-answer JSON rows with string ids. They are copied from the state's
  // members at seeding, then edited here only and never written back to the state.
  std::vector<Json> users;
};

// Per-store rows keyed by store id. One book is shared by every route registered below and lives
// as long as their handlers hold it.
struct ChannelBook {
  std::map<int, ChannelRow> stores;
};
using ChannelsBookPtr = std::shared_ptr<ChannelBook>;

// One credential field descriptor. The "placeholder" key is present only when a non-empty
// placeholder is given.
Json textField_(const std::string& key, const std::string& label, bool secret, const std::string& placeholder = {}) {
  Json f = {{"key", key}, {"label", label}, {"secret", secret}};
  if (!placeholder.empty()) f["placeholder"] = placeholder;
  return f;
}

// The gateways the service offers, in the order it lists them.
std::vector<Json> descriptors() {
  // The secret flag on each field decides two things: which values are masked in answers, and
  // which may be left empty when relinking.
  Json stripeFields = Json::array({textField_("publishable_key", "المفتاح العام (Publishable key)", false, "pk_live_…"),
                                   textField_("secret_key", "المفتاح السري (Secret key)", true, "sk_live_…")});
  Json paypalFields = Json::array({textField_("client_id", "Client ID", false),
                                   textField_("client_secret", "Client Secret", true),
                                   {{"key", "mode"}, {"label", "البيئة"}, {"secret", false},
                                    {"options", {{"live", "حقيقي"}, {"sandbox", "تجريبي (Sandbox)"}}}}});
  Json moyasarFields = Json::array({textField_("publishable_key", "المفتاح المنشور", false, "pk_…"),
                                    textField_("secret_key", "المفتاح السري", true, "sk_…")});
  Json payzoneFields = Json::array({textField_("merchant_id", "رقم التاجر", false), textField_("api_key", "مفتاح API", true)});
  // Built fresh on each call. This order is the order gatewaysList answers in.
  return {
      {{"key", "stripe"}, {"name", "Stripe"}, {"region", "عالمي"}, {"methods", "بطاقات · Apple Pay · Google Pay"},
       {"countries", "الإمارات، السعودية، أوروبا، أمريكا"}, {"currencies", Json::array({"USD", "EUR", "AED"})},
       {"steps", Json::array({"افتح حسابًا على Stripe وأكمل توثيق نشاطك.", "من Developers ← API keys انسخ المفتاحين.",
                              "الصقهما هنا واضغط «احفظ واختبر»."})},
       {"signup", "https://dashboard.stripe.com/register"}, {"fields", stripeFields}},
      {{"key", "paypal"}, {"name", "PayPal"}, {"region", "عالمي"}, {"methods", "حساب PayPal · بطاقات"},
       {"countries", "أغلب دول العالم"}, {"currencies", Json::array({"USD", "EUR"})},
       {"steps", Json::array({"افتح حساب أعمال على PayPal.", "من Developer Dashboard أنشئ تطبيقًا وانسخ Client ID و Secret."})},
       {"signup", "https://www.paypal.com/business"}, {"fields", paypalFields}},
      {{"key", "moyasar"}, {"name", "ميسّر"}, {"region", "السعودية"}, {"methods", "مدى · فيزا · Apple Pay"},
       {"countries", "السعودية"}, {"currencies", Json::array({"SAR"})},
       {"steps", Json::array({"سجّل في ميسّر بسجلّك التجاري.", "انسخ المفاتيح من الإعدادات ← مفاتيح API."})},
       {"signup", "https://moyasar.com"}, {"fields", moyasarFields}},
      {{"key", "payzone"}, {"name", "PayZone"}, {"region", "المغرب العربي"}, {"methods", "بطاقات محلية"},
       {"countries", "المغرب"}, {"currencies", Json::array({"MAD"})}, {"steps", Json::array({"تواصل مع PayZone لفتح حساب تاجر."})},
       {"signup", "https://payzone.ma"}, {"fields", payzoneFields}},
  };
}

// Searches by "key" in a straight line. The pointer points into the caller's vector, so that
// vector must outlive it.
const Json* descriptorOf(const std::vector<Json>& all, const std::string& key) {
  for (const Json& d : all)
    if (textField(d, "key") == key) return &d;
  return nullptr;
}

// A field is secret only when "secret" is a real boolean true. A missing or non-boolean flag reads
// as not secret.
bool isSecret(const Json& field) { return member(field, "secret").is_boolean() && member(field, "secret").get<bool>(); }

// A stored secret is only ever answered masked: its kind ("sk_") and enough of its end to tell
// two keys apart, never more than a quarter of its characters.
std::string masked(const std::string& secret) {
  const size_t kind = secret.find('_');
  // Worked numbers for a 28-character "sk_test_…" key: kind is 2, end is min(4, 7) = 4, and 2+1+4
  // = 7 ≤ 7, so the answer is "sk_••••" plus the last four characters. A 12-character "sk_…" key
  // gets end 3, and 6 > 3, so only the dots and the last three show. Under four characters nothing
  // of the end shows.
  const size_t end = std::min<size_t>(4, secret.size() / 4);
  const bool showKind = kind != std::string::npos && kind < 3 && kind + 1 + end <= secret.size() / 4;
  return (showKind ? secret.substr(0, kind + 1) : std::string()) + "••••" + secret.substr(secret.size() - end);
}

// Answers only the fields the descriptor lists, so a stored value under any other key is never
// shown. A field with no stored value is left out rather than set to null.
Json channelsAccountJson(const Json& descriptor, const GatewayAccount& a) {
  Json values = Json::object();
  for (const Json& f : member(descriptor, "fields")) {
    const std::string key = textField(f, "key");
    const auto it = a.values.find(key);
    if (it == a.values.end()) continue;
    values[key] = isSecret(f) ? masked(it->second) : it->second;
  }
  return {{"enabled", a.enabled}, {"is_test", a.isTest},
          {"last_error", a.lastError ? Json(*a.lastError) : Json(nullptr)}, {"values", values}};
}

// The first call for a store copies those of its members that still have a user record and links
// the demo gateway. Members added to the state later are not picked up, because the seeded flag is
// already set.
ChannelRow& channelsRowOf(SeededState& st, const ChannelsBookPtr& book, const Caller& who) {
  ChannelRow& r = book->stores[who.store->id];
  if (r.seeded) return r;
  r.seeded = true;
  for (const MemberRecord& m : st.members) {
    if (m.storeId != who.store->id) continue;
    const auto u = st.users.find(m.userId);
    if (u == st.users.end()) continue;
    r.users.push_back({{"id", std::to_string(m.userId)}, {"name", u->second.name}, {"email", u->second.email},
                       {"role", m.role}, {"is_active", true}});
  }
  // One gateway already linked in test mode, so the demo shows a masked secret.
  GatewayAccount stripe;
  stripe.values = {{"publishable_key", "pk_test_51Demo"}, {"secret_key", "sk_slbz_0aO06JoOblRCpobqI4wti5jx"}};
  stripe.isTest = true;
  r.gateways["stripe"] = stripe;
  return r;
}

// Every handler here checks this first, before the row is seeded. `who.member` must be non-null.
bool managesChannels(const Caller& who) { return who.member->role == "owner" || who.member->role == "admin"; }

// Returns the last path segment. A path ending in "/" gives an empty key, which matches no
// descriptor and so answers 404.
std::string keyAt(const Request& req) {
  const size_t slash = req.path.rfind('/');
  return slash == std::string::npos ? std::string() : req.path.substr(slash + 1);
}

Response gatewaysList(SeededState& st, const ChannelsBookPtr& book, const Caller& who, const Request&) {
  if (!managesChannels(who)) return forbidden();
  ChannelRow& r = channelsRowOf(st, book, who);
  Json list = Json::array();
  // `d` is a copy, so adding "account" leaves the descriptor list untouched. The account is null
  // for a gateway not linked yet.
  for (Json d : descriptors()) {
    const auto it = r.gateways.find(textField(d, "key"));
    d["account"] = it == r.gateways.end() ? Json(nullptr) : channelsAccountJson(d, it->second);
    list.push_back(std::move(d));
  }
  return Response::json({{"data", list}});
}

// Linking checks the credentials as a gateway would: a secret that starts with "sk_bad" is
// refused (and the refusal kept as the account's last error), one with "sk_test" links in
// test mode, and so does the sandbox of a gateway whose keys work in either. An empty secret
// keeps the stored one.
Response gatewayByKey(SeededState& st, const ChannelsBookPtr& book, const Caller& who, const Request& req) {
  if (!managesChannels(who)) return forbidden();
  ChannelRow& r = channelsRowOf(st, book, who);
  // Held in a local so the pointer returned by descriptorOf stays valid for the whole handler.
  const std::vector<Json> all = descriptors();
  const std::string key = keyAt(req);
  const Json* d = descriptorOf(all, key);
  if (!d) return validationError("key", "البوابة غير معروفة.", 404);
  const auto found = r.gateways.find(key);
  // DELETE and PATCH need an existing link. Any other method, which the "*" route lets through,
  // links or relinks.
  if (req.method == "DELETE") {
    if (found == r.gateways.end()) return validationError("key", "البوابة غير مربوطة.", 404);
    r.gateways.erase(found);
    return Response::json({{"message", "أُلغي الربط."}});
  }
  if (req.method == "PATCH") {
    if (found == r.gateways.end()) return validationError("key", "البوابة غير مربوطة.", 404);
    const Json body = req.json();  // the body is decoded into a temporary: keep it
    const Json& enabled = member(body, "enabled");
    if (!enabled.is_boolean()) return validationError("enabled", "قيمة التفعيل غير صحيحة.");
    found->second.enabled = enabled.get<bool>();
    return Response::json({{"data", channelsAccountJson(*d, found->second)}});
  }
  // The handler works on a copy, so a missing field leaves the stored account unchanged.
  const Json creds = member(req.json(), "credentials");
  if (!creds.is_object()) return validationError("credentials", "المفاتيح مطلوبة.");
  GatewayAccount next = found == r.gateways.end() ? GatewayAccount{} : found->second;
  for (const Json& f : member(*d, "fields")) {
    const std::string fk = textField(f, "key");
    const std::string value = trimmed(textField(creds, fk));
    // An empty non-secret field rejects the whole request before anything is saved. So does an
    // empty secret with nothing stored for it yet.
    if (value.empty()) {
      if (isSecret(f) && next.values.count(fk)) continue;  // kept
      return validationError(fk, "الحقل «" + textField(f, "label") + "» مطلوب.");
    }
    next.values[fk] = value;
  }
  bool refused = false, test = false;
  // Runs after merging, so a kept secret is judged too: relinking with an empty secret over a
  // stored "sk_bad…" one is refused again.
  for (const Json& f : member(*d, "fields")) {
    if (!isSecret(f)) continue;
    // Every secret field has a value by now, because the loop above either stored it or kept it,
    // so operator[] only reads here.
    const std::string v = next.values[textField(f, "key")];
    refused = refused || v.rfind("sk_bad", 0) == 0;
    test = test || v.rfind("sk_test", 0) == 0;
  }
  const auto mode = next.values.find("mode");
  // For example, PayPal with mode "sandbox" links as test even when its secret does not start with
  // "sk_test".
  test = test || (mode != next.values.end() && mode->second == "sandbox");
  next.isTest = test;
  if (refused) {
    next.lastError = "رفضت البوابة المفاتيح: المفتاح السري غير صالح.";
    // The refused attempt replaces the stored account, new values included, so the list shows its
    // last error.
    r.gateways[key] = next;
    return validationError("secret_key", "رفضت البوابة المفاتيح — تأكّد من نسخها كاملة.");
  }
  next.lastError.reset();
  // A first link starts enabled. A relink keeps whatever enabled flag PATCH last set.
  if (found == r.gateways.end()) next.enabled = true;
  r.gateways[key] = next;
  Json answer = {{"data", channelsAccountJson(*d, next)}};
  if (test) answer["message"] = "تم الربط بمفاتيح تجريبية — لن تُقبض مبالغ حقيقية.";
  return Response::json(answer);
}

// With no domain, the domain, status and error keys are all present and null and the record list
// is empty, so the client reads one shape either way. subdomain_url is present in both cases.
Json domainJson(const SeededState& st, const StoreRecord& store, const std::optional<DomainRecord>& d) {
  Json out = {{"subdomain_url", st.storefrontUrl(store)}};
  if (!d) {
    out["domain"] = nullptr;
    out["status"] = nullptr;
    out["error"] = nullptr;
    out["dns"] = {{"records", Json::array()}};
    return out;
  }
  out["domain"] = d->domain;
  out["status"] = d->status;
  out["error"] = d->error ? Json(*d->error) : Json(nullptr);
  // The same two fixed records for every domain.
  out["dns"] = {{"records", Json::array({{{"type", "A"}, {"name", "@"}, {"value", "203.0.113.10"}},
                                         {{"type", "CNAME"}, {"name", "www"}, {"value", "stores.kavrel.test"}}})}};
  return out;
}

bool plainDomain(const std::string& d) {
  if (d.empty() || d.find('.') == std::string::npos || d.front() == '.' || d.back() == '.') return false;
  return std::all_of(d.begin(), d.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
  });
}

// A domain whose name starts with "wait." never shows its records, one with "fail" in it
// fails the certificate; any other is verified at the first check and live at the next.
Response domain(SeededState& st, const ChannelsBookPtr& book, const Caller& who, const Request& req) {
  if (!managesChannels(who)) return forbidden();
  ChannelRow& r = channelsRowOf(st, book, who);
  // GET and DELETE are handled before the /verify test, so a GET on …/verify answers the domain
  // without checking it.
  if (req.method == "GET") return Response::json({{"data", domainJson(st, *who.store, r.domain)}});
  if (req.method == "DELETE") {
    r.domain.reset();
    return Response::json({{"message", "أُلغي ربط النطاق — متجرك على رابطه الأصلي."}, {"data", domainJson(st, *who.store, r.domain)}});
  }
  // Any other method on /verify runs one check step. For example, "shop.com" goes from pending_dns
  // to verified on the first call, then alternates between verified and live on later calls.
  if (req.path.ends_with("/verify")) {
    if (!r.domain) return validationError("domain", "لا يوجد نطاق مربوط.");
    DomainRecord& d = *r.domain;
    // Tested before "fail", so "wait.fail.com" stays pending.
    if (d.domain.rfind("wait.", 0) == 0) {
      d.status = "pending_dns";
      d.error = "لم نجد سجلّ A يشير إلى 203.0.113.10 بعد.";
    } else if (d.domain.find("fail") != std::string::npos) {
      d.status = "failed";
      d.error = "تعذّر إصدار شهادة الأمان: النطاق يمر عبر وسيط (CDN).";
    } else {
      d.status = d.status == "verified" ? "live" : "verified";
      d.error.reset();
    }
    return Response::json({{"data", domainJson(st, *who.store, r.domain)}});
  }
  // Any other call on the bare path saves the domain at pending_dns, replacing any earlier one
  // along with its status.
  const std::string name = textField(req.json(), "domain");
  if (!plainDomain(name)) return validationError("domain", "اكتب النطاق بلا https:// وبلا مسارات، مثل mystore.com.");
  r.domain = DomainRecord{name, "pending_dns", std::nullopt};
  return Response::json({{"message", "حُفظ النطاق — أضف السجلّات ثم اضغط «تحقّق الآن»."}, {"data", domainJson(st, *who.store, r.domain)}});
}

// Matches on the id's text form. The pointer points into r.users and goes stale once that vector
// changes.
Json* userById(ChannelRow& r, const std::string& id) {
  for (Json& u : r.users)
    if (textOf(u["id"]) == id) return &u;
  return nullptr;
}

// Any non-GET call creates an account. The password's length is checked, but it is not stored.
Response users(SeededState& st, const ChannelsBookPtr& book, const Caller& who, const Request& req) {
  if (!managesChannels(who)) return forbidden();
  ChannelRow& r = channelsRowOf(st, book, who);
  if (req.method == "GET") return Response::json({{"data", r.users}});
  const Json body = req.json();
  if (trimmed(textField(body, "name")).empty()) return validationError("name", "الاسم مطلوب.");
  if (textField(body, "email").find('@') == std::string::npos) return validationError("email", "البريد غير صالح.");
  if (textField(body, "password").size() < 6) return validationError("password", "كلمة السر قصيرة.");
  const std::string role = textField(body, "role");
  if (role != "cashier" && role != "staff" && role != "admin") return validationError("role", "الدور غير معروف.");
  for (const Json& u : r.users)
    if (textOf(u["email"]) == textField(body, "email")) return validationError("email", "البريد مستخدم من قبل.");
  r.users.push_back({{"id", std::to_string(st.newId())}, {"name", trimmed(textField(body, "name"))},
                     {"email", textField(body, "email")}, {"role", role}, {"is_active", true}});
  return Response::json({{"data", r.users.back()}}, 201);
}

Response userByIdRoute(SeededState& st, const ChannelsBookPtr& book, const Caller& who, const Request& req) {
  if (!managesChannels(who)) return forbidden();
  ChannelRow& r = channelsRowOf(st, book, who);
  // Strips a trailing "/password" or "/status" so the id is the segment before it. For example,
  // "…/users/42/status" gives "42".
  std::string path = req.path;
  for (const char* tail : {"/password", "/status"})
    if (path.ends_with(tail)) path.erase(path.size() - std::string(tail).size());
  const std::string id = path.substr(path.rfind('/') + 1);
  Json* u = userById(r, id);
  if (!u) return validationError("id", "المستخدم غير موجود.", 404);
  // Owner rows are refused for every method, deletion included.
  if (textField(*u, "role") == "owner") return Response::json({{"message", "لا يمكن تعديل حساب المالك."}}, 403);
  if (req.method == "DELETE") {
    std::erase_if(r.users, [&](const Json& row) { return textOf(row["id"]) == id; });
    return Response::json({{"message", "حُذف المستخدم."}});
  }
  // Tests req.path, not `path`, because `path` has already lost its tail.
  if (req.path.ends_with("/password")) {
    if (textField(req.json(), "password").size() < 6) return validationError("password", "كلمة السر قصيرة.");
    return Response::json({{"message", "تم تغيير كلمة السر."}});
  }
  (*u)["is_active"] = !((*u)["is_active"].is_boolean() && (*u)["is_active"].get<bool>());
  return Response::json({{"data", *u}});
}

}  // namespace

void registerChannelRoutes(Server& server, const StatePtr& state) {
  // One book per registration, captured by every handler below, so these routes share their rows
  // across requests.
  auto book = std::make_shared<ChannelBook>();
  // Turns a four-argument handler into the three-argument form onStore takes, by closing over the
  // book.
  auto bind = [book](auto fn) {
    return [book, fn](SeededState& st, const Caller& who, const Request& req) { return fn(st, book, who, req); };
  };
  onStore(server, state, "GET", "/dashboard/payment-gateways", bind(gatewaysList));
  onStore(server, state, "*", "/dashboard/payment-gateways/[^/]+", bind(gatewayByKey));
  onStore(server, state, "*", "/dashboard/settings/domain(/verify)?", bind(domain));
  onStore(server, state, "*", "/dashboard/users", bind(users));
  onStore(server, state, "*", "/dashboard/users/[^/]+(/password|/status)?", bind(userByIdRoute));
}

}  // namespace fakestore
