// Draws the storefront screenshot of every theme of the catalogue, as the service publishes
// them, and writes them with Qt's WebP plugin for the fake store to serve:
//   theme_shots <output folder>
// The pictures follow each theme's colours, corners, hero layout and heading style, with
// the demo store's texts, so a theme card looks in development as it does in production.

#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

#include "models/store_design.h"

namespace {

// These are the logical canvas units. The image is 800×594 pixels, and the painter is scaled by 2,
// so every coordinate below is in the 400×297 space.
constexpr int kW = 400;  // logical size, drawn at twice the density
constexpr int kH = 297;

// The value is ARGB with alpha in the top byte, so the 0xFF... constants below are opaque.
QColor rgb(uint32_t v) { return QColor::fromRgba(v); }

// Linear blend per channel: t 0 gives a and t 1 gives b. The result is opaque whatever the inputs'
// alpha. Mixing white toward black by 0.15 gives channels of 0.85.
QColor mix(const QColor& a, const QColor& b, double t) {
    QColor out;
    out.setRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                a.blueF() + (b.blueF() - a.blueF()) * t);
    return out;
}

QFont cairo(double px, int weight) {
    QFont f(QStringLiteral("Cairo"));
    // Pixel sizes are whole numbers, so 7.5 becomes 8 and 8.5 becomes 9.
    f.setPixelSize(qRound(px));
    f.setWeight(QFont::Weight(weight));
    return f;
}

void text(QPainter& p, const QRectF& box, const QString& s, const QFont& f, const QColor& c, int align) {
    p.setFont(f);
    p.setPen(c);
    p.drawText(box, align | Qt::TextSingleLine, s);
}

// A simple product standing in a photo: a shirt, a bottle, a watch or a bag.
void product(QPainter& p, const QRectF& r, int kind, const QColor& tone) {
    p.setPen(Qt::NoPen);
    p.setBrush(tone);
    const QPointF c = r.center();
    const double s = std::min(r.width(), r.height());
    QPainterPath path;
    switch (kind % 4) {
        case 0:  // shirt
            path.moveTo(c.x() - s * 0.18, c.y() - s * 0.28);
            path.lineTo(c.x() - s * 0.34, c.y() - s * 0.16);
            path.lineTo(c.x() - s * 0.26, c.y() - s * 0.04);
            path.lineTo(c.x() - s * 0.18, c.y() - s * 0.09);
            path.lineTo(c.x() - s * 0.18, c.y() + s * 0.30);
            path.lineTo(c.x() + s * 0.18, c.y() + s * 0.30);
            path.lineTo(c.x() + s * 0.18, c.y() - s * 0.09);
            path.lineTo(c.x() + s * 0.26, c.y() - s * 0.04);
            path.lineTo(c.x() + s * 0.34, c.y() - s * 0.16);
            path.lineTo(c.x() + s * 0.18, c.y() - s * 0.28);
            // The curve runs back to the starting point and draws the neckline.
            path.quadTo(c.x(), c.y() - s * 0.18, c.x() - s * 0.18, c.y() - s * 0.28);
            break;
        case 1:  // bottle
            path.addRoundedRect(QRectF(c.x() - s * 0.14, c.y() - s * 0.14, s * 0.28, s * 0.44), s * 0.06, s * 0.06);
            path.addRect(QRectF(c.x() - s * 0.06, c.y() - s * 0.30, s * 0.12, s * 0.17));
            break;
        case 2:  // watch
            path.addRoundedRect(QRectF(c.x() - s * 0.08, c.y() - s * 0.36, s * 0.16, s * 0.72), s * 0.04, s * 0.04);
            path.addEllipse(c, s * 0.2, s * 0.2);
            break;
        default:  // bag
            path.addRoundedRect(QRectF(c.x() - s * 0.26, c.y() - s * 0.12, s * 0.52, s * 0.40), s * 0.05, s * 0.05);
            path.moveTo(c.x() - s * 0.13, c.y() - s * 0.12);
            // Starts at the left end (180°) and sweeps clockwise over the top to 0°. The arc's
            // rectangle is centred on the bag's top edge, so the handle rises above it.
            path.arcTo(QRectF(c.x() - s * 0.13, c.y() - s * 0.32, s * 0.26, s * 0.40), 180, -180);
            break;
    }
    // simplified() merges overlapping subpaths such as a strap under a dial, which the default
    // odd-even fill would otherwise leave as holes.
    p.drawPath(path.simplified());
}

