/*
 * Builds the follow prompts: an inline card that tracks a shared visibility state, a one-off
 * pop-up dialog, and a dimmed "soon" tile. The card is rebuilt from scratch on every change of
 * that state and reports its first showing once. Button clicks only spawn service calls and do not
 * change the widgets themselves. Colors from FollowConfig are turned into evenly spaced linear
 * gradients for the badges and the dialog's header band.
 */
#include "screens/common/follow_prompts.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/bidi_text.h"
#include "core/async.h"
#include "screens/common/follow_style.h"
#include "screens/common/utf8.h"
#include "services/instagram_follow.h"
#include "ui/app_icon.h"
#include "ui/app_sheet.h"
#include "kit/controls.h"
#include "ui/theme.h"
#include "widgets/brand_logo.h"
#include "widgets/card_frame.h"

using AppTheme::TextRole;
using AppTheme::Tone;
namespace space = AppTheme::space;

namespace {

Brand brandOf(const FollowConfig& c) {
    // An unknown brand key falls back to the Instagram logo.
    return brand_logo::brandFromKey(c.brand()).value_or(Brand::instagram);
}

QLinearGradient gradientOf(const QRectF& box, const std::vector<QColor>& stops, bool fromTopRight) {
    // Runs from top-right to bottom-left when fromTopRight is set, otherwise from bottom-left to
    // top-right.
    QLinearGradient g(fromTopRight ? box.topRight() : box.bottomLeft(), fromTopRight ? box.bottomLeft() : box.topRight());
    for (size_t i = 0; i < stops.size(); ++i)
        g.setColorAt(stops.size() == 1 ? 0.0 : double(i) / double(stops.size() - 1), stops[i]);
    return g;
}

std::vector<QColor> colorsOf(const FollowConfig& c) {
    std::vector<QColor> out;
    for (unsigned argb : c.colors()) out.push_back(follow_style::brandColor(argb));
    return out;
}

// A rounded box filled with a gradient, holding a white logo; optionally a soft frame.
class GradientBadge : public QWidget {
public:
    // A framed badge ignores its stops and paints a flat frame. The dialog uses it because its
    // header band already carries the gradient.
    GradientBadge(std::vector<QColor> stops, bool fromTopRight, Brand brand, int box, int logo, bool framed = false)
        : stops_(std::move(stops)), fromTopRight_(fromTopRight), framed_(framed) {
        setFixedSize(box, box);
        auto* v = new QVBoxLayout(this);
        v->setContentsMargins(0, 0, 0, 0);
        v->addWidget(new BrandLogo(brand, logo, true, follow_style::onBrand), 0, Qt::AlignCenter);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset keeps the antialiased edge, and the 1.5 pen of the framed case,
        // inside the widget.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        if (framed_) {
            p.setBrush(follow_style::badgeFrame);
            p.setPen(QPen(follow_style::badgeBorder, 1.5));
        } else {
            p.setBrush(gradientOf(box, stops_, fromTopRight_));
            p.setPen(Qt::NoPen);
        }
        p.drawRoundedRect(box, AppTheme::radiusCard, AppTheme::radiusCard);
    }

private:
    std::vector<QColor> stops_;
    bool fromTopRight_;
    bool framed_;
};

// The pop-up's header band.
class GradientBand : public QWidget {
public:
    explicit GradientBand(std::vector<QColor> stops) : stops_(std::move(stops)) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), gradientOf(QRectF(rect()), stops_, true));
    }

private:
    std::vector<QColor> stops_;
};

QPushButton* accentButton(const QString& text, const QString& name, const QColor& accent) {
    auto* b = new QPushButton(app_icon::icon(QStringLiteral("heart:filled"), follow_style::onBrand, AppTheme::size::iconSm),
                              text);
    b->setObjectName(name);
    // The "kind" property is set alongside the palette's button and text colors taken from the
    // accent.
    b->setProperty("kind", QStringLiteral("filled"));
    QPalette pal = b->palette();
    pal.setColor(QPalette::Button, accent);
    pal.setColor(QPalette::ButtonText, follow_style::onBrand);
    b->setPalette(pal);
    return b;
}

