#pragma once

#include <QWidget>
#include <functional>

// Lists laid out in one column, or two side by side on a wide pane.
namespace adaptive_rows {

// 2 when the available width is at least 760 pixels, else 1.
int adaptiveColumns(int availableWidth);

// How many rows a list of `itemCount` items has in `columns` columns.
int rowCount(int columns, int itemCount);

// Row `rowIndex`: with one column the item itself; otherwise `columns` cells of equal
// width, 10 pixels apart, each as tall as the tallest, holding items columns × rowIndex
// + i (an empty cell past the end).
QWidget* adaptiveRow(int columns, int itemCount, const std::function<QWidget*(int)>& itemBuilder,
                     int rowIndex);

}  // namespace adaptive_rows
