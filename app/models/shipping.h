#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "models/model_fwd.h"

// One tracking event of a shipment.
struct ShipmentEvent {
    QString status;
    QString label;
    QString notes;
    std::optional<QDateTime> occurredAt;
    bool unrecognised = false;  // the courier reported a state the service does not know

    static ShipmentEvent fromJson(const Json& j);
};

// An order's shipment with the courier.
struct Shipment {
    QString id;
    QString barcode;
    QString carrierLabel;  // "مرسال" when the server sends none
    QString stateLabel;
    QString stateColor;  // "green", "blue", "indigo", "yellow", "red"; anything else is grey
    double cod = 0;
    std::optional<double> cost;
    QString areaLabel;
    QString driverName;
    QString driverPhone;
    QString notes;
    std::vector<QString> proofUrls;
    std::optional<QDateTime> dispatchedAt;
    std::optional<QDateTime> deliveredAt;
    bool isTest = false;
    QString failureReason;
    bool canCancel = false;
    bool canRecall = false;
    QString recallHint;
    std::vector<ShipmentEvent> events;

    static Shipment fromJson(const Json& j);
};

// What the order screen shows about shipping.
struct ShipmentCard {
    std::optional<Shipment> shipment;
    QString carrierLabel;
    bool canDispatch = false;

    static ShipmentCard fromJson(const Json& j);
};

struct ShippingArea {
    int64_t villageId = 0;
    int64_t cityId = 0;
    int64_t regionId = 0;
    QString village;
    QString city;
    QString label;
    std::optional<double> carrierCostUsd;
    bool costProvisional = false;

    static ShippingArea fromJson(const Json& j);
};

struct ShippingAreaGroup {
    QString region;
    int64_t regionId = 0;
    std::vector<ShippingArea> areas;

    static ShippingAreaGroup fromJson(const Json& j);
};

struct BabelSetupStatus {
    QString account = QStringLiteral("missing");  // "verified" once confirmed
    bool webhook = false;
    QString webhookError;
    bool active = false;
    bool carrierMode = false;
    bool ready = false;

    // Anything but an object gives the fixed "missing" record.
    static BabelSetupStatus fromJson(const Json& j);
    [[nodiscard]] bool verified() const { return account == QLatin1String("verified"); }
};

// The store's link with Babel Express.
struct BabelState {
    QString username;
    bool passwordSet = false;
    QString pickupType = QStringLiteral("address");  // "hub" or "address"
    BabelSetupStatus setup;
    QString applyUrl;

    // Reads the "babel" object of a reply when there is one, else the reply itself.
    static BabelState fromJson(const Json& j);

    // The courier's public sign-up page, used when the server sends no "apply_url": the
    // installation's setting (this variable of the environment), none when it names none.
    static QString signUpPage();
    static constexpr const char* kSignUpPageVariable = "KAVREL_BABEL_SIGNUP_URL";
};

// The outcome of a Babel Express action, built by the shipping service.
struct BabelResult {
    QString state;
    QString message;
    std::optional<BabelState> babel;
};

struct MirsalSetup {
    QString account = QStringLiteral("missing");  // "verified" or "unverified" after a check
    bool pickup = false;
    bool carrierMode = false;
    bool ready = false;

    // Anything but an object gives the fixed "missing" record (also the value before loading).
    static MirsalSetup fromJson(const Json& j);
    [[nodiscard]] bool accountVerified() const { return account == QLatin1String("verified"); }
    // Setup steps done, 0 to 3: verified account, pickup address, carrier mode.
    [[nodiscard]] int done() const;
    // Another account state; the setup stays ready only when the new state is "verified".
    [[nodiscard]] MirsalSetup copyWith(const QString& newAccount) const;
};

// The outcome of a Mirsal account check, built by the shipping service.
struct MirsalAccountCheck {
    QString state;  // the server's state, "valid", "invalid" or "unreachable"
    QString message;
};
