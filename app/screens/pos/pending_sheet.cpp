/*
 * Shows a sheet listing the operations queued offline for the server. The constructor builds a
 * header with a "sync now" button and a content area holding a skeleton, then starts load. load
 * reads OfflineStore::queue and replaces the content with one of three things: a red error, an
 * "all synced" label or a scrolling list of cards. Refused operations get a delete button, which
 * asks for confirmation, deletes the operation and reloads; syncNow runs the caller's sync
 * function and then reloads. Each coroutine keeps a QPointer to the sheet and stops after an await
 * if the sheet has been destroyed.
 */
#include "screens/pos/pending_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/api_client.h"
#include "core/async.h"
#include "core/attempt.h"
#include "core/formatters.h"
#include "kit/controls.h"
#include "models/counter_lines.h"
#include "screens/pos/counter_widgets.h"
#include "screens/pos/pos_style.h"
#include "services/offline_store.h"
#include "services/pos_service.h"
#include "ui/alert_dialog.h"
#include "ui/app_icon.h"
#include "ui/app_sheet.h"
#include "ui/snack.h"
#include "widgets/busy_pulse.h"
#include "widgets/card_frame.h"
#include "widgets/list_skeleton.h"

namespace {

class PendingSheet : public QWidget {
public:
    // sync may be empty; syncNow checks it before calling, and still reloads the list either way.
    explicit PendingSheet(std::function<QCoro::Task<>()> sync) : sync_(std::move(sync)) {
        setObjectName(QStringLiteral("pendingSheet"));
        QVBoxLayout* col = counter_ui::sheetColumn(this);
        auto* header = new QHBoxLayout;
        header->addWidget(kit::label(QStringLiteral("بانتظار المزامنة"), kit::TextRole::Title), 1);
        syncButton_ = new QPushButton(app_icon::icon(QStringLiteral("arrow_sync"), AppTheme::primary, AppTheme::size::iconSm),
                                      QStringLiteral("مزامنة الآن"));
        syncButton_->setObjectName(QStringLiteral("syncNow"));
        syncButton_->setProperty("kind", QStringLiteral("text"));
        // The button runs the syncNow coroutine through kit::submit, with the counter's shared
        // failure text as the first option.
        kit::submit(syncButton_, [this] { return syncNow(); }, kit::SubmitOptions{counter_ui::kFailureText, {}, {}});
        header->addWidget(syncButton_);
        col->addLayout(header);
        col->addWidget(kit::paragraph(
            QStringLiteral("تُرسل بالترتيب تلقائياً عند توفر الإنترنت. العمليات المرفوضة من السيرفر تبقى هنا للمراجعة."),
            kit::TextRole::Caption, kit::Tone::Muted));
        content_ = new QVBoxLayout;
        col->addLayout(content_);
        // The skeleton stays only until load's first clearContent replaces it.
        content_->addWidget(new ListSkeleton);
        async::spawn(load());
    }

private:
    void clearContent() {
        kit::clearLayout(content_);
    }

    // Builds one card, named by its position in the queue. An operation counts as refused exactly
    // when it carries an error. Its icon follows the type: "sale" gets the scanner icon,
    // "open_session" the play icon, and any other type the lock.
    QWidget* card(const PendingOp& op, int index) {
        auto* c = new CardFrame;
        c->setObjectName(QStringLiteral("pendingOp%1").arg(index));
        auto* row = new QHBoxLayout(c);
        const bool refused = op.error.has_value();
        const QString iconName = op.type == QLatin1String("sale")           ? QStringLiteral("barcode_scanner")
                                 : op.type == QLatin1String("open_session") ? QStringLiteral("play")
                                                                            : QStringLiteral("lock_closed");
        row->addWidget(kit::icon(iconName, AppTheme::size::icon, refused ? AppTheme::danger : AppTheme::primary));
        auto* texts = new QVBoxLayout;
        const QString label = formatters::asString(json::field(op.meta, "label"));
        // The title falls back to the raw type when meta has no label. The amount is appended only
        // for a positive total, so a missing or zero total shows the title alone.
        QString title = label.isEmpty() ? op.type : label;
        const double total = formatters::asDouble(json::field(op.meta, "total"));
        if (total > 0) title += QStringLiteral(" — ") + Fmt::money(total, ApiClient::currency);
        auto* t = kit::paragraph(title, kit::TextRole::BodyStrong);
        t->setObjectName(QStringLiteral("opTitle"));
        texts->addWidget(t);
        auto* time = kit::label(counter_lines::queueTimeLabel(op.createdAt), kit::TextRole::Caption, kit::Tone::Muted);
        time->setObjectName(QStringLiteral("opTime"));
        texts->addWidget(time);
        if (refused) {
            auto* why = kit::paragraph(QStringLiteral("رفضها السيرفر: ") + *op.error, kit::TextRole::CaptionStrong,
                                       kit::Tone::Danger);
            why->setObjectName(QStringLiteral("opError"));
            texts->addWidget(why);
        }
        row->addLayout(texts, 1);
        if (refused) {
            auto* del = new QToolButton;
            del->setObjectName(QStringLiteral("deleteOp"));
            del->setIcon(app_icon::icon(QStringLiteral("delete"), AppTheme::danger, AppTheme::size::icon));
            del->setToolTip(QStringLiteral("حذف"));
            del->setAutoRaise(true);
            // The operation is copied because op refers into load's vector, which is gone once
            // load returns.
            const PendingOp copy = op;
            connect(del, &QToolButton::clicked, this, [this, copy] { async::spawn(remove(copy)); });
            row->addWidget(del);
        }
        return c;
    }

