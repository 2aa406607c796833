/*
 * Builds the sign-up screen. It starts with a chooser of how the merchant sells, then a two-step
 * form: first the owner's details with a code check, then the store's details. Impl holds the
 * state as plain fields; each handler changes fields and then calls refresh(), which redraws
 * visibility, labels, selections and the checkbox from those fields. Every control that starts or
 * interrupts an action is added to one SubmitGroup, whose runningChanged signal also calls
 * refresh(). The long-running actions are coroutines of Impl, started from the wiring here with a
 * guarded pointer to the screen.
 */
#include "screens/auth/register_screen.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <optional>

#include "core/api_client.h"
#include "core/async.h"
#include "screens/auth/auth_style.h"
#include "screens/auth/google_sign_in_button.h"
#include "screens/auth/register_screen_impl.h"
#include "screens/auth/resend_countdown.h"
#include "screens/common/utf8.h"
#include "ui/app_icon.h"
#include "widgets/app_logo.h"
#include "widgets/choice_chip.h"
#include "kit/controls.h"
#include "kit/submit.h"
#include "ui/motion.h"
#include "ui/navigator.h"
#include "ui/snack.h"
#include "ui/snack_room.h"
#include "ui/theme.h"
#include "widgets/tinted_label.h"
#include "widgets/tinted_link.h"
#include "widgets/card_frame.h"
#include "widgets/country_phone_field.h"
#include "widgets/help_tip.h"

using AppTheme::TextRole;
using AppTheme::Tone;
namespace space = AppTheme::space;

namespace {

// One answer to where the merchant heard of the app. noteHint, when set, is the placeholder of the
// extra note field, and it also decides whether the note is sent.
struct HeardSource {
    const char* key;
    const char* label;
    const char* noteHint;  // nullptr: no note field
};
// Chip i is built from entry i, and refreshStoreStep matches chips to entries by index, so this
// order is the order of the chips and the two must stay aligned.
const HeardSource kHeardSources[] = {
    {"instagram", "إنستغرام", nullptr},
    {"chatgpt", "ChatGPT", nullptr},
    {"gemini", "Gemini", nullptr},
    {"whatsapp", "واتساب", nullptr},
    {"friend", "صديق أو معرفة", "مَن؟ (اختياري)"},
    {"seen_store", "رأيت متجرًا عليه", nullptr},
    {"google", "بحث في غوغل", nullptr},
    {"youtube", "يوتيوب", nullptr},
    {"other", "غير ذلك", "من أين؟"},
};

// A card's content: key is the value stored when the card is picked, and icon is an app_icon name.
struct Choice {
    const char* key;
    const char* icon;
    const char* title;
    const char* description;
};
// kindCards follow this order by index in refresh(). Picking "both" still records the account kind
// "store".
const Choice kKinds[] = {
    {"store", "globe", "عبر الإنترنت",
     "متجر إلكتروني برابط — يرى الزبون منتجاتك ويطلب بنفسه، وتصلك الطلبات على التطبيق."},
    {"pos", "barcode_scanner", "في محلّي فقط",
     "كاشير يعمل حتى بلا إنترنت، ومستودع ومحاسبة ودفتر دين — بلا متجر إلكتروني."},
    {"both", "arrow_sync", "كلاهما", "متجر إلكتروني وكاشير للمحل بالمنتجات نفسها والمخزون نفسه."},
};
const Choice kStoreTypes[] = {
    {"retail", "building_shop", "متجر عادي", "منتجات تُشحن للزبون (ملابس، إلكترونيات…)"},
    {"digital", "cloud_sync", "منتجات رقمية", "ملفات وأكواد يحمّلها الزبون بعد الشراء"},
    {"game_topup", "apps", "خدمات وشحن ألعاب", "شحن ألعاب وتطبيقات بحقول مخصّصة لكل خدمة"},
};


}  // namespace

