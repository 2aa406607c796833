/*
 * Shows the debt book: the list of customers who owe, one debtor's account, and the sheets that
 * record a payment, a forgiveness or an old paper debt. DebtsScreen keeps its widgets and load
 * logic in State. Typing in the search restarts a single-shot timer whose timeout loads the list
 * through a LoadView, and apply rebuilds the summary and rows from each answer. Tapping a row
 * pushes DebtCustomerScreen, which loads one statement and opens the sheets; a sheet closed after
 * a successful save makes that page load again. The list reloads on the customers' change notice,
 * on manual reload and when a debtor page closes, but the notice is held back while debtorPages is
 * above zero.
 */
#include "screens/pos/debt_book_screen.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "core/api_client.h"
#include "core/api_exception.h"
#include "core/async.h"
#include "core/attempt.h"
#include "core/formatters.h"
#include "core/phone_text.h"
#include "core/platform_env.h"
#include "core/wa_phone.h"
#include "screens/common/timing.h"
#include "screens/pos/counter_widgets.h"
#include "screens/pos/pos_style.h"
#include "services/change_notices.h"
#include "services/debt_service.h"
#include "services/offline_store.h"
#include "ui/app_icon.h"
#include "ui/app_sheet.h"
#include "widgets/choice_chip.h"
#include "kit/controls.h"
#include "kit/load_view.h"
#include "kit/reload.h"
#include "kit/submit.h"
#include "ui/navigator.h"
#include "ui/snack.h"
#include "ui/theme.h"
#include "widgets/brand_logo.h"
#include "widgets/country_phone_field.h"
#include "widgets/empty_state.h"
#include "widgets/list_skeleton.h"

