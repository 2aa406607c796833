/*
 * Runs the sign-out and account-deletion flows as coroutines that chain modal dialogs. Each step
 * awaits the previous answer, re-checks the context widget through a QPointer after every await,
 * and stops on anything but an explicit yes. Sign-out first reads the device's unsynced queue per
 * store and warns before anything is dropped. Deletion asks for confirmation, then a reason
 * survey, then the password, and only then calls the server. Both flows end in landOnSignIn, which
 * replaces the root navigator's stack with the login page.
 */
#include "screens/common/account_actions.h"

#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>
#include <vector>

#include "core/api_client.h"
#include "core/api_exception.h"
#include "core/async.h"
#include "core/attempt.h"
#include "core/completer.h"
#include "core/formatters.h"
#include "screens/screen_registry.h"
#include "services/auth_service.h"
#include "services/feedback_service.h"
#include "services/offline_store.h"
#include "ui/alert_dialog.h"
#include "ui/app_sheet.h"
#include "kit/controls.h"
#include "ui/navigator.h"
#include "ui/notifications.h"
#include "ui/snack.h"
#include "ui/theme.h"
#include "screens/auth/auth_routes.h"

namespace {

using Reasons = std::vector<std::pair<QString, QString>>;

// Builds an unshown two-action alert. A text-style cancel answers "no" and is named objectName
// plus "Cancel". A danger-style confirm answers "yes" and takes confirmName. The caller decides
// how to show it.
AlertDialog* question(const QString& objectName, const QString& title, const QString& message,
                      const QString& confirm, const QString& confirmName) {
    auto* dialog = new AlertDialog(title, message);
    dialog->setObjectName(objectName);
    dialog->addAction(QStringLiteral("تراجع"), QStringLiteral("no"), AlertDialog::ActionKind::Text)
        ->setObjectName(objectName + QStringLiteral("Cancel"));
    QPushButton* yes = dialog->addAction(confirm, QStringLiteral("yes"), AlertDialog::ActionKind::Danger);
    yes->setObjectName(confirmName);
    yes->setMinimumSize(120, 44);
    return dialog;
}

// A dismissed dialog gives an empty result and the cancel action gives "no"; both count as no.
// Only a present result reading exactly "yes" counts as yes.
bool saidYes(const app_sheet::Result& result) {
    return result && result->toString() == QStringLiteral("yes");
}

// The sign-in page as the only page of the root navigator.
void landOnSignIn() {
    // With no app navigator nothing happens and the current page stays.
    if (Navigator* root = notifications::appNavigator())
        async::spawn(root->pushAndRemoveAll(screens::open(routes::Login{})));
}

// The survey of why the merchant leaves.
class ReasonSheet : public QWidget {
public:
    // Adds one radio per (key, label) pair in the given order. They share one QButtonGroup, so at
    // most one reason is chosen at a time.
    explicit ReasonSheet(const Reasons& reasons) {
        setObjectName(QStringLiteral("deleteReasonSheet"));
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(AppTheme::space::lg + AppTheme::space::xs, AppTheme::space::lg, AppTheme::space::lg + AppTheme::space::xs, AppTheme::space::lg);
        col->setSpacing(AppTheme::space::sm);
        QLabel* title = kit::label(QStringLiteral("ليش بدّك تحذف حسابك؟"), kit::TextRole::Title);
        QLabel* line = kit::paragraph(QStringLiteral("جوابك بيوصل لصاحب المنصّة مباشرة، وبيساعدنا نصلّح اللي ناقص."),
                                      kit::TextRole::Body, kit::Tone::Muted);
        col->addWidget(title);
        col->addWidget(line);
        auto* group = new QButtonGroup(this);
        for (const auto& [key, label] : reasons) {
            auto* radio = new QRadioButton(label);
            radio->setObjectName(QStringLiteral("reason_") + key);
            group->addButton(radio);
            // The init-capture gives each lambda its own copy of the key. Only the toggled-on
            // signal is handled, so once a reason is picked chosen_ never goes back to empty.
            connect(radio, &QRadioButton::toggled, this, [this, key = key](bool on) {
                if (on) {
                    chosen_ = key;
                    refresh();
                }
            });
            col->addWidget(radio);
        }
        details_ = new QPlainTextEdit;
        details_->setObjectName(QStringLiteral("reasonDetails"));
        details_->setFixedHeight(80);
        connect(details_, &QPlainTextEdit::textChanged, this, [this] {
            // Caps the details at 2000 characters. setPlainText emits textChanged again, and that
            // second pass finds 2000 or fewer and only refreshes. A 2500-character paste keeps its
            // first 2000.
            if (details_->toPlainText().size() > 2000) details_->setPlainText(details_->toPlainText().left(2000));
            refresh();
        });
        col->addWidget(details_);
        go_ = new QPushButton(QStringLiteral("متابعة الحذف"));
        go_->setObjectName(QStringLiteral("reasonContinue"));
        go_->setProperty("kind", "danger");
        go_->setMinimumHeight(44);
        connect(go_, &QPushButton::clicked, this, [this] {
            // The button is already disabled when not ready; this guard also covers a click that
            // arrives anyway.
            if (!ready()) return;
            // Details come first and the key second. showDeleteReasonSheet relies on this order.
            app_sheet::close(this, QVariantList{details_->toPlainText().trimmed(), chosen_});
        });
        auto* back = new QPushButton(QStringLiteral("تراجع"));
        back->setObjectName(QStringLiteral("reasonBack"));
        back->setFlat(true);
        // Closing without a value gives an empty result, which the caller reads as backing out.
        connect(back, &QPushButton::clicked, this, [this] { app_sheet::close(this); });
        col->addWidget(go_);
        col->addWidget(back);
        // Runs once at construction so the button starts disabled and the placeholder matches "no
        // reason yet".
        refresh();
    }

private:
    // Needs a chosen key. For "other" it also needs at least 3 characters after trimming, so "  ab
    // " (2) is not ready.
    bool ready() const {
        if (chosen_.isEmpty()) return false;
        return chosen_ != QStringLiteral("other") || details_->toPlainText().trimmed().size() >= 3;
    }
    // The placeholder marks the details as required only for "other".
    void refresh() {
        details_->setPlaceholderText(chosen_ == QStringLiteral("other") ? QStringLiteral("احكيلنا ليش (لازم)")
                                                                         : QStringLiteral("بدّك تضيف شي؟ (اختياري)"));
        go_->setEnabled(ready());
    }

