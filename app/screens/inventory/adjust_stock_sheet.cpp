/*
 * A sheet for changing one variant's stock. Four action chips pick what happened, a quantity field
 * with step buttons sets how many, and a preview line shows the resulting stock before saving.
 * With two or more warehouses, a picker chooses which one and a move button opens a dialog that
 * transfers pieces to another. The save and the move both run through one submit group, and when
 * the group stops, refresh sets the buttons' enabled state again. Each edit funnels into refresh,
 * which recomputes the stock line, label, preview and buttons from the Impl fields, and a
 * successful change or move closes the sheet with true.
 */
#include "screens/inventory/adjust_stock_sheet.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/async.h"
#include "core/attempt.h"
#include "core/formatters.h"
#include "models/stock_rules.h"
#include "services/inventory_service.h"
#include "ui/alert_dialog.h"
#include "ui/app_sheet.h"
#include "widgets/filter_chip.h"
#include "kit/controls.h"
#include "kit/submit.h"
#include "ui/snack.h"
#include "widgets/flow_layout.h"

namespace {

// Each key is the action sent to the inventory service. With the prefix action_ it is also the
// chip's object name, which choose() matches to select the chip.
struct Action {
    const char* key;
    const char* label;
};
constexpr Action kActions[] = {{"increase", "وصلتني بضاعة (+)"},
                               {"decrease", "بعت أو نقص (−)"},
                               {"set", "عدّيت المخزون (جرد)"},
                               {"damage", "تالف / عجز"}};

}  // namespace

struct AdjustStockSheet::Impl {
    StockLevel row;
    std::vector<Warehouse> warehouses;
    // The chosen warehouse. When empty, the picker opens on its placeholder and the move button
    // stays disabled.
    std::optional<QString> warehouseId;
    // The starting action; choose() replaces it with a chip's key.
    QString action = QStringLiteral("increase");
    kit::Label* stockLine = nullptr;
    QComboBox* place = nullptr;
    QPushButton* move = nullptr;
    QList<FilterChip*> chips;
    kit::Label* quantityLabel = nullptr;
    QLineEdit* quantity = nullptr;
    kit::Label* preview = nullptr;
    QLineEdit* notes = nullptr;
    kit::BusyButton* save = nullptr;
    kit::SubmitGroup* group = nullptr;  // the save and the move: one at a time
    // Only when this holds are the picker and the move button built, so place and move stay null
    // otherwise.
    bool many() const { return warehouses.size() >= 2; }
    // The stock the preview starts from, as stock_rules works it out from the row, the warehouse
    // count and the chosen warehouse.
    int64_t current() const { return stock_rules::currentStock(row, many(), warehouseId); }

    // The warehouse the change is for, and the move to another; with two or more only.
    QLayout* placeRow(AdjustStockSheet* q);
    // Received, sold, counted, damaged.
    QWidget* actionChips(AdjustStockSheet* q);
    // How many, with a step down and up.
    QLayout* quantityRow(AdjustStockSheet* q);
    static QCoro::Task<> adjust(QPointer<AdjustStockSheet> self);
    static QCoro::Task<> transfer(QPointer<AdjustStockSheet> self);
};

namespace {

// Where a move starts: the sheet's warehouse, what it holds, and the other warehouses.
struct TransferFrom {
    QString source;
    // What the source holds, shown in the dialog only; the typed count is not compared with it
    // here.
    int64_t quantity = 0;
    std::vector<Warehouse> others;
};

// A move the merchant asked for: from the sheet's warehouse, how many, to which.
struct TransferAsk {
    QString source;
    int64_t count = 0;
    QString destination;
};

// Asks where to and how many; none when dismissed or when nothing is to be moved.
QCoro::Task<std::optional<TransferAsk>> askTransfer(QPointer<QWidget> self, TransferFrom from) {
    auto* dialog = new AlertDialog(QStringLiteral("نقل إلى مستودع آخر"));
    auto* content = new QWidget;
    auto* form = new QVBoxLayout(content);
    form->addWidget(kit::label(QStringLiteral("الموجود في هذا المستودع: ") + Fmt::number(from.quantity),
                               AppTheme::TextRole::Body, AppTheme::Tone::Muted));
    auto* to = new QComboBox;
    to->setObjectName(QStringLiteral("transferTo"));
    to->setToolTip(QStringLiteral("إلى"));
    for (const Warehouse& w : from.others) to->addItem(w.name, w.id);
    auto* qty = new QLineEdit;
    qty->setObjectName(QStringLiteral("transferQuantity"));
    qty->setPlaceholderText(QStringLiteral("الكمية"));
    form->addWidget(to);
    form->addWidget(qty);
    dialog->setContent(content);
    dialog->addAction(QStringLiteral("إلغاء"), false);
    dialog->addAction(QStringLiteral("انقل"), true, AlertDialog::ActionKind::Filled);
    qty->setFocus();
    // The combo and field are read through guarded pointers. If the dialog has destroyed its
    // content by the time it returns, the move is dropped rather than reading widgets that no
    // longer exist.
    QPointer<QComboBox> toBox(to);
    QPointer<QLineEdit> qtyBox(qty);
    auto asking = app_sheet::showAppDialog(self, dialog);
    const app_sheet::Result answer = co_await std::move(asking);
    // Any answer other than true, from cancel or from dismissing, gives no move.
    if (!self || !answer || !answer->toBool() || !toBox || !qtyBox) co_return std::nullopt;
    const QString destination = toBox->currentData().toString();
    // Text that quantityOf cannot read, such as letters, gives none.
    const std::optional<int64_t> n = stock_rules::quantityOf(qtyBox->text());
    if (destination.isEmpty() || !n || *n <= 0) co_return std::nullopt;  // nothing to move: silently
    co_return TransferAsk{from.source, *n, destination};
}

}  // namespace

