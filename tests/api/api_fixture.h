#pragma once

// A programmable fake server on 127.0.0.1 that ApiClient talks to, with the client's
// static state reset around every test.

#include <QString>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "core/api_client.h"
#include "core/api_exception.h"
#include "fakestore/fakestore.h"
#include "support/harness.h"

namespace api_test {

using fakestore::Request;
using fakestore::Response;

// "/dashboard/x" as the server sees it.
inline std::string api(const std::string& path) { return "/api/v1" + path; }

inline QString q(const std::string& s) { return QString::fromStdString(s); }

// Runs the task and gives the ApiException it must fail with.
template <typename T>
ApiException apiFailure(QCoro::Task<T> task) {
    try {
        (void)harness::runTask(std::move(task));
    } catch (const ApiException& e) {
        return e;
    }
    ADD_FAILURE() << "expected an ApiException";
    return ApiException(QString());
}

inline ApiException apiFailure(QCoro::Task<> task) {
    try {
        harness::runTask(std::move(task));
    } catch (const ApiException& e) {
        return e;
    }
    ADD_FAILURE() << "expected an ApiException";
    return ApiException(QString());
}

class ApiTest : public harness::AppTest {
protected:
    void SetUp() override {
        harness::AppTest::SetUp();
        ApiClient::resetForTest();
        ASSERT_TRUE(server.start());
        useOrigin(server.origin());
        qunsetenv("KAVREL_SERVICE_DOMAIN");
    }

    void TearDown() override {
        server.stop();
        qunsetenv("KAVREL_API_ORIGIN");
        qunsetenv("KAVREL_SERVICE_DOMAIN");
        ApiClient::resetForTest();
        harness::AppTest::TearDown();
    }

    static void useOrigin(const std::string& origin) { qputenv("KAVREL_API_ORIGIN", QByteArray::fromStdString(origin)); }

    // Production addresses: no development origin.
    static void useProduction() { qunsetenv("KAVREL_API_ORIGIN"); }

    static void signedIn(const QString& token = QStringLiteral("tok-1"), const QString& sub = QStringLiteral("demo")) {
        ApiClient::token = token;
        ApiClient::subdomain = sub;
    }

    // Answers every method on the store path with the same response.
    void answer(const std::string& path, Response response) {
        server.on("*", api(path), [response](const Request&) { return response; });
    }

    std::vector<Request> requestsTo(const std::string& path) const {
        std::vector<Request> found;
        for (const Request& r : server.requests()) {
            if (r.path == api(path)) found.push_back(r);
        }
        return found;
    }

    // An origin where nothing listens.
    static std::string closedOrigin() {
        fakestore::Server probe;
        EXPECT_TRUE(probe.start());
        const std::string origin = probe.origin();
        probe.stop();
        return origin;
    }

    fakestore::Server server;
};

}  // namespace api_test
