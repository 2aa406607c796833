/*
 * Builds the screen that corrects a recorded invoice. It has an items card whose lines can be
 * stepped, deleted, or added through a catalogue search sheet; a payment card with the discount,
 * method chips, the debtor and a paid-now field; and a totals card comparing the old total with
 * the new one. State holds the lines, method and debtor together with the widgets, and each change
 * rebuilds the affected layout from scratch. Saving checks the blockers, looks up the open shift
 * and sends the whole corrected invoice to PosInvoiceEditService::replace, then pops the screen
 * with the new id and message. After each await, the screen is checked again through a QPointer.
 */
#include "screens/pos/correction_screen.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "core/api_client.h"
#include "core/api_exception.h"
#include "core/async.h"
#include "core/attempt.h"
#include "core/formatters.h"
#include "kit/controls.h"
#include "screens/pos/correction_rules.h"
#include "screens/pos/counter_widgets.h"
#include "screens/pos/debtor_picker.h"
#include "screens/pos/pos_style.h"
#include "services/offline_store.h"
#include "services/pos_invoice_edit_service.h"
#include "services/pos_service.h"
#include "services/service_common.h"
#include "ui/app_icon.h"
#include "ui/app_sheet.h"
#include "widgets/choice_chip.h"
#include "ui/navigator.h"
#include "ui/snack.h"
#include "widgets/section_card.h"
#include "widgets/sticky_action_bar.h"

namespace {

// The debounce before a search starts; setSearchDelayForTest changes it.
int searchDelayMs = 300;

// Digits (Latin or Arabic-Indic) with one decimal point.
void amountOnly(QLineEdit* e) {
    // Empty text also matches, so the field can be cleared. The decimal separator may be a dot or
    // the Arabic decimal sign.
    static const QRegularExpression typed(QStringLiteral("^[0-9\u0660-\u0669]*([.\u066B][0-9\u0660-\u0669]*)?$"));
    // The validator is parented to the field.
    e->setValidator(new QRegularExpressionValidator(typed, e));
    e->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
}

// The catalogue search of the correction: the chosen product closes the sheet.
class AddItemSheet : public QWidget {
public:
    // out_ is shared with the caller, which reads the chosen product once the sheet has closed. It
    // stays empty when nothing was picked.
    explicit AddItemSheet(std::shared_ptr<std::optional<PosProduct>> out) : out_(std::move(out)) {
        setObjectName(QStringLiteral("posAddSheet"));
        QVBoxLayout* col = counter_ui::sheetColumn(this);
        counter_ui::heading(col, QStringLiteral("أضف صنفًا إلى الفاتورة"));
        auto* fieldRow = new QHBoxLayout;
        query_ = new QLineEdit;
        query_->setObjectName(QStringLiteral("addSearch"));
        query_->setPlaceholderText(QStringLiteral("اسم الصنف أو الباركود…"));
        query_->setMinimumHeight(AppTheme::size::fieldHeight);
        query_->addAction(app_icon::icon(QStringLiteral("search"), AppTheme::muted), QLineEdit::LeadingPosition);
        fieldRow->addWidget(query_, 1);
        busyMark_ = kit::label(QStringLiteral("…"), kit::TextRole::Body, kit::Tone::Muted);
        busyMark_->setObjectName(QStringLiteral("addBusy"));
        busyMark_->hide();
        fieldRow->addWidget(busyMark_);
        col->addLayout(fieldRow);
        error_ = kit::paragraph(QString(), kit::TextRole::Label, kit::Tone::Danger);
        error_->setObjectName(QStringLiteral("addError"));
        error_->hide();
        col->addWidget(error_);
        auto* list = new QWidget;
        results_ = new QVBoxLayout(list);
        results_->setContentsMargins(0, 0, 0, 0);
        auto* scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidget(list);
        col->addWidget(scroll, 1);
        timer_.setSingleShot(true);
        // The timer searches with the text saved when it started, not the field's text at the
        // moment it fires.
        connect(&timer_, &QTimer::timeout, this, [this] { async::spawn(search(QPointer<AddItemSheet>(this), pendingQuery_)); });
        connect(query_, &QLineEdit::textChanged, this, [this](const QString& t) { onChanged(t); });
        // Focus is given on the next event-loop turn, and skipped if the field is gone by then.
        QTimer::singleShot(0, query_, [q = QPointer<QLineEdit>(query_)] {
            if (q) q->setFocus(Qt::OtherFocusReason);
        });
        redraw();
    }

