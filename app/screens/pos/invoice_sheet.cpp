/*
 * Shows one invoice in a sheet. It loads the transaction and the store header, builds ReceiptData
 * from them, and lays out the lines, totals, returns and action buttons. Every load goes through
 * load(), which takes a ticket from loads_ and drops answers that are not the newest. Print, copy
 * and share are always offered. Edit, return and void depend on the role, the status and any
 * earlier returns, and share the actions_ lock; print has its own group. After a successful change
 * the sheet calls onChanged_ and reloads itself, and an edit can also move id_ to the transaction
 * it returns.
 */
#include "screens/pos/invoice_sheet.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>
#include <memory>
#include <optional>

#include "core/api_client.h"
#include "core/api_exception.h"
#include "core/async.h"
#include "core/attempt.h"
#include "core/formatters.h"
#include "platform/platform.h"
#include "screens/pos/correction_screen.h"
#include "screens/pos/counter_widgets.h"
#include "screens/pos/pos_style.h"
#include "screens/pos/receipt_printer.h"
#include "screens/pos/return_sheet.h"
#include "services/pos_service.h"
#include "services/printer_prefs.h"
#include "services/receipt_data.h"
#include "ui/alert_dialog.h"
#include "ui/app_icon.h"
#include "ui/app_sheet.h"
#include "kit/controls.h"
#include "kit/latest.h"
#include "kit/submit.h"
#include "ui/navigator.h"
#include "ui/snack.h"
#include "widgets/list_skeleton.h"
#include "widgets/status_chip.h"

namespace {

// Accepts a number, or text that is trimmed and parsed. For example "12.5" gives 12.5, while null,
// other types and text that does not parse give 0.
double decimalOf(const Json& v) {
    if (v.is_number()) return v.get<double>();
    if (v.is_string()) return formatters::parseTypedNumber(QString::fromStdString(v.get<std::string>()).trimmed()).value_or(0);
    return 0;
}

// A snack with the given background colour.
void snack(const QString& text, const QColor& background) {
    common::SnackOptions o;
    o.background = background;
    common::showAppSnack(text, o);
}

// Owns the transaction JSON and the ReceiptData built from it, and redraws its whole column on
// each load.
class InvoiceSheet : public QWidget {
public:
    // Both submit groups are children of the sheet, so they outlive every redraw of the buttons. A
    // skeleton fills the column until the first load ends.
    InvoiceSheet(QString id, std::function<void()> onChanged)
        : id_(std::move(id)), onChanged_(std::move(onChanged)), actions_(new kit::SubmitGroup(this)),
          printing_(new kit::SubmitGroup(this)) {
        setObjectName(QStringLiteral("invoiceSheet"));
        auto* outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        auto* scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto* body = new QWidget;
        column_ = new QVBoxLayout(body);
        column_->setContentsMargins(pos_style::kSheetPadding, pos_style::kSheetPadding, pos_style::kSheetPadding,
                                    pos_style::kSheetPadding);
        column_->setSpacing(pos_style::kRowGap);
        scroll->setWidget(body);
        outer->addWidget(scroll);
        column_->addWidget(new CardsSkeleton(false, 3));
        reload();
    }

    QSize sizeHint() const override {
        // Opens at most of the pane's height; the content scrolls inside.
        const QWidget* host = parentWidget() ? parentWidget()->window() : nullptr;
        // With a 900 px host window the sheet asks for 720 px; with no parent it asks for 640.
        const int h = host ? host->height() * 8 / 10 : 640;
        return {QWidget::sizeHint().width(), h};
    }

    // The weak pointer lets load() notice a sheet closed during an await.
    void reload() { async::spawn(load(QPointer<InvoiceSheet>(this))); }

private:
    // ---- loading

    static QCoro::Task<> load(QPointer<InvoiceSheet> self) {
        // The ticket is taken before any await, so a later reload makes this one stale.
        const int ticket = self->loads_.ask();
        // Copied so an edit that changes id_ mid-flight does not alter this request.
        QString id = self->id_;
        auto fetch = PosService::invoice(id);
        auto fetching = async::attempt(std::move(fetch));
        auto answer = co_await std::move(fetching);
        if (!self || !self->loads_.isNewest(ticket)) co_return;
        std::optional<StoreHeader> header;
        // The header is read only after the invoice arrived; a failed invoice skips it.
        if (answer) {
            auto reading = StoreHeader::load();
            auto headerRead = async::attempt(std::move(reading));
            auto h = co_await std::move(headerRead);
            // Checked again because the header await can also outlast the sheet or be overtaken by
            // a newer load.
            if (!self || !self->loads_.isNewest(ticket)) co_return;
            if (h) header = *h;
        }
        // A failed invoice and a failed header show the same message.
        if (!answer || !header) {
            self->error_ = true;
            self->show(kit::paragraph(QStringLiteral("تعذّر تحميل الفاتورة"), kit::TextRole::Body, kit::Tone::Danger));
            co_return;
        }
        if (self->error_) co_return;  // the error stays while the sheet is open
        self->tx_ = *answer;
        self->receipt_ = ReceiptData::fromTransactionJson(self->tx_, *header);
        self->fill();
    }