namespace {

// File-level and mutable so setSearchDelayForTest can shorten the search pause.
int debtBookSearchDelayMs = timing::kDebtorSearchMs;
const QString kNoInternet = QStringLiteral("دفتر الدين يحتاج إلى إنترنت — حاول عندما يعود الاتصال.");

// Read as every typed amount of the counter is, Arabic-Indic digits and "٫" included.
std::optional<double> amountOf(const QString& text) { return counter_ui::typedAmount(text); }

// The list's answer, with a failure that reached no server worded for the debt book.
QCoro::Task<DebtorsList> fetchDebtors(QString query) {
    // An ApiException that carries a status code came from the server and is rethrown unchanged.
    // One without a status code means no answer arrived, and it is replaced by the debt book's
    // no-internet message.
    try {
        auto call = DebtService::debtors(query);
        co_return co_await std::move(call);
    } catch (const ApiException& e) {
        if (e.statusCode) throw;
        throw ApiException(kNoInternet);
    }
}

// One statement; an answer that cannot be read says the account could not be fetched.
QCoro::Task<DebtStatement> fetchStatement(QString id) {
    // ApiExceptions pass through unchanged. Any other std::exception, such as an answer that
    // cannot be read, becomes an ApiException with a fetch-failed message, so callers handle a
    // single exception type.
    try {
        auto call = DebtService::statement(id);
        co_return co_await std::move(call);
    } catch (const ApiException&) {
        throw;
    } catch (const std::exception&) {
        throw ApiException(QStringLiteral("تعذّر جلب الحساب"));
    }
}

// The common frame of the three forms: title, subtitle, fields and the save button.
class DebtSheet : public QWidget {
public:
    // Title and subtitle are added first, so every field and button added afterwards stacks
    // beneath them in call order.
    DebtSheet(const QString& objectName, const QString& title, const QString& subtitle) {
        setObjectName(objectName);
        column = new QVBoxLayout(this);
        column->setContentsMargins(pos_style::kSheetPadding, pos_style::kSheetPadding, pos_style::kSheetPadding,
                                   pos_style::kSheetPadding);
        column->setSpacing(pos_style::kRowGap);
        column->addWidget(kit::label(title, AppTheme::TextRole::Heading));
        column->addWidget(kit::paragraph(subtitle, AppTheme::TextRole::Caption, AppTheme::Tone::Muted));
    }
    // A text field under its hint; an amount field is large, centred, left to right, with
    // the currency's symbol after it and its caption above it.
    QLineEdit* field(const QString& objectName, const QString& hint, bool amount) {
        auto* f = new QLineEdit;
        f->setObjectName(objectName);
        f->setMinimumHeight(AppTheme::size::fieldHeight);
        // A text field needs only its placeholder and goes straight into the column, with no
        // caption or symbol row.
        if (!amount) {
            f->setPlaceholderText(hint);
            column->addWidget(f);
            return f;
        }
        f->setAlignment(Qt::AlignCenter);
        f->setFont(pos_style::amount());
        // Left to right keeps the digits and the decimal point in order inside the right-to-left
        // layout.
        f->setLayoutDirection(Qt::LeftToRight);
        column->addWidget(kit::label(hint, AppTheme::TextRole::Label, AppTheme::Tone::Muted));
        auto* row = new QHBoxLayout;
        row->setSpacing(AppTheme::space::sm);
        row->addWidget(f, 1);
        // The symbol is taken from ApiClient::currency when the field is built, not from the
        // currency of the debtor list's last answer.
        auto* symbol = kit::label(Fmt::currencySymbol(ApiClient::currency), AppTheme::TextRole::BodyStrong,
                                  AppTheme::Tone::Muted);
        symbol->setObjectName(objectName + QStringLiteral("Currency"));
        row->addWidget(symbol);
        column->addLayout(row);
        return f;
    }
    kit::BusyButton* saveButton(const QString& text) {
        // Every form's button shares the object name debtSave.
        auto* b = new kit::BusyButton(text, QStringLiteral("debtSave"));
        column->addWidget(b);
        return b;
    }
    QVBoxLayout* column = nullptr;
};

// A payment. The client reference is chosen when the sheet opens and kept for every
// retry, so a payment that reached the server before a timeout is not recorded twice.
QWidget* paySheet(const DebtStatement& st) {
    auto* sheet = new DebtSheet(QStringLiteral("paySheet"), QStringLiteral("استلام دفعة من ") + st.customer.name,
                                QStringLiteral("عليه ") + Fmt::money(st.balance, ApiClient::currency));
    QLineEdit* amount = sheet->field(QStringLiteral("payAmount"), QStringLiteral("المبلغ"), true);
    // Prefilled with the whole balance, so settling the full debt needs no typing.
    amount->setText(Fmt::trimNum(st.balance));
    amount->setFocus();
    auto* chips = new QHBoxLayout;
    // A QButtonGroup is exclusive by default, so checking one chip unchecks the others.
    auto* group = new QButtonGroup(sheet);
    // Shared between the chip handlers and the submit task. It starts as cash, matching the chip
    // checked in the loop.
    auto method = std::make_shared<QString>(QStringLiteral("cash"));
    const std::pair<QString, QString> methods[] = {{QStringLiteral("cash"), QStringLiteral("نقدي")},
                                                   {QStringLiteral("card"), QStringLiteral("بطاقة")},
                                                   {QStringLiteral("bank_transfer"), QStringLiteral("حوالة بنكية")}};
    for (const auto& [key, text] : methods) {
        // The kit's choice chip: the chosen method is marked.
        auto* chip = new ChoiceChip(text, QStringLiteral("method_") + key);
        chip->setChecked(key == *method);
        group->addButton(chip);
        const QString k = key;
        QObject::connect(chip, &QPushButton::clicked, sheet, [method, k] { *method = k; });
        chips->addWidget(chip);
    }
    sheet->column->addLayout(chips);
    QLineEdit* note = sheet->field(QStringLiteral("debtNote"), QStringLiteral("ملاحظة (اختياري)"), false);
    kit::BusyButton* save = sheet->saveButton(QStringLiteral("قيّد الدفعة"));
    const QString reference = offline_store::generateUuidV4();
    const QString customerId = st.customer.id;
    // Copied now, so the check below compares against the balance shown when the sheet opened, not
    // against any newer one.
    const double balance = st.balance;
    QPointer<QWidget> self(sheet);
    // The task checks self before reading the fields. The fields are children of the sheet through
    // its layout, so they live exactly as long as it does.
    kit::submit(save, [self, amount, note, method, reference, customerId, balance]() -> QCoro::Task<> {
        if (!self) co_return;
        const std::optional<double> value = amountOf(amount->text());
        if (!value || *value <= 0) {
            common::showAppSnack(self, QStringLiteral("اكتب المبلغ الذي دفعه"), true);
            co_return;
        }
        // The 0.009 margin tolerates rounding below a cent. With a balance of 100, 100.005 passes
        // while 100.01 is refused.
        if (*value > balance + 0.009) {
            common::showAppSnack(self, QStringLiteral("المبلغ أكبر من الدين الذي عليه"), true);
            co_return;
        }
        // The cached open shift, if there is one, tags the payment. A cache that is not an object,
        // has no id, or has a null id sends no shift.
        auto reading = OfflineStore::cachedSessionRaw();
        const std::optional<Json> shift = co_await std::move(reading);
        std::optional<QString> shiftId;
        if (shift && shift->is_object() && shift->contains("id") && !shift->at("id").is_null())
            shiftId = formatters::asString(shift->at("id"));
        // Checked again, because the sheet can close while the cache read is awaited.
        if (!self) co_return;
        QString id = customerId;
        QString how = *method;
        QString text = note->text();
        QString ref = reference;
        double sum = *value;
        // If pay throws, the lines after it never run. The sheet then stays open and keeps its
        // reference for the next press.
        auto paying = DebtService::pay(id, how, text, shiftId, sum, ref);
        (void)co_await std::move(paying);
        common::showAppSnack(QStringLiteral("قُيّدت الدفعة ✓"));
        // Closing with true is what showSheet reads as a successful save.
        if (self) app_sheet::close(self, true);
    });
    return sheet;
}

// Builds the forgiveness form: an amount no larger than the balance plus an optional note, sent
// without any client reference.
QWidget* forgiveSheet(const DebtStatement& st) {
    auto* sheet = new DebtSheet(QStringLiteral("forgiveSheet"), QStringLiteral("مسامحة ") + st.customer.name,
                                QStringLiteral("يُنقص من دينه دون أن يدفع — ويُقيَّد في الحسابات كخصم."));
    QLineEdit* amount = sheet->field(QStringLiteral("forgiveAmount"), QStringLiteral("كم تريد أن تسامحه؟"), true);
    amount->setFocus();
    sheet->column->addWidget(kit::label(QStringLiteral("عليه ") + Fmt::money(st.balance, ApiClient::currency),
                                        AppTheme::TextRole::Caption, AppTheme::Tone::Muted));
    QLineEdit* note = sheet->field(QStringLiteral("debtNote"), QStringLiteral("ملاحظة (اختياري)"), false);
    kit::BusyButton* save = sheet->saveButton(QStringLiteral("سامحه"));
    const QString customerId = st.customer.id;
    const double balance = st.balance;
    QPointer<QWidget> self(sheet);
    // The submit helper ignores a second press while the first one is being sent. A
    // forgiveness carries no reference the store could know it again by: when its answer is
    // lost the sheet closes as after a save, and the account read again shows whether it counted.
    kit::SubmitOptions options;
    // true is the same close value a successful save uses, so showSheet reports saved and the
    // account reloads either way.
    options.leaveWith = QVariant(true);
    kit::submit(save, [self, amount, note, customerId, balance]() -> QCoro::Task<> {
        if (!self) co_return;
        const std::optional<double> value = amountOf(amount->text());
        // One check covers every bound at once: empty or unreadable text, zero, a negative number,
        // or more than the balance plus the 0.009 rounding margin.
        if (!value || *value <= 0 || *value > balance + 0.009) {
            common::showAppSnack(self, QStringLiteral("المسامحة بين صفر والدين الذي عليه"), true);
            co_return;
        }
        QString id = customerId;
        QString text = note->text();
        double sum = *value;
        auto forgiving = DebtService::forgive(id, text, sum);
        (void)co_await std::move(forgiving);
        // No snack is shown on success; the reloaded balance shows the result.
        if (self) app_sheet::close(self, true);
    }, options);
    return sheet;
}

// An old debt from the paper book, for a known debtor or a new one.
QWidget* openingSheet(const std::optional<DebtCustomer>& debtor) {
    auto* sheet = new DebtSheet(QStringLiteral("openingSheet"),
                                debtor ? QStringLiteral("دين قديم على ") + debtor->name
                                       : QStringLiteral("دين قديم من الدفتر"),
                                QStringLiteral("ما كان مكتوبًا على الورق قبل البرنامج — يُضاف إلى حسابه."));
    QLineEdit* name = nullptr;
    // The phone field reports its number through this callback. The value is shared so the submit
    // task reads the latest number typed.
    auto phone = std::make_shared<QString>();
    // Name and phone are asked only for a new debtor; a known debtor is identified by its id
    // alone.
    if (!debtor) {
        name = sheet->field(QStringLiteral("openingName"), QStringLiteral("اسم الزبون"), false);
        CountryPhoneFieldOptions options;
        options.label = QStringLiteral("رقم هاتفه (اختياري)");
        auto* phoneField = new CountryPhoneField([phone](const QString& number) { *phone = number; }, options);
        phoneField->setObjectName(QStringLiteral("openingPhone"));
        sheet->column->addWidget(phoneField);
    }
    QLineEdit* amount = sheet->field(QStringLiteral("openingAmount"), QStringLiteral("كم عليه"), true);
    if (name)
        name->setFocus();
    else
        amount->setFocus();
    QLineEdit* note = sheet->field(QStringLiteral("debtNote"), QStringLiteral("ملاحظة (اختياري)"), false);
    kit::BusyButton* save = sheet->saveButton(QStringLiteral("أضف الدين"));
    const std::optional<QString> customerId = debtor ? std::optional<QString>(debtor->id) : std::nullopt;
    // One reference per sheet, reused on every press, as with the payment.
    const QString reference = offline_store::generateUuidV4();
    QPointer<QWidget> self(sheet);
    // Guarded because name is null for a known debtor and is read only while it still exists.
    QPointer<QLineEdit> nameField(name);
    kit::submit(save, [self, nameField, phone, amount, note, customerId, reference]() -> QCoro::Task<> {
        if (!self) co_return;
        const QString typedName = nameField ? nameField->text().trimmed() : QString();
        // A new debtor needs a name or a phone, and either one alone is enough, so a phone with no
        // name passes.
        if (!customerId && typedName.isEmpty() && phone->trimmed().isEmpty()) {
            common::showAppSnack(self, QStringLiteral("اكتب اسم الزبون"), true);
            co_return;
        }
        const std::optional<double> value = amountOf(amount->text());
        if (!value || *value <= 0) {
            common::showAppSnack(self, QStringLiteral("اكتب كم عليه"), true);
            co_return;
        }
        // For a known debtor, name and phone are not sent. For a new one, both are sent, even when
        // one of them is empty.
        std::optional<QString> sentName = customerId ? std::nullopt : std::optional<QString>(typedName);
        std::optional<QString> sentPhone = customerId ? std::nullopt : std::optional<QString>(*phone);
        // An empty or blank note is replaced with a fixed default text. Otherwise the note is sent
        // untrimmed.
        QString text = note->text().trimmed().isEmpty() ? QStringLiteral("من الدفتر") : note->text();
        std::optional<QString> id = customerId;
        QString ref = reference;
        double sum = *value;
        auto adding = DebtService::opening(id, sentName, text, sentPhone, sum, ref);
        (void)co_await std::move(adding);
        common::showAppSnack(QStringLiteral("أُضيف الدين ✓"));
        if (self) app_sheet::close(self, true);
    });
    return sheet;
}

// Shows a sheet; true when it closed after a successful save.
QCoro::Task<bool> showSheet(QPointer<QWidget> context, QWidget* sheet) {
    // A context that is already gone means the sheet is never shown, so it is deleted here rather
    // than left without an owner.
    if (!context) {
        delete sheet;
        co_return false;
    }
    QWidget* where = context;
    auto showing = app_sheet::showAppSheet(where, sheet);
    const app_sheet::Result result = co_await std::move(showing);
    // Counts as saved only when the sheet closed with a value that converts to true. An empty
    // result, as from a dismissal, counts as not saved.
    co_return result && result->toBool();
}

// One debtor's account.
class DebtCustomerScreen : public kit::Page {
public:
    // Puts an empty body inside a LoadView with a two-card skeleton, then starts the first load. A
    // manual reload runs the same load.
    explicit DebtCustomerScreen(DebtCustomer customer)
        : kit::Page(customer.name, Body::Scroll), customer_(std::move(customer)) {
        setObjectName(QStringLiteral("debtCustomerScreen"));
        auto* content = new QWidget;
        body_ = new QVBoxLayout(content);
        body_->setContentsMargins(0, 0, 0, 0);
        body_->setSpacing(pos_style::kRowGap);
        view_ = new kit::LoadView(content, new CardsSkeleton(true, 2));
        column()->addWidget(view_);
        column()->addStretch(1);
        kit::setReload(this, [this] { load(); });
        load();
    }

