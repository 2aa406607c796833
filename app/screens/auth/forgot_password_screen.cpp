/*
 * Runs a password reset as three steps on one page: enter an e-mail or phone number, type the
 * six-digit code sent to it, then choose a new password. Impl holds the step, the identifier, the
 * delivery channel and the reset token, and it builds all three step widgets at once; refresh
 * shows only the current one, with its heading, step bar and resend link. send, verify and save
 * are coroutines started from buttons or keys. They reach the screen through a QPointer so they
 * stop if it is destroyed while waiting, and they run their server call through the shared
 * SubmitGroup. send moves to the code step and starts the resend countdown, verify stores the
 * token and moves to the password step, and save removes the page with the identifier and the new
 * password.
 */
#include "screens/auth/forgot_password_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <memory>

#include "core/api_exception.h"
#include "core/async.h"
#include "core/attempt.h"
#include "screens/auth/auth_style.h"
#include "screens/auth/resend_countdown.h"
#include "services/auth_service.h"
#include "ui/app_icon.h"
#include "kit/controls.h"
#include "kit/submit.h"
#include "ui/navigator.h"
#include "ui/snack.h"
#include "ui/theme.h"

using AppTheme::TextRole;
using AppTheme::Tone;
namespace space = AppTheme::space;

namespace {

// The numbers match the StepBar's segment index, which refresh passes by casting the step.
enum class Step { Identify = 0, Code = 1, Password = 2 };

// Three segments, indigo up to the current step.
class StepBar : public QWidget {
public:
    StepBar() {
        setObjectName(QStringLiteral("stepBar"));
        setFixedHeight(4);
        // The bar animates a fractional position from the value it shows to the new step over 250
        // ms, so a step change made mid-animation starts from where the bar currently is.
        anim_ = new QVariantAnimation(this);
        anim_->setDuration(250);
        connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            shown_ = v.toDouble();
            update();
        });
    }
    void setStep(int index) {
        // Setting the current step again does nothing and leaves a running animation alone.
        if (index == index_) return;
        index_ = index;
        anim_->stop();
        anim_->setStartValue(shown_);
        anim_->setEndValue(double(index));
        anim_->start();
    }
    int step() const { return index_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Three equal segments with two 6-pixel gaps between them: a 300-pixel bar gives segments
        // 96 pixels wide.
        const double gap = 6, w = (width() - 2 * gap) / 3.0;
        for (int i = 0; i < 3; ++i) {
            // In right-to-left the first segment sits at the right end: at width 300 the three
            // segments start at x 204, 102 and 0.
            const double x = (layoutDirection() == Qt::RightToLeft) ? width() - (i + 1) * w - i * gap : i * (w + gap);
            // Segment i blends from the divider colour to the brand colour as shown_ goes from i −
            // 1 to i. At step 0, segment 0 is already fully lit; at 1.5, segments 0 and 1 are full
            // and segment 2 is half way.
            const double t = std::clamp(shown_ - i + 1, 0.0, 1.0);
            QColor c;
            const QColor off = AppTheme::lightDivider, on = AppTheme::primary;
            c.setRgbF(off.redF() + (on.redF() - off.redF()) * t, off.greenF() + (on.greenF() - off.greenF()) * t,
                      off.blueF() + (on.blueF() - off.blueF()) * t);
            p.setPen(Qt::NoPen);
            p.setBrush(c);
            p.drawRoundedRect(QRectF(x, 0, w, height()), AppTheme::radiusSm, AppTheme::radiusSm);
        }
    }

private:
    QVariantAnimation* anim_;
    int index_ = 0;
    double shown_ = 0;
};

QString codeChars(const QString& text) {
    QString out;
    for (QChar c : text) {
        const ushort u = c.unicode();
        // Keeps ASCII digits plus the Arabic-Indic and extended Arabic-Indic digits and drops
        // everything else, so a pasted code with spaces or dashes still counts.
        if ((u >= '0' && u <= '9') || (u >= 0x0660 && u <= 0x0669) || (u >= 0x06F0 && u <= 0x06F9)) out += c;
    }
    return out;
}

}  // namespace

struct ForgotPasswordScreen::Impl {
    ForgotPasswordScreen* q;
    Step step = Step::Identify;
    QString identifier;
    // The channel stays whatsapp until send learns or guesses another one.
    QString channel = QStringLiteral("whatsapp");
    // resetToken is set by verify and sent by save; it stays empty until the code has been
    // checked.
    QString resetToken;
    // Sending, checking and saving: one at a time, and the step's links wait meanwhile.
    kit::SubmitGroup* actions = nullptr;

