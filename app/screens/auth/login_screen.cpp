#include "screens/auth/login_screen.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <optional>

#include "core/api_client.h"
#include "core/api_exception.h"
#include "ui/app_sheet.h"
#include "core/async.h"
#include "ui/navigator.h"
#include "ui/notifications.h"
#include "core/saved_login.h"
#include "ui/snack.h"
#include "ui/theme.h"
#include "screens/auth/auth_ui.h"
#include "screens/auth/forgot_password_screen.h"
#include "screens/auth/register_screen.h"
#include "services/auth_service.h"
#include "widgets/app_icon.h"
#include "widgets/google_sign_in_button.h"

namespace {

const QColor kIndigoTint = QColor::fromRgba(0xFFEEF0FF);

// One row of the store list: a building icon, the name and the store's address.
QPushButton* storeRow(const StoreOption& store, int index) {
    auto* row = new QPushButton;
    row->setObjectName(QStringLiteral("storeOption_%1").arg(index));
    row->setProperty("kind", "text");
    row->setCursor(Qt::PointingHandCursor);
    row->setMinimumHeight(60);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(12, 6, 12, 6);
    auto* icon = new QLabel;
    icon->setPixmap(app_icon::pixmap(QStringLiteral("building_shop"), 22, AppTheme::primary, 2.0));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* name = auth_ui::text(store.name, 14, 700, AppTheme::ink, Qt::AlignLeading | Qt::AlignVCenter, false);
    auto* address = auth_ui::text(store.subdomain + QLatin1Char('.') + ApiClient::serviceDomain(), 12, 400,
                                  AppTheme::muted, Qt::AlignLeading | Qt::AlignVCenter, false);
    address->setLayoutDirection(Qt::LeftToRight);
    address->setText(QStringLiteral("\u202A") + address->text() + QStringLiteral("\u202C"));
    texts->addWidget(name);
    texts->addWidget(address);
    line->addWidget(icon);
    line->addLayout(texts, 1);
    for (QWidget* w : {static_cast<QWidget*>(icon), static_cast<QWidget*>(name), static_cast<QWidget*>(address)})
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
    return row;
}

}  // namespace

struct LoginScreen::Impl {
    LoginScreen* q;
    QLineEdit* identifier = nullptr;
    QLineEdit* password = nullptr;
    QLabel* identifierError = nullptr;
    QLabel* passwordError = nullptr;
    QCheckBox* rememberBox = nullptr;
    QPushButton* forgotLink = nullptr;
    QPushButton* registerLink = nullptr;
    BusyButton* signIn = nullptr;
    TapCard* savedCard = nullptr;
    QLabel* savedIdentifier = nullptr;
    QPushButton* useSaved = nullptr;
    QPushButton* forgetSaved = nullptr;

    bool busy = false;
    std::optional<SavedLogin> saved;

    void build();
    void setBusy(bool on);
    void showSaved();
    bool validate();

    static QCoro::Task<> loadSaved(QPointer<LoginScreen> self);
    static QCoro::Task<> submit(QPointer<LoginScreen> self);
    static QCoro::Task<std::optional<StoreOption>> pickStore(QPointer<LoginScreen> self, std::vector<StoreOption> stores);
    static QCoro::Task<> rememberIfAsked(bool remember, bool hadSaved, QString identifier, QString password);
    static void goNext(QPointer<LoginScreen> self);
    static QCoro::Task<> forgetSavedLogin(QPointer<LoginScreen> self);
    static QCoro::Task<> forgot(QPointer<LoginScreen> self);
};

LoginScreen::LoginScreen(QWidget* parent) : QWidget(parent), d(std::make_unique<Impl>()) {
    d->q = this;
    setObjectName(QStringLiteral("loginScreen"));
    d->build();
    async::spawn(Impl::loadSaved(QPointer<LoginScreen>(this)));
}

LoginScreen::~LoginScreen() = default;