// Clips to a rounded rect with the theme's radius, so the gradient and the product follow its
// corners; save/restore removes the clip again.
void photo(QPainter& p, const QRectF& r, double radius, const QColor& surface, const QColor& brand, int kind) {
    QPainterPath clip;
    clip.addRoundedRect(r, radius, radius);
    p.save();
    p.setClipPath(clip);
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, mix(surface, brand, 0.10));
    g.setColorAt(1, mix(surface, brand, 0.22));
    p.fillRect(r, g);
    // The product box is inset 15% on the top and sides and 10% at the bottom.
    product(p, r.adjusted(r.width() * 0.15, r.height() * 0.15, -r.width() * 0.15, -r.height() * 0.1), kind,
            mix(brand, QColor(Qt::black), 0.15));
    p.restore();
}

void button(QPainter& p, const QRectF& r, const QColor& fill, const QColor& ink, const QString& label, double radius,
            bool outlined = false) {
    // An outlined button uses fill for its border and its label, so ink goes unused.
    p.setPen(outlined ? QPen(fill, 1) : Qt::NoPen);
    p.setBrush(outlined ? Qt::NoBrush : QBrush(fill));
    p.drawRoundedRect(r, radius, radius);
    text(p, r, label, cairo(7.5, 700), outlined ? fill : ink, Qt::AlignCenter);
}

