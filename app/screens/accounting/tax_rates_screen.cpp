/*
 * Lists the store's tax rates and opens one dialog to create or edit a rate. The constructor sets
 * up the "new" button and the load view, then reload spawns reloaded, which fetches the rates,
 * keeps them in Impl and calls showRows to rebuild every row. The "new" button, each row's tap and
 * each bin run through the single SubmitGroup, so one action runs at a time. editRate builds the
 * dialog, awaits its answer, checks the input after it closes and sends the save. Each save or
 * delete ends by reloading the whole list.
 */
#include "screens/accounting/tax_rates_screen.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/async.h"
#include "core/formatters.h"
#include "models/accounting.h"
#include "screens/accounting/acc_widgets.h"
#include "screens/accounting/accounting_style.h"
#include "services/accounting_api.h"
#include "ui/app_sheet.h"
#include "kit/controls.h"
#include "kit/load_view.h"
#include "kit/reload.h"
#include "kit/submit.h"
#include "ui/snack.h"
#include "ui/alert_dialog.h"
#include "ui/app_icon.h"
#include "widgets/app_switch.h"
#include "widgets/desktop_narrow.h"
#include "widgets/list_skeleton.h"

namespace tax_rates_screen {

// Only the exact keys "sales" and "purchases" get their own label; "both", an empty string and any
// unknown value all fall to the last one.
QString appliesLabel(const QString& appliesTo) {
    if (appliesTo == QLatin1String("sales")) return QStringLiteral("المبيعات");
    if (appliesTo == QLatin1String("purchases")) return QStringLiteral("المشتريات");
    return QStringLiteral("كلاهما");
}

}  // namespace tax_rates_screen

struct TaxRatesScreen::Impl {
    std::vector<TaxRateRow> rates;
    kit::LoadView* view = nullptr;
    QVBoxLayout* content = nullptr;
    kit::BusyButton* add = nullptr;
    // "New", every row's edit and every bin: one action at a time.
    kit::SubmitGroup* actions = nullptr;
};

