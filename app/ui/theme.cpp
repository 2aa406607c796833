#include "ui/theme.h"

#include "ui/colour_alpha.h"
#include "ui/button_label.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextOption>
#include <QDirIterator>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QPalette>
#include <QProxyStyle>
#include <QPushButton>
#include <QResource>
#include <QScrollBar>
#include <QStyleOption>
#include <QStylePainter>
#include <QStyleFactory>
#include <QToolTip>

namespace AppTheme {

QColor tileBg(const QColor& c) { return atAlpha(c, 0.12); }

namespace {
// Cairo has no emoji: texts with them take the system's colour emoji font.
#ifdef Q_OS_WIN
const QString kEmojiFamily = QStringLiteral("Segoe UI Emoji");
#else
const QString kEmojiFamily = QStringLiteral("Noto Color Emoji");
#endif

// The design's family first where the machine has it; elsewhere the bundled Cairo leads. A
// leading family the machine lacks sends every new font through fontconfig's sort of all
// installed fonts before Qt reaches the next name (milliseconds before the first frame).
const QStringList& families() {
    static const QStringList list = QFontDatabase::hasFamily(fontFamily)
                                        ? QStringList{fontFamily, fallbackFamily, kEmojiFamily}
                                        : QStringList{fallbackFamily, kEmojiFamily};
    return list;
}
}  // namespace

QFont font(double pixelSize, int weight) {
    QFont f;
    f.setFamilies(families());
    f.setPixelSize(qMax(1, qRound(pixelSize)));
    f.setWeight(static_cast<QFont::Weight>(qBound(100, weight, 900)));
    return f;
}

QFont font(TextRole role) {
    switch (role) {
        case TextRole::Display: return font(26, 800);
        case TextRole::Title: return font(18, 800);
        case TextRole::Headline: return font(15, 800);
        case TextRole::Figure: return font(14, 800);
        case TextRole::BodyStrong: return font(14, 700);
        case TextRole::Body: return font(14, 400);
        case TextRole::Label: return font(13.5, 400);
        case TextRole::LabelStrong: return font(13.5, 700);
        case TextRole::Meta: return font(12.5, 400);
        case TextRole::MetaStrong: return font(12.5, 600);
        case TextRole::Caption: return font(12, 400);
        case TextRole::CaptionStrong: return font(12, 700);
        case TextRole::Error: return font(12, 500);
        case TextRole::Search: return font(16, 400);
        case TextRole::Heading: return font(16, 800);
        case TextRole::BodyMedium: return font(14, 600);
        case TextRole::MetaHeavy: return font(12.5, 800);
        case TextRole::Shortcut: return font(11, 400);
    }
    return font(14, 400);
}

QColor color(Tone tone) {
    switch (tone) {
        case Tone::Ink: return ink;
        case Tone::Muted: return muted;
        case Tone::Hint: return hint;
        case Tone::Primary: return primary;
        case Tone::Danger: return danger;
        case Tone::Success: return success;
        case Tone::Warning: return warning;
        case Tone::OnPrimary: return onPrimary;
    }
    return ink;
}

QFont largeTitleFont() { return font(TextRole::Display); }

QString css(const QColor& c) {
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(QString::number(c.alphaF(), 'f', 3));
}

bool registerFonts() {
    static bool done = false;
    static bool ok = false;
    if (done) return ok;
    done = true;
    // No name filter: a wildcard is compiled into a regular expression, and the expression
    // engine is half a megabyte of memory the start has no other use for.
    QDirIterator it(QStringLiteral(":/assets/fonts"), QDir::Files);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!path.endsWith(QLatin1String(".ttf"), Qt::CaseInsensitive)) continue;
        // The fonts are stored uncompressed in the program (app/CMakeLists.txt): Qt and FreeType
        // read them where they lie instead of a heap copy of each (some 370 KB at start).
        const QResource resource(path);
        const int id = resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression
                           ? QFontDatabase::addApplicationFontFromData(QByteArray::fromRawData(
                                 reinterpret_cast<const char*>(resource.data()), int(resource.size())))
                           : QFontDatabase::addApplicationFont(path);
        if (id >= 0) ok = true;
    }
    // "Thmanyah" is the family the design names; Cairo is what ships under it.
    QFont::insertSubstitution(fontFamily, fallbackFamily);
    return ok;
}