    // Fetches the statement for the id captured at call time. On success it stores the statement
    // before fill() builds any button, because the button handlers dereference statement_ when
    // clicked.
    void load() {
        const QString id = customer_.id;
        view_->load([id] { return fetchStatement(id); },
                    [this](const DebtStatement& st) {
                        statement_ = st;
                        fill();
                        return true;
                    });
    }

private:
    void fill() {
        // Clears the previous build first, so each load replaces the body instead of adding to it.
        kit::clearLayout(body_, {.deleteNow = true});
        const DebtStatement& st = *statement_;
        // A zero or negative balance counts as owing nothing: the pay, reminder and forgiveness
        // actions are hidden, and the balance uses the success tone.
        const bool owes = st.balance > 0;
        auto* head = new QWidget;
        auto* hc = new QVBoxLayout(head);
        hc->addWidget(kit::label(owes ? QStringLiteral("عليه") : QStringLiteral("لا شيء عليه"), AppTheme::TextRole::Label,
                                 AppTheme::Tone::Muted));
        auto* balance = kit::label(Fmt::money(st.balance, ApiClient::currency), AppTheme::TextRole::Display,
                                   owes ? AppTheme::Tone::Warning : AppTheme::Tone::Success);
        balance->setObjectName(QStringLiteral("debtBalance"));
        hc->addWidget(balance);
        if (st.customer.phone) {
            auto* phone = kit::label(phone_text::shown(*st.customer.phone), AppTheme::TextRole::Meta, AppTheme::Tone::Muted);
            phone->setObjectName(QStringLiteral("debtPhone"));
            hc->addWidget(phone);
        }
        body_->addWidget(kit::card({head}));
        // Handlers capture a guarded pointer and read statement_ only when clicked, so they always
        // use the latest loaded statement.
        QPointer<DebtCustomerScreen> self(this);
        if (owes) {
            auto* pay = new kit::BusyButton(QStringLiteral("استلام دفعة"), QStringLiteral("debtPay"));
            pay->setIcon(app_icon::icon(QStringLiteral("money"), AppTheme::surface));
            QObject::connect(pay, &QPushButton::clicked, this, [self] {
                if (self) async::spawn(sheet(self, paySheet(*self->statement_)));
            });
            body_->addWidget(pay);
        }
        // The reminder button needs a balance, a chat number and a non-empty reminder text in the
        // statement.
        if (owes && st.customer.whatsapp && st.reminder && !st.reminder->isEmpty()) {
            auto* remind = new QPushButton(QStringLiteral("ذكّره على واتساب"));
            remind->setObjectName(QStringLiteral("debtRemind"));
            remind->setMinimumHeight(AppTheme::size::buttonHeight);
            auto* mark = new BrandLogo(Brand::whatsapp, AppTheme::size::icon);
            auto* inside = new QHBoxLayout(remind);
            inside->setContentsMargins(AppTheme::space::md, 0, AppTheme::space::md, 0);
            inside->addWidget(mark);
            inside->addStretch(1);
            QObject::connect(remind, &QPushButton::clicked, this, [self] {
                if (self) async::spawn(remindOf(self));
            });
            body_->addWidget(remind);
        }
        // Staff-only accounts get neither the old-debt action nor the forgiveness action.
        if (!ApiClient::isStaffOnly()) {
            auto* row = new QHBoxLayout;
            auto* old = kit::link(QStringLiteral("دين قديم"), QStringLiteral("debtOld"));
            old->setIcon(app_icon::icon(QStringLiteral("add"), AppTheme::primary));
            QObject::connect(old, &QPushButton::clicked, this, [self] {
                if (self) async::spawn(sheet(self, openingSheet(self->statement_->customer)));
            });
            row->addWidget(old);
            if (owes) {
                auto* forgive = kit::link(QStringLiteral("مسامحة"), QStringLiteral("debtForgive"));
                forgive->setIcon(app_icon::icon(QStringLiteral("heart"), AppTheme::muted));
                QObject::connect(forgive, &QPushButton::clicked, this, [self] {
                    if (self) async::spawn(sheet(self, forgiveSheet(*self->statement_)));
                });
                row->addWidget(forgive);
            }
            row->addStretch(1);
            body_->addLayout(row);
        }
        body_->addWidget(kit::sectionTitle(QStringLiteral("debtEntriesTitle"), QStringLiteral("الحركات")));
        // With no entries, the page ends with a single centred line and no entries card.
        if (st.entries.empty()) {
            auto* none = kit::label(QStringLiteral("لا توجد حركات بعد."), AppTheme::TextRole::Caption, AppTheme::Tone::Muted);
            none->setObjectName(QStringLiteral("debtNoEntries"));
            none->setLogicalAlignment(Qt::AlignCenter);
            body_->addWidget(none);
            return;
        }
        QList<QWidget*> rows;
        for (const DebtEntry& e : st.entries) rows << entryTile(e);
        body_->addWidget(kit::card(rows));
    }