    // Empty until the first radio is switched on.
    QString chosen_;
    QPlainTextEdit* details_;
    QPushButton* go_;
};

}  // namespace

namespace delete_reason_sheet {

// Builds the sheet only after the reason list is settled, so the sheet can appear up to
// reasonsLimit after the call.
QCoro::Task<std::optional<std::pair<QString, QString>>> showDeleteReasonSheet(QWidget* context) {
    QPointer<QWidget> ctx(context);
    // The server's list when it answers in time, else the built-in one.
    async::Completer<Reasons> reasons;
    // Takes the completer by value. A failed or empty answer falls back to the built-in reasons
    // instead of leaving the wait open.
    auto ask = [](async::Completer<Reasons> done) -> QCoro::Task<> {
        auto call = FeedbackService::state();
        auto asking = async::attempt(std::move(call));
        const auto state = co_await std::move(asking);
        done.complete(state ? state->deletionReasons : FeedbackState::builtInReasons());
    };
    async::spawn(ask(reasons));
    // The timer is parented to the application rather than the context, so the fallback still
    // fires if the calling page goes away.
    QTimer::singleShot(reasonsLimit, QCoreApplication::instance(),
                       [reasons]() mutable { reasons.complete(FeedbackState::builtInReasons()); });
    const Reasons list = co_await reasons.wait();
    // The wait may have taken seconds, so the context is checked again before a sheet is parented
    // to it.
    if (!ctx) co_return std::nullopt;
    auto* sheet = new ReasonSheet(list);
    const app_sheet::Result result = co_await app_sheet::showAppSheet(ctx, sheet);
    if (!result) co_return std::nullopt;
    const QVariantList pair = result->toList();
    // Any result that is not exactly two values is treated like backing out.
    if (pair.size() != 2) co_return std::nullopt;
    co_return std::make_pair(pair[0].toString(), pair[1].toString());
}

}  // namespace delete_reason_sheet

