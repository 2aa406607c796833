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
#include "core/formatters.h"
#include "models/counter_lines.h"
#include "screens/pos/counter_widgets.h"
#include "screens/pos/pos_style.h"
#include "services/offline_store.h"
#include "services/pos_service.h"
#include "ui/app_sheet.h"
#include "ui/snack.h"
#include "widgets/alert_dialog.h"
#include "widgets/app_icon.h"
#include "widgets/busy_pulse.h"
#include "widgets/card_frame.h"
#include "widgets/list_skeleton.h"

namespace {

class PendingSheet : public QWidget {
public:
    explicit PendingSheet(std::function<QCoro::Task<>()> sync) : sync_(std::move(sync)) {
        setObjectName(QStringLiteral("pendingSheet"));
        QVBoxLayout* col = nullptr;
        auto* body = counter_ui::sheetBody(&col);
        (new QVBoxLayout(this))->addWidget(body);
        layout()->setContentsMargins(0, 0, 0, 0);
        auto* header = new QHBoxLayout;
        header->addWidget(counter_ui::label(QStringLiteral("بانتظار المزامنة"), pos_style::title(), AppTheme::ink), 1);
        syncButton_ = new QPushButton(app_icon::icon(QStringLiteral("arrow_sync"), AppTheme::primary, 18),
                                      QStringLiteral("مزامنة الآن"));
        syncButton_->setObjectName(QStringLiteral("syncNow"));
        syncButton_->setProperty("kind", QStringLiteral("text"));
        connect(syncButton_, &QPushButton::clicked, this, [this] { async::spawn(syncNow()); });
        header->addWidget(syncButton_);
        col->addLayout(header);
        col->addWidget(counter_ui::label(
            QStringLiteral("تُرسل بالترتيب تلقائياً عند توفر الإنترنت. العمليات المرفوضة من السيرفر تبقى هنا للمراجعة."),
            pos_style::small(), AppTheme::muted));
        content_ = new QVBoxLayout;
        col->addLayout(content_);
        content_->addWidget(new ListSkeleton);
        async::spawn(load());
    }

private:
    void clearContent() {
        while (QLayoutItem* item = content_->takeAt(0)) {
            if (item->widget()) item->widget()->deleteLater();
            delete item;
        }
    }

    QWidget* card(const PendingOp& op, int index) {
        auto* c = new CardFrame;
        c->setObjectName(QStringLiteral("pendingOp%1").arg(index));
        auto* row = new QHBoxLayout(c);
        const bool refused = op.error.has_value();
        const QString iconName = op.type == QLatin1String("sale")           ? QStringLiteral("barcode_scanner")
                                 : op.type == QLatin1String("open_session") ? QStringLiteral("play")
                                                                            : QStringLiteral("lock_closed");
        auto* icon = new QLabel;
        icon->setPixmap(app_icon::pixmap(iconName, 22, refused ? AppTheme::danger : AppTheme::primary, devicePixelRatioF()));
        row->addWidget(icon);
        auto* texts = new QVBoxLayout;
        const QString label = formatters::asString(json::field(op.meta, "label"));
        QString title = label.isEmpty() ? op.type : label;
        const double total = formatters::asDouble(json::field(op.meta, "total"));
        if (total > 0) title += QStringLiteral(" — ") + Fmt::money(total, ApiClient::currency);
        auto* t = counter_ui::label(title, pos_style::body(700), AppTheme::ink);
        t->setObjectName(QStringLiteral("opTitle"));
        texts->addWidget(t);
        auto* time = counter_ui::label(counter_lines::queueTimeLabel(op.createdAt), pos_style::small(), AppTheme::muted);
        time->setObjectName(QStringLiteral("opTime"));
        texts->addWidget(time);
        if (refused) {
            auto* why = counter_ui::label(QStringLiteral("رفضها السيرفر: ") + *op.error, pos_style::small(600), AppTheme::danger);
            why->setObjectName(QStringLiteral("opError"));
            texts->addWidget(why);
        }
        row->addLayout(texts, 1);
        if (refused) {
            auto* del = new QToolButton;
            del->setObjectName(QStringLiteral("deleteOp"));
            del->setIcon(app_icon::icon(QStringLiteral("delete"), AppTheme::danger, 20));
            del->setToolTip(QStringLiteral("حذف"));
            del->setAutoRaise(true);
            const PendingOp copy = op;
            connect(del, &QToolButton::clicked, this, [this, copy] { async::spawn(remove(copy)); });
            row->addWidget(del);
        }
        return c;
    }

    QCoro::Task<> load() {
        QPointer<PendingSheet> alive(this);
        std::vector<PendingOp> ops;
        try {
            ops = co_await OfflineStore::queue();
        } catch (...) {
            ops.clear();  // an unreadable queue shows as empty
        }
        if (!alive) co_return;
        clearContent();
        if (ops.empty()) {
            auto* done = counter_ui::label(QStringLiteral("لا عمليات معلّقة — كل شيء متزامن ✓"), pos_style::body(700),
                                           AppTheme::success);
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
        scroll->setMaximumHeight(top ? top->height() / 2 : 400);
        scroll->setMinimumHeight(std::min(scroll->maximumHeight(), list->sizeHint().height()));
        content_->addWidget(scroll);
    }

    QCoro::Task<> remove(PendingOp op) {
        QPointer<PendingSheet> alive(this);
        auto* dialog = new AlertDialog(QStringLiteral("حذف العملية؟"),
                                       QStringLiteral("لن تُرفع هذه العملية للسيرفر نهائياً. احذفها فقط إذا عالجتها يدوياً."));
        dialog->setObjectName(QStringLiteral("deleteOpDialog"));
        dialog->addAction(QStringLiteral("تراجع"), false, AlertDialog::ActionKind::Text)
            ->setObjectName(QStringLiteral("deleteOpCancel"));
        dialog->addAction(QStringLiteral("حذف"), true, AlertDialog::ActionKind::Danger)
            ->setObjectName(QStringLiteral("deleteOpConfirm"));
        const app_sheet::Result answer = co_await app_sheet::showAppDialog(this, dialog);
        if (!alive || !answer || !answer->toBool()) co_return;
        try {
            co_await PosService::deletePendingOp(op.ref);
        } catch (...) {
            // the reload below shows what the queue holds now
        }
        if (!alive) co_return;
        co_await load();
    }

    QCoro::Task<> syncNow() {
        if (syncing_) co_return;
        syncing_ = true;
        syncButton_->setEnabled(false);
        QPointer<PendingSheet> alive(this);
        try {
            if (sync_) co_await sync_();
        } catch (...) {
            // the terminal's sync reports its own outcome
        }
        if (!alive) co_return;
        syncing_ = false;
        syncButton_->setEnabled(true);
        co_await load();
    }

    std::function<QCoro::Task<>()> sync_;
    QPushButton* syncButton_ = nullptr;
    QVBoxLayout* content_ = nullptr;
    bool syncing_ = false;
};

}  // namespace

namespace pending_sheet {

QCoro::Task<> show(QWidget* context, std::function<QCoro::Task<>()> syncNow) {
    app_sheet::SheetOptions o;
    o.backgroundColor = AppTheme::surface;
    o.isScrollControlled = true;
    co_await app_sheet::showAppSheet(context, new PendingSheet(std::move(syncNow)), o);
}

}  // namespace pending_sheet