QLayout* AdjustStockSheet::Impl::placeRow(AdjustStockSheet* q) {
    auto* line = new QHBoxLayout;
    place = new QComboBox;
    place->setObjectName(QStringLiteral("adjustWarehouse"));
    place->setToolTip(QStringLiteral("في أي مستودع؟"));
    place->setPlaceholderText(QStringLiteral("في أي مستودع؟"));
    for (const Warehouse& w : warehouses)
        place->addItem(w.name + QStringLiteral(" (") + Fmt::number(row.quantityIn(w.id)) + QLatin1Char(')'), w.id);
    // With no warehouse chosen, or one not in the list, the index is −1 and the placeholder shows.
    place->setCurrentIndex(warehouseId ? place->findData(*warehouseId) : -1);
    // activated fires only for the user's choice, not for setCurrentIndex above. In the set action
    // the field is refilled with the new warehouse's stock, because a count is entered as the
    // total held there.
    QObject::connect(place, qOverload<int>(&QComboBox::activated), q, [this, q](int index) {
        warehouseId = place->itemData(index).toString();
        if (action == QLatin1String("set")) quantity->setText(QString::number(current()));
        q->refresh();
    });
    move = new QPushButton(QStringLiteral("نقل"));
    move->setObjectName(QStringLiteral("transfer"));
    line->addWidget(place, 1);
    line->addWidget(move);
    return line;
}

QWidget* AdjustStockSheet::Impl::actionChips(AdjustStockSheet* q) {
    auto* chipBox = new QWidget;
    auto* flow = new FlowLayout(AppTheme::space::sm, chipBox);
    for (const Action& a : kActions) {
        auto* chip = new FilterChip(QString::fromUtf8(a.label), QStringLiteral("action_") + QLatin1String(a.key));
        const QString key = QString::fromLatin1(a.key);
        // Each chip calls choose with its own key.
        QObject::connect(chip, &FilterChip::clicked, q, [q, key] { q->choose(key); });
        chips << chip;
        flow->addWidget(chip);
    }
    return chipBox;
}

QLayout* AdjustStockSheet::Impl::quantityRow(AdjustStockSheet* q) {
    auto* qtyRow = new QHBoxLayout;
    auto* less = new QPushButton(QStringLiteral("−"));
    less->setObjectName(QStringLiteral("less"));
    less->setToolTip(QStringLiteral("أقل"));
    auto* more = new QPushButton(QStringLiteral("+"));
    more->setObjectName(QStringLiteral("more"));
    more->setToolTip(QStringLiteral("أكتر"));
    // The field starts at 1, and choose overwrites it at the end of construction.
    quantity = new QLineEdit(QStringLiteral("1"));
    quantity->setObjectName(QStringLiteral("quantity"));
    quantity->setAlignment(Qt::AlignCenter);
    quantity->setFont(AppTheme::font(AppTheme::TextRole::Title));
    quantity->setMinimumHeight(AppTheme::size::fieldHeight);
    qtyRow->addWidget(less);
    qtyRow->addWidget(quantity, 1);
    qtyRow->addWidget(more);
    QObject::connect(less, &QPushButton::clicked, q, [q] { q->step(-1); });
    QObject::connect(more, &QPushButton::clicked, q, [q] { q->step(+1); });
    // Every text change, whether typed or set by step or choose, refreshes the preview.
    QObject::connect(quantity, &QLineEdit::textChanged, q, [q] { q->refresh(); });
    return qtyRow;
}

