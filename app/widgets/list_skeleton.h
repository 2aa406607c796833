#pragma once

#include <QMargins>
#include <QWidget>

// Ready-made loading skeletons for the recurring screen shapes. Each one breathes as a
// whole (one Shimmer) and is replaced by the real content when the data arrives.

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
class ListSkeleton : public QWidget {
    Q_OBJECT
public:
    using Options = ListSkeletonOptions;
    explicit ListSkeleton(Options options, QWidget* parent = nullptr);
    explicit ListSkeleton(QWidget* parent = nullptr) : ListSkeleton(Options{}, parent) {}

    int rowCount() const { return count_; }

private:
    int count_;
};

// Stacks of cards: a tile and a title line, then `lines` text lines (the last one short).
class CardsSkeleton : public QWidget {
    Q_OBJECT
public:
    explicit CardsSkeleton(bool fixed = false, int count = 3, int lines = 3,
                           QWidget* parent = nullptr);
};

// The sales counter: three figure blocks over a list of product rows.
class PosSkeleton : public QWidget {
    Q_OBJECT
public:
    explicit PosSkeleton(QWidget* parent = nullptr);
};

// An edit form: a heading block, then `fields` label-and-field pairs; the settings form
// has a line of tabs above.
class FormSkeleton : public QWidget {
    Q_OBJECT
public:
    explicit FormSkeleton(int fields = 6, QWidget* parent = nullptr)
        : FormSkeleton(fields, false, parent) {}

protected:
    FormSkeleton(int fields, bool tabs, QWidget* parent);
};

class SettingsSkeleton : public FormSkeleton {
    Q_OBJECT
public:
    explicit SettingsSkeleton(int fields = 6, QWidget* parent = nullptr)
        : FormSkeleton(fields, true, parent) {}
};

// The home dashboard: banner, hero, a row of four figure cells, a chart and a list card.
class DashboardSkeleton : public QWidget {
    Q_OBJECT
public:
    explicit DashboardSkeleton(QWidget* parent = nullptr);
};
