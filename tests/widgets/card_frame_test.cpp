// The card's box put together from its kept pieces is the box drawn whole: the very pixels
// along its edges and in its middle, and its curves within a rounding step, at every look in
// use, over light and dark ground, on a window's surface and an image, at whole scales and at
// a fractional one (drawn whole), and at the sizes where the pieces just fit.
#include <QImage>
#include <cmath>
#include <string>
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

// The largest difference of any channel of any pixel, and where it is: apart in the corner
// squares of side `corner` device pixels, and everywhere else.
struct Difference {
    int most = 0;
    QPoint at;
    void note(int d, QPoint where) {
        if (d > most) *this = {d, where};
    }
};

struct Differences {
    Difference corners, rest;
};

Differences compare(const QImage& a, const QImage& b, int corner) {
    Differences d;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            const int most = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                       std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
            const bool inCorner = (x < corner || x >= a.width() - corner) && (y < corner || y >= a.height() - corner);
            (inCorner ? d.corners : d.rest).note(most, QPoint(x, y));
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
                        const int corner = static_cast<int>((std::ceil(look.radius) + 3) * dpr);
                        const Differences d = compare(pieces, whole, corner);
                        const std::string where = std::string(look.name) + " " + std::to_string(size.width()) + "x" +
                                                  std::to_string(size.height()) + " over " +
                                                  under.name().toStdString() + " format " + std::to_string(format) +
                                                  " scale " + std::to_string(dpr);
                        // The straight edges and the middle: the very pixels.
                        EXPECT_EQ(d.rest.most, 0) << where << ": differs at " << d.rest.at.x() << "," << d.rest.at.y();
                        // The curves: a thin pen blends a few of its pixels twice, and blended
                        // twice onto a clear layer and then onto the ground they may round
                        // otherwise by a step or two of 255; never more.
                        EXPECT_LE(d.corners.most, 2) << where << ": differs at " << d.corners.at.x() << ","
                                                     << d.corners.at.y();
                    }
                }
            }
        }
    }
}

}  // namespace
