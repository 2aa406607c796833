/*
 * Draws an order line's 44-pixel thumbnail and its SKU caption. ItemThumb paints a rounded
 * placeholder and, for a non-blank URL, places a fading network image over it; SkuLine shows a
 * left-to-right SKU label and hides itself when the code is blank.
 */
#include "screens/orders/item_thumb.h"

#include <QPainter>
#include <QPalette>
#include <QVBoxLayout>

#include "ui/theme.h"
#include "ui/ui_tokens.h"
#include "widgets/fade_image.h"

ItemThumb::ItemThumb(std::optional<QString> url, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("itemThumb"));
    setFixedSize(44, 44);
    const QString u = url.value_or(QString()).trimmed();
    // A blank or missing URL leaves image_ null, so paintEvent always draws the placeholder.
    if (u.isEmpty()) return;
    FadeImage::Options o;
    o.width = 44;
    o.height = 44;
    o.fit = ImageFit::Cover;
    o.radius = AppTheme::radiusCard;
    image_ = FadeImage::network(u, o, this);
    image_->move(0, 0);
}

void ItemThumb::paintEvent(QPaintEvent*) {
    // The placeholder shows until a picture covers it, and stays when it fails.
    if (image_ && image_->isLoaded() && image_->revealProgress() >= 1.0) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(ui_tokens::groupFill);
    p.drawRoundedRect(QRectF(rect()), AppTheme::radiusCard, AppTheme::radiusCard);
}

SkuLine::SkuLine(std::optional<QString> sku, QWidget* parent) : QLabel(parent) {
    setObjectName(QStringLiteral("skuLine"));
    setTextFormat(Qt::PlainText);
    setFont(AppTheme::font(11.5, 700));
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, AppTheme::muted);
    setPalette(pal);
    setLayoutDirection(Qt::LeftToRight);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setSku(std::move(sku));
}

void SkuLine::setSku(std::optional<QString> sku) {
    const QString code = sku.value_or(QString()).trimmed();
    // U+2066 … U+2069: the line reads left to right even when the code is Arabic.
    setText(code.isEmpty() ? QString()
                           : QStringLiteral("\u2066SKU: ") + code + QStringLiteral("\u2069"));
    // Hiding the label keeps an empty SKU from taking space in its layout.
    setVisible(!code.isEmpty());
}