namespace {
// The text a shortcut mark leaves on screen: "&Print" shows "Print", "&&" one "&".
QString withoutShortcutMark(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('&') && i + 1 < text.size()) ++i;
        out.append(text.at(i));
    }
    return out;
}
}  // namespace

ButtonLabel buttonLabel(const QPushButton* b, const QRect& contents) {
    // The style sizes a button for its icon, a small gap and its text inside the padding. The
    // label's own gap is wider, so when the button stands at its size hint (or a row squeezes
    // it) the gap narrows first, then the text borrows the padding, and only then is it cut.
    // A text may carry a shortcut mark (Qt's own dialogs: "&Print"), which is not drawn.
    const QFontMetrics fm = b->fontMetrics();
    const QSize iconPx = b->iconSize().boundedTo(contents.size());
    const QString shown = withoutShortcutMark(b->text());
    const int full = fm.horizontalAdvance(shown);
    const int minGap = space::xs;
    QRect area = contents;
    int gap = qBound(minGap, area.width() - iconPx.width() - full, int(space::sm));
    if (iconPx.width() + gap + full > area.width()) {
        const QRect outer = b->rect().adjusted(space::line + minGap, 0, -space::line - minGap, 0);
        if (outer.width() > area.width()) area = QRect(outer.left(), contents.top(), outer.width(), contents.height());
    }
    const int room = qMax(0, area.width() - iconPx.width() - gap);
    ButtonLabel out;
    int textWidth = full;
    if (full <= room) {
        out.text = b->text();
        QStyleOptionButton option;
        option.initFrom(b);
        out.textFlags = b->style()->styleHint(QStyle::SH_UnderlineShortcut, &option, b) ? Qt::TextShowMnemonic
                                                                                         : Qt::TextHideMnemonic;
    } else {
        // Cut, the text loses its mark: an "&" left in it is a character of its own.
        out.text = fm.elidedText(shown, Qt::ElideRight, room);
        textWidth = qMin(room, fm.horizontalAdvance(out.text));
    }
    const int start = area.left() + (area.width() - (iconPx.width() + gap + textWidth)) / 2;
    out.icon = QRect(start, area.top() + (area.height() - iconPx.height()) / 2, iconPx.width(), iconPx.height());
    out.textRect = QRect(start + iconPx.width() + gap, area.top(), textWidth, area.height());
    if (b->layoutDirection() == Qt::RightToLeft) {
        out.textRect.moveLeft(start);
        out.icon.moveLeft(start + textWidth + gap);
    }
    return out;
}

namespace {
// Whether Alt is held down now: shortcut letters are marked only then.
bool altHeld = false;

void setAltHeld(bool held) {
    if (held == altHeld) return;
    altHeld = held;
    // Every window draws its labels again, marked or not.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) w->update();
}

// The standard style with the app's own timings: tooltips after the pointer rests 600 ms.
// Shortcut letters (Qt's own dialogs: "ا&سم الملف") are underlined only while Alt is held: a
// line under one letter of an Arabic word breaks its joining ("اسـم").
class AppStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* ret) const override {
        if (hint == QStyle::SH_ToolTip_WakeUpDelay) return 600;
        if (hint == QStyle::SH_UnderlineShortcut) return altHeld ? 1 : 0;
        return QProxyStyle::styleHint(hint, option, widget, ret);
    }

};

// Follows the Alt key for the style above; a window left while Alt was down forgets it.
void followAlt(QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Alt) setAltHeld(event->type() == QEvent::KeyPress);
        break;
    }
    case QEvent::ApplicationDeactivate:
        setAltHeld(false);
        break;
    default:
        break;
    }
}