    // Replaces the whole column with one centred widget, naming it invoiceError when it has no
    // name.
    void show(QWidget* only) {
        kit::clearLayout(column_);
        only->setObjectName(only->objectName().isEmpty() ? QStringLiteral("invoiceError") : only->objectName());
        column_->addWidget(only, 0, Qt::AlignHCenter);
        column_->addStretch(1);
    }

    // ---- what the transaction says

    std::vector<Json> returns() const {
        std::vector<Json> out;
        const Json& list = json::field(tx_, "returns");
        if (list.is_array()) {
            for (const Json& r : list)
                if (r.is_object()) out.push_back(r);
        } else if (json::field(tx_, "pos_return").is_object()) {
            out.push_back(json::field(tx_, "pos_return"));
        }
        return out;
    }

    // Adds up the quantities for the item across every return. Returns of 1 and 2 for the same
    // item give 3.
    int64_t returnedOf(const QString& itemId) const {
        int64_t n = 0;
        for (const Json& r : returns())
            for (const Json& i : json::field(r, "items"))
                if (i.is_object() && formatters::asString(json::field(i, "original_item_id")) == itemId)
                    n += formatters::asInt(json::field(i, "quantity"));
        return n;
    }

    // Needs the owner or admin role, a completed status and no returns. receipt_ must be loaded,
    // which holds whenever fill() has run.
    bool canEdit() const {
        return (ApiClient::role == QStringLiteral("owner") || ApiClient::role == QStringLiteral("admin")) &&
               receipt_->status == QStringLiteral("completed") && returns().empty();
    }

    // ---- the content

    QWidget* kv(const QString& label, const QString& value, bool bold = false) {
        auto* row = new QWidget;
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(kit::label(label, bold ? kit::TextRole::Figure : kit::TextRole::BodyMedium), 1);
        auto* v = kit::label(value, bold ? kit::TextRole::Heading : kit::TextRole::BodyStrong,
                             bold ? kit::Tone::Primary : kit::Tone::Ink);
        v->setLayoutDirection(Qt::LeftToRight);
        h->addWidget(v);
        return row;
    }

    QString money(double v) const { return Fmt::money(v, receipt_->currency); }

