/*
 * Checks how the shipping records decode loosely typed JSON. Each fromJson call is fed an empty
 * object, a filled reply or an odd value, and the tests assert the defaults, numeric text read as
 * numbers, malformed list entries dropped, and derived members such as verified(), done() and
 * copyWith(). The tests share no state except the sign-up page environment variable, which one
 * test sets and later unsets.
 */
#include <gmock/gmock.h>

#include "model_test_util.h"
#include "models/shipping.h"

using model_test::parse;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// An empty object gives empty texts, a zero cost-on-delivery, unset optionals and false flags, but
// the carrier label falls back to a fixed non-empty text rather than to empty.
TEST(ShipmentDecode, DefaultsProofsAndEvents) {
    const Shipment e = Shipment::fromJson(Json::object());
    EXPECT_EQ(e.id, "");
    EXPECT_EQ(e.carrierLabel, QStringLiteral("مرسال"));
    EXPECT_EQ(e.stateColor, "");
    EXPECT_EQ(e.cod, 0);
    EXPECT_FALSE(e.cost || e.dispatchedAt || e.deliveredAt);
    EXPECT_THAT(e.proofUrls, IsEmpty());
    EXPECT_THAT(e.events, IsEmpty());
    EXPECT_FALSE(e.isTest || e.canCancel || e.canRecall);

    // This reply checks how lenient decoding is: a numeric id is accepted, "25000" as text becomes
    // 25000, and the empty and null proof URLs are dropped so one remains. The non-object event
    // "x" is skipped, leaving a single event.
    const Shipment s = Shipment::fromJson(parse(R"({"id": 3, "carrier_label": "بابل",
        "cod": "25000", "cost": 2, "proof_urls": ["", null, "p1.jpg"],
        "delivered_at": "2024-03-05T12:07:00Z", "can_cancel": true,
        "events": [{"status": "picked", "label": "استلم", "unrecognised": true}, "x"]})"));
    EXPECT_EQ(s.carrierLabel, QStringLiteral("بابل"));
    EXPECT_EQ(s.cod, 25000);
    EXPECT_EQ(s.cost, 2);
    EXPECT_THAT(s.proofUrls, ElementsAre("p1.jpg"));
    EXPECT_EQ(s.deliveredAt, model_test::utc(2024, 3, 5, 12, 7));
    EXPECT_TRUE(s.canCancel);
    ASSERT_EQ(s.events.size(), 1u);
    // The unrecognised flag is read from the event object itself.
    EXPECT_TRUE(s.events[0].unrecognised);

    // An event decoded on its own from an empty object has an empty status, no occurrence time and
    // is not marked unrecognised.
    const ShipmentEvent ev = ShipmentEvent::fromJson(Json::object());
    EXPECT_EQ(ev.status, "");
    EXPECT_FALSE(ev.occurredAt || ev.unrecognised);
}

TEST(ShipmentCardDecode, CarrierLabel) {
    // Without a shipment, the card uses its own fallback label, which differs from the one a
    // Shipment defaults to.
    const ShipmentCard none = ShipmentCard::fromJson(Json::object());
    EXPECT_FALSE(none.shipment);
    EXPECT_EQ(none.carrierLabel, QStringLiteral("شركة الشحن"));
    EXPECT_FALSE(none.canDispatch);

    // A shipment given as text is not an object, so no shipment is decoded and the card's own
    // carrier_label is used.
    const ShipmentCard own = ShipmentCard::fromJson(
        parse(R"({"shipment": "S1", "carrier_label": "بابل", "can_dispatch": true})"));
    EXPECT_FALSE(own.shipment);
    EXPECT_EQ(own.carrierLabel, QStringLiteral("بابل"));
    EXPECT_TRUE(own.canDispatch);

    // Once a shipment object is present, its carrierLabel wins even if it is only the default. The
    // nested {"id": "s1"} has no label, so the Shipment fallback replaces the card's value.
    const ShipmentCard unlabelled =
        ShipmentCard::fromJson(parse(R"({"shipment": {"id": "s1"}, "carrier_label": "بابل"})"));
    ASSERT_TRUE(unlabelled.shipment);
    EXPECT_EQ(unlabelled.shipment->id, "s1");
    EXPECT_EQ(unlabelled.carrierLabel, QStringLiteral("مرسال"));  // the shipment's label decides
}

TEST(ShippingAreaDecode, DefaultsAndGroups) {
    const ShippingArea e = ShippingArea::fromJson(Json::object());
    // All three ids default to zero, and the optional carrier cost stays unset.
    EXPECT_EQ(e.villageId + e.cityId + e.regionId, 0);
    EXPECT_EQ(e.label, "");
    EXPECT_FALSE(e.carrierCostUsd);
    EXPECT_FALSE(e.costProvisional);
    // costProvisional accepts only a JSON true, so the text "true" leaves it false.
    EXPECT_FALSE(ShippingArea::fromJson(parse(R"({"cost_provisional": "true"})")).costProvisional);

    // region_id given as the text "1" becomes 1, and the non-object 0 in areas is skipped, leaving
    // one area.
    const ShippingAreaGroup g = ShippingAreaGroup::fromJson(parse(R"({"region": "دمشق",
        "region_id": "1", "areas": [{"village_id": 11, "label": "المزة", "carrier_cost_usd": 1.5}, 0]})"));
    EXPECT_EQ(g.regionId, 1);
    ASSERT_EQ(g.areas.size(), 1u);
    EXPECT_EQ(g.areas[0].villageId, 11);
    EXPECT_EQ(g.areas[0].carrierCostUsd, 1.5);
    const ShippingAreaGroup empty = ShippingAreaGroup::fromJson(Json::object());
    EXPECT_EQ(empty.region, "");
    EXPECT_THAT(empty.areas, IsEmpty());
}