namespace register_parts {

// Latin digits of a typed number (Arabic-Indic and Persian digits count too).
QString digitsOf(const QString& text) {
    QString out;
    for (QChar c : text) {
        // Each Arabic-Indic (U+0660–0669) or extended Arabic-Indic (U+06F0–06F9) digit maps to its
        // offset from zero, so U+0663 becomes '3'. Everything else, such as spaces or a plus sign,
        // is dropped: "+963 ٩٩" gives "96399".
        const ushort v = c.unicode();
        if (v >= '0' && v <= '9') out += c;
        else if (v >= 0x0660 && v <= 0x0669) out += QChar(u'0' + (v - 0x0660));
        else if (v >= 0x06F0 && v <= 0x06F9) out += QChar(u'0' + (v - 0x06F0));
    }
    return out;
}

// A selectable card: icon tile, title over description, a check when selected.
class TypeCard : public kit::TapCard {
public:
    // The card starts unselected: the closing setSelected(false) draws its fill, its border, its
    // icon pixmap and its hidden check.
    TypeCard(const Choice& c, const QString& objectName) {
        setObjectName(objectName);
        setRadius(auth_style::typeCardRadius);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(space::md, space::sm + space::xxs, space::md, space::sm + space::xxs);
        row->setSpacing(space::md);
        iconBox_ = new CardFrame;
        iconBox_->setBorderless();
        iconBox_->setRadius(auth_style::typeIconRadius);
        iconBox_->setFixedSize(AppTheme::size::tileBox, AppTheme::size::tileBox);
        auto* boxRow = new QHBoxLayout(iconBox_);
        boxRow->setContentsMargins(0, 0, 0, 0);
        icon_ = new QLabel;
        icon_->setFixedSize(auth_style::rowIcon, auth_style::rowIcon);
        icon_->setScaledContents(true);
        boxRow->addWidget(icon_, 0, Qt::AlignCenter);
        iconName_ = u(c.icon);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(space::xxs);
        texts->addWidget(kit::paragraph(u(c.title), TextRole::LabelStrong));
        texts->addWidget(kit::paragraph(u(c.description), TextRole::Meta, Tone::Muted));
        check_ = kit::icon(QStringLiteral("checkmark_circle:filled"), auth_style::rowIcon, AppTheme::primary);
        row->addWidget(iconBox_);
        row->addLayout(texts, 1);
        row->addWidget(check_);
        setSelected(false);
    }
    // The icon is re-rendered as a pixmap in primary or muted at each change, because the tint is
    // baked into the image.
    void setSelected(bool on) {
        selected_ = on;
        setFill(on ? AppTheme::indigoTint : AppTheme::surface);
        setBorder(on ? AppTheme::primary : AppTheme::lightDivider);
        check_->setVisible(on);
        icon_->setPixmap(app_icon::pixmap(iconName_, auth_style::rowIcon, on ? AppTheme::primary : AppTheme::muted, 2.0));
        iconBox_->setFill(on ? AppTheme::tileBg(AppTheme::primary) : AppTheme::backdrop);
    }
    bool selected() const { return selected_; }

private:
    CardFrame* iconBox_;
    QLabel* icon_;
    QLabel* check_;
    QString iconName_;
    bool selected_ = false;
};

// The two step marks "بياناتك" and "متجرك".
class StepIndicator : public QWidget {
public:
    StepIndicator() {
        setObjectName(QStringLiteral("stepIndicator"));
        setFixedHeight(34);
    }
    void setStep(int step) {
        step_ = step;
        update();
    }

protected:
    // Draws a fixed 268-pixel strip centred in the width. The first mark sits at 0 (26 wide), its
    // label at 32 (70 wide), the line at 108 (52 wide), the second mark at 166 and its label at
    // 198. With a width of 400, left is 66, so left to right the first mark spans 66–92, and
    // place() mirrors it to 308–334 right to left.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QString labels[2] = {QStringLiteral("بياناتك"), QStringLiteral("متجرك")};
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        // Laid out in reading order: mark, label, line, mark, label; mirrored right to left.
        const double total = 268, left = (width() - total) / 2.0;
        auto place = [&](double x, double w) { return rtl ? width() - (left + x) - w : left + x; };
        const double lineStart = place(108, 52);
        // The connecting line turns primary once the second step is reached.
        p.setPen(QPen(step_ >= 1 ? AppTheme::primary : AppTheme::lightDivider, 2));
        p.drawLine(QPointF(lineStart, height() / 2.0), QPointF(lineStart + 52, height() / 2.0));
        for (int i = 0; i < 2; ++i) {
            // A mark is active from its own step on. A mark behind the current step shows a check
            // instead of its number, so on step 1 the first mark reads ✓ and the second reads 2.
            const bool active = step_ >= i;
            const double base = i == 0 ? 0 : 166;
            const QRectF dot(place(base, 26), (height() - 26) / 2.0, 26, 26);
            p.setPen(Qt::NoPen);
            p.setBrush(active ? AppTheme::primary : AppTheme::lightDivider);
            p.drawEllipse(dot);
            p.setPen(active ? AppTheme::onPrimary : AppTheme::muted);
            p.setFont(AppTheme::font(TextRole::CaptionStrong));
            p.drawText(dot, Qt::AlignCenter, i < step_ ? QStringLiteral("✓") : QString::number(i + 1));
            p.setPen(active ? AppTheme::ink : AppTheme::muted);
            p.setFont(AppTheme::font(TextRole::LabelStrong));
            const QRectF label(place(base + 32, 70), 0, 70, height());
            p.drawText(label, (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, labels[i]);
        }
    }

private:
    int step_ = 0;
};

}  // namespace register_parts

namespace {

using register_parts::StepIndicator;
using register_parts::TypeCard;
const QColor& kIndigoTint = AppTheme::indigoTint;


// A label with an optional help tip. refreshStoreLabels finds and replaces these by their type,
// TipLabel.
QWidget* fieldLabel(const QString& text, const QString& help = {}) {
    return new TipLabel(text, help, AppTheme::font(TextRole::MetaHeavy));
}

QLabel* fieldHint(const QString& text) { return kit::paragraph(text, TextRole::Meta, Tone::Muted); }

// The leading icon is added only when an icon name is given; the heard-from note passes none.
QLineEdit* plainField(const QString& objectName, const QString& hint, const QString& icon) {
    auto* f = new QLineEdit;
    f->setObjectName(objectName);
    f->setPlaceholderText(hint);
    f->setMinimumHeight(AppTheme::size::fieldHeight);
    if (!icon.isEmpty()) f->addAction(app_icon::icon(icon, AppTheme::muted, AppTheme::size::iconSm), QLineEdit::LeadingPosition);
    return f;
}

QWidget* wrapPress(QWidget* card) { return new PressScale(card); }

}  // namespace


// q is set before build() because every builder and connection uses it. The first refresh() then
// brings every widget in line with Impl's starting values.
RegisterScreen::RegisterScreen(QWidget* parent) : kit::Page(QString(), Body::Scroll, parent), d(std::make_unique<Impl>()) {
    d->q = this;
    setObjectName(QStringLiteral("registerScreen"));
    d->build();
    d->refresh();
}

RegisterScreen::~RegisterScreen() = default;

QString RegisterScreen::fullPhone() const { return d->fullPhone(); }

