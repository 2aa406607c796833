/*
 * Draws the theme picker's cards. Each card shows the theme's published screenshot once it has
 * loaded, and otherwise a miniature storefront built only from boxes. layoutOf works out the
 * miniature's vertical measures. drawMini then paints the header, the hero and the body through
 * Boxes, which mirrors x positions for right-to-left. ThemeMini scales that drawing to cover its
 * widget. ThemeShot holds a hidden FadeImage loader and a ThemeMini, and paints the picture itself
 * once it has loaded. ThemeCard puts the shot, the name row, the radio mark and a separate preview
 * strip inside an OptionFrame.
 */
#include "screens/design/theme_card.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

#include "core/api_client.h"
#include "models/store_design.h"
#include "screens/design/design_frame.h"
#include "screens/design/design_style.h"
#include "kit/controls.h"
#include "ui/motion.h"
#include "widgets/fade_image.h"
#include "ui/tap_surface.h"

namespace design {

using AppTheme::TextRole;
using AppTheme::Tone;

using namespace design_style;

namespace {

// Blends each channel linearly, so t = 0 gives `from`, t = 1 gives `to`, and mix(page, brand,
// 0.10) is nine parts page to one part brand; setRgbF without an alpha makes the result opaque
// whatever the inputs' alpha.
QColor mix(const QColor& from, const QColor& to, double t) {
    QColor out;
    out.setRgbF(from.redF() + (to.redF() - from.redF()) * t, from.greenF() + (to.greenF() - from.greenF()) * t,
                from.blueF() + (to.blueF() - from.blueF()) * t);
    return out;
}

// Takes the colour by value, so the caller's colour keeps its own alpha.
QColor themeCardWithAlpha(QColor c, double a) {
    c.setAlphaF(a);
    return c;
}

// Compares by content rather than by pointer; `word` must not be null, since a string_view is
// built from it.
bool is(const char* word, const char* expected) { return std::string_view(word) == expected; }

// The miniature's measures, worked out once per theme: every box is placed from these.
struct MiniLayout {
    double header = 18;
    double hero = 66;
    double bodyTop = 13;
    double headingRow = 14;
    double gap = 11;
    double cardGap = 7;
    double cardW = 0;
    double cardH = 0;
    double bottom = 14;
    // Sum of every vertical part: the height the miniature is drawn at and the value naturalHeight
    // reports.
    double total = 0;
};

// Example: a "panel" hero is 56 + 2 × 9 = 74, which is the 56-high panel that hero() insets 9 from
// its top plus 9 below it; card width and height follow from the layout width and the gaps.
MiniLayout layoutOf(const StoreThemeDef& s) {
    MiniLayout m;
    const bool souq = is(s.key, "souq");
    const bool centred = is(s.headingStyle, "center");
    if (is(s.heroLayout, "panel")) m.hero = 56 + 2 * 9;
    if (souq) {
        m.bodyTop = 9;
        m.gap = 8;
        m.cardGap = 5;
    }
    const double block = 3 + 4 + 7 + (centred ? 4 + 2 : 0);
    m.headingRow = std::max(block, souq ? 11.0 : 0.0);
    // Leaves 10 at each edge and three gaps between four cards; with a layout width of 300 and
    // cardGap 7 this gives (300 − 20 − 21) / 4 = 64.75.
    m.cardW = (miniWidth - 20 - 3 * m.cardGap) / 4;
    // A square image area of cardW, then 4 above a 3-high bar, 3 more before a 4-high price bar,
    // and 4 below: drawMini puts those bars at cardW + 4 and cardW + 10.
    m.cardH = m.cardW + 4 + 3 + 3 + 4 + 4;
    m.total = m.header + m.hero + m.bodyTop + m.headingRow + m.gap + m.cardH + m.bottom;
    return m;
}

// Draws boxes placed from the start side: x counts from the start edge of a span.
class Boxes {
public:
    Boxes(QPainter& p, bool rtl) : p_(p), rtl_(rtl) {}