// A drop-down, a spin box or a slider never turns with the wheel, whether it has the keyboard
// or not: one notch over a closed drop-down the owner is scrolling past, or over one just
// picked from (which keeps the keyboard), would change a stored choice. The wheel is left to
// the page around it, which scrolls. An open list is a window of its own and still scrolls its
// items, and the arrow keys still turn the control that has the keyboard. Nor does the wheel
// give them the keyboard. Scroll bars are sliders too, and keep the wheel: it is what they are
// for.
QWidget* takesWheel(QObject* o) {
    if (auto* combo = qobject_cast<QComboBox*>(o)) return combo;
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(o)) return spin;
    if (auto* slider = qobject_cast<QAbstractSlider*>(o); slider && !qobject_cast<QScrollBar*>(o)) return slider;
    return nullptr;
}

// True when the wheel event was kept from a drop-down, a spin box or a slider.
bool keepWheelFromControls(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Polish) {
        if (auto* w = takesWheel(watched); w && w->focusPolicy() == Qt::WheelFocus) w->setFocusPolicy(Qt::StrongFocus);
        return false;
    }
    if (event->type() != QEvent::Wheel || !takesWheel(watched)) return false;
    // Ignored and handled: Qt hands a wheel of the pointer on to the parent.
    event->ignore();
    return true;
}

// Drop-downs follow their items' width (see below).
//
// The style sheet's label of a right-to-left button puts the icon near the middle and the
// text at the far edge, and the style sheet's drawing cannot be reached through the proxy
// style. Every push button with an icon and a text is therefore drawn here: the frame by the
// style, then the icon and the text as one centred group, the icon leading.
class ButtonLabelFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        // One filter for the whole application: every event passes through it.
        followAlt(event);
        if (keepWheelFromControls(watched, event)) return true;
        if (event->type() == QEvent::Polish) {
            // A drop-down sized on its first showing, before its items arrive from the
            // server, would cut every label short: it follows its items instead.
            if (auto* combo = qobject_cast<QComboBox*>(watched);
                combo && combo->sizeAdjustPolicy() == QComboBox::AdjustToContentsOnFirstShow)
                combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        }
        if (event->type() == QEvent::Polish || event->type() == QEvent::LayoutDirectionChange) {
            // A text area made before it joined the page keeps a left-to-right paragraph
            // direction, so Arabic would start at the left edge: it follows its widget.
            if (auto* area = qobject_cast<QPlainTextEdit*>(watched)) followDirection(area->document(), area);
            else if (auto* rich = qobject_cast<QTextEdit*>(watched)) followDirection(rich->document(), rich);
            return false;
        }
        if (event->type() != QEvent::Paint) return false;
        auto* button = qobject_cast<QPushButton*>(watched);
        if (!button || button->icon().isNull() || button->text().isEmpty()) return false;
        paint(button);
        return true;
    }

private:
    static void followDirection(QTextDocument* doc, const QWidget* w) {
        QTextOption option = doc->defaultTextOption();
        const Qt::Alignment horizontal = option.alignment() & Qt::AlignHorizontal_Mask;
        // Only a text area left at the default alignment (an explicit one is the screen's).
        const bool leading = horizontal == Qt::AlignLeft || horizontal == (Qt::AlignRight | Qt::AlignAbsolute) ||
                             horizontal == (Qt::AlignLeft | Qt::AlignAbsolute);
        const Qt::Alignment edge = Qt::AlignAbsolute | (w->isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft);
        if (option.textDirection() == w->layoutDirection() && (!leading || horizontal == edge)) return;
        option.setTextDirection(w->layoutDirection());
        if (leading) option.setAlignment((option.alignment() & ~Qt::AlignHorizontal_Mask) | edge);
        doc->setDefaultTextOption(option);
    }
    static void paint(QPushButton* b) {
        QStyleOptionButton option;
        option.initFrom(b);
        option.features = QStyleOptionButton::None;
        if (b->isFlat()) option.features |= QStyleOptionButton::Flat;
        if (b->menu()) option.features |= QStyleOptionButton::HasMenu;
        if (b->autoDefault()) option.features |= QStyleOptionButton::AutoDefaultButton;
        if (b->isDefault()) option.features |= QStyleOptionButton::DefaultButton;
        if (b->isDown()) option.state |= QStyle::State_Sunken;
        if (b->isChecked()) option.state |= QStyle::State_On;
        if (!b->isFlat() && !b->isDown()) option.state |= QStyle::State_Raised;
        option.iconSize = b->iconSize();
        QStylePainter p(b);
        p.drawControl(QStyle::CE_PushButton, option);  // the frame alone: no icon, no text

        const ButtonLabel label = buttonLabel(b, b->style()->subElementRect(QStyle::SE_PushButtonContents, &option, b));
        const QRect iconRect = label.icon;
        const QRect textRect = label.textRect;
        const QString text = label.text;
        const bool enabled = b->isEnabled();
        b->icon().paint(&p, iconRect, Qt::AlignCenter, enabled ? QIcon::Normal : QIcon::Disabled,
                        b->isChecked() ? QIcon::On : QIcon::Off);
        b->style()->drawItemText(&p, textRect, Qt::AlignCenter | label.textFlags, option.palette, enabled, text,
                                 QPalette::ButtonText);
    }
};
}  // namespace


