// What a reply proposes, read into its entry, and the bodies the store receives when the
// merchant accepts: a shipping zone added to the stored list, a product published.

#include <gtest/gtest.h>

#include "core/api_exception.h"
#include "models/assistant_conversation.h"
#include "services/products_service.h"
#include "services/settings_service.h"

namespace {

// Turns the UTF-8 literals into QString for comparisons.
QString utf8(const char* s) { return QString::fromUtf8(s); }

// Each action type maps to a kind; only a settings change or a shipping zone offers Apply, a
// product offers Publish instead, and navigation offers neither.
TEST(AssistantEntries, AReplyIsReadIntoItsTypedProposals) {
    using Kind = AssistantAction::Kind;
    const struct {
        const char* name;
        Json action;
        Kind kind;
        bool appliesOnce;
    } cases[] = {
        {"navigate", {{"type", "navigate"}, {"target", "coupons"}}, Kind::Navigate, false},
        {"settings", {{"type", "apply"}, {"settings", {{"x", 1}}}}, Kind::ApplySettings, true},
        {"zone", {{"type", "add_shipping_zone"}, {"zone", {{"name", "حلب"}}}}, Kind::AddShippingZone, true},
        {"product", {{"type", "create_product"}, {"product", {{"name", "قميص"}}}}, Kind::CreateProduct, false},
        {"unknown type", {{"type", "launch"}}, Kind::None, false},
        {"not an object", "apply", Kind::None, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each action is wrapped in a minimal reply with text, which always reads as an assistant
        // entry.
        const AssistantEntry e = AssistantEntry::fromReply({{"reply", "تم"}, {"action", c.action}});
        EXPECT_EQ(e.role, AssistantEntry::Role::Assistant);
        EXPECT_EQ(e.action.kind, c.kind);
        EXPECT_EQ(e.offersApply(), c.appliesOnce);
        EXPECT_EQ(e.offersPublish(), c.kind == Kind::CreateProduct);
    }

    // One reply carrying every kind of proposal at once: an apply action, two pending writes, two
    // images and an add-on setup.
    AssistantEntry e = AssistantEntry::fromReply(
        {{"reply", "اقتراحان"},
         {"action", {{"type", "apply"}, {"summary", "تفعيل واتساب"}, {"settings", {{"whatsapp_contact", true}}}}},
         {"pending_writes",
          {{{"id", 11}, {"summary", "لون"}, {"values", {{"primary_color", "166534"}}}, {"preview_url", "https://p.test/1"}},
           {{"id", 12}, {"values", {{"primary_color", "#abc"}}}}}},
         {"images", {"https://cdn.test/a.jpg", "ftp://x"}},
         {"addon_setup", {{"setup", "inventory"}}}});
    EXPECT_EQ(e.text, utf8("اقتراحان"));
    EXPECT_EQ(e.action.summary, utf8("تفعيل واتساب"));
    EXPECT_EQ(e.action.settings, Json({{"whatsapp_contact", true}}));
    ASSERT_EQ(e.writes.size(), 2u);
    // A numeric write id is kept as text, so "11" is how the entry's writes are looked up.
    EXPECT_EQ(e.writes[0].id, utf8("11"));
    // A colour given as six digits without '#' reads as that colour.
    EXPECT_EQ(e.writes[0].colour, std::optional<uint32_t>(0x166534));
    EXPECT_EQ(e.writes[0].previewUrl, utf8("https://p.test/1"));
    EXPECT_EQ(e.writes[1].colour, std::nullopt);  // unreadable: no colour preview
    // The ftp link is dropped and only the HTTPS image is kept.
    EXPECT_EQ(e.images, QStringList{utf8("https://cdn.test/a.jpg")});
    ASSERT_TRUE(e.addonSetup.has_value());
    EXPECT_EQ(e.addonSetup->setup, utf8("inventory"));
    // An add-on setup without a title keeps the title empty.
    EXPECT_EQ(e.addonSetup->title, std::nullopt);

    // A colour picked on the card is shown and sent in place of the proposed one; once
    // applied, the action is no longer offered.
    e.write(utf8("11"))->pickedColour = 0x9D174D;
    // shownColour prefers the colour picked on the card over the proposed one.
    EXPECT_EQ(e.writes[0].shownColour(), std::optional<uint32_t>(0x9D174D));
    // Setting applied alone withdraws the Apply offer; the action itself stays in the entry.
    e.applied = true;
    EXPECT_FALSE(e.offersApply());
}

// zonesWith keeps the stored zone objects in order, drops stored entries that are not objects, and
// appends the new zone with only its name, fee and per-kilogram fee, which is 0 unless the zone
// gives one; the extra key is not sent.
TEST(AssistantProposals, AZoneGoesAfterTheStoredObjectsWithAPerKilogramFee) {
    const Json zone = {{"name", "حلب"}, {"fee", 12000}, {"extra", "x"}};
    const Json added = {{"name", "حلب"}, {"fee", 12000}, {"per_kg", 0}};
    const struct {
        const char* name;
        Json stored;
        Json zone;
        Json zones;
    } cases[] = {
        {"after the stored ones", {{"shipping_zones", {{{"name", "دمشق"}, {"fee", 5}}}}}, zone,
         {{{"name", "دمشق"}, {"fee", 5}}, added}},
        {"stored entries that are not objects dropped", {{"shipping_zones", {"junk", {{"name", "دمشق"}}}}}, zone,
         {{{"name", "دمشق"}}, added}},
        {"nothing stored", Json::object(), zone, {added}},
        {"its own per-kilogram fee", Json::object(), {{"name", "حمص"}, {"fee", 1}, {"per_kg", 250}},
         {{{"name", "حمص"}, {"fee", 1}, {"per_kg", 250}}}},
    };
    for (const auto& c : cases) EXPECT_EQ(SettingsService::zonesWith(c.stored, c.zone), c.zones) << c.name;
}

TEST(AssistantProposals, AProductIsPublishedWithOneDefaultVariantHoldingItsStock) {
    // The price becomes base_price, and the stock becomes the stock of a single default variant.
    const Json body = ProductsService::proposedBody({{"name", "قميص"}, {"description", "قطن"}, {"price", 45000}, {"stock", 12}}, true);
    EXPECT_EQ(body["name"], "قميص");
    EXPECT_EQ(body["description"], "قطن");
    // An integer price is sent as a floating-point number, here 45000.0.
    EXPECT_EQ(body["base_price"], 45000.0);
    EXPECT_EQ(body["status"], "active");
    EXPECT_EQ(body["track_inventory"], true);
    EXPECT_EQ(body["variants"], Json::array({{{"name", "افتراضي"}, {"initial_stock", 12}, {"is_active", true}}}));
    // A fractional price is accepted, and a proposal without stock starts its variant at 0.
    EXPECT_EQ(ProductsService::proposedBody({{"name", "x"}, {"price", 1.5}}, false)["variants"][0]["initial_stock"], 0);

    // A price that is missing or not a number, or a stock that is not a whole number, throws a
    // UserFacingError with a line for the merchant; ADD_FAILURE marks a body that was built
    // anyway.
    const struct {
        const char* name;
        Json proposal;
        QString message;
    } refused[] = {
        {"price as text", {{"name", "x"}, {"price", "غالي"}}, utf8("السعر غير صالح")},
        {"no price", {{"name", "x"}}, utf8("السعر غير صالح")},
        {"stock not whole", {{"name", "x"}, {"price", 1}, {"stock", 2.5}}, utf8("الكمية غير صالحة")},
        {"stock as text", {{"name", "x"}, {"price", 1}, {"stock", "12"}}, utf8("الكمية غير صالحة")},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        try {
            (void)ProductsService::proposedBody(c.proposal, true);
            ADD_FAILURE() << "accepted";
        } catch (const UserFacingError& e) {
            EXPECT_EQ(e.message, c.message);
        }
    }
}

}  // namespace
