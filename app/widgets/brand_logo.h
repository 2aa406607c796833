#pragma once

#include <QColor>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <optional>

// Outside services with a mark, in this order.
enum class Brand {
    whatsapp,
    instagram,
    facebook,
    messenger,
    telegram,
    tiktok,
    youtube,
    x,
    snapchat,
    stripe,
    paypal,
    googleplay,
    apple,
    appstore,
    meta,
    openai,
    claude,
    mtn,
    babel,
    tap,
    mirsal,
    ecash,
    moyasar,
    paytabs,
    myfatoorah,
    paymob,
    shamcash,
    syriatel,
};

namespace brand_logo {

QString nameOf(Brand brand);
// The brand whose name equals the value's text in lower case; none for anything else.
std::optional<Brand> brandFromKey(const QVariant& key);
// True for the brands drawn as a glyph of their own (the others are pictures).
bool hasGlyph(Brand brand);
// The colour a glyph is drawn in: with the one-colour flag the tint; otherwise the dark
// theme's brand colour on a dark theme, else the brand colour, else the tint.
QColor glyphColor(Brand brand, bool oneColor, const QColor& tint, bool darkTheme);

}  // namespace brand_logo

// The mark of an outside service at a given size, in its brand colour or in one colour.
// The marks are the app's own simple drawings.
class BrandLogo : public QWidget {
    Q_OBJECT
public:
    BrandLogo(Brand brand, double size, bool oneColor = false,
              std::optional<QColor> color = std::nullopt, QWidget* parent = nullptr);

    Brand brand() const { return brand_; }
    // The tint: the given colour, else the surrounding icon colour (ink on this light theme).
    QColor tint() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Brand brand_;
    double size_;
    bool oneColor_;
    std::optional<QColor> color_;
};