    // A positive amount raised the debt and shows an up chevron, a plus sign and the warning tone.
    // Zero or negative shows a down chevron, a minus sign and the success tone; for example, -200
    // is drawn as the minus sign followed by 200, through std::abs.
    static QWidget* entryTile(const DebtEntry& e) {
        const bool up = e.amount > 0;
        const AppTheme::Tone tone = up ? AppTheme::Tone::Warning : AppTheme::Tone::Success;
        auto* r = new QWidget;
        r->setObjectName(QStringLiteral("debtEntry"));
        auto* l = new QHBoxLayout(r);
        l->addWidget(kit::icon(up ? QStringLiteral("chevron_up") : QStringLiteral("chevron_down"), AppTheme::size::iconSm,
                               AppTheme::color(tone)));
        auto* text = new QVBoxLayout;
        text->addWidget(kit::label(e.label, AppTheme::TextRole::BodyStrong));
        QStringList sub;
        if (e.occurredAt) sub << Fmt::dateTime(*e.occurredAt);
        if (e.note) sub << *e.note;
        if (!sub.isEmpty())
            text->addWidget(kit::label(sub.join(QStringLiteral(" · ")), AppTheme::TextRole::Meta, AppTheme::Tone::Muted));
        l->addLayout(text, 1);
        auto* amount = kit::label(QString(up ? QStringLiteral("+") : QStringLiteral("\u2212")) + ' ' +
                                      Fmt::money(std::abs(e.amount), ApiClient::currency),
                                  AppTheme::TextRole::Figure, tone);
        amount->setObjectName(QStringLiteral("debtEntryAmount"));
        amount->setLayoutDirection(Qt::LeftToRight);
        l->addWidget(amount);
        return r;
    }

