/*
 * Decides whether to show the notification reminder and shows it. The granted answer is an
 * optional test override, otherwise true. maybeAskInContext enforces the count and gap limits kept
 * in Prefs before calling promptEnable. promptEnable asks for permission only when the user picks
 * the enable action.
 */
#include "screens/shell/notif_permission.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/clock.h"
#include "core/prefs.h"
#include "ui/alert_dialog.h"
#include "ui/app_icon.h"
#include "ui/app_sheet.h"
#include "kit/controls.h"
#include "ui/theme.h"

namespace {
// A function-local static that holds the test answer for the whole process; it is empty unless
// setAnswerForTest set it.
std::optional<bool>& answerOverride() {
    static std::optional<bool> value;
    return value;
}
}  // namespace

void NotifPermission::setAnswerForTest(std::optional<bool> granted) { answerOverride() = granted; }

QCoro::Task<bool> NotifPermission::isGranted() { co_return answerOverride().value_or(true); }

QCoro::Task<bool> NotifPermission::request() { co_return answerOverride().value_or(true); }

QCoro::Task<> NotifPermission::maybeAskInContext(QWidget* context) {
    QPointer<QWidget> ctx(context);
    const bool granted = co_await isGranted();
    if (granted) co_return;
    auto& prefs = Prefs::instance();
    co_await prefs.load();
    // Both keys default to 0, so on a first run the gap check compares now against 0 and passes.
    const qint64 count = prefs.getInt(QStringLiteral("notif_ask_count")).value_or(0);
    const qint64 last = prefs.getInt(QStringLiteral("notif_ask_at")).value_or(0);
    const qint64 now = app_clock::nowMs();
    // For example, with count 2 and the last ask 80 hours ago (288,000,000 ms, which is not below
    // 259,200,000), the reminder shows and the count becomes 3. Every later call then stops on the
    // count.
    if (count >= kMaxReminders || now - last < kReminderGapMs) co_return;
    // Counted as soon as it falls due, even if the screen goes before the dialog opens.
    const QString countKey = QStringLiteral("notif_ask_count");
    const QString atKey = QStringLiteral("notif_ask_at");
    (void)co_await prefs.setInt(countKey, count + 1);
    (void)co_await prefs.setInt(atKey, now);
    // The screen may close during the preference writes; the dialog is shown only if it still
    // exists.
    if (!ctx) co_return;
    (void)co_await promptEnable(ctx);
}

// Replaces the dialog's plain title with a danger icon and heading row, then reuses the dialog's
// own message text as a paragraph under it.
QCoro::Task<bool> NotifPermission::promptEnable(QWidget* context) {
    auto* dialog = new AlertDialog(QString(), QStringLiteral(
        "الإشعارات مُغلقة الآن — لن يصلك تنبيه عند وصول طلب جديد، وقد تفوتك طلبات! فعّل الإشعارات حتى يصلك كل طلب فور وصوله."));
    dialog->setObjectName(QStringLiteral("notifPromptDialog"));
    auto* head = new QWidget;
    auto* row = new QHBoxLayout(head);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(AppTheme::space::sm + AppTheme::space::xxs);
    QWidget* tile = kit::iconBox(QStringLiteral("alert:filled"), 22, AppTheme::danger, AppTheme::tileBg(AppTheme::danger),
                                 AppTheme::size::tileBox, AppTheme::radiusCard);
    QLabel* title = kit::label(QStringLiteral("فعّل إشعارات الطلبات"), kit::TextRole::Heading);
    row->addWidget(tile);
    row->addWidget(title, 1);
    auto* body = new QWidget;
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(head);
    QLabel* text = kit::paragraph(dialog->messageLabel()->text());
    col->addWidget(text);
    dialog->setContent(body);
    dialog->titleLabel()->hide();
    dialog->addAction(QStringLiteral("لاحقاً"), QStringLiteral("later"), AlertDialog::ActionKind::Text)
        ->setObjectName(QStringLiteral("notifLater"));
    QPushButton* enable = dialog->addAction(QStringLiteral("فعّل الإشعارات"), QStringLiteral("enable"),
                                            AlertDialog::ActionKind::Filled);
    enable->setObjectName(QStringLiteral("notifEnable"));
    enable->setIcon(app_icon::icon(QStringLiteral("alert"), AppTheme::surface, 18));
    const app_sheet::Result result = co_await app_sheet::showAppDialog(context, dialog);
    // Any result other than the "enable" key, including a dismissed dialog, returns false without
    // calling request().
    if (!result || result->toString() != QStringLiteral("enable")) co_return false;
    const bool granted = co_await request();
    co_return granted;
}
