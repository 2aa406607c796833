#pragma once

#include <QColor>
#include <QWidget>

// One line of text whose digits each take the same width, so that a total that changes
// while the user works does not make the line jump. Latin, Arabic-Indic and Extended
// Arabic-Indic digits share one cell width; everything else is drawn as plain text.
class TabularText : public QWidget {
    Q_OBJECT
public:
    explicit TabularText(const QString& text = {}, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return text_; }
    void setColor(const QColor& color);

    // The widest of "0", "2", "4", "6", "8", "٠", "٣", "٨" in the current font.
    double cellWidth() const;
    // The cells of the digits as laid out now, left to right.
    QList<QRectF> digitCells() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Run {
        QString text;
        bool digit = false;
        double x = 0;
        double width = 0;
    };
    void relayout();

    QString text_;
    QColor color_;
    QList<Run> runs_;
    double width_ = 0;
};