namespace delete_account_dialog {

// Asks for the password in a dialog whose confirm stays disabled while the field is empty.
QCoro::Task<std::optional<DeleteAccountProof>> showDeleteAccountProof(QWidget* context) {
    auto* dialog = new AlertDialog(QStringLiteral("أكّد أنه حسابك"));
    dialog->setObjectName(QStringLiteral("deleteProofDialog"));
    auto* body = new QWidget;
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    QLabel* text = kit::paragraph(QStringLiteral(
        "الحذف نهائي، لذا نتأكّد للمرة الأخيرة أنك صاحب الحساب. أكّد بالطريقة نفسها التي تسجّل بها دخولك."));
    QLabel* label = kit::label(QStringLiteral("كلمة المرور"));
    auto* field = new QLineEdit;
    field->setObjectName(QStringLiteral("deletePassword"));
    field->setEchoMode(QLineEdit::Password);
    col->addWidget(text);
    col->addWidget(label);
    col->addWidget(field);
    dialog->setContent(body);
    dialog->addAction(QStringLiteral("تراجع"), QStringLiteral("no"), AlertDialog::ActionKind::Text)
        ->setObjectName(QStringLiteral("deleteProofCancel"));
    QPushButton* confirm =
        dialog->addAction(QStringLiteral("حذف نهائي"), QStringLiteral("yes"), AlertDialog::ActionKind::Danger);
    confirm->setObjectName(QStringLiteral("deleteProofConfirm"));
    confirm->setEnabled(false);
    QObject::connect(field, &QLineEdit::textChanged, confirm,
                     [confirm](const QString& t) { confirm->setEnabled(!t.isEmpty()); });
    QPointer<QLineEdit> pw(field);
    // Focus is deferred to the event loop so it lands after the dialog is built. The QPointer
    // skips it if the field is already gone.
    QTimer::singleShot(0, field, [pw] {
        if (pw) pw->setFocus();
    });
    // The typed password is read before the dialog's widgets go.
    auto typed = std::make_shared<QString>();
    // Mirrors every edit into a shared string that outlives the dialog's widgets.
    QObject::connect(field, &QLineEdit::textChanged, field, [typed](const QString& t) { *typed = t; });
    const app_sheet::Result result =
        co_await app_sheet::showAppDialog(context, app_sheet::sheetAware(context, dialog));
    // Needs both the yes answer and a non-empty password. Whitespace-only text passes, since it is
    // not trimmed.
    if (!saidYes(result) || typed->isEmpty()) co_return std::nullopt;
    co_return DeleteAccountProof{*typed};
}

}  // namespace delete_account_dialog

