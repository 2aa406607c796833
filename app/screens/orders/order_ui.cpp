/*
 * Small builders shared by the order screens: buttons styled through a kind property, framed
 * boxes, tinted banners, info rows that become tappable when given a callback, label and value
 * lines, and text for an exchange rate. Each builder returns a new widget with no parent, and the
 * caller places it.
 */
#include "screens/orders/order_ui.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <cmath>

#include "ui/app_icon.h"
#include "kit/controls.h"
#include "ui/tap_surface.h"
#include "ui/theme.h"
#include "widgets/card_frame.h"

namespace order_ui {

using AppTheme::TextRole;
using AppTheme::Tone;

namespace {
QColor iconColorFor(const QString& kind) {
    // filled, danger, whatsapp and info give onPrimary; dangerOutline gives danger; tonal and text
    // give primary. Any other kind, including an empty one, gives ink.
    if (kind == QLatin1String("filled") || kind == QLatin1String("danger") || kind == QLatin1String("whatsapp") ||
        kind == QLatin1String("info"))
        return AppTheme::onPrimary;
    if (kind == QLatin1String("dangerOutline")) return AppTheme::danger;
    if (kind == QLatin1String("tonal") || kind == QLatin1String("text")) return AppTheme::primary;
    return AppTheme::ink;
}
}  // namespace

QPushButton* button(const QString& objectName, const QString& text, const QString& kind, const QString& icon,
                    int height) {
    auto* b = new QPushButton(text);
    b->setObjectName(objectName);
    // The kind property is set only when non-empty, while iconName is always set, even to an empty
    // string.
    if (!kind.isEmpty()) b->setProperty("kind", kind);
    b->setProperty("iconName", icon);
    // A full-width button draws its icon apart from its text in a right-to-left row, so
    // only the buttons that keep their natural width carry one.
    if (!icon.isEmpty() && height <= 0) b->setIcon(app_icon::icon(icon, iconColorFor(kind), AppTheme::size::iconSm));
    b->setCursor(Qt::PointingHandCursor);
    // A height of zero or less keeps the button's natural height, and that is also the case in
    // which the icon was set above.
    if (height > 0) b->setFixedHeight(height);
    return b;
}

CardFrame* box(const QColor& fill, const QColor& border, double radius) {
    auto* frame = new CardFrame;
    frame->setFill(fill);
    // An invalid colour, such as a default-constructed QColor, makes the box borderless.
    if (border.isValid())
        frame->setBorder(border);
    else
        frame->setBorderless();
    frame->setRadius(radius);
    return frame;
}

QWidget* banner(const QString& objectName, const QColor& color, const QString& icon, const QString& text) {
    // The fill is derived from color through tileBg, while the icon and the text use color itself.
    CardFrame* frame = box(AppTheme::tileBg(color));
    frame->setObjectName(objectName);
    auto* h = new QHBoxLayout(frame);
    h->setContentsMargins(AppTheme::space::md, AppTheme::space::sm, AppTheme::space::md, AppTheme::space::sm);
    h->setSpacing(AppTheme::space::sm);
    h->addWidget(kit::icon(icon, AppTheme::size::iconSm, color), 0, Qt::AlignTop);
    kit::Label* l = kit::paragraph(text, TextRole::Label);
    l->setToneColor(color);
    h->addWidget(l, 1);
    return frame;
}

QWidget* infoRow(const QString& objectName, const QString& icon, const QString& text, std::function<void()> onTap,
                 bool ltr) {
    // Passing a callback turns the row into a TapSurface with a primary icon, bold primary text
    // and a trailing more icon. Without one, the row is a plain widget with a muted icon.
    const bool tappable = static_cast<bool>(onTap);
    QWidget* row = tappable ? new TapSurface(std::move(onTap)) : new QWidget;
    row->setObjectName(objectName);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(AppTheme::space::xs, AppTheme::space::xs, AppTheme::space::xs, AppTheme::space::xs);
    h->setSpacing(AppTheme::space::sm + AppTheme::space::line);
    h->addWidget(kit::icon(icon, AppTheme::size::iconSm, tappable ? AppTheme::primary : AppTheme::muted));
    kit::Label* l = kit::paragraph(text, tappable ? TextRole::BodyStrong : TextRole::Body,
                                   tappable ? Tone::Primary : Tone::Ink);
    l->setObjectName(objectName + QStringLiteral("Text"));
    if (ltr) {
        // A number reads left to right and still sits at the row's start.
        l->setLayoutDirection(Qt::LeftToRight);
        l->setLogicalAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    h->addWidget(l, 1);
    if (tappable) h->addWidget(kit::icon(QStringLiteral("more_horizontal"), AppTheme::size::iconSm, AppTheme::muted));
    return row;
}

QWidget* factLine(const QString& objectName, const QString& label, const QString& value) {
    auto* row = new QWidget;
    row->setObjectName(objectName);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, AppTheme::space::xxs, 0, AppTheme::space::xxs);
    h->addWidget(kit::label(label, TextRole::Label, Tone::Muted));
    h->addStretch(1);
    kit::Label* v = kit::label(value, TextRole::MetaStrong);
    v->setObjectName(objectName + QStringLiteral("Value"));
    h->addWidget(v);
    return row;
}

}  // namespace order_ui

namespace order_ui {

namespace {
QString rateNumber(double n) {
    // Fewer decimals for larger numbers: 0 decimals at 100 and above, 4 below 1, otherwise 2.
    // Trailing zeros and a bare point are then trimmed, so 3.5 becomes "3.5", 0.25 becomes "0.25",
    // and 150.6 becomes "151".
    const int decimals = n >= 100 ? 0 : (n < 1 ? 4 : 2);
    QString text = QString::number(n, 'f', decimals);
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0'))) text.chop(1);
        if (text.endsWith(QLatin1Char('.'))) text.chop(1);
    }
    return text;
}
}  // namespace

std::optional<QString> describeRate(const QString& a, const QString& b, double rate) {
    // Rejects zero, negatives and infinity; NaN is rejected too, because !(rate > 0) is true for
    // it.
    if (!(rate > 0) || !std::isfinite(rate)) return std::nullopt;
    // The number shown is always at least 1. A rate of 1 or more reads "1 a = rate b"; a smaller
    // rate is flipped, so 0.25 reads "1 b = 4 a".
    if (rate >= 1) return QStringLiteral("1 ") + a + QStringLiteral(" = ") + rateNumber(rate) + QLatin1Char(' ') + b;
    return QStringLiteral("1 ") + b + QStringLiteral(" = ") + rateNumber(1.0 / rate) + QLatin1Char(' ') + a;
}

}  // namespace order_ui
