/*
 * Builds the shipping models from server JSON through the model_util readers, one fromJson per
 * type, each nesting the next: a ShipmentCard reads its Shipment, a Shipment its tracking events,
 * an area group its areas, and a BabelState its setup status. Empty labels fall back to fixed
 * Arabic carrier names. A Babel link with no "apply_url" takes the sign-up page from the
 * environment. MirsalSetup also counts finished setup steps and derives a copy for a new account
 * state.
 */
#include "models/shipping.h"

#include <QtGlobal>

#include "models/model_util.h"

using namespace model_util;

ShipmentEvent ShipmentEvent::fromJson(const Json& j) {
    ShipmentEvent e;
    e.status = text(j, "status");
    e.label = text(j, "label");
    e.notes = text(j, "notes");
    e.occurredAt = time(j, "occurred_at");
    e.unrecognised = flag(j, "unrecognised");
    return e;
}

Shipment Shipment::fromJson(const Json& j) {
    Shipment s;
    s.id = text(j, "id");
    s.barcode = text(j, "barcode");
    s.carrierLabel = textOr(j, "carrier_label", QStringLiteral("مرسال"));
    s.stateLabel = text(j, "state_label");
    s.stateColor = text(j, "state_color");
    s.cod = real(j, "cod");
    s.cost = optReal(j, "cost");
    s.areaLabel = text(j, "area_label");
    s.driverName = text(j, "driver_name");
    s.driverPhone = text(j, "driver_phone");
    s.notes = text(j, "notes");
    // Texts that come out empty are dropped, so proofUrls holds only non-empty entries.
    for (const Json& url : strictArray(j, "proof_urls")) {
        QString u = formatters::asString(url);
        if (!u.isEmpty()) s.proofUrls.push_back(std::move(u));
    }
    s.dispatchedAt = time(j, "dispatched_at");
    s.deliveredAt = time(j, "delivered_at");
    s.isTest = flag(j, "is_test");
    s.failureReason = text(j, "failure_reason");
    s.canCancel = flag(j, "can_cancel");
    s.canRecall = flag(j, "can_recall");
    s.recallHint = text(j, "recall_hint");
    s.events = objectList<ShipmentEvent>(j, "events");
    return s;
}

ShipmentCard ShipmentCard::fromJson(const Json& j) {
    ShipmentCard c;
    const Json& shipment = json::field(j, "shipment");
    // With a shipment object, the card's label is the parsed shipment's own, and the card's
    // "carrier_label" is not read. Without one, the card's label falls back to a generic carrier
    // name.
    if (shipment.is_object()) {
        c.shipment = Shipment::fromJson(shipment);
        c.carrierLabel = c.shipment->carrierLabel;  // already "مرسال" when empty
    } else {
        c.carrierLabel = textOr(j, "carrier_label", QStringLiteral("شركة الشحن"));
    }
    c.canDispatch = flag(j, "can_dispatch");
    return c;
}

ShippingArea ShippingArea::fromJson(const Json& j) {
    ShippingArea a;
    a.villageId = integer(j, "village_id");
    a.cityId = integer(j, "city_id");
    a.regionId = integer(j, "region_id");
    a.village = text(j, "village");
    a.city = text(j, "city");
    a.label = text(j, "label");
    a.carrierCostUsd = optReal(j, "carrier_cost_usd");
    a.costProvisional = flag(j, "cost_provisional");
    return a;
}

ShippingAreaGroup ShippingAreaGroup::fromJson(const Json& j) {
    return {text(j, "region"), integer(j, "region_id"), objectList<ShippingArea>(j, "areas")};
}

BabelSetupStatus BabelSetupStatus::fromJson(const Json& j) {
    BabelSetupStatus s;
    if (!j.is_object()) return s;
    s.account = textOr(j, "account", QStringLiteral("missing"));
    s.webhook = flag(j, "webhook");
    s.webhookError = text(j, "webhook_error");
    s.active = flag(j, "active");
    s.carrierMode = flag(j, "carrier_mode");
    s.ready = flag(j, "ready");
    return s;
}

QString BabelState::signUpPage() {
    return qEnvironmentVariable(kSignUpPageVariable).trimmed();
}

BabelState BabelState::fromJson(const Json& j) {
    const Json& nested = json::field(j, "babel");
    // Every field below, including "setup" and "apply_url", comes from the same source object.
    const Json& src = nested.is_object() ? nested : j;
    BabelState b;
    b.username = text(src, "username");
    b.passwordSet = flag(src, "password_set");
    // Only the exact text "hub" is kept. Any other value, including an empty or absent one,
    // becomes "address".
    b.pickupType = text(src, "pickup_type") == QLatin1String("hub") ? QStringLiteral("hub")
                                                                    : QStringLiteral("address");
    b.setup = BabelSetupStatus::fromJson(json::field(src, "setup"));
    // The server's page comes first. Without one, the environment's page is used, which may be
    // empty.
    b.applyUrl = textOr(src, "apply_url", signUpPage());
    return b;
}

MirsalSetup MirsalSetup::fromJson(const Json& j) {
    MirsalSetup m;
    if (!j.is_object()) return m;
    m.account = textOr(j, "account", QStringLiteral("missing"));
    m.pickup = flag(j, "pickup");
    m.carrierMode = flag(j, "carrier_mode");
    m.ready = flag(j, "ready");
    return m;
}

int MirsalSetup::done() const {
    // For example, a verified account with a pickup address but no carrier mode gives 1 + 1 + 0 =
    // 2.
    return int(accountVerified()) + int(pickup) + int(carrierMode);
}

MirsalSetup MirsalSetup::copyWith(const QString& newAccount) const {
    MirsalSetup m = *this;
    m.account = newAccount;
    // The copy can lose readiness but never gain it. A ready setup copied with "unverified" is not
    // ready, and a setup that was not ready stays not ready even with "verified".
    m.ready = ready && newAccount == QLatin1String("verified");
    return m;
}
