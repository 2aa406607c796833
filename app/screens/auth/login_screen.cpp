/*
 * Builds the sign-in form inside a scrolling page and runs the sign-in as a chain of coroutines.
 * Impl owns the form's state: build assembles the card once, wire connects taps and Return to
 * startSubmit, and loadSaved fills the remembered-login card when the device holds one. submit
 * validates, then hands signInNow to the SubmitGroup so the form rests until it ends. signInNow
 * may ask for a store through pickStore, signs in again with the chosen subdomain, saves or clears
 * the remembered login, and goNext clears the stack down to the home. The coroutines take a
 * QPointer and check it after awaits, since the page can close meanwhile.
 */
#include "screens/auth/login_screen.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <optional>

#include "core/api_client.h"
#include "core/api_exception.h"
#include "core/async.h"
#include "core/attempt.h"
#include "core/saved_login.h"
#include "screens/auth/auth_choice_screen.h"
#include "screens/auth/auth_home.h"
#include "screens/auth/auth_style.h"
#include "screens/auth/forgot_password_screen.h"
#include "screens/auth/google_sign_in_button.h"
#include "screens/auth/register_screen.h"
#include "services/auth_service.h"
#include "ui/app_icon.h"
#include "widgets/app_logo.h"
#include "ui/app_sheet.h"
#include "kit/controls.h"
#include "kit/submit.h"
#include "ui/navigator.h"
#include "ui/notifications.h"
#include "ui/theme.h"
#include "widgets/card_frame.h"

using AppTheme::TextRole;
using AppTheme::Tone;
namespace space = AppTheme::space;

namespace {

// One row of the store list: a building icon, the name and the store's address.
QPushButton* storeRow(const StoreOption& store, int index) {
    // A text-kind button makes the whole row one tap target; its children are made transparent to
    // the mouse below so presses reach it.
    auto* row = new QPushButton;
    // Names follow list position, so the third store's row becomes storeOption_2, matching the
    // index the row later reports.
    row->setObjectName(QStringLiteral("storeOption_%1").arg(index));
    row->setProperty("kind", "text");
    row->setCursor(Qt::PointingHandCursor);
    row->setMinimumHeight(AppTheme::size::rowHeight);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(space::md, space::xs + space::xxs, space::md, space::xs + space::xxs);
    QLabel* icon = kit::icon(QStringLiteral("building_shop"), auth_style::rowIcon, AppTheme::primary);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    kit::Label* name = kit::label(store.name, TextRole::BodyStrong);
    // The address is a host name: it reads left to right and sits where the row starts.
    kit::Label* address = kit::label(QStringLiteral("\u202A") + store.subdomain + QLatin1Char('.') +
                                         ApiClient::serviceDomain() + QStringLiteral("\u202C"),
                                     TextRole::Caption, Tone::Muted);
    texts->addWidget(name);
    texts->addWidget(address);
    line->addWidget(icon);
    line->addLayout(texts, 1);
    // Without this the icon or a label would take the press and the button's clicked would never
    // fire.
    for (QWidget* w : {static_cast<QWidget*>(icon), static_cast<QWidget*>(name), static_cast<QWidget*>(address)})
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
    return row;
}

}  // namespace

// The control pointers are filled by build and its helpers; the widgets themselves live in the
// page's tree.
struct LoginScreen::Impl {
    LoginScreen* q;
    QLineEdit* identifier = nullptr;
    QLineEdit* password = nullptr;
    QLabel* identifierError = nullptr;
    QLabel* passwordError = nullptr;
    QCheckBox* rememberBox = nullptr;
    QPushButton* forgotLink = nullptr;
    QPushButton* registerLink = nullptr;
    kit::BusyButton* signIn = nullptr;
    kit::TapCard* savedCard = nullptr;
    kit::Label* savedIdentifier = nullptr;
    QPushButton* useSaved = nullptr;
    QPushButton* forgetSaved = nullptr;

    // Empty until loadSaved finds a stored login, emptied again by forgetSavedLogin; signInNow
    // reads it to decide whether a stored login must be cleared.
    std::optional<SavedLogin> saved;
    // The sign-in holds every control of the form, the store choice included.
    kit::SubmitGroup* actions = nullptr;

    void build();
    void addHeading(QVBoxLayout* col);
    kit::TapCard* buildSavedCard();
    void addFields(QVBoxLayout* col);
    void addButtons(QVBoxLayout* col);
    void wire();
    // The form is busy while the SubmitGroup runs work, which stops a second submit, the saved
    // card and the forgot link.
    bool busy() const { return actions->isRunning(); }
    void showSaved();
    bool validate();
    void startSubmit();

