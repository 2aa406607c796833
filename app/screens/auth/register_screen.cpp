#include "screens/auth/register_screen.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <optional>

#include "core/api_client.h"
#include "core/api_exception.h"
#include "core/async.h"
#include "core/attempt.h"
#include "core/phone_length.h"
#include "core/platform_env.h"
#include "screens/auth/auth_style.h"
#include "screens/auth/google_sign_in_button.h"
#include "screens/auth/resend_countdown.h"
#include "screens/common/setup_assistant.h"
#include "screens/common/utf8.h"
#include "screens/screen_registry.h"
#include "services/auth_service.h"
#include "ui/app_icon.h"
#include "widgets/app_logo.h"
#include "widgets/choice_chip.h"
#include "kit/controls.h"
#include "kit/submit.h"
#include "ui/motion.h"
#include "ui/navigator.h"
#include "ui/snack.h"
#include "ui/theme.h"
#include "widgets/tinted_label.h"
#include "widgets/tinted_link.h"
#include "widgets/card_frame.h"
#include "widgets/country_phone_field.h"
#include "widgets/help_tip.h"
#include "screens/shell/shell_routes.h"

using AppTheme::TextRole;
using AppTheme::Tone;
namespace space = AppTheme::space;

namespace {

const QColor& kIndigoTint = AppTheme::indigoTint;

struct HeardSource {
    const char* key;
    const char* label;
    const char* noteHint;  // nullptr: no note field
};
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

struct Choice {
    const char* key;
    const char* icon;
    const char* title;
    const char* description;
};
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

// Latin digits of a typed number (Arabic-Indic and Persian digits count too).
QString digitsOf(const QString& text) {
    QString out;
    for (QChar c : text) {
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
    void setSelected(bool on) {
        selected_ = on;
        setFill(on ? kIndigoTint : AppTheme::surface);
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
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QString labels[2] = {QStringLiteral("بياناتك"), QStringLiteral("متجرك")};
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        // Laid out in reading order: mark, label, line, mark, label; mirrored right to left.
        const double total = 268, left = (width() - total) / 2.0;
        auto place = [&](double x, double w) { return rtl ? width() - (left + x) - w : left + x; };
        const double lineStart = place(108, 52);
        p.setPen(QPen(step_ >= 1 ? AppTheme::primary : AppTheme::lightDivider, 2));
        p.drawLine(QPointF(lineStart, height() / 2.0), QPointF(lineStart + 52, height() / 2.0));
        for (int i = 0; i < 2; ++i) {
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

QWidget* fieldLabel(const QString& text, const QString& help = {}) {
    return new TipLabel(text, help, AppTheme::font(TextRole::MetaHeavy));
}

QLabel* fieldHint(const QString& text) { return kit::paragraph(text, TextRole::Meta, Tone::Muted); }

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

struct RegisterScreen::Impl {
    RegisterScreen* q;

    // State.
    QString chosenKind;
    bool kindChosen = false;
    QString accountKind = QStringLiteral("store");
    int step = 0;
    QString storeType = QStringLiteral("retail");
    QString phoneNational;
    QString phoneDial = QStringLiteral("+963");
    bool addressEditor = false;
    QString heardFrom;
    bool terms = false;
    bool submitting = false;
    QString channel = QStringLiteral("whatsapp");
    bool codeSent = false;
    bool sending = false;
    bool waFailed = false;
    QString phoneToken;
    QString emailToken;
    QString emailTokenFor;  // the trimmed address the e-mail token was earned for
    ResendCountdown* countdown = nullptr;
    bool legalLinkHit = false;

    // Widgets.
    QWidget* chooser = nullptr;
    QWidget* form = nullptr;
    std::vector<TypeCard*> kindCards;
    StepIndicator* indicator = nullptr;
    QWidget* ownerStep = nullptr;
    QWidget* storeStep = nullptr;
    QLineEdit* ownerName = nullptr;
    QLabel* ownerNameError = nullptr;
    QLineEdit* email = nullptr;
    QLabel* emailError = nullptr;
    CountryPhoneField* phone = nullptr;
    QLineEdit* password = nullptr;
    QLabel* passwordError = nullptr;
    QPushButton* nextButton = nullptr;
    QLabel* waHint = nullptr;
    QWidget* otpBox = nullptr;
    kit::Label* otpMessage = nullptr;
    QLineEdit* code = nullptr;
    QPushButton* verifyButton = nullptr;
    QPushButton* resendButton = nullptr;
    QPushButton* editButton = nullptr;
    QPushButton* byEmailButton = nullptr;
    QLabel* kindIcon = nullptr;
    kit::Label* kindLine = nullptr;
    QPushButton* changeKind = nullptr;
    TipLabel* storeNameLabel = nullptr;
    QWidget* storeNameLabelHolder = nullptr;
    QLineEdit* storeName = nullptr;
    QLabel* storeNameError = nullptr;
    QWidget* linkSummary = nullptr;
    kit::Label* linkSummaryText = nullptr;
    QPushButton* chooseAddress = nullptr;
    QWidget* addressBox = nullptr;
    QWidget* addressLabelHolder = nullptr;
    QLineEdit* address = nullptr;
    QLabel* addressError = nullptr;
    QLabel* addressPreview = nullptr;
    QWidget* storeTypeBox = nullptr;
    std::vector<TypeCard*> typeCards;
    std::vector<ChoiceChip*> chips;
    QLineEdit* heardNote = nullptr;
    QCheckBox* termsBox = nullptr;
    QLabel* termsText = nullptr;
    QPushButton* backButton = nullptr;
    kit::BusyButton* submitButton = nullptr;
    std::vector<QPushButton*> loginLinks;

    bool isPos() const { return accountKind == QStringLiteral("pos"); }
    bool verified() const { return !phoneToken.isEmpty() || !emailToken.isEmpty(); }
    std::optional<QString> heardNoteHint() const {
        for (const HeardSource& s : kHeardSources)
            if (heardFrom == u(s.key) && s.noteHint) return u(s.noteHint);
        return std::nullopt;
    }
    QString fullPhone() const {
        QString digits = digitsOf(phoneNational);
        if (digits.isEmpty()) return {};
        if (digits.startsWith(QLatin1Char('0'))) digits.remove(0, 1);
        return phoneDial + digits;
    }

    void build();
    QWidget* buildChooser();
    QWidget* buildOwnerStep();
    QWidget* buildStoreStep();
    void refresh();
    void pickKind(const QString& kind);
    void onPhoneReported();
    void onEmailEdited();
    bool validateOwner();
    bool validateStore();
    void closeScreen();

    static QCoro::Task<> goNext(QPointer<RegisterScreen> self);
    static QCoro::Task<> sendCode(QPointer<RegisterScreen> self, QString channel, QPointer<QAbstractButton> button);
    static QCoro::Task<> checkCode(QPointer<RegisterScreen> self);
    static QCoro::Task<> submit(QPointer<RegisterScreen> self);
    static QCoro::Task<> openLegal(QPointer<RegisterScreen> self, QString path);
};

RegisterScreen::RegisterScreen(QWidget* parent) : kit::Page(QString(), Body::Scroll, parent), d(std::make_unique<Impl>()) {
    d->q = this;
    setObjectName(QStringLiteral("registerScreen"));
    d->build();
    d->refresh();
}

RegisterScreen::~RegisterScreen() = default;

QString RegisterScreen::fullPhone() const { return d->fullPhone(); }

void RegisterScreen::Impl::build() {
    q->setBodyFill(AppTheme::surface);
    q->setPageWidth(auth_style::registerWidth);
    q->setCentredVertically(true);
    countdown = new ResendCountdown(q);
    QObject::connect(countdown, &ResendCountdown::changed, q, [this] { refresh(); });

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
    col->addWidget(form);

    for (QPushButton* l : loginLinks) QObject::connect(l, &QPushButton::clicked, q, [this] { closeScreen(); });
}

void RegisterScreen::Impl::closeScreen() {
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

QWidget* RegisterScreen::Impl::buildOwnerStep() {
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("ownerStep"));
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(space::xs + space::xxs);
    col->addWidget(new GoogleSignInButton);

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
    // The field lives as long as the screen, so it shows the stored country and number
    // whenever this step comes back, and reports a country change at once.
    phone = new CountryPhoneField([this](const QString&) { onPhoneReported(); }, options);
    col->addWidget(phone);

    col->addWidget(fieldLabel(QStringLiteral("كلمة المرور"),
                              QStringLiteral("8 أحرف على الأقل. ستستخدمها لدخول التطبيق ولوحة التحكم على الويب.")));
    password = kit::ltrField(QStringLiteral("ownerPasswordField"), QStringLiteral("••••••••"), QStringLiteral("lock_closed"));
    kit::addPasswordToggle(password);
    col->addWidget(password);
    passwordError = kit::errorLine(QStringLiteral("ownerPasswordError"));
    col->addWidget(passwordError);

    nextButton = new QPushButton(QStringLiteral("التالي"));
    nextButton->setObjectName(QStringLiteral("nextButton"));
    nextButton->setProperty("kind", "filled");
    nextButton->setMinimumHeight(AppTheme::size::buttonHeight);
    col->addWidget(nextButton);
    waHint = fieldHint(QStringLiteral("تأكّد أن الرقم هو رقم واتساب الخاص بك، أو اكتب بريدك أعلاه ونرسل لك الرمز عليه."));
    waHint->setObjectName(QStringLiteral("whatsappFailedHint"));
    col->addWidget(waHint);

    // The code box.
    auto* box = new CardFrame;
    box->setObjectName(QStringLiteral("otpBox"));
    box->setFill(kIndigoTint);
    box->setBorderless();
    box->setRadius(auth_style::typeCardRadius);
    otpBox = box;
    auto* boxCol = new QVBoxLayout(box);
    boxCol->setContentsMargins(space::gutter, space::md, space::gutter, space::md);
    boxCol->setSpacing(space::sm);
    otpMessage = kit::paragraph(QString(), TextRole::Meta, Tone::Muted);
    otpMessage->setObjectName(QStringLiteral("otpMessage"));
    boxCol->addWidget(otpMessage);
    code = kit::ltrField(QStringLiteral("otpCode"), QStringLiteral("——————"));
    code->setAlignment(Qt::AlignCenter);
    code->setMaxLength(6);
    code->setInputMethodHints(Qt::ImhDigitsOnly);
    code->setFont(auth_style::otpFont());
    code->setMinimumHeight(auth_style::codeFieldHeight - 4);
    boxCol->addWidget(code);
    auto* actions = new QHBoxLayout;
    verifyButton = new QPushButton(QStringLiteral("تأكيد"));
    verifyButton->setObjectName(QStringLiteral("otpVerify"));
    verifyButton->setProperty("kind", "filled");
    resendButton = new QPushButton;
    resendButton->setObjectName(QStringLiteral("otpResend"));
    actions->addWidget(verifyButton, 1);
    actions->addWidget(resendButton);
    boxCol->addLayout(actions);
    auto* lower = new QHBoxLayout;
    editButton = kit::link(QString(), QStringLiteral("otpEdit"));
    byEmailButton = kit::link(QStringLiteral("لم يصلني — أرسله على البريد"), QStringLiteral("otpByEmail"));
    lower->addWidget(editButton);
    lower->addStretch();
    lower->addWidget(byEmailButton);
    boxCol->addLayout(lower);
    col->addWidget(box);

    QPointer<RegisterScreen> self(q);
    QObject::connect(nextButton, &QPushButton::clicked, q, [self] { async::spawn(goNext(self)); });
    QObject::connect(verifyButton, &QPushButton::clicked, q, [self] { async::spawn(checkCode(self)); });
    QObject::connect(resendButton, &QPushButton::clicked, q, [this, self] {
        QPointer<QAbstractButton> button(resendButton);
        async::spawn(sendCode(self, channel, button));
    });
    QObject::connect(byEmailButton, &QPushButton::clicked, q, [this, self] {
        const QString byEmail = QStringLiteral("email");
        QPointer<QAbstractButton> button(byEmailButton);
        async::spawn(sendCode(self, byEmail, button));
    });
    QObject::connect(editButton, &QPushButton::clicked, q, [this] {
        codeSent = false;
        code->clear();
        refresh();
    });
    QObject::connect(email, &QLineEdit::textChanged, q, [this] { onEmailEdited(); });
    return w;
}

QWidget* RegisterScreen::Impl::buildStoreStep() {
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("storeStep"));
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(space::xs + space::xxs);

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
    changeKind = kit::link(QStringLiteral("غيّر"), QStringLiteral("changeKind"));
    sumRow->addWidget(kindIcon);
    sumRow->addWidget(kindLine, 1);
    sumRow->addWidget(changeKind);
    col->addWidget(summary);

    storeNameLabelHolder = new QWidget;
    auto* holderCol = new QVBoxLayout(storeNameLabelHolder);
    holderCol->setContentsMargins(0, 0, 0, 0);
    col->addWidget(storeNameLabelHolder);
    storeName = plainField(QStringLiteral("storeNameField"), QString(), QStringLiteral("building_shop"));
    col->addWidget(storeName);
    storeNameError = kit::errorLine(QStringLiteral("storeNameError"));
    col->addWidget(storeNameError);

    linkSummary = new QWidget;
    linkSummary->setObjectName(QStringLiteral("linkSummary"));
    auto* linkRow = new QHBoxLayout(linkSummary);
    linkRow->setContentsMargins(0, 0, 0, 0);
    linkSummaryText = kit::paragraph(QString(), TextRole::Meta, Tone::Muted);
    kit::TintedLinkOptions underlined;
    underlined.underline = true;
    chooseAddress = kit::tintedLink(QStringLiteral("أختاره بنفسي"), QStringLiteral("chooseAddress"), underlined);
    linkRow->addWidget(linkSummaryText, 1);
    linkRow->addWidget(chooseAddress);
    col->addWidget(linkSummary);

    addressBox = new QWidget;
    addressBox->setObjectName(QStringLiteral("addressEditor"));
    auto* addrCol = new QVBoxLayout(addressBox);
    addrCol->setContentsMargins(0, 0, 0, 0);
    addressLabelHolder = new QWidget;
    auto* alCol = new QVBoxLayout(addressLabelHolder);
    alCol->setContentsMargins(0, 0, 0, 0);
    addrCol->addWidget(addressLabelHolder);
    auto* addrLine = new QWidget;
    addrLine->setLayoutDirection(Qt::LeftToRight);
    auto* addrRow = new QHBoxLayout(addrLine);
    addrRow->setContentsMargins(0, 0, 0, 0);
    address = kit::ltrField(QStringLiteral("addressField"), QStringLiteral("kavrel"), QStringLiteral("globe"));
    address->setInputMethodHints(Qt::ImhUrlCharactersOnly);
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
    col->addWidget(addressBox);

    storeTypeBox = new QWidget;
    auto* typeCol = new QVBoxLayout(storeTypeBox);
    typeCol->setContentsMargins(0, 0, 0, 0);
    typeCol->addWidget(fieldLabel(QStringLiteral("نوع المتجر"),
                                  QStringLiteral("اختر ما يناسب نشاطك — يحدّد كيف يشتري زبائنك (يمكن تغييره لاحقاً بمساعدتنا).")));
    for (const Choice& c : kStoreTypes) {
        auto* card = new TypeCard(c, QStringLiteral("storeType_") + u(c.key));
        typeCards.push_back(card);
        const QString key = u(c.key);
        QObject::connect(card, &kit::TapCard::tapped, q, [this, key] {
            storeType = key;
            refresh();
        });
        typeCol->addWidget(wrapPress(card));
    }
    col->addWidget(storeTypeBox);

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
        chips.push_back(chip);
        grid->addWidget(chip, i / 3, i % 3);
        ++i;
    }
    col->addWidget(chipBox);
    heardNote = plainField(QStringLiteral("heardNoteField"), QString(), QString());
    heardNote->setMaxLength(120);
    col->addWidget(heardNote);

    auto* termsRow = new QHBoxLayout;
    termsBox = new QCheckBox;
    termsBox->setObjectName(QStringLiteral("termsBox"));
    termsText = kit::paragraph(QString(), TextRole::Caption, Tone::Muted);
    termsText->setObjectName(QStringLiteral("termsText"));
    termsText->setTextFormat(Qt::RichText);
    const QString linkStyle = QStringLiteral("style=\"color:%1; font-weight:700; text-decoration:underline;\"").arg(AppTheme::css(AppTheme::primary));
    termsText->setText(QStringLiteral("<span style=\"color:%1\">قرأت ووافقت على <a href=\"/terms\" %2>شروط الاستخدام</a> و"
                                      "<a href=\"/privacy\" %2>سياسة الخصوصية</a>، وأتعهّد بألّا أستخدم المنصة بأي نشاط مخالف للقانون.</span>")
                           .arg(AppTheme::css(AppTheme::muted), linkStyle));
    termsText->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    termsText->setCursor(Qt::PointingHandCursor);
    termsRow->addWidget(termsBox, 0, Qt::AlignTop);
    termsRow->addWidget(termsText, 1);
    col->addLayout(termsRow);

    auto* buttons = new QHBoxLayout;
    backButton = new QPushButton(QStringLiteral("رجوع"));
    backButton->setObjectName(QStringLiteral("backToOwner"));
    backButton->setMinimumHeight(AppTheme::size::buttonHeight);
    submitButton = new kit::BusyButton(QString(), QStringLiteral("submitButton"));
    buttons->addWidget(backButton);
    buttons->addWidget(submitButton, 1);
    col->addLayout(buttons);

    QPointer<RegisterScreen> self(q);
    QObject::connect(changeKind, &QPushButton::clicked, q, [this] {
        kindChosen = false;
        refresh();
    });
    QObject::connect(chooseAddress, &QPushButton::clicked, q, [this] {
        addressEditor = true;
        refresh();
    });
    QObject::connect(address, &QLineEdit::textChanged, q, [this] { refresh(); });
    QObject::connect(termsBox, &QCheckBox::toggled, q, [this](bool on) { terms = on; });
    QObject::connect(termsText, &QLabel::linkActivated, q, [this, self](const QString& path) {
        legalLinkHit = true;
        async::spawn(openLegal(self, path));
    });
    // A tap on the sentence outside its links flips the box.
    termsText->installEventFilter(q);
    QObject::connect(backButton, &QPushButton::clicked, q, [this] {
        step = 0;
        refresh();
    });
    QObject::connect(submitButton, &QPushButton::clicked, q, [self] { async::spawn(submit(self)); });
    return w;
}

void RegisterScreen::Impl::pickKind(const QString& kind) {
    chosenKind = kind;
    accountKind = kind == QStringLiteral("pos") ? QStringLiteral("pos") : QStringLiteral("store");
    kindChosen = true;
    refresh();
}

void RegisterScreen::Impl::onPhoneReported() {
    const QString national = phone->national();
    const QString dial = phone->dial();
    if (national == phoneNational && dial == phoneDial) return;
    const bool changed = digitsOf(national) != digitsOf(phoneNational) || dial != phoneDial;
    phoneNational = national;
    phoneDial = dial;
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

bool RegisterScreen::Impl::validateOwner() {
    std::optional<QString> nameErr, emailErr, pwErr;
    if (ownerName->text().trimmed().isEmpty()) nameErr = QStringLiteral("أدخل اسمك");
    const QString mail = email->text().trimmed();
    if (!mail.isEmpty() && !mail.contains(QLatin1Char('@'))) emailErr = QStringLiteral("بريد غير صالح");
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
    if (addressEditor) {
        static const QRegularExpression pattern(QStringLiteral("^[a-z0-9][a-z0-9\\-]{1,61}[a-z0-9]$"));
        const QString word = address->text().trimmed().toLower();
        if (!word.isEmpty() && !pattern.match(word).hasMatch())
            addrErr = QStringLiteral("حروف إنجليزية صغيرة وأرقام وشرطات فقط (3 أحرف فأكثر)");
    }
    kit::setError(storeNameError, nameErr);
    kit::setError(addressError, addrErr);
    return !nameErr && !addrErr;
}

void RegisterScreen::Impl::refresh() {
    q->setTitle(!kindChosen ? QStringLiteral("حساب جديد")
                   : isPos()   ? QStringLiteral("حساب نقطة بيع جديد")
                               : QStringLiteral("إنشاء متجر جديد"));
    chooser->setVisible(!kindChosen);
    form->setVisible(kindChosen);
    for (size_t i = 0; i < kindCards.size(); ++i) kindCards[i]->setSelected(chosenKind == u(kKinds[i].key));
    indicator->setStep(step);
    ownerStep->setVisible(step == 0);
    storeStep->setVisible(step == 1);
    for (QPushButton* l : loginLinks) l->setEnabled(!submitting);

    // Owner step: the verification area.
    const bool showNext = !codeSent || verified();
    const QString mail = email->text().trimmed();
    nextButton->setVisible(showNext);
    nextButton->setText(sending ? QStringLiteral("نرسل الرمز…")
                        : (waFailed && !verified() && !mail.isEmpty()) ? QStringLiteral("أرسل لي الرمز على البريد")
                                                                       : QStringLiteral("التالي"));
    nextButton->setEnabled(!submitting && !sending);
    waHint->setVisible(showNext && waFailed && !verified() && mail.isEmpty());
    otpBox->setVisible(!showNext);
    const bool byWhatsapp = channel == QStringLiteral("whatsapp");
    if (!showNext) {
        const QString destination = byWhatsapp ? fullPhone() : mail;
        otpMessage->setText(byWhatsapp ? QStringLiteral("أرسلنا رمزًا من 6 أرقام عبر واتساب إلى الرقم \u200E\u202A") + destination +
                                             QStringLiteral("\u202C\u200E — افتح واتساب واكتبه هنا.")
                                       : QStringLiteral("أرسلنا رمزًا من 6 أرقام إلى \u202A") + destination +
                                             QStringLiteral("\u202C — افتح بريدك واكتبه هنا. (تحقّق من مجلّد الرسائل غير المرغوبة إذا لم يصل.)"));
    }
    const int left = countdown->secondsLeft();
    verifyButton->setText(sending ? QStringLiteral("لحظة…") : QStringLiteral("تأكيد"));
    verifyButton->setEnabled(!sending);
    resendButton->setText(left < 1 ? QStringLiteral("إعادة الإرسال") : QStringLiteral("إعادة (") + QString::number(left) + QStringLiteral(")"));
    resendButton->setEnabled(!sending && left <= 0);
    editButton->setText(byWhatsapp ? QStringLiteral("تعديل الرقم") : QStringLiteral("تعديل البريد الإلكتروني"));
    byEmailButton->setVisible(byWhatsapp && !mail.isEmpty());
    byEmailButton->setEnabled(!sending);

    // Store step.
    const bool pos = isPos();
    const QString kind = chosenKind.isEmpty() ? QStringLiteral("store") : chosenKind;
    kindIcon->setPixmap(app_icon::pixmap(kind == QStringLiteral("pos")    ? QStringLiteral("barcode_scanner")
                                         : kind == QStringLiteral("both") ? QStringLiteral("arrow_sync")
                                                                          : QStringLiteral("globe"),
                                         AppTheme::size::icon - 1, AppTheme::primary, 2.0));
    kindLine->setText(kind == QStringLiteral("pos")    ? QStringLiteral("تبيع في محلّك — حساب نقطة بيع")
                      : kind == QStringLiteral("both") ? QStringLiteral("تبيع عبر الإنترنت وفي المحل")
                                                       : QStringLiteral("تبيع عبر الإنترنت — متجر إلكتروني"));
    changeKind->setEnabled(!submitting);

    // Labels follow the account kind; they are rebuilt when it changes.
    const QString nameLabel = pos ? QStringLiteral("اسم المحل") : QStringLiteral("اسم المتجر");
    if (storeNameLabelHolder->property("label").toString() != nameLabel) {
        storeNameLabelHolder->setProperty("label", nameLabel);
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
    storeName->setPlaceholderText(pos ? QStringLiteral("محل الأناقة") : QStringLiteral("متجر الأناقة"));
    linkSummary->setVisible(!addressEditor);
    linkSummaryText->setText(pos ? QStringLiteral("نجهّز معرّف حسابك تلقائيًا من اسم المحل.")
                                 : QStringLiteral("نجهّز رابط متجرك تلقائيًا من اسمه."));
    chooseAddress->setEnabled(!submitting);
    addressBox->setVisible(addressEditor);
    const QString word = address->text().trimmed().toLower();
    addressPreview->setVisible(!pos && !word.isEmpty());
    addressPreview->setText(QStringLiteral("\u202A") + word + QStringLiteral(".") + ApiClient::serviceDomain() + QStringLiteral("\u202C"));
    storeTypeBox->setVisible(!pos);
    for (size_t i = 0; i < typeCards.size(); ++i) typeCards[i]->setSelected(storeType == u(kStoreTypes[i].key));
    for (size_t i = 0; i < chips.size(); ++i) {
        chips[i]->setChecked(heardFrom == u(kHeardSources[i].key));
        chips[i]->setEnabled(!submitting);
    }
    const auto hint = heardNoteHint();
    heardNote->setVisible(hint.has_value());
    heardNote->setPlaceholderText(hint.value_or(QString()));
    {
        const QSignalBlocker block(termsBox);
        termsBox->setChecked(terms);
    }
    termsBox->setEnabled(!submitting);
    backButton->setEnabled(!submitting);
    submitButton->setLabel(pos ? QStringLiteral("إنشاء الحساب") : QStringLiteral("إنشاء المتجر"));
    submitButton->setBusy(submitting);
    submitButton->setEnabled(!submitting);
}

bool RegisterScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == d->termsText && event->type() == QEvent::MouseButtonRelease && !d->submitting) {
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
    return kit::Page::eventFilter(watched, event);
}

// ------------------------------------------------------------------ actions

QCoro::Task<> RegisterScreen::Impl::goNext(QPointer<RegisterScreen> self) {
    if (!self) co_return;
    Impl& d = *self->d;
    if (d.submitting || d.sending) co_return;
    if (!d.validateOwner()) co_return;
    const QString digits = digitsOf(d.phoneNational);
    if (digits.isEmpty()) {
        common::showAppSnack(self, QStringLiteral("رقم الجوال مطلوب — نتواصل معك عليه."), true);
        co_return;
    }
    if (const auto error = phone_length::phoneLengthError(d.phoneDial, digits)) {
        common::showAppSnack(self, *error, true);
        co_return;
    }
    if (QWidget* focused = self->focusWidget()) focused->clearFocus();
    if (d.verified()) {
        d.step = 1;
        d.refresh();
        co_return;
    }
    const bool viaEmail = d.waFailed && !d.email->text().trimmed().isEmpty();
    const QString channel = viaEmail ? QStringLiteral("email") : QStringLiteral("whatsapp");
    QPointer<QAbstractButton> button(d.nextButton);
    auto sending = sendCode(self, channel, button);
    co_await std::move(sending);
}

QCoro::Task<> RegisterScreen::Impl::sendCode(QPointer<RegisterScreen> self, QString channel,
                                             QPointer<QAbstractButton> button) {
    if (!self) co_return;
    Impl* d = self->d.get();
    if (d->sending) co_return;
    const QString used = channel.isEmpty() ? d->channel : channel;
    d->sending = true;
    d->refresh();
    const bool whatsapp = used == QStringLiteral("whatsapp");
    const QString destination = whatsapp ? d->fullPhone() : d->email->text();
    // A cooldown is no failure to show as one: a code received earlier can still be typed.
    auto wait = std::make_shared<std::optional<OtpCooldownException>>();
    auto refusedByServer = std::make_shared<bool>(false);
    kit::SubmitWork work = [whatsapp, destination, wait, refusedByServer]() -> QCoro::Task<> {
        auto call = whatsapp ? AuthService::sendWhatsappCode(destination) : AuthService::sendEmailCode(destination);
        auto sending = async::attempt(std::move(call));
        const auto sent = co_await std::move(sending);
        if (sent) co_return;
        *wait = sent.failure().as<OtpCooldownException>();
        if (*wait) co_return;
        *refusedByServer = sent.failure().fromServer;
        std::rethrow_exception(sent.failure().error);
    };
    auto submitting = kit::runSubmit(button, std::move(work));
    const bool sent = co_await std::move(submitting);
    if (!self) co_return;
    d = self->d.get();
    d->sending = false;
    if (*wait) {
        d->channel = used;
        d->codeSent = true;
        d->countdown->start((*wait)->retryAfter);
        d->refresh();
        common::showAppSnack(self, (*wait)->message, true);
    } else if (sent) {
        d->channel = used;
        d->code->clear();
        d->codeSent = true;
        d->countdown->start(60);
        d->refresh();
        QTimer::singleShot(0, d->code, [c = d->code] { c->setFocus(); });
        common::showAppSnack(self, whatsapp ? QStringLiteral("أرسلنا لك رمز التحقق على واتساب.")
                                            : QStringLiteral("أرسلنا لك رمز التحقق على بريدك."));
    } else {
        // WhatsApp refused the number: the e-mail becomes the way to get a code.
        if (*refusedByServer && whatsapp) {
            d->waFailed = true;
            d->codeSent = false;
        }
        d->refresh();
    }
}

QCoro::Task<> RegisterScreen::Impl::checkCode(QPointer<RegisterScreen> self) {
    if (!self) co_return;
    Impl* d = self->d.get();
    if (d->sending) co_return;
    d->sending = true;
    d->refresh();
    const bool whatsapp = d->channel == QStringLiteral("whatsapp");
    const QString destination = whatsapp ? d->fullPhone() : d->email->text();
    const QString typed = d->code->text();
    auto token = std::make_shared<QString>();
    kit::SubmitWork work = [whatsapp, destination, typed, token]() -> QCoro::Task<> {
        auto call = whatsapp ? AuthService::verifyWhatsappCode(destination, typed)
                             : AuthService::verifyEmailCode(destination, typed);
        *token = co_await std::move(call);
    };
    QPointer<QAbstractButton> button(d->verifyButton);
    auto checking = kit::runSubmit(button, std::move(work));
    const bool verified = co_await std::move(checking);
    if (!self) co_return;
    d = self->d.get();
    d->sending = false;
    if (verified) {
        if (whatsapp) {
            d->phoneToken = *token;
        } else {
            d->emailToken = *token;
            d->emailTokenFor = destination.trimmed();
        }
        d->codeSent = false;
        d->step = 1;
        if (QWidget* focused = self->focusWidget()) focused->clearFocus();
    }
    d->refresh();
}

QCoro::Task<> RegisterScreen::Impl::submit(QPointer<RegisterScreen> self) {
    if (!self) co_return;
    Impl* d = self->d.get();
    if (d->submitting) co_return;
    if (!d->validateStore()) co_return;
    const QString digits = digitsOf(d->phoneNational);
    const QString full = d->fullPhone();
    auto refuse = [&](const QString& message) { common::showAppSnack(self, message, true); };
    if (digits.isEmpty()) {
        refuse(QStringLiteral("رقم الجوال مطلوب — نتواصل معك عليه."));
        co_return;
    }
    if (const auto error = phone_length::phoneLengthError(d->phoneDial, digits)) {
        refuse(*error);
        co_return;
    }
    if (d->heardFrom.isEmpty()) {
        refuse(QStringLiteral("أخبرنا من أين سمعت عنّا — ضغطة واحدة تفيدنا كثيرًا."));
        co_return;
    }
    if (!d->terms) {
        refuse(QStringLiteral("يجب أن توافق على شروط الاستخدام وسياسة الخصوصية لإنشاء المتجر."));
        co_return;
    }

    RegistrationFields f;
    f.acceptTerms = true;
    f.accountKind = d->accountKind;
    f.emailVerificationToken = d->emailToken;
    f.phoneVerificationToken = d->phoneToken;
    f.heardFrom = d->heardFrom;
    f.heardFromNote = d->heardNoteHint() ? d->heardNote->text() : QString();
    f.email = d->email->text().trimmed();
    f.ownerName = d->ownerName->text();
    f.password = d->password->text();
    f.storeName = d->storeName->text();
    f.phone = full;
    f.storeType = d->isPos() ? QStringLiteral("retail") : d->storeType;
    f.subdomain = d->address->text();
    const bool pos = d->isPos();

    d->submitting = true;
    d->refresh();
    kit::SubmitWork work = [f]() -> QCoro::Task<> {
        auto call = AuthService::registerStore(f);
        co_await std::move(call);
    };
    QPointer<QAbstractButton> button(d->submitButton);
    auto creating = kit::runSubmit(button, std::move(work));
    const bool created = co_await std::move(creating);
    if (!self) co_return;  // the session is stored; the screen that asked is gone
    if (!created) {
        self->d->submitting = false;
        self->d->refresh();
        co_return;
    }

    // Signed up: the shell alone on the stack, and for online stores the assistant over it.
    Navigator* nav = Navigator::of(self);
    if (!nav) co_return;
    QPointer<QWidget> shell(screens::open(routes::Shell{}));
    async::spawn(nav->pushAndRemoveAll(shell));
    if (self) {
        self->d->submitting = false;
        self->d->refresh();
    }
    if (!pos && shell) co_await setup_assistant::openSetupAssistant(shell);
}

QCoro::Task<> RegisterScreen::Impl::openLegal(QPointer<RegisterScreen> self, QString path) {
    const QString url = QStringLiteral("https://") + ApiClient::serviceDomain() + path;
    auto launch = platform_env::launchExternalSafe(url);
    auto launching = async::attempt(std::move(launch));
    const auto opened = co_await std::move(launching);
    if (!(opened && *opened) && self) common::showAppSnack(self, QStringLiteral("تعذّر فتح الرابط."), true);
}
