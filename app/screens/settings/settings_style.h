#pragma once

#include <QColor>

#include "ui/colour_alpha.h"
#include "ui/theme.h"

// Measures and colours of the store settings screen, built from the theme's tokens.
namespace settings_style {

constexpr int tabBarHeight = 38;
constexpr int tabGap = AppTheme::space::sm;
constexpr int tabsToPanels = 18;
constexpr int sectionGap = AppTheme::space::md;
constexpr int fieldGap = 10;
constexpr int dialWidth = 112;
constexpr int saveIcon = 20;
constexpr int linkBusy = 16;
constexpr int logoPreview = 64;
constexpr double logoRadius = AppTheme::radiusCard;
constexpr int tabIcon = 16;
constexpr double tabIconRadius = AppTheme::radiusSm;
constexpr int imageBusy = 16;
constexpr int browserTabWidth = 240;
constexpr int markLeading = 40;  // the symbol's box in the add-currency sheet
constexpr int scrollMs = 450;
constexpr double scrollAlign = 0.05;  // a focused section's top stands this far down the view

inline const QColor accent = AppTheme::primary;
inline const QColor feedFill = AppTheme::tileBg(AppTheme::primary);
inline const QColor tileFill = AppTheme::backdrop;
inline const QColor notice = AppTheme::warning;
inline const QColor noticeFill = AppTheme::tileBg(AppTheme::warning);
inline const QColor tabFrame = AppTheme::lightDivider;

}  // namespace settings_style

// The map page and the shipping tab.
namespace settings_style {

constexpr int locationSaveHeight = 50;
constexpr int stepCircle = 26;
constexpr double stepRadius = AppTheme::radiusCard;
constexpr int stepTitleGap = 10;
constexpr int choiceMinHeight = 44;
constexpr int checkButtonHeight = 46;
constexpr int courierGap = AppTheme::space::sm;
constexpr int courierBlockGap = AppTheme::space::md;
constexpr int modeGap = AppTheme::space::sm;
constexpr int modeAfter = 14;
constexpr int stepIcon = 16;
constexpr int bannerIcon = 18;
constexpr int chipRemove = stepIcon + AppTheme::space::sm;  // the × of a chip, its icon with room around
constexpr int pickerMaxWidth = 620;
constexpr int pickerListRows = 6;
constexpr int revealMargin = AppTheme::size::buttonHeight * 2;  // a result brought into view stands this far from the edge  // the featured picker's list shows this many rows at least

inline const QColor done = AppTheme::success;
inline const QColor waiting = AppTheme::warning;
inline const QColor refused = AppTheme::danger;
inline const QColor idle = AppTheme::muted;
inline const QColor stepBorder = AppTheme::lightDivider;
inline const QColor selectedFill = [] {
    QColor c = AppTheme::primary;
    c.setAlphaF(0.06);
    return c;
}();
// A state colour as a soft tile and as a border at 30 %.
inline QColor softFill(QColor c) { return AppTheme::tileBg(c); }
inline QColor softBorder(const QColor& c) { return AppTheme::atAlpha(c, 0.3); }

}  // namespace settings_style
