#include "widgets/list_skeleton.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include "ui/theme.h"
#include "widgets/card_frame.h"
#include "widgets/shimmer.h"

namespace {

CardFrame* skeletonCard(double padding) {
    auto* card = new CardFrame;
    card->setBorder(AppTheme::lightDivider);
    card->setRadius(14);
    card->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* column = new QVBoxLayout(card);
    const int p = qRound(padding);
    column->setContentsMargins(p, p, p, p);
    column->setSpacing(0);
    return card;
}

QVBoxLayout* columnOf(QWidget* w) { return static_cast<QVBoxLayout*>(w->layout()); }

// The list body inside its shimmer: fixed lists take their own height; others fill
// their space and scroll.
void mount(QWidget* owner, QWidget* body, bool fixed) {
    auto* outer = new QVBoxLayout(owner);
    outer->setContentsMargins(0, 0, 0, 0);
    if (fixed) {
        outer->addWidget(new Shimmer(body));
        owner->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        return;
    }
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("skeletonScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    // The breathing is on the list's content; the scroll area itself only clips it.
    column->addWidget(new Shimmer(body));
    column->addStretch(1);
    scroll->setWidget(holder);
    holder->setAutoFillBackground(false);
    outer->addWidget(scroll);
}

QWidget* listBody(const ListSkeleton::Options& o) {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(o.padding);
    column->setSpacing(qRound(o.gap));
    for (int i = 0; i < o.count; ++i) {
        auto* card = skeletonCard(o.rowPadding);
        auto* line = new QHBoxLayout;
        line->setSpacing(0);
        if (o.thumbnail > 0) {
            line->addWidget(new SkeletonBox(o.thumbnail, o.thumbnail, 10));
            line->addSpacing(12);
        }
        auto* text = new QVBoxLayout;
        text->setSpacing(8);
        const bool even = i % 2 == 0;
        text->addWidget(new SkeletonBox(13, even ? 150 : 190, 7));
        text->addWidget(new SkeletonBox(11, even ? 90 : 70, 7));
        line->addLayout(text);
        line->addStretch(1);
        if (o.trailing) {
            line->addSpacing(10);
            line->addWidget(new SkeletonBox(12, 54, 7));
        }
        columnOf(card)->addLayout(line);
        column->addWidget(card);
    }
    return body;
}

}  // namespace

ListSkeleton::ListSkeleton(Options options, QWidget* parent)
    : QWidget(parent), count_(qMax(0, options.count)) {
    setObjectName(QStringLiteral("listSkeleton"));
    options.count = count_;
    mount(this, listBody(options), options.fixed);
}

CardsSkeleton::CardsSkeleton(bool fixed, int count, int lines, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("cardsSkeleton"));
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(12);
    for (int i = 0; i < count; ++i) {
        auto* card = skeletonCard(14);
        auto* head = new QHBoxLayout;
        head->setSpacing(10);
        head->addWidget(new SkeletonBox(34, 34, 10));
        head->addWidget(new SkeletonBox(13, i % 2 == 0 ? 140 : 110, 7));
        head->addStretch(1);
        columnOf(card)->addLayout(head);
        columnOf(card)->addSpacing(14);
        for (int k = 0; k < lines; ++k) {
            if (k > 0) columnOf(card)->addSpacing(9);
            const bool last = k == lines - 1;
            auto* row = new QHBoxLayout;
            row->addWidget(new SkeletonBox(11, last ? 160 : -1, 7));
            if (last) row->addStretch(1);
            columnOf(card)->addLayout(row);
        }
        column->addWidget(card);
    }
    mount(this, body, fixed);
}

PosSkeleton::PosSkeleton(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("posSkeleton"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* band = new QWidget;
    auto* row = new QHBoxLayout(band);
    row->setContentsMargins(14, 14, 14, 4);
    row->setSpacing(10);
    for (int i = 0; i < 3; ++i) row->addWidget(new SkeletonBox(66, -1, 14), 1);
    column->addWidget(new Shimmer(band));
    ListSkeleton::Options list;
    list.count = 5;
    list.thumbnail = 42;
    list.fixed = false;
    list.trailing = true;
    list.gap = 10;
    list.rowPadding = 12;
    list.padding = QMargins(14, 10, 14, 14);
    column->addWidget(new ListSkeleton(list), 1);
}

FormSkeleton::FormSkeleton(int fields, bool tabs, QWidget* parent) : QWidget(parent) {
    setObjectName(tabs ? QStringLiteral("settingsSkeleton") : QStringLiteral("formSkeleton"));
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(0);
    if (tabs) {
        auto* line = new QHBoxLayout;
        line->setSpacing(8);
        for (int w : {62, 96, 110}) line->addWidget(new SkeletonBox(34, w, 17));
        line->addStretch(1);
        column->addLayout(line);
        column->addSpacing(22);
    }
    column->addWidget(new SkeletonBox(46, -1, 12));
    column->addSpacing(18);
    for (int i = 0; i < fields; ++i) {
        auto* label = new QHBoxLayout;
        label->addWidget(new SkeletonBox(11, 110, 7));
        label->addStretch(1);
        column->addLayout(label);
        column->addSpacing(8);
        column->addWidget(new SkeletonBox(48, -1, 12));
        column->addSpacing(16);
    }
    mount(this, body, false);
}

namespace {

// Four cells in a row, 10 apart, each 1.55 times as wide as it is tall.
class FigureGrid : public QWidget {
public:
    FigureGrid() {
        for (int i = 0; i < 4; ++i) {
            auto* cell = new SkeletonBox(80, -1, 14, this);
            cell->setMinimumHeight(0);
            cell->setMaximumHeight(QWIDGETSIZE_MAX);
            cells_.push_back(cell);
        }
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return qMax(0, qRound(cellWidth(w) / 1.55)); }
    QSize sizeHint() const override { return QSize(400, heightForWidth(400)); }

protected:
    void resizeEvent(QResizeEvent*) override {
        const double w = cellWidth(width());
        for (int i = 0; i < cells_.size(); ++i) {
            const int index = isRightToLeft() ? int(cells_.size()) - 1 - i : i;
            cells_[index]->setGeometry(qRound(i * (w + 10)), 0, qRound(w), height());
        }
    }

private:
    static double cellWidth(int w) { return qMax(0.0, (w - 30) / 4.0); }
    QList<QWidget*> cells_;
};

QWidget* skeletonListCard(int rows) {
    auto* card = skeletonCard(14);
    auto* head = new QHBoxLayout;
    head->addWidget(new SkeletonBox(13, 120, 7));
    head->addStretch(1);
    columnOf(card)->addLayout(head);
    columnOf(card)->addSpacing(14);
    for (int i = 0; i < rows; ++i) {
        if (i > 0) columnOf(card)->addSpacing(14);
        auto* line = new QHBoxLayout;
        line->setSpacing(12);
        line->addWidget(new SkeletonBox(12, -1, 7), 1);
        line->addWidget(new SkeletonBox(12, 60, 7));
        columnOf(card)->addLayout(line);
    }
    return card;
}

}  // namespace

DashboardSkeleton::DashboardSkeleton(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("dashboardSkeleton"));
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(12);
    column->addWidget(new SkeletonBox(74, -1, 16));
    column->addWidget(new SkeletonBox(128, -1, 16));
    column->addWidget(new FigureGrid);
    column->addWidget(new SkeletonBox(170, -1, 14));
    column->addWidget(skeletonListCard(4));
    mount(this, body, false);
}
