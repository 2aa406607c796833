/*
 * Shows the store's purchase-price pricing settings for editing and saves only what changed. The
 * card starts hidden and loads the settings asynchronously. Impl::apply stores them as the
 * baseline and copies their values into the edited fields. Switches and text edits change only
 * Impl's edited values and call refresh, which shows or hides the dependent parts. saveIfDirty
 * compares the edited values with the baseline and sends up to two requests, the markup part
 * before the currency part, taking each answer as the new baseline. PurchasePriceField mirrors a
 * product form's cost field and fills the sale price from the settings' markup.
 */
#include "screens/common/purchase_pricing_card.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "core/api_client.h"
#include "core/api_exception.h"
#include "core/async.h"
#include "core/attempt.h"
#include "core/formatters.h"
#include "models/pricing_rules.h"
#include "screens/common/pricing_common.h"
#include "screens/common/utf8.h"
#include "services/products_service.h"
#include "kit/controls.h"
#include "widgets/app_switch.h"
#include "widgets/card_frame.h"
#include "widgets/help_tip.h"

namespace {

// A switch with its label and help tip, the switch at the row's end.
QWidget* switchRow(const QString& label, const QString& help, AppSwitch* sw) {
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(new TipLabel(label, help, AppTheme::font(AppTheme::TextRole::BodyStrong), AppTheme::ink), 1);
    h->addWidget(sw);
    return row;
}

}  // namespace

// ------------------------------------------------------------------ PurchasePricingCard

struct PurchasePricingCard::Impl {
    // The last settings received from the server: empty until a load succeeds, and the baseline
    // save compares against.
    std::optional<PricingSettings> settings;
    bool loadFailed = false;
    // These edited values are what the controls show; they reach the server only through save.
    bool enabled = false;
    bool sellInPounds = false;
    double rounding = 0;

    CardFrame* panel = nullptr;
    AppSwitch* enabledSwitch = nullptr;
    QWidget* markupBody = nullptr;
    QLineEdit* markup = nullptr;
    QComboBox* roundingList = nullptr;
    kit::Label* example = nullptr;
    QWidget* currencyPart = nullptr;
    AppSwitch* poundsSwitch = nullptr;
    QWidget* rateBody = nullptr;
    QLineEdit* rate = nullptr;

    // Recomputes visibility and the example from the edited state; it runs after every change so
    // no part goes stale.
    void refresh() {
        markupBody->setVisible(enabled);
        // The example shows only while the markup text parses, giving the sale price examplePrice
        // computes for a purchase of 100 at the current rounding.
        const std::optional<double> typed = pricing_rules::typed(markup->text());
        example->setVisible(typed.has_value());
        if (typed) {
            const QString symbol = Fmt::currencySymbol(ApiClient::currency);
            example->setText(u("مثال: شراء 100 ") + symbol + u(" ← بيع ") +
                             Fmt::trimNum(pricing_rules::examplePrice(*typed, rounding)) + QLatin1Char(' ') + symbol);
        }
        // The currency part appears only once settings are loaded and their base currency is USD.
        currencyPart->setVisible(settings && settings->baseCurrency == QLatin1String("USD"));
        rateBody->setVisible(sellInPounds);
    }
    void apply(const PricingSettings& s) {
        settings = s;
        enabled = s.enabled;
        // Selling in pounds is inferred from whether a sale currency is stored.
        sellInPounds = s.saleCurrency.has_value();
        markup->setText(s.markup ? Fmt::trimNum(*s.markup) : QString());
        rounding = s.rounding;
        rate->setText(s.saleRate ? Fmt::trimNum(*s.saleRate) : QString());
        {
            // Signals are blocked while the list is cleared and refilled, so currentIndexChanged
            // cannot overwrite rounding with a passing choice before showRounding selects the
            // stored step.
            const QSignalBlocker quiet(roundingList);
            roundingList->clear();
            // The steps come from the loaded settings and replace the empty list the constructor
            // created.
            for (double step : pricing_rules::roundingSteps(s))
                roundingList->addItem(PricingSettings::roundingLabel(step), step);
        }
        pricing_ui::showRounding(roundingList, rounding);
        enabledSwitch->setValue(enabled);
        poundsSwitch->setValue(sellInPounds);
        refresh();
    }

