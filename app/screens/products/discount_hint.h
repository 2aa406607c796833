#pragma once

#include <QString>
#include <optional>

class QLineEdit;
class QWidget;

namespace common {

// The whole-number discount of a price below a compare-at price, or none when either
// does not parse, the compare-at price is not above 0 or the price is not below it.
std::optional<int> discountPercent(const QString& price, const QString& compareAt);

// A green badge "🏷️ خصم n%" under the price fields, following both fields as they are
// edited; it takes no room while there is no discount.
QWidget* discountHint(QLineEdit* price, QLineEdit* compareAt, QWidget* parent = nullptr);

}  // namespace common
