/*
 * Builds the sheet where a cashier picks how many pieces of each invoice line come back, whether
 * each goes back on the shelf, and how the money is refunded, then sends the return. ReturnSheet
 * keeps the chosen counts, the restock flags and the order of first changes in its own maps, and
 * every count change rebuilds all rows through redraw, which also relabels the confirm button.
 * confirm gathers the chosen lines, awaits the Send callback and, once it succeeds, writes the
 * Outcome into a slot shared with show before closing the sheet. show creates that slot, waits for
 * the sheet to close and returns whatever the slot holds, so a dismissed sheet gives none.
 */
#include "screens/pos/return_sheet.h"

#include <QButtonGroup>
#include <algorithm>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <map>
#include <memory>

#include "core/formatters.h"
#include "kit/controls.h"
#include "screens/pos/counter_widgets.h"
#include "screens/pos/pos_style.h"
#include "ui/app_sheet.h"
#include "widgets/choice_chip.h"

namespace return_sheet {

namespace {

// Upper bound in pixels for the lines area's minimum height: up to this the area grows with its
// rows, past it the rows scroll.
constexpr int kMaxLinesHeight = 360;

// A refund method: the key sent as Choice.method and used in the chip's object name, and the
// Arabic label on the chip.
struct Method {
    QString key;
    QString label;
};

class ReturnSheet : public QWidget {
public:
    // The preselected method is on_account only when the invoice has a customer and was sold on
    // credit, the same test that decides whether that chip is shown; otherwise it is cash, which
    // is always shown.
    ReturnSheet(Args args, Send send, std::shared_ptr<std::optional<Outcome>> out)
        : args_(std::move(args)), send_(std::move(send)), out_(std::move(out)) {
        setObjectName(QStringLiteral("returnSheet"));
        method_ = args_.hasCustomer && args_.onCredit ? QStringLiteral("on_account") : QStringLiteral("cash");
        QVBoxLayout* col = counter_ui::sheetColumn(this);
        counter_ui::heading(col, QStringLiteral("مرتجع"),
                            QStringLiteral("يُعاد المبلغ حسب ما دفعه الزبون فعلًا — مع حصّة القطعة من خصم الفاتورة والضريبة."));
        auto* list = new QWidget;
        rows_ = new QVBoxLayout(list);
        rows_->setContentsMargins(0, 0, 0, 0);
        rows_->setSpacing(pos_style::kRowGap);
        auto* scroll = new QScrollArea;
        scroll_ = scroll;
        list_ = list;
        scroll->setWidgetResizable(true);
        scroll->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidget(list);
        col->addWidget(scroll, 1);

        auto* chips = new QHBoxLayout;
        auto* group = new QButtonGroup(this);
        const Method methods[] = {{QStringLiteral("on_account"), QStringLiteral("خصم من دين الزبون")},
                                  {QStringLiteral("cash"), QStringLiteral("نقدي من الدرج")},
                                  {QStringLiteral("card"), QStringLiteral("على البطاقة")},
                                  {QStringLiteral("store_credit"), QStringLiteral("رصيد للزبون")}};
        // on_account needs a customer and a credit invoice, store_credit needs a customer, and
        // cash and card are always offered. A click only records the key in method_; nothing else
        // on the sheet shows the method, so no redraw follows.
        for (const Method& m : methods) {
            const bool offered = m.key == QStringLiteral("on_account") ? args_.hasCustomer && args_.onCredit
                                 : m.key == QStringLiteral("store_credit") ? args_.hasCustomer
                                                                           : true;
            if (!offered) continue;
            auto* chip = new ChoiceChip(m.label, QStringLiteral("refund_") + m.key);
            chip->setChecked(m.key == method_);
            group->addButton(chip);
            // A copy of the key, so the lambda owns its string instead of referring into the
            // method array, which ends with the constructor.
            const QString key = m.key;
            connect(chip, &QPushButton::clicked, this, [this, key] { method_ = key; });
            chips->addWidget(chip);
        }
        chips->addStretch(1);
        col->addLayout(chips);

        // The button runs confirm; its text and enabled state come from redraw, which is called
        // last so the sheet opens with the prompt text and a disabled button.
        send_button_ = counter_ui::confirmButton(QString(), QStringLiteral("returnConfirm"), [this] { return confirm(); });
        col->addWidget(send_button_);
        redraw();
    }

private:
    // Pieces of the line that can still be returned: sold quantity minus what returnedOf reports;
    // with no returnedOf nothing counts as returned. For example 5 sold and 2 returned before
    // leaves 3. Zero or less hides the line.
    int64_t leftOf(const Json& item) const {
        const QString id = formatters::asString(json::field(item, "id"));
        return formatters::asInt(json::field(item, "quantity")) - (args_.returnedOf ? args_.returnedOf(id) : 0);
    }
    // A line never touched counts as 0 chosen pieces.
    int64_t chosen(const QString& id) const {
        const auto it = quantities_.find(id);
        return it == quantities_.end() ? 0 : it->second;
    }
    // Untouched lines default to going back on the shelf; only an unticked box stores false.
    bool restock(const QString& id) const {
        const auto it = restock_.find(id);
        return it == restock_.end() ? true : it->second;
    }
    // The first change of a line appends its id to order_, and later changes, even back to 0, keep
    // that position. Each change rebuilds every row.
    void setQuantity(const QString& id, int64_t q) {
        if (quantities_.find(id) == quantities_.end()) order_.push_back(id);
        quantities_[id] = q;
        redraw();
    }

