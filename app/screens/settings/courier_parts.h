#pragma once

// The display parts of the courier setups (Babel Express and Mirsal): the progress box, a
// numbered step, an option card, the tinted result boxes. They hold no state and send
// nothing: the card or block that builds them passes what they show and what taps do.

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QVBoxLayout;
namespace kit {
class BusyButton;
}

namespace courier_parts {

// One digit in Arabic-Indic form ("٠".."٩"); numbers above 9 are outside these parts.
QString digit(int n);

// The box on top: green with a check when ready, else grey with a car and the count.
QWidget* summary(bool ready, const QString& readyTitle, const QString& readyText, const QString& countTitle,
                 const QString& countText, const QString& objectName);

// A numbered step: the circle (a check on green when done, else the grey digit), the title,
// the badge pill (green when done, amber otherwise), then `children` below.
QWidget* step(int number, const QString& title, bool done, const std::optional<QString>& badge,
              const QList<QWidget*>& children, const QString& objectName);

// A tappable option card; with no action it keeps its look and ignores taps.
QWidget* choice(bool selected, const QString& icon, const QString& title, const QString& description,
                std::function<void()> onTap, const QString& objectName);

// A full-width box in a state colour (soft tile, border at 30 %), with an icon and a text.
QWidget* toneBox(const QColor& color, const QString& icon, const QString& text, const QString& objectName,
                 QWidget* below = nullptr);

// Colour and icon of a result kind: "valid"/"ok" green, "invalid"/"error" red, else amber.
QColor kindColor(const QString& kind);
QString kindIcon(const QString& kind);

// The courier's instant status link: green when connected, else amber with `retry` (made by
// rewireButton(), none when connected; the caller sends its presses) at the end of the line.
QWidget* webhookBanner(bool connected, const QString& error, QWidget* retry);
// The banner's retry, a text button whose pulse shows while the new link is asked for.
kit::BusyButton* rewireButton();
QString webhookText(bool connected, const QString& error);

// A small pill (the "active" mark of a courier tab, a step's badge).
QWidget* pill(const QString& text, const QColor& color, const QString& objectName = {});

}  // namespace courier_parts