// Builds the chooser and the form once; refresh() decides which of them is shown.
void RegisterScreen::Impl::build() {
    q->setBodyFill(AppTheme::surface);
    q->setPageWidth(auth_style::registerWidth);
    q->setCentredVertically(true);
    // The countdown refreshes the screen on each change, which keeps the resend button's seconds
    // current.
    countdown = new ResendCountdown(q);
    QObject::connect(countdown, &ResendCountdown::changed, q, [this] { refresh(); });
    // The group must exist before the builders below, because they add their controls to it.
    actions = new kit::SubmitGroup(q);
    // The busy texts, and the controls a run locked coming back to what the state allows.
    QObject::connect(actions, &kit::SubmitGroup::runningChanged, q, [this] { refresh(); });

    QVBoxLayout* col = q->column();
    chooser = buildChooser();
    col->addWidget(chooser);

    form = new QWidget;
    auto* formCol = new QVBoxLayout(form);
    formCol->setContentsMargins(0, 0, 0, 0);
    formCol->setSpacing(space::sm);
    auto* logoRow = new QHBoxLayout;
    logoRow->addStretch();
    logoRow->addWidget(kit::appLogo(auth_style::registerLogo));
    logoRow->addStretch();
    formCol->addLayout(logoRow);
    indicator = new StepIndicator;
    formCol->addWidget(indicator);
    ownerStep = buildOwnerStep();
    storeStep = buildStoreStep();
    formCol->addWidget(ownerStep);
    formCol->addWidget(storeStep);
    auto* login = kit::link(QStringLiteral("لديك متجر؟ تسجيل الدخول"), QStringLiteral("formLoginLink"));
    loginLinks.push_back(login);
    formCol->addWidget(login);
    // While the code box is open the column ends with the band a snack takes, so the box and
    // the links under it can be scrolled clear of the "code sent" notice.
    otpRoom = new QWidget;
    otpRoom->setObjectName(QStringLiteral("otpRoom"));
    otpRoom->setFixedHeight(common::snackRoom());
    formCol->addWidget(otpRoom);
    col->addWidget(form);

    // Links from the chooser and from the form are collected first, so both join the group and
    // both close the screen.
    for (QPushButton* l : loginLinks) {
        actions->add(l);
        QObject::connect(l, &QPushButton::clicked, q, [this] { closeScreen(); });
    }
}

void RegisterScreen::Impl::closeScreen() {
    // Without a navigator the press does nothing.
    if (Navigator* nav = Navigator::of(q)) nav->removeRoute(q);
}

QWidget* RegisterScreen::Impl::buildChooser() {
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("kindChooser"));
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(space::sm + space::xxs);
    auto* logoRow = new QHBoxLayout;
    logoRow->addStretch();
    logoRow->addWidget(kit::appLogo(auth_style::registerLogo));
    logoRow->addStretch();
    col->addLayout(logoRow);
    col->addWidget(kit::label(QStringLiteral("كيف تبيع؟"), TextRole::Display), 0, Qt::AlignHCenter);
    kit::Label* lead = kit::paragraph(QStringLiteral("نجهّز لك الحساب المناسب — وتستطيع إضافة الآخر لاحقًا بالحساب نفسه."),
                                      TextRole::Label, Tone::Muted);
    lead->setLogicalAlignment(Qt::AlignCenter);
    col->addWidget(lead);
    for (const Choice& c : kKinds) {
        // Each card's key becomes both its object name suffix and the value pickKind() receives.
        auto* card = new TypeCard(c, QStringLiteral("kind_") + u(c.key));
        kindCards.push_back(card);
        const QString key = u(c.key);
        QObject::connect(card, &kit::TapCard::tapped, q, [this, key] { pickKind(key); });
        col->addWidget(wrapPress(card));
    }
    auto* login = kit::link(QStringLiteral("لديك متجر؟ تسجيل الدخول"), QStringLiteral("chooserLoginLink"));
    loginLinks.push_back(login);
    col->addWidget(login);
    return w;
}


// ------------------------------------------------------------------ the owner step

QWidget* RegisterScreen::Impl::buildOwnerStep() {
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("ownerStep"));
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(space::xs + space::xxs);
    col->addWidget(new GoogleSignInButton);
    addOwnerFields(col);
    // Adding the next button to the group lets a run show on it and lock it together with the
    // others.
    nextButton = actions->add(new kit::BusyButton(QStringLiteral("التالي"), QStringLiteral("nextButton")));
    col->addWidget(nextButton);
    waHint = fieldHint(QStringLiteral("تأكّد أن الرقم هو رقم واتساب الخاص بك، أو اكتب بريدك أعلاه ونرسل لك الرمز عليه."));
    waHint->setObjectName(QStringLiteral("whatsappFailedHint"));
    col->addWidget(waHint);
    // Whether the code box shows is decided by refreshOwnerStep alone.
    otpBox = buildCodeBox();
    col->addWidget(otpBox);
    // Wired last, after every control it connects exists.
    wireOwnerStep();
    return w;
}

// The name, e-mail, phone and password, each under its label with its error line.
void RegisterScreen::Impl::addOwnerFields(QVBoxLayout* col) {
    col->addWidget(fieldLabel(QStringLiteral("اسمك"), QStringLiteral("اسمك كصاحب المتجر — للتواصل معك، ولا يظهر لزبائنك.")));
    ownerName = plainField(QStringLiteral("ownerNameField"), QStringLiteral("مثال: سامر الحلبي"), QStringLiteral("person"));
    col->addWidget(ownerName);
    ownerNameError = kit::errorLine(QStringLiteral("ownerNameError"));
    col->addWidget(ownerNameError);

    col->addWidget(fieldLabel(QStringLiteral("البريد الإلكتروني (اختياري)"),
                              QStringLiteral("لتسجيل الدخول واستقبال إشعارات الطلبات. يمكنك تركه إن أدخلت رقم الجوال.")));
    email = kit::ltrField(QStringLiteral("emailField"), QStringLiteral("name@example.com"), QStringLiteral("mail"));
    col->addWidget(email);
    emailError = kit::errorLine(QStringLiteral("emailError"));
    col->addWidget(emailError);

    col->addWidget(fieldLabel(QStringLiteral("رقم الجوال *"),
                              QStringLiteral("للتواصل معك وتسجيل الدخول. اختر رمز دولتك ثم أدخل الرقم بدون الصفر الأول.")));
    CountryPhoneFieldOptions options;
    options.defaultCountry = QStringLiteral("SY");
    // The number is checked when the owner moves on or submits; the field adds no message.
    options.lengthWarning = false;
    options.englishPicker = true;
    // The field lives as long as the screen, so it shows the stored country and number
    // whenever this step comes back, and reports a country change at once.
    phone = new CountryPhoneField([this](const QString&) { onPhoneReported(); }, options);
    col->addWidget(phone);

    col->addWidget(fieldLabel(QStringLiteral("كلمة المرور"),
                              QStringLiteral("٨ أحرف على الأقل. ستستخدمها لدخول التطبيق ولوحة التحكم على الويب.")));
    password = kit::ltrField(QStringLiteral("ownerPasswordField"), QStringLiteral("••••••••"), QStringLiteral("lock_closed"));
    kit::addPasswordToggle(password);
    col->addWidget(password);
    passwordError = kit::errorLine(QStringLiteral("ownerPasswordError"));
    col->addWidget(passwordError);
}

