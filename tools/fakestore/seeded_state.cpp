/*
 * Holds the in-memory store's shared helpers and the SeededState methods for users, stores,
 * memberships, sessions and uploaded pictures, plus the two wrappers every route is registered
 * through. onCentral and onStore hold the state mutex for the whole handler, and onStore first
 * resolves the bearer token to a Caller. After the handler returns, the queued code deliveries are
 * handed to the sink with the mutex released. Passwords are kept as salted SHA-256 digests, and
 * tokens, salts and codes all come from OpenSSL's RAND_bytes.
 */
#include "fakestore/seeded_state.h"

#include "fakestore/http_wire.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <stdexcept>

namespace fakestore {

namespace {

// Throws when OpenSSL's generator fails rather than returning weaker bytes, so callers such as
// issueToken and setPassword see the exception.
std::string randomBytes(size_t n) {
  std::string out(n, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(n)) != 1)
    throw std::runtime_error("no random bytes");
  return out;
}

// Computes one SHA-256 over the salt followed by the password and returns the raw 32-byte digest,
// not hex. The context is freed before any throw.
std::string sha256(std::string_view salt, std::string_view password) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  const bool ok = ctx && EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) == 1 &&
                  EVP_DigestUpdate(ctx, salt.data(), salt.size()) == 1 &&
                  EVP_DigestUpdate(ctx, password.data(), password.size()) == 1 &&
                  EVP_DigestFinal_ex(ctx, digest, &len) == 1;
  EVP_MD_CTX_free(ctx);
  if (!ok) throw std::runtime_error("sha256 failed");
  return std::string(reinterpret_cast<const char*>(digest), len);
}

// Must be called with lk holding st.mu, and it returns with the lock released. The swap empties
// the outbox so each delivery goes out once, and copying the sink keeps this batch unaffected by a
// later change to codeSink.
void withOutbox(SeededState& st, std::unique_lock<std::mutex>& lk) {
  // The sink may be slow or call back into the store: deliver without the lock.
  std::vector<Delivery> out;
  out.swap(st.outbox);
  auto sink = st.codeSink;
  lk.unlock();
  if (sink) {
    for (const auto& d : out) sink(d);
  }
}

}  // namespace

// ---- helpers ----

std::string trimmed(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return std::string(text);
}

