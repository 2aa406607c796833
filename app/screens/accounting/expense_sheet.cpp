// The one form in which an expense is recorded or changed.

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <map>

#include "core/bidi_text.h"
#include "core/api_client.h"
#include "core/async.h"
#include "core/attempt.h"
#include "core/clock.h"
#include "core/formatters.h"
#include "models/accounting.h"
#include "models/accounting_rules.h"
#include "screens/accounting/acc_widgets.h"
#include "screens/accounting/accounting_style.h"
#include "screens/accounting/expenses_screen.h"
#include "services/accounting_api.h"
#include "ui/app_sheet.h"
#include "widgets/filter_chip.h"
#include "kit/ask.h"
#include "kit/controls.h"
#include "kit/form_part.h"
#include "ui/snack.h"
#include "ui/app_icon.h"
#include "widgets/app_switch.h"

namespace expenses_screen {

namespace {

// Maps each payment-method key to its label. The order here is the order of the chips.
const std::vector<std::pair<QString, QString>>& methods() {
    static const std::vector<std::pair<QString, QString>> table{
        {QStringLiteral("cash"), QStringLiteral("نقدي")},
        {QStringLiteral("card"), QStringLiteral("بطاقة")},
        {QStringLiteral("bank_transfer"), QStringLiteral("حوالة")},
        {QStringLiteral("other"), QStringLiteral("أخرى")},
    };
    return table;
}

}  // namespace

// Returns the first problem found, or nullopt when the draft can be sent. The description must be
// non-blank after trimming, and the amount text must read through acc_rules::expenseAmount.
std::optional<QString> problemOf(const ExpenseDraft& draft) {
    if (draft.description.trimmed().isEmpty()) return QStringLiteral("اكتب وصف المصروف");
    if (!acc_rules::expenseAmount(draft.amountText)) return QStringLiteral("اكتب مبلغًا صحيحًا");
    return std::nullopt;
}

// Turns a draft into the fields sent to the server. Text is trimmed. An amount that does not read
// becomes 0, so a check with problemOf is needed first to reject it.
ExpenseFields fieldsOf(const ExpenseDraft& draft) {
    ExpenseFields f;
    f.description = draft.description.trimmed();
    f.amount = acc_rules::expenseAmount(draft.amountText).value_or(0);
    // The tax is optional: what does not read is none.
    f.taxAmount = formatters::parseTypedNumber(draft.taxText.trimmed()).value_or(0);
    f.expenseDate = draft.date;
    f.paymentMethod = draft.method;
    f.categoryId = draft.categoryId;
    f.reference = draft.reference.trimmed();
    f.fromDrawer = draft.fromDrawer;
    return f;
}

// Cash and "other" get the cash-box hint. Card, bank transfer and any unknown key get the bank
// hint.
QString methodHint(const QString& method) {
    return method == QLatin1String("cash") || method == QLatin1String("other") ? QStringLiteral("يُدفع من الصندوق")
                                                                               : QStringLiteral("يُدفع من البنك");
}

// An unknown key falls back to the label of "other".
QString methodLabel(const QString& method) {
    for (const auto& [key, label] : methods())
        if (key == method) return label;
    return QStringLiteral("أخرى");
}

namespace {

// The fields of the sheet, as one form part.
class ExpensePart : public kit::FormPart {
public:
    // For an existing expense, the draft is filled from its row. A new one keeps ExpenseDraft's
    // defaults, apart from the date.
    explicit ExpensePart(const std::optional<ExpenseRow>& e) {
        if (e) {
            draft_.description = e->description;
            draft_.amountText = Fmt::trimNum(e->amount);
            // A zero tax is shown as an empty field, which fieldsOf reads back as 0.
            draft_.taxText = e->taxAmount > 0 ? Fmt::trimNum(e->taxAmount) : QString();
            draft_.reference = e->reference.value_or(QString());
            draft_.method = e->paymentMethod;
            draft_.fromDrawer = e->fromDrawer;
            draft_.categoryId = e->categoryId;
        }
        // The date falls back to now both for a new expense and for an edited one without a date.
        draft_.date = e && e->expenseDate ? *e->expenseDate : app_clock::now();

        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(AppTheme::space::sm);
        description_ = field(QStringLiteral("expenseDescription"), draft_.description,
                             QStringLiteral("مثلًا: إيجار، كهرباء، أجور شحن"));
        column->addWidget(kit::captioned(QStringLiteral("الوصف *"), description_));

        auto* amounts = new QHBoxLayout;
        amounts->setSpacing(AppTheme::space::md);
        // The amount with the store's currency after it.
        auto* amountRow = new QWidget;
        auto* amountLine = new QHBoxLayout(amountRow);
        amountLine->setContentsMargins(0, 0, 0, 0);
        amount_ = field(QStringLiteral("expenseAmount"), draft_.amountText, QString());
        amount_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        amountLine->addWidget(amount_, 1);
        auto* symbol = kit::label(Fmt::currencySymbol(ApiClient::currency), AppTheme::TextRole::Label, AppTheme::Tone::Muted);
        symbol->setObjectName(QStringLiteral("expenseCurrency"));
        amountLine->addWidget(symbol);
        amounts->addWidget(kit::captioned(QStringLiteral("المبلغ *"), amountRow), 3);
        tax_ = field(QStringLiteral("expenseTax"), draft_.taxText, QString());
        tax_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        amounts->addWidget(kit::captioned(QStringLiteral("ضريبة (اختياري)"), tax_), 2);
        column->addLayout(amounts);

        category_ = new QComboBox;
        category_->setObjectName(QStringLiteral("expenseCategory"));
        column->addWidget(kit::captioned(QStringLiteral("الفئة (اختياري)"), category_));
        // Only a choice of the user changes the category: an edited expense whose category
        // is not listed keeps it.
        connect(category_, &QComboBox::activated, this, [this](int index) {
            const QString id = category_->itemData(index).toString();
            draft_.categoryId = id.isEmpty() ? std::nullopt : std::optional<QString>(id);
            Q_EMIT changed();
        });
        // Until the categories arrive, only the no-category item is listed. draft_.categoryId is
        // kept, because only a user's pick changes it.
        setCategories({});

        addPayment(column);

        reference_ = field(QStringLiteral("expenseReference"), draft_.reference, QString());
        column->addWidget(kit::captioned(QStringLiteral("رقم فاتورة / مرجع (اختياري)"), reference_));

        date_ = new QPushButton;
        date_->setObjectName(QStringLiteral("expenseDate"));
        date_->setProperty("kind", QStringLiteral("outlined"));
        date_->setIcon(app_icon::icon(QStringLiteral("calendar"), AppTheme::primary));
        column->addWidget(date_, 0, Qt::AlignLeading);
        QPointer<ExpensePart> self(this);
        connect(date_, &QPushButton::clicked, this, [self] {
            if (self) async::spawn(self->pickDate());
        });
        // Runs after every widget exists, since these fill chips_, hint_, drawer_ and date_.
        showMethod();
        showDate();
    }