    // Clears and rebuilds all rows from args_ and the chosen counts. sum totals chosen pieces over
    // the shown lines only, so a line with nothing left never adds to the button's count.
    void redraw() {
        kit::clearLayout(rows_);
        int64_t sum = 0;
        for (const Json& item : args_.items) {
            const int64_t left = leftOf(item);
            if (left <= 0) continue;
            const QString id = formatters::asString(json::field(item, "id"));
            const int64_t q = chosen(id);
            sum += q;
            auto* row = new QWidget;
            row->setObjectName(QStringLiteral("returnLine_") + id);
            auto* h = new QHBoxLayout(row);
            h->setContentsMargins(0, 0, 0, 0);
            auto* text = new QVBoxLayout;
            // With its variant: two sizes of one product are two lines the cashier must tell apart.
            QString name = formatters::asString(json::field(item, "product_name"));
            const QString variant = formatters::asString(json::field(item, "variant_name"));
            // A variant named "Default" is left off the name.
            if (!variant.isEmpty() && variant != QLatin1String("Default")) name += QStringLiteral(" — ") + variant;
            auto* nameLabel = kit::label(name, kit::TextRole::BodyStrong);
            nameLabel->setObjectName(QStringLiteral("returnName"));
            text->addWidget(nameLabel);
            auto* leftLabel = kit::label(QStringLiteral("المتبقي للإرجاع: ") + Fmt::number(left), kit::TextRole::Meta,
                                         kit::Tone::Muted);
            leftLabel->setObjectName(QStringLiteral("returnLeft"));
            text->addWidget(leftLabel);
            // Always laid out, shown once pieces are chosen: the row keeps its height.
            auto* toggle = new QCheckBox(QStringLiteral("عادت إلى الرف (غير تالفة)"));
            toggle->setObjectName(QStringLiteral("returnRestock"));
            toggle->setChecked(restock(id));
            // Writes the flag straight into restock_ without a redraw; the box already shows its
            // new state.
            connect(toggle, &QCheckBox::toggled, this, [this, id](bool on) { restock_[id] = on; });
            QSizePolicy keep = toggle->sizePolicy();
            keep.setRetainSizeWhenHidden(true);
            toggle->setSizePolicy(keep);
            text->addWidget(toggle, 0, Qt::AlignLeading);
            if (q == 0) toggle->hide();
            h->addLayout(text, 1);
            auto* minus = new QPushButton(QStringLiteral("−"));
            minus->setObjectName(QStringLiteral("returnMinus"));
            minus->setEnabled(q >= 1);
            // Minus clamps at 0 and is disabled at 0; plus clamps at the left count captured for
            // this row, which stays current because every change rebuilds the rows. For example
            // with 3 left and 3 chosen, plus is disabled.
            connect(minus, &QPushButton::clicked, this, [this, id] { setQuantity(id, std::max<int64_t>(0, chosen(id) - 1)); });
            auto* count = kit::label(Fmt::number(q), kit::TextRole::Heading);
            count->setObjectName(QStringLiteral("returnQty"));
            auto* plus = new QPushButton(QStringLiteral("+"));
            plus->setObjectName(QStringLiteral("returnPlus"));
            plus->setEnabled(q < left);
            connect(plus, &QPushButton::clicked, this, [this, id, left] { setQuantity(id, std::min(left, chosen(id) + 1)); });
            for (QPushButton* b : {minus, plus}) b->setFixedSize(pos_style::kChipHeight, pos_style::kChipHeight);
            h->addWidget(minus);
            h->addWidget(count);
            h->addWidget(plus);
            rows_->addWidget(row);
        }
        // The stretch keeps the rows at the top when the area is taller than they are.
        rows_->addStretch(1);
        // The lines take the height they need, up to a part of the window; more lines scroll.
        rows_->activate();
        // The layout is activated first so sizeHint reflects the rows just added; the minimum
        // height is that hint, capped at kMaxLinesHeight.
        scroll_->setMinimumHeight(std::min(list_->sizeHint().height(), kMaxLinesHeight));
        // While a send is in flight the button keeps its busy state: redraw changes neither its
        // text nor whether it is enabled.
        if (!send_button_->isBusy()) {
            send_button_->setLabel(sum > 0 ? QStringLiteral("سجّل المرتجع (") + Fmt::number(sum) + QStringLiteral(" قطعة)")
                                           : QStringLiteral("اختر القطع المرتجعة"));
            send_button_->setEnabled(sum > 0);
        }
    }

