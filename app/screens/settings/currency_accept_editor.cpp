/*
 * Edits which currencies a store accepts besides its own, its optional manual dollar rates and the
 * markup on market rates, and shows a preview of the current rates. The editor never changes its
 * own value_: each edit sends a new FxConfig built from value_ through onChanged_, and the owner
 * passes the result back through setInputs, which re-renders. render rebuilds the chips and
 * preview lines each time, but rate rows are made once per code by rateField and then only hidden,
 * moved and shown again, so a field being typed in survives a re-render. add opens a sheet from
 * addSheet and reports the chosen code once the sheet closes.
 */
#include "screens/settings/currency_accept_editor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/async.h"
#include "core/formatters.h"
#include "screens/settings/settings_style.h"
#include "ui/app_sheet.h"
#include "kit/controls.h"
#include "ui/app_icon.h"
#include "widgets/flow_layout.h"
#include "widgets/help_tip.h"

namespace {

using namespace currency_settings;
namespace ac = accepted_currencies;

// A rate that is missing or not a number still gives a line saying the currency has no price now
// and will not be shown to the customer; only an empty sentence from describeRate drops the row,
// which render then skips.
QString previewLine(const QString& storeCurrency, const Json& row) {
    const QString code = formatters::asString(json::field(row, "code"));
    const Json& rate = json::field(row, "rate");
    if (rate.is_null() || !rate.is_number())
        return currencyName(code) + QStringLiteral(": لا يوجد سعر الآن — لن تظهر للزبون");
    const QString sentence = describeRate(currencySymbol(storeCurrency), currencySymbol(code), rate.get<double>());
    if (sentence.isEmpty()) return {};
    QString line = currencyName(code) + QStringLiteral(": ") + sentence;
    // Rows whose source is "merchant" get a marker so the owner's own rate stands apart from the
    // market one.
    if (formatters::asString(json::field(row, "source")) == QLatin1String("merchant")) line += QStringLiteral(" · سعرك");
    return line;
}

// The sheet of currencies that may still be added; closes with the chosen code.
QWidget* addSheet(const QStringList& codes) {
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("addCurrencySheet"));
    auto* outer = new QVBoxLayout(content);
    outer->setContentsMargins(AppTheme::space::gutter, AppTheme::space::md, AppTheme::space::gutter, AppTheme::space::md);
    outer->addWidget(kit::label(QStringLiteral("أضف عملة"), AppTheme::TextRole::Heading));
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* list = new QWidget;
    auto* col = new QVBoxLayout(list);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    // One tappable row per addable code, in the order given; tapping closes the sheet with that
    // code as its result.
    for (const QString& code : codes) {
        auto* row = new kit::TapCard;
        row->setBorderless();
        row->setObjectName(QStringLiteral("addCurrency_") + code);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(AppTheme::space::sm, AppTheme::space::sm, AppTheme::space::sm, AppTheme::space::sm);
        auto* mark = kit::label(currencySymbol(code), AppTheme::TextRole::BodyStrong);
        mark->setFixedWidth(settings_style::markLeading);
        mark->setAlignment(Qt::AlignCenter);
        h->addWidget(mark);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        texts->addWidget(kit::label(currencyName(code), AppTheme::TextRole::Body));
        texts->addWidget(kit::label(currencyIsArab(code) ? QStringLiteral("عربية") : QStringLiteral("عالمية"),
                                    AppTheme::TextRole::Meta, AppTheme::Tone::Muted));
        h->addLayout(texts, 1);
        QObject::connect(row, &kit::TapCard::tapped, row, [row, code] { app_sheet::closeWith(row, code); });
        col->addWidget(row);
    }
    col->addStretch(1);
    scroll->setWidget(list);
    outer->addWidget(scroll, 1);
    return content;
}

}  // namespace

