/*
 * Edits the store's per-country price rules. A switch turns the feature on, and each rule gets a
 * card with its country, a percentage, a rounding step, an optional display currency with its
 * rate, and a preview of a sample price. The editor holds the whole value. A card reports each
 * edit as a full changed rule, and the editor writes it into a copy of the value, renders it and
 * hands it to the host. Rendering keeps the existing cards while the number of rules stays the
 * same, and rebuilds them all when it changes.
 */
#include "screens/settings/country_pricing_editor.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>
#include <optional>

#include "core/formatters.h"
#include "models/country_table.h"
#include "screens/common/utf8.h"
#include "ui/app_icon.h"
#include "kit/controls.h"
#include "ui/theme.h"
#include "widgets/app_switch.h"
#include "widgets/card_frame.h"

namespace {

// One digit: an ASCII digit or a digit from either Arabic-Indic range.
const QString kCountryPricingEditorDigits = QStringLiteral("[0-9\u0660-\u0669\u06F0-\u06F9]");

// Accepts an optional sign (only for signed fields), any digits, and an optional decimal point
// ('.' or the Arabic separator) followed by more digits. Every part may be empty, so "", "-" and
// "1." all pass while the merchant types.
QRegularExpressionValidator* decimalValidator(bool signedInput, QObject* parent) {
    const QString sign = signedInput ? QStringLiteral("[-+\u2212]?") : QString();
    return new QRegularExpressionValidator(
        QRegularExpression(sign + kCountryPricingEditorDigits + QStringLiteral("*([.\u066B]") + kCountryPricingEditorDigits + QStringLiteral("*)?")), parent);
}

// What a field currently says, in the rule's terms.
std::optional<double> readField(const QLineEdit* edit) {
    QString t = edit->text();
    // The typographic minus becomes an ASCII minus before parsing, since the validator lets either
    // one in.
    t.replace(QChar(0x2212), QLatin1Char('-'));
    return country_table::typed(t);
}

// Writes the value into the field only when the field does not already say it, so a
// half-typed "1." or "-" is left alone while the merchant types.
void showNumber(QLineEdit* edit, std::optional<double> value, bool emptyIsZero) {
    std::optional<double> shown = readField(edit);
    // For the percentage an empty field counts as 0. Clearing the field while the rule says 0
    // therefore leaves it empty instead of writing "0" back.
    if (emptyIsZero && !shown) shown = 0.0;
    if (shown == value) return;
    // Signals are blocked so that writing the text does not fire textChanged and send the rule
    // round again.
    const QSignalBlocker block(edit);
    edit->setText(value ? Fmt::trimNum(*value) : QString());
}

QLineEdit* countryPricingEditorNumberField(const QString& objectName, bool signedInput) {
    auto* edit = new QLineEdit;
    edit->setObjectName(objectName);
    // Numbers are typed left to right, even inside a right-to-left form.
    edit->setLayoutDirection(Qt::LeftToRight);
    edit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    edit->setValidator(decimalValidator(signedInput, edit));
    edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    return edit;
}

// A control under its caption, and an optional note under it.
QWidget* countryPricingEditorLabelled(const QString& caption, QWidget* control, const QString& note = {}, QLabel** noteOut = nullptr) {
    auto* box = new QWidget;
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(AppTheme::space::xs);
    v->addWidget(kit::captioned(caption, control));
    // A note label is made when a note text is given (even an empty one), or when the caller wants
    // the label back to fill later, as the rate note does.
    if (!note.isNull() || noteOut) {
        auto* n = kit::label(note, AppTheme::TextRole::Caption, AppTheme::Tone::Muted);
        v->addWidget(n);
        if (noteOut) *noteOut = n;
    }
    return box;
}

// The changed rule: a field given replaces the rule's, a field not given keeps it; for the
// currency, the rate and the step, a given none clears the value.
struct RuleChange {
    std::optional<QString> country;
    std::optional<double> adjustPercent;
    // The nested optionals tell "keep" from "clear". An empty outer optional keeps the rule's
    // value, and an outer one holding none clears it: an emptied rate field gives rate = none, and
    // the rule loses its rate.
    std::optional<std::optional<QString>> currency;
    std::optional<std::optional<double>> rate;
    std::optional<std::optional<double>> roundTo;
};

CountryPricingRule copyRule(const CountryPricingRule& rule, const RuleChange& change) {
    CountryPricingRule out = rule;
    if (change.country) out.country = *change.country;
    if (change.adjustPercent) out.adjustPercent = *change.adjustPercent;
    if (change.currency) out.currency = *change.currency;
    if (change.rate) out.rate = *change.rate;
    if (change.roundTo) out.roundTo = *change.roundTo;
    return out;
}

// The card of one rule. It shows the rule it was last given and reports each edit as the
// changed rule.
class RuleCard : public CardFrame {
public:
    RuleCard(const CountryPricingRule& rule, const QString& storeCurrency, double samplePrice,
             std::function<void(const CountryPricingRule&)> onChanged, std::function<void()> onRemove)
        : rule_(rule),
          storeCurrency_(storeCurrency),
          samplePrice_(samplePrice),
          onChanged_(std::move(onChanged)) {
        setObjectName(QStringLiteral("countryRuleCard"));
        setFill(AppTheme::surface);
        setBorder(AppTheme::lightDivider);
        setRadius(AppTheme::radiusCard + 4);
        auto* v = new QVBoxLayout(this);
        v->setContentsMargins(AppTheme::space::md, AppTheme::space::md, AppTheme::space::md, AppTheme::space::md);
        v->setSpacing(AppTheme::space::sm);

        v->addLayout(countryRow(std::move(onRemove)));
        v->addLayout(numbersRow());
        v->addLayout(currencyRow());
        v->addWidget(missingRateWarning());
        v->addWidget(previewBand());

        // The row builders only make the widgets and set the member pointers; setRule fills them,
        // so it must come after every row.
        setRule(rule);
    }