    // Mirrors only x. In right-to-left, a box at x = 10 with width 16 in a 300-wide miniature
    // lands at 300 − 10 − 16 = 274. Coordinates are miniature units, not widget pixels.
    QRectF place(double x, double y, double w, double h) const {
        return QRectF(rtl_ ? miniWidth - x - w : x, y, w, h);
    }
    // `bar`: one filled box with rounded corners.
    void bar(double x, double y, double w, double h, const QColor& c, double radius = AppTheme::radiusSm) const {
        fill(place(x, y, w, h), c, radius);
    }
    void pill(double x, double y, double w, double h, const QColor& c) const { bar(x, y, w, h, c, h / 2); }
    // Takes an already placed rectangle, so nothing is mirrored here; callers either pass place()
    // results or full-width rectangles, which look the same both ways.
    void fill(const QRectF& r, const QColor& c, double radius) const {
        p_.setPen(Qt::NoPen);
        p_.setBrush(c);
        if (radius > 0) p_.drawRoundedRect(r, radius, radius);
        else p_.drawRect(r);
    }
    void frame(const QRectF& r, const QColor& c, double radius) const {
        p_.setPen(QPen(c, 1));
        p_.setBrush(Qt::NoBrush);
        // The half-unit inset keeps the 1-wide pen's stroke inside `r` instead of straddling its
        // edges.
        const QRectF in = r.adjusted(0.5, 0.5, -0.5, -0.5);
        if (radius > 0) p_.drawRoundedRect(in, radius, radius);
        else p_.drawRect(in);
    }
    // A diagonal gradient from the top of the start side to the bottom of the end side.
    QLinearGradient diagonal(const QRectF& r, const QColor& from, const QColor& to) const {
        QLinearGradient g(rtl_ ? r.topRight() : r.topLeft(), rtl_ ? r.bottomLeft() : r.bottomRight());
        g.setColorAt(0, from);
        g.setColorAt(1, to);
        return g;
    }
    // Lets callers use brushes the helpers do not cover (gradients) on the same painter.
    QPainter& painter() const { return p_; }

private:
    QPainter& p_;
    bool rtl_;
};

// A centred column of boxes, each (width, height, colour, radius) with the gap above it.
struct Piece {
    double gapBefore;
    double w;
    double h;
    QColor color;
    double radius;
};

// Sums every piece's gap and height, then starts at the offset that centres that total in the
// band. Example: the overlay hero's pieces total 4 + 5 + 8 + 4 + 4 + 6 + 10 = 41, so in a 66 band
// the first bar starts 12.5 below `top`. Horizontal centring makes mirroring irrelevant.
void centredColumn(const Boxes& b, double top, double height, std::initializer_list<Piece> pieces) {
    double total = 0;
    for (const Piece& piece : pieces) total += piece.gapBefore + piece.h;
    double y = top + (height - total) / 2;
    for (const Piece& piece : pieces) {
        y += piece.gapBefore;
        b.bar((miniWidth - piece.w) / 2, y, piece.w, piece.h, piece.color, piece.radius);
        y += piece.h;
    }
}

// A column at the start side, centred vertically in [top, top + height).
void startColumn(const Boxes& b, double x, double top, double height, std::initializer_list<Piece> pieces) {
    double total = 0;
    for (const Piece& piece : pieces) total += piece.gapBefore + piece.h;
    // Vertical centring works as in centredColumn; the x offset goes through bar(), so the column
    // moves to the right edge in right-to-left.
    double y = top + (height - total) / 2;
    for (const Piece& piece : pieces) {
        y += piece.gapBefore;
        b.bar(x, y, piece.w, piece.h, piece.color, piece.radius);
        y += piece.h;
    }
}

// `hero`: the hero block for the theme's layout word.
void hero(const Boxes& b, const StoreThemeDef& s, double top, const QColor& muted) {
    const QColor brand = AppTheme::designBrand;
    const QColor page = AppTheme::catalogColor(s.page);
    const QColor surface = AppTheme::catalogColor(s.surface);
    const QColor ink = AppTheme::catalogColor(s.ink);
    const QColor line = AppTheme::catalogColor(s.line);
    const QColor white = AppTheme::designWhite;
    if (is(s.heroLayout, "overlay")) {
        b.fill(QRectF(0, top, miniWidth, 66), mix(page, brand, 0.10), 0);
        centredColumn(b, top, 66,
                      {{0, 26, 4, brand, 2}, {5, 86, 8, ink, 2}, {4, 58, 4, muted, 2}, {6, 34, 10, brand, 5}});
    } else if (is(s.heroLayout, "editorial")) {
        // A 1-unit rule on the hero's last row (top + 65 of 66).
        b.fill(QRectF(0, top + 65, miniWidth, 1), line, 0);
        // Text column height 37 is the last frame's offset 27 plus its height 10, centred in the
        // 66 block.
        const double colTop = top + (66 - 37) / 2.0;
        b.bar(12, colTop, 22, 3, brand, 0);
        b.bar(12, colTop + 8, 72, 8, ink, 0);
        b.bar(12, colTop + 21, 16, 1, brand, 0);
        b.frame(b.place(12, colTop + 27, 32, 10), brand, 2);
        // The picture sits 12 from the end edge; place() mirrors it so it stays opposite the text
        // column.
        const QRectF picture = b.place(miniWidth - 12 - 44, top + 7, 44, 52);
        b.fill(picture, mix(surface, brand, 0.22), s.radius);
        b.frame(picture, line, s.radius);
    } else if (is(s.heroLayout, "panel")) {
        const QRectF panel(9, top + 9, miniWidth - 18, 56);
        QPainter& p = b.painter();
        p.setPen(Qt::NoPen);
        p.setBrush(b.diagonal(panel, AppTheme::designDeepBrand, brand));
        p.drawRoundedRect(panel, s.radius, s.radius);
        // Texts start 10 inside the 9-unit panel inset and are centred on the panel's 56 height.
        startColumn(b, 9 + 10, top + 9, 56,
                    {{0, 20, 4, themeCardWithAlpha(white, 0.24), 3},
                     {5, 66, 8, white, 2},
                     {4, 46, 3, themeCardWithAlpha(white, 0.70), 2},
                     {6, 28, 9, white, 4}});
        b.bar(miniWidth - 9 - 10 - 36, top + 9 + 8, 36, 40, themeCardWithAlpha(white, 0.24), 6);
    } else {
        const QRectF block(0, top, miniWidth, 66);
        // A vertical gradient is symmetric left to right, so it is not mirrored.
        QLinearGradient g(block.topLeft(), block.bottomLeft());
        g.setColorAt(0, mix(white, brand, 0.10));
        g.setColorAt(1, surface);
        QPainter& p = b.painter();
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawRect(block);
        centredColumn(b, top, 66,
                      {{0, 32, 5, mix(white, brand, 0.30), 2.5},
                       {5, 82, 8, ink, 3},
                       {4, 54, 3, muted, 2},
                       {6, 32, 10, brand, 5}});
    }
}

// A soft shadow under a card: rings of falling opacity standing in for a blur.
void shadow(QPainter& p, const QRectF& card, double radius, double blur) {
    // At least two rings. Each ring gets alpha 0.05 / steps × 1.6, so the middle, covered by every
    // ring, builds up to about 0.08 whatever the blur. Example: blur 10 draws 10 rings of 0.008
    // with spreads 10 down to 1, widest first, all shifted 2 down.
    const int steps = std::max(2, int(blur));
    for (int i = steps; i >= 1; --i) {
        const double spread = blur * i / steps;
        QColor c = AppTheme::designShadow;
        c.setAlphaF(0.05 / steps * 1.6);
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        const QRectF r = card.translated(0, 2).adjusted(-spread / 2, -spread / 2, spread / 2, spread / 2);
        // Growing the radius with the spread keeps each ring's corners concentric with the card's.
        p.drawRoundedRect(r, radius + spread / 2, radius + spread / 2);
    }
}

// Paints in miniature units from y = 0 to the layout total: the page, the header strip, the hero,
// the heading row, then the cards. Each stage takes its top from the MiniLayout sums.
void drawMini(QPainter& p, const StoreThemeDef& s, bool rtl) {
    const MiniLayout m = layoutOf(s);
    const Boxes b(p, rtl);
    const QColor brand = AppTheme::designBrand;
    const QColor surface = AppTheme::catalogColor(s.surface);
    const QColor ink = AppTheme::catalogColor(s.ink);
    const QColor line = AppTheme::catalogColor(s.line);
    const QColor muted = s.dark ? AppTheme::designMutedDark : AppTheme::designMutedLight;
    p.setRenderHint(QPainter::Antialiasing);
    b.fill(QRectF(0, 0, miniWidth, m.total), AppTheme::catalogColor(s.page), 0);

    // Header strip: logo at the start, three navigation dashes at the end.
    b.fill(QRectF(0, 0, miniWidth, m.header), surface, 0);
    b.fill(QRectF(0, m.header - 1, miniWidth, 1), line, 0);
    b.bar(10, 7, 16, 4, brand, 2);
    // Dashes step 13 apart toward the start from 19 inside the end edge; bar() mirrors them with
    // the rest.
    for (int i = 0; i < 3; ++i) b.bar(miniWidth - 10 - 9 - i * 13, 7.5, 9, 3, muted, 1);

    hero(b, s, m.header, muted);

    // Body: the heading row, then four product cards.
    const bool souq = is(s.key, "souq");
    const bool centred = is(s.headingStyle, "center");
    const bool editorial = is(s.headingStyle, "editorial");
    const double rowTop = m.header + m.hero + m.bodyTop;
    // Must stay equal to the block in layoutOf, or the heading block is no longer centred in the
    // row reserved for it.
    const double blockH = 3 + 4 + 7 + (centred ? 6 : 0);
    // Souq's marker is a 3-wide bar plus a 5 gap before the heading.
    const double markerW = souq ? 3 + 5 : 0;
    const double rowW = markerW + 50;
    // Centred rows place marker and heading together in the middle; otherwise they start 10 from
    // the start edge.
    double x = centred ? (miniWidth - rowW) / 2 : 10;
    if (souq) b.bar(x, rowTop + (m.headingRow - 11) / 2, 3, 11, brand, 2);
    x += markerW;
    const double blockTop = rowTop + (m.headingRow - blockH) / 2;
    const double lineX = centred ? x + (50 - 20) / 2.0 : x;
    b.bar(lineX, blockTop, 20, 3, brand, 1);
    b.bar(x, blockTop + 7, 50, 7, ink, 2);
    if (centred) b.pill(x + (50 - 22) / 2.0, blockTop + 18, 22, 2, brand);
    // The rule runs from 8 after the heading to 10 before the end edge, at the row's vertical
    // middle.
    if (editorial) b.fill(b.place(x + 50 + 8, rowTop + m.headingRow / 2, miniWidth - 10 - (x + 58), 1), line, 0);

    const double cardsTop = rowTop + m.headingRow + m.gap;
    for (int i = 0; i < 4; ++i) {
        const QRectF card = b.place(10 + i * (m.cardW + m.cardGap), cardsTop, m.cardW, m.cardH);
        // Shadows are skipped on dark themes; "aurora" gets a wider blur of 10.
        if (!s.dark) shadow(p, card, s.radius, is(s.key, "aurora") ? 10 : 3);
        QPainterPath shape;
        shape.addRoundedRect(card, s.radius, s.radius);
        // The clip rounds the image square's top corners to the card radius; save/restore drops
        // the clip before the outline is drawn over it.
        p.save();
        p.setClipPath(shape);
        b.fill(card, surface, 0);
        b.fill(QRectF(card.left(), card.top(), m.cardW, m.cardW), mix(surface, brand, 0.12), 0);
        p.restore();
        b.frame(card, line, s.radius);
        // Unmirrored start offset: bar() mirrors it itself, so passing card.left() would mirror
        // twice.
        const double cx = 10 + i * (m.cardW + m.cardGap);
        b.bar(cx + 4, cardsTop + m.cardW + 4, m.cardW - 8, 3, muted, 1);
        b.bar(cx + 4, cardsTop + m.cardW + 10, 18, 4, brand, 1);
    }
}

// The chip: a small fully rounded pill.
class Chip : public QWidget {
public:
    Chip(QString text, bool dark) : text_(std::move(text)), dark_(dark) {
        setFont(chipText());
        const QFontMetrics fm(font());
        // Fixed to the text's advance and line height plus padding, so the chip never stretches in
        // the name row.
        setFixedSize(fm.horizontalAdvance(text_) + 2 * chipPadX, fm.height() + 2 * chipPadY);
        setAccessibleName(text_);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(dark_ ? AppTheme::designChipDark : AppTheme::designChipLight);
        p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        p.setPen(dark_ ? AppTheme::designWhite : AppTheme::muted);
        p.drawText(rect(), Qt::AlignCenter, text_);
    }

private:
    QString text_;
    bool dark_;
};

// Only the top corners are rounded; the bottom stays square to meet the card's text area. A radius
// ≤ 0 gives a plain rectangle. The arcs sweep −90° from 180° (top-left) and from 90° (top-right).
QPainterPath topRounded(const QRectF& r, double radius) {
    QPainterPath path;
    if (radius <= 0) {
        path.addRect(r);
        return path;
    }
    path.moveTo(r.left(), r.bottom());
    path.lineTo(r.left(), r.top() + radius);
    path.arcTo(QRectF(r.left(), r.top(), 2 * radius, 2 * radius), 180, -90);
    path.lineTo(r.right() - radius, r.top());
    path.arcTo(QRectF(r.right() - 2 * radius, r.top(), 2 * radius, 2 * radius), 90, -90);
    path.lineTo(r.right(), r.bottom());
    path.closeSubpath();
    return path;
}

// kit::paragraph sets the role and tone; the font given here then replaces its font.
kit::Label* cardText(const QString& text, const QFont& font, Tone tone) {
    auto* l = kit::paragraph(text, TextRole::Meta, tone);
    l->setFont(font);
    return l;
}

}  // namespace

// Replaces the base URL's whole path, rather than appending to it, with /themes/, the key as
// ApiClient::pathSegment returns it, and .webp, and drops any query. In StrictMode, a path with
// characters that are not allowed makes the URL invalid.
QString themeScreenshotUrl(const QString& key) {
    QUrl host(ApiClient::centralBaseUrl());
    host.setPath(QStringLiteral("/themes/") + ApiClient::pathSegment(key) + QStringLiteral(".webp"), QUrl::StrictMode);
    host.setQuery(QString());
    return host.toString(QUrl::FullyEncoded);
}

// ---------------------------------------------------------------- ThemeMini

ThemeMini::ThemeMini(const StoreThemeDef& def, QWidget* parent) : QWidget(parent), def_(def) {
    // def_ is a reference, so the StoreThemeDef must outlive this widget; mouse transparency lets
    // taps reach the card beneath.
    setObjectName(QStringLiteral("themeMini_") + QString::fromUtf8(def.key));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

double ThemeMini::naturalHeight(const StoreThemeDef& def) { return layoutOf(def).total; }

void ThemeMini::paint(QPainter& p, const StoreThemeDef& def, bool rtl) { drawMini(p, def, rtl); }

void ThemeMini::setTopRadius(double radius) {
    topRadius_ = radius;
    update();
}

void ThemeMini::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setClipPath(topRounded(QRectF(rect()), topRadius_));
    // Cover the area from the top centre.
    const double natural = naturalHeight(def_);
    // Covers rather than fits, and crops the sides evenly and the bottom. Example: a 400×297
    // widget with a 300-wide, 200-high miniature gives scale max(1.333, 1.485) = 1.485, a drawn
    // width of 445.5 and an x shift of −22.75.
    const double scale = std::max(width() / miniWidth, height() / natural);
    p.translate((width() - miniWidth * scale) / 2, 0);
    p.scale(scale, scale);
    drawMini(p, def_, layoutDirection() == Qt::RightToLeft);
}

// ---------------------------------------------------------------- ThemeShot

ThemeShot::ThemeShot(const StoreThemeDef& def, QWidget* parent) : QWidget(parent), mini_(new ThemeMini(def, this)) {
    setObjectName(QStringLiteral("themeShot_") + QString::fromUtf8(def.key));
    // Height follows width, so the picture area keeps its aspect as cards widen.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // The picture is fetched without any header: only the store API receives the token.
    FadeImage::Options options;
    options.fit = ImageFit::Cover;
    options.alignment = Qt::AlignTop | Qt::AlignHCenter;
    // The loader stays a hidden child; only its loaded signal and its image are used.
    image_ = FadeImage::network(themeScreenshotUrl(QString::fromUtf8(def.key)), options, this);
    // The shot paints the picture itself, under its own rounded top; the loader stays hidden.
    image_->hide();
    // Hides the miniature once the screenshot has loaded, and repaints so paintEvent draws it. It
    // runs once here so the first state matches isLoaded at construction.
    const auto arrived = [this] {
        mini_->setVisible(!showsScreenshot());
        update();
    };
    connect(image_.data(), &FadeImage::loaded, this, arrived);
    arrived();
}

// The QPointer becomes null if the loader is destroyed, so both queries are false then.
bool ThemeShot::showsScreenshot() const { return image_ && image_->isLoaded(); }
bool ThemeShot::screenshotFailed() const { return image_ && image_->hasFailed(); }

void ThemeShot::setTopRadius(double radius) {
    topRadius_ = radius;
    mini_->setTopRadius(radius);
    update();
}

// With an aspect of 400:297, a width of 320 gives 320 × 297 / 400 = 237.6, rounded to 238.
int ThemeShot::heightForWidth(int width) const { return qRound(width * double(shotAspectH) / shotAspectW); }

QSize ThemeShot::sizeHint() const { return QSize(shotAspectW, shotAspectH); }

void ThemeShot::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    mini_->setGeometry(rect());
    // Layouts between here and the page's scroll (the load view's stack among them) do not all
    // ask for the height at a width: the picture claims it itself, so a card is never squeezed
    // to a strip and the page scrolls instead.
    const int wanted = heightForWidth(width());
    // Set only on change, so repeated resizes at one width do not trigger new layout passes.
    if (minimumHeight() != wanted) setMinimumHeight(wanted);
}

