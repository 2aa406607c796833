// Store API: the store settings record (merged key by key) and the courier checks.

#include "fakestore/seeded_state.h"

namespace fakestore {

namespace {

using namespace std::chrono_literals;

// The courier account the fake Mirsal accepts.
constexpr const char* kMirsalEmail = "courier@demo.test";
constexpr const char* kMirsalPassword = "mirsal-pass";

struct StoreSettingsRow {
  bool seeded = false;
  Json record = Json::object();
  std::string mirsalPassword;  // write-only: never in an answer
  std::vector<SeededState::Clock::time_point> mirsalChecks;
};

struct SettingsBook {
  std::map<int, StoreSettingsRow> stores;
};
using BookPtr = std::shared_ptr<SettingsBook>;

StoreSettingsRow& rowOf(const BookPtr& book, const StoreRecord& store) {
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
  return row;
}

// What an answer may show: the record without write-only secrets, with the "set" flags.
Json visible(const StoreSettingsRow& row) {
  Json out = row.record;
  out.erase("mirsal_password");
  out["mirsal_password_set"] = !row.mirsalPassword.empty();
  return out;
}

Response getSettings(SeededState&, const BookPtr& book, const Caller& who, const Request&) {
  return Response::json({{"data", visible(rowOf(book, *who.store))}});
}

// Present keys are stored, absent keys keep their values, null removes a value.
Response putSettings(SeededState&, const BookPtr& book, const Caller& who, const Request& req) {
  const Json body = req.json();
  if (!body.is_object()) return validationError("settings", "صيغة الإعدادات غير صحيحة.");
  StoreSettingsRow& row = rowOf(book, *who.store);
  if (body.contains("tax_rate") && body["tax_rate"].is_number() &&
      (body["tax_rate"].get<double>() < 0 || body["tax_rate"].get<double>() > 100))
    return validationError("tax_rate", "نسبة الضريبة بين 0 و100.");
  for (auto it = body.begin(); it != body.end(); ++it) {
    const std::string& key = it.key();
    if (key == "mirsal_password_set" || key == "store_type" || key == "tax_number") continue;  // read only
    if (key == "mirsal_password") {
      if (it.value().is_string() && !it.value().get<std::string>().empty()) row.mirsalPassword = it.value();
      continue;
    }
    if (it.value().is_null()) row.record.erase(key);
    else row.record[key] = it.value();
  }
  return Response::json({{"message", "تم حفظ الإعدادات."}, {"data", visible(row)}});
}

Response uploadImage(SeededState& st, const BookPtr& book, const Caller& who, const Request& req) {
  StoreSettingsRow& row = rowOf(book, *who.store);
  const std::string url = st.origin() + "/images/" + randomHex(6) + ".png";
  if (req.path.ends_with("/logo")) {
    if (req.method == "DELETE") row.record.erase("store_logo_url");
    else row.record["store_logo_url"] = url;
    return Response::json({{"data", visible(row)}});
  }
  if (req.path.ends_with("/favicon")) {
    if (req.method == "DELETE") row.record.erase("store_favicon_url");
    else row.record["store_favicon_url"] = url;
    return Response::json({{"data", visible(row)}});
  }
  return Response::json({{"data", {{"url", url}}}});
}

// The courier's account check: 422 for a wrong sign-in, 429 after three checks in a minute.
Response mirsalAccount(SeededState& st, const BookPtr& book, const Caller& who, const Request& req) {
  StoreSettingsRow& row = rowOf(book, *who.store);
  const auto now = st.now();
  std::erase_if(row.mirsalChecks, [&](auto t) { return now - t > 60s; });
  if (row.mirsalChecks.size() >= 3) return tooSoon("Too many attempts", 60s);
  row.mirsalChecks.push_back(now);
  const Json body = req.json();
  if (textField(body, "email") != kMirsalEmail || textField(body, "password") != kMirsalPassword)
    return validationError("password", "بيانات حساب مرسال غير صحيحة.");
  row.mirsalPassword = kMirsalPassword;
  row.record["mirsal_email"] = kMirsalEmail;
  return Response::json({{"state", "valid"}, {"message", "تم التحقق من حساب مرسال."}});
}

Response shippingAreas(SeededState&, const BookPtr&, const Caller&, const Request&) {
  return Response::json(
      {{"data", Json::array({{{"region", "دمشق"},
                              {"areas", Json::array({{{"id", 1}, {"name", "المزة"}, {"city_id", 10}, {"region_id", 100}},
                                                     {{"id", 2}, {"name", "كفرسوسة"}, {"city_id", 10}, {"region_id", 100}}})}}})}});
}

}  // namespace

void registerSettingsRoutes(Server& server, const StatePtr& state) {
  auto book = std::make_shared<SettingsBook>();
  auto bind = [book](auto fn) {
    return [book, fn](SeededState& st, const Caller& who, const Request& req) { return fn(st, book, who, req); };
  };
  onStore(server, state, "GET", "/dashboard/settings", bind(getSettings));
  onStore(server, state, "PUT", "/dashboard/settings", bind(putSettings));
  onStore(server, state, "*", "/dashboard/settings/(logo|favicon|section-image)", bind(uploadImage));
  onStore(server, state, "POST", "/dashboard/shipping/mirsal/account", bind(mirsalAccount));
  onStore(server, state, "GET", "/dashboard/shipping/areas", bind(shippingAreas));
}

}  // namespace fakestore