    // Every reload clears the content first, so repeated calls from remove and syncNow replace the
    // list rather than stacking new lists under it.
    QCoro::Task<> load() {
        QPointer<PendingSheet> alive(this);
        auto call = OfflineStore::queue();
        auto reading = async::attempt(std::move(call));
        auto answer = co_await std::move(reading);
        // The sheet may have been closed while the queue was being read.
        if (!alive) co_return;
        clearContent();
        if (!answer) {
            // An unreadable queue is said in red, never shown as "all synced".
            auto* failed = kit::label(answer.error(), kit::TextRole::Body, kit::Tone::Danger);
            failed->setObjectName(QStringLiteral("queueError"));
            failed->setWordWrap(true);
            failed->setAlignment(Qt::AlignCenter);
            content_->addWidget(failed);
            co_return;
        }
        const std::vector<PendingOp>& ops = *answer;
        if (ops.empty()) {
            auto* done = kit::label(QStringLiteral("لا عمليات معلّقة — كل شيء متزامن ✓"), kit::TextRole::BodyStrong,
                                    kit::Tone::Success);
            done->setObjectName(QStringLiteral("queueEmpty"));
            done->setAlignment(Qt::AlignCenter);
            content_->addWidget(done);
            co_return;
        }
        auto* list = new QWidget;
        list->setObjectName(QStringLiteral("pendingList"));
        auto* listCol = new QVBoxLayout(list);
        listCol->setContentsMargins(0, 0, 0, 0);
        int i = 0;
        for (const PendingOp& op : ops) listCol->addWidget(card(op, i++));
        listCol->addStretch(1);
        auto* scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidget(list);
        const QWidget* top = window();
        // The height is capped at half the window, or 400 when there is no window; for a 900-high
        // window the cap is 450. The minimum is the smaller of that cap and the list's own height,
        // so a short list is not squeezed while a long one scrolls.
        scroll->setMaximumHeight(top ? top->height() / 2 : 400);
        scroll->setMinimumHeight(std::min(scroll->maximumHeight(), list->sizeHint().height()));
        content_->addWidget(scroll);
    }

    // op is taken by value because the reload at the end destroys the card and the lambda that
    // held it.
    QCoro::Task<> remove(PendingOp op) {
        QPointer<PendingSheet> alive(this);
        auto* dialog = new AlertDialog(QStringLiteral("حذف العملية؟"),
                                       QStringLiteral("لن تُرفع هذه العملية للسيرفر نهائياً. احذفها فقط إذا عالجتها يدوياً."));
        dialog->setObjectName(QStringLiteral("deleteOpDialog"));
        dialog->addAction(QStringLiteral("تراجع"), false, AlertDialog::ActionKind::Text)
            ->setObjectName(QStringLiteral("deleteOpCancel"));
        dialog->addAction(QStringLiteral("حذف"), true, AlertDialog::ActionKind::Danger)
            ->setObjectName(QStringLiteral("deleteOpConfirm"));
        auto asking = app_sheet::showAppDialog(this, dialog);
        const app_sheet::Result answer = co_await std::move(asking);
        // Nothing happens when the dialog is cancelled, returns no result or returns false.
        if (!alive || !answer || !answer->toBool()) co_return;
        // Whatever the outcome, the reload below shows what the queue holds now.
        auto call = PosService::deletePendingOp(op.ref);
        auto deleting = async::attempt(std::move(call));
        const auto deleted = co_await std::move(deleting);
        if (!alive) co_return;
        // A failed delete shows a snack, and the list still reloads.
        if (!deleted) common::showErrorSnack(deleted.error());
        auto reloading = load();
        co_await std::move(reloading);
    }

    // Any failure from the sync is swallowed here; only the reload's view of the queue is shown.
    QCoro::Task<> syncNow() {
        QPointer<PendingSheet> alive(this);
        if (sync_) {
            // The terminal's sync reports its own outcome; the list shows what is left.
            auto call = sync_();
            auto syncing = async::attempt(std::move(call));
            (void)co_await std::move(syncing);
        }
        if (!alive) co_return;
        auto reloading = load();
        co_await std::move(reloading);
    }

    std::function<QCoro::Task<>()> sync_;
    QPushButton* syncButton_ = nullptr;
    QVBoxLayout* content_ = nullptr;
};

}  // namespace

namespace pending_sheet {

// The sheet is created here and handed to showAppSheet; this task completes when that task
// completes.
QCoro::Task<> show(QWidget* context, std::function<QCoro::Task<>()> syncNow) {
    auto* sheet = new PendingSheet(std::move(syncNow));
    auto showing = app_sheet::showAppSheet(context, sheet, counter_ui::sheetOptions());
    co_await std::move(showing);
}

}  // namespace pending_sheet
