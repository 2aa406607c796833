/*
 * Turns a saved product template into add-form values, and lets the merchant pick or delete
 * templates in a sheet. pick lists the templates through ProductTemplatesService, shows a
 * TemplatesSheet over the caller and waits for it to close. The sheet writes the tapped template
 * into an optional it shares with pick, which pick returns afterwards. apply copies a template's
 * JSON data into a TemplateFill. Some fields are overwritten outright; others change only when the
 * data holds a usable value.
 */
#include "screens/products/product_templates.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

#include "core/async.h"
#include "core/attempt.h"
#include "core/formatters.h"
#include "screens/products/section_checkout_fields.h"
#include "ui/app_icon.h"
#include "ui/app_sheet.h"
#include "kit/controls.h"
#include "kit/submit.h"
#include "ui/snack.h"
#include "ui/theme.h"
#include "widgets/elided_label.h"

namespace product_templates {

// Null gives an empty string. A number is formatted directly; anything else, such as a numeric
// string, is first read through formatters::asDouble and then formatted by Fmt::trimNum.
QString fieldText(const Json& value) {
    if (value.is_null()) return {};
    return Fmt::trimNum(value.is_number() ? value.get<double>() : formatters::asDouble(value));
}

// Works in place on fill. Prices, description, tables, tags, groups, combos, checkout fields and
// variantsOn are always replaced, and an absent price becomes "". categoryId and trackInventory
// change only under the conditions below. name changes only when the form's name is blank or
// whitespace, so "  " gives way to name_hint. variantsOn follows the combinations alone, so option
// groups without usable variants leave it false.
void apply(const Json& data, const std::vector<ProductCategory>& known, TemplateFill& fill) {
    // 1. Prices: an absent key empties its field.
    fill.salePrice = fieldText(json::field(data, "base_price"));
    fill.cost = fieldText(json::field(data, "cost_price"));
    fill.compareAt = fieldText(json::field(data, "compare_at_price"));

    // 2. Description and its tables.
    const Json& description = json::field(data, "description");
    auto [editing, tables] = description_table::splitForEditing(
        description.is_null() ? QString() : formatters::asString(description));
    fill.description = editing;
    fill.tables = std::move(tables);

    // 3. Category, only one the form has loaded.
    const Json& category = json::field(data, "category_id");
    if (!category.is_null()) {
        const QString id = formatters::asString(category);
        // An id not among known leaves fill.categoryId holding whatever it held before. The loop
        // has no break, so a repeated id just assigns the same value again.
        for (const ProductCategory& c : known)
            if (c.id == id) fill.categoryId = id;
    }

    // 4. Stock tracking, only from a true/false value.
    const Json& track = json::field(data, "track_inventory");
    // A string "true" or a number is ignored here, keeping the form's current setting.
    if (track.is_boolean()) fill.trackInventory = track.get<bool>();

    // 5. Tags.
    fill.tags.clear();
    const Json& tags = json::field(data, "tags");
    // Anything but an array leaves tags empty, because the list was cleared just above.
    if (tags.is_array())
        for (const Json& t : tags) fill.tags << formatters::asString(t);

    // 7. Option groups.
    fill.groups.clear();
    const Json& options = json::field(data, "options");
    if (options.is_array()) {
        for (const Json& o : options) {
            // Non-object entries are skipped. A group without a values array is still added, with
            // an empty value list.
            if (!o.is_object()) continue;
            OptionGroup group;
            group.name = formatters::asString(json::field(o, "name"));
            const Json& values = json::field(o, "values");
            if (values.is_array())
                for (const Json& v : values) group.values << formatters::asString(v);
            fill.groups.push_back(std::move(group));
        }
    }

    // 8. Combinations.
    fill.combos.clear();
    const Json& variants = json::field(data, "variants");
    if (variants.is_array()) {
        for (const Json& v : variants) {
            if (!v.is_object()) continue;
            const Json& opts = json::field(v, "options");
            // A variant needs an object under "options". Entries without one are dropped entirely,
            // not added with empty options.
            if (!opts.is_object()) continue;
            VariantCombo combo;
            combo.name = formatters::asString(json::field(v, "name"));
            // Each key/value pair of the options object becomes one (group, value) pair of the
            // combination, in the object's iteration order.
            for (auto it = opts.begin(); it != opts.end(); ++it)
                combo.options.emplace_back(QString::fromStdString(it.key()), formatters::asString(it.value()));
            combo.price = fieldText(json::field(v, "price"));
            // Every filled combination starts active, whatever the template stored.
            combo.active = true;
            fill.combos.push_back(std::move(combo));
        }
    }

    // 9. Checkout questions.
    fill.checkoutFields = Json::array();
    const Json& checkout = json::field(data, "checkout_fields");
    // Each stored object goes through CheckoutFieldRow::fromMap and back through toMap, so the
    // fill holds the row's own map form rather than the raw template JSON. Non-objects are
    // skipped.
    if (checkout.is_array())
        for (const Json& c : checkout)
            if (c.is_object()) fill.checkoutFields.push_back(CheckoutFieldRow::fromMap(c).toMap());

    // 10. The variants switch follows the combinations.
    fill.variantsOn = !fill.combos.empty();

    // 11. A name already typed stays.
    if (fill.name.trimmed().isEmpty()) fill.name = formatters::asString(json::field(data, "name_hint"));
}

namespace {

using AppTheme::TextRole;
using AppTheme::Tone;

// The template list: choosing a row closes the sheet with it; the bin deletes at once.
class TemplatesSheet : public QWidget {
public:
    // chosen is shared with pick, so the tapped template outlives this widget once the sheet
    // closes.
    TemplatesSheet(std::vector<ProductTemplate> list, std::shared_ptr<std::optional<ProductTemplate>> chosen)
        : list_(std::move(list)), chosen_(std::move(chosen)) {
        setObjectName(QStringLiteral("templatesSheet"));
        auto* v = new QVBoxLayout(this);
        v->setContentsMargins(AppTheme::space::lg, AppTheme::space::lg, AppTheme::space::lg, AppTheme::space::lg);
        v->setSpacing(AppTheme::space::sm);
        title_ = kit::label(QStringLiteral("اختار قالب"), TextRole::Heading);
        title_->setObjectName(QStringLiteral("templatesTitle"));
        v->addWidget(title_);
        rows_ = new QVBoxLayout;
        rows_->setSpacing(AppTheme::space::xs);
        v->addLayout(rows_);
        empty_ = kit::paragraph(
            QStringLiteral("ما عندك قوالب لسّا.\nمن قائمة المنتجات، اضغط ⋮ جنب أي منتج ← «احفظه كقالب»."),
            TextRole::Body, Tone::Muted);
        empty_->setObjectName(QStringLiteral("templatesEmpty"));
        empty_->setAlignment(Qt::AlignCenter);
        v->addWidget(empty_);
        v->addStretch(1);
        render();
    }

private:
    // Clears the layout and rebuilds every row from list_. It runs at construction and again after
    // each deletion. The heading and the empty message never show together: with zero templates
    // only the empty message is visible.
    void render() {
        kit::clearLayout(rows_);
        title_->setVisible(!list_.empty());
        empty_->setVisible(list_.empty());
        for (const ProductTemplate& t : list_) rows_->addWidget(row(t));
    }