    // 3. Buying in dollars and selling in pounds, for dollar stores.
    QWidget* currencySection() {
        currencyPart = new QWidget;
        auto* cv = new QVBoxLayout(currencyPart);
        cv->setContentsMargins(0, 0, 0, 0);
        cv->setSpacing(AppTheme::space::sm);
        cv->addWidget(kit::divider());
        // The callback only updates the edited flag and redraws; nothing is sent until save.
        poundsSwitch = new AppSwitch(false, [this](bool on) {
            sellInPounds = on;
            poundsSwitch->setValue(on);
            refresh();
        });
        poundsSwitch->setObjectName(QStringLiteral("sellInPoundsSwitch"));
        cv->addWidget(switchRow(u("بشتري بالدولار وببيع بالليرة"),
                                u("الشراء والمخزون والمحاسبة بيضلّوا بالدولار. ملصقات الباركود والمتجر والكاشير بالليرة، "
                                  "محسوبة من سعر الصرف."),
                                poundsSwitch));
        rateBody = new QWidget;
        auto* rv = new QVBoxLayout(rateBody);
        rv->setContentsMargins(0, 0, 0, 0);
        rv->setSpacing(AppTheme::space::xs);
        // rate sits inside rateBody, so turning pounds off hides it but keeps its text, which save
        // still reads.
        rate = pricing_ui::numberField(QStringLiteral("saleRate"), QStringLiteral("140"));
        rv->addWidget(kit::captioned(u("سعر الدولار بالليرة"), rate));
        rv->addWidget(kit::paragraph(u("غيّر السعر هون وكل الأسعار بتتحدّث بنفس نسبة الربح، بلا تعديل منتج منتج."),
                                     AppTheme::TextRole::Meta, AppTheme::Tone::Muted));
        cv->addWidget(rateBody);
        return currencyPart;
    }
};