QCoro::Task<> AdjustStockSheet::Impl::adjust(QPointer<AdjustStockSheet> self) {
    if (!self) co_return;
    Impl& d = *self->d;
    const std::optional<int64_t> n = stock_rules::quantityOf(d.quantity->text());
    // An unreadable quantity keeps the sheet open with an error snack and sends nothing.
    if (!n) {
        common::showAppSnack(self, QStringLiteral("أدخل كمية صحيحة"), true);
        co_return;
    }
    // adjustWarehouse works out from the warehouse count and the choice which warehouse, if any,
    // goes with the change.
    auto adjusting = InventoryService::adjust(d.action, d.notes->text().trimmed(), *n, d.row.variantId,
                                              stock_rules::adjustWarehouse(d.many(), d.warehouseId));
    auto tried = async::attempt(std::move(adjusting));
    auto stock = co_await std::move(tried);
    if (!self) co_return;
    // A failure is rethrown so it reaches the submit group that runs this, instead of being
    // handled here.
    if (!stock) std::rethrow_exception(stock.failure().error);
    // Without a figure in the answer, say only that it was done.
    common::showAppSnack(self, *stock ? QStringLiteral("تم التعديل — المخزون الحالي: ") + Fmt::number(**stock)
                                      : QStringLiteral("تم التعديل"));
    app_sheet::close(self, QVariant(true));
}

// A change of stock carries no reference the store could know it again by: when its answer
// is lost the sheet closes as after a change, and the row read again shows the stock the
// store holds before the owner adds the same quantity a second time.
namespace {
kit::SubmitOptions lostAnswerCloses() {
    kit::SubmitOptions options;
    options.leaveWith = QVariant(true);
    return options;
}
}  // namespace

// The question comes first and holds nothing back; the lock holds both buttons only while
// the move is sent.
QCoro::Task<> AdjustStockSheet::Impl::transfer(QPointer<AdjustStockSheet> self) {
    // Nothing happens while a request runs or while no warehouse is chosen.
    if (!self || self->d->group->isRunning() || !self->d->warehouseId) co_return;
    const Impl& d = *self->d;
    // For example, with warehouses A, B and C and A chosen, the dialog offers B and C and shows
    // what A holds.
    TransferFrom from{*d.warehouseId, d.row.quantityIn(*d.warehouseId), {}};
    for (const Warehouse& w : d.warehouses)
        if (w.id != from.source) from.others.push_back(w);
    auto asking = askTransfer(QPointer<QWidget>(self.data()), std::move(from));
    const std::optional<TransferAsk> ask = co_await std::move(asking);
    if (!self || !ask) co_return;
    const QString variant = self->d->row.variantId;
    const TransferAsk asked = *ask;
    // The work holds copies of the answer and the variant id, so it reads the sheet only after the
    // reply, and only when it still exists.
    kit::SubmitWork send = [self, asked, variant]() -> QCoro::Task<> {
        auto moving = InventoryService::transfer(asked.source, asked.count, asked.destination, variant);
        (void)co_await std::move(moving);
        if (!self) co_return;
        common::showAppSnack(self, QStringLiteral("نُقل: ") + stock_rules::pieces(asked.count));
        app_sheet::close(self, QVariant(true));
    };
    // The move button is given to the group for this run, and the same lost-answer rule as the
    // save applies.
    auto sending = self->d->group->run(self->d->move, std::move(send), lostAnswerCloses());
    (void)co_await std::move(sending);
}

