/*
 * A widget that edits a product's option groups and variant combinations. Both live in vectors
 * owned by the caller and reached through pointers. Each action writes to the vectors first, then
 * rebuilds the affected widget list from them (rebuildGroups or rebuildCombos), then calls
 * changed, which refreshes the generate button and calls onChange_. Cards hold positions rather
 * than references, so each handler checks that its index still lies inside the vector. Handlers
 * that would delete the widget that fired them run their work on a zero-delay timer. Adding or
 * removing a value regenerates the combinations at once; renaming a group does so only while there
 * are none.
 */
#include "screens/products/variants_section.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "core/formatters.h"
#include "screens/common/utf8.h"
#include "ui/app_icon.h"
#include "kit/controls.h"
#include "ui/snack.h"
#include "ui/theme.h"
#include "widgets/app_switch.h"
#include "widgets/card_frame.h"
#include "screens/guidance/guidance_exports.h"

namespace {

// A numbered heading: the number sits in a round 24×24 dot filled with the primary colour, and the
// title takes the remaining width.
QWidget* stepTitle(const QString& number, const QString& title) {
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, AppTheme::space::sm, 0, 0);
    h->setSpacing(AppTheme::space::sm);
    auto* dot = new CardFrame;
    dot->setFill(AppTheme::primary);
    dot->setBorderless();
    dot->setRound();
    dot->setFixedSize(24, 24);
    auto* digit = kit::label(number, AppTheme::TextRole::CaptionStrong, AppTheme::Tone::OnPrimary);
    digit->setAlignment(Qt::AlignCenter);
    auto* dl = new QHBoxLayout(dot);
    dl->setContentsMargins(0, 0, 0, 0);
    dl->addWidget(digit);
    h->addWidget(dot);
    h->addWidget(kit::label(title, AppTheme::TextRole::BodyStrong), 1);
    return row;
}

QLineEdit* variantsSectionNumberField(const QString& objectName, const QString& hint) {
    auto* f = kit::ltrField(objectName, hint);
    f->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    return f;
}

// A button styled as text; it gets an icon only when an icon name is given.
QPushButton* variantsSectionTextButton(const QString& text, const QString& objectName, const QString& icon = {}) {
    auto* b = new QPushButton(text);
    b->setObjectName(objectName);
    b->setProperty("kind", QStringLiteral("text"));
    b->setCursor(Qt::PointingHandCursor);
    if (!icon.isEmpty()) b->setIcon(app_icon::icon(icon, AppTheme::primary, AppTheme::size::iconXs));
    return b;
}

}  // namespace

