#pragma once

#include <QMargins>
#include <QRectF>
#include <QWidget>
#include <vector>

class QVariantAnimation;

// Ready-made loading skeletons for the recurring screen shapes. Each one breathes as a
// whole (one Shimmer) and is replaced by the real content when the data arrives.

// One painted piece of a skeleton: a bordered card or a filled placeholder block.
struct SkeletonShape {
    enum class Kind { Card, Box };
    Kind kind = Kind::Box;
    QRectF rect;
    double radius = 7;
};

// A skeleton drawn by one widget: the shapes its subclass lays out for a size, breathing
// together (opacity 1 → 0.65 → 1, 1150 ms each way) while shown. A skeleton stands in at
// the opening of most screens, and one widget per block costs each of them a style pass
// per block before the first frame.
class SkeletonCanvas : public QWidget {
    Q_OBJECT
public:
    // The shapes for a widget of this size, in left-to-right coordinates (mirrored when
    // painted right to left).
    virtual std::vector<SkeletonShape> shapesFor(QSize size) const = 0;
    double opacity() const { return opacity_; }

protected:
    explicit SkeletonCanvas(QWidget* parent);
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QVariantAnimation* animation_;
    double opacity_ = 1.0;
};

struct ListSkeletonOptions {
    int count = 6;
    double thumbnail = 44;  // 0: no thumbnail
    bool fixed = false;     // true: as tall as its rows, never scrolls
    bool trailing = true;
    double gap = 10;
    double rowPadding = 12;
    QMargins padding{14, 14, 14, 14};
};

// Rows of cards with an optional thumbnail, two text lines and an optional trailing box.
// A list that is not fixed fills its space and shows the rows that fit.
class ListSkeleton : public SkeletonCanvas {
    Q_OBJECT
public:
    using Options = ListSkeletonOptions;
    explicit ListSkeleton(Options options, QWidget* parent = nullptr);
    explicit ListSkeleton(QWidget* parent = nullptr) : ListSkeleton(Options{}, parent) {}

    int rowCount() const { return options_.count; }
    std::vector<SkeletonShape> shapesFor(QSize size) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    Options options_;
};

// Stacks of cards: a tile and a title line, then `lines` text lines (the last one short).
class CardsSkeleton : public SkeletonCanvas {
    Q_OBJECT
public:
    explicit CardsSkeleton(bool fixed = false, int count = 3, int lines = 3, QWidget* parent = nullptr);
    std::vector<SkeletonShape> shapesFor(QSize size) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    bool fixed_;
    int count_;
    int lines_;
};

// The sales counter: three figure blocks over a list of product rows.
class PosSkeleton : public SkeletonCanvas {
    Q_OBJECT
public:
    explicit PosSkeleton(QWidget* parent = nullptr);
    std::vector<SkeletonShape> shapesFor(QSize size) const override;
    QSize sizeHint() const override;
};

// An edit form: a heading block, then `fields` label-and-field pairs; the settings form
// has a line of tabs above.
class FormSkeleton : public SkeletonCanvas {
    Q_OBJECT
public:
    explicit FormSkeleton(int fields = 6, QWidget* parent = nullptr) : FormSkeleton(fields, false, parent) {}
    std::vector<SkeletonShape> shapesFor(QSize size) const override;
    QSize sizeHint() const override;

protected:
    FormSkeleton(int fields, bool tabs, QWidget* parent);

private:
    int fields_;
    bool tabs_;
};

class SettingsSkeleton : public FormSkeleton {
    Q_OBJECT
public:
    explicit SettingsSkeleton(int fields = 6, QWidget* parent = nullptr) : FormSkeleton(fields, true, parent) {}
};

// The home dashboard: banner, hero, a row of four figure cells, a chart and a list card.
class DashboardSkeleton : public SkeletonCanvas {
    Q_OBJECT
public:
    explicit DashboardSkeleton(QWidget* parent = nullptr);
    std::vector<SkeletonShape> shapesFor(QSize size) const override;
    QSize sizeHint() const override;
};
