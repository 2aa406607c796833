/*
 * Draws a product description with its tables in place. DescriptionView parses the trimmed text
 * into blocks. It adds a selectable paragraph for each non-empty text block and a DescTableView,
 * with gaps around it, for each non-empty table. Each DescTableView holds a DescTableGrid, which
 * measures natural column widths once; on every resize the view calls fitTo with the viewport
 * width, then sets its own fixed height from the grid height plus the scroll bar's height when
 * needed. SizeChartStatus shows an icon and caption from size_chart::statusOf, or hides itself.
 */
#include "screens/products/description_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

#include "models/size_chart.h"
#include "screens/products/products_style.h"
#include "ui/app_icon.h"
#include "kit/controls.h"

namespace {

constexpr int kCellFont = 13;
constexpr int kPadX = 12;
constexpr int kPadY = 9;
constexpr int kMaxColumnWidth = 240;  // longer texts wrap inside the cell
constexpr int kMinColumnWidth = 56;
constexpr int kTableGap = 8;

}  // namespace

// The painted grid inside the view's scroll area.
class DescTableGrid : public QWidget {
public:
    // Every row is padded to cols() cells, so painting and measuring can index any column; a
    // header, when present, becomes lines_[0].
    explicit DescTableGrid(const DescTable& table) : table_(table) {
        cols_ = table_.cols();
        if (table_.header) lines_.push_back(fill(*table_.header));
        for (const QStringList& r : table_.rows) lines_.push_back(fill(r));
        measureNatural();
    }
    int naturalWidth() const { return natural_; }
    int gridHeight() const { return height_; }
    // Widens the columns to fill `width` (never below their natural width).
    void fitTo(int width) {
        widths_ = naturalWidths_;
        // The spare width is shared out so the columns sum exactly to `width`: natural 300, width
        // 305, 3 columns gives extra 5, so each gets 1 and the first two get 1 more (+2, +2, +1).
        const int extra = std::max(0, width - natural_);
        if (extra > 0 && cols_ > 0) {
            for (int c = 0; c < cols_; ++c) widths_[c] += extra / cols_ + (c < extra % cols_ ? 1 : 0);
        }
        measureHeights();
        // The grid is never narrower than its natural width, so a narrow viewport makes the scroll
        // area scroll sideways instead of squeezing the cells.
        setFixedSize(std::max(width, natural_), height_);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset puts the 1px outline on pixel centres so it draws crisp.
        const QRectF outer = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath clip;
        clip.addRoundedRect(outer, AppTheme::radiusSm, AppTheme::radiusSm);
        p.setClipPath(clip);
        p.fillRect(rect(), AppTheme::surface);
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        int y = 0;
        for (size_t r = 0; r < lines_.size(); ++r) {
            const bool header = isHeader(r);
            // Body rows are counted from 0 whether or not there is a header, so the stripe falls
            // on every second body row.
            const int bodyIndex = static_cast<int>(r) - (table_.header ? 1 : 0);
            const int h = heights_[r];
            if (header) p.fillRect(QRect(0, y, width(), h), AppTheme::backdrop);
            else if (bodyIndex % 2 == 1) p.fillRect(QRect(0, y, width(), h), AppTheme::paneFill);
            // In right-to-left layouts x starts at the right edge and each column is placed
            // leftward.
            int x = rtl ? width() : 0;
            for (int c = 0; c < cols_; ++c) {
                const int w = widths_[c];
                const QRect cell = rtl ? QRect(x - w, y, w, h) : QRect(x, y, w, h);
                // Without a header the first column is bold, as row labels; this must match
                // fontFor, or the painted text would not fit the measured cells.
                const bool strong = header || (!table_.header && c == 0);
                p.setFont(AppTheme::font(kCellFont, strong ? 700 : 400));
                p.setPen(strong ? AppTheme::ink : AppTheme::muted);
                p.drawText(cell.adjusted(kPadX, kPadY, -kPadX, -kPadY),
                           Qt::TextWordWrap | Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft), lines_[r][c]);
                x += rtl ? -w : w;
            }
            y += h;
        }
        // Clipping is turned off so the outline stroke is drawn whole rather than cut by the
        // rounded clip.
        p.setClipping(false);
        p.setPen(QPen(AppTheme::lightDivider, 1));
        y = 0;
        // A divider goes under each row but the last, whose bottom edge is covered by the outline.
        for (size_t r = 0; r + 1 < lines_.size(); ++r) {
            y += heights_[r];
            p.drawLine(QPointF(0, y - 0.5), QPointF(width(), y - 0.5));
        }
        int x = rtl ? width() : 0;
        for (int c = 0; c + 1 < cols_; ++c) {
            x += rtl ? -widths_[c] : widths_[c];
            p.drawLine(QPointF(x - 0.5, 0), QPointF(x - 0.5, height()));
        }
        p.drawRoundedRect(outer, AppTheme::radiusSm, AppTheme::radiusSm);
    }