QString styleSheet() {
    const QString p = css(primary), i = css(ink), m = css(muted), h = css(hint),
                  o = css(outline), hl = css(hairline);
    return QStringLiteral(R"(
QWidget { color: %1; }
QToolTip { background: white; color: %1; border: 1px solid %6; border-radius: 4px;
           padding: 6px 9px; font-size: 12px; }
QLineEdit, QPlainTextEdit, QTextEdit, QSpinBox, QDoubleSpinBox, QComboBox {
    background: white; border: 1px solid %5; border-radius: 4px; padding: 11px 12px;
    font-size: 14px; selection-background-color: %2; }
QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QSpinBox:focus,
QDoubleSpinBox:focus, QComboBox:focus { border: 1.6px solid %2; }
QLineEdit[placeholderText] { color: %1; }
QLineEdit[kind="bare"] { border: none; background: transparent; }
QLineEdit[kind="search"] { border: none; background: transparent; font-size: 16px; }
QPushButton { border-radius: 4px; font-size: 14px; font-weight: 600; min-height: 38px;
              padding: 0 16px; background: white; color: %1; border: 1px solid %5; }
QPushButton:hover { background: #F7F7F8; }
QPushButton:pressed { background: #F0F0F1; }
QPushButton:disabled { color: %4; background: #FAFAFA; border-color: %6; }
QPushButton[kind="filled"] { background: %2; color: white; border: none; }
QPushButton[kind="filled"]:hover { background: %7; }
QPushButton[kind="filled"]:disabled { background: %8; color: white; }
QPushButton[kind="text"] { background: transparent; border: none; color: %2; }
QPushButton[kind="text"]:hover { background: rgba(0,0,0,0.04); }
QPushButton[kind="text"]:disabled { background: transparent; color: %4; }
QPushButton[kind="text"][danger="true"] { color: %9; }
QPushButton[kind="text"][danger="true"]:disabled { color: %11; }
QPushButton[kind="danger"] { background: %9; color: white; border: none; }
QPushButton[kind="danger"]:hover { background: %10; }
QPushButton[kind="danger"]:disabled { background: %11; color: white; }
QPushButton[kind="info"] { background: %12; color: white; border: none; font-weight: 700; }
QPushButton[kind="whatsapp"] { background: %13; color: white; border: none; font-weight: 700; }
QPushButton[kind="info"]:disabled, QPushButton[kind="whatsapp"]:disabled { background: %14; color: white; }
/* The base style's focus frame is a pale block with darker ends; over a solid fill it reads
   as a fault in the button, not as focus. */
QPushButton[kind="filled"], QPushButton[kind="danger"], QPushButton[kind="info"],
QPushButton[kind="whatsapp"] { outline: none; }
QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: center right; width: 24px; border: none; }
QComboBox::down-arrow { image: url(:/assets/icons/chevron_down_20_regular.svg); width: 14px; height: 14px; }
QCheckBox::indicator { width: 16px; height: 16px; border-radius: 4px; border: 1.5px solid #9CA3AF; background: white; }
QCheckBox::indicator:checked { background: %2; border-color: %2; image: url(:/assets/icons/checkmark_20_white.svg); }
QCheckBox::indicator:disabled { background: #F3F4F6; border-color: #D1D5DB; }
QMenu { background: white; border: 1px solid %6; border-radius: 8px; padding: 4px; }
QMenu::item { padding: 6px 16px; border-radius: 4px; }
QMenu::item:selected { background: rgba(0,0,0,0.04); color: %1; }
QScrollBar:vertical { width: 8px; margin: 2px; background: transparent; }
QScrollBar:horizontal { height: 8px; margin: 2px; background: transparent; }
QScrollBar::handle { background: rgba(0,0,0,0.35); border-radius: 4px; min-height: 24px; min-width: 24px; }
QScrollBar::handle:hover { background: rgba(0,0,0,0.55); }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }
QScrollArea { background: transparent; border: none; }
QFrame[kind="card"] { background: white; border: 1px solid %6; border-radius: 8px; }
QFrame[kind="divider"] { background: %6; max-height: 1px; min-height: 1px; border: none; }
QLabel[kind="muted"] { color: %3; }
QPushButton[kind="dangerOutline"] { color: %9; border: 1px solid %9; }
QPushButton[kind="dangerOutline"]:disabled { color: %11; border-color: %11; }
QPushButton[kind="tonal"] { background: #EEF0FF; color: %2; border: none; }
QPushButton[segment="true"] { background: white; color: %3; border: 1px solid %5; padding: 0 12px; }
QPushButton[segment="true"]:hover { background: #F7F7F8; color: %1; }
QPushButton[segment="true"]:checked { background: #EEF0FF; color: %2; border: 1.6px solid %2; font-weight: 700; }
QPushButton[segment="true"]:checked:disabled { background: #F3F4F6; color: %4; border-color: %4; }
QTabWidget::pane { border: none; border-top: 1px solid %6; }
QTabBar::tab { background: transparent; color: %3; border: none; border-bottom: 2px solid transparent;
               padding: 9px 14px; font-size: 14px; font-weight: 600; }
QTabBar::tab:selected { color: %2; border-bottom: 2px solid %2; }
QTabBar::tab:hover:!selected { color: %1; }
QTabBar::tab:disabled { color: %4; }
)")
        .arg(i, p, m, h, o, hl, css(primaryHover), css(primaryDisabled), css(danger))
        .arg(css(dangerPressed), css(dangerDisabled), css(orderBlue), css(whatsapp), css(hint));
}

void applyTo(QApplication& app) {
    registerFonts();
    QApplication::setLayoutDirection(Qt::RightToLeft);
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        app.setStyle(new AppStyle(fusion));
    QFont base = font(14, 400);
    app.setFont(base);

    QPalette pal = app.palette();
    pal.setColor(QPalette::Window, backdrop);
    pal.setColor(QPalette::WindowText, ink);
    pal.setColor(QPalette::Base, surface);
    pal.setColor(QPalette::AlternateBase, backdrop);
    pal.setColor(QPalette::Text, ink);
    pal.setColor(QPalette::Button, surface);
    pal.setColor(QPalette::ButtonText, ink);
    pal.setColor(QPalette::Highlight, primary);
    pal.setColor(QPalette::HighlightedText, Qt::white);
    pal.setColor(QPalette::PlaceholderText, hint);
    pal.setColor(QPalette::ToolTipBase, surface);
    pal.setColor(QPalette::ToolTipText, ink);
    pal.setColor(QPalette::Link, primary);
    pal.setColor(QPalette::Mid, outline);
    app.setPalette(pal);
    QToolTip::setPalette(pal);
    app.setStyleSheet(styleSheet());
    const QString filterName = QStringLiteral("buttonLabelFilter");
    if (!app.findChild<QObject*>(filterName, Qt::FindDirectChildrenOnly)) {
        auto* filter = new ButtonLabelFilter(&app);
        filter->setObjectName(filterName);
        app.installEventFilter(filter);
    }
}

}  // namespace AppTheme
