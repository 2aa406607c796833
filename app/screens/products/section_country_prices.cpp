/*
 * Shows one price field per country for each rule of the store's country pricing, and keeps the
 * edited map. ProductCountryPrices starts hidden, reads the store settings once in load(), and
 * rebuild() makes one line per rule, becoming visible only when there is at least one rule. Each
 * edit replaces prices_ through country_table::withPrice and passes the new map to onChanged_.
 * setPrices refills the existing fields without firing that callback. CountryPricesSection wraps
 * the control when the country_pricing addon is on and stores the map in the form state.
 */
#include "screens/products/section_country_prices.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "core/api_client.h"
#include "core/async.h"
#include "core/attempt.h"
#include "models/country_table.h"
#include "screens/common/utf8.h"
#include "screens/products/form_section.h"
#include "services/settings_service.h"
#include "kit/controls.h"
#include "ui/theme.h"

namespace {

// A single digit, ASCII or from either Arabic-Indic range; the validator in rebuild() builds its
// pattern from it.
const QString kSectionCountryPricesDigits = QStringLiteral("[0-9\u0660-\u0669\u06F0-\u06F9]");
// The column of the country names.
constexpr int kNameColumn = 92;

}  // namespace

ProductCountryPrices::ProductCountryPrices(const Json& prices, OnChanged onChanged, QWidget* parent)
    : QWidget(parent), prices_(prices.is_object() ? prices : Json::object()), onChanged_(std::move(onChanged)) {
    setObjectName(QStringLiteral("productCountryPrices"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(AppTheme::space::sm);
    v->addWidget(kit::label(u("سعر خاص حسب الدولة"), AppTheme::TextRole::BodyStrong));
    v->addWidget(kit::paragraph(u("اتركها فارغة ليتبع المنتج قاعدة الدولة في الإعدادات. ضع رقمًا فقط إذا أردت سعرًا "
                                  "مختلفًا لهذا المنتج بالذات — تُتجاهل النسبة والتقريب."),
                                AppTheme::TextRole::Meta, AppTheme::Tone::Muted));
    lines_ = new QVBoxLayout;
    lines_->setSpacing(AppTheme::space::sm);
    v->addLayout(lines_);
    // Stays hidden until rebuild() has rules to show.
    hide();
    load();
}

void ProductCountryPrices::setPrices(const Json& prices) {
    prices_ = prices.is_object() ? prices : Json::object();
    // Only fields that are already built are refilled. If the rules have not been read yet,
    // rebuild() fills the fields from prices_ later. The blocker stops textChanged, so loading a
    // product does not report an edit.
    for (auto* edit : findChildren<QLineEdit*>(QStringLiteral("countryPrice"))) {
        const QSignalBlocker block(edit);
        edit->setText(country_table::priceText(prices_, edit->property("country").toString()));
    }
}

// Once per control: any failure leaves it empty, and so hidden.
void ProductCountryPrices::load() {
    QPointer<ProductCountryPrices> self(this);
    // self guards against the widget being destroyed while the settings request is pending.
    async::run([self]() -> QCoro::Task<> {
        std::vector<CountryPricingRule> rules;
        auto fetching = SettingsService::fetch();
        auto attempting = async::attempt(std::move(fetching));
        const auto settings = co_await std::move(attempting);
        // A failed read, a disabled switch and an empty rule list all leave rules empty, and
        // rebuild() then hides the control.
        if (settings) {
            const CountryPricing pricing = CountryPricing::fromJson(json::field(*settings, "country_pricing"));
            if (pricing.enabled) rules = pricing.rules;
        }
        if (!self) co_return;
        // rules_ becomes engaged even when it is empty, so rules() can tell "read but empty" apart
        // from "not read yet".
        self->rules_ = rules;
        self->rebuild();
    });
}

void ProductCountryPrices::rebuild() {
    kit::clearLayout(lines_);
    const std::vector<CountryPricingRule> rules = rules_.value_or(std::vector<CountryPricingRule>{});
    for (const CountryPricingRule& rule : rules) {
        auto* line = new QWidget;
        auto* h = new QHBoxLayout(line);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(AppTheme::space::sm);
        auto* name = kit::label(country_table::nameOf(rule.country), AppTheme::TextRole::Label);
        name->setFixedWidth(kNameColumn);
        h->addWidget(name, 0, Qt::AlignVCenter);
        auto* edit = new QLineEdit;
        edit->setObjectName(QStringLiteral("countryPrice"));
        edit->setProperty("country", rule.country);
        edit->setPlaceholderText(u("حسب القاعدة"));
        edit->setLayoutDirection(Qt::LeftToRight);
        edit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // Accepts digits, optionally followed by one separator (a dot or the Arabic decimal
        // separator) and more digits. "12.5" and "" pass but "1.2.3" does not, so a field can
        // still be cleared.
        edit->setValidator(new QRegularExpressionValidator(
            QRegularExpression(kSectionCountryPricesDigits + QStringLiteral("*([.\u066B]") + kSectionCountryPricesDigits + QStringLiteral("*)?")), edit));
        edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        edit->setText(country_table::priceText(prices_, rule.country));
        h->addWidget(edit, 1);
        // The currency suffix appears only when the rule names a currency and has a positive rate;
        // a missing rate counts as 0.
        if (rule.currency && rule.rate.value_or(0) > 0) {
            auto* suffix = kit::label(*rule.currency, AppTheme::TextRole::Caption, AppTheme::Tone::Muted);
            suffix->setObjectName(QStringLiteral("countryPriceCurrency"));
            h->addWidget(suffix, 0, Qt::AlignVCenter);
        }
        const QString code = rule.country;
        connect(edit, &QLineEdit::textChanged, this, [this, code](const QString& t) {
            prices_ = country_table::withPrice(prices_, code, t);
            if (onChanged_) onChanged_(prices_);
        });
        lines_->addWidget(line);
    }
    setVisible(!rules.empty());
}

namespace {

// The form sends the map it holds in both bodies; this section only keeps it edited.
class CountryPricesSection : public FormSection {
public:
    explicit CountryPricesSection(ProductFormState* state) : FormSection(state) {
        auto* v = new QVBoxLayout(this);
        v->setContentsMargins(0, 0, 0, 0);
        // With the addon off, the section stays hidden and prices_ stays null, which load checks
        // before using it.
        if (!ApiClient::addonOn(QStringLiteral("country_pricing"))) {
            hide();
            return;
        }
        prices_ = new ProductCountryPrices(state->countryPrices, [this](const Json& map) {
            this->state()->countryPrices = map;
            Q_EMIT changed();
        });
        v->addWidget(prices_);
    }
    void load(const Json& product, const Json* extras) override {
        (void)product;
        (void)extras;
        if (prices_) prices_->setPrices(state()->countryPrices);
    }
    QString signature() const override { return QString::fromStdString(state()->countryPrices.dump()); }

private:
    ProductCountryPrices* prices_ = nullptr;
};

const bool sectionCountryPricesRegistered = [] {
    form_sections::registerSection(QString::fromLatin1(form_sections::kCountryPrices),
                                   [](ProductFormState* s) { return new CountryPricesSection(s); });
    return true;
}();

}  // namespace
