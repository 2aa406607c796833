#pragma once

// The digital set-up and the digital hub in a window like the app's, against the seeded fake
// store with its owner signed in to "demo".

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "core/api_client.h"
#include "support/screen_test.h"

namespace digital_test {

using api_test::api;
using fakestore::Request;
using fakestore::Response;
using screen_test::u;

class DigitalTest : public screen_test::ScreenTest {
protected:
    QSize windowSize() const override { return {1000, 900}; }

    // The id and name of a product of the seeded catalogue.
    std::pair<QString, QString> product(int index = 0) {
        const Json answer = harness::runTask(ApiClient::get(QStringLiteral("/dashboard/products")));
        const Json& row = answer.at("data").at(index);
        const Json& id = row.at("id");
        return {QString::fromStdString(id.is_string() ? id.get<std::string>() : id.dump()),
                QString::fromStdString(row.at("name").get<std::string>())};
    }

    // The body of the last `method` request to `path`.
    Json lastBody(const std::string& method, const std::string& path) const {
        const auto all = requests(method, path);
        return all.empty() ? Json(nullptr) : all.back().json();
    }

    void type(const char* field, const QString& text) {
        auto* f = shown<QLineEdit>(field);
        ASSERT_NE(f, nullptr) << field;
        f->selectAll();
        f->del();
        typeText(f, text);
    }
};

}  // namespace digital_test
