/*
 * A modal sheet for editing the store markup and its rounding step, with a live example price and
 * an option to reprice the products that follow the markup. Impl holds the settings as they were
 * when the sheet opened and compares them with what is typed to decide whether saving is possible.
 * Saving runs through the shared submit helper, writes the server's answer into a shared slot and
 * closes the sheet with a true result. show() keeps its own copy of that slot, so it can return
 * the saved settings after the sheet itself is gone.
 */
#include "screens/pricing/pricing_settings_sheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "core/async.h"
#include "core/formatters.h"
#include "models/pricing_rules.h"
#include "screens/common/pricing_common.h"
#include "screens/common/utf8.h"
#include "services/products_service.h"
#include "ui/app_sheet.h"
#include "kit/controls.h"
#include "kit/submit.h"
#include "ui/snack.h"

// The settings as they were when the sheet opened; changed() and the reprice count are always
// measured against these, never against the last save.
struct PricingSettingsSheet::Impl {
    PricingSettings settings;
    QLineEdit* markup = nullptr;
    QComboBox* rounding = nullptr;
    // Mirrors the rounding list's chosen step and is set from the settings before the list is
    // filled, so changed() is false right after opening.
    double roundingValue = 0;
    QCheckBox* reprice = nullptr;
    QWidget* repriceBox = nullptr;
    kit::Label* example = nullptr;
    kit::BusyButton* save = nullptr;
    // Shared with show(), which reads it after the sheet is closed; it stays empty unless a save
    // succeeds.
    std::shared_ptr<std::optional<PricingSettings>> saved = std::make_shared<std::optional<PricingSettings>>();

    // Compares the optional values directly. An unparsed field and no stored markup both count as
    // "none" and match, and the same number matches too; any other pair counts as a change.
    [[nodiscard]] bool changed() const {
        const std::optional<double> typed = pricing_rules::typed(markup->text());
        return typed != settings.markup || roundingValue != settings.rounding;
    }
    // Runs on every edit. The example is shown only while the text parses. The reprice option is
    // shown only when some products follow the markup and something changed. While a save is busy
    // the save button's enabled state is left to the submit helper.
    void refresh() {
        const std::optional<double> typed = pricing_rules::typed(markup->text());
        example->setVisible(typed.has_value());
        if (typed)
            example->setText(u("مثال: منتج اشتريته بـ100 سيُباع بـ") +
                             Fmt::trimNum(pricing_rules::examplePrice(*typed, roundingValue)) + u("."));
        repriceBox->setVisible(settings.autoFollowing > 0 && changed());
        if (!save->isBusy()) save->setEnabled(changed());
    }
};

