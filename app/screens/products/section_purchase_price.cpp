/*
 * Adds a purchase-price section to the product form that starts hidden and appears only once the
 * pricing settings load and report it enabled. It then looks up the form's cost and sale line
 * edits by object name through its parent chain, hides the box holding the cost edit, and puts a
 * PurchasePriceField bound to both edits in its place, passing that field's edits on as changed().
 * Validation has something to check only after that field exists, and the section adds nothing to
 * the form's signature.
 */
#include "screens/products/section_purchase_price.h"

#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "core/api_client.h"
#include "core/async.h"
#include "core/attempt.h"
#include "core/formatters.h"
#include "screens/products/form_section.h"
#include "screens/common/purchase_pricing_card.h"
#include "services/products_service.h"

namespace {

// Looks in the widget's own children first, then under each ancestor in turn, so the nearest
// ancestor holding a match wins; this also reaches edits in sibling sections of the same form.
// Returns null when no level has one.
QLineEdit* formEdit(const QWidget* from, const QString& name) {
    for (const QWidget* w = from; w; w = w->parentWidget())
        if (auto* edit = w->findChild<QLineEdit*>(name)) return edit;
    return nullptr;
}

class PurchasePriceSection : public FormSection {
public:
    explicit PurchasePriceSection(ProductFormState* state) : FormSection(state) {
        setObjectName(QStringLiteral("purchasePriceSection"));
        column_ = new QVBoxLayout(this);
        column_->setContentsMargins(0, 0, 0, 0);
        setVisible(false);
        async::spawn(loadSettings(QPointer<PurchasePriceSection>(this)));
    }

    [[nodiscard]] std::optional<QString> validate() const override {
        // Before the settings arrive, or while the feature is off, there is no field, so the
        // section never blocks the form.
        if (!field_) return std::nullopt;
        const std::optional<QString> message = PurchasePriceField::validate(field_->input()->text());
        field_->showError(message);
        return message;
    }
    // The cost goes out through the form's own cost field, which this one keeps in step.
    [[nodiscard]] QString signature() const override { return QString(); }

private:
    // Static, with a guarded pointer, because the section may be destroyed while the request
    // waits. A failed request leaves the section hidden, just like disabled settings.
    static QCoro::Task<> loadSettings(QPointer<PurchasePriceSection> self) {
        auto call = ProductsService::pricingSettings();
        auto reading = async::attempt(std::move(call));
        auto answer = co_await std::move(reading);
        // Shown only with loaded settings that switch purchase-price pricing on.
        if (!self || !answer || !answer->enabled) co_return;
        self->place(*answer);
    }

    void place(const PricingSettings& settings) {
        QLineEdit* cost = formEdit(this, QStringLiteral("costPrice"));
        QLineEdit* sale = formEdit(this, QStringLiteral("salePrice"));
        // Both edits must be found; otherwise nothing is hidden and the section stays invisible.
        if (!cost || !sale) return;
        // The cost is edited here or in the form's own field, never in both.
        if (QWidget* box = cost->parentWidget()) box->setVisible(false);
        // The change callback holds a guarded pointer, so an edit that arrives after the section
        // is gone emits nothing.
        QPointer<PurchasePriceSection> self(this);
        field_ = new PurchasePriceField(cost, sale, settings, Fmt::currencySymbol(ApiClient::currency), [self] {
            if (self) Q_EMIT self->changed();
        });
        column_->addWidget(field_);
        setVisible(true);
    }

    QVBoxLayout* column_;
    PurchasePriceField* field_ = nullptr;
};

// Runs during static initialisation, so the form's section registry can build this section from
// its key.
const bool sectionPurchasePriceRegistered = [] {
    form_sections::registerSection(QString::fromLatin1(form_sections::kPurchasePrice),
                                   [](ProductFormState* s) { return new PurchasePriceSection(s); });
    return true;
}();

}  // namespace

namespace purchase_price_section {

FormSection* make(ProductFormState* state) { return new PurchasePriceSection(state); }

}  // namespace purchase_price_section