PurchasePricingCard::PurchasePricingCard(QWidget* parent) : QWidget(parent), d(std::make_unique<Impl>()) {
    setObjectName(QStringLiteral("purchasePricingCard"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    d->panel = new CardFrame;
    d->panel->setRadius(AppTheme::radiusCard);
    outer->addWidget(d->panel);
    auto* v = new QVBoxLayout(d->panel);
    v->setContentsMargins(AppTheme::space::lg, AppTheme::space::md, AppTheme::space::lg, AppTheme::space::md);
    v->setSpacing(AppTheme::space::md);
    // The lambdas capture the raw Impl pointer; connections made with this as context end with the
    // card, and d keeps the Impl alive as long as the card.
    Impl* p = d.get();

    // 1. The switch.
    p->enabledSwitch = new AppSwitch(false, [p](bool on) {
        p->enabled = on;
        p->enabledSwitch->setValue(on);
        p->refresh();
    });
    p->enabledSwitch->setObjectName(QStringLiteral("purchasePricingSwitch"));
    v->addWidget(switchRow(u("التسعير من سعر الشراء"),
                           u("مفعّل: بنموذج أي منتج، أول ما تكتب سعر الشراء بيتعبّى سعر البيع لحاله (سعر الشراء + "
                             "نسبة ربحك). وبتقدر تعدّل سعر البيع بعدها بدون ما يتغيّر سعر الشراء."),
                           p->enabledSwitch));

    // 2. Markup and rounding while switched on.
    p->markupBody = new QWidget;
    auto* mv = new QVBoxLayout(p->markupBody);
    mv->setContentsMargins(0, 0, 0, 0);
    mv->setSpacing(AppTheme::space::sm);
    auto* row = new QHBoxLayout;
    row->setSpacing(AppTheme::space::md);
    p->markup = pricing_ui::numberField(QStringLiteral("cardMarkup"), QStringLiteral("25"));
    // Created empty; apply fills it once the settings arrive.
    p->roundingList = pricing_ui::roundingList(QStringLiteral("cardRounding"), {});
    row->addWidget(kit::captioned(u("نسبة الربح %"), p->markup,
                                         u("ربحك على سعر الشراء، مثلاً 25 = شراء 100 → بيع 125.")),
                   1);
    row->addWidget(kit::captioned(u("التقريب"), p->roundingList,
                                         u("بيقرّب سعر البيع لأقرب رقم حلو، مثلاً لأقرب 500.")),
                   1);
    mv->addLayout(row);
    p->example = kit::paragraph(QString(), AppTheme::TextRole::Meta, AppTheme::Tone::Muted);
    p->example->setObjectName(QStringLiteral("cardExample"));
    mv->addWidget(p->example);
    v->addWidget(p->markupBody);
    connect(p->markup, &QLineEdit::textChanged, this, [p] { p->refresh(); });
    // The choice is copied into rounding at once, so refresh and save read the field rather than
    // the list.
    connect(p->roundingList, &QComboBox::currentIndexChanged, this, [p] {
        p->rounding = pricing_ui::chosenRounding(p->roundingList);
        p->refresh();
    });

    v->addWidget(p->currencySection());

    // Nothing shows while loading or after a failed load.
    setVisible(false);
    // The QPointer lets the load stop quietly if the card is destroyed before the answer comes.
    async::spawn(loadSettings(QPointer<PurchasePricingCard>(this)));
}

// Defined here, where Impl is complete, because std::unique_ptr must see the full type to destroy
// it.
PurchasePricingCard::~PurchasePricingCard() = default;

bool PurchasePricingCard::loaded() const { return d->settings.has_value(); }

QCoro::Task<> PurchasePricingCard::loadSettings(QPointer<PurchasePricingCard> self) {
    auto call = ProductsService::pricingSettings();
    auto reading = async::attempt(std::move(call));
    auto answer = co_await std::move(reading);
    // The card may have been destroyed while the request was pending.
    if (!self) co_return;
    if (!answer) {
        // Hidden for good: without the stored settings a save could only overwrite them.
        self->d->loadFailed = true;
        co_return;
    }
    // apply runs before the card is shown, so it never appears with empty fields.
    self->d->apply(*answer);
    self->setVisible(true);
}

QCoro::Task<> PurchasePricingCard::saveIfDirty() {
    QPointer<PurchasePricingCard> self(this);
    // Delegates to the static save with a QPointer so each step after an await can check whether
    // the card still exists.
    auto saving = save(self);
    co_await std::move(saving);
}

QCoro::Task<> PurchasePricingCard::save(QPointer<PurchasePricingCard> self) {
    // Without loaded settings there is no baseline to compare with, so nothing is sent.
    if (!self || !self->d->settings) co_return;
    // Everything is read now, so the requests below do not depend on the card staying open.
    const PricingSettings s = *self->d->settings;
    const bool enabled = self->d->enabled;
    const QString markupText = self->d->markup->text().trimmed();
    const std::optional<double> markup = pricing_rules::typed(markupText);
    const double rounding = self->d->rounding;
    const bool sellInPounds = self->d->sellInPounds;
    const std::optional<double> rate = pricing_rules::typed(self->d->rate->text());

    // 1. The markup part.
    if (enabled != s.enabled || markup != s.markup || rounding != s.rounding) {
        // A non-empty markup that does not parse or is negative is refused before any request; an
        // empty text passes and sends no markup.
        if (!markupText.isEmpty() && (!markup || *markup < 0))
            throw ApiException(u("نسبة الربح مو صحيحة (العملة والأسعار)."));
        // Only switching on needs a markup; switching off with an empty field still sends the
        // change, with an empty markup.
        if (enabled && markupText.isEmpty())
            throw ApiException(u("اكتب نسبة الربح قبل ما تشغّل «التسعير من سعر الشراء»."));
        const std::optional<bool> enabledKey = enabled;
        const bool reprice = false;
        auto call = ProductsService::updatePricingSettings(markup, rounding, enabledKey, reprice);
        const PricingSettingsUpdate answer = co_await std::move(call);
        // The answer becomes the baseline only while the card exists, while the currency part
        // below still compares against the snapshot s. If that part then throws, this request has
        // already gone through.
        if (self) self->d->settings = answer.settings;
    }

    // 2. The currency part, for dollar stores only.
    if (s.baseCurrency != QLatin1String("USD")) co_return;
    const bool hadSale = s.saleCurrency.has_value();
    // Nothing is sent when the switch is unchanged and it is off, the rate does not parse, or the
    // rate equals the stored one. For example, with pounds on and a stored rate of 140, typing 140
    // stops here while 150 goes on.
    if (sellInPounds == hadSale && (!sellInPounds || !rate || rate == s.saleRate)) co_return;
    // Reached without a usable rate only when switching on, or when a parsed rate of 0 or less
    // differs from the stored one.
    if (sellInPounds && (!rate || *rate <= 0))
        throw ApiException(u("اكتب سعر الدولار بالليرة قبل ما تشغّل «بشتري بالدولار وببيع بالليرة»."));
    std::optional<double> sentRate;
    std::optional<QString> sentCurrency;
    // Switching off sends neither rate nor currency; switching on keeps a stored sale currency and
    // otherwise sends "SYP".
    if (sellInPounds) {
        sentRate = rate;
        sentCurrency = s.saleCurrency.value_or(QStringLiteral("SYP"));
    }
    auto call = ProductsService::updateSaleCurrency(sentRate, sentCurrency);
    const SaleCurrencyUpdate answer = co_await std::move(call);
    if (self) self->d->settings = answer.settings;
}

// ------------------------------------------------------------------ PurchasePriceField

PurchasePriceField::PurchasePriceField(QLineEdit* cost, QLineEdit* salePrice, std::optional<PricingSettings> settings,
                                       const QString& currencySymbol, std::function<void()> onChanged, QWidget* parent)
    : QWidget(parent), cost_(cost), sale_(salePrice), settings_(std::move(settings)), onChanged_(std::move(onChanged)) {
    setObjectName(QStringLiteral("purchasePriceField"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(AppTheme::space::xs);
    // The help text names the markup only when the settings carry one.
    const bool hasMarkup = settings_ && settings_->markup;
    const QString help =
        hasMarkup ? u("كم كلّفك المنتج. منعبّي سعر البيع لحاله (سعر الشراء + ربح ") + Fmt::trimNum(*settings_->markup) +
                        u("٪)، وبتقدر تعدّله بعدها بدون ما يتغيّر سعر الشراء. ما بيبيّن للزبون.")
                  : u("حدّد نسبة ربح المتجر من الإعدادات ← «التسعير من سعر الشراء» ليتعبّى سعر البيع لحاله.");
    input_ = pricing_ui::numberField(QStringLiteral("purchasePrice"), QStringLiteral("0"));
    // The field starts with whatever the form's cost field holds.
    if (cost_) input_->setText(cost_->text());
    QWidget* captioned = kit::captioned(u("سعر الشراء (") + currencySymbol + u(")"), input_, help);
    // The lookup tolerates a caption that is not a TipLabel; the name is set only when one is
    // found.
    if (auto* caption = captioned->findChild<TipLabel*>()) caption->setObjectName(QStringLiteral("purchasePriceCaption"));
    v->addWidget(captioned);
    error_ = kit::errorLine(QStringLiteral("purchasePriceError"));
    v->addWidget(error_);

    // textEdited fires only for user edits, not for setText, so mirroring the form's cost below
    // never rewrites the sale price.
    connect(input_, &QLineEdit::textEdited, this, [this](const QString& t) { edited(t); });
    connect(input_, &QLineEdit::returnPressed, this, [this] {
        if (sale_) sale_->setFocus();
    });
    // The form fills its cost field when it loads a product; the field follows.
    if (cost_)
        connect(cost_, &QLineEdit::textChanged, this, [this](const QString& t) {
            // Comparing first avoids a needless setText, which would move the cursor and drop the
            // selection when the texts already agree.
            if (input_->text() != t) input_->setText(t);
        });
}

std::optional<QString> PurchasePriceField::validate(const QString& text) {
    // An empty text is valid because the cost is optional.
    if (text.trimmed().isEmpty()) return std::nullopt;
    const std::optional<double> c = pricing_rules::typed(text);
    if (!c || *c < 0) return u("قيمة غير صالحة");
    return std::nullopt;
}

std::optional<QString> PurchasePriceField::suggestedText(const std::optional<PricingSettings>& settings,
                                                         const QString& costText) {
    if (!settings) return std::nullopt;
    // priceFrom gets an empty optional for an unparsable cost; an empty result means there is
    // nothing to fill.
    const std::optional<double> price = settings->priceFrom(pricing_rules::typed(costText));
    if (!price) return std::nullopt;
    return Fmt::trimNum(*price);
}

void PurchasePriceField::showError(const std::optional<QString>& message) { kit::setError(error_, message); }

void PurchasePriceField::edited(const QString& text) {
    // The cost field is updated before any early return, so the form keeps the typed cost even
    // when no suggestion follows.
    if (cost_ && cost_->text() != text) cost_->setText(text);
    // 1.-2. Without settings or a suggestion, nothing happens and the form is not told.
    const std::optional<QString> suggested = suggestedText(settings_, text);
    if (!suggested) return;
    // 3. An equal text is left alone; the form is told all the same.
    if (sale_ && sale_->text() != *suggested) sale_->setText(*suggested);
    // 4.
    if (onChanged_) onChanged_();
}
