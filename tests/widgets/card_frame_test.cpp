// The card's box put together from its kept edges and middle and its corners is, pixel for
// pixel, the box drawn whole: at every look in use, over light and dark ground, on a window's
// surface and an image, at whole scales and at a fractional one (drawn whole), and at the
// sizes where the pieces just fit.
#include <QImage>
#include <QPainter>

#include "ui/theme.h"
#include "ui_fixture.h"
#include "widgets/card_frame.h"

namespace {

struct Look {
    const char* name;
    QColor fill;
    QColor border;  // invalid: none
    double radius;
    bool shadow;
};

// The largest difference of any channel of any pixel, and where it is.
struct Difference {
    int most = 0;
    QPoint at;
};

Difference compare(const QImage& a, const QImage& b) {
    Difference d;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            const int most = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                       std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
            if (most > d.most) d = {most, QPoint(x, y)};
        }
    }
    return d;
}

QImage ground(QSize size, double dpr, QColor colour, QImage::Format format) {
    QImage image((QSizeF(size) * dpr).toSize(), format);
    image.setDevicePixelRatio(dpr);
    image.fill(colour);
    return image;
}

class CardFrameTest : public UiTest {};

TEST_F(CardFrameTest, TheBoxFromPiecesIsTheBoxDrawnWhole) {
    const std::vector<Look> looks{
        {"theme card", AppTheme::surface, AppTheme::hairline, AppTheme::radiusCard, false},
        {"card with shadow ring", AppTheme::surface, AppTheme::hairline, AppTheme::radiusCard, true},
        {"borderless tint", QColor(0xE8, 0xF5, 0xEC), QColor(), 12, false},
        {"opaque border, half radius", QColor(0xFF, 0xF7, 0xE6), QColor(0xF5, 0x9E, 0x0B), 6.5, false},
        {"see-through fill", QColor(22, 101, 52, 30), AppTheme::hairline, 16, false},
        {"see-through fill with ring", QColor(0, 0, 0, 12), QColor(), 10, true},
        {"square corners", AppTheme::surface, AppTheme::hairline, 0, false},
    };
    const std::vector<QSize> sizes{QSize(21, 21), QSize(40, 29), QSize(37, 200), QSize(640, 132)};
    const std::vector<QColor> grounds{QColor(Qt::white), QColor(0xF3, 0xF4, 0xF6), QColor(0x11, 0x18, 0x27)};
    // A window's surface, an offscreen ARGB image; a whole scale, a fractional one (drawn whole).
    const std::vector<QImage::Format> formats{QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied};
    const std::vector<double> scales{1.0, 2.0, 1.5};
    for (const Look& look : looks) {
        for (const QSize& size : sizes) {
            CardFrame card;
            card.setFill(look.fill);
            card.setBorder(look.border);
            card.setRadius(look.radius);
            card.setCardShadow(look.shadow);
            card.resize(size);
            for (const QColor& under : grounds) {
                for (const QImage::Format format : formats) {
                    for (const double dpr : scales) {
                        QImage pieces = ground(size, dpr, under, format);
                        card.render(&pieces, QPoint(), QRegion(), QWidget::DrawChildren);
                        QImage whole = ground(size, dpr, under, format);
                        {
                            QPainter p(&whole);
                            p.setRenderHint(QPainter::Antialiasing);
                            CardFrame::paintBox(p, QRectF(QPointF(0, 0), QSizeF(size)), look.fill, look.border,
                                                look.radius, look.shadow);
                        }
                        const Difference d = compare(pieces, whole);
                        EXPECT_EQ(d.most, 0) << look.name << " " << size.width() << "x" << size.height() << " over "
                                             << under.name().toStdString() << " format " << format << " scale "
                                             << dpr << ": differs by " << d.most << " at " << d.at.x() << ","
                                             << d.at.y();
                    }
                }
            }
        }
    }
}

}  // namespace
