#pragma once

#include <QLabel>
#include <QPushButton>
#include <QString>
#include <functional>
#include <optional>

#include "ui/tap_surface.h"
#include "ui/theme.h"

class BusyPulse;
class QLayout;
class QLineEdit;

// The screen kit's controls: every text, link, field, tile and card of a screen is made
// here, from the theme's tokens, so screens carry no fonts, colours or style sheets.
namespace kit {

using AppTheme::TextRole;
using AppTheme::Tone;

// A plain-text label whose leading/trailing alignment follows the layout direction of the
// row it sits in, not the direction of its own text: an e-mail or a number in a
// right-to-left row starts at the right like the Arabic around it.
class Label : public QLabel {
    Q_OBJECT
public:
    explicit Label(const QString& text = {}, QWidget* parent = nullptr);
    void setRole(TextRole role);
    void setTone(Tone tone);
    void setToneColor(const QColor& color);
    // Leading and trailing are read against the layout direction; others pass through.
    void setLogicalAlignment(Qt::Alignment alignment);

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyAlignment();
    Qt::Alignment logical_ = Qt::AlignLeading | Qt::AlignVCenter;
};

// The one label factory. Given its `parent`, the label is made inside it: a label carries its
// own style sheet, so every later move to another parent polishes it again (a card built
// detached and inserted at the end polishes each label once per level it is nested in).
Label* label(const QString& text, TextRole role = TextRole::Body, Tone tone = Tone::Ink, QWidget* parent = nullptr);
// The same, wrapping its text over several lines.
Label* paragraph(const QString& text, TextRole role = TextRole::Body, Tone tone = Tone::Ink, QWidget* parent = nullptr);
// An icon of the app's set, `px` square.
QLabel* icon(const QString& name, int px, const QColor& color);
// A rounded box filled with `fill` holding an icon at its centre.
QWidget* iconBox(const QString& name, int iconPx, const QColor& iconColor, const QColor& fill, int box,
                 double radius);
// A hairline across its parent.
QWidget* divider(const QColor& color = AppTheme::hairline);

// A flat link-like text button.
QPushButton* link(const QString& text, const QString& objectName);
// A button's text in `color` (a status that is also a tap: "فعّالة" in green).
void setTextColor(QAbstractButton* button, const QColor& color);
// A line edit written left to right (identifiers, e-mail, codes, passwords).
QLineEdit* ltrField(const QString& objectName, const QString& hint, const QString& icon = {});
// Adds the eye button that shows or hides the password of `field` (and of `alsoToggled`).
// Its tip names the secret as the screen does: "إظهار كلمة السر", or with `noun` ("كلمة
// المرور") "إظهار كلمة المرور".
void addPasswordToggle(QLineEdit* field, QList<QLineEdit*> alsoToggled = {}, const QString& noun = {});
// A red line for a field's message, hidden while empty.
Label* errorLine(const QString& objectName);
void setError(QLabel* line, const std::optional<QString>& message);

// A tappable row: a tinted icon box, title and subtitle, and a trailing chevron (or
// `trailing`). Keyboard focus, hover, Return and Space come from the tap surface.
QWidget* navTile(const QString& objectName, const QString& icon, const QString& title, const QString& subtitle,
                 std::function<void()> action, QWidget* trailing = nullptr, bool featureTint = false);
struct LinkRowOptions {
    bool external = false;     // the arrow-out mark of rows that open a browser
    bool subtitleLtr = false;  // the subtitle is an address or a code
    Tone tone = Tone::Ink;     // Danger: a red icon and title (sign-out, deletion)
};
// A row with a bare icon.
QWidget* linkRow(const QString& objectName, const QString& icon, const QString& title, const QString& subtitle,
                 std::function<void()> action, LinkRowOptions options = {});
// A row that only tells: an icon, a name and a value (objectName + "Value").
QWidget* factRow(const QString& objectName, const QString& icon, const QString& title, const QString& value);
// A card stacking rows with hairline dividers between them.
QWidget* card(const QList<QWidget*>& rows);
// The muted heading over a group of cards.
Label* sectionTitle(const QString& objectName, const QString& text);

// A filled button that, while busy, shows the small white busy pulse beside its label (in
// place of its icon): a screen that names the work in progress ("جارٍ الحفظ…") sets that
// label before the work and its own after.
class BusyButton : public QPushButton {
    Q_OBJECT
public:
    BusyButton(const QString& text, const QString& objectName, QWidget* parent = nullptr);
    void setBusy(bool busy);
    bool isBusy() const { return busy_; }
    void setLabel(const QString& text);
    QString label() const { return label_; }
    // The theme's button kind ("filled", "outlined", "text", "danger"…); the pulse takes the
    // colour the kind draws its label in, so an outlined button's pulse is not white on white.
    void setKind(const QString& kind);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placePulse();
    QString label_;
    QIcon idleIcon_;
    QSize idleIconSize_;
    BusyPulse* pulse_;
    bool busy_ = false;
};

// A row of single-choice buttons (a frequency, a mode, a filter): one is chosen at most, and
// the chosen one shows it (the theme's tinted, outlined segment). Each button is named
// `buttonPrefix` + its key.
class Segmented : public QWidget {
    Q_OBJECT
public:
    // `buttonPrefix` empty: the row's own name and "_".
    explicit Segmented(const QString& objectName, const QString& buttonPrefix = {}, QWidget* parent = nullptr);
    QPushButton* add(const QString& key, const QString& text);
    // The choice shown; a key of no button shows none chosen.
    void setCurrent(const QString& key);
    QString current() const;
    QPushButton* button(const QString& key) const;

Q_SIGNALS:
    // The user chose `key` (also when it was already chosen); setCurrent says nothing.
    void chosen(const QString& key);

private:
    QString prefix_;
    QList<QPair<QString, QPushButton*>> buttons_;
};

// A part of a page about to be rebuilt (a redraw after a choice, a busy state) that holds the
// keyboard focus hands it to `holder` first: when a focused control is hidden Qt passes the
// focus on to the next control, and a scroll area then scrolls to it, so the page jumps.
// Gives the object name of the control that had the focus (empty: none there).
QString parkFocus(QWidget* leaving, QWidget* holder);
// After the rebuild: the control of that name inside `rebuilt` takes the focus back.
void restoreFocus(QWidget* rebuilt, const QString& objectName);

// A card (white, rounded, hairline border) that is one tap surface.
class TapCard : public TapSurface {
    Q_OBJECT
public:
    explicit TapCard(QWidget* parent = nullptr);
    void setFill(const QColor& fill);
    void setBorder(const QColor& border);  // invalid colour: none
    void setBorderless() { setBorder(QColor()); }
    void setRadius(double radius);

Q_SIGNALS:
    void tapped();

protected:
    void paintEvent(QPaintEvent* event) override;
    void paintOverlay(QPainter& painter, const QColor& overlay) override;

private:
    QColor fill_;
    QColor border_;
    double radius_;
};

// A round tile with the first character of `name` ("؟" when it is blank), for the rows of
// people: customers, debtors. The letter is its accessible name.
QWidget* initialAvatar(const QString& name, int size, const QString& objectName);

// The first character (grapheme) of a text.
QString firstGrapheme(const QString& text);

// A field under its caption, the way every form labels a field: the caption in the label
// role, with a help tip at its end when `help` says something, and the field below.
QWidget* captioned(const QString& caption, QWidget* field, const QString& help = {});

// Empties `layout` before it is drawn again: every item goes, nested layouts with their
// contents, and the widgets are deleted. The widgets leave the window at once (a search
// finds only what is drawn next) but are deleted on the next turn of the event loop, since
// the redraw is most often asked by a click on one of them, which is still in its handler.
struct ClearLayoutOptions {
    // Items kept at the end (a stretch, or a "more" row the rows are inserted before).
    int keepTrailing = 0;
    // Deleted now rather than on the next turn: for a redraw no item of the layout can have
    // asked for (a timer, a model's signal), where old and new rows must never live together.
    bool deleteNow = false;
};
void clearLayout(QLayout* layout, ClearLayoutOptions options = {});

}  // namespace kit
