// Store API: discount coupons and staff accounts.

#include "fakestore/seeded_state.h"

namespace fakestore {

namespace {

// Coupons and staff rows of one store, kept as JSON. They are seeded with one coupon and one
// cashier the first time the store is touched.
struct TeamRow {
  bool seeded = false;
  std::vector<Json> coupons;
  std::vector<Json> users;  // staff accounts managed here (not sign-in accounts)
};

// Keyed by store id and owned by the handlers that registerTeamRoutes makes, not by SeededState.
// Those handlers run with the state mutex held, which is what serialises access to it.
struct TeamBook {
  std::map<int, TeamRow> stores;
};
using TeamBookPtr = std::shared_ptr<TeamBook>;

// operator[] creates an empty row for a new store; the `seeded` flag then makes seeding happen
// once. A store that deletes every coupon is therefore not reseeded. Ids are taken from
// st.newId(), so they never repeat other seeded ids.
TeamRow& teamRowOf(SeededState& st, const TeamBookPtr& book, int storeId) {
  TeamRow& r = book->stores[storeId];
  if (r.seeded) return r;
  r.seeded = true;
  r.coupons.push_back({{"id", st.newId()}, {"code", "WELCOME"}, {"type", "percentage"}, {"value", 10},
                       {"max_uses", nullptr}, {"used_count", 3}, {"is_active", true}, {"is_valid", true}});
  r.users.push_back({{"id", st.newId()}, {"name", "رنا الكاشير"}, {"email", "cashier@demo.test"}, {"role", "cashier"},
                     {"is_active", true}});
  return r;
}

// Returns the path segment at `index`, counting from the text before the first '/'. For
// "/api/v1/dashboard/coupons/1042/toggle": index 0 is "", 1 "api", 2 "v1", 3 "dashboard", 4
// "coupons" and 5 "1042". It returns "" when the path has too few slashes.
std::string teamIdAt(const Request& req, size_t index) {
  size_t start = 0;
  for (size_t i = 0; i < index; ++i) {
    start = req.path.find('/', start);
    if (start == std::string::npos) return {};
    ++start;
  }
  const size_t end = req.path.find('/', start);
  return req.path.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Matches on textOf of the stored id, so a numeric id 1042 is found by the path text "1042".
Json* teamById(std::vector<Json>& rows, const std::string& id) {
  for (Json& r : rows)
    if (textOf(r["id"]) == id) return &r;
  return nullptr;
}

// GET lists the coupons; any other method creates one. Checks run in order and the first failure
// is the answer. Duplicate codes are compared exactly, after trimming.
Response coupons(SeededState& st, const TeamBookPtr& book, const Caller& who, const Request& req) {
  TeamRow& r = teamRowOf(st, book, who.store->id);
  if (req.method == "GET") return Response::json({{"data", r.coupons}});
  const Json body = req.json();
  const std::string code = trimmed(textField(body, "code"));
  if (code.empty()) return validationError("code", "رمز الكوبون مطلوب.");
  for (const Json& c : r.coupons)
    if (textOf(c["code"]) == code) return validationError("code", "هذا الرمز مستخدم من قبل.");
  const std::string type = textField(body, "type");
  if (type != "percentage" && type != "fixed") return validationError("type", "نوع الخصم غير معروف.");
  // The server takes "is_active" as the integer 1 or 0.
  const Json& active = member(body, "is_active");
  // Any integer passes this check; only 1 later counts as active, so 0 or 2 store an inactive
  // coupon.
  if (!active.is_number_integer()) return validationError("is_active", "قيمة التفعيل غير صحيحة.");
  // The value is a positive number; a percentage is at most 100.
  const Json& value = member(body, "value");
  // 0 and negatives are rejected. A percentage may be exactly 100 but not 100.5; a fixed amount
  // has no upper bound.
  if (!value.is_number() || value.get<double>() <= 0) return validationError("value", "قيمة الخصم غير صحيحة.");
  if (type == "percentage" && value.get<double>() > 100) return validationError("value", "النسبة لا تتجاوز 100.");
  const Json& minimum = member(body, "min_order_amount");
  // Absent or null means no minimum; a present 0 is rejected.
  if (!minimum.is_null() && (!minimum.is_number() || minimum.get<double>() <= 0))
    return validationError("min_order_amount", "الحد الأدنى غير صحيح.");
  const Json& uses = member(body, "max_uses");
  if (!uses.is_null() && (!uses.is_number_integer() || uses.get<int64_t>() <= 0))
    return validationError("max_uses", "حد الاستخدام غير صحيح.");
  const std::string expires = textField(body, "expires_at");
  // Only the YYYY-MM-DD shape is checked: ten characters with dashes at positions 4 and 7. The
  // digits themselves are not checked.
  if (!expires.empty() && (expires.size() != 10 || expires[4] != '-' || expires[7] != '-'))
    return validationError("expires_at", "تاريخ الانتهاء غير صحيح.");
  // At creation is_valid simply mirrors is_active, and used_count starts at 0.
  const Json coupon = {{"id", st.newId()}, {"code", code}, {"type", type}, {"value", value},
                       {"min_order_amount", minimum}, {"max_uses", uses}, {"used_count", 0},
                       {"expires_at", expires.empty() ? Json(nullptr) : Json(expires)},
                       {"is_active", active.get<int64_t>() == 1}, {"is_valid", active.get<int64_t>() == 1}};
  r.coupons.push_back(coupon);
  return Response::json({{"data", coupon}}, 201);
}

// DELETE removes the coupon. Any other method, with or without "/toggle", flips the switch. An
// unknown id gets a 404 in the validation-error shape.
Response couponById(SeededState& st, const TeamBookPtr& book, const Caller& who, const Request& req) {
  TeamRow& r = teamRowOf(st, book, who.store->id);
  const std::string id = teamIdAt(req, 5);
  Json* c = teamById(r.coupons, id);
  if (!c) return validationError("id", "الكوبون غير موجود.", 404);
  if (req.method == "DELETE") {
    std::erase_if(r.coupons, [&](const Json& row) { return textOf(row["id"]) == id; });
    return Response::json({{"message", "حُذف الكوبون."}});
  }
  // Switching touches only the switch: a coupon past its date or its uses stays invalid.
  (*c)["is_active"] = !(*c)["is_active"].get<bool>();
  // A null max_uses never counts as used up. With used_count 3 and max_uses 3 the coupon stays
  // invalid even when switched on.
  const bool usedUp = (*c)["max_uses"].is_number() && (*c)["used_count"].get<int64_t>() >= (*c)["max_uses"].get<int64_t>();
  (*c)["is_valid"] = (*c)["is_active"].get<bool>() && !usedUp;
  return Response::json({{"data", *c}});
}

// GET lists the staff rows; any other method adds one. The password is only length-checked (in
// bytes) and is never stored. A duplicate email is an exact text match.
Response teamUsers(SeededState& st, const TeamBookPtr& book, const Caller& who, const Request& req) {
  TeamRow& r = teamRowOf(st, book, who.store->id);
  if (req.method == "GET") return Response::json({{"data", r.users}});
  const Json body = req.json();
  if (trimmed(textField(body, "name")).empty()) return validationError("name", "الاسم مطلوب.");
  if (textField(body, "password").size() < 6) return validationError("password", "كلمة السر قصيرة.");
  const std::string role = textField(body, "role");
  if (role != "cashier" && role != "staff" && role != "admin") return validationError("role", "الدور غير معروف.");
  for (const Json& u : r.users)
    if (textOf(u["email"]) == textField(body, "email")) return validationError("email", "البريد مستخدم من قبل.");
  r.users.push_back({{"id", st.newId()}, {"name", trimmed(textField(body, "name"))}, {"email", textField(body, "email")},
                     {"role", role}, {"is_active", true}});
  return Response::json({{"data", r.users.back()}}, 201);
}

// DELETE removes the row. "/password" only validates the length and changes nothing. "/status", or
// any other non-DELETE call, flips is_active.
Response teamUserById(SeededState& st, const TeamBookPtr& book, const Caller& who, const Request& req) {
  TeamRow& r = teamRowOf(st, book, who.store->id);
  const std::string id = teamIdAt(req, 5);
  Json* u = teamById(r.users, id);
  if (!u) return validationError("id", "المستخدم غير موجود.", 404);
  if (req.method == "DELETE") {
    std::erase_if(r.users, [&](const Json& row) { return textOf(row["id"]) == id; });
    return Response::json({{"message", "حُذف المستخدم."}});
  }
  if (req.path.ends_with("/password")) {
    if (textField(req.json(), "password").size() < 6) return validationError("password", "كلمة السر قصيرة.");
    return Response::json({{"message", "تم تغيير كلمة السر."}});
  }
  (*u)["is_active"] = !(*u)["is_active"].get<bool>();
  return Response::json({{"data", *u}});
}

}  // namespace

// One book per registration, shared by all four routes. `bind` adapts each four-argument function
// to the StoreHandler signature by capturing the book. The "*" method hands every verb to the
// handlers, which branch on req.method themselves.
void registerTeamRoutes(Server& server, const StatePtr& state) {
  auto book = std::make_shared<TeamBook>();
  auto bind = [book](auto fn) {
    return [book, fn](SeededState& st, const Caller& who, const Request& req) { return fn(st, book, who, req); };
  };
  onStore(server, state, "*", "/dashboard/coupons", bind(coupons));
  onStore(server, state, "*", "/dashboard/coupons/[^/]+(/toggle)?", bind(couponById));
  onStore(server, state, "*", "/dashboard/users", bind(teamUsers));
  onStore(server, state, "*", "/dashboard/users/[^/]+(/password|/status)?", bind(teamUserById));
}

}  // namespace fakestore
