/*
 * Edits the questions a customer answers when buying a product, shown as a list of cards over a
 * vector of CheckoutFieldRow. fromMap turns each stored object in the form state's checkoutFields
 * into a row, and the cards edit those rows in place. Every edit runs edited(), which writes
 * payload(rows) back into the state and emits changed. Adding or removing a row rebuilds every
 * card from the vector, so each card's captured index matches its row again. The section registers
 * itself with form_sections during static initialization.
 */
#include "screens/products/section_checkout_fields.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/formatters.h"
#include "screens/common/utf8.h"
#include "screens/products/form_section.h"
#include "screens/products/product_form.h"
#include "ui/app_icon.h"
#include "kit/controls.h"
#include "ui/theme.h"
#include "widgets/app_switch.h"
#include "widgets/card_frame.h"

// Missing or unknown types fall back to text: a stored type of "email" becomes "text". required
// stays true for any value other than JSON false, so a stored field without the flag counts as
// required.
CheckoutFieldRow CheckoutFieldRow::fromMap(const Json& stored) {
    CheckoutFieldRow row;
    const Json& key = json::field(stored, "key");
    // key stays unset when the stored key is null, so toMap leaves it out again.
    if (!key.is_null()) row.key = formatters::asString(key);
    row.label = formatters::asString(json::field(stored, "label"));
    row.placeholder = formatters::asString(json::field(stored, "placeholder"));
    const QString type = formatters::asString(json::field(stored, "type"));
    row.type = type == QLatin1String("number") || type == QLatin1String("phone") ? type : QStringLiteral("text");
    row.required = json::field(stored, "required") != Json(false);
    return row;
}

// Label and placeholder are trimmed here. A blank placeholder is left out of the object, and so is
// an empty or absent key.
Json CheckoutFieldRow::toMap() const {
    Json out = Json::object();
    if (key && !key->isEmpty()) out["key"] = key->toStdString();
    out["label"] = label.trimmed().toStdString();
    out["type"] = type.toStdString();
    out["required"] = required;
    const QString hint = placeholder.trimmed();
    if (!hint.isEmpty()) out["placeholder"] = hint.toStdString();
    return out;
}

namespace checkout_fields {

// Rows whose label is blank after trimming are dropped. A card that was just added therefore does
// not reach the state until its label is typed.
Json payload(const std::vector<CheckoutFieldRow>& rows) {
    Json out = Json::array();
    for (const CheckoutFieldRow& row : rows)
        if (!row.label.trimmed().isEmpty()) out.push_back(row.toMap());
    return out;
}

}  // namespace checkout_fields

