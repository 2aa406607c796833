/*
 * Lays out one line so every digit gets the same cell: relayout splits the text into single-digit
 * graphemes and merged non-digit runs, finds each run's left edge in a natural bidirectional
 * layout, then packs the runs left to right by that edge with each digit one fixed cell wide;
 * paintEvent draws from those positions and digitCells reports them.
 */
#include "widgets/tabular_text.h"

#include <QEvent>
#include <QGlyphRun>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <limits>

#include "ui/theme.h"

namespace {

bool isDigit(QChar c) {
    const ushort u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 0x0660 && u <= 0x0669) || (u >= 0x06F0 && u <= 0x06F9);
}

bool hasDigit(const QString& grapheme) {
    return std::any_of(grapheme.begin(), grapheme.end(), isDigit);
}

bool hasRtl(const QString& text) {
    for (QChar c : text) {
        const auto d = c.direction();
        if (d == QChar::DirR || d == QChar::DirAL) return true;
    }
    return false;
}

}  // namespace

TabularText::TabularText(const QString& text, QWidget* parent)
    : QWidget(parent), text_(text), color_(AppTheme::ink) {
    setObjectName(QStringLiteral("tabularText"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    relayout();
}

void TabularText::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    relayout();
}

void TabularText::setColor(const QColor& color) {
    color_ = color;
    update();
}

double TabularText::cellWidth() const {
    const QFontMetricsF fm(font());
    double widest = 0;
    // The cell is the widest advance among these digits, so none of them spills out of its cell.
    for (const QString& d :
         {QStringLiteral("0"), QStringLiteral("2"), QStringLiteral("4"), QStringLiteral("6"),
          QStringLiteral("8"), QStringLiteral("٠"), QStringLiteral("٣"), QStringLiteral("٨")})
        widest = std::max(widest, fm.horizontalAdvance(d));
    return widest;
}

void TabularText::relayout() {
    runs_.clear();
    // 1. Runs in reading order: each digit grapheme alone, other graphemes kept together.
    struct Logical {
        qsizetype start, end;
        bool digit;
    };
    QList<Logical> logical;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text_);
    qsizetype start = 0;
    for (qsizetype end = graphemes.toNextBoundary(); end > 0; end = graphemes.toNextBoundary()) {
        const bool digit = hasDigit(text_.mid(start, end - start));
        // A non-digit grapheme joins the previous run only when that run is also non-digit and
        // ends exactly here; for "ab12c" the runs are "ab", "1", "2" and "c".
        if (!digit && !logical.isEmpty() && !logical.last().digit && logical.last().end == start)
            logical.last().end = end;
        else
            logical.push_back({start, end, digit});
        start = end;
    }
    // 2. Where each run sits when the line is laid out naturally (this is what resolves
    //    the order of Arabic words and numbers on the line).
    QTextLayout natural(text_, font());
    QTextOption option;
    option.setTextDirection(layoutDirection());
    natural.setTextOption(option);
    natural.beginLayout();
    QTextLine line = natural.createLine();
    // Giving the line more columns than the text has characters keeps the whole text on this one
    // line.
    if (line.isValid()) line.setNumColumns(int(text_.size()) + 1);
    natural.endLayout();
    struct Placed {
        Run run;
        double left;
    };
    QList<Placed> placed;
    const QFontMetricsF fm(font());
    const double cell = cellWidth();
    for (const Logical& l : logical) {
        Run run;
        run.text = text_.mid(l.start, l.end - l.start);
        run.digit = l.digit;
        run.width = l.digit ? cell : fm.horizontalAdvance(run.text);
        // Where its glyphs were placed (cursor positions at the border of two directions
        // are ambiguous; glyph positions are not).
        double left = std::numeric_limits<double>::max();
        if (line.isValid()) {
            for (const QGlyphRun& glyphs : line.glyphRuns(int(l.start), int(l.end - l.start))) {
                for (const QPointF& p : glyphs.positions()) left = std::min(left, p.x());
            }
        }
        // A run whose glyphs were not found sits at 0, so it sorts to the front.
        if (left == std::numeric_limits<double>::max()) left = 0.0;
        placed.push_back({run, left});
    }
    // 3. Left to right in that order, digits one cell each.
    std::stable_sort(placed.begin(), placed.end(),
                     [](const Placed& a, const Placed& b) { return a.left < b.left; });
    // The sort was stable, so runs that share a left edge keep their reading order.
    double x = 0;
    for (Placed& p : placed) {
        p.run.x = x;
        // For "ab12" with a cell of 8 and "ab" 14 wide in a left-to-right line, the runs land at x
        // = 0, 14 and 22, and width_ becomes 30.
        x += p.run.width;
        runs_.push_back(p.run);
    }
    width_ = x;
    updateGeometry();
    update();
}

QList<QRectF> TabularText::digitCells() const {
    QList<QRectF> out;
    const double h = QFontMetricsF(font()).height();
    for (const Run& r : runs_) {
        if (r.digit) out.push_back(QRectF(r.x, 0, r.width, h));
    }
    return out;
}

QSize TabularText::sizeHint() const {
    return QSize(int(std::ceil(width_)), int(std::ceil(QFontMetricsF(font()).height())));
}

void TabularText::changeEvent(QEvent* event) {
    // Run widths and their order come from the font and the reading direction, so either change
    // redoes the layout.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::LayoutDirectionChange)
        relayout();
    QWidget::changeEvent(event);
}

void TabularText::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(color_);
    const QFontMetricsF fm(font());
    // Right-aligned in a right-to-left line, left-aligned otherwise.
    const double origin = isRightToLeft() ? std::max(0.0, width() - width_) : 0.0;
    // The font's line box is centred vertically and the baseline sits its ascent below that box's
    // top; horizontally, runs 30 wide in a 100-pixel right-to-left widget start at 70.
    const double baseline = (height() - fm.height()) / 2.0 + fm.ascent();
    for (const Run& r : runs_) {
        if (r.digit) {
            const double w = fm.horizontalAdvance(r.text);
            // A digit is centred in its cell: a 6-pixel glyph in an 8-pixel cell starts 1 pixel
            // in.
            p.drawText(QPointF(origin + r.x + (r.width - w) / 2.0, baseline), r.text);
        } else {
            // Each other run is drawn with the direction its own letters call for, so an Arabic
            // run is shaped right to left inside its slot.
            p.setLayoutDirection(hasRtl(r.text) ? Qt::RightToLeft : Qt::LeftToRight);
            p.drawText(QPointF(origin + r.x, baseline), r.text);
        }
    }
}
