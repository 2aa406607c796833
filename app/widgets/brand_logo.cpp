/*
 * Draws the marks of outside services from one table of per-brand facts: name, whether the mark is
 * a drawn glyph, its colours, initial and base shape. The lookup functions search and read that
 * table. BrandLogo's paintEvent then takes one of three paths. One brand gets a block drawing of
 * its own. Picture brands load a bundled image, or fall back to an initials tile. Glyph brands cut
 * the initial out of their shape.
 */
#include "widgets/brand_logo.h"

#include <QFile>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <array>

#include "ui/resource_image.h"
#include "ui/theme.h"

namespace brand_logo {

namespace {

// One table row. A colour of 0 means the brand has none, and an empty letter means a play triangle
// is drawn instead.
struct Info {
    const char* name;
    bool glyph;
    QRgb color;      // 0: none
    QRgb darkColor;  // 0: none
    const char* letter;
    enum Shape { Bubble, Square, Circle, Pill } shape;
};

// Our own simple marks: a shape typical of the kind of service with the service's
// initial cut out of it.
constexpr std::array<Info, 28> kInfo{{
    {"whatsapp", true, 0xFF25D366, 0, "W", Info::Bubble},
    {"instagram", true, 0, 0, "I", Info::Square},
    {"facebook", true, 0xFF0866FF, 0, "f", Info::Circle},
    {"messenger", true, 0xFF00B2FF, 0, "M", Info::Bubble},
    {"telegram", true, 0xFF26A5E4, 0, "T", Info::Circle},
    {"tiktok", true, 0, 0, "T", Info::Square},
    {"youtube", true, 0xFFFF0000, 0, "", Info::Pill},
    {"x", true, 0, 0, "X", Info::Square},
    {"snapchat", true, 0, 0, "S", Info::Bubble},
    {"stripe", true, 0xFF635BFF, 0, "S", Info::Square},
    {"paypal", true, 0xFF003087, 0xFF009CDE, "P", Info::Square},
    {"googleplay", true, 0, 0, "", Info::Pill},
    {"apple", true, 0, 0, "A", Info::Circle},
    {"appstore", true, 0xFF0D96F6, 0, "A", Info::Square},
    {"meta", true, 0xFF0467DF, 0, "M", Info::Circle},
    {"openai", true, 0, 0, "O", Info::Circle},
    {"claude", true, 0xFFD97757, 0, "C", Info::Circle},
    {"mtn", false, 0, 0, "MTN", Info::Square},
    {"babel", false, 0, 0, "B", Info::Square},
    {"tap", false, 0, 0, "tap", Info::Square},
    {"mirsal", false, 0, 0, "M", Info::Square},
    {"ecash", false, 0, 0, "e", Info::Square},
    {"moyasar", false, 0, 0, "M", Info::Square},
    {"paytabs", false, 0, 0, "P", Info::Square},
    {"myfatoorah", false, 0, 0, "MF", Info::Square},
    {"paymob", false, 0, 0, "P", Info::Square},
    {"shamcash", false, 0, 0, "SC", Info::Square},
    {"syriatel", false, 0, 0, "S", Info::Square},
}};

// Indexes by the enum's value, so the rows of kInfo must stay in the same order as Brand.
const Info& info(Brand b) { return kInfo[size_t(b)]; }

}  // namespace

QString nameOf(Brand brand) { return QString::fromLatin1(info(brand).name); }

std::optional<Brand> brandFromKey(const QVariant& key) {
    // An invalid or null value matches no brand.
    if (!key.isValid() || key.isNull()) return std::nullopt;
    // Matching ignores case: the text is lowered and compared with each table name in turn, and
    // the first match wins.
    const QString text = key.toString().toLower();
    for (size_t i = 0; i < kInfo.size(); ++i) {
        if (text == QLatin1String(kInfo[i].name)) return Brand(i);
    }
    return std::nullopt;
}

bool hasGlyph(Brand brand) { return info(brand).glyph; }

QColor glyphColor(Brand brand, bool oneColor, const QColor& tint, bool darkTheme) {
    if (oneColor) return tint;
    const Info& i = info(brand);
    // The dark colour is used only on a dark theme and only where the row has one; otherwise the
    // normal colour, then the tint.
    if (darkTheme && i.darkColor) return QColor::fromRgba(i.darkColor);
    if (i.color) return QColor::fromRgba(i.color);
    return tint;
}

}  // namespace brand_logo

