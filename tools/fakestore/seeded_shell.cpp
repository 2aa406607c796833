// Store API: what the signed-in frame asks at start-up and from its hubs: announcements
// and the update offer, the testimonial prompt, and the full data export.

#include "fakestore/seeded_state.h"

#include <algorithm>
#include <set>

namespace fakestore {

namespace {

struct ShellBook {
  // (user id, announcement id) pairs already read.
  std::set<std::pair<int, std::string>> read;
  // Users who sent a testimonial or asked to be asked later.
  std::set<int> answeredTestimonial;
  // Users who were already asked whether a testimonial is due (once a program run).
  std::set<int> seenFeedback;
};
using ShellBookPtr = std::shared_ptr<ShellBook>;

struct AnnouncementSeed {
  const char* id;
  const char* title;
  const char* body;
  const char* kind;
};

const std::vector<AnnouncementSeed>& seeds() {
  static const std::vector<AnnouncementSeed> kSeeds = {
      {"101", "جديد: البحث الشامل", "صار فيك تدوّر على الطلبات والمنتجات والزبائن من مكان واحد.", "popup"},
  };
  return kSeeds;
}

Response announcements(SeededState&, const ShellBookPtr& book, const Caller& who, const Request&) {
  Json data = Json::array();
  for (const AnnouncementSeed& a : seeds()) {
    if (book->read.count({who.user->id, a.id})) continue;
    data.push_back({{"id", a.id}, {"title", a.title}, {"body", a.body}, {"kind", a.kind}});
  }
  // The demo runs the newest version; the community invitation has no link here.
  Json app = {{"latest_version", nullptr}, {"update_url", nullptr}, {"community_url", nullptr}, {"community_due", false}};
  return Response::json({{"data", data}, {"app", app}});
}

Response markRead(SeededState&, const ShellBookPtr& book, const Caller& who, const Request& req) {
  // "/api/v1/dashboard/announcements/{id}/read"
  const size_t end = req.path.rfind('/');
  const size_t start = req.path.rfind('/', end - 1);
  book->read.insert({who.user->id, req.path.substr(start + 1, end - start - 1)});
  return Response::json({{"message", "ok"}});
}

Response feedbackState(SeededState&, const ShellBookPtr& book, const Caller& who, const Request&) {
  // Not on a merchant's first run: a testimonial is asked of someone who has used the program.
  const bool returning = !book->seenFeedback.insert(who.user->id).second;
  const bool due = who.member->role == "owner" && returning && !book->answeredTestimonial.count(who.user->id);
  return Response::json({{"testimonial", due}, {"deletion_reasons", nullptr}});
}

Response testimonial(SeededState&, const ShellBookPtr& book, const Caller& who, const Request& req) {
  const Json body = req.json();
  const Json& rating = member(body, "rating");
  if (!rating.is_number_integer() || rating.get<int>() < 1 || rating.get<int>() > 5)
    return validationError("rating", "اختر تقييماً من 1 إلى 5.");
  if (trimmed(textField(body, "body")).size() < 8) return validationError("body", "اكتب رأيك بكلمات أكثر.");
  book->answeredTestimonial.insert(who.user->id);
  return Response::json({{"message", "شكراً! رأيك وصلنا."}});
}

Response later(SeededState&, const ShellBookPtr& book, const Caller& who, const Request&) {
  book->answeredTestimonial.insert(who.user->id);
  return Response::json(Json::object());
}

Response exportAll(SeededState&, const ShellBookPtr&, const Caller& who, const Request&) {
  const auto& rights = who.member->permissions;
  if (who.member->role == "cashier" ||
      (rights && std::find(rights->begin(), rights->end(), "reports.view") == rights->end()))
    return forbidden();
  // Not a real workbook: the client only saves and shares the bytes.
  Response r = Response::text("PK\x03\x04 kavrel demo export of " + who.store->subdomain, 200,
                              "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
  r.headers.emplace_back("Content-Disposition", "attachment; filename=\"" + who.store->subdomain + "-data.xlsx\"");
  return r;
}

StoreHandler shellWith(const ShellBookPtr& book, Response (*fn)(SeededState&, const ShellBookPtr&, const Caller&,
                                                            const Request&)) {
  return [book, fn](SeededState& st, const Caller& who, const Request& req) { return fn(st, book, who, req); };
}

}  // namespace

void registerShellRoutes(Server& server, const StatePtr& state) {
  auto book = std::make_shared<ShellBook>();
  onStore(server, state, "GET", "/dashboard/announcements/active", shellWith(book, announcements));
  onStore(server, state, "POST", "/dashboard/announcements/[^/]+/read", shellWith(book, markRead));
  onStore(server, state, "GET", "/dashboard/feedback", shellWith(book, feedbackState));
  onStore(server, state, "POST", "/dashboard/feedback/testimonial", shellWith(book, testimonial));
  onStore(server, state, "POST", "/dashboard/feedback/testimonial/later", shellWith(book, later));
  onStore(server, state, "GET", "/dashboard/exports/all", shellWith(book, exportAll));
}

}  // namespace fakestore
