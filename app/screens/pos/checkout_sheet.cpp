/*
 * Builds the checkout sheet the counter opens to finish a sale. It holds payment-method chips,
 * discount and customer fields, a debtor picker for on-account sales, paid fields in one or two
 * currencies, a summary card and the confirm button. Every edit rebuilds a checkout::Input from
 * the sale lines and the fields, runs it through checkout::compute and redraws the summary from
 * the result, so no figure is stored between edits. Confirm computes once more and stops on a
 * blocker. Otherwise it sends one PosSale through PosService::sellSmart under a reference fixed
 * when the sheet was built, then closes the sheet with the receipt. checkout_sheet::show creates
 * the sheet and awaits what it closes with.
 */
#include "screens/pos/checkout_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <memory>

#include "core/api_client.h"
#include "core/attempt.h"
#include "core/completer.h"
#include "core/formatters.h"
#include "kit/controls.h"
#include "models/checkout_figures.h"
#include "screens/pos/counter_widgets.h"
#include "screens/pos/debtor_picker.h"
#include "screens/pos/pos_style.h"
#include "services/offline_store.h"
#include "ui/app_sheet.h"
#include "ui/overlay_route.h"
#include "ui/snack.h"
#include "widgets/card_frame.h"

namespace {

// One payment chip. The key is the method written into the sale and also forms the button's object
// name; the label is the chip text.
struct CheckoutMethod {
    QString key;
    QString label;
};
// The chips in display order. redraw finds the selected chip by comparing object names against
// method_, so every key must be unique.
const CheckoutMethod kCheckoutMethods[] = {{checkout::kCash, QStringLiteral("نقدي")},
                           {checkout::kCard, QStringLiteral("بطاقة")},
                           {checkout::kBankTransfer, QStringLiteral("تحويل")},
                           {checkout::kAccount, QStringLiteral("على الحساب")}};

// The currency of the store's own amounts, read from ApiClient on each call.
QString storeCurrency() { return ApiClient::currency; }

// An empty or unparsable field counts as 0, so the figures can be computed while the cashier is
// still typing.
double fieldNumber(const QLineEdit* e) { return counter_ui::amountIn(e).value_or(0); }

// The sheet widget. Its state is the chosen method, the change currency, the debtor and the field
// texts; every figure is recomputed from these.
class CheckoutSheet : public QWidget {
public:
    // The reference is generated once per sheet, so every retry of confirm carries the same client
    // reference. The order of the calls matters: build creates the fields, prefill fills the paid
    // fields from the computed total, and redraw reads both.
    explicit CheckoutSheet(CheckoutArgs args)
        : args_(std::move(args)), reference_(offline_store::generateUuidV4()) {
        setObjectName(QStringLiteral("checkoutSheet"));
        // Change starts in the exchange setup's base currency when there is one, and in the store
        // currency otherwise.
        changeCurrency_ = args_.fx ? args_.fx->base : storeCurrency();
        build();
        prefill();
        redraw();
    }

private:
    // A snapshot of everything that feeds the figures. Quantities are widened to double for the
    // formula, and the debtor name goes in only once a debtor has been picked.
    checkout::Input input() const {
        checkout::Input in;
        for (const PosSaleLine& l : args_.lines)
            in.lines.push_back({l.product.price, static_cast<double>(l.quantity), l.product.taxRate});
        in.discount = fieldNumber(discount_);
        in.method = method_;
        in.basePaid = fieldNumber(basePaid_.edit);
        in.altPaid = fieldNumber(altPaid_.edit);
        in.fx = args_.fx;
        in.changeCurrency = changeCurrency_;
        if (debtor_) in.debtorName = debtor_->name;
        return in;
    }

