/*
 * Builds the shared in-memory state, seeds it with demo stores and accounts, and registers every
 * route family on the server with the same state pointer. The routes hold that pointer, which is
 * why the data outlives this object. Registration order matters where one family replaces
 * another's routes: the counter's routes come before the invoice routes. The remaining methods are
 * test hooks that lock `mu` before they read or change the state.
 */
#include "fakestore/seeded_store.h"

#include "fakestore/seeded_state.h"
#include "fakestore/seeded_catalog_rows.h"
#include "fakestore/seeded_product_sections.h"
#include "fakestore/seeded_order_edit.h"
#include "fakestore/seeded_manual_orders.h"
#include "fakestore/seeded_pricing.h"
#include "fakestore/seeded_product_templates.h"
#include "fakestore/seeded_product_digital.h"
#include "fakestore/seeded_design.h"
#include "fakestore/seeded_channels.h"
#include "fakestore/seeded_preferences.h"
#include "fakestore/seeded_ai_tools.h"

namespace fakestore {

namespace {

// Store ids come from the same counter as every other seeded id, so the first store gets 1001.
// `stores[id]` default-constructs a record with the struct's defaults. The returned reference
// stays valid after later inserts into the map, which storeSeed relies on when it holds several
// stores at once.
StoreRecord& addStore(SeededState& st, std::string subdomain, std::string name) {
  const int id = st.newId();
  StoreRecord& store = st.stores[id];
  store.id = id;
  store.subdomain = std::move(subdomain);
  store.name = std::move(name);
  return store;
}

// Four stores and four accounts are created, all with kPassword. The demo store gets three add-ons
// and one suggestion. "beta" differs in currency, type and add-on mode. The last store has no
// subdomain yet and is unpublished.
void storeSeed(SeededState& st) {
  const char* pw = SeededStore::kPassword;

  StoreRecord& demo = addStore(st, SeededStore::kDemoSubdomain, SeededStore::kDemoStoreName);
  demo.addonsOn = {"pos", "inventory", "barcode_labels"};
  demo.suggestions = {{"loyalty", "زبائنك يعودون كثيرًا — نقاط الولاء تشجّعهم على العودة أكثر."}};

  StoreRecord& alpha = addStore(st, "alpha", "متجر ألفا");
  StoreRecord& beta = addStore(st, "beta", "متجر بيتا");
  beta.currency = "USD";
  beta.storeType = "digital";
  beta.addonsMode = "off";
  StoreRecord& unnamed = addStore(st, "", "متجر لم يكتمل إعداده");
  unnamed.published = false;

  const UserRecord& owner = st.addUser("سامر المالك", SeededStore::kOwnerEmail, SeededStore::kOwnerPhone, pw);
  // No permission list (nullopt) means the owner gets everything the role allows.
  st.members.push_back({owner.id, demo.id, "owner", std::nullopt, {}});

  const UserRecord& cashier = st.addUser("رنا الكاشير", SeededStore::kCashierEmail, "+963933000002", pw);
  st.members.push_back({cashier.id, demo.id, "cashier", std::nullopt, {}});

  const UserRecord& staff = st.addUser("خالد الموظف", SeededStore::kStaffEmail, "+963933000003", pw);
  // Only this member has an explicit permission list and a staff role label, so the demo store has
  // one narrowed account to test against.
  st.members.push_back({staff.id, demo.id, "staff",
                        std::vector<std::string>{"orders.view", "orders.manage", "customers.view", "products.view"},
                        "مشرف الطلبات"});

  const UserRecord& multi = st.addUser("ليلى صاحبة المتاجر", SeededStore::kMultiEmail, "+963933000004", pw);
  // This account belongs to none of the demo store, so signIn with the default subdomain returns
  // "" for it.
  for (const StoreRecord* s : {&alpha, &beta, &unnamed}) st.members.push_back({multi.id, s->id, "owner", std::nullopt, {}});
}

}  // namespace

SeededStore::SeededStore(Server& s) : state_(std::make_shared<SeededState>()) {
  state_->server = &s;
  storeSeed(*state_);
  registerAuthRoutes(s, state_);
  registerDashboardRoutes(s, state_);
  registerAddonRoutes(s, state_);
  registerPosRoutes(s, state_);
  registerShellRoutes(s, state_);
  registerSetupRoutes(s, state_);
  registerCatalogRoutes(s, state_);
  registerOrderRoutes(s, state_);
  registerSettingsRoutes(s, state_);
  registerInventoryRoutes(s, state_);
  registerAccountingRoutes(s, state_);
  registerDebtRoutes(s, state_);
  registerLabelRoutes(s, state_);
  registerTeamRoutes(s, state_);
  registerCustomerRoutes(s, state_);
  registerHomeRoutes(s, state_);
  registerInvoiceRoutes(s, state_);
  registerProductFormRoutes(s, state_);
  registerAnalyticsRoutes(s, state_);
  registerGuidanceRoutes(s, state_);
  registerProductSectionRoutes(s, state_);
  registerOrderEditRoutes(s, state_);
  registerManualOrderRoutes(s, state_);
  registerPricingRoutes(s, state_);
  registerProductTemplateRoutes(s, state_);
  registerProductDigitalRoutes(s, state_);
  registerDigitalHubRoutes(s, state_);
  registerDesignRoutes(s, state_);
  registerChannelRoutes(s, state_);
  registerAssistantRoutes(s, state_);
  registerPreferenceRoutes(s, state_);
  registerAiToolRoutes(s, state_);
}

SeededStore::~SeededStore() = default;

// Skips the password and code checks. It returns "" when the identifier, the subdomain or the
// membership is not found; otherwise it issues a session for that user and store.
std::string SeededStore::signIn(std::string_view identifier, std::string_view subdomain) {
  std::lock_guard lk(state_->mu);
  const UserRecord* user = state_->findUser(identifier);
  const StoreRecord* store = state_->findStore(subdomain);
  if (!user || !store || !state_->membership(user->id, store->id)) return {};
  return state_->issueToken(user->id, store->id);
}

std::string SeededStore::lastCode(std::string_view destination) const {
  std::lock_guard lk(state_->mu);
  // Looked up by identifierKey, so "+963 933…" and "0933…" find the same code.
  const auto it = state_->lastCodes.find(identifierKey(destination));
  return it == state_->lastCodes.end() ? std::string{} : it->second;
}

void SeededStore::setCodeSink(
    std::function<void(const std::string&, const std::string&, const std::string&)> sink) {
  std::lock_guard lk(state_->mu);
  // An empty function clears the sink instead of wrapping it, so a cleared sink stays testable as
  // empty.
  if (!sink) {
    state_->codeSink = nullptr;
    return;
  }
  // Adapts the three-string callback to the Delivery form that the state keeps.
  state_->codeSink = [sink = std::move(sink)](const Delivery& d) { sink(d.channel, d.destination, d.code); };
}

void SeededStore::advanceClock(std::chrono::seconds by) {
  std::lock_guard lk(state_->mu);
  // The offset is added by both now() and wallNow(), so cooldowns and the stamped date move
  // together.
  state_->clockOffset += by;
}

void SeededStore::setNow(std::chrono::system_clock::time_point at) {
  std::lock_guard lk(state_->mu);
  // The current offset is subtracted so that wallNow() returns exactly `at`. For example, with an
  // offset of 3600 s the stored time is at−3600 s; a later advanceClock(60) then reads as at+60 s.
  state_->fixedWallTime = at - state_->clockOffset;
}

std::shared_ptr<SeededState> SeededStore::state() const { return state_; }

}  // namespace fakestore
