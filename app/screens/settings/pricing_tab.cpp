// The currency and prices tab: the store currency, what customers see and pay in, country
// pricing, purchase-price pricing and tax.

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "models/currency_settings.h"
#include "screens/common/purchase_pricing_card.h"
#include "screens/settings/currency_accept_editor.h"
#include "screens/settings/settings_parts.h"
#include "screens/settings/settings_style.h"
#include "widgets/filter_chip.h"
#include "kit/controls.h"
#include "widgets/app_switch.h"
#include "screens/settings/country_pricing_editor.h"
#include "widgets/form_group.h"
#include "widgets/help_tip.h"

namespace settings_ui {

using settings_form::Values;

namespace {

// Every switch row starts off; the part's refresh then sets its real value from the state. The
// accent colour is applied here so all switches of the tab look alike.
AppSwitchListTile* switchRow(const QString& name, const QString& title, const QString& subtitle,
                             std::function<void(bool)> onChanged) {
    auto* tile = new AppSwitchListTile(title, false, std::move(onChanged), subtitle);
    tile->setObjectName(name);
    tile->appSwitch()->setActiveColor(settings_style::accent);
    return tile;
}

// Currency group: the store currency drop-down, the two ways of showing other currencies, the
// manual rate and the second-price switch. Every control writes straight into the shared state and
// calls touch. refresh then decides from the new values which controls are visible, so no handler
// sets visibility itself.
class CurrencyPart : public SettingsPart {
public:
    using SettingsPart::SettingsPart;

protected:
    void build(QVBoxLayout* col) override {
        col->addWidget(sectionHeader(QStringLiteral("العملة"),
                                     QStringLiteral("بأي عملة بتكتب أسعارك، وبأي عملات بيشوف ويدفع الزبون.")));
        combo_ = new QComboBox;
        combo_->setObjectName(QStringLiteral("storeCurrency"));
        // activated fires only on a user choice, not when refresh sets the index, so syncing the
        // combo from the state does not re-enter chooseCurrency. A negative index is passed on as
        // an empty code.
        connect(combo_, &QComboBox::activated, this, [this](int index) {
            chooseCurrency(index < 0 ? QString() : combo_->itemData(index).toString());
        });
        col->addWidget(kit::captioned(QStringLiteral("العملة"), combo_));

        // The catalog switch and the converter switch both write fxEnabled. refresh shows at most
        // one of them, since one needs hasCatalog and the other needs it false.
        auto fxSwitch = [this](bool on) {
            s_->v.fxEnabled = on;
            s_->touch();
        };
        catalogSwitch_ = switchRow(QStringLiteral("fxEnabledCatalog"), QStringLiteral("الدفع بعملة الزبون"),
                                   QStringLiteral("يختار الزبون عملته، فيرى الأسعار بها ويدفع بها بسعر صرف اليوم. تبقى تقاريرك بعملة متجرك."),
                                   fxSwitch);
        col->addWidget(catalogSwitch_);
        // The accept editor is made only when the store has a catalog at build time, which is why
        // refresh checks editor_ for null.
        if (s_->v.hasCatalog) {
            // The callback holds a QPointer, so an edit arriving after the state is destroyed is
            // dropped instead of writing to freed memory.
            QPointer<SettingsState> state(s_);
            editor_ = new CurrencyAcceptEditor(s_->v.currency, s_->v.fx, [state](const FxConfig& next) {
                if (!state) return;
                state->v.fx = next;
                state->touch();
            }, s_->v.fxPreview);
            col->addWidget(editor_);
        }
        converterSwitch_ = switchRow(QStringLiteral("fxEnabledConverter"), QStringLiteral("محوّل العملة للزبون"),
                                     QStringLiteral("يختار الزبون أن يرى الأسعار بالدولار أو بالليرة، فيتغيّر الرقم والرمز في المتجر كله. يبقى الدفع بعملة متجرك."),
                                     fxSwitch);
        col->addWidget(converterSwitch_);
        pairs_ = new QWidget;
        auto* ph = new QHBoxLayout(pairs_);
        ph->setContentsMargins(0, 0, 0, 0);
        ph->setSpacing(AppTheme::space::sm);
        pairSyp_ = new FilterChip(QStringLiteral("ليرة سورية ودولار"), QStringLiteral("pairSYP"));
        pairTry_ = new FilterChip(QStringLiteral("ليرة تركية ودولار"), QStringLiteral("pairTRY"));
        connect(pairSyp_, &QAbstractButton::clicked, this, [this] { choosePair(QStringLiteral("SYP")); });
        connect(pairTry_, &QAbstractButton::clicked, this, [this] { choosePair(QStringLiteral("TRY")); });
        ph->addWidget(pairSyp_);
        ph->addWidget(pairTry_);
        ph->addStretch(1);
        col->addWidget(pairs_);
        // A plain text bound to fxManualRate. It is cleared when another pair is chosen or when a
        // currency change alters the local currency.
        auto* rate = textField(QStringLiteral("fxManualRate"), &Values::fxManualRate);
        rate->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        rateBox_ = new QWidget;
        auto* rc = new QVBoxLayout(rateBox_);
        rc->setContentsMargins(0, 0, 0, 0);
        rc->setSpacing(AppTheme::space::xs);
        // rateTip_ holds only the tip label, whose caption depends on the local currency; refresh
        // replaces the label inside rateTipLayout_.
        rateTip_ = new QWidget;
        rateTipLayout_ = new QVBoxLayout(rateTip_);
        rateTipLayout_->setContentsMargins(0, 0, 0, 0);
        rc->addWidget(rateTip_);
        rc->addWidget(rate);
        col->addWidget(rateBox_);

        secondPrice_ = switchRow(QStringLiteral("showSecondPrice"), QStringLiteral("اعرض السعرين سوا"),
                                 QStringLiteral("تحت كل سعر بالمتجر بيبيّن نفس السعر بالعملة التانية — متل «٢٨ $ ≈ ٣٦٤٬٠٠٠ ل.س»."),
                                 [this](bool on) {
                                     s_->v.showSecondPrice = on;
                                     s_->touch();
                                 });
        col->addWidget(secondPrice_);

        QPointer<SettingsState> state(s_);
        // The callback builds the country pricing editor from the state's values at the time it is
        // called and returns no widgets once the state is gone. Each edit replaces the whole
        // countryPricing value.
        auto* fold = new FoldGroup(QStringLiteral("سعر مختلف حسب دولة الزبون (متقدّم)"), [state]() -> QList<QWidget*> {
            if (!state) return {};
            auto* editor = new CountryPricingEditor(state->v.countryPricing, state->v.currency,
                                                    [state](const CountryPricing& next) {
                                                        if (!state) return;
                                                        state->v.countryPricing = next;
                                                        state->touch();
                                                    });
            editor->setObjectName(QStringLiteral("countryPricingEditor"));
            return {editor};
        });
        fold->setObjectName(QStringLiteral("countryPricingTile"));
        fold->header()->setObjectName(QStringLiteral("countryPricingHeader"));
        col->addWidget(fold);
    }

