/*
 * Builds the signed-out landing page: a mascot, a centred heading and lead line, and two tappable
 * cards, one to sign in and one to register. Each card is made by choiceCard and wrapped in a
 * PressScale before it goes into the page column. A tap pushes the matching screen onto the page's
 * navigator, so going back returns here. The page has no app bar, a surface-coloured body, the
 * form page width and vertical centring.
 */
#include "screens/auth/auth_choice_screen.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "core/async.h"
#include "screens/auth/auth_style.h"
#include "screens/auth/login_screen.h"
#include "screens/auth/register_screen.h"
#include "kit/controls.h"
#include "ui/motion.h"
#include "ui/navigator.h"
#include "widgets/mascot.h"

using AppTheme::TextRole;
using AppTheme::Tone;
namespace space = AppTheme::space;

namespace {

// One large tappable card of the choice; the primary one is filled with the brand colour.
kit::TapCard* choiceCard(const QString& objectName, const QString& icon, const QString& title,
                         const QString& subtitle, bool primary) {
    auto* card = new kit::TapCard;
    card->setObjectName(objectName);
    card->setRadius(auth_style::choiceCardRadius);
    // Fill, border, icon tile, text tones and chevron all switch on `primary`, so the two cards
    // differ only through this flag and their texts.
    card->setFill(primary ? AppTheme::primary : AppTheme::surface);
    card->setBorder(primary ? QColor() : AppTheme::lightDivider);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(space::lg, space::lg, space::lg, space::lg);
    row->setSpacing(space::gutter);
    // The icon tile is a translucent tint of the card's foreground: the on-primary colour at 18 %
    // on the brand fill, the brand colour at 8 % on the plain surface.
    QColor tileFill = primary ? AppTheme::onPrimary : AppTheme::primary;
    tileFill.setAlphaF(primary ? 0.18 : 0.08);
    row->addWidget(kit::iconBox(icon, auth_style::choiceIcon, primary ? AppTheme::onPrimary : AppTheme::primary,
                                tileFill, auth_style::choiceTile, auth_style::tintedCardRadius));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(space::xxs);
    texts->addWidget(kit::paragraph(title, TextRole::Headline, primary ? Tone::OnPrimary : Tone::Ink));
    texts->addWidget(kit::paragraph(subtitle, TextRole::Caption, primary ? Tone::OnPrimary : Tone::Muted));
    // Stretch factor 1 gives the texts all the spare width, keeping the icon tile and the chevron
    // at their own sizes on the row's two ends.
    row->addLayout(texts, 1);
    QColor chevron = primary ? AppTheme::onPrimary : AppTheme::muted;
    if (primary) chevron.setAlphaF(0.9);
    // Forward is to the left in right-to-left.
    row->addWidget(kit::icon(QStringLiteral("chevron_left"), AppTheme::size::icon - 1, chevron));
    return card;
}

}  // namespace

AuthChoiceScreen::AuthChoiceScreen(QWidget* parent) : kit::Page(QString(), Body::Scroll, parent) {
    setObjectName(QStringLiteral("authChoiceScreen"));
    // The first page of a signed-out device: its heading is in the body, and there is
    // nowhere to go back to.
    setAppBarVisible(false);
    setBodyFill(AppTheme::surface);
    setPageWidth(auth_style::formPageWidth);
    setCentredVertically(true);

    QVBoxLayout* col = column();
    col->setSpacing(space::md);
    col->addWidget(new MascotSplash, 0, Qt::AlignHCenter);
    col->addWidget(kit::label(QStringLiteral("أهلاً بك في كافريل"), TextRole::Display), 0, Qt::AlignHCenter);
    kit::Label* lead = kit::paragraph(QStringLiteral("لنبدأ — هل لديك متجر بالفعل، أم تريد إنشاء متجر جديد؟"),
                                      TextRole::Label, Tone::Muted);
    lead->setLogicalAlignment(Qt::AlignCenter);
    col->addWidget(lead);
    col->addSpacing(space::sm);
    kit::TapCard* signIn = choiceCard(QStringLiteral("choiceSignIn"), QStringLiteral("person"),
                                      QStringLiteral("لديّ متجر بالفعل"),
                                      QStringLiteral("سجّل دخولك لإدارة متجرك ومنتجاتك وطلباتك."), true);
    kit::TapCard* create = choiceCard(QStringLiteral("choiceRegister"), QStringLiteral("building_shop"),
                                      QStringLiteral("أنشئ متجراً جديداً"),
                                      QStringLiteral("ابدأ البيع مجاناً خلال دقائق — بدون أي تكلفة."), false);
    col->addWidget(new PressScale(signIn));
    col->addWidget(new PressScale(create));

    // Pushed over this page, so going back returns here.
    connect(signIn, &kit::TapCard::tapped, this, [this] {
        // Navigator::of can give null when the page has no navigator above it, and then the tap
        // does nothing; async::spawn starts the push without this slot waiting for it.
        if (Navigator* nav = Navigator::of(this)) async::spawn(nav->push(new LoginScreen));
    });
    connect(create, &kit::TapCard::tapped, this, [this] {
        if (Navigator* nav = Navigator::of(this)) async::spawn(nav->push(new RegisterScreen));
    });
}
