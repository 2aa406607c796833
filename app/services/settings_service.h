#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>

#include "core/json.h"

// The store settings record (read whole, written in parts; see StoreSettings and
// StoreSettingsPatch), the store's images and its subdomain.
class SettingsService {
public:
    // The record ("data"), without write-only secrets; {} for any other answer shape.
    static QCoro::Task<Json> fetch();
    // Sends the map unchanged: keys left out keep their stored values, null clears one.
    static QCoro::Task<> update(Json map);
    // A change of some keys proposed as a whole (the assistant's): sent as it stands. Gives
    // false, sending nothing, when it is not an object with at least one key.
    static QCoro::Task<bool> applyProposed(Json settings);
    // Adds one shipping zone after the stored ones: the stored list is read first and sent
    // back whole with the new zone last (the store replaces the list, it does not merge it).
    static QCoro::Task<> appendShippingZone(Json zone);
    // The list appendShippingZone sends: the stored zones that are objects, then the zone's
    // name, fee and per-kilogram fee (0 when it names none).
    static Json zonesWith(const Json& stored, const Json& zone);
    // Each gives the new address, or none when the answer names none.
    static QCoro::Task<std::optional<QString>> uploadLogo(QString path);
    static QCoro::Task<> removeLogo();
    static QCoro::Task<std::optional<QString>> uploadFavicon(QString path);
    static QCoro::Task<> removeFavicon();
    static QCoro::Task<std::optional<QString>> uploadSectionImage(QString path);
    // "data" of the answer (with "subdomain" and "storefront_url"), {} otherwise.
    static QCoro::Task<Json> changeSubdomain(QString subdomain);
};
