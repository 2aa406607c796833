#pragma once

#include <QColor>
#include <QWidget>

// A coloured pill with a short label (an order or stock status).
class StatusChip : public QWidget {
    Q_OBJECT
public:
    StatusChip(const QString& label, const QColor& color, QWidget* parent = nullptr);

    void setLabel(const QString& label);
    void setColor(const QColor& color);
    QString label() const { return label_; }
    QColor color() const { return color_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString label_;
    QColor color_;
};

namespace common {

// The colour of an order status ("pending", "confirmed", ...; exact spelling), muted for
// anything else.
QColor orderStatusColor(const QString& status);
// "out" red, "low" amber, anything else green.
QColor stockStatusColor(const QString& status);

}  // namespace common
