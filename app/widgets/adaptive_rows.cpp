/*
 * Splits a list into rows of one or two cells by pane width. adaptiveColumns picks the column
 * count, rowCount gives how many rows to build, and adaptiveRow builds one row by calling the item
 * builder for each index it holds.
 */
#include "widgets/adaptive_rows.h"

#include <QHBoxLayout>

namespace adaptive_rows {

int adaptiveColumns(int availableWidth) { return availableWidth >= 760 ? 2 : 1; }

int rowCount(int columns, int itemCount) {
    if (columns <= 0 || itemCount <= 0) return 0;
    // Rounds up: 5 items in 2 columns give (5 + 1) / 2 = 3 rows.
    return (itemCount + columns - 1) / columns;
}

QWidget* adaptiveRow(int columns, int itemCount, const std::function<QWidget*(int)>& itemBuilder,
                     int rowIndex) {
    if (columns <= 1) return itemBuilder(rowIndex);
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("adaptiveRow"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    for (int i = 0; i < columns; ++i) {
        const int index = columns * rowIndex + i;
        // Past the end, a blank widget keeps the last item at its share of the width. With 5 items
        // in 2 columns, row 2 holds item 4 and one blank.
        QWidget* cell = index < itemCount ? itemBuilder(index) : new QWidget;
        if (index >= itemCount) cell->setObjectName(QStringLiteral("adaptiveEmptyCell"));
        // Every cell stretches to the tallest one in the row.
        QSizePolicy policy = cell->sizePolicy();
        // Ignored width with equal stretch splits the row evenly, whatever each item's size hint
        // asks for.
        policy.setHorizontalPolicy(QSizePolicy::Ignored);
        policy.setVerticalPolicy(QSizePolicy::Expanding);
        policy.setHorizontalStretch(1);
        cell->setSizePolicy(policy);
        line->addWidget(cell, 1);
    }
    return row;
}

}  // namespace adaptive_rows
