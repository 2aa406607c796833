/*
 * Edits and displays the counter's setting for selling in two currencies. currency_sheet::show
 * builds a CurrencySheet, hands it a shared optional slot, awaits the app sheet and returns
 * whatever the sheet wrote there, so closing without a completed save yields an empty optional.
 * The sheet keeps its edits in its own fields (enabled_, other_ and the rate text) and redraws its
 * captions when the second currency changes. On save it sends those edits through
 * PosService::updateCurrency, fills the slot and closes. PosCurrencyToggle and PosCurrencyStrip
 * are the on-screen controls: two segments that report which currency to show, an optional rate
 * button, and a fixed-height bar holding the rate caption beside a toggle.
 */
#include "screens/pos/currency_sheet.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/formatters.h"
#include "screens/pos/counter_widgets.h"
#include "screens/pos/pos_style.h"
#include "services/pos_service.h"
#include "ui/app_icon.h"
#include "ui/app_sheet.h"
#include "ui/snack.h"
#include "widgets/app_switch.h"

namespace {

// The setting's form. It returns nothing to its caller directly: its only output is out_, which
// save() fills before closing the sheet.
class CurrencySheet : public QWidget {
public:
    // config is the stored setting, used for display and prefill. out is the slot shared with
    // show(), and it stays empty unless save() reaches its end.
    CurrencySheet(PosCurrencyConfig config, std::shared_ptr<std::optional<PosCurrencyConfig>> out)
        : config_(std::move(config)), out_(std::move(out)) {
        setObjectName(QStringLiteral("currencySheet"));
        enabled_ = config_.enabled;
        // Any alt other than TRY is treated as SYP, so the combo always opens on a valid item.
        // Under a non-USD base this value is never sent, because save() only passes an alt when
        // the base is USD.
        other_ = config_.alt == QLatin1String("TRY") ? QStringLiteral("TRY") : QStringLiteral("SYP");
        const bool usdBase = config_.base == QLatin1String("USD");
        QVBoxLayout* col = counter_ui::sheetColumn(this);
        counter_ui::heading(col, QStringLiteral("البيع بعملتين"), {}, QStringLiteral("pos.two-currencies"));
        explanation_ = kit::paragraph({}, kit::TextRole::Body, kit::Tone::Muted);
        col->addWidget(explanation_);
        auto* toggle = new AppSwitchListTile(QStringLiteral("تفعيل البيع بعملتين"), enabled_);
        // The switch only records the choice; nothing is sent until Save. No redraw is needed,
        // because none of the captions depends on enabled_.
        toggle->setOnChanged([this, toggle](bool v) {
            enabled_ = v;
            toggle->setValue(v);
        });
        toggle->setObjectName(QStringLiteral("twoCurrencySwitch"));
        col->addWidget(toggle);
        // A second currency is choosable only under a USD base. With any other base the other
        // currency is USD itself (see redraw), and no combo is built.
        if (usdBase) {
            col->addWidget(kit::label(QStringLiteral("العملة الأخرى"), kit::TextRole::CaptionStrong, kit::Tone::Muted));
            auto* other = new QComboBox;
            other->setObjectName(QStringLiteral("otherCurrency"));
            other->addItem(QStringLiteral("ليرة سورية"), QStringLiteral("SYP"));
            other->addItem(QStringLiteral("ليرة تركية"), QStringLiteral("TRY"));
            // Index 1 is TRY and index 0 is SYP, matching the order of the addItem calls above.
            other->setCurrentIndex(other_ == QLatin1String("TRY") ? 1 : 0);
            connect(other, &QComboBox::currentIndexChanged, this, [this, other] {
                // The item's data (the currency code), not its visible label, is what other_
                // stores and save() sends.
                other_ = other->currentData().toString();
                redraw();
            });
            col->addWidget(other);
        }
        // The caption names the currency the rate is counted in; redraw() keeps it current.
        rate_ = counter_ui::field(QStringLiteral("rate"), QStringLiteral("سعر الدولار"));
        rate_.edit->setAlignment(Qt::AlignCenter);
        // An existing manual rate is prefilled. With none, the field stays empty and shows the
        // placeholder that redraw sets: either the market rate or an example.
        if (config_.manualRate) rate_.edit->setText(Fmt::trimNum(*config_.manualRate));
        col->addWidget(rate_.box);
        rateNote_ = kit::paragraph({}, kit::TextRole::Caption, kit::Tone::Muted);
        col->addWidget(rateNote_);
        col->addWidget(counter_ui::confirmButton(QStringLiteral("حفظ"), QStringLiteral("saveCurrency"), [this] { return save(); }));
        // Runs only once every widget exists, because redraw dereferences explanation_, rate_ and
        // rateNote_.
        redraw();
    }

private:
    // Recomputes every text that depends on the base and the second currency. With base USD and
    // other_ TRY, the customer pays in TRY as well and the rate is counted in TRY. With any other
    // base, the other currency is USD and the rate is counted in config_.local.
    void redraw() {
        const bool usdBase = config_.base == QLatin1String("USD");
        const QString otherCur = usdBase ? other_ : QStringLiteral("USD");
        explanation_->setText(QStringLiteral("يستطيع الزبون الدفع بـ") + Fmt::currencySymbol(otherCur) +
                              QStringLiteral(" أيضًا، وأنت تبدّل الشاشة بين العملتين بضغطة. تبقى الحسابات بـ") +
                              Fmt::currencySymbol(config_.base) + QStringLiteral("."));
        rate_.caption->setText(QStringLiteral("سعر الدولار بـ") + Fmt::currencySymbol(usdBase ? other_ : config_.local));
        // The market note is used only when the source is market and a market rate is known. The
        // placeholder then shows that rate, which an empty field falls back to.
        if (config_.rateSource == QStringLiteral("market") && config_.rate) {
            rateNote_->setText(QStringLiteral("فارغ = سعر السوق (يتحدّث تلقائيًا). اكتب سعرك إذا كنت تصرّف بغيره."));
            rate_.edit->setPlaceholderText(QStringLiteral("سعر السوق: ") + Fmt::trimNum(*config_.rate));
        } else {
            rateNote_->setText(QStringLiteral("كم ليرة بالدولار الواحد"));
            rate_.edit->setPlaceholderText(QStringLiteral("مثلًا 131"));
        }
    }

