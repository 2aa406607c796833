#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include "kit/paged_list.h"
#include "ui/theme.h"

class QHBoxLayout;
class QVBoxLayout;
namespace kit {
class LoadView;
}

class QToolButton;
class FilterChip;

// Small pieces shared by the customer-side screens.
namespace card_ui {

// Cards of the customer-facing lists (reviews, top-ups, reports) and their chip rows.
inline constexpr int kCardGap = AppTheme::space::sm + AppTheme::space::xxs;
inline constexpr int kChipRow = 48;

// A flat icon button of the app bar or a card, with its tooltip.
QToolButton* iconButton(const QString& objectName, const QString& icon, const QString& tooltip,
                        const QColor& color);

// A white rounded card with a hairline border (or `border`).
QWidget* card(const QString& objectName, const QColor& border = {});

// A horizontal row of chips that scrolls sideways when it is wider than the page.
QWidget* chipRow(QHBoxLayout** row);

// A scrolling column of cards in a load view whose skeleton has `skeletonRows` rows; the
// column's layout goes to `cards` (cards go in before its closing stretch).
kit::LoadView* cardList(const QString& scrollName, int skeletonRows, QVBoxLayout** cards);
QWidget* skeleton(int rows);
void shapeCards(kit::PagedListBase* list, const QString& scrollName);

// The same column as a paged list of T (its rows from the list's row function).
template <typename T>
kit::PagedList<T>* pagedCards(const QString& scrollName, int skeletonRows) {
    auto* list = new kit::PagedList<T>(skeleton(skeletonRows));
    shapeCards(list, scrollName);
    return list;
}

}  // namespace card_ui