    // Seven tenths of the host window's height, or 560 when there is no host.
    QSize sizeHint() const override {
        const QWidget* host = parentWidget() ? parentWidget()->window() : nullptr;
        return {QWidget::sizeHint().width(), host ? host->height() * 7 / 10 : 560};
    }

private:
    // Trimmed text of two or more characters restarts the debounce. Shorter text drops the results
    // at once and bumps the counter, so any answer still pending is discarded.
    void onChanged(const QString& text) {
        timer_.stop();
        const QString q = text.trimmed();
        if (q.size() >= 2) {
            pendingQuery_ = q;
            timer_.start(searchDelayMs);
            return;
        }
        ++searches_;  // an answer still on its way is for a text that is gone
        results.clear();
        busy_ = false;
        errorText_.clear();
        redraw();
    }

    // Static and taking a QPointer, because the sheet may be destroyed while the request runs.
    static QCoro::Task<> search(QPointer<AddItemSheet> self, QString q) {
        // Each search takes a new number, and only an answer whose number is still the latest is
        // applied.
        const int n = ++self->searches_;
        self->busy_ = true;
        self->errorText_.clear();
        self->redraw();
        auto asking = PosService::search(q);
        auto asked = async::attempt(std::move(asking));
        auto answer = co_await std::move(asked);
        // A newer search has started: its answer, not this one, is what the sheet shows.
        if (!self || n != self->searches_) co_return;
        // Remembered so that redraw can tell an empty answer for the current text apart from a
        // text not yet searched.
        self->lastQuery_ = q;
        if (answer) {
            self->results = *answer;
        } else {
            self->results.clear();
            // API errors with a status show the server's message, and those without one are taken
            // as offline. Any other failure uses the attempt's error text.
            try {
                std::rethrow_exception(answer.failure().error);
            } catch (const ApiException& e) {
                self->errorText_ = e.statusCode ? e.message : QStringLiteral("البحث يحتاج إلى إنترنت.");
            } catch (...) {
                self->errorText_ = answer.error();
            }
        }
        self->busy_ = false;
        self->redraw();
    }