QImage draw(const StoreThemeDef& s) {
    const QColor page = rgb(s.page), surface = rgb(s.surface), ink = rgb(s.ink), line = rgb(s.line);
    const auto presets = StoreThemes::presets(QString::fromUtf8(s.key));
    // The brand colour is the primary of the theme's first preset, or a fixed colour when the
    // theme has no presets.
    const QColor brand = presets.empty() ? rgb(0xFF4338CA) : rgb(design_colors::read(QString::fromUtf8(presets[0].primary)));
    const QColor muted = s.dark ? rgb(0xFF8A8A94) : rgb(0xFF71717A);
    const QColor white(Qt::white);
    // The theme keyed "souq" gets tighter gaps, an accent bar on its heading whatever the heading
    // style, and a discount badge.
    const bool souq = std::string_view(s.key) == "souq";
    const QString heroLayout = QString::fromUtf8(s.heroLayout);
    const QString heading = QString::fromUtf8(s.headingStyle);

    QImage img(kW * 2, kH * 2, QImage::Format_ARGB32_Premultiplied);
    // The page colour fills the image before the painter is attached, so areas left undrawn show
    // it.
    img.fill(page);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(2, 2);

    // Announcement bar and header.
    p.fillRect(QRectF(0, 0, kW, 14), brand);
    text(p, QRectF(0, 0, kW, 14), QStringLiteral("شحن مجاني على الطلبات فوق ١٠٠٬٠٠٠ ل.س"), cairo(7, 600), white,
         Qt::AlignCenter);
    p.fillRect(QRectF(0, 14, kW, 30), surface);
    p.fillRect(QRectF(0, 43, kW, 1), line);
    p.setPen(Qt::NoPen);
    p.setBrush(brand);
    // The layout runs right to left. The logo circle sits at x 372, 12 units from the right edge,
    // with the store name to its left and the icons at the far left.
    p.drawEllipse(QRectF(kW - 12 - 16, 21, 16, 16));
    text(p, QRectF(kW - 12 - 16 - 90, 14, 86, 30), QStringLiteral("متجر التجربة"), cairo(10, 800), ink,
         Qt::AlignRight | Qt::AlignVCenter);
    text(p, QRectF(110, 14, 180, 30), QStringLiteral("الرئيسية     المنتجات     العروض     تواصل"), cairo(7.5, 600),
         muted, Qt::AlignCenter);
    p.setPen(QPen(ink, 1.3));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(14, 24, 11, 10), 2, 2);
    // Arc angles are in sixteenths of a degree, so 180 * 16 is the half circle that forms the
    // bag's handle.
    p.drawArc(QRectF(16.5, 20.5, 6, 7), 0, 180 * 16);
    p.drawEllipse(QRectF(34, 24, 9, 9));
    p.drawLine(QPointF(42, 32), QPointF(45, 35));

    // Hero.
    double y = 44;
    const QString title = QStringLiteral("تشكيلة الموسم الجديد");
    const QString sub = QStringLiteral("قطع مختارة بعناية، توصيل لكل المحافظات");
    // Values other than the three named layouts fall through to the last branch. Each branch
    // advances y by 112, except panel, which takes 116: a 10 margin, a 96 panel and a 10 margin.
    if (heroLayout == u"overlay") {
        p.fillRect(QRectF(0, y, kW, 112), mix(page, brand, 0.10));
        text(p, QRectF(0, y + 18, kW, 12), QStringLiteral("وصل حديثاً"), cairo(7.5, 700), brand, Qt::AlignCenter);
        text(p, QRectF(0, y + 32, kW, 28), title, cairo(20, 800), ink, Qt::AlignCenter);
        text(p, QRectF(0, y + 60, kW, 14), sub, cairo(8.5, 400), muted, Qt::AlignCenter);
        button(p, QRectF(kW / 2.0 - 36, y + 80, 72, 20), brand, white, QStringLiteral("تسوّق الآن"), 10);
        y += 112;
    } else if (heroLayout == u"editorial") {
        p.fillRect(QRectF(0, y + 111, kW, 1), line);
        p.fillRect(QRectF(kW - 20 - 30, y + 22, 30, 2), brand);
        text(p, QRectF(150, y + 28, kW - 20 - 150, 26), title, cairo(17, 800), ink, Qt::AlignRight | Qt::AlignVCenter);
        text(p, QRectF(150, y + 54, kW - 20 - 150, 14), sub, cairo(8, 400), muted, Qt::AlignRight | Qt::AlignVCenter);
        button(p, QRectF(kW - 20 - 70, y + 76, 70, 20), brand, white, QStringLiteral("اكتشف المجموعة"), 2, true);
        // The editorial photo sits at the left, while the text is right-aligned at x 380.
        photo(p, QRectF(20, y + 10, 110, 92), s.radius, surface, brand, 0);
        y += 112;
    } else if (heroLayout == u"panel") {
        const QRectF panel(12, y + 10, kW - 24, 96);
        // The gradient runs from a darker brand colour at the top right to plain brand at the
        // bottom left.
        QLinearGradient g(panel.topRight(), panel.bottomLeft());
        g.setColorAt(0, mix(brand, QColor(Qt::black), 0.35));
        g.setColorAt(1, brand);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawRoundedRect(panel, s.radius, s.radius);
        text(p, QRectF(130, y + 24, panel.right() - 16 - 130, 12), QStringLiteral("عروض الأسبوع"), cairo(7.5, 700),
             mix(white, brand, 0.25), Qt::AlignRight | Qt::AlignVCenter);
        text(p, QRectF(120, y + 36, panel.right() - 16 - 120, 26), title, cairo(17, 800), white,
             Qt::AlignRight | Qt::AlignVCenter);
        text(p, QRectF(120, y + 62, panel.right() - 16 - 120, 14), sub, cairo(8, 400), mix(white, brand, 0.3),
             Qt::AlignRight | Qt::AlignVCenter);
        button(p, QRectF(panel.right() - 16 - 64, y + 82, 64, 18), white, brand, QStringLiteral("تسوّق الآن"), 4);
        QColor glass = white;
        // The glass tile is white at 22% opacity, so the gradient shows through behind the
        // product.
        glass.setAlphaF(0.22);
        p.setPen(Qt::NoPen);
        p.setBrush(glass);
        p.drawRoundedRect(QRectF(panel.left() + 18, y + 20, 84, 76), 8, 8);
        product(p, QRectF(panel.left() + 30, y + 28, 60, 60), 1, white);
        y += 116;
    } else {
        QLinearGradient g(QPointF(0, y), QPointF(0, y + 112));
        g.setColorAt(0, mix(white, brand, 0.10));
        g.setColorAt(1, surface);
        p.fillRect(QRectF(0, y, kW, 112), g);
        photo(p, QRectF(24, y + 14, 96, 84), s.radius, surface, brand, 3);
        text(p, QRectF(140, y + 26, kW - 24 - 140, 26), title, cairo(17, 800), ink, Qt::AlignRight | Qt::AlignVCenter);
        text(p, QRectF(140, y + 52, kW - 24 - 140, 14), sub, cairo(8, 400), muted, Qt::AlignRight | Qt::AlignVCenter);
        button(p, QRectF(kW - 24 - 70, y + 74, 70, 20), brand, white, QStringLiteral("تسوّق الآن"), 10);
        y += 112;
    }

    // Section heading.
    y += souq ? 10 : 14;
    const QString section = QStringLiteral("وصل حديثاً");
    // "center" centres the heading over a short brand underline. Every other style is
    // right-aligned with a "see all" link at the left; "bar" (or souq) adds the accent bar and
    // "editorial" adds a rule.
    if (heading == u"center") {
        text(p, QRectF(0, y, kW, 18), section, cairo(12, 800), ink, Qt::AlignCenter);
        p.setPen(Qt::NoPen);
        p.setBrush(brand);
        p.drawRoundedRect(QRectF(kW / 2.0 - 14, y + 20, 28, 2.5), 1.25, 1.25);
        y += 28;
    } else {
        double right = kW - 16;
        if (souq || heading == u"bar") {
            p.setPen(Qt::NoPen);
            p.setBrush(brand);
            p.drawRoundedRect(QRectF(right - 3, y + 2, 3, 14), 1.5, 1.5);
            // The bar takes 3 units plus a 6-unit gap, so the heading text moves 9 units left.
            right -= 9;
        }
        text(p, QRectF(right - 120, y, 120, 18), section, cairo(12, 800), ink, Qt::AlignRight | Qt::AlignVCenter);
        text(p, QRectF(16, y, 80, 18), QStringLiteral("عرض الكل ←"), cairo(7.5, 700), brand,
             Qt::AlignLeft | Qt::AlignVCenter);
        // The rule fills the space between the link and the heading. With right at 384 it spans x
        // 100 to 224, 124 units wide.
        if (heading == u"editorial") p.fillRect(QRectF(100, y + 9, right - 120 - 100 - 40, 1), line);
        y += 24;
    }

    // Four product cards.
    const double gap = souq ? 6 : 10;
    // Four cards share the width left after 16-unit margins and three gaps. With gap 10 that gives
    // (400 − 32 − 30) / 4 = 84.5; for souq, with gap 6, it gives 87.5.
    const double cardW = (kW - 32 - 3 * gap) / 4;
    const QString names[] = {QStringLiteral("قميص كتان"), QStringLiteral("عطر الياسمين"), QStringLiteral("ساعة كلاسيك"),
                             QStringLiteral("حقيبة جلد")};
    const QString prices[] = {QStringLiteral("١٢٬٥٠٠ ل.س"), QStringLiteral("٢٨٬٠٠٠ ل.س"), QStringLiteral("٤٥٬٠٠٠ ل.س"),
                              QStringLiteral("٣٢٬٠٠٠ ل.س")};
    for (int i = 0; i < 4; ++i) {
        // Cards are placed from the right: card 0 ends at x 384, so with cardW 84.5 it starts at
        // 299.5. The extra 40 units of height hold the name and the price under the square photo.
        const QRectF card(kW - 16 - (i + 1) * cardW - i * gap, y, cardW, cardW + 40);
        // The faint drop shadow is drawn only on light themes.
        if (!s.dark) {
            QColor shade(Qt::black);
            shade.setAlphaF(0.06);
            p.setPen(Qt::NoPen);
            p.setBrush(shade);
            p.drawRoundedRect(card.translated(0, 2).adjusted(-1, -1, 1, 1), s.radius + 1, s.radius + 1);
        }
        p.setPen(QPen(line, 1));
        p.setBrush(surface);
        // The half-unit inset keeps the 1-unit border inside the card's rectangle.
        p.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), s.radius, s.radius);
        photo(p, QRectF(card.left() + 1, card.top() + 1, cardW - 2, cardW - 2), s.radius, surface, brand, i);
        text(p, QRectF(card.left() + 5, card.top() + cardW + 3, cardW - 10, 14), names[i], cairo(8, 700), ink,
             Qt::AlignRight | Qt::AlignVCenter);
        text(p, QRectF(card.left() + 5, card.top() + cardW + 18, cardW - 10, 14), prices[i], cairo(8, 800), brand,
             Qt::AlignRight | Qt::AlignVCenter);
        // The badge goes only on the second card of the souq theme.
        if (souq && i == 1) {
            p.setPen(Qt::NoPen);
            p.setBrush(rgb(0xFFDC2626));
            p.drawRoundedRect(QRectF(card.right() - 30, card.top() + 5, 25, 12), 6, 6);
            text(p, QRectF(card.right() - 30, card.top() + 5, 25, 12), QStringLiteral("-٢٠٪"), cairo(6.5, 800), white,
                 Qt::AlignCenter);
        }
    }
    return img;
}

}  // namespace

int main(int argc, char** argv) {
    // The offscreen platform must be set before QGuiApplication is constructed, so that the tool
    // runs without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // A missing output folder argument exits with 2; a failed write exits with 1 at the first
    // theme that fails.
    if (argc < 2) {
        std::fprintf(stderr, "usage: theme_shots <output folder>\n");
        return 2;
    }
    for (const char* weight : {"Regular", "SemiBold", "Bold", "ExtraBold"})
        QFontDatabase::addApplicationFont(QStringLiteral(KAVREL_FONTS_DIR "/Cairo-%1.ttf").arg(QLatin1String(weight)));
    // The folder is not created here, so a missing folder makes the first write fail.
    const QDir out(QString::fromLocal8Bit(argv[1]));
    for (const StoreThemeDef& def : StoreThemes::all()) {
        // Each theme is written as its key plus ".webp", at quality 82.
        QImageWriter writer(out.filePath(QString::fromUtf8(def.key) + QStringLiteral(".webp")), "webp");
        writer.setQuality(82);
        if (!writer.write(draw(def))) {
            std::fprintf(stderr, "%s: %s\n", def.key, qPrintable(writer.errorString()));
            return 1;
        }
    }
    return 0;
}
