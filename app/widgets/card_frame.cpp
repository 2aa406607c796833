#include "widgets/card_frame.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <QHash>
#include <QPainter>
#include <QPixmap>

#include "ui/theme.h"

namespace {

// A card's box is the same at every size away from its corners: its edges are straight runs
// of the same pixels and its middle one colour. So the box is drawn once, small, and kept per
// look and scale; a card of any size lays that drawing's corners, its edges repeated and its
// middle, as plain copies of pixels, instead of stroking and filling an antialiased rounded
// outline over its whole area at every paint.
//
// The small drawing keeps the ring, the fill and the border apart, each on a clear layer, laid
// on the ground in the order the box paints them: a layer's pixel is the colour scaled by its
// coverage, exactly what the painter blends onto the ground when it draws that part there, so
// the edges and the middle come out the very pixels of the box drawn whole. On the curves a
// thin pen blends a few pixels twice, which a clear layer rounds a step or two of 255 apart.
enum class Part { Ring, Fill, Border };

struct Layer {
    QPixmap corners;                   // the part drawn small
    QPixmap top, bottom, left, right;  // its edges' middle pixels, repeated along kRun
    QPixmap middle;                    // null when the middle is clear
    QColor solidMiddle;                // valid when the middle is one opaque colour
};

struct Pieces {
    int corner = 0;  // logical size of a corner square
    std::vector<Layer> layers;
};

struct PiecesKey {
    QRgb fill, border;
    int radius64;  // the radius in 64ths of a pixel
    bool shadow;
    int dpr;
    bool operator==(const PiecesKey&) const = default;
};

size_t qHash(const PiecesKey& k, size_t seed = 0) {
    return qHashMulti(seed, k.fill, k.border, k.radius64, k.shadow, k.dpr);
}

constexpr int kRun = 256;  // logical length of an edge piece; longer edges lay it again

bool hasBorder(const QColor& border) { return border.isValid() && border.alpha() > 0; }

// One part of the box; CardFrame::paintBox draws them in this order.
void paintPart(QPainter& p, Part part, const QRectF& box, const QColor& fill, const QColor& border, double radius,
               bool cardShadow) {
    const double inset = cardShadow ? 1.0 : 0.0;
    const QRectF inner = box.adjusted(inset, inset, -inset, -inset);
    switch (part) {
    case Part::Ring:
        p.setPen(QPen(AppTheme::hairline, 1.0));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
        break;
    case Part::Fill:
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        if (hasBorder(border)) {
            p.drawRoundedRect(inner.adjusted(0.5, 0.5, -0.5, -0.5), radius - inset, radius - inset);
        } else {
            p.drawRoundedRect(inner, radius - inset, radius - inset);
        }
        break;
    case Part::Border:
        p.setPen(QPen(border, 1.0));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(inner.adjusted(0.5, 0.5, -0.5, -0.5), radius - inset, radius - inset);
        break;
    }
}

QPixmap repeated(const QImage& from, const QRect& devicePixels, const QSize& deviceSize, int dpr) {
    QImage out = from.copy(devicePixels).scaled(deviceSize);  // one column or row, repeated exactly
    out.setDevicePixelRatio(dpr);
    return QPixmap::fromImage(std::move(out));
}

Layer makeLayer(Part part, int corner, const QColor& fill, const QColor& border, double radius, bool shadow, int dpr) {
    const int c = corner, side = 2 * c + 1;
    QImage image(side * dpr, side * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        paintPart(p, part, QRectF(0, 0, side, side), fill, border, radius, shadow);
    }
    Layer layer;
    const int dc = c * dpr, run = kRun * dpr;
    layer.top = repeated(image, QRect(dc, 0, dpr, dc), QSize(run, dc), dpr);
    layer.bottom = repeated(image, QRect(dc, image.height() - dc, dpr, dc), QSize(run, dc), dpr);
    layer.left = repeated(image, QRect(0, dc, dc, dpr), QSize(dc, run), dpr);
    layer.right = repeated(image, QRect(image.width() - dc, dc, dc, dpr), QSize(dc, run), dpr);
    const QRgb mid = image.pixel(dc, dc);
    if (qAlpha(mid) == 255) {
        layer.solidMiddle = QColor::fromRgb(mid);
    } else if (qAlpha(mid) > 0) {
        layer.middle = repeated(image, QRect(dc, dc, dpr, dpr), QSize(run, run), dpr);
    }
    layer.corners = QPixmap::fromImage(std::move(image));
    return layer;
}

// The outline's curve stays within the radius plus the half pixel of its stroke.
int cornerFor(double radius) { return static_cast<int>(std::ceil(radius)) + 2; }

const Pieces& piecesFor(const QColor& fill, const QColor& border, double radius, bool shadow, int dpr) {
    static QHash<PiecesKey, Pieces> cache;
    const PiecesKey key{fill.rgba(), hasBorder(border) ? border.rgba() : 0u,
                        static_cast<int>(std::lround(radius * 64)), shadow, dpr};
    auto it = cache.constFind(key);
    if (it != cache.constEnd()) return *it;
    // Only a handful of looks are in use at once; a screen that makes many starts the cache
    // again rather than growing it.
    if (cache.size() >= 64) cache.clear();
    Pieces pc;
    pc.corner = cornerFor(radius);
    if (shadow) pc.layers.push_back(makeLayer(Part::Ring, pc.corner, fill, border, radius, shadow, dpr));
    pc.layers.push_back(makeLayer(Part::Fill, pc.corner, fill, border, radius, shadow, dpr));
    if (hasBorder(border)) pc.layers.push_back(makeLayer(Part::Border, pc.corner, fill, border, radius, shadow, dpr));
    return *cache.insert(key, std::move(pc));
}

// The painter maps the widget onto whole device pixels at a whole scale: the pieces then
// land exactly where the outline's own pixels would.
int wholeScale(const QPainter& p) {
    const QTransform t = p.deviceTransform();
    if (t.type() > QTransform::TxScale || t.m11() != t.m22()) return 0;
    const double scale = t.m11();
    if (scale < 1 || scale != std::floor(scale)) return 0;
    if (t.dx() != std::floor(t.dx()) || t.dy() != std::floor(t.dy())) return 0;
    return static_cast<int>(scale);
}

}  // namespace

