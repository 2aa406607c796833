#pragma once

#include <QColor>
#include <QString>

#include "screens/common/support_contact.h"
#include "ui/theme.h"

// The home area's own measures, from the theme's tokens.
namespace home_style {

constexpr int avatar = 40;
constexpr int gap = AppTheme::space::md;
constexpr int gridSpacing = 10;
constexpr int chartHeight = 104;
constexpr double quickAspect = 2.6;
constexpr int newsDot = 8;

// The support team's WhatsApp number, international digits only.
inline const QString supportWhatsApp = common::kSupportWhatsApp;

}  // namespace home_style

namespace home_style {

// The deep end of the hero card's gradient.
inline const QColor primaryDeep = QColor::fromRgba(0xFF312E81);

}  // namespace home_style