    // How it was paid, what that means, and whether the counter's drawer paid it.
    void addPayment(QVBoxLayout* column) {
        auto* chips = new QHBoxLayout;
        chips->setSpacing(accounting_style::chipGap);
        // One chip per method, kept in chips_ by key so that showMethod can mark the chosen one.
        for (const auto& [key, label] : methods()) {
            auto* chip = new FilterChip(label, QStringLiteral("method_") + key);
            const QString k = key;
            connect(chip, &FilterChip::clicked, this, [this, k] { setMethod(k); });
            chips_[key] = chip;
            chips->addWidget(chip);
        }
        chips->addStretch(1);
        column->addLayout(chips);
        hint_ = kit::label(QString(), AppTheme::TextRole::Caption, AppTheme::Tone::Muted);
        hint_->setObjectName(QStringLiteral("expenseMethodHint"));
        column->addWidget(hint_);
        // The callback stores the value in the draft and sets the switch to match before
        // announcing the change.
        drawer_ = new AppSwitchListTile(QStringLiteral("دُفع من درج الشفت المفتوح"), draft_.fromDrawer,
                                        [this](bool on) {
                                            draft_.fromDrawer = on;
                                            drawer_->setValue(on);
                                            Q_EMIT changed();
                                        },
                                        QStringLiteral("يُخصم من المتوقَّع عند إغلاق الشفت"));
        drawer_->setObjectName(QStringLiteral("expenseFromDrawer"));
        column->addWidget(drawer_);
    }

