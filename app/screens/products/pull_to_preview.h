#pragma once

#include <QWidget>
#include <functional>

class QAbstractScrollArea;
class QTimer;
class QVariantAnimation;

// Wraps a scrolling form so that pulling it down past its top (the wheel or the touchpad
// scrolling up while it is already at the top), and letting go far enough, opens a
// preview.
class PullToPreview : public QWidget {
    Q_OBJECT
public:
    static constexpr double kMaxPull = 118;
    static constexpr double kOpenAt = 78;

    PullToPreview(QAbstractScrollArea* list, std::function<void()> onPreview, const QString& hint,
                  const QString& releaseText, QWidget* parent = nullptr);

    QAbstractScrollArea* list() const { return list_; }
    double distance() const { return distance_; }
    bool isSnappingBack() const { return snapping_; }

    // The distance after an overscroll at the top (o < 0 pulls) from distance d.
    static double nextDistance(double d, double overscroll);
    // An overscroll at the top of the list (negative: pulling down).
    void pullBy(double overscroll);
    // The user's scroll gesture ended.
    void release();

    void setDistanceForTest(double d);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setDistance(double d);
    void place();

    QAbstractScrollArea* list_;
    std::function<void()> onPreview_;
    QString hint_;
    QString releaseText_;
    double distance_ = 0;
    double snapFrom_ = 0;
    bool snapping_ = false;
    QVariantAnimation* snap_;
    QVariantAnimation* turn_;     // the arrow's half turn
    QVariantAnimation* caption_;  // the icon and caption fading in and out
    QTimer* idle_;                // a wheel without phases: the gesture ends when it rests
    double angle_ = 0;
    double captionOpacity_ = 0;
};
