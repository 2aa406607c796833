#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>
#include <span>

struct ChromeOption;
class QPainter;

// The small views the design editor offers its choices with: the area bar, the header and
// footer style cards with their wireframes, the page template cards, the colour preset
// chips and the two sub-headings.
namespace design {

// The editor's six areas in bar order: key, label, icon.
struct DesignArea {
    const char* key;
    const char* label;
    const char* icon;
};
std::span<const DesignArea> designAreas();

// The switch between the editor's areas; a tap reports the tile's key, also the current one's.
class AreaBar : public QWidget {
public:
    AreaBar(const QString& current, std::function<void(const QString&)> onPick, QWidget* parent = nullptr);
};

// `_wireBar`: one filled, rounded box of a wireframe at (x, y).
void wireBar(QPainter& p, const QColor& color, double width, double height, double radius, double x, double y);

// A drawn header style: its header row over a band standing for the page, inside the
// wireframe's frame. Painted at its own width of 96 and scaled, so it is sharp at any size.
class HeaderWire : public QWidget {
public:
    explicit HeaderWire(const QString& style, QWidget* parent = nullptr);
    QString style() const { return style_; }
    static double naturalHeight(const QString& style);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString style_;
};

// A drawn footer style: a band standing for the end of the page, then the style's block.
class FooterWire : public QWidget {
public:
    explicit FooterWire(const QString& style, QWidget* parent = nullptr);
    QString style() const { return style_; }
    static double naturalHeight(const QString& style);
    // Every style but "minimal" ends in the four link columns.
    static bool hasColumns(const QString& style);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString style_;
};

// A header or footer style: its wireframe, name and description, and a radio mark.
QWidget* chromeCard(const ChromeOption& option, bool selected, QWidget* wire, std::function<void()> onTap,
                    const QString& objectName);
// A page template: name (with a check when it is the current one) and description.
QWidget* templateCard(const ChromeOption& option, bool selected, std::function<void()> onTap,
                      const QString& objectName);
// A colour preset: two overlapping swatches (accent over primary, primary at the right),
// the name and a check when it is the current pair.
QWidget* presetChip(const QString& name, const QColor& primary, const QColor& accent, bool selected,
                    std::function<void()> onTap, const QString& objectName);
// Sub-headings of the header-and-footer area (13 px) and of a page area (14 px).
QWidget* chromeLabel(const QString& text);
QWidget* areaLabel(const QString& text);

}  // namespace design