void LoginScreen::Impl::build() {
    q->setAutoFillBackground(true);
    QPalette pal = q->palette();
    pal.setColor(QPalette::Window, Qt::white);
    q->setPalette(pal);

    auto* card = new CardFrame;
    card->setObjectName(QStringLiteral("loginCard"));
    card->setCardShadow(true);
    card->setRadius(16);
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(28, 28, 28, 24);
    col->setSpacing(8);

    auto* logoRow = new QHBoxLayout;
    logoRow->addStretch();
    logoRow->addWidget(auth_ui::logo(96));
    logoRow->addStretch();
    col->addLayout(logoRow);
    col->addWidget(auth_ui::text(QStringLiteral("كافريل"), 24, 800, AppTheme::ink, Qt::AlignCenter));
    col->addWidget(auth_ui::text(QStringLiteral("نقطة البيع — تسجيل الدخول"), 13, 400, AppTheme::muted, Qt::AlignCenter));
    col->addSpacing(10);

    // The remembered sign-in.
    savedCard = new TapCard;
    savedCard->setObjectName(QStringLiteral("savedLoginCard"));
    savedCard->setFill(kIndigoTint);
    savedCard->setBorderless();
    savedCard->setRadius(12);
    auto* savedRow = new QHBoxLayout(savedCard);
    savedRow->setContentsMargins(12, 8, 8, 8);
    auto* person = new QLabel;
    person->setPixmap(app_icon::pixmap(QStringLiteral("person"), 22, AppTheme::primary, 2.0));
    auto* savedTexts = new QVBoxLayout;
    savedTexts->setSpacing(0);
    savedTexts->addWidget(auth_ui::text(QStringLiteral("بيانات محفوظة على هذا الجهاز"), 11.5, 400, AppTheme::muted));
    savedIdentifier = auth_ui::text(QString(), 14, 700, AppTheme::ink, Qt::AlignLeft | Qt::AlignVCenter, false);
    savedIdentifier->setObjectName(QStringLiteral("savedIdentifier"));
    savedIdentifier->setLayoutDirection(Qt::LeftToRight);
    savedIdentifier->setMinimumWidth(40);
    savedIdentifier->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    savedTexts->addWidget(savedIdentifier);
    useSaved = auth_ui::link(QStringLiteral("استخدمها"), QStringLiteral("useSavedLogin"));
    forgetSaved = new QPushButton;
    forgetSaved->setObjectName(QStringLiteral("forgetSavedLogin"));
    forgetSaved->setProperty("kind", "text");
    forgetSaved->setToolTip(QStringLiteral("انسَها"));
    forgetSaved->setIcon(app_icon::icon(QStringLiteral("dismiss"), AppTheme::muted, 18));
    forgetSaved->setFixedSize(36, 36);
    savedRow->addWidget(person);
    savedRow->addLayout(savedTexts, 1);
    savedRow->addWidget(useSaved);
    savedRow->addWidget(forgetSaved);
    savedCard->hide();
    col->addWidget(savedCard);

    col->addWidget(auth_ui::text(QStringLiteral("البريد الإلكتروني أو رقم الجوال"), 13, 600, AppTheme::ink));
    identifier = auth_ui::ltrField(QStringLiteral("identifierField"), QStringLiteral("name@example.com  ·  09XXXXXXXX"),
                                   QStringLiteral("mail"));
    identifier->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    col->addWidget(identifier);
    identifierError = auth_ui::errorLine(QStringLiteral("identifierError"));
    col->addWidget(identifierError);

    col->addWidget(auth_ui::text(QStringLiteral("كلمة المرور"), 13, 600, AppTheme::ink));
    password = auth_ui::ltrField(QStringLiteral("passwordField"), QStringLiteral("••••••••"), QStringLiteral("lock_closed"));
    auth_ui::addPasswordToggle(password);
    col->addWidget(password);
    passwordError = auth_ui::errorLine(QStringLiteral("passwordError"));
    col->addWidget(passwordError);

    auto* optionsRow = new QHBoxLayout;
    rememberBox = new QCheckBox(QStringLiteral("احفظ بيانات الدخول على هذا الجهاز"));
    rememberBox->setObjectName(QStringLiteral("rememberBox"));
    forgotLink = auth_ui::link(QStringLiteral("نسيت كلمة السر؟"), QStringLiteral("forgotLink"));
    optionsRow->addWidget(rememberBox);
    optionsRow->addStretch();
    optionsRow->addWidget(forgotLink);
    col->addLayout(optionsRow);

    signIn = new BusyButton(QStringLiteral("تسجيل الدخول"), QStringLiteral("signInButton"));
    col->addWidget(signIn);
    col->addWidget(new GoogleSignInButton);
    col->addWidget(auth_ui::text(QStringLiteral("استخدم نفس حساب لوحة التحكم"), 12, 400, AppTheme::muted, Qt::AlignCenter));

    auto* registerRow = new QHBoxLayout;
    registerRow->addStretch();
    registerRow->addWidget(auth_ui::text(QStringLiteral("ليس لديك متجر؟"), 13, 400, AppTheme::muted,
                                         Qt::AlignCenter, false));
    registerLink = auth_ui::link(QStringLiteral("أنشئ متجراً مجاناً"), QStringLiteral("registerLink"));
    registerRow->addWidget(registerLink);
    registerRow->addStretch();
    col->addLayout(registerRow);

    auto* page = new QVBoxLayout(q);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(auth_ui::centredScroll(card));

    QPointer<LoginScreen> self(q);
    QObject::connect(signIn, &QPushButton::clicked, q, [self] { async::spawn(submit(self)); });
    QObject::connect(password, &QLineEdit::returnPressed, q, [this, self] {
        if (!busy) async::spawn(submit(self));
    });
    QObject::connect(savedCard, &TapCard::tapped, q, [this, self] {
        if (!busy && saved) {
            identifier->setText(saved->identifier);
            password->setText(saved->password);
            async::spawn(submit(self));
        }
    });
    QObject::connect(useSaved, &QPushButton::clicked, savedCard, &TapCard::tapped);
    QObject::connect(forgetSaved, &QPushButton::clicked, q, [self] { async::spawn(forgetSavedLogin(self)); });
    QObject::connect(forgotLink, &QPushButton::clicked, q, [self] { async::spawn(forgot(self)); });
    QObject::connect(registerLink, &QPushButton::clicked, q, [self] {
        if (!self) return;
        if (Navigator* nav = Navigator::of(self)) async::spawn(nav->push(new RegisterScreen));
    });
}

