#pragma once

#include <QScrollArea>
#include <QWidget>

#include "models/description_format.h"
#include "ui/theme.h"

class DescTableGrid;

// One description table drawn as a grid: shaded headings, striped rows, lines around every
// cell; as wide as its place at least, scrolling sideways when wider.
class DescTableView : public QScrollArea {
    Q_OBJECT
public:
    explicit DescTableView(const DescTable& table, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    DescTableGrid* grid_ = nullptr;
};

// A product description with its tables drawn in place. Text blocks are plain text in the
// caller's role and tone.
class DescriptionView : public QWidget {
    Q_OBJECT
public:
    DescriptionView(const QString& text, AppTheme::TextRole role, AppTheme::Tone tone, QWidget* parent = nullptr);
};

// The line under a table that says whether the storefront's size calculator can use it.
// Shows nothing for a table that is no size chart.
class SizeChartStatus : public QWidget {
    Q_OBJECT
public:
    explicit SizeChartStatus(QWidget* parent = nullptr);
    void setTable(const DescTable& table);
    QString text() const;

private:
    class QLabel* icon_;
    class QLabel* text_;
};