    // The coroutines are static and take a QPointer so each can tell, after waiting, whether the
    // page was destroyed.
    static QCoro::Task<> loadSaved(QPointer<LoginScreen> self);
    static QCoro::Task<> submit(QPointer<LoginScreen> self);
    static QCoro::Task<> signInNow(QPointer<LoginScreen> self);
    static QCoro::Task<std::optional<StoreOption>> pickStore(QPointer<LoginScreen> self, std::vector<StoreOption> stores);
    static QCoro::Task<> rememberIfAsked(bool remember, bool hadSaved, QString identifier, QString password);
    static void goNext(QPointer<LoginScreen> self);
    static QCoro::Task<> forgetSavedLogin(QPointer<LoginScreen> self);
    static QCoro::Task<> forgot(QPointer<LoginScreen> self);
};

// d exists before the body runs, so build can fill it; the stored login is read only after the
// form is built, because loadSaved writes into its controls.
LoginScreen::LoginScreen(QWidget* parent) : kit::Page(QString(), Body::Scroll, parent), d(std::make_unique<Impl>()) {
    d->q = this;
    setObjectName(QStringLiteral("loginScreen"));
    d->build();
    async::spawn(Impl::loadSaved(QPointer<LoginScreen>(this)));
}

LoginScreen::~LoginScreen() = default;

void LoginScreen::Impl::build() {
    q->setBodyFill(AppTheme::surface);
    q->setPageWidth(auth_style::formPageWidth);
    q->setCentredVertically(true);
    // Back leads to the sign-in choice: the page below when there is one, else a new one
    // (after a lost session this page is the only one).
    QPointer<LoginScreen> page(q);
    q->setOnBack([page] {
        if (!page) return;
        Navigator* nav = Navigator::of(page);
        if (!nav) return;
        if (nav->canPop()) async::spawn(nav->maybePop());
        else async::spawn(nav->replace(new AuthChoiceScreen));
    });
    // Parented to the page; each control passed to add below joins what run holds during a
    // sign-in.
    actions = new kit::SubmitGroup(q);

    auto* card = new CardFrame;
    card->setObjectName(QStringLiteral("loginCard"));
    card->setCardShadow(true);
    card->setRadius(auth_style::formCardRadius);
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(auth_style::formCardPadding, auth_style::formCardPadding, auth_style::formCardPadding,
                            space::xl);
    col->setSpacing(space::sm);
    addHeading(col);
    // The saved card joins the group too, so it rests with the rest of the form during a sign-in.
    savedCard = actions->add(buildSavedCard());
    col->addWidget(savedCard);
    addFields(col);
    addButtons(col);
    // wire runs last because it connects controls created by every helper above.
    q->column()->addWidget(card);
    wire();
}

void LoginScreen::Impl::addHeading(QVBoxLayout* col) {
    auto* logoRow = new QHBoxLayout;
    logoRow->addStretch();
    logoRow->addWidget(kit::appLogo(auth_style::signInLogo));
    logoRow->addStretch();
    col->addLayout(logoRow);
    col->addWidget(kit::label(QStringLiteral("كافريل"), TextRole::Display), 0, Qt::AlignHCenter);
    col->addWidget(kit::label(QStringLiteral("نقطة البيع — تسجيل الدخول"), TextRole::Label, Tone::Muted), 0,
                   Qt::AlignHCenter);
    col->addSpacing(space::sm + space::xxs);
}