CurrencyAcceptEditor::CurrencyAcceptEditor(const QString& currency, const FxConfig& value, OnChanged onChanged,
                                           std::vector<Json> preview, QWidget* parent)
    : QWidget(parent), currency_(currency), value_(value), onChanged_(std::move(onChanged)),
      preview_(std::move(preview)) {
    setObjectName(QStringLiteral("currencyAcceptEditor"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(settings_style::fieldGap);

    auto* title = kit::label(QString(), AppTheme::TextRole::LabelStrong);
    title->setObjectName(QStringLiteral("acceptedTitle"));
    title_ = title;
    col->addWidget(title);
    chips_ = new QWidget;
    chipFlow_ = new FlowLayout(AppTheme::space::sm, chips_);
    col->addWidget(chips_);

    previewBox_ = new kit::TapCard;
    previewBox_->setObjectName(QStringLiteral("ratePreview"));
    static_cast<kit::TapCard*>(previewBox_)->setFill(settings_style::tileFill);
    previewBox_->setFocusPolicy(Qt::NoFocus);
    previewLines_ = new QVBoxLayout(previewBox_);
    previewLines_->setContentsMargins(AppTheme::space::md, AppTheme::space::md, AppTheme::space::md, AppTheme::space::md);
    col->addWidget(previewBox_);

    col->addWidget(kit::label(QStringLiteral("سعرك أنت (اختياري)"), AppTheme::TextRole::LabelStrong));
    col->addWidget(kit::paragraph(QStringLiteral("فارغ = سعر السوق. إذا كتبت رقمًا، فهو الذي يُحسب به."),
                                  AppTheme::TextRole::Caption, AppTheme::Tone::Muted));
    auto* rateBox = new QWidget;
    rates_ = new QVBoxLayout(rateBox);
    rates_->setContentsMargins(0, 0, 0, 0);
    rates_->setSpacing(settings_style::fieldGap);
    col->addWidget(rateBox);

    col->addWidget(new TipLabel(QStringLiteral("هامش على سعر السوق"),
                                QStringLiteral("يغطّي فرق الصرّاف (عادةً ١–٣٪). لا يُضاف إلى سعرك أنت. الحد الأقصى ١٠٪."),
                                AppTheme::font(AppTheme::TextRole::Label)));
    auto* markRow = new QWidget;
    // Left-to-right here keeps the number before its % sign even when the surrounding layout runs
    // right to left.
    markRow->setLayoutDirection(Qt::LeftToRight);
    auto* mh = new QHBoxLayout(markRow);
    mh->setContentsMargins(0, 0, 0, 0);
    // A markup of zero or less shows as an empty field rather than "0". The field is filled only
    // here: render never rewrites it, so later values from setInputs do not change its text.
    markup_ = new QLineEdit(value_.markup > 0 ? ac::numText(value_.markup) : QString());
    markup_->setObjectName(QStringLiteral("fxMarkup"));
    markup_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    mh->addWidget(markup_, 1);
    mh->addWidget(kit::label(QStringLiteral("%"), AppTheme::TextRole::Body, AppTheme::Tone::Muted));
    // textEdited fires only on user typing, not on setText, so filling fields in code never
    // reports an edit. The report is built on value_ as last given, so the owner must pass it back
    // through setInputs for later edits to include this one.
    connect(markup_, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (onChanged_) onChanged_(value_.withMarkup(ac::markupFrom(text)));
    });
    col->addWidget(markRow);

    auto* notice = kit::paragraph(QStringLiteral("الدفع عند الاستلام والحوالات تقبل أي عملة. شام كاش بالليرة السورية والدولار فقط، وسيرياتيل كاش وMTN كاش بالليرة فقط."),
                                  AppTheme::TextRole::Meta);
    notice->setToneColor(settings_style::notice);
    notice->setObjectName(QStringLiteral("paymentCurrencyNotice"));
    col->addWidget(notice);
    render();
}

// Everything is replaced, then redrawn; existing rate fields keep whatever text they hold.
void CurrencyAcceptEditor::setInputs(const QString& currency, const FxConfig& value, std::vector<Json> preview) {
    currency_ = currency;
    value_ = value;
    preview_ = std::move(preview);
    render();
}

QLineEdit* CurrencyAcceptEditor::rateField(const QString& code) {
    // Rows are cached per code in rateRows_ and rateFields_, so asking again for a code returns
    // the same field along with its text and focus.
    if (auto it = rateFields_.find(code); it != rateFields_.end()) return it->second;
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("rateRow_") + code);
    auto* col = new QVBoxLayout(row);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(AppTheme::space::xs);
    col->addWidget(kit::label(QStringLiteral("سعر الدولار بـ") + currencyName(code), AppTheme::TextRole::Label));
    auto* line = new QWidget;
    line->setLayoutDirection(Qt::LeftToRight);
    auto* h = new QHBoxLayout(line);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(kit::label(QStringLiteral("1 $ = "), AppTheme::TextRole::Body, AppTheme::Tone::Muted));
    const auto stored = value_.manual.find(code);
    // The stored manual rate fills the field only when the row is first made and is above zero;
    // otherwise the placeholder stands for the market rate.
    auto* field = new QLineEdit(stored != value_.manual.end() && stored->second > 0 ? ac::numText(stored->second)
                                                                                      : QString());
    field->setObjectName(QStringLiteral("rate_") + code);
    field->setPlaceholderText(QStringLiteral("سعر السوق"));
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    h->addWidget(field, 1);
    h->addWidget(kit::label(currencySymbol(code), AppTheme::TextRole::Body, AppTheme::Tone::Muted));
    col->addWidget(line);
    connect(field, &QLineEdit::textEdited, this, [this, code](const QString& text) {
        // manualWith turns the typed text for this one code into a new manual map, leaving the
        // other codes' rates as they are in value_.
        if (onChanged_) onChanged_(value_.withManual(ac::manualWith(value_.manual, code, text)));
    });
    rateRows_[code] = row;
    rateFields_[code] = field;
    return field;
}