namespace {

// The editor keeps the rows; the form's list always holds what the save sends, so both
// forms send it the way they send the stored list.
class CheckoutFieldsSection : public FormSection {
public:
    explicit CheckoutFieldsSection(ProductFormState* state) : FormSection(state) {
        auto* v = new QVBoxLayout(this);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(AppTheme::space::sm);
        auto* note = new CardFrame;
        note->setFill(AppTheme::selectedFill);
        note->setBorderless();
        note->setRadius(AppTheme::radiusCard);
        auto* nl = new QHBoxLayout(note);
        nl->setContentsMargins(AppTheme::space::md, AppTheme::space::sm, AppTheme::space::md, AppTheme::space::sm);
        nl->addWidget(kit::paragraph(
            u("حقول يعبّئها الزبون عند شراء هذا المنتج تحديداً — مثل معرّف حساب اللعبة أو رقم الهاتف المراد شحنه. تصل "
              "مع الطلب لتنفّذه. اتركها فارغة إن كان المنتج لا يحتاجها."),
            AppTheme::TextRole::Meta, AppTheme::Tone::Muted));
        v->addWidget(note);
        cards_ = new QVBoxLayout;
        cards_->setSpacing(AppTheme::space::sm);
        v->addLayout(cards_);
        add_ = new QPushButton;
        add_->setObjectName(QStringLiteral("addCheckoutField"));
        add_->setFlat(true);
        add_->setCursor(Qt::PointingHandCursor);
        add_->setIcon(app_icon::icon(QStringLiteral("add"), AppTheme::primary));
        // A new row starts as the default: text, required, no key. payload leaves it out of the
        // state until it has a label, but edited() still emits changed.
        connect(add_, &QPushButton::clicked, this, [this] {
            rows_.push_back(CheckoutFieldRow{});
            rebuild();
            edited();
        });
        auto* addRow = new QHBoxLayout;
        addRow->addWidget(add_);
        addRow->addStretch(1);
        v->addLayout(addRow);
        rebuild();
    }
    void load(const Json& product, const Json* extras) override {
        (void)product;
        (void)extras;
        // load ignores its arguments and reads the state's list, skipping entries that are not
        // objects. edited() then writes the normalised rows back, which drops any stored entry
        // whose label is blank.
        rows_.clear();
        for (const Json& c : state()->checkoutFields)
            if (c.is_object()) rows_.push_back(CheckoutFieldRow::fromMap(c));
        rebuild();
        edited();
    }
    // Templates go through load, which reads the state's list rather than data.
    void applyTemplate(const Json& data) override { load(data, nullptr); }
    // Built from every row, including those with blank labels. An added but empty card therefore
    // changes the signature while payload stays the same.
    QString signature() const override {
        Json all = Json::array();
        for (const CheckoutFieldRow& r : rows_) all.push_back(r.toMap());
        return QString::fromStdString(all.dump());
    }

private:
    // Each edit replaces the state's whole list, so the list always matches what the save sends.
    void edited() {
        state()->checkoutFields = checkout_fields::payload(rows_);
        Q_EMIT changed();
    }
    // Cards are made again from scratch, and each card's lambdas capture the index it had at build
    // time.
    void rebuild() {
        kit::clearLayout(cards_);
        for (size_t i = 0; i < rows_.size(); ++i) cards_->addWidget(card(i));
        add_->setText(rows_.empty() ? u("إضافة حقل مخصّص") : u("إضافة حقل آخر"));
    }
    QWidget* card(size_t index) {
        const CheckoutFieldRow& row = rows_[index];
        auto* card = new CardFrame;
        card->setObjectName(QStringLiteral("checkoutFieldCard"));
        card->setFill(AppTheme::surface);
        card->setBorder(AppTheme::lightDivider);
        card->setRadius(AppTheme::radiusCard);
        auto* v = new QVBoxLayout(card);
        v->setContentsMargins(AppTheme::space::md, AppTheme::space::md, AppTheme::space::md, AppTheme::space::sm);
        v->setSpacing(AppTheme::space::sm);

        auto label = product_form::field(QStringLiteral("checkoutFieldLabel"), u("اسم الحقل *"), {},
                                         u("مثال: معرّف حساب اللعبة"));
        label.edit->setText(row.label);
        // The index is checked against the current size before the write; edited() runs either
        // way.
        connect(label.edit, &QLineEdit::textChanged, this, [this, index](const QString& t) {
            if (index < rows_.size()) rows_[index].label = t;
            edited();
        });
        auto* remove = new QToolButton;
        remove->setObjectName(QStringLiteral("removeCheckoutField"));
        remove->setToolTip(u("حذف الحقل"));
        remove->setAutoRaise(true);
        remove->setIcon(app_icon::icon(QStringLiteral("delete"), AppTheme::danger));
        // Removal erases by index, then rebuild gives the remaining cards fresh indices. Removing
        // row 1 of 3 makes the old row 2 the new row 1.
        connect(remove, &QToolButton::clicked, this, [this, index] {
            if (index >= rows_.size()) return;
            rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(index));
            rebuild();
            edited();
        });
        auto* top = new QHBoxLayout;
        top->addWidget(label.box, 1);
        top->addWidget(remove, 0, Qt::AlignBottom);
        v->addLayout(top);

        v->addWidget(product_form::fieldLabel(u("نوع الحقل")));
        auto* type = new QComboBox;
        type->setObjectName(QStringLiteral("checkoutFieldType"));
        type->addItem(u("نص"), QStringLiteral("text"));
        type->addItem(u("رقم"), QStringLiteral("number"));
        type->addItem(u("رقم هاتف"), QStringLiteral("phone"));
        // An unknown type finds no item (-1), so the box falls back to index 0, which is text.
        type->setCurrentIndex(std::max(0, type->findData(row.type)));
        connect(type, &QComboBox::currentIndexChanged, this, [this, index, type](int) {
            if (index < rows_.size()) rows_[index].type = type->currentData().toString();
            edited();
        });
        v->addWidget(type);

        auto hint = product_form::field(QStringLiteral("checkoutFieldPlaceholder"), u("نص توضيحي داخل الحقل (اختياري)"),
                                        {}, u("مثال: اكتب معرّف حسابك"));
        hint.edit->setText(row.placeholder);
        connect(hint.edit, &QLineEdit::textChanged, this, [this, index](const QString& t) {
            if (index < rows_.size()) rows_[index].placeholder = t;
            edited();
        });
        v->addWidget(hint.box);

        auto* required = new AppSwitchListTile(u("حقل إلزامي (لا يُكمل الطلب بدونه)"), row.required);
        required->setObjectName(QStringLiteral("checkoutFieldRequired"));
        QPointer<AppSwitchListTile> tile(required);
        // The tile is held through a QPointer and is set to the new value only if it still exists.
        required->setOnChanged([this, index, tile](bool on) {
            if (index < rows_.size()) rows_[index].required = on;
            if (tile) tile->setValue(on);
            edited();
        });
        v->addWidget(required);
        return card;
    }

    std::vector<CheckoutFieldRow> rows_;
    QVBoxLayout* cards_;
    QPushButton* add_;
};

// Runs during static initialization and registers a factory that makes one section for each form.
const bool sectionCheckoutFieldsRegistered = [] {
    form_sections::registerSection(QString::fromLatin1(form_sections::kCheckoutFields),
                                   [](ProductFormState* s) { return new CheckoutFieldsSection(s); });
    return true;
}();

}  // namespace