// The box the code is typed in, with its check, resend, edit and by-e-mail controls.
QWidget* RegisterScreen::Impl::buildCodeBox() {
    auto* box = new CardFrame;
    box->setObjectName(QStringLiteral("otpBox"));
    box->setFill(kIndigoTint);
    box->setBorderless();
    box->setRadius(auth_style::typeCardRadius);
    auto* boxCol = new QVBoxLayout(box);
    boxCol->setContentsMargins(space::gutter, space::md, space::gutter, space::md);
    boxCol->setSpacing(space::sm);
    otpMessage = kit::paragraph(QString(), TextRole::Meta, Tone::Muted);
    otpMessage->setObjectName(QStringLiteral("otpMessage"));
    boxCol->addWidget(otpMessage);
    code = kit::ltrField(QStringLiteral("otpCode"), QStringLiteral("——————"));
    code->setAlignment(Qt::AlignCenter);
    // Six characters at most, matching the 6-digit code the message promises.
    code->setMaxLength(6);
    code->setInputMethodHints(Qt::ImhDigitsOnly);
    code->setFont(auth_style::otpFont());
    code->setMinimumHeight(auth_style::codeFieldHeight - 4);
    boxCol->addWidget(code);
    auto* buttons = new QHBoxLayout;
    // Verify, resend, edit and by-e-mail all join the group, so none of them can start while
    // another action runs.
    verifyButton = actions->add(new kit::BusyButton(QStringLiteral("تأكيد"), QStringLiteral("otpVerify")));
    resendButton = actions->add(new QPushButton);
    resendButton->setObjectName(QStringLiteral("otpResend"));
    buttons->addWidget(verifyButton, 1);
    buttons->addWidget(resendButton);
    boxCol->addLayout(buttons);
    auto* lower = new QHBoxLayout;
    editButton = actions->add(kit::link(QString(), QStringLiteral("otpEdit")));
    byEmailButton = actions->add(kit::link(QStringLiteral("لم يصلني — أرسله على البريد"), QStringLiteral("otpByEmail")));
    lower->addWidget(editButton);
    lower->addStretch();
    lower->addWidget(byEmailButton);
    boxCol->addLayout(lower);
    return box;
}

// The action handlers pass a guarded pointer so each coroutine can stop if the screen closes. The
// synchronous handlers capture this, which is owned by q, and their connections use q as context.
void RegisterScreen::Impl::wireOwnerStep() {
    QPointer<RegisterScreen> self(q);
    QObject::connect(nextButton, &QPushButton::clicked, q, [self] { async::spawn(goNext(self)); });
    QObject::connect(verifyButton, &QPushButton::clicked, q, [self] { async::spawn(checkCode(self)); });
    QObject::connect(resendButton, &QPushButton::clicked, q, [this, self] {
        QPointer<QAbstractButton> button(resendButton);
        // Resend uses the channel the last code went out on.
        async::spawn(sendCode(self, channel, button));
    });
    QObject::connect(byEmailButton, &QPushButton::clicked, q, [this, self] {
        const QString byEmail = QStringLiteral("email");
        QPointer<QAbstractButton> button(byEmailButton);
        async::spawn(sendCode(self, byEmail, button));
    });
    QObject::connect(editButton, &QPushButton::clicked, q, [this] {
        // Editing only hides the code box and clears the typed code. No token or countdown is
        // reset, and the next press of next requests a new code.
        codeSent = false;
        code->clear();
        refresh();
    });
    QObject::connect(email, &QLineEdit::textChanged, q, [this] { onEmailEdited(); });
}

// ------------------------------------------------------------------ the store step

QWidget* RegisterScreen::Impl::buildStoreStep() {
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("storeStep"));
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(space::xs + space::xxs);
    col->addWidget(buildKindSummary());
    addStoreNameAndAddress(col);
    storeTypeBox = buildStoreTypes();
    col->addWidget(storeTypeBox);
    addHeardFrom(col);
    addTermsAndButtons(col);
    wireStoreStep();
    return w;
}

// How the merchant sells, with the way back to the chooser.
QWidget* RegisterScreen::Impl::buildKindSummary() {
    auto* summary = new CardFrame;
    summary->setObjectName(QStringLiteral("kindSummary"));
    summary->setFill(kIndigoTint);
    summary->setBorderless();
    summary->setRadius(auth_style::tintedCardRadius);
    auto* sumRow = new QHBoxLayout(summary);
    sumRow->setContentsMargins(space::md, space::xs + space::xxs, space::sm, space::xs + space::xxs);
    kindIcon = new QLabel;
    kindLine = kit::paragraph(QString(), auth_style::fieldLabel);
    kindLine->setObjectName(QStringLiteral("kindSummaryLine"));
    changeKind = actions->add(kit::link(QStringLiteral("غيّر"), QStringLiteral("changeKind")));
    sumRow->addWidget(kindIcon);
    sumRow->addWidget(kindLine, 1);
    sumRow->addWidget(changeKind);
    return summary;
}

// The store's name, then its address: said to be made from the name, or typed.
void RegisterScreen::Impl::addStoreNameAndAddress(QVBoxLayout* col) {
    storeNameLabelHolder = new QWidget;
    auto* holderCol = new QVBoxLayout(storeNameLabelHolder);
    holderCol->setContentsMargins(0, 0, 0, 0);
    // The label goes into this holder later, from refreshStoreLabels, because its text depends on
    // the account kind.
    col->addWidget(storeNameLabelHolder);
    storeName = plainField(QStringLiteral("storeNameField"), QString(), QStringLiteral("building_shop"));
    col->addWidget(storeName);
    storeNameError = kit::errorLine(QStringLiteral("storeNameError"));
    col->addWidget(storeNameError);

    // Until the owner chooses to type an address, only this line shows, saying the address is made
    // from the name.
    linkSummary = new QWidget;
    linkSummary->setObjectName(QStringLiteral("linkSummary"));
    auto* linkRow = new QHBoxLayout(linkSummary);
    linkRow->setContentsMargins(0, 0, 0, 0);
    linkSummaryText = kit::paragraph(QString(), TextRole::Meta, Tone::Muted);
    kit::TintedLinkOptions underlined;
    underlined.underline = true;
    chooseAddress = actions->add(kit::tintedLink(QStringLiteral("أختاره بنفسي"), QStringLiteral("chooseAddress"), underlined));
    linkRow->addWidget(linkSummaryText, 1);
    linkRow->addWidget(chooseAddress);
    col->addWidget(linkSummary);
    addressBox = buildAddressEditor();
    col->addWidget(addressBox);
}

