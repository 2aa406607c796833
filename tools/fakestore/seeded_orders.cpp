// Store API: online orders (paging, search, status filter, status changes) and customers.

#include "fakestore/seeded_state.h"

namespace fakestore {

namespace {

struct Sales {
  bool seeded = false;
  std::vector<Json> orders;  // newest first
  std::vector<Json> customers;
};

struct SalesBook {
  std::map<int, Sales> stores;
};
using BookPtr = std::shared_ptr<SalesBook>;

// Where an order may go next; anything else is refused as the real server does.
const std::map<std::string, std::set<std::string>>& transitions() {
  static const std::map<std::string, std::set<std::string>> next = {
      {"pending", {"confirmed", "cancelled"}},
      {"confirmed", {"processing", "cancelled"}},
      {"processing", {"shipped", "cancelled"}},
      {"shipped", {"delivered", "returned"}},
      {"delivered", {"returned"}},
  };
  return next;
}

Sales& salesOf(SeededState& st, const BookPtr& book, int storeId) {
  Sales& s = book->stores[storeId];
  if (s.seeded) return s;
  s.seeded = true;
  const char* names[] = {"أحمد الحلبي", "سارة الشامي", "محمد العلي", "ريم الخطيب", "Omar Haddad"};
  for (int i = 0; i < 5; ++i) {
    s.customers.push_back({{"id", st.newId()},
                           {"name", names[i]},
                           {"email", i == 4 ? Json("omar@example.test") : Json(nullptr)},
                           {"phone", "+96393310000" + std::to_string(i)},
                           {"orders_count", 9 - i},
                           {"total_spent", 25000.0 * (i + 1)}});
  }
  const char* statuses[] = {"pending", "confirmed", "processing", "shipped", "delivered", "cancelled"};
  for (int i = 0; i < 45; ++i) {
    const Json& customer = s.customers[i % 5];
    const int id = st.newId();
    s.orders.push_back({{"id", id},
                        {"number", "ORD-" + std::to_string(1000 + 45 - i)},
                        {"customer", customer["name"]},
                        {"phone", customer["phone"]},
                        {"total", 1500.0 * (i % 9 + 1)},
                        {"status", statuses[i % 6]},
                        {"created_at", "2026-12-" + std::string(i % 28 + 1 < 10 ? "0" : "") +
                                           std::to_string(i % 28 + 1) + "T10:00:00Z"},
                        {"payment_method", "cod"},
                        {"payment_status", "pending"},
                        {"items", Json::array({{{"product_name", "قميص قطن"}, {"variant_name", "افتراضي"},
                                                {"quantity", 1}, {"unit_price", 1500.0}, {"total_price", 1500.0}}})}});
  }
  return s;
}

Json summaryOf(const Json& order) {
  Json s = Json::object();
  for (const char* key : {"id", "number", "customer", "total", "status", "created_at"}) s[key] = order[key];
  return s;
}

Json* orderById(Sales& s, const std::string& id) {
  for (Json& o : s.orders)
    if (textOf(o["id"]) == id) return &o;
  return nullptr;
}

std::string segmentAt(const std::string& path, size_t index) {
  size_t start = 0;
  for (size_t i = 0; i < index; ++i) {
    start = path.find('/', start);
    if (start == std::string::npos) return {};
    ++start;
  }
  const size_t end = path.find('/', start);
  return path.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// "/api/v1/dashboard/orders/{id}/..." -> id
std::string orderIdOf(const Request& req) { return segmentAt(req.path, 5); }

Response listOrders(SeededState& st, const BookPtr& book, const Caller& who, const Request& req) {
  Sales& s = salesOf(st, book, who.store->id);
  const std::string status = req.param("status");
  const std::string search = trimmed(req.param("search"));
  std::vector<Json> rows;
  for (const Json& o : s.orders) {
    if (!status.empty() && textOf(o["status"]) != status) continue;
    if (!search.empty() && !containsFolded(textOf(o["number"]), search) &&
        !containsFolded(textOf(o["customer"]), search) && !containsFolded(textOf(o["phone"]), search))
      continue;
    rows.push_back(summaryOf(o));
  }
  return Response::json(pagedAnswer(rows, req, 20, false));
}

Response orderDetail(SeededState& st, const BookPtr& book, const Caller& who, const Request& req) {
  Sales& s = salesOf(st, book, who.store->id);
  Json* o = orderById(s, orderIdOf(req));
  if (!o) return validationError("id", "الطلب غير موجود.", 404);
  return Response::json({{"data", *o}});
}

Response orderAction(SeededState& st, const BookPtr& book, const Caller& who, const Request& req) {
  Sales& s = salesOf(st, book, who.store->id);
  Json* o = orderById(s, orderIdOf(req));
  if (!o) return validationError("id", "الطلب غير موجود.", 404);
  const std::string action = segmentAt(req.path, 6);
  if (action == "status") {
    const std::string next = textField(req.json(), "status");
    const auto it = transitions().find(textOf((*o)["status"]));
    if (it == transitions().end() || !it->second.count(next))
      return validationError("status", "لا يمكن نقل الطلب إلى هذه الحالة.");
    (*o)["status"] = next;
    return Response::json({{"data", summaryOf(*o)}});
  }
  if (action == "invoice") {
    return Response::json({{"data", {{"number", (*o)["number"]}, {"customer", (*o)["customer"]},
                                     {"total", (*o)["total"]}, {"items", (*o)["items"]}}}});
  }
  if (action == "send-confirmation") return Response::json({{"message", "أُرسل التأكيد عبر واتساب."}});
  // review-request
  const bool can = textOf((*o)["status"]) == "delivered";
  return Response::json({{"data", {{"can", can}, {"hint", can ? "" : "يُطلب التقييم بعد التسليم."},
                                   {"message", "شاركنا رأيك بطلبك"}, {"wa_link", can ? "https://wa.me/963933100000" : ""}}}});
}

Response listCustomers(SeededState& st, const BookPtr& book, const Caller& who, const Request& req) {
  Sales& s = salesOf(st, book, who.store->id);
  const std::string search = trimmed(req.param("search"));
  std::vector<Json> rows;
  for (const Json& c : s.customers) {
    if (!search.empty() && !containsFolded(textOf(c["name"]), search) && !containsFolded(textOf(c["phone"]), search))
      continue;
    rows.push_back(c);
  }
  return Response::json(pagedAnswer(rows, req, 20, false));
}

}  // namespace

void registerOrderRoutes(Server& server, const StatePtr& state) {
  auto book = std::make_shared<SalesBook>();
  auto bind = [book](auto fn) {
    return [book, fn](SeededState& st, const Caller& who, const Request& req) { return fn(st, book, who, req); };
  };
  onStore(server, state, "GET", "/dashboard/orders", bind(listOrders));
  onStore(server, state, "GET", "/dashboard/orders/[^/]+", bind(orderDetail));
  onStore(server, state, "PATCH", "/dashboard/orders/[^/]+/status", bind(orderAction));
  onStore(server, state, "GET", "/dashboard/orders/[^/]+/(invoice|review-request)", bind(orderAction));
  onStore(server, state, "POST", "/dashboard/orders/[^/]+/send-confirmation", bind(orderAction));
  onStore(server, state, "GET", "/dashboard/customers", bind(listCustomers));
}

}  // namespace fakestore