namespace {

// The dialog of one rate, then what it asked sent; a refusal reaches the submit helper.
QCoro::Task<> editRate(QPointer<TaxRatesScreen> screen, std::optional<TaxRateRow> rate, bool firstRate) {
    // The question is not the work yet: the pressed button stays locked without its pulse.
    std::optional<kit::QuietBusy> asking;
    asking.emplace();
    auto* dialog = new AlertDialog(rate ? QStringLiteral("تعديل النسبة") : QStringLiteral("نسبة ضريبة جديدة"));
    dialog->setObjectName(QStringLiteral("taxRateDialog"));
    auto* form = new QWidget;
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(AppTheme::space::sm);
    auto* name = new QLineEdit(rate ? rate->name : QString());
    name->setObjectName(QStringLiteral("taxRateName"));
    name->setPlaceholderText(QStringLiteral("ضريبة المبيعات"));
    column->addWidget(kit::captioned(QStringLiteral("الاسم"), name));
    auto* percentRow = new QWidget;
    auto* percentLine = new QHBoxLayout(percentRow);
    percentLine->setContentsMargins(0, 0, 0, 0);
    // An existing rate shows its number through trimNum; a new rate starts with an empty field.
    auto* percent = new QLineEdit(rate ? Fmt::trimNum(rate->rate) : QString());
    percent->setObjectName(QStringLiteral("taxRatePercent"));
    percent->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    percentLine->addWidget(percent, 1);
    percentLine->addWidget(kit::label(QStringLiteral("%"), AppTheme::TextRole::Body, AppTheme::Tone::Muted));
    column->addWidget(kit::captioned(QStringLiteral("النسبة %"), percentRow));
    auto* applies = new QComboBox;
    applies->setObjectName(QStringLiteral("taxRateApplies"));
    for (const char* key : {"sales", "purchases", "both"}) {
        const QString k = QString::fromLatin1(key);
        applies->addItem(tax_rates_screen::appliesLabel(k), k);
    }
    // The combo holds sales, purchases and both at indexes 0, 1 and 2. A new rate starts on sales;
    // a stored value that findData cannot find (-1) falls back to index 2, the same "both" that
    // appliesLabel gives it.
    const int at = applies->findData(rate ? rate->appliesTo : QStringLiteral("sales"));
    applies->setCurrentIndex(at < 0 ? 2 : at);
    column->addWidget(kit::captioned(QStringLiteral("على"), applies));
    // Shared so the switch handler and the code after the await write and read the same flag. A
    // new rate starts as default only when the list was empty (firstRate), so the first rate made
    // becomes the default unless switched off.
    auto isDefault = std::make_shared<bool>(rate ? rate->isDefault : firstRate);
    auto* tile = new AppSwitchListTile(QStringLiteral("الافتراضية"), *isDefault, {},
                                       QStringLiteral("تنطبق على كل منتج ليست له نسبة خاصة"));
    tile->setObjectName(QStringLiteral("taxRateDefault"));
    tile->setOnChanged([tile, isDefault](bool on) {
        *isDefault = on;
        tile->setValue(on);
    });
    column->addWidget(tile);
    dialog->setContent(form);
    dialog->addAction(QStringLiteral("إلغاء"), false)->setObjectName(QStringLiteral("taxRateCancel"));
    dialog->addAction(QStringLiteral("حفظ"), true, AlertDialog::ActionKind::Filled)->setObjectName(QStringLiteral("taxRateSave"));
    // The dialog and its fields may be gone by the time the await resumes, so they are held by
    // QPointer and each is checked before it is read.
    QPointer<QLineEdit> nameField(name), percentField(percent);
    QPointer<QComboBox> appliesField(applies);
    auto showing = app_sheet::showAppDialog(screen, dialog);
    const app_sheet::Result answer = co_await std::move(showing);
    // The lock is released as soon as the dialog answers, before the input is checked and the save
    // is sent.
    asking.reset();
    // Cancel, a dismissal (empty answer), a closed screen or any destroyed field ends here with
    // nothing sent.
    if (!screen || !answer || !answer->toBool() || !nameField || !percentField || !appliesField) co_return;
    // What was typed is checked once the dialog has closed.
    const QString typedName = nameField->text().trimmed();
    const std::optional<double> value = formatters::parseTypedNumber(percentField->text().trimmed());
    // The percent must parse and lie in 0..100, both ends included: "15" passes, while "101",
    // "-1", text that does not parse or an empty name shows the snack and saves nothing, and the
    // dialog does not reopen.
    if (typedName.isEmpty() || !value || *value < 0 || *value > 100) {
        common::showAppSnack(screen, QStringLiteral("اسم ونسبة بين ٠ و١٠٠"), true);
        co_return;
    }
    // No id asks for a new rate; the existing rate's id asks to change that one.
    const std::optional<QString> id = rate ? std::optional<QString>(rate->id) : std::nullopt;
    const QString appliesTo = appliesField->currentData().toString();
    (void)co_await AccountingApi::saveTaxRate(id, typedName, *value, appliesTo, *isDefault);
    if (screen) screen->reload();
}

}  // namespace

TaxRatesScreen::TaxRatesScreen(QWidget* parent)
    : kit::Page(QStringLiteral("نسب الضريبة"), Body::Scroll, parent), d(std::make_unique<Impl>()) {
    setObjectName(QStringLiteral("taxRatesScreen"));
    setPageWidth(accounting_style::bodyWidth);
    QPointer<TaxRatesScreen> self(this);
    d->add = new kit::BusyButton(QStringLiteral("نسبة جديدة"), QStringLiteral("newTaxRate"));
    d->add->setIcon(app_icon::icon(QStringLiteral("add"), AppTheme::onPrimary));
    acc_widgets::fitText(d->add);
    d->actions = new kit::SubmitGroup(this);
    // The "new" button passes true for firstRate only while the loaded list is empty.
    d->actions->submit(d->add, [self]() -> QCoro::Task<> {
        if (!self) co_return;
        auto editing = editRate(self, std::nullopt, self->d->rates.empty());
        co_await std::move(editing);
    }, acc_widgets::rereadOnLostAnswer(self));
    addAction(new DesktopCommand(d->add));

    d->view = acc_list::addView(this, &d->content, QStringLiteral("taxRatesError"), [self] {
        if (self) self->reload();
    }, 4);
    reload();
}