    // Runs after every touch anywhere in the form, so each step writes only what differs or only
    // sets flags.
    void refresh() override {
        const Values& v = s_->v;
        // The drop-down keeps an unknown store currency as its last item.
        const auto items = currency_settings::currencyItemsWith(v.currency);
        // The list is rebuilt only when its size or last value differs from what currencyItemsWith
        // gives. For example, moving from a currency outside the known list to a known one drops
        // the extra last item and forces a rebuild; otherwise the existing items stay.
        if (combo_->count() != static_cast<int>(items.size()) ||
            combo_->itemData(combo_->count() - 1).toString() != items.back().value) {
            combo_->clear();
            for (const auto& item : items) combo_->addItem(item.label, item.value);
        }
        // findData gives -1 for a missing currency, which leaves the combo with no current item.
        const int at = combo_->findData(v.currency);
        if (combo_->currentIndex() != at) combo_->setCurrentIndex(at);

        catalogSwitch_->setVisible(v.hasCatalog);
        catalogSwitch_->setValue(v.fxEnabled);
        if (editor_) {
            editor_->setVisible(v.fxEnabled);
            editor_->setInputs(v.currency, v.fx, v.fxPreview);
        }
        // The converter case is no catalog and a store currency of SYP, TRY or USD. With USD and
        // fxEnabled on, the converter switch, pair chips and rate box all show; with SYP the chips
        // stay hidden.
        const bool converter = !v.hasCatalog && (v.currency == QLatin1String("SYP") || v.currency == QLatin1String("TRY") ||
                                                 v.currency == QLatin1String("USD"));
        converterSwitch_->setVisible(converter);
        converterSwitch_->setValue(v.fxEnabled);
        pairs_->setVisible(converter && v.fxEnabled && v.currency == QLatin1String("USD"));
        pairSyp_->setSelected(v.fxPair == QLatin1String("SYP"));
        pairTry_->setSelected(v.fxPair == QLatin1String("TRY"));
        rateBox_->setVisible(converter && v.fxEnabled);
        // shownLocal_ starts empty, so the first refresh always builds the tip and later ones
        // rebuild it only when the computed local currency changes. TRY picks the first caption;
        // any other value picks the second.
        const QString local = currency_settings::fxLocal(v.currency, v.fxPair);
        if (local != shownLocal_) {
            shownLocal_ = local;
            kit::clearLayout(rateTipLayout_);
            rateTipLayout_->addWidget(new TipLabel(local == QLatin1String("TRY")
                                                       ? QStringLiteral("سعر الدولار بالليرة التركية (اختياري)")
                                                       : QStringLiteral("سعر الدولار بالليرة السورية (اختياري)"),
                                                   QStringLiteral("فارغ = سعر السوق تلقائيًا، ويُعرض معه تاريخه"),
                                                   AppTheme::font(AppTheme::TextRole::Label)));
        }
        // The second-price switch shows whenever foreign currencies are on, in either the catalog
        // case or the converter case.
        secondPrice_->setVisible(v.fxEnabled);
        secondPrice_->setValue(v.showSecondPrice);
    }

private:
    // An empty choice falls back to SYP, and the store currency is removed from the extra accepted
    // list. If the local currency derived from currency and pair differs from before, the rate
    // typed for the old one is cleared.
    void chooseCurrency(const QString& chosen) {
        Values& v = s_->v;
        const QString before = currency_settings::fxLocal(v.currency, v.fxPair);
        v.currency = chosen.isEmpty() ? QStringLiteral("SYP") : chosen;
        // The store currency is never one of the extra accepted ones.
        QStringList rest = v.fx.currencies;
        rest.removeAll(v.currency);
        v.fx = v.fx.withCurrencies(rest);
        if (currency_settings::fxLocal(v.currency, v.fxPair) != before) v.fxManualRate.clear();
        s_->touch();
    }
    // Choosing the pair already selected does nothing. A new pair clears the manual rate, since
    // fxLocal takes the pair into account.
    void choosePair(const QString& pair) {
        if (pair == s_->v.fxPair) return;
        s_->v.fxManualRate.clear();
        s_->v.fxPair = pair;
        s_->touch();
    }

