/*
 * Builds the store-design controls: the scrolling bar of design areas, header and footer
 * wireframes, option cards, and colour-preset chips. The wireframes are drawn in a space kWire
 * units wide. paintScaled scales that space to the widget's width and centres it vertically, and
 * WirePen mirrors each box's x for right-to-left layouts. Each style's natural height is built
 * from the same sums its painter uses, and heightForWidth scales it, so layouts reserve the drawn
 * height rounded up. Cards and chips are OptionFrames whose padding grows with their frame width,
 * wrapped in PressScale.
 */
#include "screens/design/design_options.h"
#include "ui/theme.h"

#include <QFontMetrics>
#include <algorithm>
#include <QAccessible>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtMath>

#include "models/store_design.h"
#include "screens/design/design_frame.h"
#include "screens/design/design_style.h"
#include "kit/controls.h"
#include "ui/motion.h"
#include "ui/app_icon.h"
#include "widgets/elided_label.h"

namespace design {

using AppTheme::TextRole;
using AppTheme::Tone;
using namespace design_style;

namespace {

// Each key is what AreaBar compares with the current area and passes to onPick.
constexpr DesignArea kAreas[] = {
    {"theme", "الثيم", "paint_brush"},        {"colors", "الألوان", "paint_brush"},
    {"chrome", "الهيدر والفوتر", "table"},     {"sections", "أقسام الرئيسية", "grid"},
    {"product", "صفحة المنتج", "box"},         {"listing", "صفحة المنتجات", "grid:filled"},
};

constexpr double kWire = 96.0;  // the wireframes' own layout width

// Takes the colour by value, so the caller's colour keeps its alpha.
QColor withAlpha(QColor c, double a) {
    c.setAlphaF(a);
    return c;
}

// Places boxes from the start side of a wireframe (the right in a right-to-left layout).
struct WirePen {
    QPainter& p;
    bool rtl;
    // Mirrors a box in right-to-left layouts: a 22-wide box 7 from the start lands at x = 96 − 7 −
    // 22 = 67.
    double x(double fromStart, double width) const { return rtl ? kWire - fromStart - width : fromStart; }
    void bar(const QColor& c, double w, double h, double radius, double fromStart, double y) const {
        wireBar(p, c, w, h, radius, x(fromStart, w), y);
    }
};

// Three link dashes (or any widths), each followed by `gap`, from `start`.
double dashes(const WirePen& pen, std::initializer_list<double> widths, double gap, double h, double start,
              double rowTop, double rowH) {
    // Returns the span used, including the trailing gap: {11, 13} with gap 3 places bars at start
    // and start + 14, and returns 30, the same value widthOf gives for centring.
    double at = start;
    for (double w : widths) {
        pen.bar(AppTheme::designMutedLight, w, h, 1, at, rowTop + (rowH - h) / 2);
        at += w + gap;
    }
    return at - start;
}

double widthOf(std::initializer_list<double> widths, double gap) {
    double total = 0;
    for (double w : widths) total += w + gap;
    return total;
}

void frameAround(QPainter& p, double height) {
    // The rect is offset by half a unit so the 1-unit stroke lies inside the kWire-wide box.
    const QRectF r(0.5, 0.5, kWire - 1, height - 1);
    p.setPen(QPen(AppTheme::designWireLine, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r, AppTheme::radiusCard, AppTheme::radiusCard);
}

// The same rounded box as the frame, used to clip the fills so their corners don't poke past the
// outline.
QPainterPath frameClip(double height) {
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, kWire, height), AppTheme::radiusCard, AppTheme::radiusCard);
    return clip;
}

// Height of the header's content row per style. "centered" stacks a 7 logo, a 5 gap and 2.5 links.
// "minimal" is three 1.8 lines with two 2 gaps. "search" is the 12-tall search box. Any other
// style uses the 8 brand dot.
double headerRowHeight(const QString& style) {
    if (style == u"centered") return 7 + 5 + 2.5;
    if (style == u"minimal") return 3 * 1.8 + 2 * 2;
    if (style == u"search") return 12;
    return 8;
}

void paintHeader(QPainter& p, const QString& style, bool rtl) {
    const WirePen pen{p, rtl};
    const QColor ink = AppTheme::designWireInk;
    const QColor brand = AppTheme::designBrand;
    // Row layout: a 7 top margin, the row, a 7 bottom margin, a 1 separator, then a 16 page band.
    // The same sum is used by HeaderWire::naturalHeight.
    const double rowH = headerRowHeight(style);
    const double top = 7;
    const double total = HeaderWire::naturalHeight(style);
    p.save();
    p.setClipPath(frameClip(total));
    p.fillRect(QRectF(0, 0, kWire, total), AppTheme::designWhite);
    // Centres an element of height h in the row: with rowH 8, a 7-high logo starts at 7.5.
    const auto mid = [&](double h) { return top + (rowH - h) / 2; };
    if (style == u"centered") {
        pen.bar(ink, 34, 7, 3, (kWire - 34) / 2, top);
        const double w = widthOf({12, 15, 11}, 4);
        dashes(pen, {12, 15, 11}, 4, 2.5, (kWire - w) / 2, top + 7 + 5, 2.5);
    } else if (style == u"minimal") {
        // Three menu lines stepped 1.8 + 2 apart, starting 7 from the start edge.
        for (int i = 0; i < 3; ++i) pen.bar(ink, 10, 1.8, 1, 7, top + i * (1.8 + 2));
        pen.bar(ink, 30, 7, 3, (kWire - 30) / 2, mid(7));
        pen.bar(brand, 8, 8, 4, kWire - 7 - 8, mid(8));
    } else if (style == u"search") {
        pen.bar(ink, 18, 7, 3, 7, mid(7));
        // The box runs from 30 to 96 − 7 − 8 − 5 = 76, i.e. 46 wide, leaving a 5 gap before the
        // brand dot at 81–89.
        const double boxStart = 7 + 18 + 5;
        const double boxW = kWire - 7 - 8 - 5 - boxStart;
        // Shrunk by half a unit on each side so the 1-wide stroke stays within the 12-high row.
        const QRectF box(pen.x(boxStart, boxW) + 0.5, top + 0.5, boxW - 1, 11);
        p.setPen(QPen(AppTheme::designWireLine, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box, AppTheme::radiusSm, AppTheme::radiusSm);
        // The placeholder sits where right-to-left text begins: the box's right edge.
        const double dashX = box.right() - 3 - 26 + 0.5;
        wireBar(p, AppTheme::designMutedLight, 26, 2.5, 1, dashX, top + (12 - 2.5) / 2);
        pen.bar(brand, 8, 8, 4, kWire - 7 - 8, mid(8));
    } else {
        pen.bar(ink, 22, 7, 3, 7, mid(7));
        const double w = widthOf({11, 13}, 3);
        dashes(pen, {11, 13}, 3, 2.5, (kWire - w) / 2, top, rowH);
        pen.bar(brand, 8, 8, 4, kWire - 7 - 8, mid(8));
    }
    const double sep = top + rowH + 7;
    p.fillRect(QRectF(0, sep, kWire, 1), AppTheme::designWireLine);
    p.fillRect(QRectF(0, sep + 1, kWire, 16), AppTheme::designPageBand);
    // Restoring removes the clip, so the frame outline is drawn unclipped on top.
    p.restore();
    p.setRenderHint(QPainter::Antialiasing);
    frameAround(p, total);
}

// Height of the page band above each footer style. Any unknown style uses the default's 20.
double footerBand(const QString& style) {
    if (style == u"rich") return 10;
    if (style == u"minimal") return 24;
    if (style == u"bold") return 8;
    return 20;
}

// Top pad 6, heading 3, gap 3, link 2, gap 2, link 2, bottom pad 6: 24 in all.
constexpr double kColumnsHeight = 6 + 3 + 3 + 2 + 2 + 2 + 6;

// `_cols`: four link columns of equal width, 4 apart, with 6 px padding.
void paintColumns(QPainter& p, double top) {
    // (96 − 12 − 12) / 4 = 18 wide, at x = 6, 28, 50 and 72. This is symmetric, so it is not
    // mirrored.
    const double colW = (kWire - 12 - 3 * 4) / 4;
    for (int i = 0; i < 4; ++i) {
        const double x = 6 + i * (colW + 4);
        wireBar(p, AppTheme::designWireInk, colW, 3, 1, x, top + 6);
        wireBar(p, AppTheme::designMutedLight, colW, 2, 1, x, top + 6 + 3 + 3);
        wireBar(p, AppTheme::designMutedLight, colW, 2, 1, x, top + 6 + 3 + 3 + 2 + 2);
    }
}

void paintFooter(QPainter& p, const QString& style, bool rtl) {
    const WirePen pen{p, rtl};
    const QColor ink = AppTheme::designWireInk;
    const QColor brand = AppTheme::designBrand;
    // Natural heights per style: rich 10 + 20 + 24 = 54, minimal 24 + 1 + 7 + 6 + 7 = 45, bold 8 +
    // 31.5 + 24 = 63.5, other 20 + 1 + 24 = 45.
    const double total = FooterWire::naturalHeight(style);
    p.save();
    p.setClipPath(frameClip(total));
    p.fillRect(QRectF(0, 0, kWire, total), AppTheme::designWhite);
    const double band = footerBand(style);
    p.fillRect(QRectF(0, 0, kWire, band), AppTheme::designPageBand);
    double y = band;
    if (style == u"rich") {
        const QRectF strip(6, y + 4, kWire - 12, 16);
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(brand, 0.10));
        p.drawRoundedRect(strip, AppTheme::radiusSm, AppTheme::radiusSm);
        const double inner = strip.top() + 4;
        // Raised 2.5 to centre the 3-high bar in the 8-high row.
        pen.bar(ink, 24, 3, 1, 6 + 4, inner + 2.5);
        // The brand button ends at 96 − 10, the strip's inner edge. The white button sits 3 before
        // it, from 51 to 71.
        pen.bar(AppTheme::designWhite, 20, 8, 3, kWire - 6 - 4 - 12 - 3 - 20, inner);
        pen.bar(brand, 12, 8, 3, kWire - 6 - 4 - 12, inner);
        y += 4 + 16;
        paintColumns(p, y);
    } else if (style == u"minimal") {
        p.fillRect(QRectF(0, y, kWire, 1), AppTheme::designWireLine);
        const double rowTop = y + 1 + 7;
        const double rowH = 6;
        pen.bar(ink, 20, 6, 3, 7, rowTop);
        const double w = widthOf({10, 12}, 3);
        dashes(pen, {10, 12}, 3, 2.5, (kWire - w) / 2, rowTop, rowH);
        // Three 6-wide social dots, 8 apart from the end side, starting at 83, 75 and 67.
        for (int i = 0; i < 3; ++i) pen.bar(AppTheme::designMutedLight, 6, 6, 3, kWire - 7 - 6 - i * 8, rowTop);
    } else if (style == u"bold") {
        const QRectF block(0, y, kWire, 8 + 9 + 4 + 2.5 + 8);
        // The gradient runs from the start corner, so it is mirrored with the layout direction.
        QLinearGradient g(rtl ? block.topRight() : block.topLeft(), rtl ? block.bottomLeft() : block.bottomRight());
        g.setColorAt(0, AppTheme::designDeepBrand);
        g.setColorAt(1, brand);
        p.fillRect(block, g);
        wireBar(p, AppTheme::designWhite, 52, 9, 3, (kWire - 52) / 2, y + 8);
        wireBar(p, withAlpha(AppTheme::designWhite, 0.70), 30, 2.5, 1, (kWire - 30) / 2, y + 8 + 9 + 4);
        y += block.height();
        paintColumns(p, y);
    } else {
        p.fillRect(QRectF(0, y, kWire, 1), AppTheme::designWireLine);
        paintColumns(p, y + 1);
    }
    p.restore();
    p.setRenderHint(QPainter::Antialiasing);
    frameAround(p, total);
}

// Example: a 120-wide widget gives scale 1.25. A natural height of 39 then draws 48.75 high,
// centred with an offset of 0.125 in a 49-high widget. The max keeps a shorter widget from
// shifting the drawing up.
void paintScaled(QWidget* w, double natural, const std::function<void(QPainter&, bool)>& paint) {
    QPainter p(w);
    p.setRenderHint(QPainter::Antialiasing);
    const double scale = w->width() / kWire;
    p.translate(0, std::max(0.0, (w->height() - natural * scale) / 2));
    p.scale(scale, scale);
    paint(p, w->layoutDirection() == Qt::RightToLeft);
}

// The font is set after the role, so it replaces the role's font. The wrap flag picks a wrapping
// paragraph over a single-line label.
kit::Label* styledLabel(const QString& text, const QFont& font, Tone tone, bool wrap) {
    auto* l = wrap ? kit::paragraph(text, TextRole::Caption, tone) : kit::label(text, TextRole::Caption, tone);
    l->setFont(font);
    return l;
}

// Wraps a card in the press effect, with the gap the cards keep below them.
QWidget* pressable(QWidget* card, int below, const QString& objectName) {
    // The gap below is the outer box's bottom margin, outside the PressScale wrapper. The outer
    // box is named after the card with "Box" appended.
    auto* outer = new QWidget;
    outer->setObjectName(objectName + QStringLiteral("Box"));
    auto* col = new QVBoxLayout(outer);
    col->setContentsMargins(0, 0, 0, below);
    col->addWidget(new PressScale(card));
    return outer;
}

// The two swatches of a preset: accent over primary, the primary against the right edge.
class Swatch : public QWidget {
public:
    Swatch(QColor primary, QColor accent) : primary_(primary), accent_(accent) {
        setFixedSize(swatchWidth, swatchCircle);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const auto circle = [&](double x, const QColor& c) {
            p.setPen(QPen(AppTheme::designWhite, 2));
            p.setBrush(c);
            // Inset by 1 so the white 2-wide ring, which separates the overlapping circles, stays
            // within the widget.
            p.drawEllipse(QRectF(x + 1, 1, swatchCircle - 2, swatchCircle - 2));
        };
        circle(swatchWidth - swatchCircle, primary_);
        circle(0, accent_);
    }

private:
    QColor primary_;
    QColor accent_;
};

// One tile of the area bar.
class AreaTile : public TapSurface {
public:
    AreaTile(const DesignArea& area, bool current, std::function<void()> onTap)
        : TapSurface(std::move(onTap)), current_(current) {
        setObjectName(QStringLiteral("areaTile_") + QString::fromUtf8(area.key));
        // A tile is as wide as its label needs, never narrower than the bar's tile: the desktop
        // font is wider than the one the tile width was chosen for, and a cut label hides the area.
        const int labelWidth = QFontMetrics(design_style::areaLabel()).horizontalAdvance(QString::fromUtf8(area.label));
        setFixedWidth(std::max(areaTileWidth, labelWidth + 2 * AppTheme::space::xs + 2));
        setAccessibleName(QString::fromUtf8(area.label));
        const QColor tone = current ? AppTheme::designBrand : AppTheme::muted;
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(AppTheme::space::xs, areaTilePadY, AppTheme::space::xs, areaTilePadY);
        col->setSpacing(AppTheme::space::xs);
        col->addWidget(kit::icon(QString::fromUtf8(area.icon), AppTheme::size::iconSm, tone), 0, Qt::AlignHCenter);
        auto* label = new ElidedLabel(QString::fromUtf8(area.label));
        label->setFont(design_style::areaLabel());
        label->setColor(tone);
        label->setAlignment(Qt::AlignCenter);
        label->setObjectName(QStringLiteral("areaLabel"));
        col->addWidget(label);
    }
    bool isCurrent() const { return current_; }

protected:
    // Only the current tile draws the raised white box. The bottom is inset more than the top to
    // leave room for its shadow.
    void paintEvent(QPaintEvent* event) override {
        if (current_) {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            const QRectF box = QRectF(rect()).adjusted(1.5, 0.5, -1.5, -2.5);
            // Three rounded rects, each half a unit larger and shifted down by 1, each at alpha
            // 0.02. Where all three overlap, the shadow reaches 0.06, fading towards its edge.
            for (int i = 3; i >= 1; --i) {
                QColor c = AppTheme::designShadow;
                c.setAlphaF(0.06 / 3);
                p.setPen(Qt::NoPen);
                p.setBrush(c);
                p.drawRoundedRect(box.translated(0, 1).adjusted(-i / 2.0, -i / 2.0, i / 2.0, i / 2.0),
                                  areaTileRadius + i / 2.0, areaTileRadius + i / 2.0);
            }
            p.setBrush(AppTheme::designWhite);
            p.drawRoundedRect(box, areaTileRadius, areaTileRadius);
        }
        TapSurface::paintEvent(event);
    }
    // Clips the press overlay to the tile's rounded corners.
    void paintOverlay(QPainter& painter, const QColor& overlay) override {
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), areaTileRadius, areaTileRadius);
        painter.fillPath(clip, overlay);
    }