    // Lines with 0 pieces are dropped and an empty choice sends nothing. send_, method_ and out_
    // are copied into locals before the await so they stay usable if the sheet is destroyed while
    // waiting; the QPointer guards only the close.
    QCoro::Task<> confirm() {
        Choice choice;
        for (const QString& id : order_) {
            const int64_t q = chosen(id);
            if (q > 0) choice.lines.push_back({id, q, restock(id)});
        }
        choice.method = method_;
        if (choice.lines.empty()) co_return;
        QPointer<ReturnSheet> self(this);
        Send send = send_;
        const QString method = method_;
        std::shared_ptr<std::optional<Outcome>> out = out_;
        auto sending = send(std::move(choice));
        // A refusal is thrown on to the submit helper: a red snack, and the sheet stays open.
        const double refunded = co_await std::move(sending);
        *out = Outcome{method, refunded};
        if (self) app_sheet::close(self, true);
    }

    Args args_;
    Send send_;
    // Shared with show, which creates it and returns its value; empty unless a send succeeded.
    std::shared_ptr<std::optional<Outcome>> out_;
    QString method_;
    std::map<QString, int64_t> quantities_;
    std::map<QString, bool> restock_;
    std::vector<QString> order_;  // lines in the order they were first changed
    QVBoxLayout* rows_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* list_ = nullptr;
    counter_ui::ConfirmButton* send_button_ = nullptr;
};

}  // namespace

// on_account and store_credit get their own wording; any other method, cash and card included,
// gets the plain "given back" text.
QString doneText(const QString& method, const QString& amount) {
    if (method == QStringLiteral("on_account")) return QStringLiteral("سُجّل المرتجع — خُصم ") + amount + QStringLiteral(" من دين الزبون");
    if (method == QStringLiteral("store_credit"))
        return QStringLiteral("سُجّل المرتجع — أُضيف ") + amount + QStringLiteral(" إلى رصيد الزبون");
    return QStringLiteral("سُجّل المرتجع — أُعيد للزبون ") + amount;
}

// The sheet's own close value is discarded; the result travels only through the shared slot.
QCoro::Task<std::optional<Outcome>> show(QWidget* context, Args args, Send send) {
    auto out = std::make_shared<std::optional<Outcome>>();
    auto* sheet = new ReturnSheet(std::move(args), std::move(send), out);
    const app_sheet::SheetOptions options = counter_ui::sheetOptions();
    auto showing = app_sheet::showAppSheet(context, sheet, options);
    (void)co_await std::move(showing);
    co_return *out;
}

}  // namespace return_sheet
