#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>

#include "models/pos_records.h"

class QWidget;

// Registers an item the store does not know yet (an unknown barcode, a name that found
// nothing) and hands it back for the cart.
namespace PosQuickAddSheet {
QCoro::Task<std::optional<PosProduct>> show(QWidget* context, std::optional<QString> barcode,
                                            std::optional<QString> name);
}