    void build() {
        QVBoxLayout* col = counter_ui::sheetColumn(this);
        counter_ui::heading(col, QStringLiteral("إتمام البيع"));

        auto* chips = new QHBoxLayout;
        for (const CheckoutMethod& m : kCheckoutMethods) {
            auto* b = new QPushButton(m.label);
            b->setObjectName(QStringLiteral("method_") + m.key);
            b->setMinimumHeight(pos_style::kChipHeight);
            b->setFont(AppTheme::font(kit::TextRole::BodyStrong));
            // The key is copied for each chip, so each lambda selects its own method.
            const QString key = m.key;
            connect(b, &QPushButton::clicked, this, [this, key] { selectMethod(key); });
            methodButtons_.push_back(b);
            chips->addWidget(b);
        }
        col->addLayout(chips);

        auto* row = new QHBoxLayout;
        auto discount = counter_ui::field(QStringLiteral("discount"), QStringLiteral("خصم"),
                                          Fmt::currencySymbol(storeCurrency()));
        discount_ = discount.edit;
        // Starts at 0, so the first computation sees no discount.
        discount_->setText(QStringLiteral("0"));
        row->addWidget(discount.box, 1);
        auto customer = counter_ui::field(QStringLiteral("customerName"), QStringLiteral("اسم الزبون (اختياري)"));
        customerName_ = customer.edit;
        customerBox_ = customer.box;
        row->addWidget(customer.box, 1);
        col->addLayout(row);

        // Picking a debtor only stores the choice and redraws; confirm reads it later.
        picker_ = new DebtCustomerPicker([this](const DebtorChoice& c) {
            debtor_ = c;
            redraw();
        });
        picker_->setObjectName(QStringLiteral("debtorPicker"));
        col->addWidget(picker_);

        auto* paidRow = new QHBoxLayout;
        const QString altSym = args_.fx ? Fmt::currencySymbol(args_.fx->alt) : QString();
        const QString baseSym = Fmt::currencySymbol(args_.fx ? args_.fx->base : storeCurrency());
        // Both paid fields are always built, and redraw hides the second-currency one unless the
        // figures report two currencies. Without an exchange setup, its symbol stays empty.
        altPaid_ = counter_ui::amountField(QStringLiteral("altPaid"), QStringLiteral("المدفوع ") + altSym, altSym);
        basePaid_ = counter_ui::amountField(QStringLiteral("basePaid"), QStringLiteral("المبلغ المدفوع"));
        paidRow->addWidget(altPaid_.box, 1);
        paidRow->addWidget(basePaid_.box, 1);
        col->addLayout(paidRow);
        restNote_ = kit::label(QStringLiteral("والباقي يبقى على حسابه"), kit::TextRole::Caption, kit::Tone::Muted);
        col->addWidget(restNote_);
        // Kept for the base field's caption in two-currency sales.
        baseSymbol_ = baseSym;

        summary_ = new CardFrame;
        summary_->setObjectName(QStringLiteral("checkoutSummary"));
        summary_->setFill(AppTheme::tileBg(AppTheme::primary));
        summaryRows_ = new QVBoxLayout(summary_);
        col->addWidget(summary_);

        // The button runs confirm as its task and shows the last text while that task runs.
        confirm_ = counter_ui::confirmButton(
            QStringLiteral("تأكيد البيع"), QStringLiteral("confirmSale"), [this] { return confirm(); },
            QStringLiteral("جارٍ التسجيل…"));
        col->addWidget(confirm_);

        connect(discount_, &QLineEdit::textEdited, this, [this] {
            // On account the paid field holds what the debtor pays now: a new total must not
            // silently turn the debt into a fully paid sale.
            if (method_ != checkout::kAccount) prefill();
            redraw();
        });
        // Edits to a paid field only redraw, so an amount the cashier typed is never overwritten
        // here.
        connect(basePaid_.edit, &QLineEdit::textEdited, this, [this] { redraw(); });
        connect(altPaid_.edit, &QLineEdit::textEdited, this, [this] { redraw(); });
    }

    // Overwrites both paid fields with what checkout::prefill derives from the current figures,
    // the exchange setup and altShown.
    void prefill() {
        const checkout::Figures f = checkout::compute(input());
        const checkout::PaidTexts t = checkout::prefill(f, args_.fx, args_.altShown);
        basePaid_.edit->setText(t.base);
        altPaid_.edit->setText(t.alt);
    }

    // Switching into account sets the base paid field to 0 and empties the second one. Switching
    // out of account refills both from the total. A move between two other methods keeps what was
    // typed: 50 typed under cash stays 50 after choosing card.
    void selectMethod(const QString& key) {
        const bool wasAccount = method_ == checkout::kAccount;
        method_ = key;
        if (key == checkout::kAccount && !wasAccount) {
            basePaid_.edit->setText(QStringLiteral("0"));
            altPaid_.edit->clear();
        } else if (key != checkout::kAccount && wasAccount) {
            prefill();
        }
        redraw();
    }

    // Adds one summary row. The optional name becomes the row's object name.
    void addLine(const QString& label, const QString& value, counter_lines::Tone tone = counter_lines::Tone::Plain,
                 const QString& name = {}) {
        QWidget* w = counter_ui::line(label, value, tone);
        if (!name.isEmpty()) w->setObjectName(name);
        summaryRows_->addWidget(w);
    }