    // Rebuilds the result list from results, busy_ and errorText_.
    void redraw() {
        busyMark_->setVisible(busy_);
        error_->setText(errorText_);
        error_->setVisible(!errorText_.isEmpty());
        kit::clearLayout(results_);
        const QString typed = query_->text().trimmed();
        // With no results, a hint may show. Under two characters it asks for more; the not-found
        // hint shows only once a finished, error-free search was for exactly the current text.
        if (results.empty()) {
            QString hint;
            if (typed.size() < 2) hint = QStringLiteral("اكتب حرفين أو أكثر");
            else if (!busy_ && lastQuery_ == typed && errorText_.isEmpty()) hint = QStringLiteral("لم نعثر على صنف بهذا الاسم");
            if (!hint.isEmpty()) {
                auto* l = kit::label(hint, kit::TextRole::Body, kit::Tone::Muted);
                l->setObjectName(QStringLiteral("addHint"));
                l->setLogicalAlignment(Qt::AlignCenter);
                results_->addWidget(l);
            }
            results_->addStretch(1);
            return;
        }
        QList<QWidget*> rows;
        for (const PosProduct& p : results) {
            QString sub;
            // Shelf text is shown only for products that cannot be backordered.
            if (!p.allowBackorder)
                sub = p.stockQuantity > 0 ? QStringLiteral("على الرف ") + Fmt::number(p.stockQuantity) : QStringLiteral("نفد من الرفّ");
            QWidget* row = kit::linkRow(QStringLiteral("addResult_") + p.variantId, QStringLiteral("box"), p.displayName(),
                                        sub + (sub.isEmpty() ? QString() : QStringLiteral("  ")) + Fmt::money(p.price, ApiClient::currency),
                                        [this, p] {
                                            *out_ = p;
                                            app_sheet::close(this, true);
                                        });
            rows << row;
        }
        results_->addWidget(kit::card(rows));
        results_->addStretch(1);
    }

public:
    std::vector<PosProduct> results;

private:
    std::shared_ptr<std::optional<PosProduct>> out_;
    QLineEdit* query_ = nullptr;
    kit::Label* busyMark_ = nullptr;
    kit::Label* error_ = nullptr;
    QVBoxLayout* results_ = nullptr;
    QTimer timer_;
    QString pendingQuery_;
    QString lastQuery_;
    QString errorText_;
    bool busy_ = false;
    // Counts the searches started or invalidated; see search.
    int searches_ = 0;
};

struct MethodChip {
    QString key;
    QString label;
    QString icon;
};
// The account key is the same string that startOf and the rules test for.
const MethodChip kCorrectionMethods[] = {{QStringLiteral("cash"), QStringLiteral("نقدي"), QStringLiteral("money")},
                               {QStringLiteral("card"), QStringLiteral("بطاقة"), QStringLiteral("contact_card")},
                               {QStringLiteral("bank_transfer"), QStringLiteral("تحويل"), QStringLiteral("arrow_sync")},
                               {QStringLiteral("account"), QStringLiteral("على الحساب"), QStringLiteral("person")}};

}  // namespace

// The screen's data and widgets, kept behind d. q points back to the screen for connections and
// timers.
struct PosInvoiceEditScreen::State {
    PosInvoiceEditScreen* q = nullptr;
    Json tx;
    std::vector<PosEditLine> lines;
    QString method;
    std::optional<correction::InvoiceDebtor> invoiceDebtor;
    // Set when the cashier asks to change the invoice's debtor. The picker then replaces the fixed
    // row, and picked is used at save time.
    bool changingDebtor = false;
    std::optional<DebtorChoice> picked;
    // One reference per screen, so repeated saves of this correction carry the same client
    // reference.
    const QString clientReference = offline_store::generateUuidV4();
    bool saving = false;
    QString error;
    QString currency;

    QVBoxLayout* lineRows = nullptr;
    QPushButton* addButton = nullptr;
    QLineEdit* discount = nullptr;
    QLineEdit* paidNow = nullptr;
    QWidget* paidBox = nullptr;
    QVBoxLayout* debtorBox = nullptr;
    std::vector<QPushButton*> chips;
    QVBoxLayout* totals = nullptr;
    counter_ui::ConfirmButton* save = nullptr;

    // Recomputed from the current lines and discount text on every call.
    correction::Totals totalsNow() const { return correction::totalsOf(lines, correction::amountOf(discount->text())); }
    bool account() const { return method == QStringLiteral("account"); }
    // The old total from the stored transaction: a number or numeric text, else 0.
    double oldTotal() const {
        const Json& t = json::field(tx, "total");
        if (t.is_number()) return t.get<double>();
        return formatters::parseTypedNumber(formatters::asString(t).trimmed()).value_or(0);
    }

    QWidget* buildItems();
    QWidget* buildPayment(const correction::Start& start);

    // Clamps the quantity to at least 1 and, when the line has a stock limit, to that limit; a
    // limit of 0 or less still leaves 1. For example, wanting 7 with a limit of 5 gives 5, and
    // wanting 0 gives 1. Out-of-range indexes are ignored.
    void setQty(size_t i, int64_t wanted) {
        if (i >= lines.size()) return;
        int64_t q = std::max<int64_t>(1, wanted);
        const std::optional<int64_t> limit = lines[i].stockLimit;
        if (limit && q > *limit) q = *limit > 0 ? *limit : 1;
        lines[i].quantity = q;
        drawLines();
        drawTotals();
    }