    QLabel* icon = nullptr;
    QLabel* title = nullptr;
    kit::Label* explanation = nullptr;
    StepBar* bar = nullptr;
    QWidget* identifyStep = nullptr;
    QWidget* codeStep = nullptr;
    QWidget* passwordStep = nullptr;
    QLineEdit* idField = nullptr;
    QLineEdit* codeField = nullptr;
    QLineEdit* newPassword = nullptr;
    QLineEdit* repeat = nullptr;
    QLabel* newPasswordError = nullptr;
    QLabel* repeatError = nullptr;
    kit::BusyButton* sendButton = nullptr;
    kit::BusyButton* verifyButton = nullptr;
    kit::BusyButton* saveButton = nullptr;
    QPushButton* changeLink = nullptr;
    QPushButton* resendLink = nullptr;
    ResendCountdown* cooldown = nullptr;

    void build(const QString& initial);
    void addHeading(QVBoxLayout* col);
    QWidget* buildIdentifyStep(const QString& initial);
    QWidget* buildCodeStep();
    QWidget* buildPasswordStep();
    void wire();
    bool busy() const { return actions->isRunning(); }
    void refresh();
    void goTo(Step s);

    // Runs one step's sending through its button in the screen's lock.
    static QCoro::Task<> running(QPointer<ForgotPasswordScreen> self, kit::BusyButton* button,
                                 std::function<QCoro::Task<>()> work);
    static QCoro::Task<> send(QPointer<ForgotPasswordScreen> self);
    static QCoro::Task<> verify(QPointer<ForgotPasswordScreen> self);
    static QCoro::Task<> save(QPointer<ForgotPasswordScreen> self);
};

ForgotPasswordScreen::ForgotPasswordScreen(const QString& initialIdentifier, QWidget* parent)
    : kit::Page(QStringLiteral("نسيت كلمة السر"), Body::Scroll, parent), d(std::make_unique<Impl>()) {
    d->q = this;
    setObjectName(QStringLiteral("forgotPasswordScreen"));
    // All three steps exist from the start; refresh, which runs right after build, decides which
    // step shows and fills in the heading.
    d->build(initialIdentifier);
    d->refresh();
}

ForgotPasswordScreen::~ForgotPasswordScreen() = default;

void ForgotPasswordScreen::Impl::build(const QString& initial) {
    q->setBodyFill(AppTheme::surface);
    q->setPageWidth(auth_style::formPageWidth);
    q->setCentredVertically(true);
    // The countdown and the submit group are made before the steps, because the step builders add
    // their buttons and links to `actions`.
    cooldown = new ResendCountdown(q);
    actions = new kit::SubmitGroup(q);

    QVBoxLayout* col = q->column();
    col->setSpacing(space::sm + space::xxs);
    addHeading(col);
    identifyStep = buildIdentifyStep(initial);
    col->addWidget(identifyStep);
    codeStep = buildCodeStep();
    col->addWidget(codeStep);
    passwordStep = buildPasswordStep();
    col->addWidget(passwordStep);
    wire();
}

// The step's icon, title and explanation, and the bar of the three steps.
void ForgotPasswordScreen::Impl::addHeading(QVBoxLayout* col) {
    QWidget* iconBox = kit::iconBox(QStringLiteral("lock_closed"), auth_style::stepIcon, AppTheme::primary,
                                    AppTheme::tileBg(AppTheme::primary), auth_style::stepIconBox, space::lg);
    iconBox->setObjectName(QStringLiteral("stepIcon"));
    // The label inside the icon box is kept so refresh can swap its picture; findChild may give
    // null, which refresh checks for.
    icon = iconBox->findChild<QLabel*>();
    col->addWidget(iconBox, 0, Qt::AlignHCenter);
    title = kit::label(QString(), TextRole::Display);
    title->setObjectName(QStringLiteral("stepTitle"));
    col->addWidget(title, 0, Qt::AlignHCenter);
    explanation = kit::paragraph(QString(), TextRole::Label, Tone::Muted);
    explanation->setObjectName(QStringLiteral("stepExplanation"));
    explanation->setLogicalAlignment(Qt::AlignCenter);
    col->addWidget(explanation);
    bar = new StepBar;
    col->addWidget(bar);
    col->addSpacing(space::xs + space::xxs);
}

