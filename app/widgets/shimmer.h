#pragma once

#include <QWidget>
#include <functional>

namespace motion {
class PaintEffect;
}
class QVariantAnimation;

// The breathing of every loading skeleton: an endless animation owned by `owner` that hands
// `apply` an opacity going from 1 to 0.65 and back, 1150 ms each way. `followShown` runs it
// while its widget is shown and pauses it while hidden.
QVariantAnimation* breathing(QObject* owner, std::function<void(double)> apply);
void followShown(QVariantAnimation* animation, bool shown);

// The slow breathing of a loading skeleton: its child's opacity moves between 0.65 and 1
// and back, 1150 ms each way, for as long as it is shown.
class Shimmer : public QWidget {
    Q_OBJECT
public:
    explicit Shimmer(QWidget* child, QWidget* parent = nullptr);

    QWidget* child() const { return child_; }
    double opacity() const;

protected:
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* child_;
    motion::PaintEffect* effect_;
    QVariantAnimation* animation_;
};

// A placeholder block: the skeleton fill with rounded corners. Without a width it is as
// wide as its parent allows.
class SkeletonBox : public QWidget {
    Q_OBJECT
public:
    explicit SkeletonBox(double height, double width = -1, double radius = 7,
                         QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double radius_;
};