// The remembered sign-in: used with a tap, or forgotten.
kit::TapCard* LoginScreen::Impl::buildSavedCard() {
    // Built hidden; showSaved reveals it only when a stored login is present.
    auto* card = new kit::TapCard;
    card->setObjectName(QStringLiteral("savedLoginCard"));
    card->setFill(AppTheme::indigoTint);
    card->setBorderless();
    card->setRadius(auth_style::tintedCardRadius);
    auto* savedRow = new QHBoxLayout(card);
    savedRow->setContentsMargins(space::md, space::sm, space::sm, space::sm);
    auto* savedTexts = new QVBoxLayout;
    savedTexts->setSpacing(0);
    savedTexts->addWidget(kit::label(QStringLiteral("بيانات محفوظة على هذا الجهاز"), TextRole::Caption, Tone::Muted));
    savedIdentifier = kit::label(QString(), TextRole::BodyStrong);
    savedIdentifier->setObjectName(QStringLiteral("savedIdentifier"));
    savedIdentifier->setMinimumWidth(40);
    // The ignored horizontal policy lets a long identifier shrink with the row instead of widening
    // the card; showSaved elides the text to fit.
    savedIdentifier->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    savedTexts->addWidget(savedIdentifier);
    // Both buttons are held by the SubmitGroup like the other controls of the form.
    useSaved = actions->add(kit::link(QStringLiteral("استخدمها"), QStringLiteral("useSavedLogin")));
    forgetSaved = actions->add(new QPushButton);
    forgetSaved->setObjectName(QStringLiteral("forgetSavedLogin"));
    forgetSaved->setProperty("kind", "text");
    forgetSaved->setToolTip(QStringLiteral("انسَها"));
    forgetSaved->setIcon(app_icon::icon(QStringLiteral("dismiss"), AppTheme::muted, AppTheme::size::iconSm));
    forgetSaved->setFixedSize(auth_style::smallIconButton, auth_style::smallIconButton);
    savedRow->addWidget(kit::icon(QStringLiteral("person"), auth_style::rowIcon, AppTheme::primary));
    savedRow->addLayout(savedTexts, 1);
    savedRow->addWidget(useSaved);
    savedRow->addWidget(forgetSaved);
    card->hide();
    return card;
}

// The identifier and the password with their error lines, then "remember" and "forgot".
void LoginScreen::Impl::addFields(QVBoxLayout* col) {
    col->addWidget(kit::label(QStringLiteral("البريد الإلكتروني أو رقم الجوال"), auth_style::fieldLabel));
    identifier = kit::ltrField(QStringLiteral("identifierField"), QStringLiteral("name@example.com  ·  09XXXXXXXX"),
                               QStringLiteral("mail"));
    identifier->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    col->addWidget(identifier);
    identifierError = kit::errorLine(QStringLiteral("identifierError"));
    col->addWidget(identifierError);

    col->addWidget(kit::label(QStringLiteral("كلمة المرور"), auth_style::fieldLabel));
    password = kit::ltrField(QStringLiteral("passwordField"), QStringLiteral("••••••••"), QStringLiteral("lock_closed"));
    kit::addPasswordToggle(password);
    col->addWidget(password);
    passwordError = kit::errorLine(QStringLiteral("passwordError"));
    col->addWidget(passwordError);

    auto* optionsRow = new QHBoxLayout;
    // loadSaved ticks this when a stored login exists and forgetSavedLogin unticks it; signInNow
    // reads it only after a successful sign-in.
    rememberBox = actions->add(new QCheckBox(QStringLiteral("احفظ بيانات الدخول على هذا الجهاز")));
    rememberBox->setObjectName(QStringLiteral("rememberBox"));
    forgotLink = actions->add(kit::link(QStringLiteral("نسيت كلمة السر؟"), QStringLiteral("forgotLink")));
    optionsRow->addWidget(rememberBox);
    optionsRow->addStretch();
    optionsRow->addWidget(forgotLink);
    col->addLayout(optionsRow);
}

// Sign-in, Google, and the way to a new store.
void LoginScreen::Impl::addButtons(QVBoxLayout* col) {
    // This is the button that run marks busy in submit.
    signIn = actions->add(new kit::BusyButton(QStringLiteral("تسجيل الدخول"), QStringLiteral("signInButton")));
    col->addWidget(signIn);
    // It is hidden and zero-sized, so it adds nothing to the column.
    col->addWidget(new GoogleSignInButton);
    col->addWidget(kit::label(QStringLiteral("استخدم نفس حساب لوحة التحكم"), TextRole::Caption, Tone::Muted), 0,
                   Qt::AlignHCenter);
    auto* registerRow = new QHBoxLayout;
    registerRow->addStretch();
    registerRow->addWidget(kit::label(QStringLiteral("ليس لديك متجر؟"), TextRole::Label, Tone::Muted));
    registerLink = actions->add(kit::link(QStringLiteral("أنشئ متجراً مجاناً"), QStringLiteral("registerLink")));
    registerRow->addWidget(registerLink);
    registerRow->addStretch();
    col->addLayout(registerRow);
}