    QWidget* row(const ProductTemplate& t) {
        auto* card = new kit::TapCard;
        card->setObjectName(QStringLiteral("templateRow"));
        card->setProperty("templateId", t.id);
        auto* h = new QHBoxLayout(card);
        h->setContentsMargins(AppTheme::space::md, AppTheme::space::sm, AppTheme::space::sm, AppTheme::space::sm);
        h->setSpacing(AppTheme::space::md);
        h->addWidget(kit::icon(QStringLiteral("copy"), AppTheme::size::icon, AppTheme::primary));
        auto* text = new QVBoxLayout;
        text->setSpacing(AppTheme::space::xxs);
        auto* name = new ElidedLabel(t.name);
        name->setFont(AppTheme::font(TextRole::BodyStrong));
        name->setColor(AppTheme::ink);
        text->addWidget(name);
        if (!t.summary.isEmpty()) {
            auto* summary = new ElidedLabel(t.summary);
            summary->setObjectName(QStringLiteral("templateSummary"));
            summary->setFont(AppTheme::font(TextRole::Meta));
            summary->setColor(AppTheme::muted);
            text->addWidget(summary);
        }
        h->addLayout(text, 1);
        auto* bin = new QToolButton;
        bin->setObjectName(QStringLiteral("deleteTemplate"));
        bin->setToolTip(QStringLiteral("احذف القالب"));
        bin->setAutoRaise(true);
        bin->setCursor(Qt::PointingHandCursor);
        bin->setIcon(app_icon::icon(QStringLiteral("delete"), AppTheme::danger, AppTheme::size::iconSm));
        h->addWidget(bin);
        // The lambda keeps its own copy, because erase_if moves the elements of list_ and render
        // clears the rows, so a reference into list_ would not stay valid.
        const ProductTemplate picked = t;
        connect(card, &kit::TapCard::tapped, this, [this, picked] {
            *chosen_ = picked;
            // The sheet result true is not what pick reads; pick takes the choice from chosen_.
            app_sheet::close(this, QVariant(true));
        });
        const QString id = t.id;
        // The deletion can outlive this call, and the sheet may close before the request answers.
        // The QPointer lets remove notice that.
        QPointer<TemplatesSheet> self(this);
        // Through the submit helper: pressed twice, it deletes once; a refusal is its red snack.
        kit::submit(bin, [self, id]() -> QCoro::Task<> {
            auto removing = remove(self, id);
            co_await std::move(removing);
        });
        return card;
    }