    QComboBox* combo_ = nullptr;
    AppSwitchListTile* catalogSwitch_ = nullptr;
    AppSwitchListTile* converterSwitch_ = nullptr;
    AppSwitchListTile* secondPrice_ = nullptr;
    CurrencyAcceptEditor* editor_ = nullptr;
    QWidget* pairs_ = nullptr;
    FilterChip* pairSyp_ = nullptr;
    FilterChip* pairTry_ = nullptr;
    QWidget* rateBox_ = nullptr;
    QWidget* rateTip_ = nullptr;
    QVBoxLayout* rateTipLayout_ = nullptr;
    // The local currency whose caption sits in rateTipLayout_; empty until the first refresh.
    QString shownLocal_;
};

// This group owns no values of the form. Its card keeps its own, and the state's pricingCard
// pointer lets the save reach the card.
class PurchasePricingPart : public SettingsPart {
public:
    using SettingsPart::SettingsPart;

protected:
    void build(QVBoxLayout* col) override {
        col->addWidget(sectionHeader(QStringLiteral("التسعير"),
                                     QStringLiteral("بتكتب سعر الشراء بنموذج المنتج، وسعر البيع بيتعبّى لحاله حسب نسبة ربحك.")));
        auto* card = new PurchasePricingCard;
        card->setObjectName(QStringLiteral("purchasePricingCard"));
        // The card is registered on the state as soon as it is built; the pointer stays null for a
        // form whose pricing tab was never shown.
        s_->pricingCard = card;
        col->addWidget(card);
    }
};

// Tax group: the switch hides the rate and label fields, and a warning appears under the rate
// while it is blank.
class TaxPart : public SettingsPart {
public:
    using SettingsPart::SettingsPart;

protected:
    void build(QVBoxLayout* col) override {
        col->addWidget(sectionHeader(QStringLiteral("الضريبة"),
                                     QStringLiteral("ضريبة فوق أسعار منتجاتك بالمتجر ونقطة البيع — اختياري.")));
        switch_ = switchRow(QStringLiteral("taxEnabled"), QStringLiteral("أضف ضريبة على المبيعات"), QString(),
                            [this](bool on) {
                                s_->v.taxEnabled = on;
                                s_->touch();
                            });
        col->addWidget(switch_);
        body_ = new QWidget;
        auto* bc = new QVBoxLayout(body_);
        bc->setContentsMargins(0, 0, 0, 0);
        bc->setSpacing(settings_style::fieldGap);
        auto* rate = textField(QStringLiteral("taxRate"), &Values::taxRate);
        // The percentage is typed and shown left to right inside the right-to-left form.
        rate->setLayoutDirection(Qt::LeftToRight);
        rate->setPlaceholderText(QStringLiteral("مثلاً 5"));
        rate->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        bc->addWidget(kit::captioned(QStringLiteral("نسبة الضريبة ٪"), rate));
        // The warning sits inside body_, so it is seen only when tax is on and the rate is empty
        // or only spaces, as with "  ".
        emptyRate_ = kit::label(QStringLiteral("بلا نسبة الضريبة بتطلع ٠٪ — اكتبها."), AppTheme::TextRole::Caption,
                                AppTheme::Tone::Warning);
        emptyRate_->setObjectName(QStringLiteral("taxRateMissing"));
        bc->addWidget(emptyRate_);
        bc->addWidget(kit::captioned(QStringLiteral("اسمها (بيشوفه الزبون)"), textField(QStringLiteral("taxLabel"), &Values::taxLabel)));
        col->addWidget(body_);
    }
    void refresh() override {
        switch_->setValue(s_->v.taxEnabled);
        body_->setVisible(s_->v.taxEnabled);
        emptyRate_->setVisible(s_->v.taxRate.trimmed().isEmpty());
    }

private:
    AppSwitchListTile* switch_ = nullptr;
    QWidget* body_ = nullptr;
    QLabel* emptyRate_ = nullptr;
};

}  // namespace

// The three groups of the pricing tab, in the order they stand, each tagged with the Pricing tab
// id and created without a parent.
std::vector<SettingsPart*> pricingTabParts(SettingsState* s) {
    return {new CurrencyPart(s, settings_form::Pricing), new PurchasePricingPart(s, settings_form::Pricing),
            new TaxPart(s, settings_form::Pricing)};
}

}  // namespace settings_ui