void CurrencyAcceptEditor::render() {
    static_cast<QLabel*>(title_)->setText(QStringLiteral("العملات التي تقبلها (غير ") + currencyName(currency_) +
                                          QStringLiteral(")"));
    kit::clearLayout(chipFlow_);
    // Chips are rebuilt from scratch on every render; accepted is computed from value_ and the
    // store currency.
    const QStringList accepted = ac::accepted(value_, currency_);
    for (const QString& code : accepted) {
        auto* chip = new QPushButton(currencyName(code) + QLatin1Char(' ') + currencySymbol(code));
        chip->setObjectName(QStringLiteral("acceptedChip_") + code);
        chip->setIcon(app_icon::icon(QStringLiteral("dismiss"), AppTheme::muted, AppTheme::size::iconXs));
        chip->setToolTip(QStringLiteral("إزالة"));
        connect(chip, &QPushButton::clicked, this, [this, code] {
            // The list is recomputed when the chip is clicked rather than captured, so removal
            // works on the value current at that moment.
            QStringList next = ac::accepted(value_, currency_);
            next.removeAll(code);
            if (onChanged_) onChanged_(value_.withCurrencies(next));
        });
        chipFlow_->addWidget(chip);
    }
    // The add button exists only while fewer than kMaxAccepted currencies are accepted; at the
    // limit no way to add is shown.
    if (accepted.size() < ac::kMaxAccepted) {
        auto* plus = new QPushButton(QStringLiteral("أضف عملة"));
        plus->setObjectName(QStringLiteral("addCurrency"));
        plus->setProperty("kind", "tonal");
        plus->setIcon(app_icon::icon(QStringLiteral("add"), AppTheme::primary, AppTheme::size::iconXs));
        connect(plus, &QPushButton::clicked, this, [this] { add(); });
        chipFlow_->addWidget(plus);
    }

    kit::clearLayout(previewLines_);
    for (const Json& row : preview_) {
        const QString line = previewLine(currency_, row);
        if (line.isEmpty()) continue;
        auto* label = kit::paragraph(line, AppTheme::TextRole::Meta);
        label->setObjectName(QStringLiteral("previewLine"));
        previewLines_->addWidget(label);
    }
    // The heading goes in at index 0 only after at least one line survived, so a preview whose
    // rows all give empty lines shows no heading.
    if (previewLines_->count() > 0)
        previewLines_->insertWidget(0, kit::label(QStringLiteral("سعر الصرف الآن (بعد الهامش)"), AppTheme::TextRole::LabelStrong));
    previewBox_->setVisible(!preview_.empty() && previewLines_->count() > 0);

    // Every cached row leaves the layout and is hidden but not deleted, so a row whose code is
    // dropped keeps its typed text if the code comes back.
    for (auto& [code, row] : rateRows_) {
        rates_->removeWidget(row);
        row->hide();
    }
    // Rows are re-added in the order rateCodes gives, creating any that are missing, so the layout
    // order follows the current value each time.
    for (const QString& code : ac::rateCodes(value_, currency_)) {
        rateField(code);
        QWidget* row = rateRows_[code];
        rates_->addWidget(row);
        row->show();
    }
}

void CurrencyAcceptEditor::add() {
    // A QPointer sees the editor's deletion while the sheet is open, so the coroutine stops
    // instead of using a freed editor.
    QPointer<CurrencyAcceptEditor> self(this);
    // The lambda captures nothing and takes self as a parameter: coroutine parameters are copied
    // into the coroutine frame, whereas captures would live in the lambda object, which is gone
    // once add returns.
    auto choose = [](QPointer<CurrencyAcceptEditor> self) -> QCoro::Task<> {
        if (!self) co_return;
        QWidget* sheet = addSheet(ac::addable(self->value_, self->currency_));
        auto showing = app_sheet::showAppSheet<QString>(self, sheet);
        const std::optional<QString> code = co_await std::move(showing);
        // Both checks follow the await: the editor may have been deleted meanwhile, and an empty
        // result means no code was chosen, so nothing is reported.
        if (!self || !code) co_return;
        // The accepted list is read again after the sheet closes, so it reflects any setInputs
        // that happened while the sheet was open.
        QStringList next = ac::accepted(self->value_, self->currency_);
        next << *code;
        if (self->onChanged_) self->onChanged_(self->value_.withCurrencies(next));
    };
    async::spawn(choose(self));
}