namespace account_actions {

// "عملية بيع واحدة وعملية أخرى لم تصلا إلى الخادم", "3 عمليات بيع لم تصل إلى الخادم": sales
// counted as sales and a shift opened or closed as an operation, each in the count's form.
QString unsyncedPhrase(int sales, int others) {
    // Zero of both gives an empty string; a single kind gives one part. Fmt::count picks among
    // four forms for the count. For example, sales 3 and others 0 gives only the sales part.
    QStringList parts;
    if (sales > 0)
        parts << Fmt::count(sales, QStringLiteral("عملية بيع واحدة"), QStringLiteral("عمليتا بيع"),
                            QStringLiteral("عمليات بيع"), QStringLiteral("عملية بيع"));
    if (others > 0) {
        // Other operations are called "other" only when sales were named before them; alone they
        // are plain operations.
        parts << (sales > 0 ? Fmt::count(others, QStringLiteral("عملية أخرى"), QStringLiteral("عمليتان أخريان"),
                                         QStringLiteral("عمليات أخرى"), QStringLiteral("عملية أخرى"))
                            : Fmt::count(others, QStringLiteral("عملية واحدة"), QStringLiteral("عمليتان"),
                                         QStringLiteral("عمليات"), QStringLiteral("عملية")));
    }
    // Two parts are joined by the Arabic "and".
    return parts.join(QStringLiteral(" و"));
}

namespace {

// The verb after the phrase: the dual for two operations, of one kind or one of each, else
// the singular feminine.
QString notArrived(int sales, int others) {
    // The total picks the form. (1,1) and (2,0) take the dual; (1,0) and (3,0) take the singular.
    return sales + others == 2 ? QStringLiteral(" لم تصلا إلى الخادم") : QStringLiteral(" لم تصل إلى الخادم");
}

}  // namespace

// Nothing is signed out unless every dialog on the way is answered yes and the logout call
// succeeds.
QCoro::Task<> confirmLogout(QWidget* context) {
    QPointer<QWidget> ctx(context);
    auto* first = question(QStringLiteral("logoutDialog"), QStringLiteral("تسجيل الخروج؟"), QString(),
                           QStringLiteral("خروج"), QStringLiteral("logoutConfirm"));
    const app_sheet::Result answer = co_await app_sheet::showAppDialog(context, first);
    if (!saidYes(answer) || !ctx) co_return;

    // Every unsynced operation of this device is counted, this store's and any other's: the
    // others are named and stay, this store's go with the sign-out.
    auto counting = async::attempt(OfflineStore::unsyncedKindsByStore());
    const auto stores = co_await std::move(counting);
    if (!ctx) co_return;
    if (!stores) {
        // Unknown is not none: nothing is signed out while the queue cannot be read.
        common::showAppSnack(ctx, stores.error(), true);
        co_return;
    }
    // Each queue entry's store is compared with this identifier to split the current store's
    // operations from the others.
    const QString current = OfflineStore::current();
    int own = 0;
    QString ownText;
    QString others;
    for (const OfflineStore::Unsynced& u : *stores) {
        if (u.store == current) {
            // Only the current store's count decides whether its sales are named as lost on
            // sign-out.
            own = u.sales + u.others;
            ownText = unsyncedPhrase(u.sales, u.others) + notArrived(u.sales, u.others);
            continue;
        }
        // Each other store gets its own paragraph, beginning with a newline.
        others += QStringLiteral("\nوعلى هذا الجهاز ") + unsyncedPhrase(u.sales, u.others) + QStringLiteral(" لمتجر «") +
                  u.store + QStringLiteral("»") + notArrived(u.sales, u.others) +
                  QStringLiteral("؛ تبقى محفوظة وتُزامَن عندما يدخل هذا المتجر مجدداً.");
    }
    // The warning appears when any store has pending operations. With an empty queue the flow goes
    // straight to sign-out.
    if (own > 0 || !others.isEmpty()) {
        const QString text = own > 0 ? QStringLiteral("لديك ") + ownText +
                                           QStringLiteral(". إذا خرجت الآن ستُحذف من الجهاز.") + others
                                     : others.mid(1);
        auto* warn = new AlertDialog(QStringLiteral("هناك عمليات لم تتزامن"), text);
        warn->setObjectName(QStringLiteral("unsyncedDialog"));
        // The button labels only speak of syncing or deleting when the current store has something
        // to lose.
        warn->addAction(own > 0 ? QStringLiteral("تراجع — أريد مزامنتها") : QStringLiteral("تراجع"), QStringLiteral("no"),
                        AlertDialog::ActionKind::Text)
            ->setObjectName(QStringLiteral("unsyncedKeep"));
        warn->addAction(own > 0 ? QStringLiteral("اخرج واحذفها") : QStringLiteral("خروج"), QStringLiteral("yes"),
                        AlertDialog::ActionKind::Danger)
            ->setObjectName(QStringLiteral("unsyncedDiscard"));
        const app_sheet::Result second = co_await app_sheet::showAppDialog(ctx, warn);
        // Anything but the explicit discard keeps the session and every queued sale.
        if (!saidYes(second)) co_return;
    }

    // A failed token call never keeps anyone signed in.
    auto unregister = NotificationService::instance().registerToken();
    auto unregistering = async::attempt(std::move(unregister));
    (void)co_await std::move(unregistering);
    auto leaving = async::attempt(AuthService::logout());
    const auto left = co_await std::move(leaving);
    if (!ctx) co_return;
    if (!left) {
        // The queue could not be cleared: the cashier stays signed in and is told why.
        common::showAppSnack(ctx, left.error(), true);
        co_return;
    }
    landOnSignIn();
}

QCoro::Task<> confirmDeleteAccount(QWidget* context) {
    QPointer<QWidget> ctx(context);
    // The owner's text also warns that the store closes for its customers.
    const QString text = ApiClient::role == QStringLiteral("owner")
                             ? QStringLiteral("سيُحذف حسابك ويُغلق متجرك نهائيًا، ولن يعود متاحًا لزبائنك. هذا الإجراء لا يمكن التراجع عنه.")
                             : QStringLiteral("سيُحذف حسابك نهائيًا من هذا المتجر. هذا الإجراء لا يمكن التراجع عنه.");
    auto* first = question(QStringLiteral("deleteAccountDialog"), QStringLiteral("حذف الحساب نهائياً؟"), text,
                           QStringLiteral("متابعة"), QStringLiteral("deleteAccountContinue"));
    const app_sheet::Result answer = co_await app_sheet::showAppDialog(context, first);
    if (!saidYes(answer) || !ctx) co_return;

    // Each step runs only after the previous one: the survey after the first yes, and the password
    // after a reason.
    const auto reason = co_await delete_reason_sheet::showDeleteReasonSheet(ctx);
    if (!reason || !ctx) co_return;
    const auto proof = co_await delete_account_dialog::showDeleteAccountProof(ctx);
    if (!proof) co_return;

    auto unregister = NotificationService::instance().registerToken();
    auto unregistering = async::attempt(std::move(unregister));
    (void)co_await std::move(unregistering);
    // The password, then the reason key (second), then the details (first).
    auto call = AuthService::deleteAccount(proof->password, reason->second, reason->first);
    auto deleting = async::attempt(std::move(call));
    const auto deleted = co_await std::move(deleting);
    if (!ctx) co_return;
    if (!deleted) {
        common::showAppSnack(ctx, deleted.error(), true);
        co_return;
    }
    // The call's value is shown as a normal, non-error snack before leaving.
    common::showAppSnack(ctx, *deleted);
    landOnSignIn();
}

}  // namespace account_actions