    // Rebuilds every line row. The buttons capture the row index, which stays right because every
    // change to the lines redraws all rows.
    void drawLines() {
        kit::clearLayout(lineRows);
        for (size_t i = 0; i < lines.size(); ++i) {
            const PosEditLine& l = lines[i];
            if (i > 0) lineRows->addWidget(kit::divider());
            auto* row = new QWidget;
            row->setObjectName(QStringLiteral("editLine_") + QString::number(i));
            auto* h = new QHBoxLayout(row);
            h->setContentsMargins(0, 0, 0, 0);
            auto* text = new QVBoxLayout;
            auto* name = kit::label(l.name, kit::TextRole::BodyStrong);
            name->setObjectName(QStringLiteral("editLineName"));
            text->addWidget(name);
            text->addWidget(kit::label(Fmt::number(l.quantity) + QStringLiteral(" × ") + Fmt::money(l.unitPrice, currency) +
                                           QStringLiteral(" = ") + Fmt::money(l.unitPrice * static_cast<double>(l.quantity), currency),
                                       kit::TextRole::Caption, kit::Tone::Muted));
            h->addLayout(text, 1);
            auto* minus = new QPushButton(QStringLiteral("−"));
            minus->setObjectName(QStringLiteral("editMinus"));
            // Minus is disabled at 1, plus at the stock limit, and delete while only one line is
            // left, so the invoice always keeps a line.
            minus->setEnabled(l.quantity >= 2);
            auto* qty = kit::label(Fmt::number(l.quantity), kit::TextRole::BodyStrong);
            qty->setObjectName(QStringLiteral("editQty"));
            qty->setLogicalAlignment(Qt::AlignCenter);
            qty->setMinimumWidth(34);
            auto* plus = new QPushButton(QStringLiteral("+"));
            plus->setObjectName(QStringLiteral("editPlus"));
            plus->setEnabled(!l.stockLimit || l.quantity < *l.stockLimit);
            const bool canDelete = lines.size() >= 2;
            auto* del = new QPushButton(app_icon::icon(QStringLiteral("delete"), canDelete ? AppTheme::danger : AppTheme::hairline,
                                                       AppTheme::size::iconSm),
                                        QString());
            del->setObjectName(QStringLiteral("editDelete"));
            del->setEnabled(canDelete);
            del->setToolTip(canDelete ? QStringLiteral("احذف")
                                      : QStringLiteral("يجب أن يبقى في الفاتورة صنف — لإلغائها كلها «إلغاء الفاتورة»"));
            for (QPushButton* b : {minus, plus, del}) {
                b->setProperty("kind", QStringLiteral("outlined"));
                b->setFixedSize(pos_style::kChipHeight, pos_style::kChipHeight);
            }
            QObject::connect(minus, &QPushButton::clicked, q, [this, i] { setQty(i, lines[i].quantity - 1); });
            QObject::connect(plus, &QPushButton::clicked, q, [this, i] { setQty(i, lines[i].quantity + 1); });
            QObject::connect(del, &QPushButton::clicked, q, [this, i] {
                // Checked again at click time, since the captured index belongs to the rows of the
                // last draw.
                if (lines.size() < 2 || i >= lines.size()) return;
                lines.erase(lines.begin() + static_cast<long>(i));
                drawLines();
                drawTotals();
            });
            h->addWidget(minus);
            h->addWidget(qty);
            h->addWidget(plus);
            h->addWidget(del);
            lineRows->addWidget(row);
        }
        // Save is enabled only when no save is running and there are lines.
        save->setEnabled(!saving && !lines.empty());
    }

