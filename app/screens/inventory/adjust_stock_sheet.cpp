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
#include "ui/filter_chip.h"
#include "ui/kit/controls.h"
#include "ui/kit/submit.h"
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

struct AdjustStockSheet::State {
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
    bool saving = false;  // an adjustment or a move is under way: both buttons wait
    bool many() const { return warehouses.size() >= 2; }
    int64_t current() const { return stock_rules::currentStock(row, many(), warehouseId); }
};

AdjustStockSheet::AdjustStockSheet(StockLevel row, std::vector<Warehouse> warehouses,
                                   std::optional<QString> warehouseId, QWidget* parent)
    : QWidget(parent), d_(std::make_unique<State>()) {
    setObjectName(QStringLiteral("adjustStockSheet"));
    d_->row = std::move(row);
    d_->warehouses = std::move(warehouses);
    d_->warehouseId = warehouseId;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(AppTheme::space::xl, AppTheme::space::xl, AppTheme::space::xl, AppTheme::space::xl);
    column->setSpacing(AppTheme::space::md);
    column->addWidget(kit::label(d_->row.productName, AppTheme::TextRole::BodyStrong));
    d_->stockLine = kit::label(QString(), AppTheme::TextRole::Caption, AppTheme::Tone::Muted);
    d_->stockLine->setObjectName(QStringLiteral("stockLine"));
    column->addWidget(d_->stockLine);

    QPointer<AdjustStockSheet> self(this);
    if (d_->many()) {
        auto* placeRow = new QHBoxLayout;
        d_->place = new QComboBox;
        d_->place->setObjectName(QStringLiteral("adjustWarehouse"));
        d_->place->setToolTip(QStringLiteral("في أي مستودع؟"));
        d_->place->setPlaceholderText(QStringLiteral("في أي مستودع؟"));
        for (const Warehouse& w : d_->warehouses)
            d_->place->addItem(w.name + QStringLiteral(" (") + Fmt::number(d_->row.quantityIn(w.id)) + QLatin1Char(')'),
                               w.id);
        d_->place->setCurrentIndex(warehouseId ? d_->place->findData(*warehouseId) : -1);
        connect(d_->place, qOverload<int>(&QComboBox::activated), this, [this](int index) {
            d_->warehouseId = d_->place->itemData(index).toString();
            if (d_->action == QLatin1String("set")) d_->quantity->setText(QString::number(d_->current()));
            refresh();
        });
        d_->move = new QPushButton(QStringLiteral("نقل"));
        d_->move->setObjectName(QStringLiteral("transfer"));
        placeRow->addWidget(d_->place, 1);
        placeRow->addWidget(d_->move);
        column->addLayout(placeRow);
    }

    auto* chipBox = new QWidget;
    auto* chips = new FlowLayout(AppTheme::space::sm, chipBox);
    for (const Action& a : kActions) {
        auto* chip = new FilterChip(QString::fromUtf8(a.label), QStringLiteral("action_") + QLatin1String(a.key));
        const QString key = QString::fromLatin1(a.key);
        connect(chip, &FilterChip::clicked, this, [this, key] { choose(key); });
        d_->chips << chip;
        chips->addWidget(chip);
    }
    column->addWidget(chipBox);

    d_->quantityLabel = kit::label(QString(), AppTheme::TextRole::Caption, AppTheme::Tone::Muted);
    column->addWidget(d_->quantityLabel);
    auto* qtyRow = new QHBoxLayout;
    auto* less = new QPushButton(QStringLiteral("−"));
    less->setObjectName(QStringLiteral("less"));
    less->setToolTip(QStringLiteral("أقل"));
    auto* more = new QPushButton(QStringLiteral("+"));
    more->setObjectName(QStringLiteral("more"));
    more->setToolTip(QStringLiteral("أكتر"));
    d_->quantity = new QLineEdit(QStringLiteral("1"));
    d_->quantity->setObjectName(QStringLiteral("quantity"));
    d_->quantity->setAlignment(Qt::AlignCenter);
    d_->quantity->setFont(AppTheme::font(AppTheme::TextRole::Title));
    d_->quantity->setMinimumHeight(AppTheme::size::fieldHeight);
    qtyRow->addWidget(less);
    qtyRow->addWidget(d_->quantity, 1);
    qtyRow->addWidget(more);
    column->addLayout(qtyRow);
    connect(less, &QPushButton::clicked, this, [this] { step(-1); });
    connect(more, &QPushButton::clicked, this, [this] { step(+1); });
    connect(d_->quantity, &QLineEdit::textChanged, this, [this] { refresh(); });

    d_->preview = kit::label(QString(), AppTheme::TextRole::BodyStrong, AppTheme::Tone::Primary);
    d_->preview->setObjectName(QStringLiteral("afterPreview"));
    column->addWidget(d_->preview);
    d_->notes = new QLineEdit;
    d_->notes->setObjectName(QStringLiteral("notes"));
    d_->notes->setPlaceholderText(QStringLiteral("ملاحظات (اختياري)"));
    column->addWidget(d_->notes);
    d_->save = new kit::BusyButton(QStringLiteral("حفظ التعديل"), QStringLiteral("saveAdjustment"));
    column->addWidget(d_->save);

    // One request at a time: while either runs, both buttons are disabled; after it ends,
    // each comes back as the sheet allows (the move only with stock to move).
    auto runSaving = [](QPointer<AdjustStockSheet> self, QPointer<QAbstractButton> button,
                        kit::SubmitWork work) -> QCoro::Task<> {
        if (!self || self->d_->saving) co_return;
        self->d_->saving = true;
        self->refresh();
        auto running = kit::runSubmit(button, std::move(work));
        (void)co_await std::move(running);
        if (!self) co_return;
        self->d_->saving = false;
        self->refresh();
    };

    kit::SubmitWork adjust = [self]() -> QCoro::Task<> {
        if (!self) co_return;
        State& d = *self->d_;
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
    connect(d_->save, &QPushButton::clicked, this, [self, runSaving, adjust] {
        if (!self) return;
        QPointer<QAbstractButton> button(self->d_->save);
        async::spawn(runSaving(self, button, adjust));
    });

    if (d_->move) {
        // The question comes first; the button is busy only while the move is sent.
        auto transfer = [](QPointer<AdjustStockSheet> self, auto runSaving) -> QCoro::Task<> {
            if (!self || self->d_->saving || !self->d_->warehouseId) co_return;
            State& d = *self->d_;
            const QString source = *d.warehouseId;
            auto* dialog = new AlertDialog(QStringLiteral("نقل إلى مستودع آخر"));
            auto* content = new QWidget;
            auto* form = new QVBoxLayout(content);
            form->addWidget(kit::label(QStringLiteral("الموجود في هذا المستودع: ") + Fmt::number(d.row.quantityIn(source)),
                                       AppTheme::TextRole::Body, AppTheme::Tone::Muted));
            auto* to = new QComboBox;
            to->setObjectName(QStringLiteral("transferTo"));
            to->setToolTip(QStringLiteral("إلى"));
            for (const Warehouse& w : d.warehouses)
                if (w.id != source) to->addItem(w.name, w.id);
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
            const auto answer = co_await std::move(asking);
            if (!self || !answer || !answer->toBool() || !toBox || !qtyBox) co_return;
            const QString destination = toBox->currentData().toString();
            const std::optional<int64_t> n = stock_rules::quantityOf(qtyBox->text());
            if (destination.isEmpty() || !n || *n <= 0) co_return;  // nothing to move: silently
            const QString variant = self->d_->row.variantId;
            const int64_t count = *n;
            kit::SubmitWork move = [self, source, count, destination, variant]() -> QCoro::Task<> {
                auto moving = InventoryService::transfer(source, count, destination, variant);
                (void)co_await std::move(moving);
                if (!self) co_return;
                common::showAppSnack(self, QStringLiteral("نُقل: ") + stock_rules::pieces(count));
                app_sheet::close(self, QVariant(true));
            };
            QPointer<QAbstractButton> button(self->d_->move);
            auto running = runSaving(self, button, std::move(move));
            co_await std::move(running);
        };
        connect(d_->move, &QPushButton::clicked, this, [self, runSaving, transfer] {
            if (self) async::spawn(transfer(self, runSaving));
        });
    }

    choose(d_->action);
}

AdjustStockSheet::~AdjustStockSheet() = default;

void AdjustStockSheet::choose(const QString& action) {
    d_->action = action;
    for (FilterChip* c : d_->chips) c->setSelected(c->objectName() == QStringLiteral("action_") + action);
    d_->quantity->setText(action == QLatin1String("set") ? QString::number(d_->current()) : QStringLiteral("1"));
    refresh();
}

void AdjustStockSheet::step(int delta) {
    const int64_t n = stock_rules::quantityOf(d_->quantity->text()).value_or(0);
    d_->quantity->setText(QString::number(std::max<int64_t>(n + delta, 0)));
}

void AdjustStockSheet::refresh() {
    State& d = *d_;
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
    d.save->setEnabled(!d.saving);
    if (d.move) d.move->setEnabled(!d.saving && d.warehouseId && current >= 1);
}
