#pragma once

#include <QString>
#include <optional>

#include "screens/route_list.h"

// Digital goods and points. The screens of this area that other areas open.
namespace routes {

struct DigitalHub {
    static constexpr const char* kName = "DigitalHubScreen";
    static constexpr const char* kTitle = "الرقمي والنقاط";
};
// A product's whole delivery setup.
struct DigitalProduct {
    static constexpr const char* kName = "DigitalProductScreen";
    static constexpr const char* kTitle = "التسليم الرقمي";
    QString productId;
    QString productName;
    std::optional<QString> suggestedKind;  // "file", "manual" or none
};

using DigitalRoutes = List<DigitalHub, DigitalProduct>;

}  // namespace routes
