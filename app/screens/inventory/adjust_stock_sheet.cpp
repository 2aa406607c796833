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
    std::optional<QString> warehouseId;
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
    bool many() const { return warehouses.size() >= 2; }
    int64_t current() const { return stock_rules::currentStock(row, many(), warehouseId); }
};

namespace {

// Where a move starts: the sheet's warehouse, what it holds, and the other warehouses.
struct TransferFrom {
    QString source;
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
    QPointer<QComboBox> toBox(to);
    QPointer<QLineEdit> qtyBox(qty);
    auto asking = app_sheet::showAppDialog(self, dialog);
    const app_sheet::Result answer = co_await std::move(asking);
    if (!self || !answer || !answer->toBool() || !toBox || !qtyBox) co_return std::nullopt;
    const QString destination = toBox->currentData().toString();
    const std::optional<int64_t> n = stock_rules::quantityOf(qtyBox->text());
    if (destination.isEmpty() || !n || *n <= 0) co_return std::nullopt;  // nothing to move: silently
    co_return TransferAsk{from.source, *n, destination};
}

}  // namespace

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

    QPointer<AdjustStockSheet> self(this);
    if (d->many()) {
        auto* placeRow = new QHBoxLayout;
        d->place = new QComboBox;
        d->place->setObjectName(QStringLiteral("adjustWarehouse"));
        d->place->setToolTip(QStringLiteral("في أي مستودع؟"));
        d->place->setPlaceholderText(QStringLiteral("في أي مستودع؟"));
        for (const Warehouse& w : d->warehouses)
            d->place->addItem(w.name + QStringLiteral(" (") + Fmt::number(d->row.quantityIn(w.id)) + QLatin1Char(')'),
                               w.id);
        d->place->setCurrentIndex(warehouseId ? d->place->findData(*warehouseId) : -1);
        connect(d->place, qOverload<int>(&QComboBox::activated), this, [this](int index) {
            d->warehouseId = d->place->itemData(index).toString();
            if (d->action == QLatin1String("set")) d->quantity->setText(QString::number(d->current()));
            refresh();
        });
        d->move = new QPushButton(QStringLiteral("نقل"));
        d->move->setObjectName(QStringLiteral("transfer"));
        placeRow->addWidget(d->place, 1);
        placeRow->addWidget(d->move);
        column->addLayout(placeRow);
    }

    auto* chipBox = new QWidget;
    auto* chips = new FlowLayout(AppTheme::space::sm, chipBox);
    for (const Action& a : kActions) {
        auto* chip = new FilterChip(QString::fromUtf8(a.label), QStringLiteral("action_") + QLatin1String(a.key));
        const QString key = QString::fromLatin1(a.key);
        connect(chip, &FilterChip::clicked, this, [this, key] { choose(key); });
        d->chips << chip;
        chips->addWidget(chip);
    }
    column->addWidget(chipBox);

    d->quantityLabel = kit::label(QString(), AppTheme::TextRole::Caption, AppTheme::Tone::Muted);
    column->addWidget(d->quantityLabel);
    auto* qtyRow = new QHBoxLayout;
    auto* less = new QPushButton(QStringLiteral("−"));
    less->setObjectName(QStringLiteral("less"));
    less->setToolTip(QStringLiteral("أقل"));
    auto* more = new QPushButton(QStringLiteral("+"));
    more->setObjectName(QStringLiteral("more"));
    more->setToolTip(QStringLiteral("أكتر"));
    d->quantity = new QLineEdit(QStringLiteral("1"));
    d->quantity->setObjectName(QStringLiteral("quantity"));
    d->quantity->setAlignment(Qt::AlignCenter);
    d->quantity->setFont(AppTheme::font(AppTheme::TextRole::Title));
    d->quantity->setMinimumHeight(AppTheme::size::fieldHeight);
    qtyRow->addWidget(less);
    qtyRow->addWidget(d->quantity, 1);
    qtyRow->addWidget(more);
    column->addLayout(qtyRow);
    connect(less, &QPushButton::clicked, this, [this] { step(-1); });
    connect(more, &QPushButton::clicked, this, [this] { step(+1); });
    connect(d->quantity, &QLineEdit::textChanged, this, [this] { refresh(); });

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
    d->group = new kit::SubmitGroup(this);
    connect(d->group, &kit::SubmitGroup::runningChanged, this, [self](bool running) {
        if (self && !running) self->refresh();
    });

    kit::SubmitWork adjust = [self]() -> QCoro::Task<> {
        if (!self) co_return;
        Impl& d = *self->d;
        const std::optional<int64_t> n = stock_rules::quantityOf(d.quantity->text());
        if (!n) {
            common::showAppSnack(self, QStringLiteral("أدخل كمية صحيحة"), true);
            co_return;
        }
        auto adjusting = InventoryService::adjust(d.action, d.notes->text().trimmed(), *n, d.row.variantId,
                                                  stock_rules::adjustWarehouse(d.many(), d.warehouseId));
        auto tried = async::attempt(std::move(adjusting));
        auto stock = co_await std::move(tried);
        if (!self) co_return;
        if (!stock) std::rethrow_exception(stock.failure().error);
        // Without a figure in the answer, say only that it was done.
        common::showAppSnack(self, *stock ? QStringLiteral("تم التعديل — المخزون الحالي: ") + Fmt::number(**stock)
                                          : QStringLiteral("تم التعديل"));
        app_sheet::close(self, QVariant(true));
    };
    d->group->submit(d->save, std::move(adjust));

    if (d->move) {
        // The question comes first and holds nothing back; the lock holds both buttons only
        // while the move is sent.
        auto transfer = [](QPointer<AdjustStockSheet> self) -> QCoro::Task<> {
            if (!self || self->d->group->isRunning() || !self->d->warehouseId) co_return;
            const Impl& d = *self->d;
            TransferFrom from{*d.warehouseId, d.row.quantityIn(*d.warehouseId), {}};
            for (const Warehouse& w : d.warehouses)
                if (w.id != from.source) from.others.push_back(w);
            auto asking = askTransfer(QPointer<QWidget>(self.data()), std::move(from));
            const std::optional<TransferAsk> ask = co_await std::move(asking);
            if (!self || !ask) co_return;
            const QString variant = self->d->row.variantId;
            const TransferAsk move = *ask;
            kit::SubmitWork send = [self, move, variant]() -> QCoro::Task<> {
                auto moving = InventoryService::transfer(move.source, move.count, move.destination, variant);
                (void)co_await std::move(moving);
                if (!self) co_return;
                common::showAppSnack(self, QStringLiteral("نُقل: ") + stock_rules::pieces(move.count));
                app_sheet::close(self, QVariant(true));
            };
            auto sending = self->d->group->run(self->d->move, std::move(send));
            (void)co_await std::move(sending);
        };
        d->group->add(d->move);
        connect(d->move, &QPushButton::clicked, this, [self, transfer] {
            if (self) async::spawn(transfer(self));
        });
    }

    choose(d->action);
}