    // Shows content over this page, then reloads the statement only if the sheet closed after a
    // save and the page still exists.
    static QCoro::Task<> sheet(QPointer<DebtCustomerScreen> self, QWidget* content) {
        QPointer<QWidget> where(self.data());
        auto showing = showSheet(where, content);
        const bool saved = co_await std::move(showing);
        if (saved && self) self->load();
    }

    // Prefers the chat number and falls back to the phone. When waLink can make no link, the task
    // ends without showing anything.
    static QCoro::Task<> remindOf(QPointer<DebtCustomerScreen> self) {
        const DebtStatement& st = *self->statement_;
        const QString number = st.customer.whatsapp ? *st.customer.whatsapp : st.customer.phone.value_or(QString());
        std::optional<QString> link = wa_phone::waLink(number, st.reminder.value_or(QString()));
        if (!link) co_return;
        auto opening = platform_env::launchExternalSafe(link);
        const bool opened = co_await std::move(opening);
        if (!opened && self) common::showAppSnack(self, QStringLiteral("تعذّر فتح واتساب."), true);
    }

    DebtCustomer customer_;
    std::optional<DebtStatement> statement_;
    kit::LoadView* view_ = nullptr;
    QVBoxLayout* body_ = nullptr;
};

}  // namespace

// Holds DebtsScreen's widgets and list logic; q points back to the owning screen.
struct DebtsScreen::State {
    DebtsScreen* q = nullptr;
    QLineEdit* search = nullptr;
    QTimer debounce;
    kit::Label* total = nullptr;
    kit::Label* count = nullptr;
    kit::LoadView* view = nullptr;
    QVBoxLayout* list = nullptr;
    // Starts as the client's currency and is replaced by each answer's currency in apply, which
    // tiles then use.
    QString currency = ApiClient::currency;
    services::ChangeFollower* changes = nullptr;  // debts paid, opened or forgiven anywhere