// The header band holds the framed badge and, if present, the handle. Below come the heading, the
// text, the follow button and the "later" link.
QWidget* followDialog(const FollowConfig& c) {
    auto* card = new CardFrame;
    card->setObjectName(QStringLiteral("followDialog"));
    card->setRadius(AppTheme::radiusSheet);
    card->setMaximumWidth(follow_style::dialogMaxWidth);
    // The width may shrink from dialogMaxWidth by at most two xxl spaces.
    card->setMinimumWidth(follow_style::dialogMaxWidth - space::xxl * 2);
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(0, 0, 0, space::lg);
    col->setSpacing(space::md);
    auto* band = new GradientBand(colorsOf(c));
    band->setObjectName(QStringLiteral("followDialogHeader"));
    auto* bv = new QVBoxLayout(band);
    bv->setContentsMargins(space::lg, space::xl, space::lg, space::lg);
    bv->setSpacing(space::sm);
    auto* badge = new GradientBadge({}, true, brandOf(c), follow_style::dialogBadge, follow_style::dialogLogo, true);
    bv->addWidget(badge, 0, Qt::AlignHCenter);
    if (!c.handle.isEmpty()) {
        auto* handle = kit::label(c.handle, TextRole::BodyStrong);
        handle->setObjectName(QStringLiteral("followDialogHandle"));
        handle->setToneColor(follow_style::onBrand);
        // Laid out left-to-right so the handle keeps its own reading order inside the
        // right-to-left page.
        handle->setLayoutDirection(Qt::LeftToRight);
        handle->setAlignment(Qt::AlignCenter);
        bv->addWidget(handle);
    }
    col->addWidget(band);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(space::xl, 0, space::xl, 0);
    body->setSpacing(space::sm);
    auto* heading = kit::paragraph(c.heading(), TextRole::Title);
    heading->setAlignment(Qt::AlignCenter);
    auto* text = kit::paragraph(c.text(), TextRole::Label, Tone::Muted);
    text->setAlignment(Qt::AlignCenter);
    body->addWidget(heading);
    body->addWidget(text);
    auto* follow = accentButton(u("تابعنا"), QStringLiteral("followDialogFollow"), follow_style::brandColor(c.accent()));
    follow->setMinimumHeight(AppTheme::size::buttonHeight);
    // Closes with true for follow and false for later; maybePopup reads the answer with toBool.
    QObject::connect(follow, &QPushButton::clicked, card, [card] { app_sheet::close(card, true); });
    auto* later = kit::link(u("مو هلّق"), QStringLiteral("followDialogLater"));
    QObject::connect(later, &QPushButton::clicked, card, [card] { app_sheet::close(card, false); });
    body->addWidget(follow);
    body->addWidget(later, 0, Qt::AlignHCenter);
    col->addLayout(body);
    return card;
}

}  // namespace

// ------------------------------------------------------------------------ the card