AdjustStockSheet::~AdjustStockSheet() = default;

void AdjustStockSheet::choose(const QString& action) {
    d->action = action;
    for (FilterChip* c : d->chips) c->setSelected(c->objectName() == QStringLiteral("action_") + action);
    d->quantity->setText(action == QLatin1String("set") ? QString::number(d->current()) : QStringLiteral("1"));
    refresh();
}

void AdjustStockSheet::step(int delta) {
    const int64_t n = stock_rules::quantityOf(d->quantity->text()).value_or(0);
    d->quantity->setText(QString::number(std::max<int64_t>(n + delta, 0)));
}

void AdjustStockSheet::refresh() {
    Impl& d = *this->d;
    const int64_t current = d.current();
    if (d.many())
        d.stockLine->setText(QStringLiteral("في هذا المستودع: ") + stock_rules::pieces(current) +
                             QStringLiteral(" · المجموع ") + Fmt::number(d.row.totalQuantity));
    else
        d.stockLine->setText(QStringLiteral("المخزون الحالي: ") + stock_rules::pieces(current));
    d.quantityLabel->setText(d.action == QLatin1String("set") ? QStringLiteral("الكمية بعد الجرد")
                                                              : QStringLiteral("الكمية"));
    const std::optional<int64_t> after = stock_rules::after(d.action, d.quantity->text(), current);
    d.preview->setVisible(after.has_value());
    if (after && *after < 0) {
        d.preview->setTone(AppTheme::Tone::Danger);
        d.preview->setText(QStringLiteral("أكتر من الموجود (") + Fmt::number(current) + QLatin1Char(')'));
    } else if (after) {
        d.preview->setTone(AppTheme::Tone::Primary);
        d.preview->setText(QStringLiteral("بتصير: ") + stock_rules::pieces(*after));
    }
    // While one runs the lock holds both; it hands them back as they were and asks again.
    if (d.group->isRunning()) return;
    d.save->setEnabled(true);
    if (d.move) d.move->setEnabled(d.warehouseId && current >= 1);
}