    // Rebuilds the column from receipt_ and tx_; it runs only after a successful load.
    void fill() {
        kit::clearLayout(column_);
        const ReceiptData& r = *receipt_;
        auto* head = new QHBoxLayout;
        // The number is wrapped in Unicode directional isolate marks so it keeps its order inside
        // the right-to-left title.
        auto* title = kit::label(QStringLiteral("فاتورة \u2066") + r.number + QStringLiteral("\u2069"), kit::TextRole::Title);
        title->setObjectName(QStringLiteral("invoiceTitle"));
        head->addWidget(title, 1);
        if (r.status != QStringLiteral("completed")) {
            auto* pill = new StatusChip(ReceiptData::statusLabel(r.status), AppTheme::danger);
            pill->setObjectName(QStringLiteral("invoiceStatus"));
            head->addWidget(pill);
        }
        column_->addLayout(head);
        QString meta = Fmt::dateTime(r.date);
        if (!r.customer.isEmpty()) meta += QStringLiteral(" · الزبون: ") + r.customer;
        column_->addWidget(kit::label(meta, kit::TextRole::Meta, kit::Tone::Muted));
        const QString notes = formatters::asString(json::field(tx_, "notes")).trimmed();
        if (!notes.isEmpty()) column_->addWidget(kit::paragraph(notes, kit::TextRole::Body, kit::Tone::Primary));
        column_->addWidget(kit::divider());
        for (const ReceiptLine& l : r.lines) {
            auto* row = new QWidget;
            auto* h = new QHBoxLayout(row);
            h->setContentsMargins(0, 0, 0, 0);
            auto* text = new QVBoxLayout;
            text->addWidget(kit::label(ReceiptData::lineName(l), kit::TextRole::BodyStrong));
            text->addWidget(kit::label(Fmt::number(l.qty) + QStringLiteral(" × ") + money(l.unitPrice), kit::TextRole::Caption,
                                       kit::Tone::Muted));
            h->addLayout(text, 1);
            h->addWidget(kit::label(money(l.total), kit::TextRole::BodyStrong));
            column_->addWidget(row);
        }
        column_->addWidget(kit::divider());
        if (r.discount > 0) column_->addWidget(kv(QStringLiteral("الخصم"), QStringLiteral("- ") + money(r.discount)));
        if (r.tax > 0) column_->addWidget(kv(QStringLiteral("الضريبة"), money(r.tax)));
        QWidget* total = kv(QStringLiteral("الإجمالي"), money(r.total), true);
        total->setObjectName(QStringLiteral("invoiceTotal"));
        column_->addWidget(total);
        if (!r.method.isEmpty()) column_->addWidget(kv(QStringLiteral("الدفع"), r.methodLabel()));
        if (r.change > 0) column_->addWidget(kv(QStringLiteral("الباقي للزبون"), money(r.change)));
        // Each return in the raw JSON adds its number and its total as a minus line.
        for (const Json& ret : returns()) {
            QWidget* row = kv(QStringLiteral("مرتجع ") + formatters::asString(json::field(ret, "return_number")),
                              QStringLiteral("- ") + money(decimalOf(json::field(ret, "total"))));
            row->setObjectName(QStringLiteral("invoiceReturnRow"));
            column_->addWidget(row);
        }
        // The pieces that came back and what the sale now comes to, as the reprint says them.
        for (const ReceiptReturn& ret : r.returns) {
            for (const ReceiptLine& l : ret.lines) {
                auto* back = kit::label(QStringLiteral("↩ ") + ReceiptData::lineName(l) + QStringLiteral(" ×") + Fmt::number(l.qty),
                                        kit::TextRole::Caption, kit::Tone::Muted);
                back->setObjectName(QStringLiteral("invoiceReturnedLine"));
                column_->addWidget(back);
            }
        }
        // The net total appears only when ReceiptData holds returns.
        if (!r.returns.empty()) {
            QWidget* net = kv(QStringLiteral("الصافي بعد المرتجع"), money(r.netTotal()), true);
            net->setObjectName(QStringLiteral("invoiceNetTotal"));
            column_->addWidget(net);
        }
        addButtons();
        column_->addStretch(1);
    }

    QPushButton* button(const QString& text, const QString& name, const QString& kind) {
        auto* b = new QPushButton(text);
        b->setObjectName(name);
        b->setProperty("kind", kind);
        b->setMinimumHeight(pos_style::kButtonHeight);
        return b;
    }

    // Runs on every fill. The buttons are new, but the submit groups persist, so a lock taken
    // before the redraw still applies.
    void addButtons() {
        const QString status = receipt_->status;
        QPointer<InvoiceSheet> self(this);
        auto* print = new kit::BusyButton(QStringLiteral("اطبع الفاتورة"), QStringLiteral("invoicePrint"));
        print->setIcon(app_icon::icon(QStringLiteral("print"), AppTheme::surface, AppTheme::size::iconSm));
        // A print still running when the sheet redraws keeps its button busy.
        printing_->submit(print, [self] { return printOf(self); });
        column_->addWidget(print);
        auto* pair = new QHBoxLayout;
        QPushButton* copy = button(QStringLiteral("نسخ"), QStringLiteral("invoiceCopy"), QStringLiteral("outlined"));
        connect(copy, &QPushButton::clicked, this, [self] {
            if (!self || !self->receipt_) return;
            platform::clipboard().setText(self->receipt_->toText());
            common::showAppSnack(QStringLiteral("نُسخت الفاتورة"));
        });
        QPushButton* share = button(QStringLiteral("مشاركة"), QStringLiteral("invoiceShare"), QStringLiteral("outlined"));
        connect(share, &QPushButton::clicked, this, [self] {
            if (self && self->receipt_) async::spawn(shareOf(self->receipt_->toText(), self->receipt_->number));
        });
        pair->addWidget(copy, 1);
        pair->addWidget(share, 1);
        column_->addLayout(pair);
        // One action at a time: an edit, a return or a void locks the three until it ends.
        if (canEdit()) {
            QPushButton* edit = button(QStringLiteral("تعديل الفاتورة"), QStringLiteral("invoiceEdit"), QStringLiteral("outlined"));
            actions_->submit(edit, [self] { return editOf(self); });
            column_->addWidget(edit);
        }
        // A completed sale or one already partly refunded can take a return. Only a completed sale
        // can also be voided.
        const bool returnable = status == QStringLiteral("completed") || status == QStringLiteral("partial_refund");
        if (returnable) {
            auto* row = new QHBoxLayout;
            QPushButton* ret = button(QStringLiteral("مرتجع"), QStringLiteral("invoiceReturn"), QStringLiteral("outlined"));
            actions_->submit(ret, [self] { return returnOf(self); });
            row->addWidget(ret, 1);
            if (status == QStringLiteral("completed")) {
                QPushButton* cancel = button(QStringLiteral("إلغاء الفاتورة"), QStringLiteral("invoiceVoid"), QStringLiteral("danger"));
                actions_->submit(cancel, [self] { return voidOf(self); });
                row->addWidget(cancel, 1);
            }
            column_->addLayout(row);
        }
    }