void LoginScreen::Impl::setBusy(bool on) {
    busy = on;
    signIn->setBusy(on);
    signIn->setEnabled(!on);
    rememberBox->setEnabled(!on);
    forgotLink->setEnabled(!on);
    registerLink->setEnabled(!on);
    savedCard->setEnabled(!on);
    useSaved->setEnabled(!on);
    forgetSaved->setEnabled(!on);
}

void LoginScreen::Impl::showSaved() {
    savedCard->setVisible(saved.has_value());
    if (saved) {
        savedIdentifier->setText(savedIdentifier->fontMetrics().elidedText(saved->identifier, Qt::ElideRight,
                                                                           std::max(240, savedIdentifier->width())));
        savedIdentifier->setToolTip(saved->identifier);
    }
}

bool LoginScreen::Impl::validate() {
    std::optional<QString> idError, pwError;
    if (identifier->text().trimmed().isEmpty()) idError = QStringLiteral("أدخل البريد الإلكتروني أو رقم الجوال");
    // The password is not trimmed: spaces may belong to it.
    if (password->text().isEmpty()) pwError = QStringLiteral("أدخل كلمة المرور");
    auth_ui::setError(identifierError, idError);
    auth_ui::setError(passwordError, pwError);
    return !idError && !pwError;
}

QCoro::Task<> LoginScreen::Impl::loadSaved(QPointer<LoginScreen> self) {
    const std::optional<SavedLogin> found = co_await SavedLogin::read();
    if (!self || !found) co_return;
    self->d->saved = found;
    self->d->rememberBox->setChecked(true);
    self->d->showSaved();
}

QCoro::Task<> LoginScreen::Impl::forgetSavedLogin(QPointer<LoginScreen> self) {
    co_await SavedLogin::clear();
    if (!self) co_return;
    self->d->saved.reset();
    self->d->rememberBox->setChecked(false);
    self->d->showSaved();
}

QCoro::Task<> LoginScreen::Impl::rememberIfAsked(bool remember, bool hadSaved, QString identifier, QString password) {
    if (remember) {
        co_await SavedLogin::save(identifier, password);
    } else if (hadSaved) {
        co_await SavedLogin::clear();
    }
}