QWidget* RegisterScreen::Impl::buildAddressEditor() {
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("addressEditor"));
    auto* addrCol = new QVBoxLayout(box);
    addrCol->setContentsMargins(0, 0, 0, 0);
    addressLabelHolder = new QWidget;
    auto* alCol = new QVBoxLayout(addressLabelHolder);
    alCol->setContentsMargins(0, 0, 0, 0);
    addrCol->addWidget(addressLabelHolder);
    auto* addrLine = new QWidget;
    // The address line stays left to right even in a right-to-left layout, so the typed word sits
    // before the domain suffix.
    addrLine->setLayoutDirection(Qt::LeftToRight);
    auto* addrRow = new QHBoxLayout(addrLine);
    addrRow->setContentsMargins(0, 0, 0, 0);
    address = kit::ltrField(QStringLiteral("addressField"), QStringLiteral("kavrel"), QStringLiteral("globe"));
    address->setInputMethodHints(Qt::ImhUrlCharactersOnly);
    // The suffix is wrapped in the Unicode left-to-right embedding and pop marks, so the dot and
    // the domain keep their order inside Arabic text.
    kit::Label* suffix = kit::label(QStringLiteral("\u202A.") + ApiClient::serviceDomain() + QStringLiteral("\u202C"),
                                    TextRole::BodyMedium, Tone::Muted);
    suffix->setLayoutDirection(Qt::LeftToRight);
    addrRow->addWidget(address, 1);
    addrRow->addWidget(suffix);
    addrCol->addWidget(addrLine);
    addressError = kit::errorLine(QStringLiteral("addressError"));
    addrCol->addWidget(addressError);
    kit::TintedLabelOptions previewLook;
    previewLook.role = TextRole::LabelStrong;
    previewLook.color = AppTheme::primary;
    previewLook.fill = kIndigoTint;
    addressPreview = kit::tintedLabel(QString(), previewLook);
    addressPreview->setObjectName(QStringLiteral("addressPreview"));
    addressPreview->setLayoutDirection(Qt::LeftToRight);
    addressPreview->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    addrCol->addWidget(addressPreview);
    return box;
}

QWidget* RegisterScreen::Impl::buildStoreTypes() {
    auto* box = new QWidget;
    auto* typeCol = new QVBoxLayout(box);
    typeCol->setContentsMargins(0, 0, 0, 0);
    typeCol->addWidget(fieldLabel(QStringLiteral("نوع المتجر"),
                                  QStringLiteral("اختر ما يناسب نشاطك — يحدّد كيف يشتري زبائنك (يمكن تغييره لاحقاً بمساعدتنا).")));
    for (const Choice& c : kStoreTypes) {
        auto* card = new TypeCard(c, QStringLiteral("storeType_") + u(c.key));
        typeCards.push_back(card);
        const QString key = u(c.key);
        // A store type is stored by its key; refresh() then marks the matching card.
        QObject::connect(card, &kit::TapCard::tapped, q, [this, key] {
            storeType = key;
            refresh();
        });
        typeCol->addWidget(wrapPress(card));
    }
    return box;
}

// The sources as chips in rows of three, and the note some of them ask for.
void RegisterScreen::Impl::addHeardFrom(QVBoxLayout* col) {
    col->addWidget(fieldLabel(QStringLiteral("من أين سمعت عنّا؟")));
    auto* chipBox = new QWidget;
    auto* grid = new QGridLayout(chipBox);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(space::sm);
    int i = 0;
    for (const HeardSource& s : kHeardSources) {
        auto* chip = new ChoiceChip(u(s.label), QStringLiteral("heard_") + u(s.key), kIndigoTint);
        const QString key = u(s.key);
        QObject::connect(chip, &QPushButton::clicked, q, [this, key] {
            heardFrom = key;  // a choice can be replaced, not cleared
            refresh();
        });
        chips.push_back(actions->add(chip));
        // Three chips per row: the fifth source (index 4) lands in row 1, column 1.
        grid->addWidget(chip, i / 3, i % 3);
        ++i;
    }
    col->addWidget(chipBox);
    heardNote = plainField(QStringLiteral("heardNoteField"), QString(), QString());
    // The note field is shown by refreshStoreStep only for a source with a note hint, and it holds
    // at most 120 characters.
    heardNote->setMaxLength(120);
    col->addWidget(heardNote);
}

