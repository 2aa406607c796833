/*
 * Shared setup for the product-section tests. SectionsTest builds on the forms fixture and resets
 * the brand suggestions and the static add-on switches around each test. Its helpers edit a seeded
 * product in the fake store, open the add or edit screen and wait until it has loaded, then press
 * save and return the JSON body the form sent. FixedZone pins the process time zone for one scope,
 * so UTC day bounds in the sale schedule come out the same on every machine.
 */
#pragma once

// The product forms with their sections, against the seeded fake store, in a fixed time
// zone three hours east of UTC (no summer time), so day bounds sent as UTC are known.

#include <QComboBox>
#include <cstdlib>
#include <ctime>

#include "products/forms/product_forms_fixture.h"
#include "screens/products/add_product_screen.h"
#include "screens/products/edit_product_screen.h"
#include "screens/products/section_brand_sale.h"
#include "kit/load_view.h"
#include "widgets/app_switch.h"

namespace product_sections_test {

using product_forms_test::u;

// Local time at UTC+3 for the lifetime of the object.
class FixedZone {
public:
    // POSIX TZ offsets count west as positive, so "<+03>-3" means three hours ahead of UTC; tzset
    // makes the C time functions pick the change up.
    FixedZone() {
        // Keeps an existing TZ so the destructor can restore it; when TZ is unset, old_ stays
        // empty.
        if (const char* tz = std::getenv("TZ")) old_ = tz;
        ::setenv("TZ", "<+03>-3", 1);
        ::tzset();
    }
    ~FixedZone() {
        // An empty saved value is read as "TZ was unset", so a TZ that held an empty string comes
        // back unset.
        if (old_.empty()) ::unsetenv("TZ");
        else ::setenv("TZ", old_.c_str(), 1);
        ::tzset();
    }

private:
    std::string old_;
};

class SectionsTest : public product_forms_test::FormsTest {
protected:
    void SetUp() override {
        product_forms_test::FormsTest::SetUp();
        // The add-on switches are static on ApiClient, so both SetUp and TearDown reset them;
        // otherwise one test's addonsOff call would leak into the next.
        brand_suggestions::resetForTests();
        ApiClient::addonsMode = QStringLiteral("off");
        ApiClient::addonsOff.clear();
    }
    void TearDown() override {
        ApiClient::addonsMode = QStringLiteral("off");
        ApiClient::addonsOff.clear();
        product_forms_test::FormsTest::TearDown();
    }
    // Add-ons active with these ones off.
    static void addonsOff(const QStringList& off) {
        ApiClient::addonsMode = QStringLiteral("simple");
        ApiClient::addonsOff = off;
    }
    void changeProduct(const QString& id, const std::function<void(Json&)>& fn) {
        const int sid = storeId();
        // The change goes into the fake store's seeded state, so it must run before openEdit loads
        // the product. fn is called for every row of the current store whose id matches.
        withState([&](fakestore::SeededState& st) {
            for (Json& p : *fakestore::catalogRows(st, sid).products)
                if (fakestore::textOf(p["id"]) == id.toStdString()) fn(p);
        });
    }
    AddProductScreen* openAdd() {
        auto* page = open(new AddProductScreen);
        // The add screen counts as ready once the category picker holds at least three entries and
        // the settings request has gone out. The drain then lets the remaining replies settle.
        EXPECT_TRUE(until([&] { return find<QComboBox>("categoryPicker")->count() >= 3; }));
        EXPECT_TRUE(until([&] { return !requests("GET", "/dashboard/settings").empty(); }));
        harness::drainEvents(50);
        return page;
    }
    EditProductScreen* openEdit(const QString& id) {
        auto* page = open(new EditProductScreen(id));
        // The edit form is usable only after its load view switches to Content, that is, once the
        // product has arrived.
        EXPECT_TRUE(until([&] { return find<kit::LoadView>("editLoad")->state() == kit::LoadView::State::Content; }));
        harness::drainEvents(20);
        return page;
    }
    QLineEdit* field(const char* name) { return find<QLineEdit>(name); }
    // Presses the form's save and waits for the body it sent.
    Json saveEdit(const QString& id) {
        // Counting the PUTs before the click lets the wait tell the new request from earlier ones.
        // If none arrives, the expectation fails and an empty Json is returned instead of reading
        // an empty list.
        const size_t before = requests("PUT", "/dashboard/products/" + id.toStdString()).size();
        click(find("saveProduct"));
        EXPECT_TRUE(until([&] { return requests("PUT", "/dashboard/products/" + id.toStdString()).size() > before; }));
        const auto sent = requests("PUT", "/dashboard/products/" + id.toStdString());
        return sent.empty() ? Json() : sent.back().json();
    }
    Json saveAdd(const QString& name, const QString& price) {
        // Same counting as saveEdit. Name and price are typed first so the add form has something
        // to send.
        const size_t before = requests("POST", "/dashboard/products").size();
        type(field("productName"), name);
        type(field("salePrice"), price);
        click(find("addProduct"));
        EXPECT_TRUE(until([&] { return requests("POST", "/dashboard/products").size() > before; }));
        const auto sent = requests("POST", "/dashboard/products");
        return sent.empty() ? Json() : sent.back().json();
    }
};

}  // namespace product_sections_test