QWidget* ForgotPasswordScreen::Impl::buildIdentifyStep(const QString& initial) {
    auto* step = new QWidget;
    auto* idCol = new QVBoxLayout(step);
    idCol->setContentsMargins(0, 0, 0, 0);
    idField = kit::ltrField(QStringLiteral("resetIdentifier"), QStringLiteral("name@example.com  ·  09XXXXXXXX"),
                            QStringLiteral("mail"));
    idField->setText(initial);
    sendButton = actions->add(new kit::BusyButton(QStringLiteral("أرسل لي الرمز"), QStringLiteral("sendCodeButton")));
    idCol->addWidget(idField);
    idCol->addWidget(sendButton);
    // Focus goes only to an empty field, and only on the next pass of the event loop; a prefilled
    // identifier leaves focus alone.
    if (initial.isEmpty()) QTimer::singleShot(0, idField, [f = idField] { f->setFocus(); });
    return step;
}

QWidget* ForgotPasswordScreen::Impl::buildCodeStep() {
    auto* step = new QWidget;
    auto* codeCol = new QVBoxLayout(step);
    codeCol->setContentsMargins(0, 0, 0, 0);
    codeField = kit::ltrField(QStringLiteral("resetCode"), QStringLiteral("••••••"));
    codeField->setAlignment(Qt::AlignCenter);
    codeField->setFont(auth_style::codeFont());
    codeField->setMinimumHeight(auth_style::codeFieldHeight);
    verifyButton = actions->add(new kit::BusyButton(QStringLiteral("تأكيد الرمز"), QStringLiteral("verifyCodeButton")));
    auto* links = new QHBoxLayout;
    changeLink = actions->add(kit::link(QStringLiteral("غيّر البريد/الرقم"), QStringLiteral("changeIdentifierLink")));
    resendLink = actions->add(kit::link(QString(), QStringLiteral("resendLink")));
    links->addWidget(changeLink);
    links->addStretch();
    links->addWidget(resendLink);
    codeCol->addWidget(codeField);
    codeCol->addWidget(verifyButton);
    codeCol->addLayout(links);
    return step;
}

QWidget* ForgotPasswordScreen::Impl::buildPasswordStep() {
    auto* step = new QWidget;
    auto* pwCol = new QVBoxLayout(step);
    pwCol->setContentsMargins(0, 0, 0, 0);
    kit::Label* proven = kit::label(QStringLiteral("✓ تأكّدنا أنك صاحب الحساب"), TextRole::LabelStrong);
    proven->setToneColor(AppTheme::journeyGreen);
    pwCol->addWidget(proven);
    pwCol->addWidget(kit::label(QStringLiteral("كلمة السر الجديدة"), auth_style::fieldLabel));
    newPassword = kit::ltrField(QStringLiteral("newPassword"), QString(), QStringLiteral("lock_closed"));
    pwCol->addWidget(newPassword);
    newPasswordError = kit::errorLine(QStringLiteral("newPasswordError"));
    pwCol->addWidget(newPasswordError);
    pwCol->addWidget(kit::label(QStringLiteral("أعد كتابتها"), auth_style::fieldLabel));
    repeat = kit::ltrField(QStringLiteral("repeatPassword"), QString(), QStringLiteral("lock_closed"));
    // One eye button on the new password shows or hides both password fields together.
    kit::addPasswordToggle(newPassword, {repeat});
    pwCol->addWidget(repeat);
    repeatError = kit::errorLine(QStringLiteral("repeatError"));
    pwCol->addWidget(repeatError);
    saveButton = actions->add(new kit::BusyButton(QStringLiteral("احفظ وادخل"), QStringLiteral("savePasswordButton")));
    pwCol->addWidget(saveButton);
    return step;
}

void ForgotPasswordScreen::Impl::wire() {
    QPointer<ForgotPasswordScreen> self(q);
    // The send, verify and save slots capture the QPointer rather than `this`, so the coroutines
    // can tell when the screen is gone.
    auto sendNow = [self] { async::spawn(send(self)); };
    QObject::connect(sendButton, &QPushButton::clicked, q, sendNow);
    QObject::connect(idField, &QLineEdit::returnPressed, q, sendNow);
    QObject::connect(verifyButton, &QPushButton::clicked, q, [self] { async::spawn(verify(self)); });
    QObject::connect(codeField, &QLineEdit::textChanged, q, [this, self](const QString& text) {
        // Only digits of the three sets stay, six at most, typed or pasted.
        const QString kept = codeChars(text).left(6);
        // Rewriting the text fires textChanged again, and returning here leaves the six-digit
        // check to that second call: a paste of "12 34 56" becomes "123456" and verifies once.
        if (kept != text) {
            codeField->setText(kept);
            return;
        }
        // Six digits start a verify on their own only on the code step; verify itself refuses
        // while another action runs.
        if (kept.size() == 6 && step == Step::Code) async::spawn(verify(self));
    });
    QObject::connect(changeLink, &QPushButton::clicked, q, [this] { goTo(Step::Identify); });
    QObject::connect(resendLink, &QPushButton::clicked, q, [this, sendNow] {
        // send reads the field, so the field is set back to the identifier the last code went to
        // before sending again.
        idField->setText(identifier);
        sendNow();
    });
    QObject::connect(saveButton, &QPushButton::clicked, q, [self] { async::spawn(save(self)); });
    QObject::connect(repeat, &QLineEdit::returnPressed, q, [self] { async::spawn(save(self)); });
    QObject::connect(cooldown, &ResendCountdown::changed, q, [this] { refresh(); });
    // The resend link comes back to what the countdown allows once an action ends.
    QObject::connect(actions, &kit::SubmitGroup::runningChanged, q, [this] { refresh(); });
}

