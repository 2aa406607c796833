#pragma once

#include <QLayout>
#include <QList>

// Lays its widgets in lines that wrap at the available width, in the reading direction
// (right to left in an Arabic window), `spacing` pixels apart both ways.
class FlowLayout : public QLayout {
public:
    explicit FlowLayout(int spacing, QWidget* parent = nullptr);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    [[nodiscard]] int count() const override;
    [[nodiscard]] QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    [[nodiscard]] Qt::Orientations expandingDirections() const override;
    [[nodiscard]] bool hasHeightForWidth() const override;
    [[nodiscard]] int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSize() const override;
    // The width all the items take on one line (a row that hugs its side asks for it).
    [[nodiscard]] int singleLineWidth() const;

private:
    // The height the lines take in `rect`; places the items too unless `measureOnly`.
    int arrange(const QRect& rect, bool measureOnly) const;

    QList<QLayoutItem*> items_;
    int gap_;
};