    // Replaces the items and selects the one whose id matches the draft's category, or else the
    // no-category item. For example, a draft with category c2 and a list of c1 then c2 selects
    // index 2, because index 0 is the no-category item.
    void setCategories(const std::vector<ExpenseCategoryRow>& categories) {
        category_->clear();
        category_->addItem(QStringLiteral("بلا فئة (مصاريف عامة)"), QString());
        int shown = 0;
        for (const ExpenseCategoryRow& c : categories) {
            category_->addItem(c.name, c.id);
            if (draft_.categoryId && *draft_.categoryId == c.id) shown = category_->count() - 1;
        }
        category_->setCurrentIndex(shown);
    }

    // The text fields are read live from the widgets. Method, date, category and drawer are kept
    // in draft_ as they change.
    ExpenseDraft draft() const {
        ExpenseDraft d = draft_;
        d.description = description_->text();
        d.amountText = amount_->text();
        d.taxText = tax_->text();
        d.reference = reference_->text();
        return d;
    }

    // Both hooks build a fresh draft, so the form checks and sends exactly what is on screen.
    std::optional<QString> validate() const override { return problemOf(draft()); }
    Json payload() const override { return AccountingApi::expenseBody(fieldsOf(draft())); }

private:
    // Each field announces every edit through changed(), so the form can react to it.
    QLineEdit* field(const QString& name, const QString& text, const QString& hint) {
        auto* f = new QLineEdit(text);
        f->setObjectName(name);
        f->setPlaceholderText(hint);
        f->setMinimumHeight(AppTheme::size::fieldHeight);
        connect(f, &QLineEdit::textChanged, this, &FormPart::changed);
        return f;
    }

    void setMethod(const QString& key) {
        draft_.method = key;
        showMethod();
        Q_EMIT changed();
    }

    void showMethod() {
        // The chip whose key matches the draft's method is shown selected; if no key matches, none
        // is.
        for (auto& [key, chip] : chips_) chip->setSelected(key == draft_.method);
        hint_->setText(methodHint(draft_.method));
        // The drawer's value is kept while another method is chosen.
        drawer_->setVisible(draft_.method == QLatin1String("cash"));
    }

    void showDate() {
        date_->setText(QStringLiteral("التاريخ: ") + bidi_text::ltr(Fmt::ymd(draft_.date)));
        acc_widgets::fitText(date_);
    }

    QCoro::Task<> pickDate() {
        QPointer<ExpensePart> self(this);
        // An expense is never dated ahead of today.
        auto picking = kit::pickDate(this, QString(), draft_.date.date(), acc_widgets::firstDay(), app_clock::now().date(),
                                     QStringLiteral("expenseDatePicker"));
        const std::optional<QDate> chosen = co_await std::move(picking);
        // Nothing changes if the sheet closed or the picker was dismissed.
        if (!self || !chosen) co_return;
        // The time of day is dropped: the expense is dated at midnight of the chosen day.
        self->draft_.date = QDateTime(*chosen, QTime(0, 0));
        self->showDate();
        Q_EMIT self->changed();
    }