TaxRatesScreen::~TaxRatesScreen() = default;

// Fire and forget; callers that must wait for the rows await reloaded instead.
void TaxRatesScreen::reload() { async::spawn(reloaded()); }

QCoro::Task<> TaxRatesScreen::reloaded() {
    QPointer<TaxRatesScreen> self(this);
    d->view->forget();
    auto reading = d->view->run([] { return AccountingApi::taxRates(); },
                                [self](const std::vector<TaxRateRow>& rates) {
                                    if (!self) return false;
                                    self->d->rates = rates;
                                    self->showRows();
                                    return true;
                                });
    co_await std::move(reading);
}

// Builds every row afresh from d->rates on each load. The default rate gets a star and no bin, so
// it cannot be deleted from this list; every other rate gets a bin.
void TaxRatesScreen::showRows() {
    QPointer<TaxRatesScreen> self(this);
    QList<QWidget*> rows;
    for (const TaxRateRow& r : d->rates) {
        auto* tile = new kit::TapCard;
        tile->setObjectName(QStringLiteral("taxRateRow"));
        tile->setBorderless();
        QHBoxLayout* line = acc_list::rowLine(
            tile, r.name + QStringLiteral(" — ") + Fmt::trimNum(r.rate) + QStringLiteral("%"), QStringLiteral("taxRateTitle"),
            QStringLiteral("على ") + tax_rates_screen::appliesLabel(r.appliesTo) +
                (r.isDefault ? QStringLiteral(" · الافتراضية") : QString()),
            QStringLiteral("taxRateSubtitle"), AppTheme::space::md);
        if (r.isDefault) {
            auto* star = kit::icon(QStringLiteral("star:filled"), AppTheme::size::icon, AppTheme::starOn);
            star->setObjectName(QStringLiteral("taxRateStar"));
            line->addWidget(star);
        } else {
            QPushButton* remove = acc_list::binButton(QStringLiteral("taxRateDelete"));
            line->addWidget(remove);
            // Copied by value because d->rates is replaced on the next load while the bin's work
            // may still run.
            const TaxRateRow rate = r;
            d->actions->submit(remove, [self, rate]() -> QCoro::Task<> {
                if (!self) co_return;
                // The delete is sent only if the undo window answers true and the screen still
                // exists; the list is then reloaded.
                auto asking = common::undoWindow(self, QStringLiteral("عم ينحذف «") + rate.name + QStringLiteral("»…"));
                const bool goAhead = co_await std::move(asking);
                if (!goAhead || !self) co_return;
                const QString id = rate.id;
                (void)co_await AccountingApi::deleteTaxRate(id);
                if (self) self->reload();
            });
        }
        const TaxRateRow rate = r;
        // The tap runs editRate through the group with the "new" button as its button, so that
        // button is the one shown locked while an existing rate is being edited; the tile as
        // context drops the connection with the tile.
        connect(tile, &kit::TapCard::tapped, tile, [self, rate] {
            if (!self) return;
            auto work = [self, rate]() -> QCoro::Task<> {
                if (!self) co_return;
                auto editing = editRate(self, rate, false);
                co_await std::move(editing);
            };
            async::spawn(self->d->actions->run(self->d->add, work, acc_widgets::rereadOnLostAnswer(self)));
        });
        rows << tile;
    }
    acc_list::show(d->content,
                   QStringLiteral("تُحسب الضريبة على البيع فقط إذا فعّلتها من إعدادات المتجر. تُحسب بعد خصم الفاتورة، وتُقيَّد "
                                  "في حساب «الضرائب المستحقة» لا في الإيرادات — لأنها أموال للمالية وليست لك."),
                   rows, QStringLiteral("لا توجد نسب ضريبة"), QStringLiteral("receipt"));
}