AdjustStockSheet::AdjustStockSheet(StockLevel row, std::vector<Warehouse> warehouses,
                                   std::optional<QString> warehouseId, QWidget* parent)
    : QWidget(parent), d(std::make_unique<Impl>()) {
    setObjectName(QStringLiteral("adjustStockSheet"));
    d->row = std::move(row);
    d->warehouses = std::move(warehouses);
    d->warehouseId = warehouseId;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(AppTheme::space::xl, AppTheme::space::xl, AppTheme::space::xl, AppTheme::space::xl);
    column->setSpacing(AppTheme::space::md);
    column->addWidget(kit::label(d->row.productName, AppTheme::TextRole::BodyStrong));
    d->stockLine = kit::label(QString(), AppTheme::TextRole::Caption, AppTheme::Tone::Muted);
    d->stockLine->setObjectName(QStringLiteral("stockLine"));
    column->addWidget(d->stockLine);
    // The picker and the move button exist only with two or more warehouses.
    if (d->many()) column->addLayout(d->placeRow(this));
    column->addWidget(d->actionChips(this));
    d->quantityLabel = kit::label(QString(), AppTheme::TextRole::Caption, AppTheme::Tone::Muted);
    column->addWidget(d->quantityLabel);
    column->addLayout(d->quantityRow(this));

    d->preview = kit::label(QString(), AppTheme::TextRole::BodyStrong, AppTheme::Tone::Primary);
    d->preview->setObjectName(QStringLiteral("afterPreview"));
    column->addWidget(d->preview);
    d->notes = new QLineEdit;
    d->notes->setObjectName(QStringLiteral("notes"));
    d->notes->setPlaceholderText(QStringLiteral("ملاحظات (اختياري)"));
    column->addWidget(d->notes);
    d->save = new kit::BusyButton(QStringLiteral("حفظ التعديل"), QStringLiteral("saveAdjustment"));
    column->addWidget(d->save);

    // One request at a time: while either is sent both buttons are locked; after it ends,
    // each comes back as the sheet allows (the move only with stock to move).
    QPointer<AdjustStockSheet> self(this);
    // The group must exist before choose() below, because refresh reads whether it is running.
    d->group = new kit::SubmitGroup(this);
    connect(d->group, &kit::SubmitGroup::runningChanged, this, [self](bool running) {
        if (self && !running) self->refresh();
    });
    // submit ties the save button to adjust. The move button is only added to the group, because
    // its click first asks in a dialog outside the lock and only then runs the move.
    d->group->submit(d->save, [self] { return Impl::adjust(self); }, lostAnswerCloses());
    if (d->move) {
        d->group->add(d->move);
        connect(d->move, &QPushButton::clicked, this, [self] {
            if (self) async::spawn(Impl::transfer(self));
        });
    }
    // Choosing the starting action selects its chip, fills the quantity and runs the first
    // refresh.
    choose(d->action);
}

AdjustStockSheet::~AdjustStockSheet() = default;

void AdjustStockSheet::choose(const QString& action) {
    d->action = action;
    for (FilterChip* c : d->chips) c->setSelected(c->objectName() == QStringLiteral("action_") + action);
    // The set action starts from the current stock so the owner edits the count; every other
    // action starts at 1.
    d->quantity->setText(action == QLatin1String("set") ? QString::number(d->current()) : QStringLiteral("1"));
    // Refresh is called directly because setText emits no change when the text is already the
    // same, as when switching from increase to decrease with 1 in the field.
    refresh();
}

void AdjustStockSheet::step(int delta) {
    // Unreadable text counts as 0 and the result never goes below 0. A blank field plus one gives
    // 1, and 0 minus one stays 0. The new text refreshes through the field's change signal.
    const int64_t n = stock_rules::quantityOf(d->quantity->text()).value_or(0);
    d->quantity->setText(QString::number(std::max<int64_t>(n + delta, 0)));
}

void AdjustStockSheet::refresh() {
    Impl& d = *this->d;
    const int64_t current = d.current();
    // With many warehouses the line shows the chosen warehouse's stock and the total across all of
    // them.
    if (d.many())
        d.stockLine->setText(QStringLiteral("في هذا المستودع: ") + stock_rules::pieces(current) +
                             QStringLiteral(" · المجموع ") + Fmt::number(d.row.totalQuantity));
    else
        d.stockLine->setText(QStringLiteral("المخزون الحالي: ") + stock_rules::pieces(current));
    d.quantityLabel->setText(d.action == QLatin1String("set") ? QStringLiteral("الكمية بعد الجرد")
                                                              : QStringLiteral("الكمية"));
    const std::optional<int64_t> after = stock_rules::after(d.action, d.quantity->text(), current);
    d.preview->setVisible(after.has_value());
    // A result below zero is shown in the danger tone, with the stock actually held in place of
    // the result.
    if (after && *after < 0) {
        d.preview->setTone(AppTheme::Tone::Danger);
        d.preview->setText(QStringLiteral("أكتر من الموجود (") + Fmt::number(current) + QLatin1Char(')'));
    } else if (after) {
        d.preview->setTone(AppTheme::Tone::Primary);
        d.preview->setText(QStringLiteral("بتصير: ") + stock_rules::pieces(*after));
    }
    // While one runs the lock holds both; it hands them back as they were and asks again.
    if (d.group->isRunning()) return;
    // Save stays enabled whatever the quantity, because adjust itself rejects an unreadable one.
    d.save->setEnabled(true);
    // The move needs a chosen warehouse that holds at least one piece.
    if (d.move) d.move->setEnabled(d.warehouseId && current >= 1);
}