    // Recomputes the figures and reshapes the whole sheet from them and from method_.
    void redraw() {
        const checkout::Figures f = checkout::compute(input());
        const bool account = method_ == checkout::kAccount;
        for (QPushButton* b : methodButtons_) {
            const bool on = b->objectName() == QStringLiteral("method_") + method_;
            // The selected state lives in the kind property. Unpolish followed by polish makes the
            // style sheet apply the changed property.
            b->setProperty("kind", on ? QStringLiteral("filled") : QStringLiteral("outlined"));
            b->style()->unpolish(b);
            b->style()->polish(b);
        }
        // On account, the free customer-name field gives way to the debtor picker and the note
        // about the rest staying on the account.
        customerBox_->setVisible(!account);
        picker_->setVisible(account);
        altPaid_.box->setVisible(f.twoCurrencies);
        restNote_->setVisible(account);
        if (f.twoCurrencies) {
            basePaid_.caption->setText(QStringLiteral("المدفوع ") + baseSymbol_);
        } else {
            basePaid_.caption->setText(account ? QStringLiteral("مدفوع الآن (اختياري)") : QStringLiteral("المبلغ المدفوع"));
        }

        // The rows go at once (none of them is the sender: the change chips redraw later),
        // so the summary never holds two generations of rows.
        kit::clearLayout(summaryRows_, {.deleteNow = true});
        const QString cur = storeCurrency();
        // The discount and tax rows appear only when they are positive; the total row always
        // appears.
        addLine(QStringLiteral("المجموع"), Fmt::money(f.subtotal, cur));
        if (f.discount > 0) addLine(QStringLiteral("الخصم"), QStringLiteral("− ") + Fmt::money(f.discount, cur));
        if (f.tax > 0) addLine(QStringLiteral("الضريبة"), Fmt::money(f.tax, cur));
        auto* divider = new QFrame;
        divider->setProperty("kind", QStringLiteral("divider"));
        summaryRows_->addWidget(divider);
        addLine(QStringLiteral("الإجمالي"), Fmt::money(f.total, cur), counter_lines::Tone::Bold, QStringLiteral("rowTotal"));
        // The second-currency equivalent of the total shows only when the figures supply one.
        if (f.twoCurrencies && f.totalDueAlt)
            addLine(args_.fx->rateLabel(), QStringLiteral("= ") + Fmt::money(*f.totalDueAlt, args_.fx->alt));
        if (f.credit > 0)
            addLine(QStringLiteral("على الحساب"), Fmt::money(f.credit, cur), counter_lines::Tone::Warning,
                    QStringLiteral("rowCredit"));
        // The missing amount shows in the danger tone, with its second-currency value in brackets
        // when the figures give one.
        if (f.missing > 0) {
            QString v = Fmt::money(f.missing, cur);
            if (f.missingDueAlt) v += QStringLiteral(" (") + Fmt::money(*f.missingDueAlt, args_.fx->alt) + QLatin1Char(')');
            addLine(QStringLiteral("المتبقي"), v, counter_lines::Tone::Danger, QStringLiteral("rowMissing"));
        }
        if (f.change > 0) {
            // With two currencies, the cashier picks the currency of the change from one chip per
            // currency; the chosen chip is filled.
            if (f.twoCurrencies) {
                auto* w = new QWidget;
                auto* r = new QHBoxLayout(w);
                r->setContentsMargins(0, 0, 0, 0);
                r->addWidget(kit::label(QStringLiteral("الباقي بـ"), kit::TextRole::Body, kit::Tone::Muted), 1);
                for (const QString& c : {args_.fx->base, args_.fx->alt}) {
                    auto* chip = new QPushButton(Fmt::currencySymbol(c));
                    chip->setObjectName(QStringLiteral("changeIn_") + c);
                    chip->setProperty("kind", c == changeCurrency_ ? QStringLiteral("filled") : QStringLiteral("outlined"));
                    connect(chip, &QPushButton::clicked, this, [this, c] {
                        changeCurrency_ = c;
                        // The chip sits among the rows that redraw deletes at once, so the redraw
                        // is queued until this click handler has returned.
                        QMetaObject::invokeMethod(this, [this] { redraw(); }, Qt::QueuedConnection);
                    });
                    r->addWidget(chip);
                }
                summaryRows_->addWidget(w);
                // Falls back to the unconverted change when no amount in the change currency is
                // given.
                addLine(QStringLiteral("الباقي للزبون"),
                        Fmt::money(f.changeInChangeCurrency.value_or(f.change), changeCurrency_),
                        counter_lines::Tone::Success, QStringLiteral("rowChange"));
            } else {
                addLine(QStringLiteral("الباقي للزبون"), Fmt::money(f.change, cur), counter_lines::Tone::Success,
                        QStringLiteral("rowChange"));
            }
        }
        confirm_->setLabel(account ? QStringLiteral("سجّل على الحساب") : QStringLiteral("تأكيد البيع"));
    }

