#pragma once

#include <QColor>
#include <QWidget>

class QPainter;

// A painted rounded box with an optional 1-pixel border: the theme's card (white,
// radius 8, hairline border) unless told otherwise. Lay children out in it as usual.
class CardFrame : public QWidget {
    Q_OBJECT
public:
    explicit CardFrame(QWidget* parent = nullptr);

    void setFill(const QColor& fill);
    void setBorder(const QColor& border);  // invalid colour: none
    void setBorderless() { setBorder(QColor()); }
    void setRadius(double radius);
    // Ends as half circles whatever the height: dots, pills and badges.
    void setRound();
    // The theme's card shadow: a 1-pixel hairline ring just outside the edge.
    void setCardShadow(bool on);

    // The box as the card draws it, on an antialiased painter: the ring, the fill and the border.
    static void paintBox(QPainter& p, const QRectF& box, const QColor& fill, const QColor& border, double radius,
                         bool cardShadow);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor fill_;
    QColor border_;
    double radius_;
    bool cardShadow_ = false;
    bool round_ = false;
};