void RegisterScreen::Impl::addTermsAndButtons(QVBoxLayout* col) {
    auto* termsRow = new QHBoxLayout;
    termsBox = actions->add(new QCheckBox);
    termsBox->setObjectName(QStringLiteral("termsBox"));
    termsText = kit::paragraph(QString(), TextRole::Caption, Tone::Muted);
    termsText->setObjectName(QStringLiteral("termsText"));
    termsText->setTextFormat(Qt::RichText);
    const QString linkStyle = QStringLiteral("style=\"color:%1; font-weight:700; text-decoration:underline;\"").arg(AppTheme::css(AppTheme::primary));
    // The links carry only paths. The link handler passes them to openLegal, which adds the scheme
    // and the service domain.
    termsText->setText(QStringLiteral("<span style=\"color:%1\">قرأت ووافقت على <a href=\"/terms\" %2>شروط الاستخدام</a> و"
                                      "<a href=\"/privacy\" %2>سياسة الخصوصية</a>، وأتعهّد بألّا أستخدم المنصة بأي نشاط مخالف للقانون.</span>")
                           .arg(AppTheme::css(AppTheme::muted), linkStyle));
    // Links react to the mouse. The rest of the sentence is handled by the event filter installed
    // in wireStoreStep.
    termsText->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    termsText->setCursor(Qt::PointingHandCursor);
    termsRow->addWidget(termsBox, 0, Qt::AlignTop);
    termsRow->addWidget(termsText, 1);
    col->addLayout(termsRow);

    auto* buttons = new QHBoxLayout;
    backButton = actions->add(new QPushButton(QStringLiteral("رجوع")));
    backButton->setObjectName(QStringLiteral("backToOwner"));
    backButton->setMinimumHeight(AppTheme::size::buttonHeight);
    submitButton = actions->add(new kit::BusyButton(QString(), QStringLiteral("submitButton")));
    buttons->addWidget(backButton);
    buttons->addWidget(submitButton, 1);
    col->addLayout(buttons);
}

void RegisterScreen::Impl::wireStoreStep() {
    QPointer<RegisterScreen> self(q);
    QObject::connect(changeKind, &QPushButton::clicked, q, [this] {
        // Goes back to the chooser; the step and every typed value stay.
        kindChosen = false;
        refresh();
    });
    QObject::connect(chooseAddress, &QPushButton::clicked, q, [this] {
        // Opening the editor also turns on the address check in validateStore.
        addressEditor = true;
        refresh();
    });
    QObject::connect(address, &QLineEdit::textChanged, q, [this] { refresh(); });
    // terms follows the box directly. refreshStoreStep writes it back under a signal blocker.
    QObject::connect(termsBox, &QCheckBox::toggled, q, [this](bool on) { terms = on; });
    QObject::connect(termsText, &QLabel::linkActivated, q, [this, self](const QString& path) {
        // The flag is set during the label's own handling of the release, before the event
        // filter's deferred check reads it.
        legalLinkHit = true;
        async::spawn(openLegal(self, path));
    });
    // A tap on the sentence outside its links flips the box.
    termsText->installEventFilter(q);
    QObject::connect(backButton, &QPushButton::clicked, q, [this] {
        // Going back to the owner step keeps every value and token.
        step = 0;
        refresh();
    });
    QObject::connect(submitButton, &QPushButton::clicked, q, [self] { async::spawn(submit(self)); });
}

// ------------------------------------------------------------------ the state the steps read

void RegisterScreen::Impl::pickKind(const QString& kind) {
    chosenKind = kind;
    // Only "pos" gives a point-of-sale account; "store" and "both" both register as "store".
    // chosenKind keeps the three-way choice for the cards and the summary.
    accountKind = kind == QStringLiteral("pos") ? QStringLiteral("pos") : QStringLiteral("store");
    kindChosen = true;
    refresh();
}

void RegisterScreen::Impl::onPhoneReported() {
    const QString national = phone->national();
    const QString dial = phone->dial();
    // A report with the same text and dial code changes nothing.
    if (national == phoneNational && dial == phoneDial) return;
    // The comparison is by digits, so "0991 234" after "0991234" is no change, while a new dial
    // code always is.
    const bool changed = digitsOf(national) != digitsOf(phoneNational) || dial != phoneDial;
    phoneNational = national;
    phoneDial = dial;
    // A changed number drops the phone token and the WhatsApp refusal, since both belonged to the
    // old number.
    if (changed && (!phoneToken.isEmpty() || waFailed)) {
        phoneToken.clear();
        waFailed = false;
    }
    refresh();
}

void RegisterScreen::Impl::onEmailEdited() {
    // An e-mail token proves only the address it was earned for.
    if (!emailToken.isEmpty() && email->text().trimmed() != emailTokenFor) {
        emailToken.clear();
        emailTokenFor.clear();
    }
    refresh();
}

// All three fields are checked before returning, so one press sets every error line.
bool RegisterScreen::Impl::validateOwner() {
    std::optional<QString> nameErr, emailErr, pwErr;
    if (ownerName->text().trimmed().isEmpty()) nameErr = QStringLiteral("أدخل اسمك");
    const QString mail = email->text().trimmed();
    // The e-mail is optional; a typed one needs only an @.
    if (!mail.isEmpty() && !mail.contains(QLatin1Char('@'))) emailErr = QStringLiteral("بريد غير صالح");
    // Length is counted in UTF-16 units of the untrimmed text.
    if (password->text().size() < 8) pwErr = QStringLiteral("8 أحرف على الأقل");
    kit::setError(ownerNameError, nameErr);
    kit::setError(emailError, emailErr);
    kit::setError(passwordError, pwErr);
    return !nameErr && !emailErr && !pwErr;
}

bool RegisterScreen::Impl::validateStore() {
    std::optional<QString> nameErr, addrErr;
    if (storeName->text().trimmed().isEmpty())
        nameErr = isPos() ? QStringLiteral("أدخل اسم المحل") : QStringLiteral("أدخل اسم المتجر");
    // The address is checked only once the editor was opened, and an empty address passes.
    if (addressEditor) {
        // Three to 63 lowercase letters, digits or hyphens, neither starting nor ending with a
        // hyphen: "my-shop" passes, while "-shop" and "ab" fail.
        static const QRegularExpression pattern(QStringLiteral("^[a-z0-9][a-z0-9\\-]{1,61}[a-z0-9]$"));
        // The text is lowercased before matching, so "MyShop" passes as "myshop".
        const QString word = address->text().trimmed().toLower();
        if (!word.isEmpty() && !pattern.match(word).hasMatch())
            addrErr = QStringLiteral("حروف إنجليزية صغيرة وأرقام وشرطات فقط (3 أحرف فأكثر)");
    }
    kit::setError(storeNameError, nameErr);
    kit::setError(addressError, addrErr);
    return !nameErr && !addrErr;
}


// ------------------------------------------------------------------ drawing the state