    // Runs through the kit's submit: one sale per press, however fast the presses come, and a
    // refused sale leaves the cart and every entry for another try.
    QCoro::Task<> confirm() {
        // The figures are recomputed from the fields at press time rather than taken from the last
        // redraw.
        const checkout::Figures f = checkout::compute(input());
        if (f.blocker) {
            common::showAppSnack(this, *f.blocker, true);
            co_return;
        }
        const bool account = method_ == checkout::kAccount;
        PosSaleOptions options;
        QString method = method_;
        // On account the sale is recorded with the cash method, and the debtor travels in
        // options.onAccount. The paid amount sent is f.paid.
        if (account) {
            method = checkout::kCash;
            PosDebtor who;
            // A chosen existing customer is linked by id. The name is always sent trimmed, and the
            // phone only when it is not blank.
            if (debtor_->customer) who.customerId = debtor_->customer->id;
            who.name = debtor_->name.trimmed();
            if (!debtor_->phone.trimmed().isEmpty()) who.phone = debtor_->phone.trimmed();
            options.onAccount = who;
        } else {
            options.customerName = customerName_->text().trimmed();
            // Tendered amounts per currency and the change currency are sent only with a
            // two-currency sale.
            if (f.twoCurrencies) {
                options.fx = args_.fx;
                options.tendered = {{fieldNumber(basePaid_.edit), args_.fx->base}, {fieldNumber(altPaid_.edit), args_.fx->alt}};
                options.changeCurrency = changeCurrency_;
            }
        }
        // Every attempt of this checkout is the same sale to the store.
        options.clientReference = reference_;
        // Checked after the await, because the sheet may have been deleted while the sale was
        // sending.
        QPointer<CheckoutSheet> alive(this);
        // A sale that was sending when the sheet went away anyway still reaches the counter
        // (cart emptied, receipt shown).
        app_sheet::Settling settling(this);
        setDismissible(false);
        PosSale sale{.lines = args_.lines,
                     .method = method,
                     .sessionId = args_.shiftId,
                     .discount = f.discount,
                     .paid = f.paid,
                     .subtotal = f.subtotal,
                     .tax = f.tax,
                     .total = f.total,
                     .options = options};
        auto selling = PosService::sellSmart(std::move(sale));
        auto attempt = async::attempt(std::move(selling));
        auto r = co_await std::move(attempt);
        // Finished before the alive check, so the outcome is passed on whether or not the sheet
        // still exists.
        settling.finish(r ? app_sheet::Result(QVariant::fromValue(r->receipt)) : std::nullopt);
        if (!alive) co_return;
        setDismissible(true);
        // A failure is rethrown into the confirm button's task, after the sheet has been made
        // dismissible again.
        if (!r) std::rethrow_exception(r.failure().error);
        // The receipt becomes the value that show completes with.
        app_sheet::closeWith(this, r->receipt);
    }

    // A sheet that is sending stays until the sale has an outcome (no Esc, no click beside it).
    void setDismissible(bool dismissible) {
        // With no overlay route, nothing is changed.
        if (OverlayRoute* route = OverlayRoute::of(this)) route->setDismissible(dismissible);
    }

    CheckoutArgs args_;
    // Fixed for the sheet's whole life; see the constructor.
    const QString reference_;
    QString method_ = checkout::kCash;
    QString changeCurrency_;
    QString baseSymbol_;
    // Set only by the picker. It stays set after the method leaves account.
    std::optional<DebtorChoice> debtor_;
    std::vector<QPushButton*> methodButtons_;
    QLineEdit* discount_ = nullptr;
    QLineEdit* customerName_ = nullptr;
    QWidget* customerBox_ = nullptr;
    DebtCustomerPicker* picker_ = nullptr;
    counter_ui::Field basePaid_;
    counter_ui::Field altPaid_;
    QLabel* restNote_ = nullptr;
    CardFrame* summary_ = nullptr;
    QVBoxLayout* summaryRows_ = nullptr;
    counter_ui::ConfirmButton* confirm_ = nullptr;
};

}  // namespace

namespace checkout_sheet {

// The sheet is created without a parent and handed to showAppSheet. The awaited value is what the
// sheet closes with, or none when it was closed without a sale.
QCoro::Task<std::optional<PosReceipt>> show(QWidget* context, CheckoutArgs args) {
    auto* sheet = new CheckoutSheet(std::move(args));
    auto showing = app_sheet::showAppSheet<PosReceipt>(context, sheet, counter_ui::sheetOptions());
    std::optional<PosReceipt> receipt = co_await std::move(showing);
    co_return receipt;
}

}  // namespace checkout_sheet
