#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

struct StoreThemeDef;
class FadeImage;
class QPainter;

namespace design {

// Where the service publishes the screenshot of a theme: its web host (the central API's),
// "/themes/{key}.webp".
QString themeScreenshotUrl(const QString& key);

// A storefront drawn from the theme's own catalogue values alone (colours, corners, hero
// layout, heading style), in boxes only: no picture, no text, no network. Laid out at one
// fixed width and scaled to cover its area from the top centre, so it is sharp at any size.
class ThemeMini : public QWidget {
public:
    explicit ThemeMini(const StoreThemeDef& def, QWidget* parent = nullptr);
    // The miniature's height at its own layout width.
    static double naturalHeight(const StoreThemeDef& def);
    // Paints the miniature at its layout width into the painter's current coordinates;
    // `rtl` puts the start side at the right.
    static void paint(QPainter& p, const StoreThemeDef& def, bool rtl);
    // Top corners rounded to this radius (inside a card).
    void setTopRadius(double radius);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const StoreThemeDef& def_;
    double topRadius_ = 0;
};

// The picture area of a theme card (400 : 297): the published screenshot once it has
// arrived, the miniature until then and for good when it cannot be loaded.
class ThemeShot : public QWidget {
public:
    explicit ThemeShot(const StoreThemeDef& def, QWidget* parent = nullptr);
    bool showsScreenshot() const;
    bool screenshotFailed() const;
    void setTopRadius(double radius);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    ThemeMini* mini_;
    QPointer<FadeImage> image_;
    double topRadius_ = 0;
};

// A small fully rounded label: dark (near-black, white text) or light (pale, grey text).
QWidget* themeChip(const QString& text, bool dark, const QString& objectName);

// One pickable theme: the picture, the name with its marks, what it looks like and what it
// suits, a radio mark, and the strip that previews it on the merchant's own store. A tap
// anywhere but the strip selects it.
class ThemeCard : public QWidget {
public:
    ThemeCard(const StoreThemeDef& def, bool selected, std::function<void()> onSelect,
              std::function<void()> onPreview, QWidget* parent = nullptr);
    ThemeShot* shot() const { return shot_; }

private:
    ThemeShot* shot_;
};

}  // namespace design
