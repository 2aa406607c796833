/*
 * Edits a product's wholesale price tiers, each a quantity and a per-piece price kept as typed
 * text. PriceTiersController owns the rows, caps them at price_tiers::kMaxRows and emits changed
 * on every edit. It bumps a generation counter only when rows are added, removed or loaded.
 * PriceTiersCard compares that counter with the one it last drew. It recreates the row widgets
 * only when the counter differs; otherwise it just updates the savings badges and the error line,
 * so the field being typed in keeps its focus. PriceTiersSection ties the controller to the form
 * state and finds the form's sale price field, which drives the badges and the validation. It also
 * decides what the form sends, depending on the wholesale add-on and the bundle flag.
 */
#include "screens/products/section_price_tiers.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/api_client.h"
#include "core/formatters.h"
#include "screens/common/utf8.h"
#include "screens/products/form_section.h"
#include "screens/products/product_form.h"
#include "ui/app_icon.h"
#include "kit/controls.h"
#include "ui/theme.h"
#include "widgets/card_frame.h"

namespace {

// Latin, Arabic-Indic and Persian digits; prices also take one decimal point.
const QString kSectionPriceTiersDigits = QStringLiteral("[0-9\u0660-\u0669\u06F0-\u06F9]");

}  // namespace

// ---------------------------------------------------------------- PriceTiersController

PriceTiersController::PriceTiersController(QObject* parent) : QObject(parent) {}

void PriceTiersController::add() {
    // At the cap this does nothing; the card also hides its add button there.
    if (size() >= price_tiers::kMaxRows) return;
    rows_.push_back({});
    // A new generation tells the card to recreate its row widgets.
    ++generation_;
    Q_EMIT changed();
}

void PriceTiersController::removeAt(int index) {
    // Indices out of range are ignored without a signal.
    if (index < 0 || index >= size()) return;
    rows_.erase(rows_.begin() + index);
    ++generation_;
    Q_EMIT changed();
}

void PriceTiersController::load(const Json& list) {
    // Replaces every row with what price_tiers::rowsFrom reads from the list, so old rows never
    // survive a load.
    rows_ = price_tiers::rowsFrom(list);
    ++generation_;
    Q_EMIT changed();
}

void PriceTiersController::setQty(int index, const QString& text) {
    // Unchanged text returns without a signal. Edits leave the generation alone, so the card only
    // refreshes.
    if (index < 0 || index >= size() || rows_[index].qty == text) return;
    rows_[index].qty = text;
    Q_EMIT changed();
}

void PriceTiersController::setPrice(int index, const QString& text) {
    if (index < 0 || index >= size() || rows_[index].price == text) return;
    rows_[index].price = text;
    Q_EMIT changed();
}

// ---------------------------------------------------------------- PriceTiersCard

