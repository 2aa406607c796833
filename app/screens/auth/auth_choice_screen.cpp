#include "screens/auth/auth_choice_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "core/async.h"
#include "ui/motion.h"
#include "ui/navigator.h"
#include "ui/theme.h"
#include "screens/auth/auth_ui.h"
#include "screens/auth/login_screen.h"
#include "screens/auth/register_screen.h"
#include "widgets/app_icon.h"
#include "widgets/mascot.h"

namespace {

// One large tappable card of the choice.
TapCard* choiceCard(const QString& objectName, const QString& icon, const QString& title, const QString& subtitle,
                    bool primary) {
    auto* card = new TapCard;
    card->setObjectName(objectName);
    card->setRadius(18);
    card->setFill(primary ? AppTheme::primary : QColor(Qt::white));
    card->setBorder(primary ? QColor() : AppTheme::lightDivider);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(14);
    auto* tile = new QLabel;
    tile->setFixedSize(46, 46);
    tile->setAlignment(Qt::AlignCenter);
    QColor tileColor = primary ? QColor(255, 255, 255, 46) : AppTheme::primary;
    if (!primary) tileColor.setAlphaF(0.08);
    tile->setStyleSheet(QStringLiteral("background: %1; border-radius: 12px;").arg(AppTheme::css(tileColor)));
    tile->setPixmap(app_icon::pixmap(icon, 24, primary ? QColor(Qt::white) : AppTheme::primary, 2.0));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(auth_ui::text(title, 15.5, 800, primary ? QColor(Qt::white) : AppTheme::ink));
    QColor sub = primary ? QColor(Qt::white) : AppTheme::muted;
    texts->addWidget(auth_ui::text(subtitle, 12, 400, sub));
    auto* chevron = new QLabel;
    QColor chevronColor = primary ? QColor(255, 255, 255, 230) : AppTheme::muted;
    // Forward is to the left in right-to-left.
    chevron->setPixmap(app_icon::pixmap(QStringLiteral("chevron_left"), 20, chevronColor, 2.0));
    row->addWidget(tile);
    row->addLayout(texts, 1);
    row->addWidget(chevron);
    return card;
}

}  // namespace

AuthChoiceScreen::AuthChoiceScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("authChoiceScreen"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setSpacing(12);
    col->addWidget(new MascotSplash, 0, Qt::AlignHCenter);
    col->addWidget(auth_ui::text(QStringLiteral("أهلاً بك في كافريل"), 24, 800, AppTheme::ink, Qt::AlignCenter));
    col->addWidget(auth_ui::text(QStringLiteral("لنبدأ — هل لديك متجر بالفعل، أم تريد إنشاء متجر جديد؟"), 13.5, 400,
                                 AppTheme::muted, Qt::AlignCenter));
    col->addSpacing(8);
    TapCard* signIn = choiceCard(QStringLiteral("choiceSignIn"), QStringLiteral("person"), QStringLiteral("لديّ متجر بالفعل"),
                                 QStringLiteral("سجّل دخولك لإدارة متجرك ومنتجاتك وطلباتك."), true);
    TapCard* create = choiceCard(QStringLiteral("choiceRegister"), QStringLiteral("building_shop"),
                                 QStringLiteral("أنشئ متجراً جديداً"),
                                 QStringLiteral("ابدأ البيع مجاناً خلال دقائق — بدون أي تكلفة."), false);
    col->addWidget(new PressScale(signIn));
    col->addWidget(new PressScale(create));

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(auth_ui::centredScroll(content));

    // Pushed over this page, so going back returns here.
    connect(signIn, &TapCard::tapped, this, [this] {
        if (Navigator* nav = Navigator::of(this)) async::spawn(nav->push(new LoginScreen));
    });
    connect(create, &TapCard::tapped, this, [this] {
        if (Navigator* nav = Navigator::of(this)) async::spawn(nav->push(new RegisterScreen));
    });
}