void LoginScreen::Impl::goNext(QPointer<LoginScreen> self) {
    if (!self) return;
    Navigator* nav = Navigator::of(self);
    if (!nav) return;
    async::spawn(NotificationService::instance().registerToken());
    // Nothing stays below the home: back cannot return to the sign-in, the choice or the splash.
    async::spawn(nav->pushAndRemoveAll(auth_ui::homeForRole()));
}

QCoro::Task<> LoginScreen::Impl::submit(QPointer<LoginScreen> self) {
    if (!self || self->d->busy) co_return;
    if (!self->d->validate()) co_return;
    self->d->setBusy(true);
    const QString identifier = self->d->identifier->text();
    const QString password = self->d->password->text();

    std::optional<std::vector<StoreOption>> choices;
    std::optional<QString> failure;
    try {
        co_await AuthService::login(identifier, password);
    } catch (const ChooseStoreException& e) {
        choices = e.stores;
    } catch (const ApiException& e) {
        failure = e.message;
    } catch (...) {
        failure = auth_ui::generalFailure();
    }
    if (failure) {
        if (!self) co_return;
        common::showAppSnack(self, *failure, true);
        self->d->setBusy(false);
        co_return;
    }

    if (choices) {
        if (!self) co_return;
        const std::optional<StoreOption> chosen = co_await pickStore(self, *choices);
        if (!self) co_return;
        if (!chosen) {
            self->d->setBusy(false);
            co_return;
        }
        const QString id2 = self->d->identifier->text();
        const QString pw2 = self->d->password->text();
        try {
            co_await AuthService::login(id2, pw2, chosen->subdomain);
        } catch (const ApiException& e) {
            failure = e.message;
        } catch (...) {
            failure = auth_ui::generalFailure();
        }
        if (failure) {
            if (!self) co_return;
            common::showAppSnack(self, *failure, true);
            self->d->setBusy(false);
            co_return;
        }
    }

    // Signed in. Busy stays set: the screen is left.
    if (!self) co_return;
    const bool remember = self->d->rememberBox->isChecked();
    const bool hadSaved = self->d->saved.has_value();
    const QString rememberedId = self->d->identifier->text();
    const QString rememberedPw = self->d->password->text();
    co_await rememberIfAsked(remember, hadSaved, rememberedId, rememberedPw);
    goNext(self);
}

QCoro::Task<std::optional<StoreOption>> LoginScreen::Impl::pickStore(QPointer<LoginScreen> self,
                                                                     std::vector<StoreOption> stores) {
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("storePicker"));
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(16, 18, 16, 14);
    col->setSpacing(4);
    auto* title = auth_ui::text(QStringLiteral("اختر المتجر"), 16, 800, AppTheme::ink, Qt::AlignCenter);
    title->setObjectName(QStringLiteral("storePickerTitle"));
    col->addWidget(title);
    col->addSpacing(8);
    for (int i = 0; i < static_cast<int>(stores.size()); ++i) {
        QPushButton* row = storeRow(stores[i], i);
        QObject::connect(row, &QPushButton::clicked, row, [row, i] { app_sheet::close(row, i); });
        col->addWidget(row);
    }
    const app_sheet::Result picked = co_await app_sheet::showAppSheet(self, content);
    if (!picked) co_return std::nullopt;
    const int index = picked->toInt();
    if (index < 0 || index >= static_cast<int>(stores.size())) co_return std::nullopt;
    co_return stores[static_cast<size_t>(index)];
}

QCoro::Task<> LoginScreen::Impl::forgot(QPointer<LoginScreen> self) {
    if (!self || self->d->busy) co_return;
    Navigator* nav = Navigator::of(self);
    if (!nav) co_return;
    const QString start = self->d->identifier->text().trimmed();
    const Navigator::Result result = co_await nav->push(new ForgotPasswordScreen(start));
    if (!self || !result) co_return;
    const QStringList pair = result->toStringList();
    if (pair.size() != 2) co_return;
    self->d->identifier->setText(pair.at(0));
    self->d->password->setText(pair.at(1));
    co_await submit(self);
}