    // Numbered by the load view: the answer to an older search never replaces a newer one.
    void load() {
        // The query is read when the load starts, so the rows reflect the text at that moment.
        const QString q = search->text();
        view->load([q] { return fetchDebtors(q); }, [this](const DebtorsList& answer) { return apply(answer); });
    }

    // Returns false after installing an empty state when the answer has no rows, and true once
    // rows are added. A customer count of zero leaves the count caption blank; otherwise
    // Fmt::count picks one of four word forms.
    bool apply(const DebtorsList& answer) {
        currency = answer.currency;
        total->setText(Fmt::money(answer.total, currency));
        count->setText(answer.customers == 0
                           ? QString()
                           : Fmt::count(answer.customers, QStringLiteral("زبون واحد"), QStringLiteral("زبونان"),
                                        QStringLiteral("زبائن"), QStringLiteral("زبونًا")));
        kit::clearLayout(list, {.deleteNow = true});
        if (answer.items.empty()) {
            EmptyState::Options options;
            options.icon = QStringLiteral("book");
            options.hint = QStringLiteral("عندما تبيع «على الحساب» من شاشة البيع، يظهر الزبون هنا مع ما عليه.");
            if (!ApiClient::isStaffOnly()) options.hint += QStringLiteral(" وعندك دفتر ورقي؟ «دين قديم» فوق بيدخّله.");
            // The empty message depends on the search text: nothing owed when the search is blank,
            // no match when something is typed.
            view->setEmpty(new EmptyState(search->text().trimmed().isEmpty() ? QStringLiteral("لا توجد ديون الآن")
                                                                               : QStringLiteral("لم نعثر على أحد بهذا الاسم"),
                                          options));
            return false;
        }
        QList<QWidget*> rows;
        for (const DebtCustomer& c : answer.items) rows << tile(c);
        list->addWidget(kit::card(rows));
        list->addStretch(1);  // rows keep their height however tall the view is
        return true;
    }