    // An empty field sends no rate. Non-empty text must parse to a number above zero, so "0", "-5"
    // or text that typedAmount rejects shows an error snack, and the sheet stays open without
    // sending anything.
    QCoro::Task<> save() {
        const QString text = rate_.edit->text().trimmed();
        std::optional<double> rate;
        if (!text.isEmpty()) {
            rate = counter_ui::typedAmount(text);
            // Written as !(x > 0) rather than x <= 0, so NaN is rejected too: it compares false
            // with everything.
            if (!rate || !(*rate > 0)) {
                common::showAppSnack(this, QStringLiteral("اكتب سعر صرف صحيح"), true);
                co_return;
            }
        }
        // The sheet can be closed and deleted while the update is awaited. alive becomes null
        // then, and nothing after the await may touch this.
        QPointer<CurrencySheet> alive(this);
        const std::optional<QString> alt =
            config_.base == QLatin1String("USD") ? std::optional<QString>(other_) : std::nullopt;
        auto saving = PosService::updateCurrency(alt, enabled_, rate);
        const PosCurrencyConfig saved = co_await std::move(saving);
        if (!alive) co_return;
        // An enabled setting with no positive rate (neither manual nor market) is still stored and
        // the sheet still closes, but with a warning. For example, enabling with an empty field
        // while no market rate is known gives rate none, which value_or(0) turns into 0.
        if (saved.enabled && !(saved.rate.value_or(0) > 0))
            common::showAppSnack(this, QStringLiteral("حُفظ — لكن يجب أن تكتب سعر الصرف ليعمل"), true);
        *out_ = saved;
        app_sheet::close(this, QVariant(true));
    }

