#pragma once

#include <QRect>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

// One step of a spotlight tour: the part of the window to light (window coordinates) and
// what the card says about it.
struct CoachStop {
    QRect rect;
    QString title;
    QString text;
};

// Dims the area it covers except a rounded hole around the current stop, with a card that
// explains it. Any tap on the dimmed area or the hole moves on. It keeps no state: the owner
// makes a new one for the next stop and removes it to end the tour.
class CoachOverlay : public QWidget {
    Q_OBJECT
public:
    CoachOverlay(std::vector<CoachStop> stops, int index, std::function<void()> onNext, std::function<void()> onSkip,
                 QWidget* parent = nullptr);
    QWidget* card() const { return card_; }
    // The hole in the overlay's own coordinates.
    QRectF hole() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void placeCard();
    QRect target() const;

    std::vector<CoachStop> stops_;
    int index_;
    std::function<void()> onNext_;
    std::function<void()> onSkip_;
    QWidget* card_ = nullptr;
};
