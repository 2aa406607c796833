/*
 * Builds and paints the loading skeletons. Each SkeletonCanvas subclass turns a widget size into a
 * list of SkeletonShape rectangles in left-to-right coordinates, and the shared paintEvent draws
 * them, mirroring for right-to-left and applying the opacity that the breathing animation feeds
 * in. Shapes are rebuilt from size() on every paint, so a resize needs no extra bookkeeping.
 * listRows, listHeight and listWidth serve both ListSkeleton and PosSkeleton, and cardAt serves
 * CardsSkeleton. Each sizeHint reuses the layout's constants so its height adds up the same blocks
 * that shapesFor places.
 */
#include "widgets/list_skeleton.h"

#include <QPainter>
#include <algorithm>

#include "ui/theme.h"
#include "ui/ui_tokens.h"
#include "widgets/shimmer.h"

namespace {

using Kind = SkeletonShape::Kind;

// The list's rows from `top`: each a bordered card holding a thumbnail at the start, two
// text lines beside it (the first wider, the widths alternating by row) and a short box at
// the end, all centred on the card's height. Rows past `bottom` are not laid out.
void listRows(std::vector<SkeletonShape>& out, const ListSkeletonOptions& o, double left, double right,
              double top, double bottom) {
    // A 13-tall first line, an 8 gap and an 11-tall second line make a 32-tall text block.
    const double textHeight = 13 + 8 + 11;
    // The taller of thumbnail and text block sets the content height. With the defaults (thumbnail
    // 44, rowPadding 12) inner is 44 and a card is 68 tall.
    const double inner = std::max(o.thumbnail, textHeight);
    const double cardHeight = inner + 2 * o.rowPadding;
    const double width = std::max(0.0, right - left);
    double y = top;
    // A row is laid out whole if it starts above `bottom`, even when it runs past it. Rows
    // starting at or below `bottom` are dropped.
    for (int i = 0; i < o.count && y < bottom; ++i) {
        out.push_back({SkeletonShape::Kind::Card, QRectF(left, y, width, cardHeight), 14});
        const double contentTop = y + o.rowPadding;
        double x = left + o.rowPadding;
        const double end = left + width - o.rowPadding;
        // A zero thumbnail drops both the box and its 12 gap, so the text starts at the padding.
        if (o.thumbnail > 0) {
            out.push_back({SkeletonShape::Kind::Box,
                           QRectF(x, contentTop + (inner - o.thumbnail) / 2, o.thumbnail, o.thumbnail), 10});
            x += o.thumbnail + 12;
        }
        // The text lines give way before the trailing box does.
        const double trailing = o.trailing ? 10 + 54 : 0;
        // Width left for the text lines. Example with width 300, padding 12, thumbnail 44 and a
        // trailing box: x is left+68, end is left+288, and room = 288-64-68 = 156, so an odd row's
        // first line shrinks from 190 to 156.
        const double room = std::max(0.0, end - trailing - x);
        const bool even = i % 2 == 0;
        const double textTop = contentTop + (inner - textHeight) / 2;
        // Even rows use 150 then 90, odd rows 190 then 70. Each is capped at the room left.
        out.push_back({SkeletonShape::Kind::Box, QRectF(x, textTop, std::min(room, even ? 150.0 : 190.0), 13), 7});
        out.push_back({SkeletonShape::Kind::Box, QRectF(x, textTop + 13 + 8, std::min(room, even ? 90.0 : 70.0), 11), 7});
        // The 54-wide box sits flush with the end but never starts left of x, so in a very narrow
        // row it keeps clear of the thumbnail.
        if (o.trailing)
            out.push_back({SkeletonShape::Kind::Box, QRectF(std::max(x, end - 54), contentTop + (inner - 12) / 2, 54, 12), 7});
        y += cardHeight + o.gap;
    }
}

// Adds up the same rows as listRows. With the defaults: 28 padding + 6×68 + 5×10 gaps = 486. A
// zero count gives the padding alone, with no negative gap term.
double listHeight(const ListSkeletonOptions& o) {
    if (o.count <= 0) return o.padding.top() + o.padding.bottom();
    const double cardHeight = std::max(o.thumbnail, 13.0 + 8 + 11) + 2 * o.rowPadding;
    return o.padding.top() + o.padding.bottom() + o.count * cardHeight + (o.count - 1) * o.gap;
}

// As wide as a row's fixed pieces with their padding.
int listWidth(const ListSkeletonOptions& o) {
    // Uses the wider odd-row line (190). Defaults: 24 + 44+12 + 190 + 64 = 334, plus 28 padding =
    // 362.
    const double row = 2 * o.rowPadding + (o.thumbnail > 0 ? o.thumbnail + 12 : 0) + 190 + (o.trailing ? 10 + 54 : 0);
    return qRound(row + o.padding.left() + o.padding.right());
}

}  // namespace

