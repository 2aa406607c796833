#pragma once

#include <QString>
#include <optional>

#include "screens/route_list.h"

// Store settings. The screens of this area that other areas open.
namespace routes {

struct Settings {
    static constexpr const char* kName = "SettingsScreen";
    static constexpr const char* kTitle = "إعدادات المتجر";
    QString tab;    // "store", "contact", "pricing", "shipping", "orders", "assistant"
    QString focus;  // a section to scroll to: "logo", "contact" or "shipping"
};
// The map on which the merchant places the store; closes with a list of the two coordinates
// (empty after removing them), nothing when the merchant went back.
struct StoreLocation {
    static constexpr const char* kName = "StoreLocationScreen";
    static constexpr const char* kTitle = "موقع المتجر";
    std::optional<double> lat;
    std::optional<double> lng;
};
struct NotificationPrefs {
    static constexpr const char* kName = "NotificationPrefsScreen";
    static constexpr const char* kTitle = "إشعارات التطبيق";
};
struct Domain {
    static constexpr const char* kName = "DomainScreen";
    static constexpr const char* kTitle = "النطاق الخاص";
};
struct PaymentMethods {
    static constexpr const char* kName = "PaymentMethodsScreen";
    static constexpr const char* kTitle = "طرق الدفع";
};
struct Integrations {
    static constexpr const char* kName = "IntegrationsScreen";
    static constexpr const char* kTitle = "التكاملات";
};
struct Team {
    static constexpr const char* kName = "TeamScreen";
    static constexpr const char* kTitle = "الفريق";
};

using SettingsRoutes = List<Settings, NotificationPrefs, Domain, PaymentMethods, Integrations, Team, StoreLocation>;

}  // namespace routes