namespace {

// Every size is derived from the box width alone, so the box is taken to be square.
QPainterPath shapePath(brand_logo::Info::Shape shape, const QRectF& box) {
    QPainterPath path;
    const double s = box.width();
    switch (shape) {
        case brand_logo::Info::Bubble: {
            // The bubble's ellipse leaves 14 % free at the bottom for a tail, which is a triangle
            // at the lower left merged into it.
            const QRectF round = box.adjusted(s * 0.04, s * 0.04, -s * 0.04, -s * 0.14);
            path.addEllipse(round);
            QPainterPath tail;
            tail.moveTo(box.left() + s * 0.18, box.bottom() - s * 0.30);
            tail.lineTo(box.left() + s * 0.06, box.bottom() - s * 0.02);
            tail.lineTo(box.left() + s * 0.42, box.bottom() - s * 0.16);
            tail.closeSubpath();
            path = path.united(tail);
            break;
        }
        case brand_logo::Info::Square:
            path.addRoundedRect(box.adjusted(s * 0.06, s * 0.06, -s * 0.06, -s * 0.06), s * 0.24,
                                s * 0.24);
            break;
        case brand_logo::Info::Circle:
            path.addEllipse(box.adjusted(s * 0.04, s * 0.04, -s * 0.04, -s * 0.04));
            break;
        case brand_logo::Info::Pill:
            // The pill keeps the full width less 2 % on each side and is 64 % of the height,
            // centred.
            path.addRoundedRect(box.adjusted(s * 0.02, s * 0.18, -s * 0.02, -s * 0.18), s * 0.18,
                                s * 0.18);
            break;
    }
    return path;
}

// A play triangle for the video and app-store marks that have no letter.
QPainterPath playPath(const QRectF& box) {
    const double s = box.width();
    QPainterPath tri;
    tri.moveTo(box.center() + QPointF(-s * 0.12, -s * 0.16));
    tri.lineTo(box.center() + QPointF(s * 0.18, 0));
    tri.lineTo(box.center() + QPointF(-s * 0.12, s * 0.16));
    tri.closeSubpath();
    return tri;
}

QPainterPath letterPath(const QString& letter, const QRectF& box) {
    QPainterPath text;
    if (letter.isEmpty()) return playPath(box);
    QFont f = AppTheme::font(100, 800);
    // The text is laid out at size 100 and then scaled, so its final size doesn't depend on the
    // font's own metrics.
    text.addText(0, 0, f, letter);
    const QRectF bounds = text.boundingRect();
    // The longer side of the text becomes 46 % of the box, or 52 % for two or more letters. In a
    // 40-pixel box a single letter spans 18.4 pixels.
    const double target = box.width() * (letter.size() > 1 ? 0.52 : 0.46);
    const double scale = target / std::max(bounds.width(), bounds.height());
    QTransform t;
    t.translate(box.center().x(), box.center().y());
    t.scale(scale, scale);
    // Applied to the path in reverse order: the text's centre moves to the origin, is scaled, then
    // moves to the box centre.
    t.translate(-bounds.center().x(), -bounds.center().y());
    return t.map(text);
}

// The courier's own drawing: four rising blocks on a 110 × 126 area.
void paintBabel(QPainter& p, const QRectF& box, const QColor& color) {
    // A single scale s, the smaller of the two axes, keeps the drawing's proportions. A 44 × 44
    // box gives sx 0.4 and sy about 0.349, so s is about 0.349.
    const double sx = box.width() / 110.0, sy = box.height() / 126.0, s = std::min(sx, sy);
    // The 110 × 126 area is centred in the box; 55 and 63 are its half sizes.
    const QPointF o(box.center().x() - 55 * s, box.center().y() - 63 * s);
    p.setBrush(color);
    p.setPen(Qt::NoPen);
    const QRectF blocks[] = {{4, 86, 46, 36}, {58, 86, 48, 36}, {20, 44, 70, 36}, {34, 4, 42, 34}};
    for (const QRectF& b : blocks)
        p.drawRoundedRect(
            QRectF(o.x() + b.x() * s, o.y() + b.y() * s, b.width() * s, b.height() * s), 6 * s,
            6 * s);
}

}  // namespace

