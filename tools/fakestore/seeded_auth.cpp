// Central API: sign-in, registration, one-time codes and password reset.

#include "fakestore/seeded_state.h"

#include <regex>

namespace fakestore {

namespace {

using namespace std::chrono_literals;

// Builds the key that a code is stored and looked up under: the purpose, the channel and the
// destination's identifierKey, joined by bars. A reset code uses an empty channel, for example
// "reset||" followed by the identifier's key, so the same key is found whichever way the user
// later writes the identifier.
std::string codeKey(std::string_view purpose, std::string_view channel, std::string_view destination) {
  return std::string(purpose) + "|" + std::string(channel) + "|" + identifierKey(destination);
}

bool looksLikeEmail(std::string_view text) {
  static const std::regex kEmail(R"([^@\s]+@[^@\s]+\.[^@\s]+)");
  return std::regex_match(text.begin(), text.end(), kEmail);
}

// Judged on the identifierKey form: no @, all ASCII digits, 8 to 12 characters long. Nine digits
// pass; seven digits or any letter fail.
bool looksLikePhone(std::string_view text) {
  const std::string key = identifierKey(text);
  return key.find('@') == std::string::npos && key.size() >= 8 && key.size() <= 12 &&
         key.find_first_not_of("0123456789") == std::string::npos;
}

// Rounds up, so 1.2 seconds left is reported as 2. The wait is then never shown as 0 while the
// refusal still holds.
std::chrono::seconds remaining(SeededState::Clock::time_point until, SeededState::Clock::time_point now) {
  return std::chrono::ceil<std::chrono::seconds>(until - now);
}

// A cooldown answer while the last code to this key is younger than the cooldown.
std::optional<Response> refuseTooSoon(SeededState& st, const std::string& key) {
  // The cooldown runs from sentAt of whatever code is stored under the key. That includes the
  // blank entry passwordForgot stores for an unknown account.
  const auto it = st.codes.find(key);
  if (it == st.codes.end()) return std::nullopt;
  const auto until = it->second.sentAt + st.codeCooldown;
  if (until <= st.now()) return std::nullopt;
  const auto wait = remaining(until, st.now());
  return tooSoon("أرسلنا رمزًا قبل قليل — اطلب رمزًا جديدًا بعد " + std::to_string(wait.count()) + " ثانية.", wait);
}

// Replaces any earlier entry under the key. A new code voids the old one, resets failedAttempts to
// 0 and starts a fresh lifetime from now.
void issueCode(SeededState& st, const std::string& key, std::string code) {
  const auto now = st.now();
  st.codes[key] = {std::move(code), now, now + st.codeLifetime, 0};
}

// Checks a typed code against the one sent; a used, expired or over-tried code is gone.
std::optional<Response> refuseCode(SeededState& st, const std::string& key, const std::string& typed) {
  static const std::string kWrong = "الرمز غير صحيح أو انتهت صلاحيته.";
  // An empty stored code is a reset entry for an account that does not exist. It gets the same
  // answer as a missing or expired one, so no typed code can match it.
  const auto it = st.codes.find(key);
  if (it == st.codes.end() || it->second.code.empty() || it->second.expiresAt <= st.now())
    return validationError("code", kWrong);
  if (asciiDigits(trimmed(typed)) != it->second.code) {
    // Each wrong guess counts against this code only. With maxCodeAttempts at 5, the fifth wrong
    // guess erases the entry, and even the right code fails after that until a new one is sent.
    if (++it->second.failedAttempts >= st.maxCodeAttempts) {
      st.codes.erase(it);
      return validationError("code", "محاولات كثيرة — اطلب رمزًا جديدًا.");
    }
    return validationError("code", kWrong);
  }
  // A correct code is erased at once, so it can pass only one check.
  st.codes.erase(it);
  return std::nullopt;
}

Response login(SeededState& st, const Request& req) {
  const Json body = req.json();
  const std::string identifier = trimmed(textField(body, "identifier"));
  const std::string password = textField(body, "password");
  if (identifier.empty()) return validationError("identifier", "اكتب بريدك الإلكتروني أو رقم جوالك.");
  if (password.empty()) return validationError("password", "اكتب كلمة السر.");

  const std::string key = identifierKey(identifier);
  // operator[] creates an empty record on first use. Failures are keyed by identifierKey, so
  // different spellings of one identifier share a counter.
  auto& failures = st.loginFailures[key];
  // The window is 15 minutes from the first failure, not the last. Once it has passed, the count
  // starts again from zero.
  if (failures.count > 0 && failures.since + 15min <= st.now()) failures = {};
  if (failures.count >= st.maxLoginFailures) {
    return tooSoon("محاولات دخول كثيرة — انتظر قليلًا ثم حاول مجددًا.", remaining(failures.since + 15min, st.now()));
  }

  UserRecord* user = st.findUser(identifier);
  // An unknown account and a wrong password get the same answer and both count as failures.
  if (!user || !st.passwordMatches(*user, password)) {
    // Only the first failure of a window sets its start time.
    if (failures.count++ == 0) failures.since = st.now();
    return validationError("identifier", "البريد أو كلمة السر غير صحيحة.");
  }

  const std::vector<MemberRecord*> places = st.membershipsOf(user->id);
  // With a subdomain header, the account must be a member of that store. Without one, the
  // account's memberships decide: none is refused, several get a 409 listing the stores so the
  // client can retry with the header, and exactly one is used.
  const std::string tenant = trimmed(req.header("X-Tenant-Subdomain"));
  MemberRecord* chosen = nullptr;
  if (!tenant.empty()) {
    for (MemberRecord* m : places) {
      if (st.stores.at(m->storeId).subdomain == tenant) chosen = m;
    }
    if (!chosen) return validationError("identifier", "هذا الحساب لا يملك صلاحية الدخول إلى هذا المتجر.");
  } else if (places.empty()) {
    return validationError("identifier", "لا يوجد متجر مرتبط بهذا الحساب.");
  } else if (places.size() > 1) {
    Json stores = Json::array();
    for (MemberRecord* m : places) {
      const StoreRecord& s = st.stores.at(m->storeId);
      stores.push_back({{"subdomain", s.subdomain},
                        {"name", s.name},
                        {"logo_url", s.logoUrl.empty() ? Json(nullptr) : Json(s.logoUrl)}});
    }
    return Response::json(
        {{"choose_store", true}, {"message", "هذا الحساب مرتبط بأكثر من متجر — اختر المتجر."}, {"stores", stores}},
        409);
  } else {
    chosen = places.front();
  }

  // Failures are cleared only once the store has been resolved. An account refused for its store
  // still keeps its failure count.
  st.loginFailures.erase(key);
  const StoreRecord& store = st.stores.at(chosen->storeId);
  return Response::json({{"token", st.issueToken(user->id, store.id)},
                         {"token_type", "Bearer"},
                         {"user", st.userJson(*user, *chosen)},
                         {"store", st.storeJson(store)}});
}

Response otpSend(SeededState& st, const Request& req) {
  const Json body = req.json();
  const std::string channel = textField(body, "channel");
  const std::string destination = trimmed(textField(body, "destination"));
  const std::string purpose = textField(body, "purpose");
  // Only registration codes are sent here. Reset codes go through passwordForgot.
  if (channel != "email" && channel != "whatsapp") return validationError("channel", "طريقة الإرسال غير معروفة.");
  if (purpose != "register") return validationError("purpose", "الغرض من الرمز غير معروف.");
  const bool email = channel == "email";
  if (email ? !looksLikeEmail(destination) : !looksLikePhone(destination))
    return validationError("destination", email ? "البريد الإلكتروني غير صالح." : "رقم الجوال غير صالح.");
  // A destination that already has an account is refused before any code is stored. The cooldown
  // is then not started for it.
  if (st.findUser(destination)) {
    return validationError("destination", email ? "هذا البريد مسجّل لدينا — سجّل الدخول بدلًا من ذلك."
                                                : "هذا الرقم مسجّل لدينا — سجّل الدخول بدلًا من ذلك.");
  }
  const std::string key = codeKey(purpose, channel, destination);
  if (auto refusal = refuseTooSoon(st, key)) return *refusal;
  const std::string code = randomCode();
  issueCode(st, key, code);
  st.deliver(channel, destination, code);
  return Response::json({{"message", "أرسلنا رمز التحقق."}, {"expires_in", st.codeLifetime.count()}});
}

Response otpVerify(SeededState& st, const Request& req) {
  const Json body = req.json();
  const std::string channel = textField(body, "channel");
  const std::string destination = trimmed(textField(body, "destination"));
  const std::string purpose = textField(body, "purpose");
  const std::string key = codeKey(purpose, channel, destination);
  // Channel and purpose are not checked here. A request that differs from the one that sent the
  // code builds a different key and finds no code.
  if (auto refusal = refuseCode(st, key, textField(body, "code"))) return *refusal;
  const std::string token = randomHex(20);
  // The verification token records the code key it proved and lasts an hour. registerStore
  // rebuilds that key from the owner's email or phone, so the token only proves that exact
  // destination.
  st.verifications[token] = {key, st.now() + 1h};
  return Response::json({{"message", "تم التأكيد."}, {"token", token}});
}

// A verification token proves the destination it was issued for, once.
bool consumeVerification(SeededState& st, const std::string& token, const std::string& key) {
  const auto it = st.verifications.find(token);
  // Expired or mismatched tokens stay in the map. Only a successful check removes one, so each
  // token can be used once.
  if (token.empty() || it == st.verifications.end() || it->second.subject != key || it->second.expiresAt <= st.now())
    return false;
  st.verifications.erase(it);
  return true;
}

Response registerStore(SeededState& st, const Request& req) {
  // One letter or digit, 1 to 28 letters, digits or hyphens, then one letter or digit: 3 to 30
  // characters in all. "abc" passes; "ab" and "-ab" fail.
  static const std::regex kSubdomain("[a-z0-9](?:[a-z0-9-]{1,28})[a-z0-9]");
  static const std::set<std::string> kReserved = {"www", "api", "app", "admin", "mail", "dashboard", "central"};
  const Json body = req.json();
  auto text = [&](const char* key) { return trimmed(textField(body, key)); };
  const std::string storeName = text("store_name"), ownerName = text("owner_name");
  const std::string email = text("owner_email"), phone = text("owner_phone");
  const std::string password = textField(body, "owner_password");
  const std::string subdomain = text("subdomain");
  const std::string storeType = body.contains("store_type") ? text("store_type") : std::string("retail");

  Json errors = Json::object();
  // Only the first message for a field is kept. The checks are ordered so that the most basic
  // complaint wins, for example a malformed email before an already-registered one.
  auto fail = [&](const char* field, const std::string& message) {
    if (!errors.contains(field)) errors[field] = Json::array({message});
  };
  if (storeName.empty()) fail("store_name", "اكتب اسم المتجر.");
  if (!subdomain.empty()) {
    if (!std::regex_match(subdomain, kSubdomain))
      fail("subdomain", "العنوان من 3 إلى 30 حرفًا لاتينيًا صغيرًا أو رقمًا أو شرطة.");
    else if (kReserved.count(subdomain) || st.findStore(subdomain))
      fail("subdomain", "هذا العنوان محجوز — اختر عنوانًا آخر.");
  }
  if (ownerName.empty()) fail("owner_name", "اكتب اسمك.");
  if (email.empty() && phone.empty()) fail("owner_email", "اكتب بريدك الإلكتروني أو رقم جوالك.");
  if (!email.empty() && !looksLikeEmail(email)) fail("owner_email", "البريد الإلكتروني غير صالح.");
  if (!email.empty() && st.findUser(email)) fail("owner_email", "هذا البريد مسجّل لدينا — سجّل الدخول بدلًا من ذلك.");
  if (!phone.empty() && !looksLikePhone(phone)) fail("owner_phone", "رقم الجوال غير صالح.");
  if (!phone.empty() && st.findUser(phone)) fail("owner_phone", "هذا الرقم مسجّل لدينا — سجّل الدخول بدلًا من ذلك.");
  // This double cannot check a Google identity, so it accepts none rather than trusting one.
  if (!text("google_id_token").empty()) fail("google_id_token", "التسجيل بحساب Google غير متاح هنا.");
  if (password.size() < 8) fail("owner_password", "كلمة السر 8 أحرف على الأقل.");
  if (storeType != "retail" && storeType != "digital" && storeType != "game_topup")
    fail("store_type", "نوع المتجر غير معروف.");
  if (member(body, "accept_terms") != Json(true)) fail("accept_terms", "يجب الموافقة على شروط الاستخدام.");
  // Every field error is returned before any verification token is consumed. A form that fails
  // validation can be resent with the same tokens.
  if (!errors.empty()) return validationErrors(errors);

  // Both tokens are checked and consumed when both destinations are given. Either one being proven
  // is enough to go on.
  const bool emailProven =
      !email.empty() && consumeVerification(st, text("email_verification_token"), codeKey("register", "email", email));
  const bool phoneProven = !phone.empty() && consumeVerification(st, text("phone_verification_token"),
                                                                 codeKey("register", "whatsapp", phone));
  if (!emailProven && !phoneProven)
    return validationError("verification", "أكّد بريدك أو رقم جوالك قبل إنشاء المتجر.");

  const int storeId = st.newId();
  StoreRecord& store = st.stores[storeId];
  store.id = storeId;
  store.name = storeName;
  // A store with no chosen subdomain gets one from its id, for example "store42".
  store.subdomain = subdomain.empty() ? "store" + std::to_string(storeId) : subdomain;
  store.storeType = storeType;
  store.accountKind = text("account_kind") == "pos" ? "pos" : "store";
  store.published = false;
  if (store.accountKind == "pos") store.addonsOn.insert("pos");

  UserRecord& user = st.addUser(ownerName, email, phone, password);
  // userJson below reads st.members.back(), which must be the owner membership pushed here.
  st.members.push_back({user.id, storeId, "owner", std::nullopt, {}});
  return Response::json({{"message", "أهلًا بك! متجرك جاهز."},
                         {"token", st.issueToken(user.id, storeId)},
                         {"token_type", "Bearer"},
                         {"user", st.userJson(user, st.members.back())},
                         {"store", st.storeJson(store)}},
                        201);
}

Response passwordForgot(SeededState& st, const Request& req) {
  const std::string identifier = trimmed(textField(req.json(), "identifier"));
  if (identifier.empty()) return validationError("identifier", "اكتب بريدك الإلكتروني أو رقم جوالك.");
  // The same key shape as passwordVerify and passwordReset use, with an empty channel.
  const std::string key = codeKey("reset", "", identifier);
  if (auto refusal = refuseTooSoon(st, key)) return *refusal;
  // The channel is chosen only by whether the identifier contains an @. The code goes to the
  // account's stored email or phone for that channel.
  const std::string channel = identifier.find('@') != std::string::npos ? "email" : "whatsapp";
  // The answer is the same whether the account exists, so it cannot be used to find accounts.
  if (UserRecord* user = st.findUser(identifier)) {
    const std::string code = randomCode();
    issueCode(st, key, code);
    st.deliver(channel, channel == "email" ? user->email : user->phone, code);
  } else {
    // Storing a blank code starts the same cooldown as a real one. A repeat request for an unknown
    // account is refused exactly like one for a known account.
    issueCode(st, key, {});
  }
  return Response::json({{"message", "إن كان الحساب مسجّلًا لدينا فقد أرسلنا إليه رمزًا."},
                         {"channel", channel},
                         {"expires_in", st.codeLifetime.count()}});
}

Response passwordVerify(SeededState& st, const Request& req) {
  const Json body = req.json();
  const std::string identifier = trimmed(textField(body, "identifier"));
  if (auto refusal = refuseCode(st, codeKey("reset", "", identifier), textField(body, "code")))
    return *refusal;
  UserRecord* user = st.findUser(identifier);
  // A code can only have matched if it was issued for an existing account. This covers an account
  // that vanished between the two steps.
  if (!user) return validationError("code", "الرمز غير صحيح أو انتهت صلاحيته.");
  const std::string token = randomHex(20);
  // The reset token is tied to the user id, not the identifier, and lasts 15 minutes.
  st.resetTokens[token] = {std::to_string(user->id), st.now() + 15min};
  return Response::json({{"token", token}});
}

Response passwordReset(SeededState& st, const Request& req) {
  const Json body = req.json();
  const std::string identifier = trimmed(textField(body, "identifier"));
  const std::string token = textField(body, "token");
  const std::string password = textField(body, "password");
  UserRecord* user = st.findUser(identifier);
  const auto it = st.resetTokens.find(token);
  // The token must belong to the account the identifier names now, and must not have expired.
  if (!user || it == st.resetTokens.end() || it->second.subject != std::to_string(user->id) ||
      it->second.expiresAt <= st.now())
    return validationError("token", "انتهت صلاحية طلب الاستعادة — ابدأ من جديد.");
  // The length is checked before the token is erased. A too-short password can be retried with the
  // same token.
  if (password.size() < 8) return validationError("password", "كلمة السر 8 أحرف على الأقل.");
  st.resetTokens.erase(it);
  st.setPassword(*user, password);
  // A new password ends every session that the old one opened.
  const int userId = user->id;
  // The predicate receives the user id and a second int that it ignores.
  st.revokeSessions([userId](int u, int) { return u == userId; });
  // A user locked out by failed logins can sign in with the new password straight away.
  st.loginFailures.erase(identifierKey(identifier));
  return Response::json({{"message", "تم تغيير كلمة السر."}});
}

}  // namespace

void registerAuthRoutes(Server& server, const StatePtr& state) {
  onCentral(server, state, "POST", "/auth/login", login);
  onCentral(server, state, "POST", "/auth/register", registerStore);
  onCentral(server, state, "POST", "/auth/otp/send", otpSend);
  onCentral(server, state, "POST", "/auth/otp/verify", otpVerify);
  onCentral(server, state, "POST", "/auth/password/forgot", passwordForgot);
  onCentral(server, state, "POST", "/auth/password/verify", passwordVerify);
  onCentral(server, state, "POST", "/auth/password/reset", passwordReset);
}

}  // namespace fakestore