PriceTiersCard::PriceTiersCard(PriceTiersController* controller, double basePrice, QWidget* parent)
    : QWidget(parent), controller_(controller), basePrice_(basePrice) {
    setObjectName(QStringLiteral("priceTiersCard"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* frame = new CardFrame;
    frame->setFill(AppTheme::surface);
    frame->setBorder(AppTheme::lightDivider);
    frame->setRadius(AppTheme::radiusCard + 4);
    outer->addWidget(frame);
    auto* v = new QVBoxLayout(frame);
    v->setContentsMargins(AppTheme::space::gutter, AppTheme::space::gutter, AppTheme::space::gutter,
                          AppTheme::space::md);
    v->setSpacing(AppTheme::space::sm);
    v->addWidget(kit::label(u("أسعار الجملة"), AppTheme::TextRole::BodyStrong));
    v->addWidget(kit::paragraph(u("اجعل سعر القطعة ينخفض كلما اشترى الزبون أكثر. تُحسب الكمية على كل الألوان "
                                  "والمقاسات معًا، ويرى الزبون جدول «اشترِ أكثر ووفّر»."),
                                AppTheme::TextRole::Meta, AppTheme::Tone::Muted));
    rows_ = new QVBoxLayout;
    rows_->setSpacing(AppTheme::space::sm);
    v->addLayout(rows_);
    add_ = new QPushButton;
    add_->setObjectName(QStringLiteral("addTier"));
    add_->setProperty("kind", QStringLiteral("text"));
    add_->setFlat(true);
    add_->setCursor(Qt::PointingHandCursor);
    add_->setIcon(app_icon::icon(QStringLiteral("add"), AppTheme::primary));
    // The button talks straight to the controller; the card redraws through the changed signal,
    // like any other change.
    connect(add_, &QPushButton::clicked, controller_, &PriceTiersController::add);
    auto* addRow = new QHBoxLayout;
    addRow->addWidget(add_);
    addRow->addStretch(1);
    v->addLayout(addRow);
    error_ = kit::label(QString(), AppTheme::TextRole::Error, AppTheme::Tone::Danger);
    error_->setObjectName(QStringLiteral("tiersError"));
    error_->setWordWrap(true);
    v->addWidget(error_);
    connect(controller_, &PriceTiersController::changed, this, [this] {
        // A changed generation means rows came or went and the widgets no longer match; plain text
        // edits take the lighter refresh.
        if (controller_->generation() != shownGeneration_) rebuild();
        else refresh();
    });
    // The first build also records the current generation, so the first edit leads only to a
    // refresh.
    rebuild();
}

void PriceTiersCard::setBasePrice(double basePrice) {
    if (basePrice == basePrice_) return;
    basePrice_ = basePrice;
    refresh();
}

// Rows are rebuilt only when they come or go, so typing keeps the focus in its field.
void PriceTiersCard::rebuild() {
    // The generation is recorded before building, so the refresh at the end and later edits
    // compare against the rows now shown.
    shownGeneration_ = controller_->generation();
    kit::clearLayout(rows_);
    const QString currency = ApiClient::currency;
    for (int i = 0; i < controller_->size(); ++i) {
        const price_tiers::Row& row = controller_->rows()[static_cast<size_t>(i)];
        auto* line = new QWidget;
        line->setObjectName(QStringLiteral("tierRow"));
        auto* h = new QHBoxLayout(line);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(AppTheme::space::sm);

        auto qty = product_form::field(QStringLiteral("tierQty"), u("من كم قطعة"), {}, QStringLiteral("6"), true);
        // Any run of digits, including none; no decimal point is accepted.
        qty.edit->setValidator(new QRegularExpressionValidator(QRegularExpression(kSectionPriceTiersDigits + QStringLiteral("*")), qty.edit));
        qty.edit->setInputMethodHints(Qt::ImhDigitsOnly);
        // The text is set before textChanged is connected, so filling the field sends nothing back
        // to the controller.
        qty.edit->setText(row.qty);
        // The captured index stays right because any removal bumps the generation and rebuilds
        // every row with fresh indices.
        connect(qty.edit, &QLineEdit::textChanged, controller_, [c = controller_, i](const QString& t) { c->setQty(i, t); });

        auto price = product_form::field(QStringLiteral("tierPrice"), u("سعر القطعة (") + Fmt::currencySymbol(currency) + u(")"), {}, {}, true);
        // Digits with at most one decimal point, either '.' or U+066B, then more digits. "12.5"
        // passes and "1.2.3" is refused.
        price.edit->setValidator(new QRegularExpressionValidator(
            QRegularExpression(kSectionPriceTiersDigits + QStringLiteral("*([.\u066B]") + kSectionPriceTiersDigits + QStringLiteral("*)?")), price.edit));
        price.edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        price.edit->setText(row.price);
        // The badge sits inside the field after the typed figure.
        auto* inner = new QHBoxLayout(price.edit);
        inner->setContentsMargins(0, 0, AppTheme::space::sm, 0);
        inner->addStretch(1);
        auto* badge = kit::label(QString(), AppTheme::TextRole::CaptionStrong, AppTheme::Tone::Success);
        badge->setObjectName(QStringLiteral("tierBadge"));
        inner->addWidget(badge);
        connect(price.edit, &QLineEdit::textChanged, controller_,
                [c = controller_, i](const QString& t) { c->setPrice(i, t); });

        auto* remove = new QToolButton;
        remove->setObjectName(QStringLiteral("removeTier"));
        remove->setToolTip(u("حذف الشريحة"));
        remove->setAutoRaise(true);
        remove->setIcon(app_icon::icon(QStringLiteral("delete"), AppTheme::danger));
        connect(remove, &QToolButton::clicked, controller_, [c = controller_, i] { c->removeAt(i); });

        h->addWidget(qty.box, 2);
        h->addWidget(price.box, 3);
        h->addWidget(remove, 0, Qt::AlignVCenter);
        rows_->addWidget(line);
    }
    // At kMaxRows the add button hides; with no rows it reads as the first tier's prompt instead
    // of another tier.
    add_->setVisible(controller_->size() < price_tiers::kMaxRows);
    add_->setText(controller_->size() == 0 ? u("أضف سعر جملة") : u("شريحة أخرى"));
    refresh();
}

void PriceTiersCard::refresh() {
    // Layout items and controller rows are walked together up to the shorter count. A row missing
    // its badge or price field by object name is skipped.
    for (int i = 0; i < rows_->count() && i < controller_->size(); ++i) {
        QWidget* line = rows_->itemAt(i)->widget();
        auto* badge = line ? line->findChild<kit::Label*>(QStringLiteral("tierBadge")) : nullptr;
        auto* edit = line ? line->findChild<QLineEdit*>(QStringLiteral("tierPrice")) : nullptr;
        if (!badge || !edit) continue;
        const std::optional<QString> text = price_tiers::badge(controller_->rows()[static_cast<size_t>(i)].price, basePrice_);
        badge->setText(text.value_or(QString()));
        badge->setVisible(text.has_value());
        // The trailing margin reserves the badge width plus a small gap so typed figures do not
        // run under it; with no badge the margin goes back to 0.
        edit->setTextMargins(0, 0, text ? badge->sizeHint().width() + AppTheme::space::sm : 0, 0);
    }
    // The error depends on the base price, so setBasePrice also ends here.
    const std::optional<QString> message = controller_->error(basePrice_);
    error_->setText(message.value_or(QString()));
    error_->setVisible(message.has_value());
}

// ---------------------------------------------------------------- the form section

namespace {

// The tiers go only with the add-on on and never for a bundle; while off the forms send
// what the product already has.
class PriceTiersSection : public FormSection {
public:
    explicit PriceTiersSection(ProductFormState* state) : FormSection(state) {
        controller_ = new PriceTiersController(this);
        auto* v = new QVBoxLayout(this);
        v->setContentsMargins(0, 0, 0, 0);
        // The card starts with base price 0 until the section is shown and can read the sale
        // price.
        card_ = new PriceTiersCard(controller_, 0);
        v->addWidget(card_);
        connect(controller_, &PriceTiersController::changed, this, &FormSection::changed);
        // The add-on is checked once at construction; an off add-on keeps the section hidden for
        // its whole life.
        addonOn_ = ApiClient::addonOn(QStringLiteral("wholesale"));
        if (!addonOn_) hide();
        card_->setVisible(!state->isBundle);
    }
    void load(const Json& product, const Json* extras) override {
        (void)product;
        (void)extras;
        // Tiers come from the form state rather than the product JSON.
        controller_->load(state()->priceTiers);
        card_->setVisible(!state()->isBundle);
    }
    std::optional<QString> validate() const override {
        // Hidden tiers are never sent, so they never block saving.
        if (!addonOn_ || state()->isBundle) return std::nullopt;
        return controller_->error(basePrice());
    }
    Json payload() const override {
        // Add-on off sends nothing. A bundle being edited sends an empty list, a new bundle
        // nothing. A new product without rows sends nothing; otherwise every row is sent.
        if (!addonOn_) return Json::object();
        if (state()->isBundle) return state()->editing ? Json{{"price_tiers", Json::array()}} : Json::object();
        if (!state()->editing && controller_->size() == 0) return Json::object();
        return Json{{"price_tiers", controller_->payload()}};
    }
    bool fromExtras() const override { return true; }
    // A bundle is priced by its contents: the tiers go while the bundle switch is on.
    void formDataChanged() override { card_->setVisible(!state()->isBundle); }

protected:
    void showEvent(QShowEvent* event) override {
        // Bundle visibility is applied again on every show. The sale price field is looked up only
        // until one is found and kept.
        FormSection::showEvent(event);
        card_->setVisible(!state()->isBundle);
        if (priceField_) return;
        priceField_ = salePriceField();
        // With no sale price field the badges and errors keep the base price last given to the
        // card.
        if (!priceField_) return;
        connect(priceField_, &QLineEdit::textChanged, card_, [this] { card_->setBasePrice(basePrice()); });
        card_->setBasePrice(basePrice());
    }

private:
    QLineEdit* salePriceField() const {
        // Walks up the ancestors and takes the first whose descendants include a line edit named
        // salePrice.
        for (const QWidget* w = this; w; w = w->parentWidget())
            if (auto* edit = w->findChild<QLineEdit*>(QStringLiteral("salePrice"))) return edit;
        return nullptr;
    }
    // The form's sale price, 0 when it does not read.
    double basePrice() const {
        // Before the field is cached, each call searches again.
        const QLineEdit* edit = priceField_ ? priceField_.data() : salePriceField();
        // Text that product_form::number cannot read counts as 0, e.g. an empty sale price.
        return edit ? product_form::number(edit->text()).value_or(0) : 0;
    }

    PriceTiersController* controller_;
    PriceTiersCard* card_;
    QPointer<QLineEdit> priceField_;
    bool addonOn_ = true;
};

// Registers the section's factory during static initialization; the bool exists only to force the
// call.
const bool sectionPriceTiersRegistered = [] {
    form_sections::registerSection(QString::fromLatin1(form_sections::kPriceTiers),
                                   [](ProductFormState* s) { return new PriceTiersSection(s); });
    return true;
}();

}  // namespace