    // Each row carries the debtor's id in its object name. Tapping it opens the debtor's page
    // through open with a copy of the customer.
    QWidget* tile(const DebtCustomer& c) {
        auto* card = new kit::TapCard;
        card->setBorderless();
        card->setObjectName(QStringLiteral("debtor_") + c.id);
        auto* h = new QHBoxLayout(card);
        h->setContentsMargins(AppTheme::space::md, AppTheme::space::sm, AppTheme::space::md, AppTheme::space::sm);
        h->setSpacing(AppTheme::space::md);
        h->addWidget(kit::initialAvatar(c.name, pos_style::kAvatarPx, QStringLiteral("debtorAvatar")));
        auto* middle = new QVBoxLayout;
        middle->setSpacing(AppTheme::space::xxs);
        middle->addWidget(kit::label(c.name, AppTheme::TextRole::BodyStrong));
        QStringList sub;
        // The phone is listed only when its shown form is not empty.
        if (c.phone && !phone_text::shown(*c.phone).isEmpty()) sub << phone_text::shown(*c.phone);
        if (c.lastAt) sub << QStringLiteral("آخر حركة ") + Fmt::timeAgo(*c.lastAt);
        if (!sub.isEmpty()) middle->addWidget(kit::label(sub.join(QStringLiteral(" · ")), AppTheme::TextRole::Meta,
                                                         AppTheme::Tone::Muted));
        h->addLayout(middle, 1);
        auto* balance = kit::label(Fmt::money(c.balance, currency), AppTheme::TextRole::Figure, AppTheme::Tone::Warning);
        balance->setObjectName(QStringLiteral("debtorBalance"));
        h->addWidget(balance);
        QPointer<DebtsScreen> screen(q);
        // Copied so the lambda keeps its own customer data after the answer it came from is gone.
        const DebtCustomer copy = c;
        QObject::connect(card, &kit::TapCard::tapped, q, [screen, copy] {
            if (screen) async::spawn(open(screen, copy));
        });
        return card;
    }

    // A saved old debt moves the customers' notice, which loads the list once.
    static QCoro::Task<> addOld(QPointer<DebtsScreen> screen) {
        QPointer<QWidget> where(screen.data());
        auto showing = showSheet(where, openingSheet(std::nullopt));
        (void)co_await std::move(showing);
    }

    // The list is read again when the debtor's page closes, whatever was done there (a
    // payment, an old debt, forgiveness, or a balance changed elsewhere meanwhile). While
    // the page is open the customers' notice waits for that one load.
    static QCoro::Task<> open(QPointer<DebtsScreen> screen, DebtCustomer c) {
        // Without a navigator nothing is pushed, and the open-page counter is left unchanged.
        Navigator* nav = Navigator::of(screen);
        if (!nav) co_return;
        // Counted before the push, so notices that arrive while the page is open are held back.
        ++screen->d->debtorPages;
        auto pushing = nav->push(new DebtCustomerScreen(std::move(c)));
        (void)co_await std::move(pushing);
        // The list screen may have closed while the debtor page was open.
        if (!screen) co_return;
        --screen->d->debtorPages;
        // The follower is told that its changes are covered by the load that follows.
        screen->d->changes->covered();
        screen->d->load();
    }

