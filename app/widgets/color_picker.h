#pragma once

#include <QColor>
#include <QCoroTask>
#include <QList>
#include <QWidget>
#include <optional>

class QLineEdit;

// A colour chosen by eye: a saturation-and-value area over a hue slider whose thumb shows the
// colour, and an optional hexadecimal field. No alpha: every colour it gives is opaque.
class ColorPicker : public QWidget {
    Q_OBJECT
public:
    ColorPicker(const QColor& start, bool hexInput, QWidget* parent = nullptr);
    QColor color() const;
    void setColor(const QColor& color);
    // The width the picker is laid out at; the area is 70 % as high.
    static constexpr int kWidth = 300;

Q_SIGNALS:
    void colorChanged(const QColor& color);

private:
    void changed(bool fromHex);

    double hue_ = 0;  // 0..1
    double sat_ = 0;
    double val_ = 1;
    QWidget* area_;
    QWidget* slider_;
    QLineEdit* hex_ = nullptr;
    friend class ColorArea;
    friend class HueSlider;
};

namespace color_picker {

struct Ask {
    QString title;
    QString message;                      // none when empty
    QColor start;
    QList<QColor> palette;                // swatches that close the dialog with their colour at once
    bool hexInput = false;
    QString cancel = QStringLiteral("إلغاء");   // gives none, as a tap outside or Esc do
    QString confirm = QStringLiteral("اختيار");  // gives the colour shown
};

// The picker in a dialog: the confirm action gives the colour shown, a palette swatch its own
// colour; the cancel action, a tap outside or Esc give none.
QCoro::Task<std::optional<QColor>> pick(QWidget* context, Ask ask);

}  // namespace color_picker
