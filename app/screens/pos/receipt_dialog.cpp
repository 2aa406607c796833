#include "screens/pos/receipt_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include "core/api_client.h"
#include "core/async.h"
#include "models/counter_lines.h"
#include "screens/pos/counter_widgets.h"
#include "screens/pos/pos_style.h"
#include "ui/app_sheet.h"
#include "ui/snack.h"
#include "widgets/app_icon.h"

namespace receipt_print {

namespace {
Printer& installed() {
    static Printer p;
    return p;
}
}  // namespace

void setPrinter(Printer printer) { installed() = std::move(printer); }

QCoro::Task<Result> print(PosReceipt receipt) {
    if (!installed()) co_return Result{Outcome::Failed, QStringLiteral("لم تُضبط طابعة الإيصالات بعد.")};
    try {
        co_return co_await installed()(std::move(receipt));
    } catch (const std::exception&) {
        co_return Result{Outcome::Failed, QStringLiteral("تعذّرت الطباعة — حاول مجدداً.")};
    }
}

}  // namespace receipt_print

namespace {

class ReceiptDialog : public QWidget {
public:
    explicit ReceiptDialog(PosReceipt receipt) : receipt_(std::move(receipt)) {
        setObjectName(QStringLiteral("receiptDialog"));
        QVBoxLayout* col = nullptr;
        auto* body = counter_ui::sheetBody(&col);
        auto* outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->addWidget(body);

        const bool offline = receipt_.offline;
        auto* icon = new QLabel;
        icon->setObjectName(offline ? QStringLiteral("offlineIcon") : QStringLiteral("doneIcon"));
        icon->setPixmap(app_icon::pixmap(offline ? QStringLiteral("wifi_off") : QStringLiteral("checkmark_circle"),
                                         static_cast<int>(pos_style::kHeadlineIconPx),
                                         offline ? AppTheme::warning : AppTheme::success, 2.0));
        icon->setAlignment(Qt::AlignCenter);
        col->addWidget(icon);
        auto* headline = counter_ui::label(offline ? QStringLiteral("تم تسجيل البيع — دون اتصال")
                                                   : QStringLiteral("تمت عملية البيع"),
                                           pos_style::title(), AppTheme::ink);
        headline->setObjectName(QStringLiteral("receiptHeadline"));
        headline->setAlignment(Qt::AlignCenter);
        col->addWidget(headline);
        auto* number = counter_ui::label(receipt_.transactionNumber, pos_style::small(), AppTheme::muted);
        number->setObjectName(QStringLiteral("receiptNumber"));
        number->setAlignment(Qt::AlignCenter);
        col->addWidget(number);
        if (offline) {
            auto* note = counter_ui::label(QStringLiteral("ستُرفع للسيرفر تلقائياً عند توفر الإنترنت"), pos_style::small(600),
                                           AppTheme::warning);
            note->setObjectName(QStringLiteral("uploadNote"));
            note->setAlignment(Qt::AlignCenter);
            col->addWidget(note);
        }

        auto* rows = new QWidget;
        rows->setObjectName(QStringLiteral("receiptRows"));
        auto* rowsCol = new QVBoxLayout(rows);
        rowsCol->setContentsMargins(0, 0, 0, 0);
        for (const counter_lines::Row& r : counter_lines::receiptRows(receipt_, ApiClient::currency)) {
            if (r.dividerBefore) {
                auto* divider = new QFrame;
                divider->setProperty("kind", QStringLiteral("divider"));
                rowsCol->addWidget(divider);
            }
            rowsCol->addWidget(counter_ui::line(r.label, r.value, r.tone));
        }
        col->addWidget(rows);

        auto* actions = new QHBoxLayout;
        auto* printButton = new QPushButton(app_icon::icon(QStringLiteral("print"), AppTheme::primary, 18),
                                            QStringLiteral("طباعة"));
        printButton->setObjectName(QStringLiteral("printReceipt"));
        printButton->setProperty("kind", QStringLiteral("outlined"));
        printButton->setMinimumHeight(pos_style::kButtonHeight);
        connect(printButton, &QPushButton::clicked, this, [this] { async::spawn(print()); });
        auto* next = new QPushButton(QStringLiteral("بيع جديد"));
        next->setObjectName(QStringLiteral("newSale"));
        next->setProperty("kind", QStringLiteral("filled"));
        next->setMinimumHeight(pos_style::kButtonHeight);
        next->setDefault(true);
        connect(next, &QPushButton::clicked, this, [this] { app_sheet::close(this); });
        actions->addWidget(printButton, 1);
        actions->addWidget(next, 1);
        col->addLayout(actions);
        next_ = next;
        // Enter starts the next sale wherever the focus is inside the dialog.
        for (const int key : {Qt::Key_Return, Qt::Key_Enter}) {
            auto* enter = new QShortcut(QKeySequence(key), this);
            enter->setContext(Qt::WidgetWithChildrenShortcut);
            connect(enter, &QShortcut::activated, this, [this] { app_sheet::close(this); });
        }
    }

    void focusNewSale() {
        if (next_) next_->setFocus(Qt::OtherFocusReason);
    }

private:
    QCoro::Task<> print() {
        // The snack goes through the application's messenger, so it shows even when the
        // dialog was closed while printing.
        const receipt_print::Result r = co_await receipt_print::print(receipt_);
        switch (r.outcome) {
        case receipt_print::Outcome::Sent: {
            common::SnackOptions o;
            o.background = AppTheme::success;
            common::showAppSnack(QStringLiteral("أُرسلت إلى الطابعة ✓"), o);
            break;
        }
        case receipt_print::Outcome::Cancelled: break;  // the cashier changed their mind: nothing was sent
        case receipt_print::Outcome::Failed: common::showErrorSnack(r.error); break;
        }
    }

    PosReceipt receipt_;
    QPointer<QPushButton> next_;
};

}  // namespace

namespace receipt_dialog {

QCoro::Task<> show(QWidget* context, PosReceipt receipt) {
    auto* dialog = new ReceiptDialog(std::move(receipt));
    QPointer<ReceiptDialog> d(dialog);
    QTimer::singleShot(0, dialog, [d] {
        if (d) d->focusNewSale();
    });
    co_await app_sheet::showAppDialog(context, app_sheet::sheetAware(context, dialog));
}

}  // namespace receipt_dialog