TEST(BabelDecode, SetupStatusOfAnyValue) {
    // Null, an array, an empty object and an empty account string all fall back to the account
    // state "missing" with every flag false, so any malformed reply reads as not set up.
    for (const Json& v : {Json(), parse("[1]"), parse("{}"), parse(R"({"account": ""})")}) {
        const BabelSetupStatus s = BabelSetupStatus::fromJson(v);
        EXPECT_EQ(s.account, "missing") << v.dump();
        EXPECT_FALSE(s.verified() || s.webhook || s.active || s.carrierMode || s.ready);
        EXPECT_EQ(s.webhookError, "");
    }
    // ready is set only by a JSON true, so the number 1 leaves it false, while the webhook_error
    // text is kept as sent.
    const BabelSetupStatus s = BabelSetupStatus::fromJson(
        parse(R"({"account": "verified", "webhook": true, "webhook_error": "x", "ready": 1})"));
    EXPECT_TRUE(s.verified());
    EXPECT_TRUE(s.webhook);
    EXPECT_EQ(s.webhookError, "x");
    EXPECT_FALSE(s.ready);
}

TEST(BabelDecode, StateFromNestedOrFlatReply) {
    // The variable is set with surrounding spaces, and the empty reply's applyUrl shows it
    // trimmed. It is unset at the end of the test so later tests do not inherit it.
    qputenv(BabelState::kSignUpPageVariable, " https://babel.example/join ");
    const BabelState e = BabelState::fromJson(Json::object());
    EXPECT_EQ(e.username, "");
    EXPECT_FALSE(e.passwordSet);
    EXPECT_EQ(e.pickupType, "address");
    EXPECT_EQ(e.setup.account, "missing");
    EXPECT_EQ(e.applyUrl, "https://babel.example/join");

    // The same fields are decoded both flat and nested under "babel". In the nested reply the
    // outer username is ignored, so the nested object takes precedence over top-level keys.
    const Json fields = parse(R"({"username": "shop1", "password_set": true, "pickup_type": "hub",
        "setup": {"account": "verified"}, "apply_url": "http://127.0.0.1/join"})");
    Json nested = Json::object();
    nested["babel"] = fields;
    nested["username"] = "outer";
    for (const Json& reply : {fields, nested}) {
        const BabelState b = BabelState::fromJson(reply);
        EXPECT_EQ(b.username, "shop1");
        EXPECT_TRUE(b.passwordSet);
        EXPECT_EQ(b.pickupType, "hub");
        EXPECT_TRUE(b.setup.verified());
        EXPECT_EQ(b.applyUrl, "http://127.0.0.1/join");
    }
    // pickup_type is matched case-sensitively: "HUB" is not a known type and falls back to
    // "address".
    EXPECT_EQ(BabelState::fromJson(parse(R"({"pickup_type": "HUB"})")).pickupType, "address");
    // An installation that names no sign-up page has none to offer.
    qunsetenv(BabelState::kSignUpPageVariable);
    EXPECT_EQ(BabelState::fromJson(Json::object()).applyUrl, "");
}

TEST(MirsalSetupDecode, DefaultsDoneAndCopyWith) {
    // A null, a bare string and an empty object all leave the setup at "missing", with done() at
    // 0.
    for (const Json& v : {Json(), Json("verified"), Json::object()}) {
        const MirsalSetup m = MirsalSetup::fromJson(v);
        EXPECT_EQ(m.account, "missing");
        EXPECT_FALSE(m.pickup || m.carrierMode || m.ready);
        EXPECT_EQ(m.done(), 0);
    }
    // A verified account and a true pickup give done() of 2, and carrier_mode false adds nothing.
    const MirsalSetup two = MirsalSetup::fromJson(
        parse(R"({"account": "verified", "pickup": true, "carrier_mode": false})"));
    EXPECT_TRUE(two.accountVerified());
    EXPECT_EQ(two.done(), 2);

    const MirsalSetup ready = MirsalSetup::fromJson(
        parse(R"({"account": "verified", "pickup": true, "carrier_mode": true, "ready": true})"));
    EXPECT_EQ(ready.done(), 3);
    // copyWith replaces only the account. Moving to "unverified" clears ready but keeps pickup and
    // carrier mode, so done() falls from 3 to 2.
    const MirsalSetup unverified = ready.copyWith(QStringLiteral("unverified"));
    EXPECT_EQ(unverified.account, "unverified");
    EXPECT_FALSE(unverified.ready);
    EXPECT_TRUE(unverified.pickup && unverified.carrierMode);
    EXPECT_EQ(unverified.done(), 2);
    // Re-verifying keeps ready only where it already held.
    EXPECT_TRUE(ready.copyWith(QStringLiteral("verified")).ready);
    EXPECT_FALSE(two.copyWith(QStringLiteral("verified")).ready);  // was not ready: stays so
}
