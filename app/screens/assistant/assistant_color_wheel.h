#pragma once

#include <QColor>
#include <QCoroTask>
#include <QWidget>
#include <optional>

// The colour picker of the assistant's colour cards: a saturation and value area over the
// hue slider, without opacity or numeric fields.
class AssistantColorPicker : public QWidget {
    Q_OBJECT
public:
    explicit AssistantColorPicker(const QColor& start, QWidget* parent = nullptr);
    QColor color() const { return QColor::fromHsvF(hue_, sat_, val_); }
    void setColor(const QColor& color);
    QSize sizeHint() const override;

Q_SIGNALS:
    void colorChanged(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QRectF area() const;
    QRectF hueBar() const;
    void pick(const QPointF& at, bool inArea);

    double hue_ = 0, sat_ = 0, val_ = 0;
    bool dragArea_ = true;
};

// The dialog "اختر لون متجرك" around the picker: the kept colour on "أبقِه هكذا", none on
// "تراجع" or when dismissed.
QCoro::Task<std::optional<QColor>> pickAssistantColor(QWidget* context, QColor start);
