#pragma once

#include <QCoroTask>
#include <QString>
#include <functional>
#include <optional>

#include "models/shipping.h"

class QWidget;

// The courier's area picker, for areas that do not own it: the orders area sets it when it
// registers its screens; until then asking gives no area.
namespace common {

using AreaPicker = std::function<QCoro::Task<std::optional<ShippingArea>>(QWidget* context, QString carrier)>;
inline AreaPicker courierAreaPicker;

}  // namespace common
