/*
 * Builds the app's shared widgets: themed labels whose alignment follows the layout direction,
 * icons, fields, tappable rows grouped into divided cards, a button with a busy pulse, a segmented
 * choice, tap cards and letter avatars. Colours are applied through one-rule style sheets rather
 * than palettes. Rows and cards are assembled from the small builders above them. Two helpers
 * carry keyboard focus across the rebuild of a widget tree, and clearLayout empties layouts,
 * deleting their widgets either at once or later.
 */
#include "kit/controls.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTextBoundaryFinder>
#include <QTimer>
#include <QVBoxLayout>

#include "core/bidi_text.h"
#include "ui/app_icon.h"
#include "ui/button_label.h"
#include "widgets/busy_pulse.h"
#include "widgets/card_frame.h"
#include "widgets/help_tip.h"

namespace kit {

// ------------------------------------------------------------------ Label

Label::Label(const QString& text, QWidget* parent) : QLabel(text, parent) {
    // Plain text, so text that looks like markup is shown as written.
    setTextFormat(Qt::PlainText);
    setRole(TextRole::Body);
    setTone(Tone::Ink);
    // Turns the stored logical alignment into an absolute one for the current direction.
    applyAlignment();
}

void Label::setRole(TextRole role) { setFont(AppTheme::font(role)); }

void Label::setTone(Tone tone) { setToneColor(AppTheme::color(tone)); }

void Label::setToneColor(const QColor& color) {
    // The application's style sheet sets every widget's text colour, so a palette would be
    // overridden: the label carries its own one-rule sheet.
    const QString sheet = QStringLiteral("color:%1;").arg(AppTheme::css(color));
    // The same sheet again would polish a shown label anew for nothing.
    if (sheet != styleSheet()) setStyleSheet(sheet);
}

void Label::setLogicalAlignment(Qt::Alignment alignment) {
    logical_ = alignment;
    applyAlignment();
}

void Label::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    // Resolves again when the direction changes, so Leading keeps meaning the side where reading
    // starts.
    if (event->type() == QEvent::LayoutDirectionChange) applyAlignment();
}