    // ---- the actions

    static QCoro::Task<> printOf(QPointer<InvoiceSheet> self) {
        if (!self || !self->receipt_) co_return;
        // Prints a copy, so a reload during printing does not change what goes out.
        ReceiptData data = *self->receipt_;
        auto printing = ReceiptPrinter::print(std::move(data), false);
        const PrintResult printed = co_await std::move(printing);
        if (!self) co_return;
        // A result that is neither sent nor failed shows nothing.
        if (printed.sent()) snack(QStringLiteral("أُرسلت إلى الطابعة ✓"), AppTheme::success);
        else if (printed.failed()) common::showErrorSnack(printed.error);
    }

    // Takes plain copies, so the share goes on even if the sheet closes.
    static QCoro::Task<> shareOf(QString text, QString number) {
        auto sharing = platform::share().shareText(text, QStringLiteral("فاتورة ") + number);
        auto shared = async::attempt(std::move(sharing));
        auto done = co_await std::move(shared);
        if (!done) common::showErrorSnack(done.error());
    }

    static QCoro::Task<> voidOf(QPointer<InvoiceSheet> self) {
        if (!self) co_return;
        auto* dialog = new AlertDialog(QStringLiteral("إلغاء الفاتورة؟"));
        dialog->setObjectName(QStringLiteral("voidDialog"));
        auto* content = new QWidget;
        auto* col = new QVBoxLayout(content);
        col->setContentsMargins(0, 0, 0, 0);
        auto* consequence = kit::paragraph(QStringLiteral("تعود كل البضاعة إلى المخزون، وتُزال البيعة من المبيعات والحسابات."),
                                           kit::TextRole::Body, kit::Tone::Muted);
        consequence->setObjectName(QStringLiteral("voidConsequence"));
        col->addWidget(consequence);
        auto* reasonField = new QLineEdit;
        reasonField->setObjectName(QStringLiteral("voidReason"));
        reasonField->setPlaceholderText(QStringLiteral("السبب (اختياري)"));
        reasonField->setMinimumHeight(AppTheme::size::fieldHeight);
        col->addWidget(reasonField);
        dialog->setContent(content);
        dialog->addAction(QStringLiteral("رجوع"), false);
        dialog->addAction(QStringLiteral("ألغِ الفاتورة"), true, AlertDialog::ActionKind::Danger)
            ->setObjectName(QStringLiteral("voidConfirm"));
        // The reason is read as the dialog closes: the dialog itself goes with it.
        auto reason = std::make_shared<QString>();
        QObject::connect(reasonField, &QLineEdit::textChanged, reasonField, [reason](const QString& t) { *reason = t; });
        // Locked from the first press (a second press opens no second dialog), without the
        // busy pulse while the question is only asked.
        app_sheet::Result answer;
        {
            kit::QuietBusy asking;
            QWidget* where = self.data();
            auto showing = app_sheet::showAppDialog(where, dialog);
            answer = co_await std::move(showing);
        }
        // A cancel, a closed dialog or a sheet that is gone ends here, before any call is made.
        if (!self || !answer || !answer->toBool()) co_return;
        QString id = self->id_;
        QString why = reason->trimmed();
        // Copied before the await so they survive the sheet closing meanwhile.
        std::function<void()> changed = self->onChanged_;
        auto voiding = PosService::voidInvoice(id, why);
        auto voided = async::attempt(std::move(voiding));
        auto result = co_await std::move(voided);
        // A refusal is shown by the lock's failure snack.
        if (!result) std::rethrow_exception(result.failure().error);
        // Called even when the sheet has closed, so the list still reloads after an accepted void.
        if (changed) changed();
        if (!self) co_return;
        common::showAppSnack(QStringLiteral("أُلغيت الفاتورة وعادت البضاعة"));
        self->reload();
    }