std::optional<QString> RegisterScreen::Impl::heardNoteHint() const {
    // Only sources with a noteHint give one; among the entries here, those are the friend and
    // other choices.
    for (const HeardSource& s : kHeardSources)
        if (heardFrom == u(s.key) && s.noteHint) return u(s.noteHint);
    return std::nullopt;
}

// Redraws everything from the state fields; each handler calls it after changing them.
void RegisterScreen::Impl::refresh() {
    q->setTitle(!kindChosen ? QStringLiteral("حساب جديد")
                   : isPos()   ? QStringLiteral("حساب نقطة بيع جديد")
                               : QStringLiteral("إنشاء متجر جديد"));
    chooser->setVisible(!kindChosen);
    form->setVisible(kindChosen);
    // Card i matches kKinds[i].
    for (size_t i = 0; i < kindCards.size(); ++i) kindCards[i]->setSelected(chosenKind == u(kKinds[i].key));
    indicator->setStep(step);
    ownerStep->setVisible(step == 0);
    storeStep->setVisible(step == 1);
    // Which action runs shows on its button; the lock itself is the group's.
    refreshOwnerStep(actions->isRunning());
    refreshStoreStep();
}

// The verification area: "next", or the code box once a code went out.
void RegisterScreen::Impl::refreshOwnerStep(bool busy) {
    // The next button shows while no code is pending, or once the owner is verified; otherwise the
    // code box takes its place.
    const bool showNext = !codeSent || verified();
    const QString mail = email->text().trimmed();
    nextButton->setVisible(showNext);
    // While busy, the button shows the sending text. After a WhatsApp refusal with an e-mail
    // typed, it reads as sending by e-mail, matching the channel goNext picks.
    nextButton->setLabel(busy ? QStringLiteral("نرسل الرمز…")
                         : (waFailed && !verified() && !mail.isEmpty()) ? QStringLiteral("أرسل لي الرمز على البريد")
                                                                        : QStringLiteral("التالي"));
    // With the refusal and no e-mail typed, the hint asks the owner to check the number or type an
    // address.
    waHint->setVisible(showNext && waFailed && !verified() && mail.isEmpty());
    otpBox->setVisible(!showNext);
    // The snack band is reserved only while the code box shows on the owner step.
    otpRoom->setVisible(!showNext && step == 0);
    const bool byWhatsapp = channel == QStringLiteral("whatsapp");
    if (!showNext) {
        const QString destination = byWhatsapp ? fullPhone() : mail;
        // The destination sits between left-to-right marks, so a phone number or address keeps its
        // order inside the Arabic sentence.
        otpMessage->setText(byWhatsapp ? QStringLiteral("أرسلنا رمزًا من 6 أرقام عبر واتساب إلى الرقم \u200E\u202A") + destination +
                                             QStringLiteral("\u202C\u200E — افتح واتساب واكتبه هنا.")
                                       : QStringLiteral("أرسلنا رمزًا من 6 أرقام إلى \u202A") + destination +
                                             QStringLiteral("\u202C — افتح بريدك واكتبه هنا. (تحقّق من مجلّد الرسائل غير المرغوبة إذا لم يصل.)"));
    }
    const int left = countdown->secondsLeft();
    verifyButton->setLabel(busy ? QStringLiteral("لحظة…") : QStringLiteral("تأكيد"));
    // With 42 seconds left, the label shows 42 in brackets; below 1 it shows the plain resend
    // text.
    resendButton->setText(left < 1 ? QStringLiteral("إعادة الإرسال") : QStringLiteral("إعادة (") + QString::number(left) + QStringLiteral(")"));
    // The countdown ticks while an action runs: the lock is not undone; the group's end
    // calls this again with the count as it is then.
    if (!busy) resendButton->setEnabled(left <= 0);
    editButton->setText(byWhatsapp ? QStringLiteral("تعديل الرقم") : QStringLiteral("تعديل البريد الإلكتروني"));
    // Sending by e-mail is offered only for a WhatsApp code, and only when an e-mail is typed.
    byEmailButton->setVisible(byWhatsapp && !mail.isEmpty());
}

void RegisterScreen::Impl::refreshStoreStep() {
    const bool pos = isPos();
    // With no kind chosen yet, the summary looks like an online store.
    const QString kind = chosenKind.isEmpty() ? QStringLiteral("store") : chosenKind;
    kindIcon->setPixmap(app_icon::pixmap(kind == QStringLiteral("pos")    ? QStringLiteral("barcode_scanner")
                                         : kind == QStringLiteral("both") ? QStringLiteral("arrow_sync")
                                                                          : QStringLiteral("globe"),
                                         AppTheme::size::icon - 1, AppTheme::primary, 2.0));
    kindLine->setText(kind == QStringLiteral("pos")    ? QStringLiteral("تبيع في محلّك — حساب نقطة بيع")
                      : kind == QStringLiteral("both") ? QStringLiteral("تبيع عبر الإنترنت وفي المحل")
                                                       : QStringLiteral("تبيع عبر الإنترنت — متجر إلكتروني"));
    refreshStoreLabels(pos);
    storeName->setPlaceholderText(pos ? QStringLiteral("محل الأناقة") : QStringLiteral("متجر الأناقة"));
    linkSummary->setVisible(!addressEditor);
    linkSummaryText->setText(pos ? QStringLiteral("نجهّز معرّف حسابك تلقائيًا من اسم المحل.")
                                 : QStringLiteral("نجهّز رابط متجرك تلقائيًا من اسمه."));
    addressBox->setVisible(addressEditor);
    const QString word = address->text().trimmed().toLower();
    // The preview shows only for online accounts with a typed address. It shows the lowercased
    // word, then a dot, then the service domain.
    addressPreview->setVisible(!pos && !word.isEmpty());
    addressPreview->setText(QStringLiteral("\u202A") + word + QStringLiteral(".") + ApiClient::serviceDomain() + QStringLiteral("\u202C"));
    // Point-of-sale accounts pick no store type; submit sends retail for them.
    storeTypeBox->setVisible(!pos);
    for (size_t i = 0; i < typeCards.size(); ++i) typeCards[i]->setSelected(storeType == u(kStoreTypes[i].key));
    // Chip i matches kHeardSources[i], as addHeardFrom built them.
    for (size_t i = 0; i < chips.size(); ++i) chips[i]->setChecked(heardFrom == u(kHeardSources[i].key));
    const auto hint = heardNoteHint();
    heardNote->setVisible(hint.has_value());
    heardNote->setPlaceholderText(hint.value_or(QString()));
    {
        // Blocking signals keeps setChecked from firing toggled back into the terms handler while
        // the screen redraws.
        const QSignalBlocker block(termsBox);
        termsBox->setChecked(terms);
    }
    submitButton->setLabel(pos ? QStringLiteral("إنشاء الحساب") : QStringLiteral("إنشاء المتجر"));
}