    ExpenseDraft draft_;
    QLineEdit* description_;
    QLineEdit* amount_;
    QLineEdit* tax_;
    QComboBox* category_;
    std::map<QString, FilterChip*> chips_;
    kit::Label* hint_;
    AppSwitchListTile* drawer_;
    QLineEdit* reference_;
    QPushButton* date_;
};

class ExpenseSheet : public QWidget {
public:
    // id_ is set only when editing. It picks the title, the save button's text and whether save()
    // updates or creates.
    ExpenseSheet(std::optional<ExpenseRow> expense, std::vector<ExpenseCategoryRow> categories)
        : id_(expense ? std::optional<QString>(expense->id) : std::nullopt) {
        setObjectName(QStringLiteral("expenseSheet"));
        auto* outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        auto* scroll = new QScrollArea;
        scroll->setObjectName(QStringLiteral("expenseSheetScroll"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(AppTheme::space::xl, AppTheme::space::xl, AppTheme::space::xl, AppTheme::space::xl);
        column->setSpacing(AppTheme::space::md);
        auto* title = kit::label(id_ ? QStringLiteral("تعديل مصروف") : QStringLiteral("مصروف جديد"), AppTheme::TextRole::Heading);
        title->setObjectName(QStringLiteral("expenseSheetTitle"));
        column->addWidget(title);
        form_ = new kit::Form(this);
        part_ = new ExpensePart(expense);
        form_->add(part_);
        column->addWidget(part_);
        save_ = new kit::BusyButton(id_ ? QStringLiteral("حفظ التعديل") : QStringLiteral("تسجيل المصروف"),
                                    QStringLiteral("expenseSave"));
        column->addStretch(1);
        scroll->setWidget(content);
        // The sheet's white shows through the fields and the bar under them alike.
        scroll->viewport()->setAutoFillBackground(false);
        content->setAutoFillBackground(false);
        outer->addWidget(scroll);
        // The save stays under the fields, in view however far the sheet scrolls.
        auto* footer = new QWidget;
        footer->setObjectName(QStringLiteral("expenseSaveBar"));
        auto* foot = new QVBoxLayout(footer);
        foot->setContentsMargins(AppTheme::space::xl, AppTheme::space::sm, AppTheme::space::xl, AppTheme::space::xl);
        foot->addWidget(save_);
        outer->addWidget(footer);
        // Keeps the save bar visible while the fields scroll.
        app_sheet::keepInView(footer);
        QPointer<ExpenseSheet> self(this);
        connect(save_, &QPushButton::clicked, this, [self] {
            if (self) async::spawn(self->save());
        });
        // Categories passed in are used at once. An empty list, even one that is truly empty,
        // makes the sheet fetch them.
        if (!categories.empty()) {
            part_->setCategories(categories);
            return;
        }
        // Opened without categories: it asks for them once; a failure leaves "no category".
        auto load = [](QPointer<ExpenseSheet> self) -> QCoro::Task<> {
            auto asking = async::attempt(AccountingApi::categories());
            auto answer = co_await std::move(asking);
            // The fetch's result goes into the part only if the sheet still exists and the fetch
            // succeeded.
            if (self && answer) self->part_->setCategories(*answer);
        };
        async::spawn(load(self));
    }

    // The height is a fixed share of the top window's height. The width is always 560.
    QSize sizeHint() const override {
        const QWidget* top = window();
        const int h = top ? static_cast<int>(top->height() * accounting_style::sheetHeightShare) : 640;
        return {560, h};
    }

private:
    // The fields are taken once, at the press. The send ignores the Json the form builds and sends
    // those fields instead, as an update when id_ is set or as a create otherwise.
    QCoro::Task<> save() {
        QPointer<ExpenseSheet> self(this);
        const std::optional<QString> id = id_;
        const ExpenseFields fields = fieldsOf(part_->draft());
        kit::Form::Send send = [id, fields](Json) -> QCoro::Task<> {
            if (id) (void)co_await AccountingApi::updateExpense(*id, fields);
            else (void)co_await AccountingApi::createExpense(fields);
        };
        // An expense carries no reference the store could know it again by: when its answer
        // is lost the sheet closes as after a save, and the list read again shows whether it
        // was recorded before the owner writes it again.
        kit::SubmitOptions options;
        options.leaveWith = QVariant(true);
        auto saving = form_->save(save_, std::move(send), std::move(options));
        const bool saved = co_await std::move(saving);
        // Shows a confirmation and closes the sheet with true only after a save that succeeded,
        // and only if the sheet still exists.
        if (!self || !saved) co_return;
        common::showAppSnack(self, id ? QStringLiteral("عُدّل المصروف وقيده") : QStringLiteral("سُجّل المصروف وقُيّد"));
        app_sheet::closeWith(self.data(), true);
    }

    std::optional<QString> id_;
    kit::Form* form_;
    ExpensePart* part_;
    kit::BusyButton* save_;
};

}  // namespace

// Opens the expense form as a bottom sheet over context and returns the value the sheet closes
// with, which is true after a save.
QCoro::Task<std::optional<bool>> showExpenseSheet(QWidget* context, std::optional<ExpenseRow> expense,
                                                  std::vector<ExpenseCategoryRow> categories) {
    auto* sheet = new ExpenseSheet(std::move(expense), std::move(categories));
    app_sheet::SheetOptions options;
    options.backgroundColor = AppTheme::surface;
    options.isScrollControlled = true;
    auto showing = app_sheet::showAppSheet<bool>(context, sheet, options);
    co_return co_await std::move(showing);
}

}  // namespace expenses_screen