InstagramFollowCard::InstagramFollowCard(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("followCardSlot"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    // The visibility state is shared. Every change rebuilds this slot's card, and the current
    // value is applied at once.
    FollowCardState& state = InstagramFollow::cardVisible();
    connect(&state, &FollowCardState::changed, this, [this](bool visible) { rebuild(visible); });
    rebuild(state.visible());
}

void InstagramFollowCard::rebuild(bool visible) {
    // Later: the card goes away from inside its own buttons' clicks.
    if (card_) {
        card_->hide();
        card_->deleteLater();
    }
    card_ = nullptr;
    setVisible(visible);
    if (!visible) return;
    // The showing is reported once per widget, even if the card is hidden and shown again.
    if (!reported_) {
        reported_ = true;
        async::spawn(InstagramFollow::cardShown());
    }
    // Read on each rebuild so a new card picks up the current texts and colors.
    const FollowConfig c = InstagramFollow::config();
    auto* card = new CardFrame;
    card->setObjectName(QStringLiteral("followCard"));
    card->setBorder(follow_style::cardBorder);
    card->setRadius(AppTheme::radiusCard);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(space::gutter, space::gutter, space::gutter, space::gutter);
    row->setSpacing(space::md);
    row->addWidget(new GradientBadge(colorsOf(c), true, brandOf(c), follow_style::badge, follow_style::badgeLogo), 0,
                   Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(space::xs);
    auto* heading = kit::label(c.heading(), TextRole::Headline);
    heading->setObjectName(QStringLiteral("followCardHeading"));
    texts->addWidget(heading);
    texts->addWidget(kit::paragraph(c.text(), TextRole::Meta, Tone::Muted));
    // The handle ("@kavrel.app") is one left-to-right piece: its "@" stays at its start.
    const QString label = c.handle.isEmpty() ? u("تابعنا") : u("تابع ") + bidi_text::ltr(c.handle);
    auto* follow = accentButton(label, QStringLiteral("followCardFollow"), follow_style::brandColor(c.accent()));
    // The card does not hide itself here; it changes only when the shared state signals and
    // rebuild runs.
    connect(follow, &QPushButton::clicked, this, [] { async::spawn(InstagramFollow::follow()); });
    texts->addWidget(follow, 0, Qt::AlignLeading);
    row->addLayout(texts, 1);
    auto* close = new QPushButton(app_icon::icon(QStringLiteral("dismiss"), AppTheme::muted, follow_style::closeIcon), {});
    close->setObjectName(QStringLiteral("followCardHide"));
    close->setToolTip(u("إخفاء"));
    close->setProperty("kind", QStringLiteral("text"));
    close->setFixedSize(AppTheme::size::iconButton, AppTheme::size::iconButton);
    connect(close, &QPushButton::clicked, this, [] { async::spawn(InstagramFollow::dismissCard()); });
    row->addWidget(close, 0, Qt::AlignTop);
    // Goes into the slot's own column layout from the constructor.
    layout()->addWidget(card);
    card_ = card;
}

// ------------------------------------------------------------------------ the pop-up

namespace follow_prompts {

// Reports whether the dialog was shown, even if the answer was "later". shown is set before the
// answer is awaited, so an exception thrown after that still returns true. Any earlier exception
// returns false.
QCoro::Task<bool> maybePopup(QWidget* context) {
    QPointer<QWidget> ctx(context);
    bool shown = false;
    try {
        auto taking = InstagramFollow::takePopup();
        const bool due = co_await std::move(taking);
        // Nothing is shown when no pop-up is due, or when the page is gone or hidden.
        if (!due || !ctx || !ctx->isVisible()) co_return false;
        const FollowConfig c = InstagramFollow::config();
        QWidget* dialog = app_sheet::sheetAware(ctx, followDialog(c));
        auto showing = app_sheet::showAppDialog(ctx, dialog);
        shown = true;
        const app_sheet::Result answer = co_await std::move(showing);
        // The dialog is closed before the page opens.
        if (answer && answer->toBool()) async::spawn(InstagramFollow::follow());
    } catch (...) {
    }
    co_return shown;
}

}  // namespace follow_prompts

// ------------------------------------------------------------------------ the channel tile

QWidget* instagramSoonChip() {
    auto* chip = new CardFrame;
    chip->setObjectName(QStringLiteral("instagramSoon"));
    // A borderless round pill filled with the soon color's tile background; it keeps a fixed size.
    chip->setFill(AppTheme::tileBg(follow_style::soonInk));
    chip->setBorderless();
    chip->setRound();
    auto* h = new QHBoxLayout(chip);
    h->setContentsMargins(space::sm + space::xxs, space::xxs, space::sm + space::xxs, space::xxs);
    auto* text = kit::label(u("قريباً"), TextRole::CaptionStrong);
    text->setToneColor(follow_style::soonInk);
    h->addWidget(text);
    chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return chip;
}

// The whole content is drawn through an opacity effect. No click is connected here. A missing
// subtitle falls back to the built-in description.
InstagramEntryTile::InstagramEntryTile(std::optional<QString> subtitle, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("instagramTile"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new CardFrame;
    card->setBorder(follow_style::cardBorder);
    card->setRadius(AppTheme::radiusCard);
    outer->addWidget(card);
    auto* inner = new QWidget;
    auto* fade = new QGraphicsOpacityEffect(inner);
    fade->setOpacity(follow_style::tileOpacity);
    inner->setGraphicsEffect(fade);
    auto* cv = new QVBoxLayout(card);
    cv->setContentsMargins(0, 0, 0, 0);
    cv->addWidget(inner);
    auto* row = new QHBoxLayout(inner);
    row->setContentsMargins(space::gutter, space::md, space::gutter, space::md);
    row->setSpacing(space::md);
    // Copies the fixed stop array. This badge runs its gradient from bottom-left to top-right.
    std::vector<QColor> stops(std::begin(follow_style::instagramStops), std::end(follow_style::instagramStops));
    row->addWidget(new GradientBadge(stops, false, Brand::instagram, follow_style::tileBadge, follow_style::tileLogo));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(space::xxs);
    texts->addWidget(kit::label(u("إنستغرام"), TextRole::BodyStrong));
    auto* sub = kit::paragraph(
        subtitle.value_or(u("اسحب منتجاتك من منشوراتك، وانشر منشورات وقصصًا من كافريل.")), TextRole::Caption, Tone::Muted);
    sub->setObjectName(QStringLiteral("instagramTileSubtitle"));
    texts->addWidget(sub);
    row->addLayout(texts, 1);
    row->addWidget(instagramSoonChip(), 0, Qt::AlignVCenter);
}
