#pragma once

#include "ui/theme.h"

// Measures of the accounting pages, from the theme's tokens.
namespace accounting_style {

inline constexpr int bodyWidth = 860;          // the widest a page's content grows
inline constexpr int pagingMargin = 200;       // the next page starts this close to the end
inline constexpr int chipGap = 6;
inline constexpr int cardGap = 10;
inline constexpr int cardInset = AppTheme::space::gutter;
inline constexpr int titleGap = AppTheme::space::sm;
inline constexpr int amountRowPad = 7;
inline constexpr int emptyPad = 22;
inline constexpr int emptyIcon = 34;
inline constexpr int treeIndentBase = 8;
inline constexpr int treeIndentStep = 16;
inline constexpr int codeColumn = 56;
inline constexpr int leafDot = 8;
inline constexpr int pickerRow = 52;
inline constexpr int actionsGap = 18;
inline constexpr int amountColumn = 3;         // the share of a debit or credit column
inline constexpr int accountColumn = 5;        // the share of the account column
inline constexpr int ledgerEndWidth = 96;
inline constexpr int shareBarHeight = 5;        // the bar under a category of the expense report
inline constexpr double shareBarRadius = AppTheme::radiusSm;
inline constexpr double bannerRadius = AppTheme::radiusCard;
inline constexpr int tableRowPad = 5;
inline constexpr int reportBottom = 30;        // room under a report's last card
inline constexpr int hubWide = 700;            // wider than this, four section tiles a row
inline constexpr double tileAspect = 2.6;      // a section tile's width to its height
inline constexpr int tileGap = 8;
inline constexpr int hubExpenses = 6;          // the latest expenses the hub lists
inline constexpr int hubEntries = 5;           // the latest entries
inline constexpr double pickerHeightShare = 0.75;
inline constexpr double sheetHeightShare = 0.8;

}  // namespace accounting_style