void Label::applyAlignment() {
    // Only the horizontal flags are translated; the vertical ones are carried through unchanged.
    const int h = int(logical_ & Qt::AlignHorizontal_Mask);
    const int v = int(logical_ & ~Qt::AlignHorizontal_Mask);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    int out = h;
    // Flags already marked absolute are kept as given.
    if (!(h & Qt::AlignAbsolute)) {
        // Leading, or no horizontal flag at all, becomes the reading start: right in
        // right-to-left, left otherwise. Trailing becomes the opposite side, and centre passes
        // through. Example: AlignLeading|AlignVCenter in right-to-left gives
        // AlignRight|AlignAbsolute|AlignVCenter.
        if (h == Qt::AlignLeading || h == 0) out = (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute;
        else if (h == Qt::AlignTrailing) out = (rtl ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignAbsolute;
    }
    setAlignment(Qt::Alignment(out | v));
}

Label* label(const QString& text, TextRole role, Tone tone, QWidget* parent) {
    auto* l = new Label(text, parent);
    l->setRole(role);
    l->setTone(tone);
    return l;
}

Label* paragraph(const QString& text, TextRole role, Tone tone, QWidget* parent) {
    Label* l = label(text, role, tone, parent);
    l->setWordWrap(true);
    return l;
}

QLabel* icon(const QString& name, int px, const QColor& color) {
    auto* l = new QLabel;
    // setScaledContents fits the pixmap into the fixed px square whatever its pixel size.
    l->setPixmap(app_icon::pixmap(name, px, color, 2.0));
    l->setFixedSize(px, px);
    l->setScaledContents(true);
    return l;
}

QWidget* iconBox(const QString& name, int iconPx, const QColor& iconColor, const QColor& fill, int box,
                 double radius) {
    auto* frame = new CardFrame;
    frame->setFill(fill);
    frame->setBorderless();
    frame->setRadius(radius);
    frame->setFixedSize(box, box);
    // The glyph is its own fixed-size label centred in the box: a pixmap set on the box
    // itself came out at half size in a real window.
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(icon(name, iconPx, iconColor), 0, Qt::AlignCenter);
    return frame;
}

QWidget* divider(const QColor& color) {
    auto* line = new CardFrame;
    line->setFill(color);
    line->setBorderless();
    line->setRadius(0);
    // A one-pixel borderless fill, as wide as its layout makes it.
    line->setFixedHeight(1);
    return line;
}

QPushButton* link(const QString& text, const QString& objectName) {
    auto* b = new QPushButton(text);
    b->setObjectName(objectName);
    // Styled as a text button through its "kind" property.
    b->setProperty("kind", "text");
    b->setCursor(Qt::PointingHandCursor);
    b->setFlat(true);
    return b;
}

QLineEdit* ltrField(const QString& objectName, const QString& hint, const QString& iconName) {
    auto* field = new QLineEdit;
    field->setObjectName(objectName);
    field->setPlaceholderText(hint);
    // Forced left-to-right and left-aligned whatever the window's direction.
    field->setLayoutDirection(Qt::LeftToRight);
    field->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    field->setMinimumHeight(AppTheme::size::fieldHeight);
    // The optional icon sits at the leading end, in the muted colour.
    if (!iconName.isEmpty())
        field->addAction(app_icon::icon(iconName, AppTheme::muted, AppTheme::size::iconSm), QLineEdit::LeadingPosition);
    return field;
}

void setTextColor(QAbstractButton* button, const QColor& color) {
    // The application's style sheet sets every button's text colour: the button carries
    // its own one-rule sheet, as a label's tone does.
    button->setStyleSheet(QStringLiteral("color:%1;").arg(AppTheme::css(color)));
}

void addPasswordToggle(QLineEdit* field, QList<QLineEdit*> alsoToggled, const QString& noun) {
    // The field that carries the eye goes first, and its echo mode decides which way every listed
    // field switches.
    alsoToggled.prepend(field);
    for (QLineEdit* f : alsoToggled) f->setEchoMode(QLineEdit::Password);
    const int px = AppTheme::size::iconSm;
    // An empty noun falls back to the default noun used in both tooltips.
    const QString secret = noun.isEmpty() ? QStringLiteral("كلمة السر") : noun;
    const QString show = QStringLiteral("إظهار ") + secret, hide = QStringLiteral("إخفاء ") + secret;
    auto* eye = field->addAction(app_icon::icon(QStringLiteral("eye"), AppTheme::muted, px), QLineEdit::TrailingPosition);
    eye->setObjectName(QStringLiteral("togglePassword"));
    eye->setToolTip(show);
    QObject::connect(eye, &QAction::triggered, field, [eye, alsoToggled, px, show, hide] {
        const bool hidden = alsoToggled.first()->echoMode() == QLineEdit::Password;
        // All listed fields switch together; the tooltip and icon then describe what the next
        // press will do.
        for (QLineEdit* f : alsoToggled) f->setEchoMode(hidden ? QLineEdit::Normal : QLineEdit::Password);
        eye->setToolTip(hidden ? hide : show);
        eye->setIcon(app_icon::icon(hidden ? QStringLiteral("eye_off") : QStringLiteral("eye"), AppTheme::muted, px));
    });
}

Label* errorLine(const QString& objectName) {
    // Starts empty and hidden until setError gives it a message.
    Label* line = paragraph(QString(), TextRole::Error, Tone::Danger);
    line->setObjectName(objectName);
    line->hide();
    return line;
}

void setError(QLabel* line, const std::optional<QString>& message) {
    // An empty message still shows the line; only a missing message hides it.
    line->setText(message.value_or(QString()));
    line->setVisible(message.has_value());
}

// ------------------------------------------------------------------ rows and cards

namespace {

TapSurface* tapRow(const QString& objectName, const QString& title, const QString& subtitle,
                   std::function<void()> action) {
    // Tested before the move below leaves the function empty.
    const bool acts = static_cast<bool>(action);
    auto* row = new TapSurface(std::move(action));
    // A row without an action looks and behaves inert: arrow cursor, no focus and no hover.
    if (!acts) {
        row->setCursor(Qt::ArrowCursor);
        row->setFocusPolicy(Qt::NoFocus);
        row->setAttribute(Qt::WA_Hover, false);
    }
    row->setObjectName(objectName);
    // Title and subtitle are also kept as properties on the row itself.
    row->setProperty("title", title);
    row->setProperty("subtitle", subtitle);
    row->setAccessibleName(title);
    return row;
}

QWidget* chevron() {
    // Forward in a right-to-left layout points to the left.
    return icon(QStringLiteral("chevron_left"), AppTheme::size::iconXs, AppTheme::muted);
}

QHBoxLayout* rowLayout(QWidget* row) {
    // The gutter on both sides and 10 px above and below, shared by nav tiles and link rows.
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(AppTheme::space::gutter, 10, AppTheme::space::gutter, 10);
    h->setSpacing(AppTheme::space::md);
    return h;
}

}  // namespace

QWidget* navTile(const QString& objectName, const QString& iconName, const QString& title, const QString& subtitle,
                 std::function<void()> action, QWidget* trailing, bool featureTint) {
    TapSurface* row = tapRow(objectName, title, subtitle, std::move(action));
    QHBoxLayout* h = rowLayout(row);
    QColor tint = AppTheme::primary;
    // Primary at an alpha of 26 out of 255, used when featureTint is off.
    tint.setAlpha(26);
    h->addWidget(iconBox(iconName, AppTheme::size::icon, AppTheme::primary,
                         featureTint ? AppTheme::tileBg(AppTheme::primary) : tint, AppTheme::size::tileBox, 12));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(AppTheme::space::xxs);
    // A line that opens with a Latin name ("Meta Pixel وإشعارات واتساب") still reads from the right.
    texts->addWidget(paragraph(bidi_text::rtl(title), TextRole::BodyStrong));
    if (!subtitle.isEmpty()) texts->addWidget(paragraph(bidi_text::rtl(subtitle), TextRole::Meta, Tone::Muted));
    h->addLayout(texts, 1);
    // A caller's trailing widget replaces the chevron.
    h->addWidget(trailing ? trailing : chevron());
    return row;
}

QWidget* linkRow(const QString& objectName, const QString& iconName, const QString& title, const QString& subtitle,
                 std::function<void()> action, LinkRowOptions options) {
    TapSurface* row = tapRow(objectName, title, subtitle, std::move(action));
    QHBoxLayout* h = rowLayout(row);
    const bool danger = options.tone == Tone::Danger;
    // Danger rows get a fixed 22 px red icon; other rows get the theme icon size in primary.
    h->addWidget(danger ? icon(iconName, 22, AppTheme::danger) : icon(iconName, AppTheme::size::icon, AppTheme::primary));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(AppTheme::space::xxs);
    // The tone goes straight to the title, so a danger row's title takes the danger colour too.
    Label* head = paragraph(title, danger ? TextRole::BodyStrong : TextRole::LabelStrong, options.tone);
    head->setObjectName(objectName + QStringLiteral("Title"));
    texts->addWidget(head);
    if (!subtitle.isEmpty()) {
        Label* sub = paragraph(subtitle, TextRole::Caption, Tone::Muted);
        if (options.subtitleLtr) sub->setLayoutDirection(Qt::LeftToRight);
        // An address keeps the row's side: it sits where the Arabic around it starts.
        sub->setLogicalAlignment((options.subtitleLtr ? Qt::AlignRight | Qt::AlignAbsolute : Qt::AlignLeading) |
                                 Qt::AlignVCenter);
        texts->addWidget(sub);
    }
    h->addLayout(texts, 1);
    // External rows end with a link glyph instead of the chevron.
    h->addWidget(options.external ? icon(QStringLiteral("link"), 17, AppTheme::muted) : chevron());
    return row;
}

QWidget* factRow(const QString& objectName, const QString& iconName, const QString& title, const QString& value) {
    auto* row = new QWidget;
    row->setObjectName(objectName);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(AppTheme::space::gutter, AppTheme::space::md, AppTheme::space::gutter, AppTheme::space::md);
    h->setSpacing(AppTheme::space::md);
    h->addWidget(icon(iconName, AppTheme::size::icon, AppTheme::muted));
    // The title takes the free width and pushes the value to the row's far end.
    h->addWidget(label(title, TextRole::Label), 1);
    Label* v = label(value, TextRole::MetaStrong, Tone::Muted);
    v->setObjectName(objectName + QStringLiteral("Value"));
    h->addWidget(v);
    return row;
}

QWidget* card(const QList<QWidget*>& rows) {
    auto* frame = new CardFrame;
    auto* col = new QVBoxLayout(frame);
    col->setContentsMargins(0, AppTheme::space::xxs, 0, AppTheme::space::xxs);
    col->setSpacing(0);
    // A divider, inset by the gutter on each side, goes between rows and never before the first or
    // after the last.
    for (int i = 0; i < rows.size(); ++i) {
        if (i > 0) {
            auto* holder = new QWidget;
            auto* h = new QHBoxLayout(holder);
            h->setContentsMargins(AppTheme::space::gutter, 0, AppTheme::space::gutter, 0);
            h->addWidget(divider());
            col->addWidget(holder);
        }
        col->addWidget(rows[i]);
    }
    return frame;
}

Label* sectionTitle(const QString& objectName, const QString& text) {
    Label* title = label(text, TextRole::CaptionStrong, Tone::Muted);
    title->setObjectName(objectName);
    // Inset 6 px at the sides with 6 px below, above the card it heads.
    title->setContentsMargins(6, 0, 6, 6);
    return title;
}

// ------------------------------------------------------------------ BusyButton

BusyButton::BusyButton(const QString& text, const QString& objectName, QWidget* parent)
    : QPushButton(text, parent), label_(text) {
    setObjectName(objectName);
    setProperty("kind", "filled");
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(AppTheme::size::buttonHeight);
    // A child of the button, hidden until setBusy(true) and positioned by placePulse.
    pulse_ = new BusyPulse(AppTheme::onPrimary, std::nullopt, this);
    pulse_->setObjectName(objectName + QStringLiteral("Busy"));
    pulse_->hide();
}

void BusyButton::setBusy(bool busy) {
    // The icon is saved and restored only on a real change, so a repeated setBusy(true) cannot
    // save the blank icon over the real one.
    if (busy != busy_) {
        busy_ = busy;
        // Busy, the pulse stands where the icon stood, beside the label (which a screen may
        // have turned into its busy text, "جارٍ الحفظ…"): an empty icon of the pulse's size
        // keeps the two one centred group, as the theme draws icon and text.
        if (busy) {
            idleIcon_ = icon();
            idleIconSize_ = iconSize();
            // A button without a label keeps its icon, and its pulse stays centred on its own.
            if (!label_.isEmpty()) {
                QPixmap room(AppTheme::size::busy, AppTheme::size::busy);
                room.fill(Qt::transparent);
                QPushButton::setIcon(QIcon(room));
                QPushButton::setIconSize(room.size());
            }
        } else {
            QPushButton::setIcon(idleIcon_);
            QPushButton::setIconSize(idleIconSize_);
            // The saved icon is released once it has been put back.
            idleIcon_ = QIcon();
        }
    }
    // Every call puts label_ back as the text, then shows or hides the pulse and places it.
    QPushButton::setText(label_);
    pulse_->setVisible(busy);
    placePulse();
}

void BusyButton::setKind(const QString& kind) {
    setProperty("kind", kind);
    // Solid kinds get the on-primary pulse colour; all other kinds get primary.
    const bool solid = kind == QLatin1String("filled") || kind == QLatin1String("danger") ||
                       kind == QLatin1String("info") || kind == QLatin1String("whatsapp");
    pulse_->setColor(solid ? AppTheme::onPrimary : AppTheme::primary);
    // Unpolish then polish makes the style take account of the changed property.
    style()->unpolish(this);
    style()->polish(this);
    update();
}

void BusyButton::setLabel(const QString& text) {
    label_ = text;
    QPushButton::setText(text);
    // Placed again because the blank icon's spot moves with the text's width.
    placePulse();
}

void BusyButton::resizeEvent(QResizeEvent* event) {
    QPushButton::resizeEvent(event);
    placePulse();
}

void BusyButton::placePulse() {
    const int s = AppTheme::size::busy;
    // The default spot is the button's centre.
    QRect at((width() - s) / 2, (height() - s) / 2, s, s);
    // Beside a label, the pulse is centred where the theme's label layout puts the blank icon
    // within the button's contents rectangle.
    if (busy_ && !label_.isEmpty() && !icon().isNull()) {
        QStyleOptionButton option;
        option.initFrom(this);
        option.iconSize = iconSize();
        const QRect contents = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
        const QPoint centre = AppTheme::buttonLabel(this, contents).icon.center();
        at.moveCenter(centre);
    }
    pulse_->setGeometry(at);
}

// ------------------------------------------------------------------ Segmented

Segmented::Segmented(const QString& objectName, const QString& buttonPrefix, QWidget* parent)
    : QWidget(parent), prefix_(buttonPrefix.isEmpty() ? objectName + QStringLiteral("_") : buttonPrefix) {
    // Buttons are named prefix + key; with no prefix given, the prefix is the widget's name plus
    // "_", as in "period_week".
    setObjectName(objectName);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(AppTheme::space::xs);
}

QPushButton* Segmented::add(const QString& key, const QString& text) {
    auto* b = new QPushButton(text);
    b->setObjectName(prefix_ + key);
    b->setProperty("segment", true);
    b->setCheckable(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(AppTheme::size::fieldHeight);
    // Every segment gets an equal share of the width.
    static_cast<QHBoxLayout*>(layout())->addWidget(b, 1);
    // Keys are not checked for repeats; button() returns the first one added with a key.
    buttons_.append({key, b});
    connect(b, &QPushButton::clicked, this, [this, key] {
        setCurrent(key);  // a press on the chosen one leaves it chosen
        // chosen is emitted even when the key was already current.
        Q_EMIT chosen(key);
    });
    return b;
}

void Segmented::setCurrent(const QString& key) {
    // Only buttons with this key end up checked; an unknown key unchecks all, and current() then
    // returns empty.
    for (const auto& [k, b] : buttons_) b->setChecked(k == key);
}

QString Segmented::current() const {
    for (const auto& [k, b] : buttons_)
        if (b->isChecked()) return k;
    return {};
}

QPushButton* Segmented::button(const QString& key) const {
    for (const auto& [k, b] : buttons_)
        if (k == key) return b;
    return nullptr;
}

// ------------------------------------------------------------------ focus across a rebuild

QString parkFocus(QWidget* leaving, QWidget* holder) {
    QWidget* focused = QApplication::focusWidget();
    // Returns empty and moves nothing unless focus sits strictly inside leaving. The holder then
    // takes focus before the leaving widgets go.
    if (!leaving || !holder || !focused || focused == leaving || !leaving->isAncestorOf(focused)) return {};
    const QString name = focused->objectName();
    holder->setFocus(Qt::OtherFocusReason);
    // The name is what restoreFocus later searches for in the rebuilt tree.
    return name;
}

void restoreFocus(QWidget* rebuilt, const QString& objectName) {
    if (!rebuilt || objectName.isEmpty()) return;
    // Controls just placed in a shown layout show on the next turn of the event loop.
    QTimer::singleShot(0, rebuilt, [rebuilt, objectName] {
        // Restoring goes ahead only when nothing has focus, or focus is on rebuilt, inside it, or
        // on one of its ancestors, such as the holder.
        if (QApplication::focusWidget() && QApplication::focusWidget() != rebuilt &&
            !rebuilt->isAncestorOf(QApplication::focusWidget()) && !QApplication::focusWidget()->isAncestorOf(rebuilt))
            return;  // the user has moved on meanwhile
        // The first visible, enabled and focusable match takes focus; with no match, focus stays
        // where it is.
        for (QWidget* w : rebuilt->findChildren<QWidget*>(objectName)) {
            if (w->isVisible() && w->isEnabled() && w->focusPolicy() != Qt::NoFocus) {
                w->setFocus(Qt::OtherFocusReason);
                return;
            }
        }
    });
}

// ------------------------------------------------------------------ TapCard

TapCard::TapCard(QWidget* parent)
    : TapSurface({}, parent), fill_(AppTheme::surface), border_(AppTheme::hairline), radius_(AppTheme::radiusCard) {
    // The surface's tap action only re-emits the press as tapped.
    setOnTap([this] { Q_EMIT tapped(); });
}

void TapCard::setFill(const QColor& fill) {
    fill_ = fill;
    update();
}

void TapCard::setBorder(const QColor& border) {
    border_ = border;
    update();
}

void TapCard::setRadius(double radius) {
    radius_ = radius;
    update();
}

void TapCard::paintEvent(QPaintEvent* event) {
    {
        // Scoped, so this painter is finished before the base class opens its own on the same
        // widget.
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(fill_);
        // Inset by half a pixel, so a one-pixel border falls on whole pixels and is not cut at the
        // edges.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        // An invalid or fully transparent border draws no outline.
        if (border_.isValid() && border_.alpha() > 0) p.setPen(QPen(border_, 1.0));
        else p.setPen(Qt::NoPen);
        p.drawRoundedRect(box, radius_, radius_);
    }
    TapSurface::paintEvent(event);
}

void TapCard::paintOverlay(QPainter& painter, const QColor& overlay) {
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    // The overlay is clipped to the same rounded shape, so it does not spill past the corners.
    clip.addRoundedRect(QRectF(rect()), radius_, radius_);
    painter.fillPath(clip, overlay);
}

namespace {

class Avatar : public QWidget {
public:
    Avatar(QString letter, int size) : letter_(std::move(letter)) {
        setFixedSize(size, size);
        // The letter doubles as the avatar's accessible name.
        setAccessibleName(letter_);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(AppTheme::tileBg(AppTheme::primary));
        p.drawEllipse(rect());
        p.setFont(AppTheme::font(AppTheme::TextRole::Headline));
        p.setPen(AppTheme::primary);
        p.drawText(rect(), Qt::AlignCenter, letter_);
    }

private:
    QString letter_;
};

}  // namespace

QWidget* initialAvatar(const QString& name, int size, const QString& objectName) {
    // A blank name shows a fixed placeholder character; otherwise the first grapheme of the
    // trimmed name is used, so a letter with its marks or an emoji stays whole.
    const QString letter = name.trimmed().isEmpty() ? QStringLiteral("؟") : firstGrapheme(name.trimmed());
    auto* avatar = new Avatar(letter, size);
    avatar->setObjectName(objectName);
    return avatar;
}

QString firstGrapheme(const QString& text) {
    if (text.isEmpty()) return {};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    // toNextBoundary gives the end of the first grapheme; a result of 0 or less falls back to one
    // code unit.
    const qsizetype next = finder.toNextBoundary();
    return text.left(next > 0 ? next : 1);
}

// ------------------------------------------------------------------ Form rows

QWidget* captioned(const QString& caption, QWidget* field, const QString& help) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(AppTheme::space::xs);
    // With help text, the caption becomes a tip label in the label font and the ink colour.
    if (help.isEmpty())
        column->addWidget(label(caption, TextRole::Label));
    else
        column->addWidget(new TipLabel(caption, help, AppTheme::font(TextRole::Label), AppTheme::ink));
    column->addWidget(field);
    return box;
}

void clearLayout(QLayout* layout, ClearLayoutOptions options) {
    if (!layout) return;
    // Items are always taken from the front, so keepTrailing items remain at the end; a negative
    // count counts as zero. Example: 5 items with keepTrailing 2 removes the first 3.
    while (layout->count() > qMax(0, options.keepTrailing)) {
        QLayoutItem* item = layout->takeAt(0);
        if (!item) break;
        if (QWidget* w = item->widget()) {
            // Hidden and unparented first, so even a deferred deletion leaves nothing on screen or
            // in the layout.
            w->hide();
            w->setParent(nullptr);
            if (options.deleteNow)
                delete w;
            else
                w->deleteLater();
        } else if (QLayout* inner = item->layout()) {
            // A nested layout is emptied completely, keeping nothing, with the same choice of
            // deleting now or later.
            clearLayout(inner, {0, options.deleteNow});
        }
        // The item of a nested layout is the layout itself.
        delete item;
    }
}

}  // namespace kit