    // Shows the rule; fields that already say its numbers keep their text and focus.
    void setRule(const CountryPricingRule& rule) {
        rule_ = rule;
        {
            const QSignalBlocker block(country_);
            // A country or currency missing from the list is appended with its code as its text,
            // so the rule's value can always be selected.
            int at = country_->findData(rule.country);
            if (at < 0) {
                country_->addItem(rule.country, rule.country);
                at = country_->count() - 1;
            }
            country_->setCurrentIndex(at);
        }
        {
            const QSignalBlocker block(currency_);
            // No currency maps to an empty code, which is the data of the first item, the store's
            // own currency.
            const QString code = rule.currency.value_or(QString());
            int at = currency_->findData(code);
            if (at < 0) {
                currency_->addItem(code, code);
                at = currency_->count() - 1;
            }
            currency_->setCurrentIndex(at);
        }
        showNumber(percent_, rule.adjustPercent, true);
        showNumber(round_, rule.roundTo, false);
        showNumber(rate_, rule.rate, false);
        // A rate only has meaning with a currency, so the rate field is editable only then.
        rate_->setEnabled(rule.currency.has_value());
        rateNote_->setText(u("كم ") + rule.currency.value_or(u("؟")) + u(" بالـ") + storeCurrency_);
        warning_->setVisible(country_table::missingRate(rule));
        // The warning text is rewritten only when there is a currency to name; its visibility is
        // decided above.
        if (rule.currency) {
            warningText_->setText(u("وضعت عملة دون سعر صرف — لذا سيبقى السعر بـ") + storeCurrency_ +
                                  u(". ضع سعر الصرف ليُعرض بـ") + *rule.currency + u("."));
        }
        result_->setText(Fmt::money(country_table::preview(rule, samplePrice_),
                                    country_table::displayCurrency(rule, storeCurrency_)));
    }

private:
    // 1: the country and the bin.
    QHBoxLayout* countryRow(std::function<void()> onRemove) {
    country_ = new QComboBox;
    country_->setObjectName(QStringLiteral("ruleCountry"));
    for (const country_table::Country& c : country_table::countries()) country_->addItem(c.name, c.code);
    // An empty code, or choosing the rule's own country again, is ignored. Otherwise withCountry
    // builds the rule for the new country.
    connect(country_, &QComboBox::currentIndexChanged, this, [this](int) {
        const QString code = country_->currentData().toString();
        if (code.isEmpty() || code == rule_.country) return;
        emitRule(country_table::withCountry(rule_, code));
    });
    auto* remove = new QToolButton;
    remove->setObjectName(QStringLiteral("removeRule"));
    remove->setToolTip(u("احذف"));
    remove->setAutoRaise(true);
    remove->setIcon(app_icon::icon(QStringLiteral("delete"), AppTheme::danger));
    connect(remove, &QToolButton::clicked, this, [onRemove = std::move(onRemove)] { onRemove(); });
    auto* top = new QHBoxLayout;
    top->addWidget(countryPricingEditorLabelled(u("الدولة"), country_), 1);
    top->addWidget(remove, 0, Qt::AlignBottom);
    return top;
    }