private:
    bool isHeader(size_t r) const { return r == 0 && table_.header.has_value(); }
    QStringList fill(QStringList row) const {
        while (row.size() < cols_) row << QString();
        return row;
    }
    QFont fontFor(size_t r, int c) const {
        return AppTheme::font(kCellFont, isHeader(r) || (!table_.header && c == 0) ? 700 : 400);
    }
    void measureNatural() {
        naturalWidths_.assign(cols_, kMinColumnWidth);
        for (size_t r = 0; r < lines_.size(); ++r)
            for (int c = 0; c < cols_; ++c) {
                const QFontMetrics fm(fontFor(r, c));
                // The width is the text advance plus both paddings plus 2; the clamp caps it, so
                // an advance of 300 gives 326, which becomes 240, and that text wraps when heights
                // are measured.
                const int w = fm.horizontalAdvance(lines_[r][c]) + 2 * kPadX + 2;
                naturalWidths_[c] = std::clamp(std::max(naturalWidths_[c], w), kMinColumnWidth, kMaxColumnWidth);
            }
        natural_ = 0;
        for (int w : naturalWidths_) natural_ += w;
        // Fitting to the natural width fills widths_ and heights_, so gridHeight() is valid before
        // the first resize.
        fitTo(natural_);
    }
    void measureHeights() {
        heights_.assign(lines_.size(), 0);
        height_ = 0;
        for (size_t r = 0; r < lines_.size(); ++r) {
            // Each row is at least one line tall, so rows whose cells are all empty keep a height.
            int h = QFontMetrics(fontFor(r, 0)).height();
            for (int c = 0; c < cols_; ++c) {
                const QFontMetrics fm(fontFor(r, c));
                // The very tall box leaves only the width to force wrapping; the width minus
                // padding matches the rectangle drawText uses.
                const QRect box = fm.boundingRect(QRect(0, 0, widths_[c] - 2 * kPadX, 100000), Qt::TextWordWrap,
                                                  lines_[r][c]);
                h = std::max(h, box.height());
            }
            heights_[r] = h + 2 * kPadY;
            height_ += heights_[r];
        }
        // The extra pixel leaves room for the bottom outline.
        height_ += 1;
    }

    DescTable table_;
    int cols_ = 0;
    std::vector<QStringList> lines_;
    std::vector<int> naturalWidths_, widths_, heights_;
    int natural_ = 0;
    int height_ = 0;
};

DescTableView::DescTableView(const DescTable& table, QWidget* parent) : QScrollArea(parent) {
    setObjectName(QStringLiteral("descTableView"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(false);
    // An empty table leaves grid_ null with zero height; sizeHint, minimumSizeHint and resizeEvent
    // check for this.
    if (table.isEmpty()) {
        setFixedHeight(0);
        hide();
        return;
    }
    grid_ = new DescTableGrid(table);
    setWidget(grid_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The first height always reserves the scroll bar; resizeEvent drops it once the grid fits.
    setFixedHeight(grid_->gridHeight() + horizontalScrollBar()->sizeHint().height());
}

QSize DescTableView::sizeHint() const {
    if (!grid_) return {0, 0};
    // Layouts are asked for the full natural width; the height is the one already fixed.
    return {grid_->naturalWidth(), height()};
}

// A zero minimum width lets layouts shrink the view, which then scrolls.
QSize DescTableView::minimumSizeHint() const { return {0, grid_ ? height() : 0}; }

void DescTableView::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    if (!grid_) return;
    // The grid is refit first, because row heights depend on the column widths and feed the height
    // set below.
    grid_->fitTo(viewport()->width());
    // The sideways scroll bar takes room only while the grid is wider than its place.
    const bool wider = grid_->naturalWidth() > viewport()->width();
    const int bar = wider ? horizontalScrollBar()->sizeHint().height() : 0;
    setFixedHeight(grid_->gridHeight() + bar);
}

DescriptionView::DescriptionView(const QString& text, AppTheme::TextRole role, AppTheme::Tone tone, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("descriptionView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Blocks are skipped when their table is empty or their text trims to nothing, so stray
    // whitespace adds no empty paragraphs.
    for (const DescBlock& block : description_table::parseDescription(text.trimmed())) {
        if (block.table) {
            if (block.table->isEmpty()) continue;
            column->addSpacing(kTableGap);
            column->addWidget(new DescTableView(*block.table));
            column->addSpacing(kTableGap);
        } else if (block.text) {
            const QString t = block.text->trimmed();
            if (t.isEmpty()) continue;
            auto* para = kit::paragraph(t, role, tone);
            para->setObjectName(QStringLiteral("descriptionText"));
            para->setTextInteractionFlags(Qt::TextSelectableByMouse);
            column->addWidget(para);
        }
    }
}

SizeChartStatus::SizeChartStatus(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("sizeChartStatus"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, AppTheme::space::xxs, 0, AppTheme::space::xxs);
    row->setSpacing(AppTheme::space::xs + AppTheme::space::xxs);
    icon_ = new QLabel;
    icon_->setAlignment(Qt::AlignTop);
    text_ = kit::paragraph(QString(), AppTheme::TextRole::Caption);
    text_->setObjectName(QStringLiteral("sizeChartStatusText"));
    row->addWidget(icon_, 0, Qt::AlignTop);
    row->addWidget(text_, 1);
    hide();
}

void SizeChartStatus::setTable(const DescTable& table) {
    const size_chart::Status s = size_chart::statusOf(table);
    // A table that is no size chart clears the text and hides, so text() returns empty.
    if (s.kind == size_chart::Status::Kind::None) {
        text_->clear();
        hide();
        return;
    }
    const bool works = s.kind == size_chart::Status::Kind::Works;
    const QColor color = works ? AppTheme::success : AppTheme::warning;
    // Works gets a success-coloured check mark; any other kind gets a warning-coloured info icon
    // with the same colour on the text.
    icon_->setPixmap(app_icon::pixmap(works ? QStringLiteral("checkmark_circle") : QStringLiteral("info"),
                                      AppTheme::size::iconXs, color, devicePixelRatioF()));
    static_cast<kit::Label*>(text_)->setToneColor(color);
    text_->setText(s.text);
    show();
}

// The text reads as empty while the line is hidden, which includes before the first setTable.
QString SizeChartStatus::text() const { return isHidden() ? QString() : text_->text(); }
