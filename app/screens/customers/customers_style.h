#pragma once

#include "screens/common/card_ui.h"

#include "ui/theme.h"

// Measures of the customer-side screens, built from the theme's tokens.
namespace customers_style {

constexpr int avatar = 44;                 // the round initial of a customer row
constexpr int chipRow = card_ui::kChipRow;   // the height of a row of filter chips
constexpr int rowGap = AppTheme::space::sm;
constexpr int cardGap = card_ui::kCardGap;   // between review and top-up cards
constexpr int starPx = 16;
constexpr int receiptMargin = AppTheme::space::md;
constexpr int receiptMin = 520;            // the receipt viewer at its smallest

}  // namespace customers_style