void ForgotPasswordScreen::Impl::goTo(Step s) {
    step = s;
    refresh();
    // Focus is set on the next pass of the event loop, once refresh has shown the step's widgets.
    if (s == Step::Code) QTimer::singleShot(0, codeField, [f = codeField] { f->setFocus(); });
    if (s == Step::Password) QTimer::singleShot(0, newPassword, [f = newPassword] { f->setFocus(); });
}

void ForgotPasswordScreen::Impl::refresh() {
    const bool pw = step == Step::Password;
    if (icon)
        icon->setPixmap(app_icon::pixmap(pw ? QStringLiteral("key") : QStringLiteral("lock_closed"), auth_style::stepIcon,
                                         AppTheme::primary, 2.0));
    switch (step) {
        case Step::Identify:
            title->setText(QStringLiteral("سنرسل لك رمز تحقّق"));
            explanation->setTextFormat(Qt::PlainText);
            explanation->setText(QStringLiteral(
                "اكتب البريد الإلكتروني أو رقم الجوال الذي فتحت به حسابك. إذا كتبت رقمًا يصلك الرمز على واتساب، وإذا كتبت بريدًا يصلك على البريد."));
            break;
        case Step::Code: {
            title->setText(QStringLiteral("اكتب الرمز الذي وصلك"));
            // Rich text only for the bold identifier, which is escaped.
            const QString where = channel == QStringLiteral("whatsapp") ? QStringLiteral("واتساب") : QStringLiteral("بريدك الإلكتروني");
            explanation->setTextFormat(Qt::RichText);
            // The identifier sits inside left-to-right isolate and embedding marks, so an e-mail
            // or number keeps its order inside the right-to-left sentence.
            explanation->setText(QStringLiteral("أرسلنا رمزًا من 6 أرقام إلى ") + where + QStringLiteral("<br><b style=\"color:%1\">\u2066\u202A")
                                     .arg(AppTheme::css(AppTheme::ink)) +
                                 identifier.toHtmlEscaped() + QStringLiteral("\u202C\u2069</b>"));
            break;
        }
        case Step::Password:
            title->setText(QStringLiteral("اختر كلمة سر جديدة"));
            explanation->setTextFormat(Qt::PlainText);
            explanation->setText(QStringLiteral("8 أحرف على الأقل. بعد حفظها تدخل إلى متجرك مباشرة."));
            break;
    }
    bar->setStep(static_cast<int>(step));
    identifyStep->setVisible(step == Step::Identify);
    codeStep->setVisible(step == Step::Code);
    passwordStep->setVisible(pw);
    // Example: with 42 seconds left the link shows the waiting text with 42 and stays disabled; at
    // 0 it shows the resend text.
    const int left = cooldown->secondsLeft();
    resendLink->setText(left < 1 ? QStringLiteral("لم يصلني — أعد الإرسال")
                                 : QStringLiteral("أعد الإرسال بعد ") + QString::number(left) + QStringLiteral(" ث"));
    // The countdown ticks while an action runs: the lock is not undone.
    if (!busy()) resendLink->setEnabled(left <= 0);
}

QCoro::Task<> ForgotPasswordScreen::Impl::running(QPointer<ForgotPasswordScreen> self, kit::BusyButton* button,
                                                  std::function<QCoro::Task<>()> work) {
    // The screen may be gone or busy by the time this runs; in either case the work is dropped
    // without being started.
    if (!self || self->d->busy()) co_return;
    auto submitting = self->d->actions->run(button, std::move(work));
    (void)co_await std::move(submitting);
}