    // It is static and takes a QPointer rather than this, so nothing touches the sheet after the
    // await unless the sheet still exists. A template leaves list_ only once del has returned, and
    // erase_if removes every entry with that id.
    static QCoro::Task<> remove(QPointer<TemplatesSheet> self, QString id) {
        auto call = ProductTemplatesService::del(id);
        co_await std::move(call);
        if (!self) co_return;
        std::erase_if(self->list_, [&](const ProductTemplate& t) { return t.id == id; });
        self->render();
    }

    std::vector<ProductTemplate> list_;
    std::shared_ptr<std::optional<ProductTemplate>> chosen_;
    QLabel* title_;
    QVBoxLayout* rows_;
    QLabel* empty_;
};

}  // namespace

// Returns nullopt in three cases: the context widget went away during either await, listing
// failed, or the sheet closed without a tap. An empty list still opens the sheet, which then shows
// only its empty-state text.
QCoro::Task<std::optional<ProductTemplate>> pick(QWidget* context) {
    QPointer<QWidget> alive(context);
    auto call = ProductTemplatesService::list();
    auto listing = async::attempt(std::move(call));
    auto listed = co_await std::move(listing);
    // Checked before the error branch, so a failure that arrives after the context is gone shows
    // no snack.
    if (!alive) co_return std::nullopt;
    if (!listed) {
        common::showAppSnack(context, listed.error(), true);
        co_return std::nullopt;
    }
    auto chosen = std::make_shared<std::optional<ProductTemplate>>();
    auto* sheet = new TemplatesSheet(std::move(*listed), chosen);
    // The sheet's own result is awaited only to know when it has closed; the tapped row, if any,
    // is already in chosen.
    auto showing = app_sheet::showAppSheet(context, sheet);
    (void)co_await std::move(showing);
    if (!alive) co_return std::nullopt;
    // Still empty when the merchant closed the sheet or deleted templates without choosing one.
    co_return *chosen;
}

}  // namespace product_templates