    // 2: the percentage and the rounding step.
    QHBoxLayout* numbersRow() {
    percent_ = countryPricingEditorNumberField(QStringLiteral("rulePercent"), true);
    connect(percent_, &QLineEdit::textChanged, this, [this] {
        RuleChange change;
        // Each keystroke sends the rule. An empty or unreadable percentage is sent as 0, while an
        // empty rounding step below clears the rounding.
        change.adjustPercent = readField(percent_).value_or(0);
        emitRule(copyRule(rule_, change));
    });
    round_ = countryPricingEditorNumberField(QStringLiteral("ruleRound"), false);
    connect(round_, &QLineEdit::textChanged, this, [this] {
        RuleChange change;
        change.roundTo = readField(round_);
        emitRule(copyRule(rule_, change));
    });
    auto* middle = new QHBoxLayout;
    middle->setSpacing(AppTheme::space::sm);
    middle->addWidget(countryPricingEditorLabelled(u("زيادة أو خصم %"), percent_, u("15 = أعلى بـ15٪")), 1);
    middle->addWidget(countryPricingEditorLabelled(u("تقريب لأقرب"), round_, u("فارغ = بلا تقريب")), 1);
    return middle;
    }

    // 3: the display currency and its rate.
    QHBoxLayout* currencyRow() {
    currency_ = new QComboBox;
    currency_->setObjectName(QStringLiteral("ruleCurrency"));
    // The first item carries empty data and stands for the store's own currency.
    currency_->addItem(u("المتجر نفسه (") + storeCurrency_ + u(")"), QString());
    for (const QString& code : country_table::currencies()) currency_->addItem(code, code);
    connect(currency_, &QComboBox::currentIndexChanged, this, [this](int) {
        const QString code = currency_->currentData().toString();
        const std::optional<QString> chosen = code.isEmpty() ? std::nullopt : std::optional<QString>(code);
        // Choosing the current currency again sends nothing.
        if (chosen == rule_.currency) return;
        RuleChange change;
        change.currency = chosen;
        emitRule(copyRule(rule_, change));
    });
    rate_ = countryPricingEditorNumberField(QStringLiteral("ruleRate"), false);
    connect(rate_, &QLineEdit::textChanged, this, [this] {
        RuleChange change;
        // An empty rate field clears the rate.
        change.rate = readField(rate_);
        emitRule(copyRule(rule_, change));
    });
    auto* lower = new QHBoxLayout;
    lower->setSpacing(AppTheme::space::sm);
    lower->addWidget(countryPricingEditorLabelled(u("يرى السعر بعملة"), currency_), 1);
    lower->addWidget(countryPricingEditorLabelled(u("سعر الصرف"), rate_, QString(), &rateNote_), 1);
    rateNote_->setObjectName(QStringLiteral("rateNote"));
    return lower;
    }

