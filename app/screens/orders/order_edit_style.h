#pragma once

#include "ui/theme.h"

// Measures of the order edit and invoice screens, built from the theme's tokens.
namespace order_edit_style {

constexpr int stepButton = AppTheme::size::fieldHeight;  // the square minus and plus of a line's stepper
constexpr int quantityField = 56;   // the narrow quantity between them
constexpr int priceField = 130;
constexpr int segment = 56;         // each half of the discount kind switch
constexpr int noticeIcon = AppTheme::size::iconSm;
constexpr double noticeRadius = AppTheme::radiusCard;
constexpr int sheetWidth = 560;
constexpr double sheetHeightShare = 0.7;  // of the window
constexpr int searchPulse = 18;
constexpr int whatsappLogo = 20;
constexpr int cardGap = AppTheme::space::md;
constexpr int docIcon = 44;

}  // namespace order_edit_style