QCoro::Task<> ForgotPasswordScreen::Impl::send(QPointer<ForgotPasswordScreen> self) {
    if (!self || self->d->busy()) co_return;
    // The identifier is trimmed first; an empty one stops with a message and sends no request.
    const QString id = self->d->idField->text().trimmed();
    if (id.isEmpty()) {
        common::showAppSnack(self, QStringLiteral("اكتب بريدك الإلكتروني أو رقم جوالك"), true);
        co_return;
    }
    kit::SubmitWork work = [self, id]() -> QCoro::Task<> {
        auto call = AuthService::forgotPassword(id);
        auto asking = async::attempt(std::move(call));
        auto asked = co_await std::move(asking);
        std::optional<QString> answered;
        std::optional<OtpCooldownException> wait;
        if (asked) {
            answered = *asked;
        } else {
            // A cooldown is no failure: the code sent earlier is still on its way.
            wait = asked.failure().as<OtpCooldownException>();
            // Any other failure is rethrown out of the work, and nothing below it runs.
            if (!wait) std::rethrow_exception(asked.failure().error);
        }
        // The screen may have closed during the request; nothing is touched then.
        if (!self) co_return;
        Impl& d = *self->d;
        const QString guessed = id.contains(QLatin1Char('@')) ? QStringLiteral("email") : QStringLiteral("whatsapp");
        d.identifier = id;
        if (answered) {
            d.channel = answered->isEmpty() ? guessed : *answered;
            d.codeField->clear();
            d.goTo(Step::Code);
            // A fresh code gets a 60-second wait before it can be sent again.
            d.cooldown->start(60);
        } else if (wait) {
            // A code sent earlier may still be typed; the countdown says when to ask again.
            common::showAppSnack(self, wait->message, true);
            d.channel = guessed;
            d.goTo(Step::Code);
            // The server's retryAfter sets the countdown in place of the usual 60.
            d.cooldown->start(wait->retryAfter);
        }
    };
    auto sending = running(self, self->d->sendButton, std::move(work));
    co_await std::move(sending);
}

QCoro::Task<> ForgotPasswordScreen::Impl::verify(QPointer<ForgotPasswordScreen> self) {
    if (!self || self->d->busy()) co_return;
    const QString code = self->d->codeField->text().trimmed();
    // The length is checked after trimming; the field's filter already keeps digits only.
    if (code.size() != 6) {
        common::showAppSnack(self, QStringLiteral("الرمز 6 أرقام"), true);
        co_return;
    }
    // The identifier used is the one the code was sent to, not whatever the hidden first field now
    // holds.
    const QString id = self->d->identifier;
    kit::SubmitWork work = [self, id, code]() -> QCoro::Task<> {
        const QString token = co_await AuthService::verifyResetCode(id, code);
        if (!self) co_return;
        self->d->resetToken = token;
        // Only once the awaited check has returned is the token stored and the step moved on.
        self->d->goTo(Step::Password);
    };
    auto verifying = running(self, self->d->verifyButton, std::move(work));
    co_await std::move(verifying);
}

QCoro::Task<> ForgotPasswordScreen::Impl::save(QPointer<ForgotPasswordScreen> self) {
    if (!self || self->d->busy()) co_return;
    Impl* d = self->d.get();
    std::optional<QString> shortError, repeatMismatch;
    // Both checks run, and both error lines are set together, each hidden when its own check
    // passes, before any request is made.
    if (d->newPassword->text().trimmed().size() < 8) shortError = QStringLiteral("يجب أن تكون كلمة السر 8 أحرف على الأقل");
    if (d->repeat->text() != d->newPassword->text()) repeatMismatch = QStringLiteral("الكلمتان غير متطابقتين");
    kit::setError(d->newPasswordError, shortError);
    kit::setError(d->repeatError, repeatMismatch);
    if (shortError || repeatMismatch) co_return;

    const QString id = d->identifier;
    const QString token = d->resetToken;
    const QString password = d->newPassword->text().trimmed();
    // The flag is shared with the work because the work does not hold the screen. It turns true
    // only when resetPassword returns, so a failed or skipped save ends here without the success
    // message.
    auto saved = std::make_shared<bool>(false);
    kit::SubmitWork work = [id, token, password, saved]() -> QCoro::Task<> {
        co_await AuthService::resetPassword(id, token, password);
        *saved = true;
    };
    auto saving = running(self, d->saveButton, std::move(work));
    co_await std::move(saving);
    if (!self || !*saved) co_return;
    common::showAppSnack(self, QStringLiteral("تغيّرت كلمة السر ✓"));
    // The page closes with the pair for the sign-in, once the submit helper is done with its button.
    if (Navigator* nav = Navigator::of(self)) nav->removeRoute(self, QVariant(QStringList{id, password}));
}