    // 4: the missing rate.
    QWidget* missingRateWarning() {
    warning_ = new CardFrame;
    warning_->setObjectName(QStringLiteral("missingRateWarning"));
    warning_->setFill(AppTheme::tileBg(AppTheme::warning));
    warning_->setBorderless();
    warning_->setRadius(AppTheme::radiusCard);
    auto* wl = new QHBoxLayout(warning_);
    wl->setContentsMargins(AppTheme::space::md, AppTheme::space::sm, AppTheme::space::md, AppTheme::space::sm);
    warningText_ = kit::paragraph(QString(), AppTheme::TextRole::Meta, AppTheme::Tone::Warning);
    wl->addWidget(warningText_, 1);
    return warning_;
    }

    // 5: the preview.
    QWidget* previewBand() {
    auto* band = new CardFrame;
    band->setObjectName(QStringLiteral("rulePreview"));
    band->setFill(AppTheme::backdrop);
    band->setBorderless();
    band->setRadius(AppTheme::radiusCard);
    auto* bl = new QHBoxLayout(band);
    bl->setContentsMargins(AppTheme::space::md, AppTheme::space::sm, AppTheme::space::md, AppTheme::space::sm);
    bl->setSpacing(AppTheme::space::sm);
    bl->addWidget(kit::label(Fmt::money(samplePrice_, storeCurrency_), AppTheme::TextRole::Meta, AppTheme::Tone::Muted));
    // Read right to left, the arrow points from the sample to its price.
    bl->addWidget(kit::icon(QStringLiteral("arrow_left"), AppTheme::size::iconXs, AppTheme::muted));
    result_ = kit::label(QString(), AppTheme::TextRole::BodyStrong);
    result_->setObjectName(QStringLiteral("previewResult"));
    bl->addWidget(result_);
    bl->addStretch(1);
    return band;
    }

    void emitRule(const CountryPricingRule& rule) {
        // The callback goes through the editor, which may rebuild the cards, so the card checks
        // that it still exists before touching itself.
        QPointer<RuleCard> self(this);
        onChanged_(rule);
        // The owner normally renders the new rule back into this card; a card that is still
        // here shows it in any case.
        if (self) setRule(rule);
    }

    CountryPricingRule rule_;
    QString storeCurrency_;
    double samplePrice_;
    std::function<void(const CountryPricingRule&)> onChanged_;
    QComboBox* country_;
    QLineEdit* percent_;
    QLineEdit* round_;
    QComboBox* currency_;
    QLineEdit* rate_;
    QLabel* rateNote_ = nullptr;
    CardFrame* warning_;
    kit::Label* warningText_;
    kit::Label* result_;
};

}  // namespace

