// The registration screen's actions: a one-time code sent and checked, and the account
// created, each through the screen's one lock.

#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <optional>

#include "core/api_client.h"
#include "core/api_exception.h"
#include "core/async.h"
#include "core/attempt.h"
#include "core/phone_length.h"
#include "core/platform_env.h"
#include "kit/submit.h"
#include "screens/auth/register_screen_impl.h"
#include "screens/auth/resend_countdown.h"
#include "screens/common/setup_assistant.h"
#include "screens/screen_registry.h"
#include "screens/shell/shell_routes.h"
#include "services/auth_service.h"
#include "ui/navigator.h"
#include "ui/snack.h"

using register_parts::digitsOf;

// Handles the owner step's next button. The owner fields and the phone are checked first, and each
// failure is shown and ends the call. A verified owner moves straight to the store step; otherwise
// a code goes out through sendCode. That code goes by e-mail only when WhatsApp was refused
// earlier and an e-mail is typed, and by WhatsApp in every other case.
QCoro::Task<> RegisterScreen::Impl::goNext(QPointer<RegisterScreen> self) {
    if (!self) co_return;
    Impl& d = *self->d;
    // All actions share one SubmitGroup, so a press while any of them runs is dropped, not queued.
    if (d.actions->isRunning()) co_return;
    if (!d.validateOwner()) co_return;
    // Only the digits count, so a number typed in Arabic-Indic digits or with spaces is measured
    // the same as its Latin digits.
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
    if (d->actions->isRunning()) co_return;
    // An empty channel means the one the last code used. The resend button passes the stored
    // channel and the e-mail link passes "email".
    const QString used = channel.isEmpty() ? d->channel : channel;
    const bool whatsapp = used == QStringLiteral("whatsapp");
    const QString destination = whatsapp ? d->fullPhone() : d->email->text();
    // A cooldown is no failure to show as one: a code received earlier can still be typed.
    auto wait = std::make_shared<std::optional<OtpCooldownException>>();
    // Both flags are shared with the work so they can still be read after the group has taken and
    // run it. refusedByServer tells a server refusal apart from a failure that never reached the
    // server.
    auto refusedByServer = std::make_shared<bool>(false);
    kit::SubmitWork work = [whatsapp, destination, wait, refusedByServer]() -> QCoro::Task<> {
        auto call = whatsapp ? AuthService::sendWhatsappCode(destination) : AuthService::sendEmailCode(destination);
        auto sending = async::attempt(std::move(call));
        const auto sent = co_await std::move(sending);
        if (sent) co_return;
        *wait = sent.failure().as<OtpCooldownException>();
        if (*wait) co_return;
        *refusedByServer = sent.failure().fromServer;
        // Any other failure is rethrown for the group's run to handle, after noting whether the
        // server gave it.
        std::rethrow_exception(sent.failure().error);
    };
    auto submitting = d->actions->run(button, std::move(work));
    const bool sent = co_await std::move(submitting);
    // The screen may have closed during the await, so d is read again from self and never kept
    // across it.
    if (!self) co_return;
    d = self->d.get();
    if (*wait) {
        d->channel = used;
        d->codeSent = true;
        // The countdown takes the server's retry time. The code field is not cleared, because the
        // earlier code can still be typed.
        d->countdown->start((*wait)->retryAfter);
        d->refresh();
        // Deferred one event-loop turn so the box that refresh() just showed is laid out before
        // scrolling to it. With code as the context, the call is dropped if the field is gone.
        QTimer::singleShot(0, d->code, [self] {
            if (self) self->d->revealCodeBox();
        });
        common::showAppSnack(self, (*wait)->message, true);
    } else if (sent) {
        d->channel = used;
        d->code->clear();
        d->codeSent = true;
        // A fresh code clears any old one from the field and blocks resending for 60 seconds.
        d->countdown->start(60);
        d->refresh();
        QTimer::singleShot(0, d->code, [self] {
            if (!self) return;
            self->d->revealCodeBox();
            self->d->code->setFocus();
        });
        common::showAppSnack(self, whatsapp ? QStringLiteral("أرسلنا لك رمز التحقق على واتساب.")
                                            : QStringLiteral("أرسلنا لك رمز التحقق على بريدك."));
    } else {
        // WhatsApp refused the number: the e-mail becomes the way to get a code.
        if (*refusedByServer && whatsapp) {
            // Only a refusal from the server over WhatsApp opens the e-mail route. A failure that
            // never reached the server leaves the channel as it was.
            d->waFailed = true;
            d->codeSent = false;
        }
        d->refresh();
    }
}

// Checks the typed code on the channel the last code used. On success it keeps the returned token
// and moves to the store step; a rejected code leaves the box open for another try.
QCoro::Task<> RegisterScreen::Impl::checkCode(QPointer<RegisterScreen> self) {
    if (!self) co_return;
    Impl* d = self->d.get();
    if (d->actions->isRunning()) co_return;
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
    auto checking = d->actions->run(button, std::move(work));
    const bool verified = co_await std::move(checking);
    if (!self) co_return;
    d = self->d.get();
    if (verified) {
        // Each channel keeps its own token. The e-mail token is tied to the trimmed address it
        // proved, so onEmailEdited can drop it when the address changes.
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

// Creates the account. The store fields, the phone, the heard-from choice and the terms are
// checked in that order, and the first failure is shown as a snack and ends the call. After that,
// every value goes to registerStore through the group.
QCoro::Task<> RegisterScreen::Impl::submit(QPointer<RegisterScreen> self) {
    if (!self) co_return;
    Impl* d = self->d.get();
    if (d->actions->isRunning()) co_return;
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
    // The note is sent only for a source that asks for one. Text left in the field after switching
    // to another source is dropped.
    f.heardFromNote = d->heardNoteHint() ? d->heardNote->text() : QString();
    f.email = d->email->text().trimmed();
    f.ownerName = d->ownerName->text();
    f.password = d->password->text();
    f.storeName = d->storeName->text();
    f.phone = full;
    // A point-of-sale account always registers as retail, whatever store type card was picked.
    f.storeType = d->isPos() ? QStringLiteral("retail") : d->storeType;
    f.subdomain = d->address->text();
    const bool pos = d->isPos();

    kit::SubmitWork work = [f]() -> QCoro::Task<> {
        auto call = AuthService::registerStore(f);
        co_await std::move(call);
    };
    QPointer<QAbstractButton> button(d->submitButton);
    auto creating = d->actions->run(button, std::move(work));
    const bool created = co_await std::move(creating);
    // Gone: the session is stored, the screen that asked is not there any more. Refused: the
    // group gave every control back and every value stays.
    if (!self || !created) co_return;

    // Signed up: the shell alone on the stack, and for online stores the assistant over it.
    Navigator* nav = Navigator::of(self);
    if (!nav) co_return;
    QPointer<QWidget> shell(screens::open(routes::Shell{}));
    // The shell replaces the whole stack without being awaited. Only accounts for which isPos()
    // was false get the setup assistant, and only while the shell widget still exists.
    async::spawn(nav->pushAndRemoveAll(shell));
    if (!pos && shell) co_await setup_assistant::openSetupAssistant(shell);
}

QCoro::Task<> RegisterScreen::Impl::openLegal(QPointer<RegisterScreen> self, QString path) {
    const QString url = QStringLiteral("https://") + ApiClient::serviceDomain() + path;
    auto launch = platform_env::launchExternalSafe(url);
    auto launching = async::attempt(std::move(launch));
    const auto opened = co_await std::move(launching);
    if (!(opened && *opened) && self) common::showAppSnack(self, QStringLiteral("تعذّر فتح الرابط."), true);
}
