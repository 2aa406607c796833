#pragma once

// Request shapes as tables: each row runs one service call against the programmable
// server and states what must arrive (method, path, raw query, body text).

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "api/api_fixture.h"
#include "services/service_common.h"

namespace services_test {

using api_test::Request;
using api_test::Response;

struct Shape {
    const char* name;
    std::function<QCoro::Task<>()> call;
    std::string method;
    std::string path;   // as sent, without the API prefix
    std::string query;  // raw query, "" for none
    // The body exactly (key order included), as compact JSON; none when no body is sent.
    std::optional<std::string> body;
    Json answer = Json{{"data", Json::object()}};
};

class ServiceShapes : public api_test::ApiTest {
protected:
    void SetUp() override {
        ApiTest::SetUp();
        signedIn();
    }

    // The one request a row's call made.
    Request only() {
        const std::vector<Request> all = server.requests();
        EXPECT_EQ(all.size(), 1u);
        return all.empty() ? Request{} : all.back();
    }

    void check(const std::vector<Shape>& rows) {
        for (const Shape& row : rows) {
            SCOPED_TRACE(row.name);
            server.clearRequests();
            const Json answer = row.answer;
            server.on("*", ".*", [answer](const Request&) { return Response::json(answer); });
            try {
                harness::runTask(row.call());
            } catch (const services::DecodeError&) {
                // The row checks the request; the stock answer need not suit the result.
            } catch (const std::exception& e) {
                ADD_FAILURE() << "call failed: " << e.what();
                continue;
            }
            const Request r = only();
            EXPECT_EQ(r.method, row.method);
            EXPECT_EQ(r.path, api_test::api(row.path));
            EXPECT_EQ(r.query, row.query);
            if (row.body) {
                const Json sent = r.json();
                EXPECT_EQ(sent.is_null() ? r.body : sent.dump(), *row.body);
            } else {
                EXPECT_EQ(r.body, "");
            }
        }
    }
};

}  // namespace services_test