CardFrame::CardFrame(QWidget* parent)
    : QWidget(parent),
      fill_(AppTheme::surface),
      border_(AppTheme::hairline),
      radius_(AppTheme::radiusCard) {}

void CardFrame::setFill(const QColor& fill) {
    fill_ = fill;
    update();
}

void CardFrame::setBorder(const QColor& border) {
    border_ = border;
    update();
}

void CardFrame::setRadius(double radius) {
    radius_ = radius;
    round_ = false;
    update();
}

void CardFrame::setRound() {
    round_ = true;
    update();
}

void CardFrame::setCardShadow(bool on) {
    cardShadow_ = on;
    update();
}

void CardFrame::paintBox(QPainter& p, const QRectF& box, const QColor& fill, const QColor& border, double radius,
                         bool cardShadow) {
    // The ring sits outside the border; inside the widget it is drawn just within.
    if (cardShadow) paintPart(p, Part::Ring, box, fill, border, radius, cardShadow);
    paintPart(p, Part::Fill, box, fill, border, radius, cardShadow);
    if (hasBorder(border)) paintPart(p, Part::Border, box, fill, border, radius, cardShadow);
}

void CardFrame::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect box = rect();
    const double radius = round_ ? std::min(box.width(), box.height()) / 2.0 : radius_;
    const int dpr = wholeScale(p);
    const int c = cornerFor(radius);
    // Pills and dots have no straight run to repeat, a radius that is not a whole 64th would
    // not be the one drawn, and a painter off the pixel grid would blur the pieces: those are
    // drawn whole.
    if (dpr == 0 || radius < 0 || radius * 64 != std::floor(radius * 64) || box.width() < 2 * c + 1 ||
        box.height() < 2 * c + 1) {
        p.setRenderHint(QPainter::Antialiasing);
        paintBox(p, QRectF(box), fill_, border_, radius, cardShadow_);
        return;
    }
    const Pieces& pc = piecesFor(fill_, border_, radius, cardShadow_, dpr);
    const int w = box.width(), h = box.height();
    const QRect middle(c, c, w - 2 * c, h - 2 * c);
    // Every piece is laid at its own size: plain copies, the painter's fastest drawing.
    const auto along = [&](const QPixmap& edge, int x, int y, int length, bool across) {
        for (int at = 0; at < length; at += kRun) {
            const int n = std::min(kRun, length - at);
            if (across) {
                p.drawPixmap(QRect(x, y + at, c, n), edge, QRect(0, 0, c * dpr, n * dpr));
            } else {
                p.drawPixmap(QRect(x + at, y, n, c), edge, QRect(0, 0, n * dpr, c * dpr));
            }
        }
    };
    const int far = (c + 1) * dpr, cd = c * dpr;  // where the small drawing's far corners start
    for (const Layer& layer : pc.layers) {
        p.drawPixmap(QRect(0, 0, c, c), layer.corners, QRect(0, 0, cd, cd));
        p.drawPixmap(QRect(w - c, 0, c, c), layer.corners, QRect(far, 0, cd, cd));
        p.drawPixmap(QRect(0, h - c, c, c), layer.corners, QRect(0, far, cd, cd));
        p.drawPixmap(QRect(w - c, h - c, c, c), layer.corners, QRect(far, far, cd, cd));
        along(layer.top, c, 0, w - 2 * c, false);
        along(layer.bottom, c, h - c, w - 2 * c, false);
        along(layer.left, 0, c, h - 2 * c, true);
        along(layer.right, w - c, c, h - 2 * c, true);
        if (layer.solidMiddle.isValid()) {
            p.fillRect(middle, layer.solidMiddle);
        } else if (!layer.middle.isNull()) {
            p.drawTiledPixmap(middle, layer.middle);
        }
    }
}
