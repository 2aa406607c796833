/*
 * Two sheets for the purchase order screen: one gathers a payment or refund as an amount, a method
 * and a note, and the other gathers per-line return counts and a note. Both check their input
 * through purchase_rules and hand the result to app_sheet::closeWith. Neither talks to the server:
 * the opening screen sends what it gets back. The return sheet keeps its counts in a ReturnPicks
 * model and redraws every row from it after each change.
 */
#include "screens/inventory/purchase_order_sheets.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "core/formatters.h"
#include "models/purchase_rules.h"
#include "models/purchasing.h"
#include "ui/app_sheet.h"
#include "widgets/filter_chip.h"
#include "kit/controls.h"
#include "widgets/flow_layout.h"

namespace {

// Both note fields cap their input at this many characters.
constexpr int kNoteLimit = 300;

struct Method {
    const char* key;
    const char* label;
};
// Keys are what the sheet returns as the method, and labels are shown on the chips. "cash" matches
// the Impl default, so one chip starts selected.
constexpr Method kMethods[] = {{"cash", "نقداً"}, {"bank_transfer", "حوالة بنكية"}, {"card", "بطاقة"}};

QVBoxLayout* sheetColumn(QWidget* sheet) {
    auto* column = new QVBoxLayout(sheet);
    const int pad = AppTheme::space::lg + AppTheme::space::xxs;
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(0);
    return column;
}

QLineEdit* noteField(const QString& objectName) {
    auto* note = new QLineEdit;
    note->setObjectName(objectName);
    note->setPlaceholderText(QStringLiteral("ملاحظة (اختياري)"));
    note->setMaxLength(kNoteLimit);
    return note;
}

}  // namespace

// ---------------------------------------------------------------- payment

struct PurchasePaySheet::Impl {
    // The limit as passed in, which the order screen makes negative for a refund.
    double limit = 0;
    bool refund = false;
    // Must equal one of the kMethods keys, or no chip shows as selected.
    QString method = QStringLiteral("cash");
    QLineEdit* amount = nullptr;
    kit::Label* error = nullptr;
    QList<FilterChip*> chips;
    QLineEdit* note = nullptr;
};

PurchasePaySheet::PurchasePaySheet(double limit, bool refund, QWidget* parent)
    : QWidget(parent), d(std::make_unique<Impl>()) {
    setObjectName(QStringLiteral("purchasePaySheet"));
    d->limit = limit;
    d->refund = refund;
    auto* column = sheetColumn(this);
    column->addWidget(kit::label(refund ? QStringLiteral("استلام مبلغ من المورد") : QStringLiteral("تسجيل دفعة للمورد"),
                                 AppTheme::TextRole::Heading));
    column->addSpacing(AppTheme::space::md);

    d->amount = kit::ltrField(QStringLiteral("payAmount"), QStringLiteral("المبلغ"));
    d->amount->setText(purchase_rules::amountPrefill(limit));
    d->amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    column->addWidget(d->amount);
    d->error = kit::errorLine(QStringLiteral("payAmountError"));
    column->addWidget(d->error);
    // Any edit clears an error that is showing; the amount itself is checked only on submit.
    connect(d->amount, &QLineEdit::textEdited, this, [this] {
        if (!d->error->text().isEmpty()) kit::setError(d->error, std::nullopt);
    });
    column->addSpacing(AppTheme::space::md);

    auto* chipBox = new QWidget;
    auto* chips = new FlowLayout(AppTheme::space::sm, chipBox);
    for (const Method& m : kMethods) {
        const QString key = QString::fromLatin1(m.key);
        auto* chip = new FilterChip(QString::fromUtf8(m.label), QStringLiteral("method_") + key);
        // A click stores the chip's key and reselects the chips by object name, so only the
        // clicked chip stays selected.
        connect(chip, &FilterChip::clicked, this, [this, key] {
            d->method = key;
            for (FilterChip* c : d->chips) c->setSelected(c->objectName() == QStringLiteral("method_") + key);
        });
        chip->setSelected(key == d->method);
        d->chips << chip;
        chips->addWidget(chip);
    }
    column->addWidget(chipBox);
    column->addSpacing(AppTheme::space::md);

    d->note = noteField(QStringLiteral("payNote"));
    column->addWidget(d->note);
    column->addSpacing(AppTheme::space::gutter);

    auto* save = new QPushButton(refund ? QStringLiteral("سجّل المبلغ المستلَم") : QStringLiteral("سجّل الدفعة"));
    save->setObjectName(QStringLiteral("paySubmit"));
    save->setProperty("kind", "filled");
    save->setMinimumHeight(AppTheme::size::buttonHeight);
    // Both the button and Return in the amount field submit.
    connect(save, &QPushButton::clicked, this, [this] { submit(); });
    connect(d->amount, &QLineEdit::returnPressed, this, [this] { submit(); });
    column->addWidget(save);
}

PurchasePaySheet::~PurchasePaySheet() = default;

void PurchasePaySheet::submit() {
    // checkAmount reads the text against the limit and the mode. With no amount it gives the error
    // to show, and the sheet stays open.
    const purchase_rules::AmountCheck check = purchase_rules::checkAmount(d->amount->text(), d->limit, d->refund);
    if (!check.amount) {
        kit::setError(d->error, check.error);
        return;
    }
    // The result carries the parsed amount, the chosen method key and the trimmed note.
    app_sheet::closeWith(this, PurchasePayment{*check.amount, d->method, d->note->text().trimmed()});
}

// ---------------------------------------------------------------- return