    PosCurrencyConfig config_;
    std::shared_ptr<std::optional<PosCurrencyConfig>> out_;
    bool enabled_ = false;
    QString other_;
    QLabel* explanation_ = nullptr;
    counter_ui::Field rate_;
    QLabel* rateNote_ = nullptr;
};

}  // namespace

namespace currency_sheet {

// The slot is shared rather than held by the sheet, so show() can still read it after the sheet
// widget is gone. It is empty unless save() completed.
QCoro::Task<std::optional<PosCurrencyConfig>> show(QWidget* context, PosCurrencyConfig config) {
    auto out = std::make_shared<std::optional<PosCurrencyConfig>>();
    auto* sheet = new CurrencySheet(std::move(config), out);
    auto showing = app_sheet::showAppSheet(context, sheet, counter_ui::sheetOptions());
    co_await std::move(showing);
    co_return *out;
}

}  // namespace currency_sheet

// Builds two segments, base first then alt, each reporting through onChanged whether the alt
// currency was picked. The segment matching altShown is styled filled and the other outlined.
// Clicking does not restyle anything here, so showing a new altShown needs a new toggle.
PosCurrencyToggle::PosCurrencyToggle(const PosCurrencyConfig& config, bool altShown,
                                     std::function<void(bool)> onChanged, std::function<void()> onRate, QWidget* parent)
    : QWidget(parent), rateLabel_(config.rateLabel()) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    const std::pair<QString, bool> segments[] = {{config.base, false}, {config.alt, true}};
    for (const auto& [currency, alt] : segments) {
        auto* b = new QPushButton(Fmt::currencySymbol(currency));
        b->setObjectName(alt ? QStringLiteral("showAlt") : QStringLiteral("showBase"));
        b->setFont(AppTheme::font(pos_style::kToggleLabelPx, 800));
        b->setProperty("kind", alt == altShown ? QStringLiteral("filled") : QStringLiteral("outlined"));
        b->setToolTip(rateLabel_);
        // Copied into a plain bool so the lambda captures a value rather than the structured
        // binding.
        const bool choice = alt;
        connect(b, &QPushButton::clicked, this, [onChanged, choice] {
            if (onChanged) onChanged(choice);
        });
        row->addWidget(b);
    }
    // Without onRate there is no rate button, and the toggle is only the two segments.
    if (onRate) {
        auto* rate = new QToolButton;
        rate->setObjectName(QStringLiteral("rateButton"));
        rate->setIcon(app_icon::icon(QStringLiteral("arrow_sync"), AppTheme::primary, AppTheme::size::iconSm));
        rate->setToolTip(QStringLiteral("سعر الصرف — ") + rateLabel_);
        rate->setAutoRaise(true);
        connect(rate, &QToolButton::clicked, this, [onRate] { onRate(); });
        row->addWidget(rate);
    }
}

// The toggle arrives already built, and addWidget below reparents it into this strip.
PosCurrencyStrip::PosCurrencyStrip(const PosCurrencyConfig& config, PosCurrencyToggle* toggle, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("currencyStrip"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(pos_style::kSheetGap, 0, pos_style::kSheetGap, 0);
    row->addWidget(kit::icon(QStringLiteral("money"), AppTheme::size::iconSm, AppTheme::muted));
    auto* rate = kit::label(config.rateLabel(), kit::TextRole::Caption, kit::Tone::Muted);
    rate->setObjectName(QStringLiteral("stripRate"));
    rate->setMinimumWidth(0);
    // An Ignored width lets the rate caption shrink below its text on narrow windows so the toggle
    // keeps its room. Stretch factor 1 gives the caption whatever width remains.
    rate->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(rate, 1);
    row->addWidget(toggle);
    setFixedHeight(pos_style::kStripHeight);
}

// Reports the same height as setFixedHeight, so layouts that ask for the hint agree with the fixed
// size.
QSize PosCurrencyStrip::sizeHint() const { return {QWidget::sizeHint().width(), pos_style::kStripHeight}; }