// Formats whole seconds in UTC with a trailing Z; any fractional second is dropped by to_time_t.
std::string isoUtc(std::chrono::system_clock::time_point at) {
  const std::time_t t = std::chrono::system_clock::to_time_t(at);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

// Accepts the isoUtc format, an optional fractional part that is skipped, and an optional trailing
// Z. Anything left after that, such as a "+02:00" offset, rejects the text; the fields are read as
// UTC through timegm.
std::optional<std::chrono::system_clock::time_point> parseIsoUtc(std::string_view text) {
  std::tm tm{};
  const std::string s(text);
  const char* rest = strptime(s.c_str(), "%Y-%m-%dT%H:%M:%S", &tm);
  if (!rest) return std::nullopt;
  // The loop steps past the dot and every following digit, leaving rest on the first non-digit.
  if (*rest == '.')
    while (std::isdigit(static_cast<unsigned char>(*++rest))) {
    }
  if (*rest == 'Z') ++rest;
  if (*rest != '\0') return std::nullopt;
  return std::chrono::system_clock::from_time_t(timegm(&tm));
}

// Null becomes empty text and strings are returned without quotes. Any other value becomes its
// JSON text, so the number 42 gives "42".
std::string textOf(const Json& value) {
  if (value.is_null()) return {};
  if (value.is_string()) return value.get<std::string>();
  return value.dump();
}

// Returns a reference to a static null for a non-object or an absent key, so callers can chain
// lookups without checks; that reference stays valid for the whole program.
const Json& member(const Json& obj, std::string_view key) {
  static const Json kNull;
  if (!obj.is_object()) return kNull;
  const auto it = obj.find(std::string(key));
  return it == obj.end() ? kNull : *it;
}

// Rewrites Arabic-Indic and Extended Arabic-Indic digits, each a two-byte UTF-8 sequence, into
// ASCII digits and copies every other byte unchanged. Example: the bytes D9 A5 become '5'.
std::string asciiDigits(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    if (i + 1 < text.size() && (b0 == 0xD9 || b0 == 0xDB)) {
      const auto b1 = static_cast<unsigned char>(text[i + 1]);
      // U+0660..U+0669 is D9 A0..D9 A9; U+06F0..U+06F9 is DB B0..DB B9.
      if (b0 == 0xD9 && b1 >= 0xA0 && b1 <= 0xA9) {
        out.push_back(static_cast<char>('0' + (b1 - 0xA0)));
        ++i;
        continue;
      }
      if (b0 == 0xDB && b1 >= 0xB0 && b1 <= 0xB9) {
        out.push_back(static_cast<char>('0' + (b1 - 0xB0)));
        ++i;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

// Normalises a login identifier so different spellings of one email or phone compare equal. Text
// containing @ is lowercased whole. Otherwise only digits are kept, then a leading 00, a leading
// 963 when more than nine digits remain, and one leading 0 are stripped in that order. Example:
// "+963 912 345 678" and "0912345678" both become 912345678.
std::string identifierKey(std::string_view identifier) {
  std::string text = trimmed(asciiDigits(identifier));
  if (text.find('@') != std::string::npos) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
  }
  std::string digits;
  for (char c : text) {
    if (c >= '0' && c <= '9') digits.push_back(c);
  }
  // Text with no @ and no digits is returned trimmed but otherwise unchanged.
  if (digits.empty()) return text;
  if (digits.rfind("00", 0) == 0) digits.erase(0, 2);
  if (digits.rfind("963", 0) == 0 && digits.size() > 9) digits.erase(0, 3);
  if (digits.rfind('0', 0) == 0) digits.erase(0, 1);
  return digits;
}

// Writes two hex characters per byte, so randomHex(24) yields 48 characters.
std::string randomHex(size_t bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : randomBytes(bytes)) {
    out.push_back(kHex[c >> 4]);
    out.push_back(kHex[c & 15]);
  }
  return out;
}

std::string randomBase64(size_t bytes) {
  const std::string raw = randomBytes(bytes);
  // The buffer is sized for padded base64 plus the NUL that EVP_EncodeBlock writes. Example: 16
  // bytes gives a 25-character buffer and n=24, and the resize drops the NUL.
  std::string out(4 * ((bytes + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(raw.data()), static_cast<int>(bytes));
  out.resize(static_cast<size_t>(n));
  return out;
}

// Folds four random bytes big-endian into 32 bits, takes the value modulo one million and
// left-pads it to six digits, so 7 gives "000007".
std::string randomCode() {
  const std::string raw = randomBytes(4);
  uint32_t v = 0;
  for (unsigned char c : raw) v = (v << 8) | c;
  std::string code = std::to_string(v % 1000000);
  return std::string(6 - code.size(), '0') + code;
}

Response validationError(const std::string& field, const std::string& message, int status) {
  return Response::json({{"message", message}, {"errors", {{field, Json::array({message})}}}}, status);
}

// The first error's first message becomes the top-level message. As a precondition, errors must be
// a non-empty object whose first value is an array.
Response validationErrors(const Json& errors) {
  return Response::json({{"message", errors.begin().value().at(0)}, {"errors", errors}}, 422);
}

Response unauthenticated() { return Response::json({{"message", "Unauthenticated."}}, 401); }

Response forbidden() { return Response::json({{"message", "ليست لديك صلاحية لهذه العملية."}}, 403); }

// The wait is clamped to at least one second, so a zero or negative value still tells the client
// to wait.
Response tooSoon(const std::string& message, std::chrono::seconds retryAfter) {
  return Response::json({{"message", message}, {"retry_after", std::max<long long>(1, retryAfter.count())}}, 429);
}

// ---- SeededState ----

namespace {

// The picture formats a browser shows, by their signatures, with the extension they are served under.
std::pair<std::string, std::string> pictureTypeOf(const std::string& fileName, const std::string& bytes) {
  // Content signatures win over the file name; the extension is consulted only when no signature
  // matches.
  auto starts = [&](std::string_view magic, size_t at = 0) { return bytes.compare(at, magic.size(), magic) == 0; };
  if (starts("\xFF\xD8\xFF")) return {"image/jpeg", "jpg"};
  if (starts("\x89PNG\r\n\x1A\n")) return {"image/png", "png"};
  if (starts("GIF87a") || starts("GIF89a")) return {"image/gif", "gif"};
  if (starts("RIFF") && starts("WEBP", 8)) return {"image/webp", "webp"};
  if (starts("BM")) return {"image/bmp", "bmp"};
  // The extension is the lowercased text after the last dot. A name without a dot gives an empty
  // extension and falls to octet-stream.
  std::string ext = fileName.substr(fileName.rfind('.') == std::string::npos ? fileName.size() : fileName.rfind('.') + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  if (ext == "jpg" || ext == "jpeg") return {"image/jpeg", "jpg"};
  if (ext == "png" || ext == "gif" || ext == "webp" || ext == "bmp") return {"image/" + ext, ext};
  return {"application/octet-stream", "bin"};
}

}  // namespace

// Stores the bytes under a fresh id-based path and returns an absolute URL on origin(). That path
// has the shape the GET route in registerUploadRoutes matches.
std::string SeededState::keepUpload(const std::string& fileName, std::string bytes) {
  auto [type, ext] = pictureTypeOf(fileName, bytes);
  const std::string path = "/images/upload-" + std::to_string(newId()) + "." + ext;
  files[path] = {std::move(type), std::move(bytes)};
  return origin() + path;
}

void registerUploadRoutes(Server& server, const StatePtr& state) {
  // This route is registered directly rather than through onStore, so it needs no token and takes
  // the mutex itself.
  server.on("GET", "/images/upload-[0-9]+\\.[a-z]+", [state](const Request& req) {
    std::lock_guard lk(state->mu);
    const auto it = state->files.find(req.path);
    if (it == state->files.end()) return Response::json({{"message", "الملف غير موجود."}}, 404);
    return Response::text(it->second.bytes, 200, it->second.contentType);
  });
}

std::string SeededState::storefrontUrl(const StoreRecord& store, const std::string& path) const {
  return origin() + "/storefront/" + store.subdomain + path;
}

// Falls back to a loopback origin when no server is attached.
std::string SeededState::origin() const { return server ? server->origin() : std::string("http://127.0.0.1"); }

// Scans every user and compares normalised keys of both email and phone, so either finds the user
// whatever the digit script or spacing. The first match in the map's iteration order wins.
UserRecord* SeededState::findUser(std::string_view identifier) {
  const std::string key = identifierKey(identifier);
  if (key.empty()) return nullptr;
  for (auto& [id, user] : users) {
    if ((!user.email.empty() && identifierKey(user.email) == key) ||
        (!user.phone.empty() && identifierKey(user.phone) == key))
      return &user;
  }
  return nullptr;
}

// Deleted stores are skipped, so their subdomain no longer resolves.
StoreRecord* SeededState::findStore(std::string_view subdomain) {
  if (subdomain.empty()) return nullptr;
  for (auto& [id, store] : stores) {
    if (!store.deleted && store.subdomain == subdomain) return &store;
  }
  return nullptr;
}

// Memberships in deleted or missing stores are left out.
std::vector<MemberRecord*> SeededState::membershipsOf(int userId) {
  std::vector<MemberRecord*> out;
  for (auto& m : members) {
    const auto store = stores.find(m.storeId);
    if (m.userId == userId && store != stores.end() && !store->second.deleted) out.push_back(&m);
  }
  return out;
}

// Unlike membershipsOf, this does not check for deleted stores; caller() checks that separately.
MemberRecord* SeededState::membership(int userId, int storeId) {
  for (auto& m : members) {
    if (m.userId == userId && m.storeId == storeId) return &m;
  }
  return nullptr;
}

UserRecord& SeededState::addUser(std::string name, std::string email, std::string phone, std::string_view password) {
  const int id = newId();
  UserRecord& user = users[id];
  user.id = id;
  user.name = std::move(name);
  user.email = std::move(email);
  user.phone = std::move(phone);
  setPassword(user, password);
  return user;
}

// A fresh 16-byte salt is drawn each time, so the same password never reproduces an old hash.
void SeededState::setPassword(UserRecord& user, std::string_view password) {
  user.passwordSalt = randomBytes(16);
  user.passwordHash = sha256(user.passwordSalt, password);
}

// Compares the digests with CRYPTO_memcmp after a length check.
bool SeededState::passwordMatches(const UserRecord& user, std::string_view password) const {
  const std::string hash = sha256(user.passwordSalt, password);
  return hash.size() == user.passwordHash.size() &&
         CRYPTO_memcmp(hash.data(), user.passwordHash.data(), hash.size()) == 0;
}

std::string SeededState::issueToken(int userId, int storeId) {
  // The token is the user id, a bar and 48 hex characters, and the session maps it to the user and
  // store.
  std::string token = std::to_string(userId) + "|" + randomHex(24);
  sessions[token] = {userId, storeId};
  return token;
}

// Removes every session for which which(userId, storeId) returns true.
void SeededState::revokeSessions(const std::function<bool(int, int)>& which) {
  std::erase_if(sessions, [&](const auto& s) { return which(s.second.first, s.second.second); });
}

// The "Bearer " prefix is matched case-insensitively and must be followed by something. No Caller
// is returned when the session is unknown, the user or store is gone, the store is deleted or the
// membership no longer exists.
std::optional<Caller> SeededState::caller(const Request& req) {
  const std::string auth = req.header("Authorization");
  if (auth.size() <= 7 || !wire::iequals(std::string_view(auth).substr(0, 7), "Bearer ")) return std::nullopt;
  const std::string token = trimmed(std::string_view(auth).substr(7));
  const auto session = sessions.find(token);
  if (session == sessions.end()) return std::nullopt;
  const auto [userId, storeId] = session->second;
  const auto user = users.find(userId);
  const auto store = stores.find(storeId);
  MemberRecord* member = membership(userId, storeId);
  if (user == users.end() || store == stores.end() || store->second.deleted || !member) return std::nullopt;
  // A token belongs to one store: naming another tenant does not reach that store.
  const std::string tenant = req.header("X-Tenant-Subdomain");
  // An absent header passes; only a differing subdomain is refused.
  if (!tenant.empty() && tenant != store->second.subdomain) return std::nullopt;
  return Caller{&user->second, &store->second, member, token};
}

// Keeps the latest code per normalised destination, overwriting any earlier one. The delivery
// waits in the outbox until withOutbox runs after the handler.
void SeededState::deliver(std::string channel, std::string destination, std::string code) {
  lastCodes[identifierKey(destination)] = code;
  outbox.push_back({std::move(channel), std::move(destination), std::move(code)});
}

Json SeededState::userJson(const UserRecord& user, const MemberRecord& member) const {
  Json j = {{"id", user.id}, {"name", user.name}, {"email", user.email}, {"phone", user.phone}, {"role", member.role}};
  // store_role and permissions appear only when the member has a permissions list.
  if (member.permissions) {
    j["store_role"] = member.storeRole;
    j["permissions"] = *member.permissions;
  }
  return j;
}

Json SeededState::storeJson(const StoreRecord& store) const {
  const std::string base = origin();
  Json j = {{"id", store.id},
            {"name", store.name},
            {"subdomain", store.subdomain},
            {"logo_url", store.logoUrl.empty() ? Json(nullptr) : Json(store.logoUrl)},
            {"currency", store.currency},
            {"store_type", store.storeType},
            {"account_kind", store.accountKind},
            {"published", store.published}};
  // The storefront and dashboard URLs are added only when the store has a subdomain.
  if (!store.subdomain.empty()) {
    j["storefront_url"] = storefrontUrl(store);
    j["dashboard_url"] = base + "/web/" + store.subdomain;
  }
  return j;
}

// ---- route registration ----

void onCentral(Server& server, const StatePtr& state, std::string method, std::string path, CentralHandler h) {
  // Runs without authentication. The handler runs entirely under the mutex, and the response is
  // returned only after the outbox has been handed to the sink.
  server.on(std::move(method), std::string(kApiPrefix) + path, [state, h = std::move(h)](const Request& req) {
    std::unique_lock lk(state->mu);
    Response res = h(*state, req);
    withOutbox(*state, lk);
    return res;
  });
}

void onStore(Server& server, const StatePtr& state, std::string method, std::string path, StoreHandler h) {
  server.on(std::move(method), std::string(kApiPrefix) + path, [state, h = std::move(h)](const Request& req) {
    std::unique_lock lk(state->mu);
    const auto who = state->caller(req);
    if (!who) return unauthenticated();
    // Records the most recent authenticated store before the handler runs.
    state->lastStoreId = who->store->id;
    Response res = h(*state, *who, req);
    withOutbox(*state, lk);
    return res;
  });
}

}  // namespace fakestore