    // The paid field and the debtor area show only on account. With no invoice debtor, or once a
    // change was asked for, a picker stores its choice in picked. Otherwise a fixed row names the
    // invoice's debtor and offers a change link.
    void drawDebtor() {
        kit::clearLayout(debtorBox);
        paidBox->setVisible(account());
        if (!account()) return;
        if (!invoiceDebtor || changingDebtor) {
            auto* picker = new DebtCustomerPicker([this](const DebtorChoice& c) { picked = c; });
            picker->setObjectName(QStringLiteral("debtorPicker"));
            debtorBox->addWidget(picker);
            return;
        }
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("invoiceDebtorRow"));
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(kit::icon(QStringLiteral("person"), AppTheme::size::iconSm, AppTheme::muted));
        h->addWidget(kit::label(QStringLiteral("على حساب: "), kit::TextRole::Body));
        h->addWidget(kit::label(invoiceDebtor->name, kit::TextRole::BodyStrong));
        h->addStretch(1);
        auto* change = kit::link(QStringLiteral("غيّر"), QStringLiteral("changeDebtor"));
        QObject::connect(change, &QPushButton::clicked, q, [this] {
            changingDebtor = true;
            // Redrawn on the next turn, because the redraw deletes the link that was just clicked.
            QTimer::singleShot(0, q, [this] { drawDebtor(); });
        });
        h->addWidget(change);
        debtorBox->addWidget(row);
    }

    // Rebuilds the totals card: the old total, the new total, the tax when positive, the note from
    // noteOf and any save error. Info notes show in primary, due notes in warning, and same-amount
    // notes in success.
    void drawTotals() {
        kit::clearLayout(totals);
        const correction::Totals t = totalsNow();
        auto row = [this](const QString& label, const QString& value, bool bold, const QString& name) {
            auto* w = new QWidget;
            w->setObjectName(name);
            auto* h = new QHBoxLayout(w);
            h->setContentsMargins(0, 0, 0, 0);
            h->addWidget(kit::label(label, bold ? kit::TextRole::Figure : kit::TextRole::Body, bold ? kit::Tone::Ink : kit::Tone::Muted), 1);
            auto* v = kit::label(value, bold ? kit::TextRole::Heading : kit::TextRole::BodyStrong, bold ? kit::Tone::Primary : kit::Tone::Ink);
            v->setObjectName(name + QStringLiteral("Value"));
            h->addWidget(v);
            totals->addWidget(w);
        };
        row(QStringLiteral("كان"), Fmt::money(oldTotal(), currency), false, QStringLiteral("oldTotal"));
        row(QStringLiteral("أصبح"), Fmt::money(t.total, currency), true, QStringLiteral("newTotal"));
        if (t.tax > 0) row(QStringLiteral("منها ضريبة"), Fmt::money(t.tax, currency), false, QStringLiteral("newTax"));
        const correction::Note n = correction::noteOf(method, t.total, oldTotal(), correction::amountOf(paidNow->text()),
                                                      invoiceDebtor.has_value(), currency);
        auto* note = kit::paragraph(n.text, kit::TextRole::LabelStrong,
                                    n.tone == correction::NoteTone::Info  ? kit::Tone::Primary
                                    : n.tone == correction::NoteTone::Due ? kit::Tone::Warning
                                                                          : kit::Tone::Success);
        note->setObjectName(QStringLiteral("editNote"));
        totals->addWidget(note);
        if (!error.isEmpty()) {
            auto* e = kit::paragraph(error, kit::TextRole::LabelStrong, kit::Tone::Danger);
            e->setObjectName(QStringLiteral("editError"));
            totals->addWidget(e);
        }
    }

    void selectMethod(const QString& key) {
        method = key;
        // Only the chip matching the key is checked. The debtor area and totals are then redrawn
        // for the new method.
        for (QPushButton* c : chips) c->setChecked(c->property("method").toString() == key);
        drawDebtor();
        drawTotals();
    }

    // Opens the search sheet and waits for it to close. A product already on the invoice gains one
    // unit through setQty. A sold-out product that cannot be backordered is refused. Any other
    // product becomes a new one-unit line, whose stock limit is its shelf quantity when it cannot
    // be backordered.
    static QCoro::Task<> add(QPointer<PosInvoiceEditScreen> screen) {
        auto out = std::make_shared<std::optional<PosProduct>>();
        auto* sheet = new AddItemSheet(out);
        QWidget* where = screen.data();
        const app_sheet::SheetOptions options = counter_ui::sheetOptions();
        auto showing = app_sheet::showAppSheet(where, sheet, options);
        (void)co_await std::move(showing);
        // Nothing is done when the screen is gone or no product was picked.
        if (!screen || !*out) co_return;
        State* s = screen->d.get();
        const PosProduct p = **out;
        for (size_t i = 0; i < s->lines.size(); ++i) {
            if (s->lines[i].variantId == p.variantId) {
                s->setQty(i, s->lines[i].quantity + 1);
                co_return;
            }
        }
        if (!p.allowBackorder && p.stockQuantity <= 0) {
            common::showErrorSnack(QStringLiteral("«") + p.displayName() + QStringLiteral("» نفد من الرفّ."));
            co_return;
        }
        PosEditLine l;
        l.variantId = p.variantId;
        l.name = p.displayName();
        l.unitPrice = p.price;
        l.quantity = 1;
        l.taxRate = p.taxRate;
        if (!p.allowBackorder) l.stockLimit = p.stockQuantity;
        s->lines.push_back(l);
        s->drawLines();
        s->drawTotals();
    }

    // Also disables adding items while a save runs.
    void setSaving(bool on) {
        saving = on;
        addButton->setEnabled(!on);
    }

    // The save runs its steps in order: blockers, then the open shift, then replace, then the pop.
    static QCoro::Task<> saveNow(QPointer<PosInvoiceEditScreen> screen) {
        State* s = screen->d.get();
        if (s->lines.empty()) co_return;
        if (QWidget* f = screen->focusWidget()) f->clearFocus();
        const correction::Totals t = s->totalsNow();
        const double paid = correction::amountOf(s->paidNow->text());
        std::optional<PosDebtor> debtor;
        std::optional<QString> debtorName;
        // On account, the debtor is the invoice's own unless a change was asked for, and otherwise
        // the picked one, with a trimmed name and phone. With neither, debtorName stays empty and
        // the blocker reports that.
        if (s->account()) {
            if (s->invoiceDebtor && !s->changingDebtor) {
                debtor = PosDebtor{s->invoiceDebtor->id, s->invoiceDebtor->name, s->invoiceDebtor->phone};
                debtorName = s->invoiceDebtor->name;
            } else if (s->picked) {
                debtorName = s->picked->name;
                const QString phone = s->picked->phone.trimmed();
                debtor = PosDebtor{s->picked->customer ? std::optional<QString>(s->picked->customer->id) : std::nullopt,
                                   s->picked->name.trimmed(), phone.isEmpty() ? std::nullopt : std::optional<QString>(phone)};
            }
        }
        if (const std::optional<QString> blocked = correction::blockerOf(s->method, t.total, paid, debtorName)) {
            s->error = *blocked;
            s->drawTotals();
            co_return;
        }
        // A debtor is sent only with an on-account save.
        if (!s->account()) debtor.reset();
        s->setSaving(true);
        s->error.clear();
        s->drawTotals();
        // Built from the lines as they are now; later edits wait for the next save.
        QString id = formatters::asString(json::field(s->tx, "id"));
        QString reference = s->clientReference;
        QString customerId = formatters::asString(json::field(s->tx, "customer_id"));
        QString customerName = formatters::asString(json::field(s->tx, "customer_name"));
        std::vector<PosEditLine> lines = s->lines;
        // On account, the method sent is cash and paid now is the typed amount; other methods send
        // paid now as 0.
        QString method = s->account() ? QStringLiteral("cash") : s->method;
        double discount = t.discount;
        double paidNow = s->account() ? paid : 0;
        double total = t.total;
        // The corrected invoice goes into the open shift. A missing or empty session id stops the
        // save with kNoShift, and a failed lookup shows its own error.
        auto finding = PosInvoiceEditService::openSessionId();
        auto found = async::attempt(std::move(finding));
        auto shift = co_await std::move(found);
        if (!screen) co_return;
        // s is read from the screen again after each await.
        s = screen->d.get();
        if (!shift || !*shift || (*shift)->isEmpty()) {
            s->error = shift ? correction::kNoShift : correction::saveErrorOf(shift.failure().error);
            s->setSaving(false);
            s->drawTotals();
            co_return;
        }
        QString sessionId = **shift;
        auto replacing = PosInvoiceEditService::replace(id, reference, customerId, customerName, lines, method, discount,
                                                        paidNow, total, debtor, sessionId);
        auto replaced = async::attempt(std::move(replacing));
        auto result = co_await std::move(replaced);
        if (!screen) co_return;
        s = screen->d.get();
        s->setSaving(false);
        if (!result) {
            s->error = correction::saveErrorOf(result.failure().error);
            s->drawTotals();
            co_return;
        }
        QVariantMap answer;
        answer.insert(QStringLiteral("id"), result->id);
        answer.insert(QStringLiteral("message"), result->message);
        // The caller receives the new invoice's id and message as the popped value.
        if (Navigator* nav = Navigator::of(screen)) nav->pop(QVariant(answer));
    }
};