private:
    bool current_;
};

// The bar's rounded pale box.
class AreaBox : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(AppTheme::designAreaBar);
        p.drawRoundedRect(QRectF(rect()), optionRadius, optionRadius);
    }
};

}  // namespace

std::span<const DesignArea> designAreas() { return kAreas; }

void wireBar(QPainter& p, const QColor& color, double width, double height, double radius, double x, double y) {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    // The radius is capped at half the shorter side: an 8×8 bar with radius 4 is a circle, and a
    // 26×2.5 bar keeps its radius of 1. A zero radius draws a plain rect.
    const double r = std::min(radius, std::min(width, height) / 2);
    if (r > 0) p.drawRoundedRect(QRectF(x, y, width, height), r, r);
    else p.drawRect(QRectF(x, y, width, height));
}

// ---------------------------------------------------------------- area bar

AreaBar::AreaBar(const QString& current, std::function<void(const QString&)> onPick, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("areaBar"));
    auto* box = new AreaBox;
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("areaBarScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->viewport()->setAutoFillBackground(false);
    auto* tiles = new QWidget;
    tiles->setAutoFillBackground(false);
    auto* row = new QHBoxLayout(tiles);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (const DesignArea& area : kAreas) {
        const QString key = QString::fromUtf8(area.key);
        // onPick is checked before the call, so the bar works without a handler.
        auto* tile = new AreaTile(area, key == current, [onPick, key] {
            if (onPick) onPick(key);
        });
        row->addWidget(new PressScale(tile));
    }
    // The stretch keeps the tiles packed at the start when the bar is wider than they need.
    row->addStretch(1);
    scroll->setWidget(tiles);
    // The fixed height includes the horizontal scroll bar's hint, so the bar's height stays fixed
    // whether or not the scroll bar is showing.
    scroll->setFixedHeight(tiles->sizeHint().height() + scroll->horizontalScrollBar()->sizeHint().height());
    auto* inner = new QVBoxLayout(box);
    inner->setContentsMargins(areaBarPadding, areaBarPadding, areaBarPadding, areaBarPadding);
    inner->addWidget(scroll);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(box);
}