BrandLogo::BrandLogo(Brand brand, double size, bool oneColor, std::optional<QColor> color,
                     QWidget* parent)
    : QWidget(parent), brand_(brand), size_(size), oneColor_(oneColor), color_(color) {
    // The object name carries the brand name, so each brand's logo can be found by its own name.
    setObjectName(QStringLiteral("brandLogo_") + brand_logo::nameOf(brand));
    // The widget is fixed to the size rounded up, so a size of 20.5 gives a 21 × 21 widget.
    setFixedSize(sizeHint());
}

QSize BrandLogo::sizeHint() const { return QSize(qCeil(size_), qCeil(size_)); }

QColor BrandLogo::tint() const { return color_.value_or(AppTheme::ink); }

void BrandLogo::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, 0, size_, size_);
    const auto& i = brand_logo::info(brand_);
    if (brand_ == Brand::babel) {
        paintBabel(p, box, oneColor_ ? tint() : QColor(QStringLiteral("#358c60")));
        return;
    }
    if (!i.glyph) {
        const QString asset =
            QStringLiteral(":/assets/brands/%1.png").arg(brand_logo::nameOf(brand_));
        QImage picture = resource_image::read(asset);
        if (!picture.isNull()) {
            // Scaled to device pixels, keeping the picture's proportions, so it stays sharp on
            // high-density screens.
            picture = picture.scaled(box.size().toSize() * devicePixelRatioF(), Qt::KeepAspectRatio,
                                     Qt::SmoothTransformation);
            if (oneColor_) {
                QPainter tintPainter(&picture);
                // SourceIn keeps the picture's alpha and replaces its colour, turning it into a
                // one-colour silhouette.
                tintPainter.setCompositionMode(QPainter::CompositionMode_SourceIn);
                tintPainter.fillRect(picture.rect(), tint());
            }
            picture.setDevicePixelRatio(devicePixelRatioF());
            // The shown size is in logical pixels and centres the picture, so one whose
            // proportions differ from a square is letterboxed.
            const QSizeF shown = QSizeF(picture.size()) / devicePixelRatioF();
            p.drawImage(QPointF((size_ - shown.width()) / 2, (size_ - shown.height()) / 2),
                        picture);
            return;
        }
        // No picture shipped for it: a tinted tile with its initials.
        const QColor c = oneColor_ ? tint() : AppTheme::muted;
        p.setPen(Qt::NoPen);
        // The tile is a pale fill derived from the letter's colour, with the same 24 % corners as
        // the square shape.
        p.setBrush(AppTheme::tileBg(c));
        p.drawRoundedRect(box, size_ * 0.24, size_ * 0.24);
        p.setBrush(c);
        p.drawPath(letterPath(QString::fromLatin1(i.letter), box));
        return;
    }
    QPainterPath mark =
        shapePath(i.shape, box).subtracted(letterPath(QString::fromLatin1(i.letter), box));
    p.setPen(Qt::NoPen);
    if (brand_ == Brand::instagram && !oneColor_) {
        // Only this brand, in full colour, gets a radial gradient centred below its lower-left
        // area; in one colour it takes the tint like the others.
        QRadialGradient g(QPointF(size_ * 0.25, size_ * 1.05), size_ * 1.25);
        g.setColorAt(0.0, QColor::fromRgba(0xFFFFDD55));
        g.setColorAt(0.12, QColor::fromRgba(0xFFFFDD55));
        g.setColorAt(0.5, QColor::fromRgba(0xFFFF543E));
        g.setColorAt(1.0, QColor::fromRgba(0xFFC837AB));
        p.setBrush(g);
    } else {
        // glyphColor is always called here with the light-theme colours.
        p.setBrush(brand_logo::glyphColor(brand_, oneColor_, tint(), false));
    }
    p.drawPath(mark);
}