// The title wraps the invoice number in Unicode isolate marks, so it keeps its own direction
// inside right-to-left text.
PosInvoiceEditScreen::PosInvoiceEditScreen(Json transaction, QWidget* parent)
    : kit::Page(QStringLiteral("تعديل فاتورة \u2066") + formatters::asString(json::field(transaction, "transaction_number")) +
                    QStringLiteral("\u2069"),
                Body::Scroll, parent),
      d(std::make_unique<State>()) {
    setObjectName(QStringLiteral("posInvoiceEditScreen"));
    setPageKey(QStringLiteral("pos.invoice-edit"), Aid::Lesson);
    d->q = this;
    d->tx = std::move(transaction);
    const QString currency = formatters::asString(json::field(d->tx, "currency"));
    // All amounts use the invoice's own currency, and the store currency only when the invoice has
    // none.
    d->currency = currency.isEmpty() ? ApiClient::currency : currency;
    correction::Start start = correction::startOf(d->tx);
    d->lines = start.lines;
    d->method = start.method;
    d->invoiceDebtor = start.debtor;

    column()->addWidget(kit::paragraph(
        QStringLiteral("صحّح الكمية، أو احذف صنفًا أو أضف واحدًا، وعدّل الخصم أو طريقة الدفع. تُلغى الفاتورة القديمة وتُسجَّل واحدة "
                       "مصحّحة في الشفت المفتوح — ويتعدّل المخزون والمبيعات والدرج معها."),
        kit::TextRole::Meta, kit::Tone::Muted));

    column()->addWidget(new SectionCard(QStringLiteral("الأصناف"), d->buildItems()));
    column()->addWidget(new SectionCard(QStringLiteral("الخصم والدفع"), d->buildPayment(start)));

    auto* sum = new QWidget;
    d->totals = new QVBoxLayout(sum);
    d->totals->setContentsMargins(0, 0, 0, 0);
    column()->addWidget(new SectionCard(QStringLiteral("المجموع"), sum));
    column()->addStretch(1);

    QPointer<PosInvoiceEditScreen> self(this);
    // The button's task holds only a QPointer and stops if the screen is gone.
    d->save = counter_ui::confirmButton(QStringLiteral("احفظ التعديل"), QStringLiteral("editSave"), [self]() -> QCoro::Task<> {
        if (!self) co_return;
        auto saving = State::saveNow(self);
        co_await std::move(saving);
    });
    setStickyBar(new StickyActionBar(d->save));

    // Any edit to the discount or paid-now field redraws the totals.
    connect(d->discount, &QLineEdit::textChanged, this, [this] { d->drawTotals(); });
    connect(d->paidNow, &QLineEdit::textChanged, this, [this] { d->drawTotals(); });
    // Both calls come last because they need the totals layout and the save button built above.
    d->selectMethod(d->method);
    d->drawLines();
}