SkeletonCanvas::SkeletonCanvas(QWidget* parent) : QWidget(parent) {
    // Each animation step stores the opacity and schedules a repaint, which paintEvent then reads.
    animation_ = breathing(this, [this](double opacity) {
        opacity_ = opacity;
        update();
    });
}

void SkeletonCanvas::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The breathing follows visibility, so a hidden skeleton keeps no animation running.
    followShown(animation_, true);
}

void SkeletonCanvas::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    followShown(animation_, false);
}

void SkeletonCanvas::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(opacity_);
    const bool mirrored = isRightToLeft();
    const double w = width();
    for (const SkeletonShape& s : shapesFor(size())) {
        QRectF r = s.rect;
        // Reflects each shape across the width. With w 400, a rect at x 14 that is 100 wide (right
        // 114) moves to x 286, keeping its 14 gap from the now-leading right edge.
        if (mirrored) r.moveLeft(w - r.right());
        if (s.kind == SkeletonShape::Kind::Card) {
            p.setPen(QPen(AppTheme::lightDivider, 1.0));
            p.setBrush(AppTheme::surface);
            // Shrinking by half a pixel puts the 1-pixel border on pixel centres inside the rect,
            // so it is not cut off at the edges.
            p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), s.radius, s.radius);
        } else {
            p.setPen(Qt::NoPen);
            p.setBrush(ui_tokens::skeletonFill);
            // The radius is capped at half the shorter side, so an 11-tall line asking for 7 gets
            // 5.5 and becomes a pill.
            const double radius = std::min(s.radius, std::min(r.width(), r.height()) / 2.0);
            p.drawRoundedRect(r, radius, radius);
        }
    }
}