void LoginScreen::Impl::wire() {
    QPointer<LoginScreen> self(q);
    // Both the button and Return in the password field go through startSubmit, which does nothing
    // while busy or with empty fields.
    QObject::connect(signIn, &QPushButton::clicked, q, [this] { startSubmit(); });
    QObject::connect(password, &QLineEdit::returnPressed, q, [this] { startSubmit(); });
    // The stored pair is copied into the fields before submitting, so validate and signInNow read
    // it as if typed.
    QObject::connect(savedCard, &kit::TapCard::tapped, q, [this] {
        if (!busy() && saved) {
            identifier->setText(saved->identifier);
            password->setText(saved->password);
            startSubmit();
        }
    });
    // Forwarding clicked to the tapped signal gives the link and the card one handler.
    QObject::connect(useSaved, &QPushButton::clicked, savedCard, &kit::TapCard::tapped);
    // These capture a QPointer rather than this, because the coroutines they start can outlive the
    // page.
    QObject::connect(forgetSaved, &QPushButton::clicked, q, [self] { async::spawn(forgetSavedLogin(self)); });
    QObject::connect(forgotLink, &QPushButton::clicked, q, [self] { async::spawn(forgot(self)); });
    // Register is pushed on top, so back from it returns to this form.
    QObject::connect(registerLink, &QPushButton::clicked, q, [self] {
        if (!self) return;
        if (Navigator* nav = Navigator::of(self)) async::spawn(nav->push(new RegisterScreen));
    });
}

void LoginScreen::Impl::showSaved() {
    savedCard->setVisible(saved.has_value());
    if (saved) {
        // Elides to the label's width, but to at least 240 pixels even when the label is narrower;
        // the tooltip keeps the full identifier.
        savedIdentifier->setText(savedIdentifier->fontMetrics().elidedText(saved->identifier, Qt::ElideRight,
                                                                           std::max(240, savedIdentifier->width())));
        savedIdentifier->setToolTip(saved->identifier);
    }
}

bool LoginScreen::Impl::validate() {
    std::optional<QString> idError, pwError;
    // Only an empty or whitespace-only identifier fails; no format check is made.
    if (identifier->text().trimmed().isEmpty()) idError = QStringLiteral("أدخل البريد الإلكتروني أو رقم الجوال");
    // The password is not trimmed: spaces may belong to it.
    if (password->text().isEmpty()) pwError = QStringLiteral("أدخل كلمة المرور");
    // Both lines are set each time, so an error the user corrected disappears on the next try.
    kit::setError(identifierError, idError);
    kit::setError(passwordError, pwError);
    return !idError && !pwError;
}

// Each call spawns a fresh submit, which itself returns at once if a sign-in is already running.
void LoginScreen::Impl::startSubmit() { async::spawn(submit(QPointer<LoginScreen>(q))); }

QCoro::Task<> LoginScreen::Impl::loadSaved(QPointer<LoginScreen> self) {
    const std::optional<SavedLogin> found = co_await SavedLogin::read();
    // With nothing stored, the card stays hidden and the box unticked; if the page closed during
    // the read, nothing is touched.
    if (!self || !found) co_return;
    self->d->saved = found;
    self->d->rememberBox->setChecked(true);
    self->d->showSaved();
}

QCoro::Task<> LoginScreen::Impl::forgetSavedLogin(QPointer<LoginScreen> self) {
    // The device store is cleared first; if the page closed meanwhile, only the store changes.
    co_await SavedLogin::clear();
    if (!self) co_return;
    self->d->saved.reset();
    self->d->rememberBox->setChecked(false);
    self->d->showSaved();
}

// Takes copies rather than the page, so it can finish after the page is gone. Example: box
// unticked with a stored login clears the store; box unticked without one does nothing; box ticked
// always saves the pair.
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
    // Token registration runs on its own and is not awaited before the home is pushed.
    async::spawn(NotificationService::instance().registerToken());
    // Nothing stays below the home: back cannot return to the sign-in, the choice or the splash.
    async::spawn(nav->pushAndRemoveAll(auth_home::homeForRole()));
}

QCoro::Task<> LoginScreen::Impl::submit(QPointer<LoginScreen> self) {
    // A second submit while one runs, or a form with an empty field, returns without starting
    // anything.
    if (!self || self->d->busy() || !self->d->validate()) co_return;
    // The sign-in button is busy for the whole sign-in, the store choice included; the
    // other controls of the form rest with it.
    kit::SubmitWork work = [self]() { return signInNow(self); };
    // The result is discarded: on success signInNow has already moved on through goNext.
    auto signing = self->d->actions->run(self->d->signIn, std::move(work));
    (void)co_await std::move(signing);
}

