/*
 * Supplies the rules for picking extra categories (every category but the primary one, and adding
 * or removing an id without duplicates) and a form section that shows them as checkable chips in a
 * four-column grid. The section cannot reach the category picker while it is being built, so it
 * finds the picker on the first event-loop pass by walking up its ancestors. It then rebuilds on
 * every picker list or selection change. The chosen ids live in the form state's extraCategoryIds;
 * each chip toggle rewrites that list, emits changed and schedules a redraw.
 */
#include "screens/products/section_extra_categories.h"

#include <QGridLayout>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "screens/products/form_section.h"
#include "screens/products/product_form.h"
#include "ui/app_icon.h"
#include "ui/theme.h"
#include "kit/controls.h"

namespace extra_categories {

// Keeps the loaded order; with no primary id every category passes. Example: all {a, b, c} with
// primary b gives {a, c}.
std::vector<ProductCategory> offered(const std::vector<ProductCategory>& all, const std::optional<QString>& primaryId) {
    std::vector<ProductCategory> out;
    for (const ProductCategory& c : all)
        if (!primaryId || c.id != *primaryId) out.push_back(c);
    return out;
}

// Works on a copy. Switching on only appends an absent id, so {a} with b on gives {a, b}, and b on
// again leaves it unchanged; switching off drops every copy of the id.
QStringList toggled(const QStringList& selected, const QString& id, bool on) {
    QStringList out = selected;
    if (on) {
        if (!out.contains(id)) out << id;
    } else {
        out.removeAll(id);
    }
    return out;
}

}  // namespace extra_categories

namespace {

constexpr int kColumns = 4;

// Further categories the product is listed under besides its primary one. The list and the
// primary category belong to the form's category picker; the chosen ids to the form state.
class ExtraCategoriesSection : public FormSection {
public:
    explicit ExtraCategoriesSection(ProductFormState* state) : FormSection(state) {
        auto* v = new QVBoxLayout(this);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(AppTheme::space::xs);
        v->addWidget(product_form::fieldLabel(
            QStringLiteral("فئات إضافية"),
            QStringLiteral("لو المنتج بيناسب أكتر من فئة (مثلاً «سهرة» و«جديد») اختارها وبيظهر بكلّها.")));
        chips_ = new QGridLayout;
        chips_->setHorizontalSpacing(AppTheme::space::xs);
        chips_->setVerticalSpacing(AppTheme::space::xs);
        v->addLayout(chips_);
        // Stays hidden until a rebuild finds something to offer.
        hide();
        // The picker sits elsewhere in the form, which holds this section once the queue runs.
        QTimer::singleShot(0, this, [this] {
            // Each findChild searches all descendants of that ancestor, so the loop stops at the
            // nearest ancestor that holds a picker.
            for (QWidget* w = parentWidget(); w && !picker_; w = w->parentWidget())
                picker_ = w->findChild<CategoryPicker*>();
            // With no picker the section stays hidden and every rebuild returns early.
            if (!picker_) return;
            connect(picker_, &CategoryPicker::listChanged, this, [this] { rebuild(); });
            connect(picker_, &CategoryPicker::selectedChanged, this, [this] { rebuild(); });
            rebuild();
        });
    }
    // The chips come from the form state and the picker, not from the product JSON, so loading
    // only redraws them.
    void load(const Json& product, const Json* extras) override {
        (void)product;
        (void)extras;
        rebuild();
    }

private:
    void rebuild() {
        // Clearing comes before the picker check so old chips go even when the picker has been
        // destroyed.
        kit::clearLayout(chips_);
        if (!picker_) return;
        const std::vector<ProductCategory> offered =
            extra_categories::offered(picker_->categories(), picker_->selected());
        // If the primary category is the only one, nothing is offered and the whole section hides,
        // label included.
        setVisible(!offered.empty());
        int at = 0;
        for (const ProductCategory& c : offered) {
            auto* chip = new QToolButton;
            chip->setObjectName(QStringLiteral("extraCategoryChip"));
            chip->setProperty("categoryId", c.id);
            chip->setText(c.name);
            chip->setCheckable(true);
            const bool on = state()->extraCategoryIds.contains(c.id);
            chip->setChecked(on);
            // The checkmark is set only while building, so a toggled chip keeps its old icon until
            // the deferred rebuild.
            if (on) chip->setIcon(app_icon::icon(QStringLiteral("checkmark"), AppTheme::primary, 14));
            chip->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            chip->setCursor(Qt::PointingHandCursor);
            chip->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            // The id is copied because the loop variable refers into a vector that is gone once
            // rebuild returns.
            const QString id = c.id;
            connect(chip, &QToolButton::toggled, this, [this, id](bool checked) {
                state()->extraCategoryIds = extra_categories::toggled(state()->extraCategoryIds, id, checked);
                // After the click has finished with the chip.
                QTimer::singleShot(0, this, [this] { rebuild(); });
                Q_EMIT changed();
            });
            // Chips fill rows of four. The sixth chip (at = 5) lands in row 1, column 1.
            chips_->addWidget(chip, at / kColumns, at % kColumns);
            ++at;
        }
    }

    QGridLayout* chips_;
    // Becomes null if the picker is destroyed, which the null checks rely on.
    QPointer<CategoryPicker> picker_;
};

// Runs during static initialization to register the factory; the bool exists only to force that
// call.
const bool sectionExtraCategoriesRegistered = [] {
    form_sections::registerSection(QString::fromLatin1(form_sections::kExtraCategories),
                                   [](ProductFormState* s) { return new ExtraCategoriesSection(s); });
    return true;
}();

}  // namespace
