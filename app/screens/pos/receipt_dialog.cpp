/*
 * Prints a finished sale's receipt and shows the confirmation dialog that follows a sale.
 * receipt_print keeps one replaceable printer function. print() uses it when one is set and
 * otherwise goes through printOnReceiptPrinter, which loads the store header, builds ReceiptData
 * and hands it to ReceiptPrinter. ReceiptDialog lays out the headline, the receipt's rows and two
 * buttons, and its own print() turns the printing result into a snack. receipt_dialog::show()
 * builds the dialog, queues focus onto the new-sale button and waits until the dialog closes.
 */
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
#include "screens/pos/receipt_printer.h"
#include "services/printer_prefs.h"
#include "services/receipt_data.h"
#include "ui/app_icon.h"
#include "ui/app_sheet.h"
#include "ui/snack.h"

namespace receipt_print {

namespace {
// A function-local static, so the slot exists from first use and stays empty until setPrinter
// fills it; an empty std::function tests false in print().
Printer& installed() {
    static Printer p;
    return p;
}
}  // namespace

void setPrinter(Printer printer) { installed() = std::move(printer); }

QCoro::Task<Result> printOnReceiptPrinter(PosReceipt receipt) {
    // The header is the saved copy when there is one, so receipts print offline too.
    auto loading = StoreHeader::load();
    const StoreHeader header = co_await std::move(loading);
    ReceiptData data = ReceiptData::fromPosReceipt(receipt, header);
    // Not silent: without a chosen printer the system print dialog asks for one.
    auto printing = ReceiptPrinter::print(std::move(data), false);
    const PrintResult printed = co_await std::move(printing);
    // The three printer outcomes map one to one; a failure falls out of the switch so the
    // printer's error text is carried along.
    switch (printed.outcome) {
    case PrintResult::Outcome::sent: co_return Result{Outcome::Sent, {}};
    case PrintResult::Outcome::cancelled: co_return Result{Outcome::Cancelled, {}};
    case PrintResult::Outcome::failed: break;
    }
    co_return Result{Outcome::Failed, printed.error};
}

QCoro::Task<Result> print(PosReceipt receipt) {
    try {
        // A set printer takes over entirely; the receipt is moved into whichever path runs.
        if (installed()) {
            auto replaced = installed()(std::move(receipt));
            co_return co_await std::move(replaced);
        }
        auto printing = printOnReceiptPrinter(std::move(receipt));
        co_return co_await std::move(printing);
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
        setMaximumWidth(pos_style::kReceiptMaxWidth);
        QVBoxLayout* col = counter_ui::sheetColumn(this);

        // The offline flag chooses the icon, its colour and object name, the headline, and whether
        // the upload note appears.
        const bool offline = receipt_.offline;
        QLabel* icon = kit::icon(offline ? QStringLiteral("wifi_off") : QStringLiteral("checkmark_circle"),
                                 static_cast<int>(pos_style::kHeadlineIconPx), offline ? AppTheme::warning : AppTheme::success);
        icon->setObjectName(offline ? QStringLiteral("offlineIcon") : QStringLiteral("doneIcon"));
        col->addWidget(icon, 0, Qt::AlignHCenter);
        auto* headline = kit::label(offline ? QStringLiteral("تم تسجيل البيع — دون اتصال") : QStringLiteral("تمت عملية البيع"),
                                    kit::TextRole::Title);
        headline->setObjectName(QStringLiteral("receiptHeadline"));
        headline->setLogicalAlignment(Qt::AlignCenter);
        col->addWidget(headline);
        auto* number = kit::label(receipt_.transactionNumber, kit::TextRole::Caption, kit::Tone::Muted);
        number->setObjectName(QStringLiteral("receiptNumber"));
        number->setLogicalAlignment(Qt::AlignCenter);
        col->addWidget(number);
        if (offline) {
            auto* note = kit::paragraph(QStringLiteral("ستُرفع للسيرفر تلقائياً عند توفر الإنترنت"),
                                        kit::TextRole::CaptionStrong, kit::Tone::Warning);
            note->setObjectName(QStringLiteral("uploadNote"));
            note->setLogicalAlignment(Qt::AlignCenter);
            col->addWidget(note);
        }

        auto* rows = new QWidget;
        rows->setObjectName(QStringLiteral("receiptRows"));
        auto* rowsCol = new QVBoxLayout(rows);
        rowsCol->setContentsMargins(0, 0, 0, 0);
        // The item rows come first, up to the divider: a long name is cut on its one line.
        bool itemRow = true;
        for (const counter_lines::Row& r : counter_lines::receiptRows(receipt_, ApiClient::currency)) {
            if (r.dividerBefore) {
                rowsCol->addWidget(kit::divider());
                itemRow = false;
            }
            rowsCol->addWidget(counter_ui::line(r.label, r.value, r.tone, itemRow));
        }
        col->addWidget(rows);

        auto* actions = new QHBoxLayout;
        auto* printButton = new QPushButton(app_icon::icon(QStringLiteral("print"), AppTheme::primary, AppTheme::size::iconSm),
                                            QStringLiteral("طباعة"));
        printButton->setObjectName(QStringLiteral("printReceipt"));
        printButton->setProperty("kind", QStringLiteral("outlined"));
        printButton->setMinimumHeight(pos_style::kButtonHeight);
        // One print at a time: a second press while the first runs is ignored.
        kit::submit(printButton, [this] { return print(); });
        auto* next = new QPushButton(QStringLiteral("بيع جديد"));
        next->setObjectName(QStringLiteral("newSale"));
        next->setProperty("kind", QStringLiteral("filled"));
        next->setMinimumHeight(pos_style::kButtonHeight);
        // The default button, besides the Return and Enter shortcuts set up below.
        next->setDefault(true);
        connect(next, &QPushButton::clicked, this, [this] { app_sheet::close(this); });
        actions->addWidget(printButton, 1);
        actions->addWidget(next, 1);
        col->addLayout(actions);
        // Kept as a QPointer so focusNewSale() does nothing if the button has been destroyed.
        next_ = next;
        // Enter starts the next sale wherever the focus is inside the dialog.
        for (const int key : {Qt::Key_Return, Qt::Key_Enter}) {
            // Return and keypad Enter are separate keys, so each gets its own shortcut.
            // WidgetWithChildrenShortcut makes them fire only while the focus is in this dialog or
            // one of its children.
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
        auto printing = receipt_print::print(receipt_);
        const receipt_print::Result r = co_await std::move(printing);
        // Only a sent job gets a green confirmation; a failure shows the Arabic reason carried in
        // the Result.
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

    // The dialog's own copy of the receipt, passed by value to each print, so repeated presses
    // print the same receipt.
    PosReceipt receipt_;
    QPointer<QPushButton> next_;
};

}  // namespace

namespace receipt_dialog {

// Returns when the dialog closes, whether by the new-sale button or an Enter shortcut.
QCoro::Task<> show(QWidget* context, PosReceipt receipt) {
    auto* dialog = new ReceiptDialog(std::move(receipt));
    QPointer<ReceiptDialog> d(dialog);
    // The zero-delay timer runs once control returns to the event loop, which is after
    // showAppDialog below has begun showing the dialog. The dialog as the timer's context and the
    // QPointer both keep the call from reaching a deleted dialog.
    QTimer::singleShot(0, dialog, [d] {
        if (d) d->focusNewSale();
    });
    // The widget sheetAware returns is what gets shown, and it need not be the dialog itself.
    QWidget* shown = app_sheet::sheetAware(context, dialog);
    auto showing = app_sheet::showAppDialog(context, shown);
    co_await std::move(showing);
}

}  // namespace receipt_dialog
