/*
 * Draws a status pill sized from its bold 12-point label plus fixed padding, filled with a tint of
 * its colour and lettered in the colour itself; the common helpers map order and stock status
 * strings to those colours.
 */
#include "widgets/status_chip.h"

#include <QPainter>

#include "ui/theme.h"

namespace {
constexpr int kStatusChipPadX = 9;
constexpr int kStatusChipPadY = 3;
constexpr double kPill = 20.0;
}  // namespace

StatusChip::StatusChip(const QString& label, const QColor& color, QWidget* parent)
    : QWidget(parent), label_(label), color_(color) {
    setObjectName(QStringLiteral("statusChip"));
    setFont(AppTheme::font(12, 700));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The size hint depends on the label, so the layout is told to recompute it before the repaint; a
// colour change needs only a repaint.
void StatusChip::setLabel(const QString& label) {
    label_ = label;
    updateGeometry();
    update();
}

void StatusChip::setColor(const QColor& color) {
    color_ = color;
    update();
}

QSize StatusChip::sizeHint() const {
    const QFontMetrics fm = fontMetrics();
    // With padding 9 and 3, a label 40 pixels wide and 16 high asks for 58 by 22, and
    // minimumSizeHint returns the same so layouts never squeeze it.
    return QSize(fm.horizontalAdvance(label_) + 2 * kStatusChipPadX, fm.height() + 2 * kStatusChipPadY);
}

void StatusChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(AppTheme::tileBg(color_));
    const QRectF box = QRectF(rect());
    // Capped at half the height, a 22-pixel chip gets radius 11, so its ends are full semicircles.
    const double r = qMin(kPill, box.height() / 2.0);
    p.drawRoundedRect(box, r, r);
    p.setPen(color_);
    p.drawText(rect().adjusted(kStatusChipPadX, 0, -kStatusChipPadX, 0), Qt::AlignCenter | Qt::TextSingleLine, label_);
}

namespace common {

QColor orderStatusColor(const QString& status) {
    if (status == QLatin1String("pending")) return AppTheme::warning;
    if (status == QLatin1String("confirmed")) return AppTheme::orderBlue;
    if (status == QLatin1String("processing")) return AppTheme::orderViolet;
    if (status == QLatin1String("shipped")) return AppTheme::orderCyan;
    if (status == QLatin1String("delivered")) return AppTheme::success;
    if (status == QLatin1String("cancelled")) return AppTheme::danger;
    if (status == QLatin1String("refunded")) return AppTheme::orderPurple;
    return AppTheme::muted;
}

QColor stockStatusColor(const QString& status) {
    if (status == QLatin1String("out")) return AppTheme::danger;
    if (status == QLatin1String("low")) return AppTheme::warning;
    return AppTheme::success;
}

}  // namespace common
