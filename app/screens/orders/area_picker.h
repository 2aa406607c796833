#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>
#include <vector>

#include "models/shipping.h"

class QWidget;

// The courier's delivery areas, grouped by region and filtered while the merchant types.
namespace area_picker_sheet {

// Areas whose village, city or region name holds the trimmed query (plain, case-sensitive);
// groups left without areas are dropped. A blank query keeps everything.
std::vector<ShippingAreaGroup> filtered(const std::vector<ShippingAreaGroup>& groups, const QString& query);

// "$" and the cost as a plain decimal ("$3.0", "$2.5"); none without a cost.
std::optional<QString> costText(const ShippingArea& area);

// Shows the sheet over the navigator of `context` and completes with the tapped area, or
// none when it is dismissed. An absent carrier lets the server choose the list.
QCoro::Task<std::optional<ShippingArea>> showAreaPicker(QWidget* context,
                                                        std::optional<QString> carrier = QStringLiteral("mirsal"));

}  // namespace area_picker_sheet