void ThemeShot::paintEvent(QPaintEvent*) {
    // Until the screenshot loads, the ThemeMini child covers the area and this paints nothing.
    if (!showsScreenshot()) return;
    const QImage picture = image_->image();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setClipPath(topRounded(QRectF(rect()), topRadius_));
    // Scales the picture to cover the widget, centred across and aligned to the top, as the loader
    // options ask.
    const QSizeF size = QSizeF(picture.size()).scaled(QSizeF(this->size()), Qt::KeepAspectRatioByExpanding);
    p.drawImage(QRectF(QPointF((width() - size.width()) / 2, 0), size), picture);
}

// ---------------------------------------------------------------- chip and card

QWidget* themeChip(const QString& text, bool dark, const QString& objectName) {
    auto* chip = new Chip(text, dark);
    chip->setObjectName(objectName);
    return chip;
}

ThemeCard::ThemeCard(const StoreThemeDef& def, bool selected, std::function<void()> onSelect,
                     std::function<void()> onPreview, QWidget* parent)
    : QWidget(parent) {
    const QString key = QString::fromUtf8(def.key);
    setObjectName(QStringLiteral("themeCard_") + key);
    // The frame is the tap target for selection; onSelect fires on a tap anywhere outside the
    // strip.
    auto* frame = new OptionFrame(themeCardRadius, selected);
    frame->setObjectName(QStringLiteral("themeSelect_") + key);
    frame->setAccessibleName(QString::fromUtf8(def.name));
    frame->setOnTap(std::move(onSelect));
    // Content sits inside the frame's border, and the shot's corner radius shrinks by the same
    // inset so its rounded top stays inside the border.
    const int inset = frame->frameWidth();
    auto* col = new QVBoxLayout(frame);
    col->setContentsMargins(inset, inset, inset, inset);
    col->setSpacing(0);

    shot_ = new ThemeShot(def);
    shot_->setTopRadius(themeCardRadius - inset);
    col->addWidget(shot_);

    // The texts at the start, the radio mark at the end.
    auto* text = new QWidget;
    auto* row = new QHBoxLayout(text);
    row->setContentsMargins(AppTheme::space::gutter, AppTheme::space::md, AppTheme::space::gutter, AppTheme::space::md);
    row->setSpacing(AppTheme::space::md);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(AppTheme::space::xs);
    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(AppTheme::space::xs + AppTheme::space::xxs);
    auto* name = kit::label(QString::fromUtf8(def.name), TextRole::BodyStrong, Tone::Ink);
    name->setFont(themeName());
    name->setObjectName(QStringLiteral("themeName"));
    nameRow->addWidget(name);
    // Chips follow the name only for legacy and dark themes, left-aligned by the stretch after
    // them.
    if (def.legacy) nameRow->addWidget(themeChip(QStringLiteral("الجيل الأول"), false, QStringLiteral("chipLegacy")));
    if (def.dark) nameRow->addWidget(themeChip(QStringLiteral("داكن"), true, QStringLiteral("chipDark")));
    nameRow->addStretch(1);
    lines->addLayout(nameRow);
    lines->addWidget(cardText(QString::fromUtf8(def.tagline), cardLine(), Tone::Muted));
    lines->addWidget(cardText(QString::fromUtf8(def.bestFor), cardLine(), Tone::Muted));
    row->addLayout(lines, 1);
    // The radio mark shows the selection state given at construction; the card does not change it.
    auto* radio = new RadioMark(selected, radioSize);
    radio->setObjectName(QStringLiteral("themeRadio"));
    row->addWidget(radio, 0, Qt::AlignTop);
    col->addWidget(text);
    col->addWidget(kit::divider(AppTheme::designCardLine));

    // Previewing does not select the theme: the strip is its own tap.
    auto* strip = new TapSurface(std::move(onPreview));
    strip->setObjectName(QStringLiteral("themePreview_") + key);
    auto* stripRow = new QHBoxLayout(strip);
    stripRow->setContentsMargins(AppTheme::space::gutter, AppTheme::space::sm + 2, AppTheme::space::gutter,
                                 AppTheme::space::sm + 2);
    stripRow->setSpacing(AppTheme::space::xs + AppTheme::space::xxs);
    stripRow->addStretch(1);
    stripRow->addWidget(kit::icon(QStringLiteral("eye"), AppTheme::size::iconXs + 1, AppTheme::designBrand));
    auto* see = kit::label(QStringLiteral("شاهد شكله على متجرك"), TextRole::MetaStrong, Tone::Primary);
    see->setFont(previewStrip());
    see->setToneColor(AppTheme::designBrand);
    stripRow->addWidget(see);
    stripRow->addStretch(1);
    col->addWidget(strip);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // PressScale wraps the frame, and the card's own layout has no margins around it.
    outer->addWidget(new PressScale(frame));
}

}  // namespace design