struct PurchaseReturnSheet::Impl {
    // Picks are built from every line passed in, including lines that get no row.
    explicit Impl(const std::vector<PurchaseOrderItem>& lines) : picks(lines) {}
    purchase_rules::ReturnPicks picks;
    struct Row {
        QString id;
        QPushButton* less = nullptr;
        kit::Label* count = nullptr;
        // refresh walks these rows in line order, looking each one up in picks by id.
        QPushButton* more = nullptr;
    };
    std::vector<Row> rows;
    QLineEdit* note = nullptr;
    QPushButton* save = nullptr;
};

PurchaseReturnSheet::PurchaseReturnSheet(const std::vector<PurchaseOrderItem>& lines, QWidget* parent)
    : QWidget(parent), d(std::make_unique<Impl>(lines)) {
    setObjectName(QStringLiteral("purchaseReturnSheet"));
    auto* column = sheetColumn(this);
    column->addWidget(kit::label(QStringLiteral("إرجاع للمورد"), AppTheme::TextRole::Heading));
    column->addSpacing(AppTheme::space::xs);
    column->addWidget(kit::paragraph(QStringLiteral("تخرج الكميات من المستودع وتنقص مما للمورد."),
                                     AppTheme::TextRole::Caption, AppTheme::Tone::Muted));
    column->addSpacing(AppTheme::space::md - AppTheme::space::xxs);

    auto* list = new QWidget;
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (const PurchaseOrderItem& line : lines) {
        // Lines with nothing to return get no row, so no button can change their count.
        if (line.returnable() <= 0) continue;
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("returnRow"));
        row->setProperty("lineId", line.id);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, AppTheme::space::xs, 0, AppTheme::space::xs);
        auto* text = new QVBoxLayout;
        text->addWidget(kit::label(line.name, AppTheme::TextRole::BodyStrong));
        text->addWidget(kit::label(QStringLiteral("المتاح للإرجاع: ") + Fmt::number(line.returnable()),
                                   AppTheme::TextRole::Meta, AppTheme::Tone::Muted));
        h->addLayout(text, 1);
        Impl::Row r;
        r.id = line.id;
        r.less = new QPushButton(QStringLiteral("−"));
        r.less->setObjectName(QStringLiteral("returnLess"));
        r.less->setToolTip(QStringLiteral("أقل"));
        r.count = kit::label(QStringLiteral("0"), AppTheme::TextRole::Heading);
        r.count->setObjectName(QStringLiteral("returnCount"));
        r.count->setLogicalAlignment(Qt::AlignCenter);
        r.count->setMinimumWidth(AppTheme::size::iconButton);
        r.more = new QPushButton(QStringLiteral("+"));
        r.more->setObjectName(QStringLiteral("returnMore"));
        r.more->setToolTip(QStringLiteral("أكثر"));
        h->addWidget(r.less);
        h->addWidget(r.count);
        h->addWidget(r.more);
        // The id is copied for the lambdas. Each press changes picks, then redraws every row from
        // it.
        const QString id = line.id;
        connect(r.less, &QPushButton::clicked, this, [this, id] {
            d->picks.lower(id);
            refresh();
        });
        connect(r.more, &QPushButton::clicked, this, [this, id] {
            d->picks.raise(id);
            refresh();
        });
        d->rows.push_back(r);
        rows->addWidget(row);
    }
    rows->addStretch(1);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("returnLines"));
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(list);
    // The scroll area shows as many rows as exist, up to four, before it scrolls: 2 rows give 2
    // row heights and 6 give 4.
    scroll->setMinimumHeight(std::min<int>(static_cast<int>(d->rows.size()), 4) * AppTheme::size::rowHeight);
    column->addWidget(scroll, 1);
    column->addSpacing(AppTheme::space::md - AppTheme::space::xxs);
    d->note = noteField(QStringLiteral("returnNote"));
    column->addWidget(d->note);
    column->addSpacing(AppTheme::space::gutter);
    d->save = new QPushButton;
    d->save->setObjectName(QStringLiteral("returnSubmit"));
    d->save->setProperty("kind", "filled");
    d->save->setMinimumHeight(AppTheme::size::buttonHeight);
    connect(d->save, &QPushButton::clicked, this, [this] {
        // Repeats the disabled state, so nothing picked closes nothing.
        if (d->picks.total() <= 0) return;
        app_sheet::closeWith(this, PurchaseReturn{d->picks.result(), d->note->text().trimmed()});
    });
    column->addWidget(d->save);
    // The first refresh sets the counts, the enabled states and the save text before the sheet
    // shows.
    refresh();
}

PurchaseReturnSheet::~PurchaseReturnSheet() = default;

// Redraws from picks alone, so counts and buttons cannot drift from the model. canLower and
// canRaise decide per row which buttons work.
void PurchaseReturnSheet::refresh() {
    for (const Impl::Row& r : d->rows) {
        r.count->setText(QString::number(d->picks.countOf(r.id)));
        r.less->setEnabled(d->picks.canLower(r.id));
        r.more->setEnabled(d->picks.canRaise(r.id));
    }
    const int64_t sum = d->picks.total();
    // Save is enabled only with at least one piece picked, and its text then shows the total, for
    // example 3 pieces.
    d->save->setEnabled(sum > 0);
    d->save->setText(sum > 0 ? QStringLiteral("سجّل المرتجع (") + Fmt::number(sum) + QStringLiteral(" قطعة)")
                              : QStringLiteral("اختر القطع المرتجعة"));
}
