// Store API: the signed-in account (me, deletion, web hand-off) and the store's web pages.

#include "fakestore/seeded_catalog_rows.h"
#include "fakestore/seeded_state.h"

namespace fakestore {

namespace {

using namespace std::chrono_literals;

Response me(SeededState& st, const Caller& who, const Request&) {
  return Response::json({{"user", st.userJson(*who.user, *who.member)}, {"store", st.storeJson(*who.store)}});
}

Response webHandoff(SeededState& st, const Caller& who, const Request&) {
  // Standard base64, so codes often hold "+" and "/" that a link must escape.
  const std::string code = randomBase64(24);
  st.handoffCodes[code] = {who.token, st.now() + 60s};
  return Response::json({{"code", code}, {"expires_in", 60}});
}

Response deleteAccount(SeededState& st, const Caller& who, const Request& req) {
  const Json body = req.json();
  const std::string password = textField(body, "password");
  const std::string reason = trimmed(textField(body, "reason"));
  if (password.empty() || !st.passwordMatches(*who.user, password))
    return validationError("password", "كلمة السر غير صحيحة.");
  if (reason.empty()) return validationError("reason", "اختر سبب الحذف.");

  const int userId = who.user->id;
  const int storeId = who.store->id;
  const bool owner = who.member->role == "owner";
  if (owner) {
    // The owner leaving closes the store for everyone in it.
    who.store->deleted = true;
    st.revokeSessions([storeId](int, int s) { return s == storeId; });
    std::erase_if(st.members, [storeId](const MemberRecord& m) { return m.storeId == storeId; });
  } else {
    st.revokeSessions([userId, storeId](int u, int s) { return u == userId && s == storeId; });
    std::erase_if(st.members,
                  [userId, storeId](const MemberRecord& m) { return m.userId == userId && m.storeId == storeId; });
  }
  // An account without any store left is gone too; the pointers of `who` are not used after this.
  std::erase_if(st.users, [&st](const auto& u) {
    return std::none_of(st.members.begin(), st.members.end(),
                        [&](const MemberRecord& m) { return m.userId == u.first; });
  });
  return Response::json({{"message", owner ? "حُذف حسابك وأُغلق متجرك." : "حُذف حسابك من هذا المتجر."}});
}

std::string escapeHtml(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

// The storefront and web-dashboard links of a store open these pages, so links stay on this machine.
Response storePage(const StatePtr& state, const Request& req) {
  // "/storefront/{subdomain}[/page…]" or "/web/{subdomain}"
  const bool storefront = req.path.rfind("/storefront/", 0) == 0;
  const std::string rest = req.path.substr(req.path.find('/', 1) + 1);
  const std::string subdomain = rest.substr(0, rest.find('/'));
  std::lock_guard lk(state->mu);
  const StoreRecord* store = state->findStore(subdomain);
  if (!store) return Response::text("<!doctype html><meta charset=utf-8><p>المتجر غير موجود</p>", 404, "text/html; charset=utf-8");
  const std::string title = escapeHtml(store->name) + (storefront ? "" : " — لوحة التحكم");
  return Response::text("<!doctype html><html lang=ar dir=rtl><meta charset=utf-8><title>" + title + "</title><h1>" +
                            title + "</h1></html>",
                        200, "text/html; charset=utf-8");
}

// The storefront's own pages at the origin's root, where a storefront address with its path
// replaced points (the design editor's previews of the product page and the listing): a
// product page belongs to the store that sells that slug, the listing to the store of the
// newest signed-in call. The preview's query is the storefront's to draw; these pages name
// what they show.
Response storefrontRootPage(const StatePtr& state, const Request& req) {
  const std::string prefix = "/products";
  const std::string slug = req.path.size() > prefix.size() + 1 ? req.path.substr(prefix.size() + 1) : std::string();
  std::lock_guard lk(state->mu);
  SeededState& st = *state;
  std::vector<const StoreRecord*> candidates;
  if (const auto last = st.stores.find(st.lastStoreId); last != st.stores.end()) candidates.push_back(&last->second);
  for (const auto& [id, store] : st.stores)
    if (id != st.lastStoreId) candidates.push_back(&store);
  const auto page = [](const std::string& title, const std::string& heading, const std::string& body) {
    return Response::text("<!doctype html><html lang=ar dir=rtl><meta charset=utf-8><title>" + title + "</title><h1>" + title +
                              "</h1><h2>" + heading + "</h2>" + body + "</html>",
                          200, "text/html; charset=utf-8");
  };
  for (const StoreRecord* store : candidates) {
    if (store->deleted || store->subdomain.empty()) continue;
    const CatalogRows rows = catalogRows(st, store->id);
    if (!rows.products) continue;
    if (slug.empty()) {
      std::string list = "<ul>";
      for (const Json& p : *rows.products)
        if (textField(p, "status") == "active") list += "<li>" + escapeHtml(textField(p, "name")) + "</li>";
      return page(escapeHtml(store->name), "المنتجات", list + "</ul>");
    }
    for (const Json& p : *rows.products)
      if (textField(p, "slug") == slug) return page(escapeHtml(store->name), escapeHtml(textField(p, "name")), "");
  }
  return Response::text("<!doctype html><meta charset=utf-8><p>الصفحة غير موجودة</p>", 404, "text/html; charset=utf-8");
}

}  // namespace

void registerDashboardRoutes(Server& server, const StatePtr& state) {
  onStore(server, state, "GET", "/dashboard/me", me);
  onStore(server, state, "POST", "/dashboard/web-handoff", webHandoff);
  onStore(server, state, "DELETE", "/dashboard/account", deleteAccount);
  server.on("GET", "/(storefront/[a-z0-9-]+(/.*)?|web/[a-z0-9-]+)", [state](const Request& req) { return storePage(state, req); });
  server.on("GET", "/products(/[^/]+)?", [state](const Request& req) { return storefrontRootPage(state, req); });
}

}  // namespace fakestore