    static QCoro::Task<> returnOf(QPointer<InvoiceSheet> self) {
        if (!self) co_return;
        return_sheet::Args args;
        for (const Json& item : json::field(self->tx_, "items"))
            if (item.is_object()) args.items.push_back(item);
        // Once the sheet is gone the lambda answers 0 for every item.
        args.returnedOf = [self](const QString& id) { return self ? self->returnedOf(id) : 0; };
        // A non-empty customer_id marks a known customer, and a credit_amount above zero marks a
        // sale on account.
        args.hasCustomer = !formatters::asString(json::field(self->tx_, "customer_id")).isEmpty();
        args.onCredit = decimalOf(json::field(self->tx_, "credit_amount")) > 0;
        QString id = self->id_;
        std::function<void()> changed = self->onChanged_;
        // The sheet sends; the list hears of an accepted return even when both sheets are gone.
        return_sheet::Send send = [id, changed](return_sheet::Choice choice) -> QCoro::Task<double> {
            // The lambda object can die while the coroutine is suspended, so what it captured is
            // copied into the coroutine frame first.
            QString transaction = id;
            std::function<void()> onChanged = changed;
            std::vector<PosReturnLine> lines = choice.lines;
            QString method = choice.method;
            auto sending = PosService::returnInvoice(transaction, lines, method);
            auto sent = async::attempt(std::move(sending));
            auto result = co_await std::move(sent);
            // A refusal is rethrown so the return sheet can show it.
            if (!result) std::rethrow_exception(result.failure().error);
            if (onChanged) onChanged();
            // The service's amount goes back to the return sheet.
            co_return *result;
        };
        // Locked while the return sheet is up, without a pulse: its own button guards the send.
        std::optional<return_sheet::Outcome> done;
        {
            kit::QuietBusy choosing;
            QWidget* where = self.data();
            auto showing = return_sheet::show(where, std::move(args), std::move(send));
            done = co_await std::move(showing);
        }
        if (!done || !self) co_return;
        // SYP is used only if the receipt has been reset meanwhile.
        const QString currency = self->receipt_ ? self->receipt_->currency : QStringLiteral("SYP");
        common::showAppSnack(return_sheet::doneText(done->method, Fmt::money(done->refunded, currency)));
        self->reload();
    }

    // An invoice paid in two currencies is refused with a snack and cannot be edited here.
    static QCoro::Task<> editOf(QPointer<InvoiceSheet> self) {
        if (!self) co_return;
        if (!formatters::asString(json::field(self->tx_, "fx_currency")).isEmpty()) {
            common::showAppSnack(QStringLiteral("هذه الفاتورة مدفوعة بعملتين — ألغِها وبِعها من جديد من الكاشير."));
            co_return;
        }
        Navigator* nav = Navigator::of(self);
        if (!nav) co_return;
        auto pushing = nav->push(new PosInvoiceEditScreen(self->tx_));
        const Navigator::Result result = co_await std::move(pushing);
        if (!self) co_return;
        // Only a map result counts as a saved edit; anything else leaves the sheet as it was.
        if (!result || !result->canConvert<QVariantMap>()) co_return;
        const QVariantMap r = result->toMap();
        if (self->onChanged_) self->onChanged_();
        // The reload loads the id the edit returned. Until it ends, the old receipt is dropped and
        // a skeleton is shown.
        self->id_ = r.value(QStringLiteral("id")).toString();
        self->receipt_.reset();
        kit::clearLayout(self->column_);
        self->column_->addWidget(new CardsSkeleton(false, 3));
        snack(r.value(QStringLiteral("message")).toString(), AppTheme::success);
        self->reload();
    }

    QString id_;
    std::function<void()> onChanged_;
    QVBoxLayout* column_ = nullptr;
    // Starts as an empty object, so field lookups before the first load find nothing.
    Json tx_ = Json::object();
    // Empty until a successful load, and again right after an edit.
    std::optional<ReceiptData> receipt_;
    bool error_ = false;
    kit::Latest loads_;
    kit::SubmitGroup* actions_;   // the edit, the return and the void
    kit::SubmitGroup* printing_;  // the print, apart: it may run beside them
};

}  // namespace

namespace pos_invoices_screen {

// The sheet is built here and handed to app_sheet to show; the sheet's result is discarded.
QCoro::Task<> showInvoiceSheet(QWidget* context, QString transactionId, std::function<void()> onChanged) {
    auto* sheet = new InvoiceSheet(std::move(transactionId), std::move(onChanged));
    const app_sheet::SheetOptions options = counter_ui::sheetOptions();
    auto showing = app_sheet::showAppSheet(context, sheet, options);
    (void)co_await std::move(showing);
}

}  // namespace pos_invoices_screen
