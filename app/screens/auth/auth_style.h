#pragma once

#include <QFont>

#include "screens/common/setup_style.h"
#include "ui/theme.h"

// The sign-in, registration and setup pages' own measures, built from the theme's tokens.
namespace auth_style {

// The label over a form field.
constexpr AppTheme::TextRole fieldLabel = AppTheme::TextRole::LabelStrong;

constexpr int signInLogo = 96;
constexpr int registerLogo = 76;
constexpr double formCardRadius = AppTheme::radiusCard;
constexpr int formCardPadding = 28;
constexpr double tintedCardRadius = AppTheme::radiusCard;
constexpr double choiceCardRadius = AppTheme::radiusCard;
constexpr int smallIconButton = 36;
constexpr int rowIcon = setup_style::rowIcon;
constexpr int choiceTile = 46;
constexpr int choiceIcon = 24;
constexpr int stepIconBox = 64;
constexpr int stepIcon = 30;
// Page widths: the form's own width plus the page column's gutters on both sides.
constexpr int formPageWidth = AppTheme::size::formWidth + 2 * AppTheme::space::gutter;
constexpr int registerWidth = AppTheme::size::formWidth + 40 + 2 * AppTheme::space::gutter;
constexpr int codeFieldHeight = 56;
constexpr int stepDot = 20;
constexpr double typeCardRadius = AppTheme::radiusCard;
constexpr double typeIconRadius = AppTheme::radiusCard;

// The one-time code, large and spaced so each digit stands apart.
inline QFont codeFont() {
    QFont f = AppTheme::font(26, 800);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 10);
    return f;
}
// The registration's code box: a little smaller.
inline QFont otpFont() {
    QFont f = AppTheme::font(24, 700);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 8);
    return f;
}
inline QFont splashName() { return AppTheme::font(34, 800); }
inline QFont splashTagline() { return AppTheme::font(15, 600); }

}  // namespace auth_style