ListSkeleton::ListSkeleton(Options options, QWidget* parent) : SkeletonCanvas(parent), options_(options) {
    setObjectName(QStringLiteral("listSkeleton"));
    // A negative count becomes 0, so rowCount, listHeight and the layout loop all see no rows.
    options_.count = qMax(0, options_.count);
    // A fixed list takes its full row height vertically (see minimumSizeHint). Otherwise it
    // expands and shows only the rows that fit.
    if (options_.fixed)
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    else
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

std::vector<SkeletonShape> ListSkeleton::shapesFor(QSize size) const {
    std::vector<SkeletonShape> shapes;
    const QMargins& m = options_.padding;
    // The bottom limit is the full height, not height minus bottom padding, so a row may start
    // inside the bottom padding.
    listRows(shapes, options_, m.left(), size.width() - m.right(), m.top(), size.height());
    return shapes;
}

QSize ListSkeleton::sizeHint() const { return QSize(listWidth(options_), qRound(listHeight(options_))); }

QSize ListSkeleton::minimumSizeHint() const {
    // Only a fixed list insists on its height. An expanding one may shrink to nothing and just
    // show fewer rows.
    return options_.fixed ? QSize(0, qRound(listHeight(options_))) : QSize(0, 0);
}


// ---- cards

namespace {

// A card of `lines` text lines under a tile and a title line; `top` is where it starts.
double cardAt(std::vector<SkeletonShape>& out, int index, int lines, double left, double width, double top) {
    // Height is padding, the 34 tile, a 14 gap, the lines with 9 between them, and padding. For 3
    // lines: 14+34+14+33+18+14 = 127. It is returned so the caller can advance.
    const double pad = 14;
    const double height = pad + 34 + 14 + lines * 11 + std::max(0, lines - 1) * 9 + pad;
    out.push_back({Kind::Card, QRectF(left, top, width, height), 14});
    const double x = left + pad;
    const double room = std::max(0.0, width - 2 * pad);
    double y = top + pad;
    // The tile is 34 square unless the card is narrower than that.
    out.push_back({Kind::Box, QRectF(x, y, std::min(room, 34.0), 34), 10});
    const double titleRoom = std::max(0.0, room - 34 - 10);
    // The title starts 10 after the tile and is centred on it ((34-13)/2 = 10.5 down). It is 140
    // wide on even cards and 110 on odd ones, capped by the room beside the tile.
    out.push_back({Kind::Box, QRectF(x + 34 + 10, y + (34 - 13) / 2.0, std::min(titleRoom, index % 2 == 0 ? 140.0 : 110.0), 13), 7});
    y += 34 + 14;
    for (int k = 0; k < lines; ++k) {
        if (k > 0) y += 9;
        const bool last = k == lines - 1;
        // Every line spans the full inner width except the last, which stops at 160.
        out.push_back({Kind::Box, QRectF(x, y, last ? std::min(room, 160.0) : room, 11), 7});
        y += 11;
    }
    return height;
}

}  // namespace

// Count is kept at 0 or more and lines at 1 or more, so every card has at least one text line.
CardsSkeleton::CardsSkeleton(bool fixed, int count, int lines, QWidget* parent)
    : SkeletonCanvas(parent), fixed_(fixed), count_(qMax(0, count)), lines_(qMax(1, lines)) {
    setObjectName(QStringLiteral("cardsSkeleton"));
    if (fixed_)
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    else
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

std::vector<SkeletonShape> CardsSkeleton::shapesFor(QSize size) const {
    std::vector<SkeletonShape> shapes;
    // 14 margin on each side. Narrow widths clamp to zero, not a negative width.
    const double width = std::max(0, size.width() - 28);
    double y = 14;
    // Cards are 12 apart. They stop once the next one would start at or below the height.
    for (int i = 0; i < count_ && y < size.height(); ++i) y += cardAt(shapes, i, lines_, 14, width, y) + 12;
    return shapes;
}

QSize CardsSkeleton::sizeHint() const {
    std::vector<SkeletonShape> shapes;
    double y = 14;
    for (int i = 0; i < count_; ++i) y += cardAt(shapes, i, lines_, 14, 300, y) + (i + 1 < count_ ? 12 : 0);
    return QSize(328, qRound(y + 14));
}

QSize CardsSkeleton::minimumSizeHint() const { return fixed_ ? QSize(0, sizeHint().height()) : QSize(0, 0); }

// ---- the counter

namespace {

// Row options for the counter's product list: five rows with 42 thumbnails and trailing boxes.
ListSkeletonOptions posRows() {
    ListSkeletonOptions list;
    list.count = 5;
    list.thumbnail = 42;
    list.trailing = true;
    list.gap = 10;
    list.rowPadding = 12;
    list.padding = QMargins(14, 10, 14, 14);
    return list;
}

}  // namespace

PosSkeleton::PosSkeleton(QWidget* parent) : SkeletonCanvas(parent) {
    setObjectName(QStringLiteral("posSkeleton"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

std::vector<SkeletonShape> PosSkeleton::shapesFor(QSize size) const {
    std::vector<SkeletonShape> shapes;
    // Three figure blocks in a band (14 around, 4 under, 10 apart), then the product rows.
    const double band = 14 + 66 + 4;
    // Three cells share the width less 28 margin and two 10 gaps. At width 400 each is (400-48)/3
    // ≈ 117.3.
    const double cell = std::max(0.0, (size.width() - 2 * 14 - 2 * 10) / 3.0);
    for (int i = 0; i < 3; ++i)
        shapes.push_back({SkeletonShape::Kind::Box, QRectF(14 + i * (cell + 10), 14, cell, 66), 14});
    const ListSkeletonOptions rows = posRows();
    // The rows start below the 84-tall band plus the list's own 10 top padding, at y 94.
    listRows(shapes, rows, rows.padding.left(), size.width() - rows.padding.right(), band + rows.padding.top(),
             size.height());
    return shapes;
}

QSize PosSkeleton::sizeHint() const {
    const ListSkeletonOptions rows = posRows();
    // The band plus the list. The list is 5×66 + 4×10 + 24 padding = 394, so the hint is 360 ×
    // 478.
    return QSize(listWidth(rows), qRound(14 + 66 + 4 + listHeight(rows)));
}

// ---- forms

FormSkeleton::FormSkeleton(int fields, bool tabs, QWidget* parent)
    : SkeletonCanvas(parent), fields_(qMax(0, fields)), tabs_(tabs) {
    // Only the object name and the tab line differ between the plain form and the settings form.
    setObjectName(tabs ? QStringLiteral("settingsSkeleton") : QStringLiteral("formSkeleton"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

std::vector<SkeletonShape> FormSkeleton::shapesFor(QSize size) const {
    // A line of tabs (settings), a heading block, then a label and a field per field.
    std::vector<SkeletonShape> shapes;
    const double left = 14;
    const double width = std::max(0, size.width() - 28);
    double y = 14;
    if (tabs_) {
        double x = left;
        // Three pill tabs of fixed widths, 8 apart. Radius 17 is half their 34 height.
        for (double w : {62.0, 96.0, 110.0}) {
            shapes.push_back({Kind::Box, QRectF(x, y, w, 34), 17});
            x += w + 8;
        }
        y += 34 + 22;
    }
    shapes.push_back({Kind::Box, QRectF(left, y, width, 46), 12});
    y += 46 + 18;
    // Each field takes 11 label + 8 + 48 field + 16 = 83. Fields stop once one would start at or
    // below the height.
    for (int i = 0; i < fields_ && y < size.height(); ++i) {
        shapes.push_back({Kind::Box, QRectF(left, y, std::min(width, 110.0), 11), 7});
        y += 11 + 8;
        shapes.push_back({Kind::Box, QRectF(left, y, width, 48), 12});
        y += 48 + 16;
    }
    return shapes;
}

QSize FormSkeleton::sizeHint() const {
    // The same sum as shapesFor with a 14 bottom margin. Six fields without tabs give 14 + 64 +
    // 6×83 + 14 = 590. Tabs add 56.
    const double height = 14 + (tabs_ ? 34 + 22 : 0) + 46 + 18 + fields_ * (11 + 8 + 48 + 16) + 14;
    return QSize(360, qRound(height));
}

// ---- the home dashboard

DashboardSkeleton::DashboardSkeleton(QWidget* parent) : SkeletonCanvas(parent) {
    setObjectName(QStringLiteral("dashboardSkeleton"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

std::vector<SkeletonShape> DashboardSkeleton::shapesFor(QSize size) const {
    // Banner, hero, four figure cells (each 1.55 times as wide as tall), a chart, a list card.
    std::vector<SkeletonShape> shapes;
    const double left = 14;
    const double width = std::max(0, size.width() - 28);
    double y = 14;
    shapes.push_back({Kind::Box, QRectF(left, y, width, 74), 16});
    y += 74 + 12;
    shapes.push_back({Kind::Box, QRectF(left, y, width, 128), 16});
    y += 128 + 12;
    // Four cells share the width less three 10 gaps. Height is width/1.55 rounded: inner width 372
    // gives 85.5 wide and 55 tall.
    const double cell = std::max(0.0, (width - 30) / 4.0);
    const double cellHeight = std::round(cell / 1.55);
    for (int i = 0; i < 4; ++i) shapes.push_back({Kind::Box, QRectF(left + i * (cell + 10), y, cell, cellHeight), 14});
    y += cellHeight + 12;
    shapes.push_back({Kind::Box, QRectF(left, y, width, 170), 14});
    y += 170 + 12;
    const double pad = 14;
    const int rows = 4;
    // Padding, a 13-tall title, a 14 gap, four 12-tall rows 14 apart, and padding: 145.
    const double cardHeight = pad + 13 + 14 + rows * 12 + (rows - 1) * 14 + pad;
    shapes.push_back({Kind::Card, QRectF(left, y, width, cardHeight), 14});
    const double inner = std::max(0.0, width - 2 * pad);
    double ry = y + pad;
    shapes.push_back({Kind::Box, QRectF(left + pad, ry, std::min(inner, 120.0), 13), 7});
    ry += 13 + 14;
    for (int i = 0; i < rows; ++i) {
        if (i > 0) ry += 14;
        // Each row is a line that fills the inner width less a 60-wide trailing block and a 12
        // gap, with the block flush at the end.
        const double trailing = std::min(inner, 60.0);
        shapes.push_back({Kind::Box, QRectF(left + pad, ry, std::max(0.0, inner - trailing - 12), 12), 7});
        shapes.push_back({Kind::Box, QRectF(left + pad + inner - trailing, ry, trailing, 12), 7});
        ry += 12;
    }
    return shapes;
}

// Sums the blocks with a fixed 72 for the figure row, where shapesFor derives that row's height
// from the width. The hint therefore does not change with width.
QSize DashboardSkeleton::sizeHint() const { return QSize(400, 14 + 74 + 12 + 128 + 12 + 72 + 12 + 170 + 12 + 166 + 14); }
