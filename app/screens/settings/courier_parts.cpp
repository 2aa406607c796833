/*
 * Builds the stateless display widgets of the courier setup screens from plain arguments, taking
 * colours and sizes from settings_style and AppTheme. The widget builders wrap a CardFrame or
 * kit::TapCard around layouts of icons and kit labels, and none of them sets a parent, so the
 * caller places and owns the result. step reuses pill for its badge and digit for its circle, and
 * webhookBanner feeds webhookText and an optional rewireButton into toneBox. Taps leave these
 * parts only through the callback given to choice.
 */
#include "screens/settings/courier_parts.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "screens/settings/settings_style.h"
#include "ui/app_icon.h"
#include "kit/controls.h"
#include "widgets/card_frame.h"

namespace courier_parts {

using namespace settings_style;

// Only 0 to 9 map to one character of the table; any other value falls back to QString::number, so
// 12 gives "12" and -1 gives "-1" in Western digits.
QString digit(int n) {
    static const QString digits = QStringLiteral("٠١٢٣٤٥٦٧٨٩");
    return n >= 0 && n <= 9 ? QString(digits.at(n)) : QString::number(n);
}

namespace {

// A paragraph whose tone is overridden by an exact colour, for texts that follow a state colour
// rather than a theme tone.
kit::Label* coloured(const QString& text, AppTheme::TextRole role, const QColor& color) {
    auto* l = kit::paragraph(text, role);
    l->setToneColor(color);
    return l;
}

}  // namespace

// The fill is the same colour at 10 % alpha, so the text in full colour stays readable on it; the
// name is set only when one is given.
QWidget* pill(const QString& text, const QColor& color, const QString& objectName) {
    auto* box = new CardFrame;
    if (!objectName.isEmpty()) box->setObjectName(objectName);
    box->setFill(AppTheme::atAlpha(color, 0.1));
    box->setBorderless();
    box->setRound();
    auto* h = new QHBoxLayout(box);
    h->setContentsMargins(AppTheme::space::sm, AppTheme::space::xxs, AppTheme::space::sm, AppTheme::space::xxs);
    auto* l = kit::label(text, AppTheme::TextRole::Caption);
    l->setToneColor(color);
    h->addWidget(l);
    // Maximum in both directions keeps the pill as small as its text instead of stretching to fill
    // its row.
    box->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    return box;
}

QWidget* summary(bool ready, const QString& readyTitle, const QString& readyText, const QString& countTitle,
                 const QString& countText, const QString& objectName) {
    auto* box = new CardFrame;
    box->setObjectName(objectName);
    box->setRadius(stepRadius);
    // Ready uses the done colour at 8 % fill and 35 % border; otherwise the neutral backdrop and
    // the step border, matching the step cards below it.
    box->setFill(ready ? AppTheme::atAlpha(done, 0.08) : AppTheme::backdrop);
    box->setBorder(ready ? AppTheme::atAlpha(done, 0.35) : stepBorder);
    auto* h = new QHBoxLayout(box);
    h->setContentsMargins(AppTheme::space::md, AppTheme::space::md, AppTheme::space::md, AppTheme::space::md);
    h->setSpacing(AppTheme::space::md);
    h->addWidget(kit::icon(ready ? QStringLiteral("checkmark_circle:filled") : QStringLiteral("vehicle_truck"),
                           AppTheme::size::icon, ready ? done : idle),
                 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(AppTheme::space::xxs);
    auto* title = coloured(ready ? readyTitle : countTitle, AppTheme::TextRole::BodyStrong,
                           ready ? done : AppTheme::ink);
    // The title gets a derived name, objectName + "Title", so it can be found apart from the box.
    title->setObjectName(objectName + QStringLiteral("Title"));
    // The count of done steps is written in Arabic-Indic digits on purpose, like a step's number.
    if (!ready) title->setProperty("literalDigits", true);
    texts->addWidget(title);
    texts->addWidget(coloured(ready ? readyText : countText, AppTheme::TextRole::Caption, idle));
    h->addLayout(texts, 1);
    return box;
}

// The parameter is isDone, not done, because done is also the settings_style colour used inside
// this function and the name would hide it.
QWidget* step(int number, const QString& title, bool isDone, const std::optional<QString>& badge,
              const QList<QWidget*>& children, const QString& objectName) {
    auto* box = new CardFrame;
    box->setObjectName(objectName);
    box->setRadius(stepRadius);
    box->setBorder(stepBorder);
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(AppTheme::space::md, AppTheme::space::md, AppTheme::space::md, AppTheme::space::md);
    col->setSpacing(stepTitleGap);
    auto* head = new QHBoxLayout;
    head->setSpacing(stepTitleGap);
    auto* circle = new CardFrame;
    circle->setObjectName(objectName + QStringLiteral("Circle"));
    // Fixed square plus setRound gives a circle of stepCircle pixels whatever the digit or icon
    // inside.
    circle->setFixedSize(stepCircle, stepCircle);
    circle->setRound();
    auto* cl = new QHBoxLayout(circle);
    cl->setContentsMargins(0, 0, 0, 0);
    if (isDone) {
        circle->setFill(done);
        circle->setBorderless();
        cl->addWidget(kit::icon(QStringLiteral("checkmark"), stepIcon, AppTheme::onPrimary), 0, Qt::AlignCenter);
        // The done circle shows only an icon, so its accessible name carries the state that the
        // grey digit would otherwise show.
        circle->setAccessibleName(QStringLiteral("done"));
    } else {
        circle->setFill(AppTheme::surface);
        circle->setBorder(stepBorder);
        auto* d = kit::label(digit(number), AppTheme::TextRole::LabelStrong, AppTheme::Tone::Muted);
        d->setAlignment(Qt::AlignCenter);
        d->setProperty("literalDigits", true);
        cl->addWidget(d, 0, Qt::AlignCenter);
    }
    head->addWidget(circle);
    // Stretch 1 on the title pushes the optional badge to the trailing end of the row.
    head->addWidget(kit::paragraph(title, AppTheme::TextRole::LabelStrong), 1);
    if (badge) head->addWidget(pill(*badge, isDone ? done : waiting, objectName + QStringLiteral("Badge")));
    col->addLayout(head);
    // Children are appended below the head in the order given, sharing the step's spacing.
    for (QWidget* c : children) col->addWidget(c);
    return box;
}

QWidget* choice(bool selected, const QString& icon, const QString& title, const QString& description,
                std::function<void()> onTap, const QString& objectName) {
    auto* card = new kit::TapCard;
    card->setObjectName(objectName);
    card->setMinimumHeight(choiceMinHeight);
    card->setFill(selected ? selectedFill : AppTheme::surface);
    card->setBorder(selected ? accent : stepBorder);
    // The selected state is exposed only through the accessible description; unselected cards get
    // an empty one.
    card->setAccessibleDescription(selected ? QStringLiteral("selected") : QString());
    card->setEnabled(true);
    auto* h = new QHBoxLayout(card);
    h->setContentsMargins(AppTheme::space::md, AppTheme::space::sm, AppTheme::space::md, AppTheme::space::sm);
    h->setSpacing(AppTheme::space::md);
    h->addWidget(kit::icon(icon, AppTheme::size::icon, selected ? accent : AppTheme::ink), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(AppTheme::space::xxs);
    auto* top = new QHBoxLayout;
    top->addWidget(kit::paragraph(title, AppTheme::TextRole::LabelStrong), 1);
    if (selected) top->addWidget(kit::icon(QStringLiteral("checkmark"), stepIcon, accent));
    texts->addLayout(top);
    texts->addWidget(coloured(description, AppTheme::TextRole::Caption, idle));
    h->addLayout(texts, 1);
    // The card is the connection context, so the connection ends when the card is deleted; onTap
    // is copied into the lambda.
    QObject::connect(card, &kit::TapCard::tapped, card, [onTap] {
        if (onTap) onTap();
    });
    return card;
}

QWidget* toneBox(const QColor& color, const QString& icon, const QString& text, const QString& objectName,
                 QWidget* below) {
    auto* box = new CardFrame;
    box->setObjectName(objectName);
    box->setRadius(AppTheme::radiusCard);
    box->setFill(softFill(color));
    // softFill and softBorder derive both tints from the one state colour, so a box needs only
    // that colour.
    box->setBorder(softBorder(color));
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(AppTheme::space::md, AppTheme::space::sm, AppTheme::space::md, AppTheme::space::sm);
    col->setSpacing(AppTheme::space::xs);
    auto* h = new QHBoxLayout;
    h->setSpacing(AppTheme::space::sm);
    h->addWidget(kit::icon(icon, bannerIcon, color), 0, Qt::AlignTop);
    auto* l = coloured(text, AppTheme::TextRole::Label, color);
    // The text gets objectName + "Text" so it can be read apart from the box.
    l->setObjectName(objectName + QStringLiteral("Text"));
    h->addWidget(l, 1);
    col->addLayout(h);
    // What acts on the message (the webhook's retry) stands at the end of the line.
    if (below) col->addWidget(below, 0, Qt::AlignTrailing);
    return box;
}

QColor kindColor(const QString& kind) {
    // Matching is exact and case-sensitive, so an empty kind or any other word such as "Valid"
    // falls through to the amber default.
    if (kind == QLatin1String("valid") || kind == QLatin1String("ok")) return done;
    if (kind == QLatin1String("invalid") || kind == QLatin1String("error")) return refused;
    return waiting;
}

QString kindIcon(const QString& kind) {
    if (kind == QLatin1String("valid") || kind == QLatin1String("ok")) return QStringLiteral("checkmark_circle:filled");
    if (kind == QLatin1String("invalid") || kind == QLatin1String("error")) return QStringLiteral("error_circle:filled");
    return QStringLiteral("warning:filled");
}

QString webhookText(bool connected, const QString& error) {
    if (connected)
        return QStringLiteral("حالات الشحنات (وصلت، خرجت للتسليم، سُلّمت…) تصلنا من بابل فورًا وتحرّك الطلب تلقائيًا.");
    QString t = QStringLiteral("التحديث الفوري غير مربوط");
    // The error is added in parentheses only when non-empty, before the closing sentence about
    // hourly updates; an empty error leaves just the two sentences.
    if (!error.isEmpty()) t += QStringLiteral(" (") + error + QStringLiteral(")");
    return t + QStringLiteral(". الشحن يعمل والحالات تتحدّث كل ساعة.");
}

QWidget* webhookBanner(bool connected, const QString& error, QWidget* retry) {
    const QColor c = connected ? done : waiting;
    // The object name is fixed, so only one such banner should be shown at a time for lookups by
    // name; retry, when given, becomes the box's trailing child.
    return toneBox(c, connected ? QStringLiteral("checkmark_circle:filled") : QStringLiteral("warning:filled"),
                   webhookText(connected, error), QStringLiteral("babelWebhook"), retry);
}

kit::BusyButton* rewireButton() {
    auto* b = new kit::BusyButton(QStringLiteral("أعد المحاولة"), QStringLiteral("babelRewire"));
    b->setKind(QStringLiteral("text"));
    b->setFlat(true);
    // The icon uses the waiting colour, the same amber as the disconnected banner it sits in.
    b->setIcon(app_icon::icon(QStringLiteral("arrow_clockwise"), waiting, stepIcon));
    return b;
}

}  // namespace courier_parts
