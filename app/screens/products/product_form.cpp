/*
 * Builds the shared parts of a product form: captioned text fields with an error line, a sale
 * price field whose caption follows the purchase section's visibility, a coroutine dialog that
 * asks for a new category name, round tap marks, an enhance pill, and helpers that read store
 * settings and price tiers from JSON. ImagesStrip rebuilds its whole row of square thumbnails and
 * the add tile from the file list on every setFiles call, and reports taps through the callbacks
 * it was given. CategoryPicker holds the categories and the selected id itself and regenerates its
 * combo box from them, raising a filling flag so the rebuild does not count as a user choice.
 */
#include "screens/products/product_form.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/formatters.h"
#include "screens/common/utf8.h"
#include "widgets/form_group.h"
#include "ui/alert_dialog.h"
#include "ui/app_icon.h"
#include "ui/app_sheet.h"
#include "kit/controls.h"
#include "ui/theme.h"
#include "widgets/card_frame.h"
#include "widgets/help_tip.h"

namespace product_form {

// The caption sits in its own holder so a bottom margin of space::xs separates it from the edit,
// and so salePriceField can hide it as one widget.
QWidget* fieldLabel(const QString& text, const QString& help) {
    auto* holder = new QWidget;
    auto* v = new QVBoxLayout(holder);
    v->setContentsMargins(0, 0, 0, AppTheme::space::xs);
    v->addWidget(new TipLabel(text, help, AppTheme::font(12.5, 700), AppTheme::ink));
    return holder;
}

// Stacks an optional caption, the edit and the error line with no margins or spacing. The ltr path
// gets its object name and hint from kit::ltrField, while the other path sets them here. The error
// line is named after the field, e.g. "salePriceError".
Field field(const QString& objectName, const QString& caption, const QString& help, const QString& hint, bool ltr) {
    Field f;
    f.box = new QWidget;
    auto* v = new QVBoxLayout(f.box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    if (!caption.isEmpty()) v->addWidget(fieldLabel(caption, help));
    f.edit = ltr ? kit::ltrField(objectName, hint) : new QLineEdit;
    if (!ltr) {
        f.edit->setObjectName(objectName);
        f.edit->setPlaceholderText(hint);
    }
    v->addWidget(f.edit);
    f.error = kit::errorLine(objectName + QStringLiteral("Error"));
    v->addWidget(f.error);
    return f;
}

void setError(const Field& f, const std::optional<QString>& message) { kit::setError(f.error, message); }

Field salePriceField(const QString& caption, const QString& help, const QString& filledHelp, QWidget* purchase) {
    // Always a left-to-right field with hint "0".
    Field f = field(QStringLiteral("salePrice"), caption, help, QStringLiteral("0"), true);
    auto* column = qobject_cast<QVBoxLayout*>(f.box->layout());
    // Item 0 is the caption holder that field adds when the caption is not empty.
    QWidget* plain = column->itemAt(0)->widget();
    plain->setObjectName(QStringLiteral("salePriceCaption"));
    QWidget* filled = fieldLabel(caption, filledHelp);
    filled->setObjectName(QStringLiteral("salePriceFilledCaption"));
    // Index 1 places the filled caption right after the plain one and above the edit. Only one of
    // the two is visible at a time.
    column->insertWidget(1, filled);
    // The purchase price section shows itself once the store's pricing settings arrive.
    auto follow = [plain, filled, purchase] {
        // isHidden reads the purchase widget's own hidden flag, not whether its ancestors are on
        // screen.
        const bool shown = !purchase->isHidden();
        filled->setVisible(shown);
        plain->setVisible(!shown);
    };
    // Run once now so the caption matches the current state before any show or hide event arrives.
    follow();
    class Watch : public QObject {
    public:
        Watch(std::function<void()> onChange, QObject* parent) : QObject(parent), onChange_(std::move(onChange)) {}
        bool eventFilter(QObject* watched, QEvent* e) override {
            // These events fire when the widget's own visibility flag changes. The base result is
            // returned, so the event is never swallowed.
            if (e->type() == QEvent::ShowToParent || e->type() == QEvent::HideToParent) onChange_();
            return QObject::eventFilter(watched, e);
        }

    private:
        std::function<void()> onChange_;
    };
    // Parenting the filter to the field box deletes it with the field. The lambda holds raw
    // pointers to both captions and the purchase widget.
    purchase->installEventFilter(new Watch(follow, f.box));
    return f;
}

QWidget* videoGroup(QWidget* videoSection) {
    auto* group = new FormGroup(u("فيديو المنتج"));
    group->setObjectName(QStringLiteral("videoGroup"));
    group->addWidget(videoSection);
    // The section hides itself while the store's video add-on is off.
    group->setVisible(!videoSection->isHidden());
    return group;
}

// Surrounding whitespace is trimmed before parsing.
std::optional<double> number(const QString& text) { return formatters::parseTypedNumber(text.trimmed()); }

// Shows or clears the error, and returns true only when there is no message. For example, check(f,
// std::nullopt) clears the line and returns true.
bool check(const Field& f, const std::optional<QString>& message) {
    setError(f, message);
    return !message;
}

// Resolves to the trimmed name only when the dialog closes with the "add" result and the text is
// not blank. Cancel, dismissal and a blank name all give nullopt.
QCoro::Task<std::optional<QString>> askCategoryName(QWidget* context) {
    auto* dialog = new AlertDialog(u("تصنيف جديد"));
    dialog->setObjectName(QStringLiteral("newCategoryDialog"));
    auto* name = new QLineEdit;
    name->setObjectName(QStringLiteral("newCategoryName"));
    name->setPlaceholderText(u("اسم التصنيف"));
    dialog->setContent(name);
    // Cancel carries an invalid QVariant, which fails the isValid test below.
    dialog->addAction(u("إلغاء"), QVariant());
    auto* add = dialog->addAction(u("إضافة"), QStringLiteral("add"), AlertDialog::ActionKind::Filled);
    add->setObjectName(QStringLiteral("newCategoryAdd"));
    // The dialog and its field are gone once it closed: keep the text as it is typed.
    auto typed = std::make_shared<QString>();
    QObject::connect(name, &QLineEdit::textChanged, dialog, [typed](const QString& t) { *typed = t; });
    // Pressing Enter closes with the same "add" result as the button, so it is accepted below.
    QObject::connect(name, &QLineEdit::returnPressed, dialog, [dialog] { app_sheet::close(dialog, QStringLiteral("add")); });
    name->setFocus();
    QWidget* shown = dialog;
    auto asking = app_sheet::showAppDialog(context, shown);
    const app_sheet::Result result = co_await std::move(asking);
    // Any result other than the string "add" is treated as a cancel.
    if (!result || !result->isValid() || result->toString() != QLatin1String("add")) co_return std::nullopt;
    const QString text = typed->trimmed();
    // A name made only of spaces trims to empty and is rejected.
    if (text.isEmpty()) co_return std::nullopt;
    co_return text;
}

// The card is size by size with radius size/2, which makes it a circle, and the icon is size/2.
// For example, size 22 gives radius 11 and an 11-pixel glyph. The glyph lets mouse events through
// so taps reach the card, and an empty onTap is ignored.
QWidget* roundMark(QWidget* parent, const QString& objectName, const QString& icon, const QColor& fill,
                   const QColor& iconColor, int size, std::function<void()> onTap) {
    auto* mark = new kit::TapCard(parent);
    mark->setObjectName(objectName);
    mark->setFill(fill);
    mark->setBorder(AppTheme::surface);
    mark->setRadius(size / 2.0);
    mark->setFixedSize(size, size);
    auto* h = new QHBoxLayout(mark);
    h->setContentsMargins(0, 0, 0, 0);
    auto* glyph = kit::icon(icon, size / 2, iconColor);
    glyph->setAlignment(Qt::AlignCenter);
    glyph->setAttribute(Qt::WA_TransparentForMouseEvents);
    h->addWidget(glyph);
    QObject::connect(mark, &kit::TapCard::tapped, mark, [onTap = std::move(onTap)] {
        if (onTap) onTap();
    });
    return mark;
}

// The height is fixed at 22 with radius 11. adjustSize takes the width from the icon, the text and
// the sm side margins.
QWidget* enhancePill(QWidget* parent, std::function<void()> onTap) {
    auto* pill = new kit::TapCard(parent);
    pill->setObjectName(QStringLiteral("enhanceImage"));
    pill->setFill(AppTheme::surface);
    constexpr int pillHeight = 22;
    pill->setRadius(pillHeight / 2.0);
    pill->setFixedHeight(pillHeight);
    auto* h = new QHBoxLayout(pill);
    h->setContentsMargins(AppTheme::space::sm, 0, AppTheme::space::sm, 0);
    h->setSpacing(AppTheme::space::xxs);
    auto* glyph = kit::icon(QStringLiteral("sparkle"), 12, AppTheme::primary);
    auto* text = kit::label(u("حسّن"), AppTheme::TextRole::MetaHeavy, AppTheme::Tone::Primary);
    // Both children ignore the mouse so a tap anywhere on the pill reaches the card.
    for (QWidget* w : {static_cast<QWidget*>(glyph), static_cast<QWidget*>(text)}) {
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
        h->addWidget(w);
    }
    pill->adjustSize();
    QObject::connect(pill, &kit::TapCard::tapped, pill, [onTap = std::move(onTap)] {
        if (onTap) onTap();
    });
    return pill;
}

// A missing, null or empty store_type falls back to "retail".
QString storeTypeOf(const Json& settings) {
    const Json& t = json::field(settings, "store_type");
    if (t.is_null()) return QStringLiteral("retail");
    const QString type = formatters::asString(t);
    return type.isEmpty() ? QStringLiteral("retail") : type;
}

// Keeps only min_qty and price from each object entry. A non-array input gives an empty array, and
// non-object entries are skipped. For example, [{"min_qty":5,"price":9.5,"note":"x"}, 7] becomes
// [{"min_qty":5,"price":9.5}].
Json tiersPayload(const Json& stored) {
    Json out = Json::array();
    if (!stored.is_array()) return out;
    for (const Json& t : stored) {
        if (!t.is_object()) continue;
        out.push_back({{"min_qty", formatters::asInt(json::field(t, "min_qty"))},
                       {"price", formatters::asDouble(json::field(t, "price"))}});
    }
    return out;
}

}  // namespace product_form

// ---------------------------------------------------------------- ImagesStrip

ImagesStrip::ImagesStrip(int tile, int limit, bool markMain, std::function<void()> onAdd,
                         std::function<void(int)> onRemove, QWidget* parent)
    : QWidget(parent),
      tile_(tile),
      limit_(limit),
      markMain_(markMain),
      onAdd_(std::move(onAdd)),
      onRemove_(std::move(onRemove)) {
    // The height is fixed to one tile. setFiles({}) builds the initial add tile.
    setObjectName(QStringLiteral("imagesStrip"));
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(AppTheme::space::sm);
    setFixedHeight(tile_);
    setFiles({});
}

// Rebuilds the whole row on each call, emitting filesChanged first. The add tile comes first, and
// only while there are fewer files than the limit. For example, with limit 5 and 5 files, no add
// tile is shown.
void ImagesStrip::setFiles(const QStringList& files) {
    files_ = files;
    Q_EMIT filesChanged();
    kit::clearLayout(row_);
    if (files_.size() < limit_) {
        auto* add = new QPushButton;
        add->setObjectName(QStringLiteral("addImage"));
        add->setFixedSize(tile_, tile_);
        add->setCursor(Qt::PointingHandCursor);
        auto* v = new QVBoxLayout(add);
        v->setContentsMargins(AppTheme::space::xs, AppTheme::space::xs, AppTheme::space::xs, AppTheme::space::xs);
        v->addStretch(1);
        auto* cam = kit::icon(QStringLiteral("camera"), AppTheme::size::icon, AppTheme::primary);
        cam->setAlignment(Qt::AlignCenter);
        cam->setAttribute(Qt::WA_TransparentForMouseEvents);
        v->addWidget(cam);
        // Every strip's add tile says what it does, the add page's and the edit page's alike.
        auto* text = kit::label(u("إضافة صورة"), AppTheme::TextRole::Caption, AppTheme::Tone::Primary);
        text->setObjectName(QStringLiteral("addImageText"));
        text->setAlignment(Qt::AlignCenter);
        text->setAttribute(Qt::WA_TransparentForMouseEvents);
        v->addWidget(text);
        v->addStretch(1);
        connect(add, &QPushButton::clicked, this, [this] {
            if (onAdd_) onAdd_();
        });
        row_->addWidget(add);
    }
    for (int i = 0; i < files_.size(); ++i) {
        auto* thumb = new CardFrame;
        thumb->setObjectName(QStringLiteral("pickedImage"));
        thumb->setProperty("path", files_[i]);
        thumb->setFixedSize(tile_, tile_);
        auto* pic = new QLabel(thumb);
        pic->setGeometry(0, 0, tile_, tile_);
        // Auto-transform applies the file's stored orientation. Decoding at about twice the tile
        // size keeps large photos cheap to load.
        QImageReader reader(files_[i]);
        reader.setAutoTransform(true);
        const QSize size = reader.size();
        if (size.isValid()) reader.setScaledSize(size.scaled(tile_ * 2, tile_ * 2, Qt::KeepAspectRatioByExpanding));
        const QImage image = reader.read();
        if (!image.isNull()) {
            // The image is scaled to cover the tile and then cropped from the centre. For example,
            // with tile 80 and a 640x320 file: it decodes at 320x160, scales to 160x80, and the
            // crop starts at x 40, y 0.
            const QImage cover = image.scaled(tile_, tile_, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
            pic->setPixmap(QPixmap::fromImage(
                cover.copy((cover.width() - tile_) / 2, (cover.height() - tile_) / 2, tile_, tile_)));
        } else {
            // Unreadable files show a placeholder icon and still get a remove mark.
            pic->setPixmap(app_icon::pixmap(QStringLiteral("image"), AppTheme::size::icon, AppTheme::hint));
            pic->setAlignment(Qt::AlignCenter);
        }
        // When markMain is set, only the first tile gets the 20-pixel band along its bottom edge.
        if (markMain_ && i == 0) {
            auto* band = new CardFrame(thumb);
            band->setFill(AppTheme::primary);
            band->setBorderless();
            band->setRadius(0);
            band->setGeometry(0, tile_ - 20, tile_, 20);
            auto* bl = new QHBoxLayout(band);
            bl->setContentsMargins(0, 0, 0, 0);
            auto* main = kit::label(u("الرئيسية"), AppTheme::TextRole::Caption, AppTheme::Tone::OnPrimary);
            main->setObjectName(QStringLiteral("mainImageBand"));
            main->setAlignment(Qt::AlignCenter);
            bl->addWidget(main);
        }
        // The QPointer makes a tap after the strip is gone do nothing. The captured index stays
        // correct because any change to the list rebuilds the row.
        QPointer<ImagesStrip> self(this);
        QWidget* remove = product_form::roundMark(thumb, QStringLiteral("removeImage"), QStringLiteral("dismiss"),
                                                  AppTheme::ink, AppTheme::onPrimary, 22, [self, i] {
                                                      if (self && self->onRemove_) self->onRemove_(i);
                                                  });
        // The top end corner: the left one in a right-to-left row.
        remove->move(isRightToLeft() ? 4 : tile_ - 26, 4);
        row_->addWidget(thumb);
    }
    // The trailing stretch keeps the tiles packed at the start of the row.
    row_->addStretch(1);
}

// ---------------------------------------------------------------- CategoryPicker

CategoryPicker::CategoryPicker(QWidget* parent) : QWidget(parent) {
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(AppTheme::space::sm);
    combo_ = new QComboBox;
    combo_->setObjectName(QStringLiteral("categoryPicker"));
    h->addWidget(combo_, 1);
    add_ = new QPushButton(QStringLiteral("+"));
    add_->setObjectName(QStringLiteral("newCategory"));
    add_->setToolTip(u("تصنيف جديد"));
    add_->setFixedSize(AppTheme::size::fieldHeight, AppTheme::size::fieldHeight);
    h->addWidget(add_);
    connect(add_, &QPushButton::clicked, this, &CategoryPicker::addRequested);
    // Index changes made during refill are ignored, as is -1. The first entry carries an empty id,
    // which maps to no selection.
    connect(combo_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (filling_ || index < 0) return;
        const QString id = combo_->itemData(index).toString();
        selected_ = id.isEmpty() ? std::nullopt : std::optional<QString>(id);
        Q_EMIT selectedChanged();
    });
    // Before any categories are set, only the no-category entry is listed.
    refill();
}

// The list is stored and then rebuilt, so setCategories and setSelected may be called in either
// order.
void CategoryPicker::setCategories(const std::vector<ProductCategory>& categories) {
    categories_ = categories;
    refill();
}

void CategoryPicker::setSelected(const std::optional<QString>& id) {
    selected_ = id;
    refill();
}

void CategoryPicker::refill() {
    // Clearing and re-adding items fires currentIndexChanged. The flag stops those changes from
    // overwriting selected_ or emitting selectedChanged.
    filling_ = true;
    combo_->clear();
    combo_->addItem(u("بدون تصنيف"), QString());
    // Index 0 is the no-category entry, which is used when nothing is selected.
    int current = 0;
    for (const ProductCategory& c : categories_) {
        combo_->addItem(c.name, c.id);
        if (selected_ && c.id == *selected_) current = combo_->count() - 1;
    }
    // A selected id that no loaded category has shows no entry, and stays selected.
    combo_->setCurrentIndex(selected_ && current == 0 && !unknownShowsNone_ ? -1 : current);
    filling_ = false;
    // Sent after every rebuild, including one caused by setSelected.
    Q_EMIT listChanged();
}