PricingSettingsSheet::PricingSettingsSheet(PricingSettings settings, QWidget* parent)
    : QWidget(parent), d(std::make_unique<Impl>()) {
    setObjectName(QStringLiteral("pricingSettingsSheet"));
    setMinimumWidth(AppTheme::size::formWidth);
    d->settings = std::move(settings);
    d->roundingValue = d->settings.rounding;

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(AppTheme::space::xl, AppTheme::space::xl, AppTheme::space::xl, AppTheme::space::xl);
    v->setSpacing(AppTheme::space::md);
    v->addWidget(kit::label(u("نسبة الربح"), AppTheme::TextRole::Headline));
    v->addWidget(kit::paragraph(u("نسبة ربحك على سعر الشراء. المنتجات المسعّرة آليًا تأخذ سعرها منها."),
                                AppTheme::TextRole::Meta, AppTheme::Tone::Muted));

    d->markup = pricing_ui::numberField(QStringLiteral("markupField"), u("مثلًا 25"));
    if (d->settings.markup) d->markup->setText(Fmt::trimNum(*d->settings.markup));
    // The offered steps come from the settings, and showRounding selects the current step in the
    // list.
    d->rounding = pricing_ui::roundingList(QStringLiteral("roundingList"), pricing_rules::roundingSteps(d->settings));
    pricing_ui::showRounding(d->rounding, d->roundingValue);
    auto* row = new QHBoxLayout;
    row->setSpacing(AppTheme::space::md);
    row->addWidget(pricing_ui::captioned(u("نسبة الربح %"), d->markup), 1);
    row->addWidget(pricing_ui::captioned(u("التقريب"), d->rounding), 1);
    v->addLayout(row);

    d->example = kit::paragraph(QString(), AppTheme::TextRole::Meta, AppTheme::Tone::Muted);
    d->example->setObjectName(QStringLiteral("markupExample"));
    v->addWidget(d->example);

    d->repriceBox = new QWidget;
    auto* rv = new QVBoxLayout(d->repriceBox);
    rv->setContentsMargins(0, 0, 0, 0);
    rv->setSpacing(AppTheme::space::xxs);
    d->reprice = new QCheckBox(u("حدّث سعر ") + Fmt::number(d->settings.autoFollowing) + u(" منتجًا مسعّرًا آليًا"));
    d->reprice->setObjectName(QStringLiteral("repriceAuto"));
    // Repricing is on by default; save() reads the box only when autoFollowing is above zero, so a
    // hidden box never triggers it.
    d->reprice->setChecked(true);
    rv->addWidget(d->reprice);
    rv->addWidget(kit::paragraph(u("ويمكنك التراجع عنه من «آخر التعديلات»."), AppTheme::TextRole::Caption,
                                 AppTheme::Tone::Muted));
    v->addWidget(d->repriceBox);

    d->save = new kit::BusyButton(u("حفظ"), QStringLiteral("saveMarkup"));
    v->addWidget(d->save);

    // The lambdas use the raw Impl pointer. Each connection has the sheet as its context, and the
    // sheet owns Impl, so the connections end when Impl does.
    Impl* p = d.get();
    connect(d->markup, &QLineEdit::textChanged, this, [p] { p->refresh(); });
    connect(d->rounding, &QComboBox::currentIndexChanged, this, [p] {
        p->roundingValue = pricing_ui::chosenRounding(p->rounding);
        p->refresh();
    });

    QPointer<PricingSettingsSheet> self(this);
    connect(d->save, &QPushButton::clicked, this, [self] { async::spawn(save(self)); });
    // Sets the first state: the example for the stored markup, the reprice box hidden and save
    // disabled, because nothing has changed yet.
    d->refresh();
}

PricingSettingsSheet::~PricingSettingsSheet() = default;

QCoro::Task<> PricingSettingsSheet::save(QPointer<PricingSettingsSheet> self) {
    kit::SubmitWork work = [self]() -> QCoro::Task<> {
        if (!self) co_return;
        Impl* s = self->d.get();
        // 1. A markup that is typed must be a number of 0 or more.
        const QString text = s->markup->text().trimmed();
        const std::optional<double> markup = pricing_rules::typed(text);
        // Empty text passes and is sent as no markup. Text that does not parse, or parses below
        // zero, stops the save with an error snack and nothing is sent.
        if (!text.isEmpty() && (!markup || *markup < 0)) {
            common::showAppSnack(self, u("اكتب نسبة صحيحة"), true);
            co_return;
        }
        // 3. No "enabled" key: this sheet never switches purchase-price pricing.
        const bool reprice = s->settings.autoFollowing > 0 && s->reprice->isChecked();
        const double rounding = s->roundingValue;
        const std::optional<bool> enabled;
        auto call = ProductsService::updatePricingSettings(markup, rounding, enabled, reprice);
        const PricingSettingsUpdate answer = co_await std::move(call);
        // 4.
        if (!self) co_return;
        common::showAppSnack(self, answer.message);
        *self->d->saved = answer.settings;
        app_sheet::close(self, QVariant(true));
    };
    QPointer<QAbstractButton> button = self->d->save;
    auto sending = kit::runSubmit(button, std::move(work));
    (void)co_await std::move(sending);
    // The submit helper gives the button back enabled; only a change may be saved.
    if (self) self->d->refresh();
}

// The sheet has no parent; its lifetime is up to app_sheet. The slot is copied out before showing
// because the sheet may be deleted by the time the result arrives. A dismissal, or any false
// result, gives no settings.
QCoro::Task<std::optional<PricingSettings>> PricingSettingsSheet::show(QWidget* context, PricingSettings settings) {
    auto* sheet = new PricingSettingsSheet(std::move(settings));
    const auto saved = sheet->d->saved;
    auto showing = app_sheet::showAppSheet(context, sheet);
    const app_sheet::Result result = co_await std::move(showing);
    if (!result) co_return std::nullopt;
    co_return *saved;
}