// Signs in; a failure is thrown for the submit helper to show.
QCoro::Task<> LoginScreen::Impl::signInNow(QPointer<LoginScreen> self) {
    const QString identifier = self->d->identifier->text();
    const QString password = self->d->password->text();

    auto call = AuthService::login(identifier, password);
    // attempt turns a thrown error into a failed result, so the store question can be told apart
    // from a real failure.
    auto signing = async::attempt(std::move(call));
    const auto signedIn = co_await std::move(signing);
    if (!signedIn) {
        // An identifier shared by several stores is a question, not a failure.
        const std::optional<ChooseStoreException> choice = signedIn.failure().as<ChooseStoreException>();
        // Any other error is rethrown unchanged.
        if (!choice) std::rethrow_exception(signedIn.failure().error);
        if (!self) co_return;
        // Example: an identifier shared by two stores gives two options, shown as rows
        // storeOption_0 and storeOption_1.
        std::vector<StoreOption> stores = choice->stores;
        auto picking = pickStore(self, std::move(stores));
        const std::optional<StoreOption> chosen = co_await std::move(picking);
        if (!self || !chosen) co_return;  // closing the list leaves the form idle, quietly
        const QString again = self->d->identifier->text();
        const QString againPassword = self->d->password->text();
        // This second call is not wrapped in attempt, so its failure, even another store question,
        // goes straight to the submit helper.
        auto into = AuthService::login(again, againPassword, chosen->subdomain);
        co_await std::move(into);
    }

    // Signed in.
    if (!self) co_return;
    // The values are taken before awaiting, so the save uses what was signed in with even if the
    // page closes during it.
    const bool remember = self->d->rememberBox->isChecked();
    const bool hadSaved = self->d->saved.has_value();
    const QString rememberedId = self->d->identifier->text();
    const QString rememberedPw = self->d->password->text();
    co_await rememberIfAsked(remember, hadSaved, rememberedId, rememberedPw);
    // goNext checks self itself, since the page may have closed while the login was being saved.
    goNext(self);
}

QCoro::Task<std::optional<StoreOption>> LoginScreen::Impl::pickStore(QPointer<LoginScreen> self,
                                                                     std::vector<StoreOption> stores) {
    // The sheet content is built fresh for each question; each row closes the sheet with its own
    // index as the result.
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("storePicker"));
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(space::lg, space::lg + space::xxs, space::lg, space::gutter);
    col->setSpacing(space::xs);
    kit::Label* title = kit::label(QStringLiteral("اختر المتجر"), TextRole::Heading);
    title->setObjectName(QStringLiteral("storePickerTitle"));
    col->addWidget(title, 0, Qt::AlignHCenter);
    col->addSpacing(space::sm);
    for (int i = 0; i < static_cast<int>(stores.size()); ++i) {
        QPushButton* row = storeRow(stores[i], i);
        // The row is the connection's context, so the connection ends with it; i is captured by
        // value so each row reports its own position.
        QObject::connect(row, &QPushButton::clicked, row, [row, i] { app_sheet::close(row, i); });
        col->addWidget(row);
    }
    const app_sheet::Result picked = co_await app_sheet::showAppSheet(self, content);
    // Dismissing the sheet gives no result, which ends the sign-in without an error.
    if (!picked) co_return std::nullopt;
    const int index = picked->toInt();
    // An index outside the list, such as 2 for a two-store list, counts as no choice.
    if (index < 0 || index >= static_cast<int>(stores.size())) co_return std::nullopt;
    co_return stores[static_cast<size_t>(index)];
}

QCoro::Task<> LoginScreen::Impl::forgot(QPointer<LoginScreen> self) {
    // Blocked while signing in; the trimmed identifier typed so far becomes the reset screen's
    // starting identifier.
    if (!self || self->d->busy()) co_return;
    Navigator* nav = Navigator::of(self);
    if (!nav) co_return;
    const QString start = self->d->identifier->text().trimmed();
    // Waits until the reset screen pops; on success it returns the identifier and the new
    // password.
    const Navigator::Result result = co_await nav->push(new ForgotPasswordScreen(start));
    if (!self || !result) co_return;
    const QStringList pair = result->toStringList();
    // Any other result shape is ignored and the form stays as it was.
    if (pair.size() != 2) co_return;
    self->d->identifier->setText(pair.at(0));
    self->d->password->setText(pair.at(1));
    // Signs in with the new password through the same submit path as a tap, so validation and the
    // busy check still apply.
    co_await submit(self);
}
