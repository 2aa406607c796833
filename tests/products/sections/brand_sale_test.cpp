/*
 * Tests BrandSaleController, the brand-suggestion helpers, and the brand, supplier and sale
 * sections of the product forms. The controller tests set its fields directly and call validate,
 * payload, load and loadTemplate without any window. The form tests open the add or edit form,
 * type into named fields and read the JSON body the form sends to the fake store. Tests that turn
 * local days into UTC strings hold a FixedZone for their whole run. brand_suggestions::get is
 * checked to share one request per store and to answer later calls from its cache.
 */
#include "products/sections/sections_fixture.h"

#include <gtest/gtest.h>

namespace product_sections_test {
namespace {

using harness::drainEvents;

QDate day(int y, int m, int d) { return QDate(y, m, d); }

TEST(BrandSaleRules, ValidationInOrder) {
    FixedZone zone;
    // Each case gives the controller a switch state, raw price text, the product's base price,
    // optional days and whether the add-on is on. expected is the first error validate returns, so
    // the order of the checks is part of what is tested.
    struct Case {
        const char* name;
        bool on;
        const char* price;
        std::optional<double> base;
        std::optional<QDate> start, end;
        bool addon;
        const char* expected;  // empty: accepted
    };
    const QDate d1 = day(2026, 5, 2);
    // Blank, zero and unreadable prices share one message. A price equal to the base is refused, a
    // missing base skips that comparison, and Arabic-Indic digits are read as a number.
    const std::vector<Case> cases = {
        {"off is not checked", false, "", 100.0, {}, {}, true, ""},
        {"add-on off is not checked", true, "", 100.0, {}, {}, false, ""},
        {"empty price", true, "  ", 100.0, {}, {}, true, "اكتب سعر التخفيض."},
        {"zero price", true, "0", 100.0, {}, {}, true, "اكتب سعر التخفيض."},
        {"unreadable price", true, "abc", 100.0, {}, {}, true, "اكتب سعر التخفيض."},
        {"equal to the base", true, "100", 100.0, {}, {}, true, "سعر التخفيض لازم يكون أقل من السعر."},
        {"no base to compare", true, "500", std::nullopt, {}, {}, true, ""},
        {"same day", true, "80", 100.0, d1, d1, true, ""},
        {"end before start", true, "80", 100.0, d1, d1.addDays(-1), true,
         "تاريخ نهاية التخفيض لازم يكون بعد البداية."},
        {"price checked before dates", true, "", 100.0, d1, d1.addDays(-1), true, "اكتب سعر التخفيض."},
        {"Arabic digits", true, "٨٠", 100.0, {}, {}, true, ""},
    };
    for (const Case& c : cases) {
        BrandSaleController ctrl;
        ctrl.saleOn = c.on;
        ctrl.salePrice = QString::fromUtf8(c.price);
        // Bounds go through dayStart and dayEnd, so the same-day case compares the start and the
        // end of one day, not two equal instants, and passes. The day before as the end fails.
        if (c.start) ctrl.saleStart = BrandSaleController::dayStart(*c.start);
        if (c.end) ctrl.saleEnd = BrandSaleController::dayEnd(*c.end);
        const std::optional<QString> got = ctrl.validate(c.base, c.addon);
        EXPECT_EQ(got.value_or(QString()), QString::fromUtf8(c.expected)) << c.name;
    }
}

TEST(BrandSaleRules, PayloadSendsLocalDayBoundsAsUtc) {
    // While zone lives, local midnight of 2 May is sent as 21:00 UTC on 1 May and the end of 9 May
    // as 20:59 UTC on 9 May, so dayEnd stops at 23:59 local time.
    FixedZone zone;
    BrandSaleController ctrl;
    ctrl.brand = u("  نايكي ");
    ctrl.supplier = u("مستودع");
    ctrl.saleOn = true;
    ctrl.salePrice = QStringLiteral(" 80 ");
    ctrl.saleStart = BrandSaleController::dayStart(day(2026, 5, 2));
    ctrl.saleEnd = BrandSaleController::dayEnd(day(2026, 5, 9));
    // The first flag of payload adds brand and supplier, and the second adds the three sale keys.
    // The brand is trimmed, and the price text " 80 " becomes the number 80.0.
    EXPECT_EQ(ctrl.payload(true, true).dump(),
              Json({{"brand", "نايكي"},
                    {"supplier", "مستودع"},
                    {"sale_price", 80.0},
                    {"sale_starts_at", "2026-05-01T21:00:00.000Z"},
                    {"sale_ends_at", "2026-05-09T20:59:00.000Z"}})
                  .dump());
    EXPECT_EQ(ctrl.payload(false, false), Json::object());
    EXPECT_FALSE(ctrl.payload(false, true).contains("brand"));
    EXPECT_FALSE(ctrl.payload(true, false).contains("sale_price"));

    // A sale without dates runs from now on without an end.
    ctrl.saleStart.reset();
    ctrl.saleEnd.reset();
    EXPECT_EQ(ctrl.payload(false, true).dump(),
              Json({{"sale_price", 80.0}, {"sale_starts_at", nullptr}, {"sale_ends_at", nullptr}}).dump());
    // Switched off, or without a usable price: everything null, dates kept in the controller.
    ctrl.saleStart = BrandSaleController::dayStart(day(2026, 5, 2));
    for (auto change : std::vector<std::function<void(BrandSaleController&)>>{
             [](BrandSaleController& c) { c.saleOn = false; }, [](BrandSaleController& c) { c.salePrice = "0"; }}) {
        // Each change is applied to a fresh copy of ctrl, so the price-zero case is not also
        // switched off by the first lambda.
        BrandSaleController copy = ctrl;
        change(copy);
        EXPECT_EQ(copy.payload(false, true).dump(),
                  Json({{"sale_price", nullptr}, {"sale_starts_at", nullptr}, {"sale_ends_at", nullptr}}).dump());
    }
}

TEST(BrandSaleRules, LoadsStoredValuesAndTemplatesTouchOnlyBrandAndSupplier) {
    FixedZone zone;
    BrandSaleController ctrl;
    // The stored price arrives as a string with a trailing zero, and the start carries
    // microseconds. The end is not a date and is dropped.
    ctrl.load(Json{{"brand", "زارا"}, {"sale_price", "75.50"}, {"sale_starts_at", "2026-05-01T21:00:00.000000Z"},
                   {"sale_ends_at", "not a date"}, {"sale_live", true}});
    EXPECT_EQ(ctrl.brand, u("زارا"));
    EXPECT_EQ(ctrl.supplier, QString());
    // A stored price alone turns the switch on. It is shown as 75.5, without the trailing zero,
    // and the start at 21:00 UTC on 1 May is read back as local midnight of 2 May.
    EXPECT_TRUE(ctrl.saleOn);
    EXPECT_EQ(ctrl.salePrice, QStringLiteral("75.5"));
    ASSERT_TRUE(ctrl.saleStart);
    EXPECT_EQ(ctrl.saleStart->date(), day(2026, 5, 2));
    EXPECT_EQ(ctrl.saleStart->time(), QTime(0, 0));
    EXPECT_FALSE(ctrl.saleEnd);
    EXPECT_TRUE(ctrl.saleLive);

    BrandSaleController none;
    // A null price leaves the switch off and the text empty. sale_live counts only as a real
    // boolean, so the string "true" gives false.
    none.load(Json{{"sale_price", nullptr}, {"sale_live", "true"}});
    EXPECT_FALSE(none.saleOn);
    EXPECT_EQ(none.salePrice, QString());
    EXPECT_FALSE(none.saleLive);

    // loadTemplate takes the supplier, ignores the null brand and the sale price, and leaves the
    // stored sale start in place.
    ctrl.loadTemplate(Json{{"supplier", "مستودع الأمل"}, {"brand", nullptr}, {"sale_price", 10}});
    EXPECT_EQ(ctrl.brand, u("زارا"));
    EXPECT_EQ(ctrl.supplier, u("مستودع الأمل"));
    EXPECT_EQ(ctrl.salePrice, QStringLiteral("75.5"));
    EXPECT_TRUE(ctrl.saleStart);
}

TEST(BrandSaleRules, SuggestionOffers) {
    const QStringList list = {u("نايكي"), QStringLiteral("Nike"), QStringLiteral("Nike Air"), QStringLiteral("Adidas"),
                              QStringLiteral("Puma"), QStringLiteral("Nikon")};
    struct Case {
        QString text;
        QStringList expected;
    };
    // With no text, the first three entries come back in list order. Matching ignores case and
    // surrounding spaces. Only an entry equal to the text exactly as typed is left out, so " nike
    // " still offers Nike.
    const std::vector<Case> cases = {
        {QString(), {u("نايكي"), QStringLiteral("Nike"), QStringLiteral("Nike Air")}},
        {QStringLiteral("nik"), {QStringLiteral("Nike"), QStringLiteral("Nike Air"), QStringLiteral("Nikon")}},
        {QStringLiteral("Nike"), {QStringLiteral("Nike Air")}},  // the exact entry is hidden
        {QStringLiteral(" nike "), {QStringLiteral("Nike"), QStringLiteral("Nike Air")}},
        {QStringLiteral("zz"), {}},
    };
    for (const Case& c : cases) EXPECT_EQ(brand_suggestions::offers(list, c.text), c.expected) << c.text.toStdString();
}

class BrandSaleFormsTest : public SectionsTest {};

TEST_F(BrandSaleFormsTest, TheEditFormLoadsAndSendsBrandSupplierAndSale) {
    FixedZone zone;
    const QString id = seedProduct();
    changeProduct(id, [](Json& p) {
        p["brand"] = "زارا";
        p["supplier"] = "مستودع الأمل";
        p["sale_price"] = 1200.0;
        p["sale_starts_at"] = "2026-05-01T21:00:00.000Z";
        p["sale_ends_at"] = "2026-05-09T20:59:00.000Z";
        p["sale_live"] = true;
    });
    // The stored 1200.0 is shown as 1200, and the live flag shows the banner. The start at 21:00
    // UTC on 1 May appears as the local day 2 May.
    openEdit(id);
    EXPECT_EQ(field("brandField")->text(), u("زارا"));
    EXPECT_EQ(field("supplierField")->text(), u("مستودع الأمل"));
    EXPECT_EQ(field("salePriceField")->text(), QStringLiteral("1200"));
    EXPECT_TRUE(find<AppSwitchListTile>("saleSwitch")->appSwitch()->value());
    EXPECT_TRUE(find("saleLiveBanner")->isVisibleTo(window.get()));
    EXPECT_EQ(find<QLabel>("saleStartValue")->text(), u("السبت 2 مايو"));
    harness::saveScreenshot(find("section_sale_schedule"), "product_sections_sale_loaded");

    // A sale price at the selling price is refused before anything is sent.
    type(field("salePriceField"), QStringLiteral("1500"));
    click(find("saveProduct"));
    EXPECT_TRUE(sawSnack(u("سعر التخفيض لازم يكون أقل من السعر.")));
    EXPECT_TRUE(requests("PUT", "/dashboard/products/" + id.toStdString()).empty());

    type(field("salePriceField"), QStringLiteral("1100"));
    type(field("brandField"), u(" نايكي "));
    const Json body = saveEdit(id);
    EXPECT_EQ(body["brand"], "نايكي");
    EXPECT_EQ(body["supplier"], "مستودع الأمل");
    EXPECT_EQ(body["sale_price"], 1100.0);
    EXPECT_EQ(body["sale_starts_at"], "2026-05-01T21:00:00.000Z");
    EXPECT_EQ(body["sale_ends_at"], "2026-05-09T20:59:00.000Z");
}

TEST_F(BrandSaleFormsTest, SwitchingTheSaleOffSendsNulls) {
    const QString id = seedProduct();
    changeProduct(id, [](Json& p) { p["sale_price"] = 1200.0; });
    openEdit(id);
    // Toggling the switch hides the price field. The save still carries sale_price and both dates,
    // as nulls.
    find<AppSwitchListTile>("saleSwitch")->appSwitch()->toggle();
    drainEvents(10);
    EXPECT_FALSE(field("salePriceField")->isVisibleTo(window.get()));
    const Json body = saveEdit(id);
    EXPECT_TRUE(body.contains("sale_price") && body["sale_price"].is_null()) << body.dump();
    EXPECT_TRUE(body["sale_starts_at"].is_null());
    EXPECT_TRUE(body["sale_ends_at"].is_null());
}

TEST_F(BrandSaleFormsTest, TheAddFormSendsItsKeysAndNothingWhileTheAddOnsAreOff) {
    {
        openAdd();
        type(field("brandField"), u("نايكي"));
        find<AppSwitchListTile>("saleSwitch")->appSwitch()->toggle();
        type(field("salePriceField"), QStringLiteral("20"));
        const Json body = saveAdd(u("حذاء"), QStringLiteral("25"));
        EXPECT_EQ(body["brand"], "نايكي");
        // The untouched supplier is sent as an empty string rather than left out, and a sale
        // without days sends a null start.
        EXPECT_EQ(body["supplier"], "");
        EXPECT_EQ(body["sale_price"], 20.0);
        EXPECT_TRUE(body["sale_starts_at"].is_null());
    }
    ASSERT_TRUE(until([&] { return resultCame; }));
    // With both add-ons off, their sections are hidden and none of the five keys is sent, not even
    // as null.
    addonsOff({QStringLiteral("brand_supplier"), QStringLiteral("sale_schedule")});
    openAdd();
    EXPECT_FALSE(find("section_brand_supplier")->isVisibleTo(window.get()));
    EXPECT_FALSE(find("section_sale_schedule")->isVisibleTo(window.get()));
    const Json body = saveAdd(u("حذاء"), QStringLiteral("25"));
    for (const char* key : {"brand", "supplier", "sale_price", "sale_starts_at", "sale_ends_at"})
        EXPECT_FALSE(body.contains(key)) << key;
}

TEST_F(BrandSaleFormsTest, SuggestionsAreAskedOnceAndBelongToOneStore) {
    const QString id = seedProduct();
    changeProduct(id, [](Json& p) {
        p["brand"] = "Nike";
        p["supplier"] = "مستودع الأمل";
    });
    std::vector<QStringList> brands;
    // Two calls made back to back share one GET, and both callbacks get the same list.
    for (int i = 0; i < 2; ++i)
        brand_suggestions::get([&](const brand_suggestions::Pair& p) { brands.push_back(p.brands); });
    ASSERT_TRUE(until([&] { return brands.size() == 2; }));
    EXPECT_EQ(brands[0], QStringList{QStringLiteral("Nike")});
    EXPECT_EQ(brands[1], brands[0]);
    EXPECT_EQ(int(requests("GET", "/dashboard/products/brand-suggestions").size()), 1);
    // Once cached, the callback runs before get returns, which is why brands holds three entries
    // without any wait.
    brand_suggestions::get([&](const brand_suggestions::Pair& p) { brands.push_back(p.brands); });
    EXPECT_EQ(brands.size(), 3u);  // answered from the cache at once
    EXPECT_EQ(int(requests("GET", "/dashboard/products/brand-suggestions").size()), 1);

    // Another store of another merchant never sees these names: it asks for its own.
    const std::optional<QString> token = ApiClient::token;
    const std::optional<QString> subdomain = ApiClient::subdomain;
    // Signing into another merchant's store and pointing the subdomain at it must bring a fresh
    // request and an empty list, not the first store's names.
    ApiClient::token = QString::fromStdString(store->signIn(fakestore::SeededStore::kMultiEmail, "alpha"));
    ApiClient::subdomain = QStringLiteral("alpha");
    brand_suggestions::get([&](const brand_suggestions::Pair& p) { brands.push_back(p.brands); });
    ASSERT_TRUE(until([&] { return brands.size() == 4; }));
    EXPECT_TRUE(brands[3].isEmpty());
    EXPECT_EQ(int(requests("GET", "/dashboard/products/brand-suggestions").size()), 2);
    // Back in the first store (a new sign-in): asked again rather than kept from before.
    ApiClient::token = QString::fromStdString(store->signIn(fakestore::SeededStore::kOwnerEmail, "demo"));
    ApiClient::subdomain = subdomain;
    brand_suggestions::get([&](const brand_suggestions::Pair& p) { brands.push_back(p.brands); });
    ASSERT_TRUE(until([&] { return brands.size() == 5; }));
    EXPECT_EQ(brands[4], QStringList{QStringLiteral("Nike")});
    EXPECT_EQ(int(requests("GET", "/dashboard/products/brand-suggestions").size()), 3);
    (void)token;

    // The field offers them while it has the focus.
    openAdd();
    auto* brand = field("brandField");
    brand->setFocus();
    type(brand, QStringLiteral("ni"));
    ASSERT_TRUE(until([&] { return brand->completer()->popup()->isVisible(); }, 2000));
    EXPECT_EQ(brand->completer()->model()->rowCount(), 1);
}

}  // namespace
}  // namespace product_sections_test