PosInvoiceEditScreen::~PosInvoiceEditScreen() = default;

// The invoice's lines over the button that adds one.
QWidget* PosInvoiceEditScreen::State::buildItems() {
    QPointer<PosInvoiceEditScreen> self(q);
    auto* items = new QWidget;
    auto* itemsCol = new QVBoxLayout(items);
    itemsCol->setContentsMargins(0, 0, 0, 0);
    lineRows = new QVBoxLayout;
    itemsCol->addLayout(lineRows);
    addButton = new QPushButton(app_icon::icon(QStringLiteral("add"), AppTheme::primary, AppTheme::size::iconSm),
                                QStringLiteral("أضف صنفًا"));
    addButton->setObjectName(QStringLiteral("editAdd"));
    addButton->setProperty("kind", QStringLiteral("outlined"));
    addButton->setMinimumHeight(pos_style::kButtonHeight);
    QObject::connect(addButton, &QPushButton::clicked, q, [self] {
        // Ignored while a save runs; the add flow runs as a spawned task.
        if (self && !self->d->saving) async::spawn(State::add(self));
    });
    itemsCol->addWidget(addButton);
    return items;
}

// The discount, the payment method with the debtor it may need, and what is paid now.
QWidget* PosInvoiceEditScreen::State::buildPayment(const correction::Start& start) {
    auto* pay = new QWidget;
    auto* payCol = new QVBoxLayout(pay);
    payCol->setContentsMargins(0, 0, 0, 0);
    payCol->setSpacing(pos_style::kRowGap);
    auto discountField =
        counter_ui::field(QStringLiteral("editDiscount"), QStringLiteral("خصم الفاتورة"), Fmt::currencySymbol(currency));
    discount = discountField.edit;
    // Both amount fields accept only the digit pattern of amountOnly.
    amountOnly(discount);
    discount->setText(start.discount);
    payCol->addWidget(discountField.box);
    auto* chipRow = new QHBoxLayout;
    // The group, parented to the screen, keeps the method chips exclusive.
    auto* group = new QButtonGroup(q);
    for (const MethodChip& m : kCorrectionMethods) {
        auto* chip = new ChoiceChip(m.label, QStringLiteral("editMethod_") + m.key);
        chip->setIcon(app_icon::icon(m.icon, AppTheme::primary, AppTheme::size::iconSm));
        // selectMethod compares this property to decide which chip is checked.
        chip->setProperty("method", m.key);
        chip->setMinimumHeight(pos_style::kChipHeight);
        group->addButton(chip);
        const QString key = m.key;
        QObject::connect(chip, &QPushButton::clicked, q, [this, key] { selectMethod(key); });
        chips.push_back(chip);
        chipRow->addWidget(chip);
    }
    payCol->addLayout(chipRow);
    debtorBox = new QVBoxLayout;
    payCol->addLayout(debtorBox);
    auto paid = counter_ui::field(QStringLiteral("editPaidNow"), QStringLiteral("مدفوع الآن"), Fmt::currencySymbol(currency));
    paidNow = paid.edit;
    paidBox = paid.box;
    amountOnly(paidNow);
    paidNow->setText(start.paidNow);
    payCol->addWidget(paid.box);
    return pay;
}

// Changes the debounce for every add-item sheet created afterwards.
void PosInvoiceEditScreen::setSearchDelayForTest(int ms) { searchDelayMs = ms; }