    // While this is above zero, the change follower's callback skips its load.
    int debtorPages = 0;  // debtor pages opened from this list and not yet closed
};

// Builds the summary card, the search field and the list view in that order. It then wires the
// debounce, the change notices and reload, and starts the first load.
DebtsScreen::DebtsScreen(QWidget* parent)
    : kit::Page(QStringLiteral("دفتر الدين"), Body::Scroll, parent), d(std::make_unique<State>()) {
    setObjectName(QStringLiteral("debtsScreen"));
    setPageKey(QStringLiteral("pos.debt"), Aid::Lesson);
    // Set before any handler can run, because the tiles built in apply connect to q.
    d->q = this;
    QPointer<DebtsScreen> self(this);
    if (!ApiClient::isStaffOnly()) {
        auto* old = kit::link(QStringLiteral("دين قديم"), QStringLiteral("debtsAddOld"));
        old->setIcon(app_icon::icon(QStringLiteral("add"), AppTheme::primary));
        connect(old, &QPushButton::clicked, this, [self] {
            if (!self) return;
            async::spawn(State::addOld(self));
        });
        addAction(old);
    }
    auto* summary = new QWidget;
    auto* sh = new QHBoxLayout(summary);
    sh->setSpacing(AppTheme::space::md);
    sh->addWidget(kit::iconBox(QStringLiteral("payment"), AppTheme::size::icon, AppTheme::primary,
                              AppTheme::tileBg(AppTheme::primary), pos_style::kAvatarPx, AppTheme::radiusCard));
    auto* sc = new QVBoxLayout;
    sh->addLayout(sc, 1);
    sc->addWidget(kit::label(QStringLiteral("لك عند الناس"), AppTheme::TextRole::Label, AppTheme::Tone::Muted));
    // Shows zero in the client's currency until the first answer arrives.
    d->total = kit::label(Fmt::money(0.0, d->currency), AppTheme::TextRole::Display);
    d->total->setObjectName(QStringLiteral("debtsTotal"));
    sc->addWidget(d->total);
    d->count = kit::label(QString(), AppTheme::TextRole::Meta, AppTheme::Tone::Muted);
    d->count->setObjectName(QStringLiteral("debtsCount"));
    sc->addWidget(d->count);
    column()->addWidget(kit::card({summary}));
    d->search = new QLineEdit;
    d->search->setObjectName(QStringLiteral("debtsSearch"));
    d->search->setPlaceholderText(QStringLiteral("ابحث باسم الزبون أو رقمه…"));
    d->search->setMinimumHeight(AppTheme::size::fieldHeight);
    column()->addWidget(d->search);
    auto* rows = new QWidget;
    d->list = new QVBoxLayout(rows);
    d->list->setContentsMargins(0, 0, 0, 0);
    ListSkeleton::Options skeleton;
    skeleton.count = 5;
    skeleton.fixed = true;
    d->view = new kit::LoadView(rows, new ListSkeleton(skeleton));
    d->view->setEmptyMessage(QStringLiteral("لا توجد ديون الآن"));
    column()->addWidget(d->view);
    column()->addStretch(1);
    // Each keystroke restarts this single-shot timer, so a load runs only once typing pauses for
    // debtBookSearchDelayMs.
    d->debounce.setSingleShot(true);
    d->debounce.setInterval(debtBookSearchDelayMs);
    connect(&d->debounce, &QTimer::timeout, this, [self] {
        if (self) self->d->load();
    });
    connect(d->search, &QLineEdit::textChanged, this, [this] { d->debounce.start(); });
    // A change made anywhere reaches the list through the customers' notice, this page's own
    // old debt included; one made while a debtor's page is open waits for its close.
    d->changes = new services::ChangeFollower(services::changes::customers(), this, [self] {
        if (self && self->d->debtorPages == 0) self->d->load();
    });
    kit::setReload(this, [self] {
        if (self) self->d->load();
    });
    d->load();
}

DebtsScreen::~DebtsScreen() = default;

// Takes effect only for screens built afterwards, because the interval is set in the constructor.
void DebtsScreen::setSearchDelayForTest(int ms) { debtBookSearchDelayMs = ms; }
