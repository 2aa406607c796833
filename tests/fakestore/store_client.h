/*
 * A small HTTP client over cpp-httplib for tests: it holds the server's origin, a bearer token and
 * a tenant subdomain, and sends every request with those headers. raw makes the request and hands
 * back the status, body and content type without judging them. call adds a check against the
 * wanted status and parses the body, and get and post are shortcuts for call. A connection failure
 * is recorded as a test failure and yields an empty Reply with status 0 and no body.
 */
#pragma once

// A signed-in client of the seeded store for tests that look at what the app would see through
// the API: one call per request, the status checked against the one wanted.

#include "fakestore/fakestore.h"
#include "fakestore/seeded_state.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <string>

namespace store_test {

using fakestore::Json;

struct Reply {
  int status = 0;
  std::string body, contentType;
  Json json() const { return Json::parse(body, nullptr, false); }
};

class StoreClient {
 public:
  StoreClient(const fakestore::Server& server, std::string token,
              std::string tenant = fakestore::SeededStore::kDemoSubdomain)
      : origin_(server.origin()), token_(std::move(token)), tenant_(std::move(tenant)) {}

  Reply raw(const std::string& method, const std::string& path, const Json& body = nullptr) const {
    httplib::Client cli(origin_);
    const httplib::Headers headers{
        {"Accept", "application/json"}, {"Authorization", "Bearer " + token_}, {"X-Tenant-Subdomain", tenant_}};
    // Paths that already start with /api/ or /_ are sent as given; any other path gets the /api/v1
    // prefix.
    const std::string url = path.rfind("/api/", 0) == 0 || path.rfind("/_", 0) == 0 ? path : "/api/v1" + path;
    const std::string text = body.is_null() ? "{}" : body.dump();
    // Any method not named here, POST included, is sent as POST.
    httplib::Result res = method == "GET"      ? cli.Get(url, headers)
                          : method == "PUT"    ? cli.Put(url, headers, text, "application/json")
                          : method == "PATCH"  ? cli.Patch(url, headers, text, "application/json")
                          : method == "DELETE" ? cli.Delete(url, headers, text, "application/json")
                                               : cli.Post(url, headers, text, "application/json");
    if (!res) {
      ADD_FAILURE() << method << " " << path << ": " << httplib::to_string(res.error());
      return {};
    }
    return {res->status, res->body, res->get_header_value("Content-Type")};
  }

  Json call(const std::string& method, const std::string& path, const Json& body = nullptr, int want = 200) const {
    const Reply r = raw(method, path, body);
    EXPECT_EQ(r.status, want) << method << " " << path << ": " << r.body;
    return r.json();
  }
  Json get(const std::string& path, int want = 200) const { return call("GET", path, nullptr, want); }
  Json post(const std::string& path, const Json& body, int want = 200) const { return call("POST", path, body, want); }

 private:
  std::string origin_, token_, tenant_;
};

}  // namespace store_test
