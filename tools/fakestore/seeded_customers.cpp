// Store API: the customer list with its filters, cities, export and CSV import; reviews;
// wallet top-ups; newsletter subscribers; abandoned carts; the offers bot's switch.

#include "fakestore/seeded_customers.h"

#include <algorithm>
#include <cmath>

#include "csv_reader.h"
#include "fakestore/seeded_state.h"

namespace fakestore {

// Customer data for each store, keyed by store id. areaOf creates it on first use and keeps it in
// the shared state.
struct CustomerData {
  std::map<int, customers::Area> stores;
};

namespace {

// Returns the path piece counted from the end, splitting on every '/' and keeping empty pieces.
// For "/dashboard/reviews/17/reply", fromEnd 0 gives "reply" and 1 gives "17". A trailing slash
// makes the last piece empty, and a count past the first piece gives "".
std::string segment(const std::string& path, size_t fromEnd) {
  std::vector<std::string> parts;
  size_t start = 0;
  // The `<=` lets a path that ends in '/' add its empty last piece; find then returns npos and the
  // loop ends.
  while (start <= path.size()) {
    const size_t slash = path.find('/', start);
    parts.push_back(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return fromEnd < parts.size() ? parts[parts.size() - 1 - fromEnd] : "";
}

// Fills a fresh area once. Every id comes from st.newId(), so the ids depend on what drew ids
// before this store was first touched.
void seed(SeededState& st, customers::Area& a) {
  // The first five are the customers of the seeded orders, searched by other tests.
  struct Seed {
    const char* name;
    const char* email;
    const char* city;
  };
  // Entries without an email get a null email. The fourth entry has an empty city, which is stored
  // as null below.
  const Seed named[] = {{"أحمد الحلبي", nullptr, "حلب"}, {"سارة الشامي", nullptr, "دمشق"},
                        {"محمد العلي", nullptr, "حمص"}, {"ريم الخطيب", nullptr, ""},
                        {"Omar Haddad", "omar@example.test", "دمشق"}};
  const char* cities[] = {"دمشق", "حلب", "اللاذقية", ""};
  // For all 45 rows, row i's phone ends in 100000+i, because the first five write out the same
  // digits. So the phones are unique; for example, i=7 gives "+963933100007".
  for (int i = 0; i < 45; ++i) {
    const int id = st.newId();
    const bool first = i < 5;
    const std::string name = first ? named[i].name : "زبون " + std::to_string(i + 1);
    // From the sixth row on, the city cycles through the array. When i%4==3 it picks the empty
    // entry, which becomes a null city.
    const std::string city = first ? named[i].city : cities[i % 4];
    Json email = first && named[i].email ? Json(named[i].email) : Json(nullptr);
    char phone[32];
    std::snprintf(phone, sizeof phone, "+963933%06d", 100000 + i);
    // Named rows have 9 down to 5 orders and 25000 up to 125000 spent. The rest have i%4 orders
    // and 1000*(i%7) spent, so i=10 has 2 orders and 3000 spent. last_order_at is null when
    // i%4==3; otherwise it uses day i%28+1, zero-padded, so i=30 gets day 03.
    Json row = {{"id", id},
                {"name", name},
                {"email", email},
                {"phone", first ? Json("+96393310000" + std::to_string(i)) : Json(phone)},
                {"city", city.empty() ? Json(nullptr) : Json(city)},
                {"orders_count", first ? 9 - i : i % 4},
                {"total_spent", first ? 25000.0 * (i + 1) : 1000.0 * (i % 7)},
                {"last_order_at", i % 4 == 3 ? Json(nullptr)
                                             : Json("2026-11-" + std::string(i % 28 + 1 < 10 ? "0" : "") +
                                                    std::to_string(i % 28 + 1) + "T09:30:00Z")}};
    a.customers.push_back(row);
  }
  const char* authors[] = {"ليلى", "خالد", "نور", "Sam", "هبة", "يوسف"};
  const int ratings[] = {2, 5, 4, 1, 5, 3};
  // Ratings of 3 or less get the complaint text. Only the second review has a merchant reply and
  // only the last is hidden, so the seed starts with three reviews that need a reply: ratings 2, 1
  // and 3.
  for (int i = 0; i < 6; ++i) {
    a.reviews.push_back({{"id", st.newId()},
                         {"author_name", authors[i]},
                         {"rating", ratings[i]},
                         {"comment", ratings[i] <= 3 ? "وصل المنتج متأخرًا والتغليف سيئ." : "منتج ممتاز، شكرًا لكم!"},
                         {"merchant_reply", i == 1 ? Json("شكرًا لك!") : Json(nullptr)},
                         {"is_approved", i != 5},
                         {"product", {{"name", i % 2 ? "قميص قطن" : "حذاء رياضي"}}}});
  }
  const char* methods[] = {"sham_cash", "syriatel_cash", "money_transfer", "mtn_cash"};
  // The five top-ups belong to the five named customers. The first three are pending, the fourth
  // approved and the fifth rejected. Even indices have a receipt, and the balance is 10000*i
  // before any approval.
  for (int i = 0; i < 5; ++i) {
    a.topups.push_back({{"id", st.newId()},
                        {"customer", named[i].name},
                        {"phone", "+96393310000" + std::to_string(i)},
                        {"amount", 50000.0 * (i + 1)},
                        {"method", methods[i % 4]},
                        {"company", i == 2 ? "الهرم" : ""},
                        {"reference", i == 0 ? "" : "TX-" + std::to_string(7000 + i)},
                        {"status", i < 3 ? "pending" : (i == 3 ? "approved" : "rejected")},
                        {"has_receipt", i % 2 == 0},
                        {"balance", 10000.0 * i}});
  }
  // The email numbers count down from reader12 while the creation day counts up from the first of
  // the month.
  for (int i = 0; i < 12; ++i) {
    a.subscribers.push_back({{"email", "reader" + std::to_string(12 - i) + "@example.test"},
                             {"created_at", "2026-10-" + std::string(i + 1 < 10 ? "0" : "") + std::to_string(i + 1) +
                                                "T08:00:00Z"}});
  }
  // The carts hold 6, 2 and 3 item lines, and line k has quantity k+1. hours_idle is 30, 72 and
  // 144, and only the third cart is already reminded.
  for (int i = 0; i < 3; ++i) {
    Json items = Json::array();
    for (int k = 0; k < (i == 0 ? 6 : i + 1); ++k)
      items.push_back({{"name", "منتج " + std::to_string(k + 1)}, {"quantity", k + 1}});
    a.carts.push_back({{"id", st.newId()},
                       {"name", named[i].name},
                       {"phone", "+96393310000" + std::to_string(i)},
                       {"items", items},
                       {"items_count", items.size()},
                       {"total", 12500.0 * (i + 1)},
                       {"currency", "SYP"},
                       {"hours_idle", i == 0 ? 30 : 72 * i},
                       {"reminded_at", i == 2 ? Json("2026-12-01T10:00:00Z") : Json(nullptr)}});
  }
  // Starts enabled with two live offers and one blocker message. PATCH changes only enabled and
  // live_count.
  a.varnu = {{"enabled", true}, {"blocked", false}, {"live_count", 2},
             {"blockers", Json::array({{{"message", "أضف رقم واتساب لمتجرك."}}})}};
}

// Creates CustomerData on first use and seeds a store's area the first time its id is seen.
// try_emplace reports fresh only once per id, so later calls return the same area with its edits
// kept. edit holds the state's mutex around this call.
customers::Area& areaOf(SeededState& st, int storeId) {
  if (!st.customerData) st.customerData = std::make_shared<CustomerData>();
  auto [it, fresh] = st.customerData->stores.try_emplace(storeId);
  if (fresh) seed(st, it->second);
  return it->second;
}

using AreaHandler = std::function<Response(SeededState&, customers::Area&, const Request&)>;

// Registers a store route whose handler receives the calling store's area. The area is seeded on
// that store's first request.
void onArea(Server& server, const StatePtr& state, std::string method, std::string path, AreaHandler h) {
  onStore(server, state, std::move(method), std::move(path),
          [h](SeededState& st, const Caller& who, const Request& req) { return h(st, areaOf(st, who.store->id), req); });
}

// Linear search on the text form of the id; the first match wins. It is used for reviews, top-ups
// and carts as well as customers. The pointer points into the vector, so it becomes invalid after
// any insert or erase on that vector.
Json* customersById(std::vector<Json>& rows, const std::string& id) {
  for (Json& r : rows)
    if (textOf(r["id"]) == id) return &r;
  return nullptr;
}

// Returns copies of the customers that pass every given filter. They stay in stored order unless a
// known sort is asked for.
std::vector<Json> filteredCustomers(customers::Area& a, const Request& req) {
  const std::string search = trimmed(req.param("search"));
  const std::string city = req.param("city");
  const std::string ordersMin = req.param("orders_min");
  const std::string sort = req.param("sort");
  std::vector<Json> rows;
  for (const Json& c : a.customers) {
    // The search is a case-folded substring test on name, phone or email; a hit in any one keeps
    // the row.
    if (!search.empty() && !containsFolded(textOf(c["name"]), search) && !containsFolded(textOf(c["phone"]), search) &&
        !containsFolded(textOf(c["email"]), search))
      continue;
    if (!city.empty() && textOf(c["city"]) != city) continue;
    // atoi turns a non-numeric orders_min into 0. That keeps every row, because seeded and
    // imported order counts are at least 0.
    if (!ordersMin.empty() && c["orders_count"].get<int>() < std::atoi(ordersMin.c_str())) continue;
    rows.push_back(c);
  }
  // Stable descending sort with nulls last: when exactly one side is null, the non-null side comes
  // first, and ties keep stored order. ISO timestamps compare as strings, so last_order_desc puts
  // the latest day first.
  auto by = [&](const char* key) {
    std::stable_sort(rows.begin(), rows.end(), [key](const Json& x, const Json& y) {
      if (x[key].is_null() != y[key].is_null()) return y[key].is_null();
      return x[key] > y[key];
    });
  };
  // Any other sort value leaves the filtered rows in stored order.
  if (sort == "spent_desc") by("total_spent");
  else if (sort == "orders_desc") by("orders_count");
  else if (sort == "last_order_desc") by("last_order_at");
  return rows;
}

// The one file part of a multipart body, or "" when there is none.
std::string filePart(const Request& req) {
  // Reads the boundary from Content-Type and drops surrounding quotes. It then takes the body from
  // the blank line after the first name="file" up to the next "\r\n--boundary". If no closing
  // boundary is found, the part runs to the end of the body.
  const std::string type = req.header("Content-Type");
  const size_t b = type.find("boundary=");
  if (b == std::string::npos) return {};
  std::string boundary = type.substr(b + 9);
  if (!boundary.empty() && boundary.front() == '"') boundary = boundary.substr(1, boundary.size() - 2);
  const std::string marker = "name=\"file\"";
  const size_t at = req.body.find(marker);
  if (at == std::string::npos) return {};
  const size_t start = req.body.find("\r\n\r\n", at);
  if (start == std::string::npos) return {};
  const size_t end = req.body.find("\r\n--" + boundary, start + 4);
  return req.body.substr(start + 4, end == std::string::npos ? std::string::npos : end - start - 4);
}

Response importCustomers(SeededState& st, customers::Area& a, const Request& req) {
  const std::string text = filePart(req);
  if (text.empty()) return validationError("file", "الملف مطلوب.");
  const csv::Table t = csv::table(text);
  // The name and mobile columns are required. The email and city columns may be absent, in which
  // case column() gives a negative index.
  const int nameCol = t.column("الاسم"), phoneCol = t.column("الموبايل");
  const int emailCol = t.column("الإيميل"), cityCol = t.column("المدينة");
  if (nameCol < 0 || phoneCol < 0) return validationError("file", "لازم يكون في عمود «الاسم» و«الموبايل».");
  int created = 0, updated = 0, errors = 0;
  for (const csv::Row& row : t.rows) {
    // Phones are reduced to ASCII digits before use. A row with no name or no phone digits counts
    // as an error and is skipped.
    const std::string name = t.cell(row, nameCol), phone = asciiDigits(t.cell(row, phoneCol));
    const std::string email = t.cell(row, emailCol), city = t.cell(row, cityCol);
    if (name.empty() || phone.empty()) {
      ++errors;
      continue;
    }
    // Both phones pass through identifierKey before they are compared. The loop has no break, so
    // the last matching customer is the one updated.
    Json* known = nullptr;
    for (Json& c : a.customers)
      if (identifierKey(textOf(c["phone"])) == identifierKey(phone)) known = &c;
    // A known phone never overwrites existing data: only empty name, email or city fields are
    // filled. updated counts the rows that filled at least one field. A second row with the same
    // phone in one file matches the customer created by the first row.
    if (known) {
      bool changed = false;
      auto fill = [&](const char* key, const std::string& value) {
        if (!value.empty() && textOf((*known)[key]).empty()) {
          (*known)[key] = value;
          changed = true;
        }
      };
      fill("name", name);
      fill("email", email);
      fill("city", city);
      if (changed) ++updated;
      continue;
    }
    // New customers go to the front of the list with no orders and nothing spent.
    a.customers.insert(a.customers.begin(),
                       Json{{"id", st.newId()}, {"name", name}, {"email", email.empty() ? Json(nullptr) : Json(email)},
                            {"phone", phone}, {"city", city.empty() ? Json(nullptr) : Json(city)},
                            {"orders_count", 0}, {"total_spent", 0.0}, {"last_order_at", nullptr}});
    ++created;
  }
  return Response::json({{"created", created}, {"updated", updated}, {"error_count", errors}});
}

// A review needs a reply when its rating is 3 or less and it has no merchant reply.
bool needsReply(const Json& r) { return r["rating"].get<int>() <= 3 && textOf(r["merchant_reply"]).empty(); }

Response listReviews(SeededState&, customers::Area& a, const Request& req) {
  const std::string filter = req.param("filter");
  std::vector<Json> rows;
  int hidden = 0, needs = 0;
  double sum = 0;
  // The filters work as follows: low keeps reviews that need a reply, unanswered keeps reviews at
  // any rating with no reply, and pending keeps hidden ones. Any other value keeps all reviews.
  // Each page holds 20.
  for (const Json& r : a.reviews) {
    sum += r["rating"].get<int>();
    if (!r["is_approved"].get<bool>()) ++hidden;
    if (needsReply(r)) ++needs;
    if (filter == "low" && !needsReply(r)) continue;
    if (filter == "unanswered" && !textOf(r["merchant_reply"]).empty()) continue;
    if (filter == "pending" && r["is_approved"].get<bool>()) continue;
    rows.push_back(r);
  }
  Json answer = pagedAnswer(rows, req, 20, false);
  const int total = static_cast<int>(a.reviews.size());
  // The summary covers every review, whatever the filter. With the seed, avg_rating is
  // round(20/6*10)/10 = 3.3, hidden is 1 and needs_reply is 3. With no reviews, the average is
  // null instead of a division by zero.
  answer["summary"] = {{"total", total},
                       {"avg_rating", total ? Json(std::round(sum / total * 10) / 10) : Json(nullptr)},
                       {"hidden", hidden},
                       {"needs_reply", needs}};
  return Response::json(answer);
}

Response reviewAction(SeededState&, customers::Area& a, const Request& req) {
  // Paths are .../reviews/{id}/reply, .../{id}/visibility or .../{id}. When the last piece names
  // an action, the id is the piece before it; otherwise the id is the last piece.
  const bool isReply = segment(req.path, 0) == "reply";
  const bool isVisibility = segment(req.path, 0) == "visibility";
  const std::string id = (isReply || isVisibility) ? segment(req.path, 1) : segment(req.path, 0);
  Json* r = customersById(a.reviews, id);
  if (!r) return validationError("id", "التقييم غير موجود.", 404);
  const Json body = req.json();
  // POST reply needs text that is non-blank after trimming, and DELETE on /reply clears the reply.
  // A visibility POST approves only when is_approved is the boolean true; any other value hides
  // the review.
  if (isReply && req.method == "POST") {
    const std::string text = trimmed(textField(body, "reply"));
    if (text.empty()) return validationError("reply", "نص الرد مطلوب.");
    (*r)["merchant_reply"] = text;
  } else if (isReply) {
    (*r)["merchant_reply"] = nullptr;
  } else if (isVisibility) {
    (*r)["is_approved"] = member(body, "is_approved").is_boolean() && body["is_approved"].get<bool>();
  } else {
    // Delete returns at once, so *r is never read from the vector the erase has just changed.
    std::erase_if(a.reviews, [&](const Json& x) { return textOf(x["id"]) == id; });
    return Response::json({{"message", "حُذف التقييم."}});
  }
  return Response::json({{"data", *r}});
}

// pending_count counts every pending top-up, whatever status filter is asked for. The list is not
// paged.
Response listTopups(SeededState&, customers::Area& a, const Request& req) {
  const std::string status = req.param("status");
  Json rows = Json::array();
  int pending = 0;
  for (const Json& t : a.topups) {
    if (textOf(t["status"]) == "pending") ++pending;
    if (status.empty() || textOf(t["status"]) == status) rows.push_back(t);
  }
  return Response::json({{"data", rows}, {"pending_count", pending}});
}

// The action is the last path piece and the id the one before it. Only a pending top-up can be
// reviewed, so a second approve or reject gets a validation error. Approving adds the amount to
// the balance: the second seeded top-up goes from 10000 to 110000. Rejecting leaves the balance
// unchanged.
Response topupAction(SeededState&, customers::Area& a, const Request& req) {
  const std::string action = segment(req.path, 0);
  Json* t = customersById(a.topups, segment(req.path, 1));
  if (!t) return validationError("id", "الطلب غير موجود.", 404);
  if (textOf((*t)["status"]) != "pending") return validationError("status", "تمت مراجعة هذا الطلب من قبل.");
  (*t)["status"] = action == "approve" ? "approved" : "rejected";
  if (action == "approve") (*t)["balance"] = (*t)["balance"].get<double>() + (*t)["amount"].get<double>();
  return Response::json({{"message", "تم."}});
}

// Answers 404 both for an unknown id and for a top-up without a receipt. In the seed, those are
// the second and fourth top-ups.
Response receipt(SeededState&, customers::Area& a, const Request& req) {
  Json* t = customersById(a.topups, segment(req.path, 1));
  if (!t || !(*t)["has_receipt"].get<bool>()) return validationError("id", "لا يوجد إيصال.", 404);
  // A 2 x 2 PNG: enough for the viewer to decode.
  static const unsigned char png[] = {
      0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
      0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00,
      0x0D, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xF0, 0x1F, 0x00, 0x05, 0x00, 0x01, 0xFF,
      0x89, 0x99, 0x3D, 0x1D, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
  return Response::text(std::string(reinterpret_cast<const char*>(png), sizeof png), 200, "image/png");
}

}  // namespace

namespace customers {

// Holds the state's mutex for the whole call. An unknown subdomain returns without calling fn. A
// store whose area was never touched is seeded before fn sees it.
void edit(const std::shared_ptr<SeededState>& state, const std::string& subdomain, const std::function<void(Area&)>& fn) {
  std::lock_guard lk(state->mu);
  StoreRecord* store = state->findStore(subdomain);
  if (!store) return;
  fn(areaOf(*state, store->id));
}

// Takes no lock itself.
Area& heldArea(SeededState& state, int storeId) { return areaOf(state, storeId); }

}  // namespace customers

void registerCustomerRoutes(Server& server, const StatePtr& state) {
  onArea(server, state, "GET", "/dashboard/customers", [](SeededState&, customers::Area& a, const Request& req) {
    return Response::json(pagedAnswer(filteredCustomers(a, req), req, 20, false));
  });
  // Counts customers per city, in the order each city first appears. Null and empty cities are
  // left out.
  onArea(server, state, "GET", "/dashboard/customers/cities", [](SeededState&, customers::Area& a, const Request&) {
    std::vector<std::pair<std::string, int>> counts;
    for (const Json& c : a.customers) {
      const std::string city = textOf(c["city"]);
      if (city.empty()) continue;
      auto it = std::find_if(counts.begin(), counts.end(), [&](const auto& p) { return p.first == city; });
      if (it == counts.end()) counts.emplace_back(city, 1);
      else ++it->second;
    }
    Json data = Json::array();
    for (const auto& [city, n] : counts) data.push_back({{"city", city}, {"customers", n}});
    return Response::json({{"data", data}});
  });
  // Uses the same filters and sort as the list, so the export holds one name per line for every
  // row that query would show, across all pages.
  onArea(server, state, "GET", "/dashboard/customers/export", [](SeededState&, customers::Area& a, const Request& req) {
    // Not a real workbook: one line per customer is enough to check what was exported.
    std::string body = "PK\x03\x04";
    for (const Json& c : filteredCustomers(a, req)) body += textOf(c["name"]) + "\n";
    Response r = Response::text(body, 200, "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
    r.headers.emplace_back("Content-Disposition", "attachment; filename=\"customers-2026.xlsx\"");
    return r;
  });
  onArea(server, state, "POST", "/dashboard/customers/import", importCustomers);

  onArea(server, state, "GET", "/dashboard/reviews", listReviews);
  // Both POST actions and both DELETE forms go to reviewAction, which tells them apart by the last
  // path piece and the method.
  onArea(server, state, "POST", "/dashboard/reviews/[^/]+/(reply|visibility)", reviewAction);
  onArea(server, state, "DELETE", "/dashboard/reviews/[^/]+(/reply)?", reviewAction);

  onArea(server, state, "GET", "/dashboard/wallet/topups", listTopups);
  onArea(server, state, "POST", "/dashboard/wallet/topups/[^/]+/(approve|reject)", topupAction);
  onArea(server, state, "GET", "/dashboard/wallet/topups/[^/]+/receipt", receipt);

  // Subscribers, like carts below, are paged 50 at a time in stored order.
  onArea(server, state, "GET", "/dashboard/newsletter", [](SeededState&, customers::Area& a, const Request& req) {
    return Response::json(pagedAnswer(a.subscribers, req, 50, false));
  });

  onArea(server, state, "GET", "/dashboard/abandoned-carts", [](SeededState&, customers::Area& a, const Request& req) {
    return Response::json(pagedAnswer(a.carts, req, 50, false));
  });
  onArea(server, state, "GET", "/dashboard/abandoned-carts/[^/]+/reminder",
         [](SeededState&, customers::Area& a, const Request& req) {
           Json* c = customersById(a.carts, segment(req.path, 1));
           if (!c) return validationError("id", "السلة غير موجودة.", 404);
           // The link keeps only the phone's digits, so the leading '+' is dropped. can is always
           // true and hint always empty.
           const std::string digits = asciiDigits(textOf((*c)["phone"]));
           std::string wa = "https://wa.me/";
           for (char ch : digits)
             if (ch >= '0' && ch <= '9') wa += ch;
           return Response::json({{"data", {{"can", true}, {"hint", ""}, {"message", "سلتك بانتظارك"},
                                            {"wa_link", wa + "?text=%D8%B3%D9%84%D8%AA%D9%83"}}}});
         });
  onArea(server, state, "POST", "/dashboard/abandoned-carts/[^/]+/remind",
         [](SeededState&, customers::Area& a, const Request& req) {
           // An unknown cart id is ignored and the answer is still success; a known cart gets a
           // fixed reminded_at.
           if (Json* c = customersById(a.carts, segment(req.path, 1))) (*c)["reminded_at"] = "2026-12-15T00:00:00Z";
           return Response::json({{"message", "تم."}});
         });

  onArea(server, state, "GET", "/dashboard/varnu", [](SeededState&, customers::Area& a, const Request&) {
    return Response::json(a.varnu);
  });
  onArea(server, state, "PATCH", "/dashboard/varnu", [](SeededState&, customers::Area& a, const Request& req) {
    // varnuFails, which tests set through edit, makes every PATCH answer 500 before the body is
    // read.
    if (a.varnuFails) return Response::json({{"message", "تعذّر حفظ الإعداد الآن."}}, 500);
    const Json body = req.json();
    if (!member(body, "enabled").is_boolean()) return validationError("enabled", "القيمة مطلوبة.");
    a.varnu["enabled"] = body["enabled"];
    // live_count becomes 2 when enabled and 0 when disabled. blocked and blockers stay as they
    // are.
    a.varnu["live_count"] = body["enabled"].get<bool>() ? 2 : 0;
    return Response::json(a.varnu);
  });
}

}  // namespace fakestore
