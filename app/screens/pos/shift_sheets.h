#pragma once

#include <QCoroTask>
#include <optional>

#include "models/currency_config.h"
#include "models/pos_records.h"

class QWidget;

// Opening a shift with the drawer's cash, and closing it with the counted cash against what
// the shift should hold. Each answers true when it did its job, none when dismissed.
namespace shift_sheets {

inline const QString kLastWarehouseKey = QStringLiteral("pos_last_warehouse");

QCoro::Task<std::optional<bool>> openShift(QWidget* context, std::optional<PosCurrencyConfig> fx);
QCoro::Task<std::optional<bool>> closeShift(QWidget* context, PosSessionInfo shift, std::optional<PosCurrencyConfig> fx);

}  // namespace shift_sheets