// Keeps the two vector pointers and dereferences them in every handler, so the vectors must
// outlive the section.
VariantsSection::VariantsSection(std::vector<OptionGroup>* groups, std::vector<VariantCombo>* combos,
                                 std::function<void()> onChange, bool trackInventory, bool physical, QString currency,
                                 QWidget* parent)
    : QWidget(parent),
      groups_(groups),
      combos_(combos),
      onChange_(std::move(onChange)),
      track_(trackInventory),
      physical_(physical),
      currency_(std::move(currency)) {
    setObjectName(QStringLiteral("variantsSection"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(AppTheme::space::sm);

    auto* explain = kit::paragraph(u("الفئة هي نوع الخيار (اللون، القياس)، والقيم خياراتها (أحمر، أزرق). والمتغيّر هو "
                                     "التركيبة النهائية («أحمر / M») — وهو الوحيد الذي له سعر وكمية."),
                                   AppTheme::TextRole::Meta, AppTheme::Tone::Muted);
    explain->setObjectName(QStringLiteral("variantsExplain"));
    column->addWidget(explain);
    column->addWidget(new LessonButton(QStringLiteral("products.variants")), 0, Qt::AlignTrailing);
    column->addWidget(stepTitle(QStringLiteral("1"), u("عرّف فئات الخيارات")));

    auto* groupsHolder = new QWidget;
    // rebuildGroups clears and refills only this box, so the rest of the column stays in place.
    groupsBox_ = new QVBoxLayout(groupsHolder);
    groupsBox_->setContentsMargins(0, 0, 0, 0);
    groupsBox_->setSpacing(AppTheme::space::sm);
    column->addWidget(groupsHolder);

    auto* addGroup = variantsSectionTextButton(u("إضافة فئة"), QStringLiteral("addOptionGroup"), QStringLiteral("add"));
    auto* addRow = new QHBoxLayout;
    addRow->addWidget(addGroup);
    addRow->addStretch(1);
    column->addLayout(addRow);
    // The new group has a blank name and no values, so it is not usable. The generate count does
    // not change until the group is named and given values.
    connect(addGroup, &QPushButton::clicked, this, [this] {
        groups_->push_back(OptionGroup{});
        rebuildGroups();
        changed();
    });

    generate_ = new QPushButton;
    generate_->setObjectName(QStringLiteral("generateCombos"));
    generate_->setProperty("kind", QStringLiteral("filled"));
    generate_->setMinimumHeight(AppTheme::size::buttonHeight);
    generate_->setIcon(app_icon::icon(QStringLiteral("sparkle"), AppTheme::onPrimary, AppTheme::size::iconSm));
    connect(generate_, &QPushButton::clicked, this, &VariantsSection::generate);
    column->addWidget(generate_);

    column->addWidget(stepTitle(QStringLiteral("2"), u("حدّد سعر وكمية كل تركيبة")));
    // Its visibility is set in refreshGenerate: shown only for physical products with tracking
    // off.
    trackingNote_ = kit::paragraph(u("تتبّع المخزون مغلق لهذا المنتج — لن نطلب كميات ولن يظهر «نفد المخزون»."),
                                   AppTheme::TextRole::Meta, AppTheme::Tone::Muted);
    trackingNote_->setObjectName(QStringLiteral("trackingOffNote"));
    column->addWidget(trackingNote_);

    auto* combosHolder = new QWidget;
    combosBox_ = new QVBoxLayout(combosHolder);
    combosBox_->setContentsMargins(0, 0, 0, 0);
    combosBox_->setSpacing(AppTheme::space::sm);
    column->addWidget(combosHolder);

    // Draws both lists from what the vectors hold now. The caller can call reload again after
    // replacing their contents.
    reload();
}

void VariantsSection::setTrackInventory(bool on) {
    // Same value: nothing to redraw. Otherwise the combination cards are rebuilt, because their
    // quantity fields appear only when stockShown() holds.
    if (track_ == on) return;
    track_ = on;
    rebuildCombos();
}

void VariantsSection::reload() {
    rebuildGroups();
    rebuildCombos();
}

void VariantsSection::changed() {
    refreshGenerate();
    // onChange_ may be empty, so it is checked before the call.
    if (onChange_) onChange_();
}

void VariantsSection::refreshGenerate() {
    const bool any = !variants::usable(*groups_).empty();
    // The button is hidden when no group is usable.
    generate_->setVisible(any);
    // The label shows comboCount even above kMaxCombos: 3 colours by 4 sizes reads "(12)". The
    // merchant therefore sees the number before a refusal.
    generate_->setText(u("توليد التركيبات (") + QString::number(variants::comboCount(*groups_)) + u(")"));
    trackingNote_->setVisible(physical_ && !track_);
}

void VariantsSection::generate() {
    const variants::Generated result = variants::generate(*groups_, *combos_);
    // A refused count shows an error snack and leaves both the combinations and the cards as they
    // were.
    if (result == variants::Generated::TooMany) {
        common::showAppSnack(this, variants::tooManyMessage(variants::comboCount(*groups_)), true);
        return;
    }
    // Only a replacement redraws the cards and signals a change.
    if (result == variants::Generated::Unchanged) return;
    rebuildCombos();
    changed();
}

void VariantsSection::addValues(int groupIndex) {
    // The index comes from a deferred call, so it may be past the end if groups were removed in
    // between.
    if (groupIndex < 0 || groupIndex >= static_cast<int>(groups_->size())) return;
    // False means the input was blank and nothing changed, so there is nothing to rebuild.
    if (!variants::addValues((*groups_)[groupIndex])) return;
    rebuildGroups();
    changed();
    // Regenerates right away so the new value shows in the combinations. Entries keep their price
    // and stock only where the combination name is unchanged.
    generate();
}

void VariantsSection::rebuildGroups() {
    kit::clearLayout(groupsBox_);
    for (int i = 0; i < static_cast<int>(groups_->size()); ++i) groupsBox_->addWidget(groupCard(i));
    // Refreshed after rebuilding so the button's count matches the groups now shown.
    refreshGenerate();
}

// One option group: its name and bin, its values as chips, and the field that adds more.
QWidget* VariantsSection::groupCard(int i) {
    // The reference is used only while the card is built; the handlers reach the group again
    // through groups_ by index.
    const OptionGroup& g = (*groups_)[i];
    auto* card = new CardFrame;
    card->setObjectName(QStringLiteral("optionGroupCard"));
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(AppTheme::space::md, AppTheme::space::md, AppTheme::space::md, AppTheme::space::md);
    col->setSpacing(AppTheme::space::sm);

    auto* top = new QHBoxLayout;
    auto* name = new QLineEdit(g.name);
    name->setObjectName(QStringLiteral("optionGroupName"));
    name->setPlaceholderText(u("اسم الفئة — مثال: اللون"));
    top->addWidget(name, 1);
    auto* remove = new QPushButton;
    remove->setObjectName(QStringLiteral("deleteOptionGroup"));
    remove->setToolTip(u("حذف الفئة"));
    remove->setProperty("kind", QStringLiteral("text"));
    remove->setIcon(app_icon::icon(QStringLiteral("delete"), AppTheme::danger, AppTheme::size::iconSm));
    top->addWidget(remove);
    col->addLayout(top);

    // textEdited fires only on user edits, so filling the field in the constructor sends nothing.
    // There is no rebuild here, so the field keeps focus while the user types.
    connect(name, &QLineEdit::textEdited, this, [this, i](const QString& text) {
        if (i >= static_cast<int>(groups_->size())) return;
        (*groups_)[i].name = text;
        refreshGenerate();
        if (onChange_) onChange_();
        // Regenerates only while no combinations exist, so renaming a group later leaves the
        // existing combinations and their prices alone.
        if (combos_->empty()) generate();
    });
    connect(remove, &QPushButton::clicked, this, [this, i] {
        if (i >= static_cast<int>(groups_->size())) return;
        // Erasing shifts the positions of the later groups; the rebuild gives their cards new
        // indexes. The combinations still carry the removed group's values until the next
        // generate.
        groups_->erase(groups_->begin() + i);
        // Deferred: the button that was pressed is among the widgets rebuilt.
        QTimer::singleShot(0, this, [this] {
            rebuildGroups();
            changed();
        });
    });

    if (!g.values.isEmpty()) col->addLayout(valueChips(i));

    auto* inputRow = new QHBoxLayout;
    // Starts with the pending text, so a rebuild keeps whatever was half typed in this group's
    // field.
    auto* input = new QLineEdit(g.valueInput);
    input->setObjectName(QStringLiteral("optionValueInput"));
    input->setPlaceholderText(u("أضف قيمة (أو عدّة قيم مفصولة بفاصلة)"));
    inputRow->addWidget(input, 1);
    auto* add = variantsSectionTextButton(u("إضافة"), QStringLiteral("addOptionValue"));
    inputRow->addWidget(add);
    col->addLayout(inputRow);
    connect(input, &QLineEdit::textEdited, this, [this, i](const QString& text) {
        if (i < static_cast<int>(groups_->size())) (*groups_)[i].valueInput = text;
    });
    // Deferred because addValues rebuilds the groups, which deletes the field or button that
    // emitted the signal.
    auto submit = [this, i] { QTimer::singleShot(0, this, [this, i] { addValues(i); }); };
    connect(input, &QLineEdit::returnPressed, this, submit);
    connect(add, &QPushButton::clicked, this, submit);
    return card;
}

// A group's values; a tap on one takes it away.
QHBoxLayout* VariantsSection::valueChips(int i) {
    const OptionGroup& g = (*groups_)[i];
    auto* chips = new QHBoxLayout;
    chips->setSpacing(AppTheme::space::xs);
    for (int v = 0; v < g.values.size(); ++v) {
        auto* chip = new QPushButton(g.values[v]);
        chip->setObjectName(QStringLiteral("optionValueChip"));
        chip->setProperty("value", g.values[v]);
        chip->setToolTip(u("حذف"));
        chip->setIcon(app_icon::icon(QStringLiteral("dismiss"), AppTheme::muted, AppTheme::size::iconXs));
        chip->setLayoutDirection(Qt::RightToLeft);
        // The value is captured by copy and removed by value, not by position, so the chip still
        // removes the right value if earlier values shift.
        connect(chip, &QPushButton::clicked, this, [this, i, value = g.values[v]] {
            QTimer::singleShot(0, this, [this, i, value] {
                if (i >= static_cast<int>(groups_->size())) return;
                (*groups_)[i].values.removeAll(value);
                rebuildGroups();
                changed();
                // Regenerating after the last value of the only usable group is removed returns
                // Unchanged, so the combinations stay as they were.
                generate();
            });
        });
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    return chips;
}

void VariantsSection::rebuildCombos() {
    kit::clearLayout(combosBox_);
    // The old row goes with clearLayout. commonRow sets these pointers again, and commonQty_ stays
    // null when stock is hidden.
    commonPrice_ = nullptr;
    commonQty_ = nullptr;
    refreshGenerate();
    // With no combinations, only the placeholder card is shown, with no common row and no hint.
    if (combos_->empty()) {
        auto* empty = new CardFrame;
        empty->setObjectName(QStringLiteral("combosPlaceholder"));
        auto* h = new QHBoxLayout(empty);
        h->setContentsMargins(AppTheme::space::lg, AppTheme::space::lg, AppTheme::space::lg, AppTheme::space::lg);
        h->addWidget(kit::icon(QStringLiteral("apps"), AppTheme::size::icon, AppTheme::muted));
        h->addWidget(kit::paragraph(u("عرّف فئة واحدة على الأقل واضغط «توليد التركيبات»."), AppTheme::TextRole::Meta,
                                    AppTheme::Tone::Muted),
                     1);
        combosBox_->addWidget(empty);
        return;
    }

    combosBox_->addWidget(commonRow());
    // The price label carries the currency symbol when a currency is set, and is plain otherwise.
    const QString priceLabel = currency_.isEmpty() ? u("السعر") : u("السعر (") + Fmt::currencySymbol(currency_) + u(")");
    for (int i = 0; i < static_cast<int>(combos_->size()); ++i) combosBox_->addWidget(comboCard(i, priceLabel));
    combosBox_->addWidget(kit::paragraph(u("اترك السعر فارغاً لتستخدم التركيبة السعر الأساسي للمنتج."),
                                         AppTheme::TextRole::Caption, AppTheme::Tone::Muted));
}

// One price (and quantity) given to every combination at once.
QWidget* VariantsSection::commonRow() {
    auto* common = new QWidget;
    auto* ch = new QHBoxLayout(common);
    ch->setContentsMargins(0, 0, 0, 0);
    commonPrice_ = variantsSectionNumberField(QStringLiteral("commonPrice"), u("سعر موحّد"));
    auto* allPrices = variantsSectionTextButton(u("للكل"), QStringLiteral("applyCommonPrice"));
    ch->addWidget(commonPrice_, 1);
    ch->addWidget(allPrices);
    // commonQty_ is created only here, and only the allQty handler reads it, so it is never used
    // while null.
    if (stockShown()) {
        commonQty_ = variantsSectionNumberField(QStringLiteral("commonQty"), u("كمية موحّدة"));
        auto* allQty = variantsSectionTextButton(u("للكل"), QStringLiteral("applyCommonQty"));
        ch->addWidget(commonQty_, 1);
        ch->addWidget(allQty);
        connect(allQty, &QPushButton::clicked, this, [this] {
            const QString q = commonQty_->text().trimmed();
            // A blank common value is ignored so an empty field cannot wipe every quantity. The
            // text is stored as typed and read leniently later by wholeOrZero.
            if (q.isEmpty()) return;
            for (VariantCombo& c : *combos_) c.stock = q;
            rebuildCombos();
            changed();
        });
    }
    connect(allPrices, &QPushButton::clicked, this, [this] {
        const QString p = commonPrice_->text().trimmed();
        // A blank common price is ignored. A non-blank price replaces every combination's price,
        // and the rebuild below shows it in each card.
        if (p.isEmpty()) return;
        for (VariantCombo& c : *combos_) c.price = p;
        rebuildCombos();
        changed();
    });
    return common;

}

// One combination: its name and switch, its price and quantity.
QWidget* VariantsSection::comboCard(int i, const QString& priceLabel) {
    const VariantCombo& c = (*combos_)[i];
    auto* card = new CardFrame;
    card->setObjectName(QStringLiteral("comboCard"));
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(AppTheme::space::md, AppTheme::space::sm, AppTheme::space::md, AppTheme::space::md);
    auto* top = new QHBoxLayout;
    auto* name = kit::label(c.name, AppTheme::TextRole::BodyStrong);
    name->setObjectName(QStringLiteral("comboName"));
    top->addWidget(name, 1);
    // The switch starts from the stored flag. Its handler stores the new value, sets the switch to
    // match and notifies without a rebuild.
    auto* on = new AppSwitch(c.active);
    on->setObjectName(QStringLiteral("comboActive"));
    on->setOnChanged([this, i, on](bool value) {
        if (i >= static_cast<int>(combos_->size())) return;
        (*combos_)[i].active = value;
        on->setValue(value);
        // Calls onChange_ directly rather than changed, because the switch does not affect the
        // generate button.
        if (onChange_) onChange_();
    });
    top->addWidget(on);
    col->addLayout(top);
    auto* fields = new QHBoxLayout;
    auto* priceCol = new QVBoxLayout;
    priceCol->addWidget(kit::label(priceLabel, AppTheme::TextRole::Caption, AppTheme::Tone::Muted));
    auto* price = variantsSectionNumberField(QStringLiteral("comboPrice"), u("السعر الأساسي"));
    price->setText(c.price);
    priceCol->addWidget(price);
    fields->addLayout(priceCol, 1);
    // Only the vector is updated and nothing is rebuilt, so the field keeps its focus and cursor
    // while the user types.
    connect(price, &QLineEdit::textEdited, this, [this, i](const QString& t) {
        if (i < static_cast<int>(combos_->size())) (*combos_)[i].price = t;
        if (onChange_) onChange_();
    });
    if (stockShown()) {
        auto* qtyCol = new QVBoxLayout;
        qtyCol->addWidget(kit::label(u("الكمية"), AppTheme::TextRole::Caption, AppTheme::Tone::Muted));
        auto* qty = variantsSectionNumberField(QStringLiteral("comboQty"), QStringLiteral("0"));
        qty->setText(c.stock);
        qtyCol->addWidget(qty);
        fields->addLayout(qtyCol, 1);
        // Stock is stored as typed. wholeOrZero turns unreadable text into 0 when the entries are
        // built.
        connect(qty, &QLineEdit::textEdited, this, [this, i](const QString& t) {
            if (i < static_cast<int>(combos_->size())) (*combos_)[i].stock = t;
            if (onChange_) onChange_();
        });
    }
    col->addLayout(fields);
    return card;
}