// The labels follow the account kind; they are rebuilt when it changes.
void RegisterScreen::Impl::refreshStoreLabels(bool pos) {
    const QString nameLabel = pos ? QStringLiteral("اسم المحل") : QStringLiteral("اسم المتجر");
    // The label text is cached on the holder as a property. Both labels are therefore rebuilt only
    // when the kind flips between point of sale and online.
    if (storeNameLabelHolder->property("label").toString() != nameLabel) {
        storeNameLabelHolder->setProperty("label", nameLabel);
        // The old TipLabel is deleted before the new one is added, so each holder keeps a single
        // label.
        if (auto* old = storeNameLabelHolder->findChild<TipLabel*>()) delete old;
        storeNameLabelHolder->layout()->addWidget(fieldLabel(
            nameLabel, pos ? QStringLiteral("يظهر على فواتيرك وفي التطبيق — ويمكن تغييره لاحقًا.")
                           : QStringLiteral("الاسم الذي يظهر لزبائنك في أعلى متجرك — يمكنك تغييره لاحقاً.")));
        const QString addrLabel = pos ? QStringLiteral("معرّف الحساب") : QStringLiteral("رابط المتجر");
        if (auto* old = addressLabelHolder->findChild<TipLabel*>()) delete old;
        addressLabelHolder->layout()->addWidget(fieldLabel(
            addrLabel,
            pos ? QStringLiteral("كلمة قصيرة بالإنجليزية بلا مسافات تميّز حسابك. ليست لها صفحة على الإنترنت — حساب نقطة البيع ليس فيه متجر إلكتروني حتى تفتح واحدًا.")
                : QStringLiteral("هذا عنوان متجرك على الإنترنت — الرابط الذي ترسله لزبائنك وتضعه في البايو، ويُفتح من أي هاتف دون تطبيق. اكتب كلمة قصيرة بالإنجليزية (اسم محلّك مثلاً) بلا مسافات. يمكن تغييره لاحقًا من الإعدادات، لكن الرابط القديم يتوقف عن العمل — فالأفضل أن تثبّته من البداية.")));
    }
}

// Once a code went out the step is taller than a 800-pixel window: the page scrolls so the
// code field, its buttons and the links under them stand in view above the band the "sent"
// snack takes, keeping the message on top in view when everything cannot fit.
void RegisterScreen::Impl::revealCodeBox() {
    auto* scroll = q->findChild<QScrollArea*>(QStringLiteral("pageScroll"));
    // Does nothing without the page's scroll area, or while the code box is hidden.
    if (!scroll || !scroll->widget() || !otpBox->isVisible()) return;
    QWidget* content = scroll->widget();
    // The box was just shown: settle the layouts from the box up, then let the scroll take the
    // new height, so the range below reaches the room under the step.
    for (QWidget* w = otpBox->parentWidget(); w; w = w->parentWidget()) {
        if (QLayout* l = w->layout()) l->activate();
        if (w == content) break;
    }
    QEvent settle(QEvent::LayoutRequest);
    // The LayoutRequest lets the scroll area take the content's new size and range before the
    // scroll bar is read.
    QCoreApplication::sendEvent(scroll, &settle);
    QWidget* viewport = scroll->viewport();
    QWidget* lowest = otpBox;
    // The lowest visible login link below the box sets the bottom edge that must fit in view.
    for (QPushButton* l : loginLinks)
        if (l->isVisible() && l->mapTo(content, QPoint()).y() > lowest->mapTo(content, QPoint()).y()) lowest = l;
    const int top = otpBox->mapTo(content, QPoint()).y();
    const int bottom = lowest->mapTo(content, QPoint(0, lowest->height())).y();
    // The snack's band is measured from the window's bottom; the viewport may end above it.
    const int belowViewport = q->window()->height() - viewport->mapTo(q->window(), QPoint(0, viewport->height())).y();
    // Only the part of the snack band that overlaps the viewport is taken away: a 600-pixel
    // viewport, an 80-pixel band and 20 pixels below the viewport leave 540.
    const int visible = viewport->height() - qMax(0, common::snackRoom() - belowViewport);
    QScrollBar* bar = scroll->verticalScrollBar();
    int value = bar->value();
    // Scrolls down just enough to show the bottom, then never past the box's top minus a small
    // gap, so the message stays in view when both cannot fit. For example, a top of 700, a bottom
    // of 1400 and 540 visible give 860 first, then 700 minus the gap.
    if (bottom - value > visible) value = bottom - visible;
    value = qMin(value, top - space::sm);
    bar->setValue(qBound(bar->minimum(), value, bar->maximum()));
}

bool RegisterScreen::eventFilter(QObject* watched, QEvent* event) {
    // Only releases on the terms sentence count, and only while no action runs, so the box stays
    // as it is during a run.
    if (watched == d->termsText && event->type() == QEvent::MouseButtonRelease &&
        !d->actions->isRunning()) {
        // The flag is reset before the label handles the release, so a link hit during that
        // handling is seen by the deferred check.
        d->legalLinkHit = false;
        QPointer<RegisterScreen> self(this);
        // The label reports a link during its own handling of this release; only a tap
        // that hit no link flips the box.
        QTimer::singleShot(0, this, [self] {
            if (!self || self->d->legalLinkHit) return;
            self->d->terms = !self->d->terms;
            self->d->refresh();
        });
    }
    // Every event still goes on to the page's own filter.
    return kit::Page::eventFilter(watched, event);
}

