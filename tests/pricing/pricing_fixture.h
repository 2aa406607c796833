#pragma once

// The pricing page, its sheet, the purchase pricing card and the purchase price field,
// against the seeded fake store with its owner signed in to "demo".

#include <QCheckBox>
#include <QComboBox>

#include "fakestore/seeded_pricing.h"
#include "products/forms/product_forms_fixture.h"
#include "kit/controls.h"
#include "kit/load_view.h"

namespace pricing_test {

using api_test::api;
using product_forms_test::u;

class PricingTest : public product_forms_test::FormsTest {
protected:
    void SetUp() override {
        product_forms_test::FormsTest::SetUp();
        SnackMessenger::instance().setTimeScale(0.01);
    }
    // The demo store's pricing state (lock held while `fn` runs).
    void withPricing(const std::function<void(fakestore::StorePricing&)>& fn) {
        const int sid = storeId();
        withState([&](fakestore::SeededState& st) { fn(fakestore::storePricing(st, sid)); });
    }
    void setCurrency(const std::string& code) {
        withState([&](fakestore::SeededState& st) { st.findStore("demo")->currency = code; });
    }
    // The first `n` products of the catalogue, newest first: (id, price).
    std::vector<std::pair<std::string, double>> firstPrices(size_t n) {
        std::vector<std::pair<std::string, double>> out;
        const int sid = storeId();
        withState([&](fakestore::SeededState& st) {
            for (const Json& p : *fakestore::catalogRows(st, sid).products) {
                if (out.size() == n) break;
                out.emplace_back(fakestore::textOf(p["id"]), p["base_price"].get<double>());
            }
        });
        return out;
    }
    std::vector<Json> bodies(const std::string& method, const std::string& path) const {
        std::vector<Json> out;
        for (const auto& r : requests(method, path)) out.push_back(r.json());
        return out;
    }
    QString text(const char* name) {
        if (auto* l = find<QLabel>(name)) return l->text();
        if (auto* b = find<QAbstractButton>(name)) return b->text();
        return QStringLiteral("<absent>");
    }
    bool shown(const char* name) {
        QWidget* w = find(name);
        return w && w->isVisibleTo(window.get());
    }
};

}  // namespace pricing_test
