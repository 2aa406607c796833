/*
 * Wraps items into lines of the available width. heightForWidth and setGeometry run the same
 * arrange pass, the first only measuring and the second also placing each item, so the measured
 * height matches the placement for the same width. Empty items take no room and no gap, and the
 * layout deletes its items when it is destroyed.
 */
#include "widgets/flow_layout.h"

#include <QWidget>
#include <algorithm>

FlowLayout::FlowLayout(int spacing, QWidget* parent) : QLayout(parent), gap_(spacing) {
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { items_.append(item); }

int FlowLayout::count() const { return static_cast<int>(items_.size()); }

// QList::value returns null for an index out of range, as itemAt must.
QLayoutItem* FlowLayout::itemAt(int index) const { return items_.value(index); }

QLayoutItem* FlowLayout::takeAt(int index) {
    if (index < 0 || index >= items_.size()) return nullptr;
    return items_.takeAt(index);
}

Qt::Orientations FlowLayout::expandingDirections() const { return {}; }

bool FlowLayout::hasHeightForWidth() const { return true; }

int FlowLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), true); }

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, false);
}

QSize FlowLayout::sizeHint() const { return minimumSize(); }

QSize FlowLayout::minimumSize() const {
    QSize size;
    // The largest single item in each direction: the smallest box that still holds any one item on
    // a line of its own.
    for (const QLayoutItem* item : items_) size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

int FlowLayout::singleLineWidth() const {
    int w = 0;
    for (const QLayoutItem* item : items_)
        if (!item->isEmpty()) w += (w > 0 ? gap_ : 0) + item->sizeHint().width();
    const QMargins m = contentsMargins();
    return w + m.left() + m.right();
}

int FlowLayout::arrange(const QRect& rect, bool measureOnly) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    const bool rtl = parentWidget() ? parentWidget()->isRightToLeft() : false;
    int x = 0;  // distance from the line's start edge
    int y = area.y();
    int lineHeight = 0;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        const QSize hint = item->sizeHint();
        // An item wider than the area is narrowed to the area's width, so it sits alone on its
        // line.
        const int w = std::min(hint.width(), area.width());
        // Wraps only when the line already holds an item, so no line is left empty.
        if (x > 0 && x + w > area.width()) {
            x = 0;
            y += lineHeight + gap_;
            lineHeight = 0;
        }
        if (!measureOnly) {
            // Right to left mirrors x from the area's right edge: in an area at x 0 and 300 wide,
            // the first item 80 wide gets left 299 + 1 - 0 - 80 = 220 and spans 220 to 299.
            const int left = rtl ? area.right() + 1 - x - w : area.x() + x;
            item->setGeometry(QRect(left, y, w, hint.height()));
        }
        x += w + gap_;
        lineHeight = std::max(lineHeight, hint.height());
    }
    const QMargins m = contentsMargins();
    // The bottom of the last line measured from the rect's top, plus the bottom margin; the top
    // margin is already inside area.y().
    return y + lineHeight - rect.y() + m.bottom();
}