// ---------------------------------------------------------------- wireframes

HeaderWire::HeaderWire(const QString& style, QWidget* parent) : QWidget(parent), style_(style) {
    setObjectName(QStringLiteral("headerWire_") + style);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Height-for-width lets layouts ask heightForWidth, so the wireframe keeps its proportions at
    // any width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Default style: 7 + 8 + 7 + 1 + 16 = 39.
double HeaderWire::naturalHeight(const QString& style) { return 7 + headerRowHeight(style) + 7 + 1 + 16; }

// Rounded up: width 120 gives 39 × 120 / 96 = 48.75, so 49.
int HeaderWire::heightForWidth(int width) const { return qCeil(naturalHeight(style_) * width / kWire); }

QSize HeaderWire::sizeHint() const { return QSize(wireWidth, heightForWidth(wireWidth)); }

void HeaderWire::paintEvent(QPaintEvent*) {
    paintScaled(this, naturalHeight(style_), [this](QPainter& p, bool rtl) { paintHeader(p, style_, rtl); });
}

FooterWire::FooterWire(const QString& style, QWidget* parent) : QWidget(parent), style_(style) {
    setObjectName(QStringLiteral("footerWire_") + style);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Matches paintFooter: "minimal" is the only style that draws no link columns.
bool FooterWire::hasColumns(const QString& style) { return style != u"minimal"; }

double FooterWire::naturalHeight(const QString& style) {
    const double band = footerBand(style);
    if (style == u"rich") return band + 4 + 16 + kColumnsHeight;
    if (style == u"minimal") return band + 1 + 7 + 6 + 7;
    if (style == u"bold") return band + 8 + 9 + 4 + 2.5 + 8 + kColumnsHeight;
    return band + 1 + kColumnsHeight;
}

// Rounded up, as in the header: the default footer of 45 at width 120 gives 56.25, so 57.
int FooterWire::heightForWidth(int width) const { return qCeil(naturalHeight(style_) * width / kWire); }

QSize FooterWire::sizeHint() const { return QSize(wireWidth, heightForWidth(wireWidth)); }

void FooterWire::paintEvent(QPaintEvent*) {
    paintScaled(this, naturalHeight(style_), [this](QPainter& p, bool rtl) { paintFooter(p, style_, rtl); });
}

// ---------------------------------------------------------------- cards and chips

QWidget* chromeCard(const ChromeOption& option, bool selected, QWidget* wire, std::function<void()> onTap,
                    const QString& objectName) {
    auto* card = new OptionFrame(optionRadius, selected);
    card->setObjectName(objectName);
    card->setAccessibleName(QString::fromUtf8(option.name));
    card->setOnTap(std::move(onTap));
    // One unit more padding when selected, since the frame is then 2 wide, so the children stay
    // clear of the thicker stroke.
    const int pad = chromePadding + card->frameWidth() - 1;
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(pad, pad, pad, pad);
    row->setSpacing(0);
    // The wire gets a fixed width and the height its own proportions give for that width.
    wire->setFixedSize(wireWidth, wire->heightForWidth(wireWidth));
    row->addWidget(wire, 0, Qt::AlignVCenter);
    row->addSpacing(AppTheme::space::md);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(AppTheme::space::xxs + AppTheme::space::line);
    texts->addWidget(styledLabel(QString::fromUtf8(option.name), optionName(), Tone::Ink, false));
    texts->addWidget(styledLabel(QString::fromUtf8(option.description), optionLine(), Tone::Muted, true));
    row->addLayout(texts, 1);
    row->addSpacing(AppTheme::space::xs + AppTheme::space::xxs);
    auto* radio = new RadioMark(selected, chromeRadio);
    radio->setObjectName(QStringLiteral("chromeRadio"));
    row->addWidget(radio, 0, Qt::AlignVCenter);
    return pressable(card, optionGap, objectName);
}

QWidget* templateCard(const ChromeOption& option, bool selected, std::function<void()> onTap,
                      const QString& objectName) {
    auto* card = new OptionFrame(optionRadius, selected);
    card->setObjectName(objectName);
    card->setAccessibleName(QString::fromUtf8(option.name));
    card->setOnTap(std::move(onTap));
    // The same frame-width adjustment as chromeCard, with the template padding.
    const int pad = templatePadding + card->frameWidth() - 1;
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(pad, pad, pad, pad);
    col->setSpacing(AppTheme::space::xs);
    auto* head = new QHBoxLayout;
    head->setSpacing(AppTheme::space::xs + AppTheme::space::xxs);
    head->addWidget(styledLabel(QString::fromUtf8(option.name), templateName(), Tone::Ink, false));
    // Only the selected template shows a check next to its name.
    if (selected) {
        auto* check = kit::icon(QStringLiteral("checkmark_circle:filled"), checkIcon, AppTheme::designBrand);
        check->setObjectName(QStringLiteral("templateCheck"));
        head->addWidget(check);
    }
    head->addStretch(1);
    col->addLayout(head);
    col->addWidget(styledLabel(QString::fromUtf8(option.description), optionLine(), Tone::Muted, true));
    return pressable(card, optionGap, objectName);
}

QWidget* presetChip(const QString& name, const QColor& primary, const QColor& accent, bool selected,
                    std::function<void()> onTap, const QString& objectName) {
    auto* chip = new OptionFrame(optionRadius, selected);
    chip->setObjectName(objectName);
    // A selected chip is tinted with the brand colour at 8% alpha over the white.
    chip->setFill(selected ? withAlpha(AppTheme::designBrand, 0.08) : AppTheme::designWhite);
    chip->setOnTap(std::move(onTap));
    chip->setMinimumHeight(presetMinHeight);
    chip->setAccessibleName(QStringLiteral("ألوان ") + name);
    chip->setProperty("selected", selected);
    chip->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    // The margins grow with the frame width, so a selected chip's content stays clear of its
    // 2-wide stroke.
    const int extra = chip->frameWidth() - AppTheme::space::line;
    auto* row = new QHBoxLayout(chip);
    const int side = AppTheme::space::sm + AppTheme::space::xxs + extra;
    const int top = AppTheme::space::sm + extra;
    row->setContentsMargins(side, top, side, top);
    row->setSpacing(0);
    auto* swatch = new Swatch(primary, accent);
    swatch->setObjectName(QStringLiteral("presetSwatch"));
    row->addWidget(swatch);
    row->addSpacing(AppTheme::space::sm);
    row->addWidget(styledLabel(name, presetName(), Tone::Ink, false));
    if (selected) {
        row->addSpacing(AppTheme::space::xs + AppTheme::space::xxs);
        auto* check = kit::icon(QStringLiteral("checkmark"), checkIcon, AppTheme::designBrand);
        check->setObjectName(QStringLiteral("presetCheck"));
        row->addWidget(check);
    }
    auto* outer = new PressScale(chip);
    // Maximum on both the chip and its wrapper keeps each chip at its natural width in a row.
    outer->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return outer;
}

QWidget* chromeLabel(const QString& text) {
    // A wrapping heading in the chrome heading font, with a small margin above and a larger one
    // below. areaLabel has the same shape with the area heading font.
    auto* l = styledLabel(text, chromeHeading(), Tone::Ink, true);
    l->setContentsMargins(0, AppTheme::space::xxs, 0, AppTheme::space::sm);
    return l;
}

QWidget* areaLabel(const QString& text) {
    auto* l = styledLabel(text, areaHeading(), Tone::Ink, true);
    l->setContentsMargins(0, AppTheme::space::xxs, 0, AppTheme::space::sm);
    return l;
}

}  // namespace design