CountryPricingEditor::CountryPricingEditor(const CountryPricing& value, const QString& storeCurrency,
                                           OnChanged onChanged, double samplePrice, QWidget* parent)
    : QWidget(parent),
      value_(value),
      storeCurrency_(storeCurrency),
      onChanged_(std::move(onChanged)),
      samplePrice_(samplePrice) {
    setObjectName(QStringLiteral("countryPricingEditor"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(AppTheme::space::sm);
    switch_ = new AppSwitchListTile(
        u("سعر مختلف حسب دولة الزبون"), value.enabled,
        [this](bool on) {
            CountryPricing next = value_;
            next.enabled = on;
            report(next);
        },
        u("تضع قاعدة لكل دولة وتنطبق على كل منتجاتك. المنتج الذي يحتاج سعرًا مختلفًا تضع له سعرًا خاصًا من صفحته."));
    switch_->setObjectName(QStringLiteral("countryPricingSwitch"));
    v->addWidget(switch_);

    body_ = new QWidget;
    auto* b = new QVBoxLayout(body_);
    b->setContentsMargins(0, 0, 0, 0);
    b->setSpacing(AppTheme::space::sm);
    empty_ = kit::label(u("لا توجد أي دولة بعد. أضف واحدة أدناه."), AppTheme::TextRole::Label, AppTheme::Tone::Muted);
    empty_->setObjectName(QStringLiteral("noCountries"));
    empty_->setAlignment(Qt::AlignCenter);
    b->addWidget(empty_);
    cards_ = new QVBoxLayout;
    cards_->setSpacing(AppTheme::space::sm);
    b->addLayout(cards_);
    // Icon and text centred together: a styled full-width button with an icon puts them
    // apart in a right-to-left layout.
    add_ = new QPushButton;
    add_->setObjectName(QStringLiteral("addCountry"));
    add_->setAccessibleName(u("أضف دولة"));
    add_->setCursor(Qt::PointingHandCursor);
    add_->setMinimumHeight(AppTheme::size::buttonHeight);
    auto* addInside = new QHBoxLayout(add_);
    addInside->setContentsMargins(AppTheme::space::md, 0, AppTheme::space::md, 0);
    addInside->setSpacing(AppTheme::space::xs);
    addInside->addStretch(1);
    auto* addIcon = kit::icon(QStringLiteral("add"), AppTheme::size::iconSm, AppTheme::primary);
    auto* addText = kit::label(u("أضف دولة"), AppTheme::TextRole::BodyMedium, AppTheme::Tone::Primary);
    for (QWidget* w : {static_cast<QWidget*>(addIcon), static_cast<QWidget*>(addText)}) {
        // Clicks pass through the icon and the text to the button beneath them.
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
        addInside->addWidget(w);
    }
    addInside->addStretch(1);
    connect(add_, &QPushButton::clicked, this, [this] {
        // When the value it returns has as many rules as before, no rule was added, and nothing is
        // reported.
        const CountryPricing next = country_table::withNextCountry(value_);
        if (next.rules.size() == value_.rules.size()) return;
        report(next);
    });
    b->addWidget(add_);
    v->addWidget(body_);
    render();
}

CountryPricingEditor::~CountryPricingEditor() = default;

// Gives callers outside the editor the same preview that the cards show.
double CountryPricingEditor::preview(const CountryPricingRule& rule, double samplePrice) {
    return country_table::preview(rule, samplePrice);
}

// Takes a value from the host and renders it without calling onChanged back.
void CountryPricingEditor::setValue(const CountryPricing& value) {
    value_ = value;
    render();
}

// Cards are kept while the number of rules stays, so typing in one keeps its focus.
void CountryPricingEditor::render() {
    switch_->setValue(value_.enabled);
    body_->setVisible(value_.enabled);
    empty_->setVisible(value_.rules.empty());
    // With the same count, each card gets its rule in place, and showNumber keeps the text and
    // focus of the field being typed in.
    if (shownCards_.size() == value_.rules.size()) {
        for (size_t i = 0; i < shownCards_.size(); ++i) static_cast<RuleCard*>(shownCards_[i])->setRule(value_.rules[i]);
        return;
    }
    // The cards are hidden at once and deleted later, because the card whose remove or edit
    // started this may still be running its handler.
    for (QWidget* card : shownCards_) {
        card->hide();
        card->deleteLater();
    }
    shownCards_.clear();
    // Each card captures its index, which stays right because any change in the count rebuilds
    // every card. Removing rule 1 of 3, for example, leaves two cards made anew with indices 0 and
    // 1.
    for (size_t i = 0; i < value_.rules.size(); ++i) {
        auto* card = new RuleCard(
            value_.rules[i], storeCurrency_, samplePrice_, [this, i](const CountryPricingRule& r) { set(i, r); },
            [this, i] { removeAt(i); });
        cards_->addWidget(card);
        shownCards_.push_back(card);
    }
}

// Renders before the host is told, so the host's callback runs while the editor already shows the
// new value.
void CountryPricingEditor::report(const CountryPricing& next) {
    value_ = next;
    render();
    if (onChanged_) onChanged_(next);
}

void CountryPricingEditor::set(size_t index, const CountryPricingRule& rule) {
    // An index past the end of the rules is ignored.
    if (index >= value_.rules.size()) return;
    CountryPricing next = value_;
    next.rules[index] = rule;
    report(next);
}

void CountryPricingEditor::removeAt(size_t index) {
    if (index >= value_.rules.size()) return;
    CountryPricing next = value_;
    next.rules.erase(next.rules.begin() + static_cast<std::ptrdiff_t>(index));
    report(next);
}
