// The product list's row actions, bulk actions, export and price-list request.

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QUrl>
#include <QVBoxLayout>
#include <memory>

#include "core/api_client.h"
#include "core/async.h"
#include "core/attempt.h"
#include "core/json.h"
#include "core/platform_env.h"
#include "core/wa_phone.h"
#include "screens/design/design_exports.h"
#include "screens/common/support_contact.h"
#include "screens/products/product_list_view.h"
#include "screens/products/products_screen_impl.h"
#include "screens/products/products_style.h"
#include "screens/products/section_brand_sale.h"
#include "screens/screen_registry.h"
#include "services/merchant_tools_service.h"
#include "services/product_templates_service.h"
#include "services/products_service.h"
#include "ui/alert_dialog.h"
#include "ui/app_icon.h"
#include "ui/app_sheet.h"
#include "widgets/choice_chip.h"
#include "kit/ask.h"
#include "kit/controls.h"
#include "kit/paged_list.h"
#include "kit/submit.h"
#include "ui/navigator.h"
#include "ui/snack.h"
#include "ui/tap_surface.h"
#include "widgets/flow_layout.h"

namespace {

using AppTheme::TextRole;
using AppTheme::Tone;

// One entry of an action sheet: a coloured icon, the title and an optional grey subtitle;
// a tap closes the sheet with `key`.
QWidget* actionRow(const QString& key, const QString& icon, const QColor& iconColor, const QString& title,
                   const QString& subtitle = {}, bool danger = false) {
    // The object name "action_" plus the key makes each row findable by its key.
    auto* row = new TapSurface;
    row->setObjectName(QStringLiteral("action_") + key);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(AppTheme::space::lg, AppTheme::space::md, AppTheme::space::lg, AppTheme::space::md);
    h->setSpacing(AppTheme::space::md);
    h->addWidget(kit::icon(icon, AppTheme::size::icon, iconColor), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(AppTheme::space::xxs);
    auto* name = kit::label(title, TextRole::BodyStrong, danger ? Tone::Danger : Tone::Ink);
    name->setObjectName(QStringLiteral("actionTitle"));
    texts->addWidget(name);
    if (!subtitle.isEmpty()) texts->addWidget(kit::paragraph(subtitle, TextRole::Meta, Tone::Muted));
    h->addLayout(texts, 1);
    // The sheet's result is the key as a QVariant, and showActions and bulkMenu read it back with
    // toString().
    row->setOnTap([row, key] { app_sheet::close(row, QVariant(key)); });
    return row;
}

// The number, then the word for product, with no plural form: productCount(3) gives "3" followed
// by that word.
QString productCount(int n) { return QString::number(n) + QStringLiteral(" منتج"); }

// The kind and text chosen in the bulk source sheet.
struct SourceChoice {
    QString by;  // "supplier" or "brand"
    QString value;
};

// The sheet that sets one supplier or brand on every selected product; closes with the kind
// and the text.
class BulkSourceSheet : public QWidget {
public:
    // The column holds, in order, title, kind chips, field, suggestion strip, note and button.
    // sync() and showOffers() run once before any suggestions arrive, so the labels and an empty,
    // hidden strip are already drawn. The suggestion callback checks a QPointer because the sheet
    // may close before it fires.
    explicit BulkSourceSheet(int n) : n_(n) {
        setObjectName(QStringLiteral("bulkSourceSheet"));
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(AppTheme::space::xl, AppTheme::space::xl, AppTheme::space::xl, AppTheme::space::lg);
        col->setSpacing(AppTheme::space::md);
        col->addWidget(kit::label(productCount(n) + QStringLiteral(" محدّد"), TextRole::Title));
        col->addLayout(kinds());
        field_ = new QLineEdit;
        field_->setObjectName(QStringLiteral("sourceField"));
        field_->setMinimumHeight(AppTheme::size::fieldHeight);
        col->addWidget(field_);
        // The store's earlier brands or suppliers, of the chosen kind, as they arrive.
        offers_ = new QWidget;
        offers_->setObjectName(QStringLiteral("sourceSuggestions"));
        flow_ = new FlowLayout(AppTheme::space::sm, offers_);
        col->addWidget(offers_);
        note_ = kit::paragraph(QString(), TextRole::Meta, Tone::Muted);
        note_->setObjectName(QStringLiteral("sourceNote"));
        col->addWidget(note_);
        apply_ = new kit::BusyButton(QString(), QStringLiteral("sourceApply"));
        col->addWidget(apply_);
        connect(field_, &QLineEdit::textChanged, this, [this] { sync(); });
        // The result is a two-item list, kind first and trimmed text second, which askBulkDetails
        // reads by position. An empty text asks to remove the source from the selection, as the
        // button label set in sync() says.
        connect(apply_, &QPushButton::clicked, this, [this] {
            const QStringList pair{brand_->isChecked() ? QStringLiteral("brand") : QStringLiteral("supplier"),
                                   field_->text().trimmed()};
            app_sheet::close(apply_, QVariant(pair));
        });
        sync();
        showOffers();
        QPointer<BulkSourceSheet> self(this);
        brand_suggestions::get([self](const brand_suggestions::Pair& pair) {
            if (!self) return;
            self->suggestions_ = pair;
            self->showOffers();
        });
        field_->setFocus();
    }

private:
    // Supplier or brand: one of the two, supplier first.
    QHBoxLayout* kinds() {
        // Both chips are checkable, and supplier starts checked, so exactly one kind is on from
        // the start.
        supplier_ = new ChoiceChip(QStringLiteral("المورد"), QStringLiteral("sourceSupplier"));
        brand_ = new ChoiceChip(QStringLiteral("الماركة"), QStringLiteral("sourceBrand"));
        supplier_->setCheckable(true);
        brand_->setCheckable(true);
        supplier_->setChecked(true);
        auto* segments = new QHBoxLayout;
        segments->addWidget(supplier_);
        segments->addWidget(brand_);
        segments->addStretch(1);
        // A click toggles a checkable chip, so clicking the checked one would leave neither on.
        // choose() sets both states explicitly, which keeps exactly one checked.
        connect(supplier_, &QPushButton::clicked, this, [this] { choose(false); });
        connect(brand_, &QPushButton::clicked, this, [this] { choose(true); });
        return segments;
    }

    void choose(bool brand) {
        brand_->setChecked(brand);
        supplier_->setChecked(!brand);
        sync();
        showOffers();
    }

    // Runs on every text change and every kind change. QLineEdit cuts text that is already longer
    // than the new limit, so going from supplier (120) to brand (80) can shorten the typed text.
    void sync() {
        const bool isBrand = brand_->isChecked();
        field_->setMaxLength(isBrand ? 80 : 120);
        field_->setPlaceholderText(isBrand ? QStringLiteral("مثلاً: نايكي") : QStringLiteral("مثلاً: مستودع الشام للألبسة"));
        field_->setClearButtonEnabled(false);
        note_->setText(isBrand ? QStringLiteral("الماركة بتبيّن للزبون فوق اسم المنتج.")
                               : QStringLiteral("المورد ما بيشوفه الزبون — بس بتقرير «المبيعات حسب المورد»."));
        // The label depends on the trimmed text. Spaces alone count as empty and show the remove
        // wording.
        apply_->setLabel(field_->text().trimmed().isEmpty() ? QStringLiteral("شيله عن المحدّد")
                                                            : QStringLiteral("حطّه لـ") + productCount(n_));
    }

    // Rebuilds the chips from scratch for the checked kind, using at most the first 12 names. The
    // strip hides when there are none, which is the case until the suggestions arrive.
    void showOffers() {
        kit::clearLayout(flow_);
        const QStringList& list = brand_->isChecked() ? suggestions_.brands : suggestions_.suppliers;
        for (const QString& name : list.mid(0, 12)) {
            QString shown = name;
            shown.replace(QLatin1Char('&'), QStringLiteral("&&"));  // a name, not a shortcut
            auto* chip = new ChoiceChip(shown, QStringLiteral("sourceSuggestion"));
            QLineEdit* field = field_;
            // The lambda captures the unescaped name, so the field gets the name itself and not
            // the doubled ampersands.
            connect(chip, &QPushButton::clicked, field, [field, name] {
                field->setText(name);
                field->setFocus();
            });
            flow_->addWidget(chip);
        }
        offers_->setVisible(flow_->count() > 0);
    }

    // The number of selected products, used only in the title and the button label.
    int n_;
    ChoiceChip* supplier_ = nullptr;
    ChoiceChip* brand_ = nullptr;
    QLineEdit* field_ = nullptr;
    QWidget* offers_ = nullptr;
    FlowLayout* flow_ = nullptr;
    kit::Label* note_ = nullptr;
    kit::BusyButton* apply_ = nullptr;
    // Empty until brand_suggestions::get calls back, and replaced whole each time it does.
    brand_suggestions::Pair suggestions_;
};

QWidget* bulkSourceSheet(int n) { return new BulkSourceSheet(n); }

// What a bulk action needs besides the selection: the category to move to, or the source to set.
struct BulkChoice {
    // The key picked in the bulk menu: show, hide, move, source, copy or delete.
    QString action;
    // The category id for move. It stays unset for the no-category entry and for every other
    // action.
    std::optional<QString> target;
    SourceChoice source;
};

// The snack's text, and whether it is shown as a failure.
struct BulkOutcome {
    QString message;
    bool failed = false;
};

SheetMenu* bulkMenuSheet(int n) {
    auto* menu = new SheetMenu;
    menu->setObjectName(QStringLiteral("bulkMenu"));
    menu->addText(kit::label(productCount(n) + QStringLiteral(" محدّد"), TextRole::Headline));
    menu->addWidget(actionRow(QStringLiteral("show"), QStringLiteral("eye"), AppTheme::success, QStringLiteral("أظهرهن بالمتجر")));
    menu->addWidget(actionRow(QStringLiteral("hide"), QStringLiteral("eye_off"), AppTheme::warning, QStringLiteral("أخفيهن من المتجر")));
    menu->addWidget(actionRow(QStringLiteral("move"), QStringLiteral("apps"), AppTheme::primary, QStringLiteral("انقلهن لتصنيف")));
    // The source row exists only while the brand_supplier add-on is on, so "source" can only be
    // chosen then.
    if (ApiClient::addonOn(QStringLiteral("brand_supplier")))
        menu->addWidget(actionRow(QStringLiteral("source"), QStringLiteral("tag"), AppTheme::primary,
                                  QStringLiteral("حطّ المورد أو الماركة"),
                                  QStringLiteral("مرّة وحدة لكل المحدّد — لتقرير «حسب المورد»")));
    menu->addWidget(actionRow(QStringLiteral("copy"), QStringLiteral("copy"), AppTheme::primary,
                              QStringLiteral("اعمل نسخة من كل واحد"), QStringLiteral("النسخ مخفية لحدّ ما تعدّلها وتفعّلها")));
    menu->addWidget(actionRow(QStringLiteral("delete"), QStringLiteral("delete"), AppTheme::danger, QStringLiteral("احذفهن"),
                              QString(), true));
    return menu;
}

// The second question of an action that has one (the category, the source, the delete's
// confirmation); none when it was dismissed or the page went.
QCoro::Task<std::optional<BulkChoice>> askBulkDetails(QWidget* context, QString action, int n) {
    // Checked after every await, because the page may close while a sheet or a request is open.
    QPointer<QWidget> alive(context);
    BulkChoice choice{action, std::nullopt, {}};
    if (action == QLatin1String("move")) {
        // A failed categories read is not reported: the chooser still opens, with only the
        // no-category entry.
        auto call = ProductsService::categories();
        auto calling = async::attempt(std::move(call));
        auto cats = co_await std::move(calling);
        if (!alive) co_return std::nullopt;
        auto* chooser = new SheetMenu;
        chooser->setObjectName(QStringLiteral("moveChooser"));
        // This entry carries an empty id. Below, that leaves target unset, so sendBulk sends no
        // category for it.
        chooser->addAction(QStringLiteral("apps"), QStringLiteral("بدون تصنيف"), QString(QLatin1String("")))
            ->setObjectName(QStringLiteral("moveNone"));
        if (cats)
            for (const ProductCategory& c : *cats)
                chooser->addAction(QStringLiteral("apps"), c.name, c.id)->setObjectName(QStringLiteral("moveTo_") + c.id);
        auto picking = app_sheet::showAppSheet(context, chooser);
        const app_sheet::Result picked = co_await std::move(picking);
        if (!alive || !picked) co_return std::nullopt;
        const QString id = picked->toString();
        if (!id.isEmpty()) choice.target = id;
    } else if (action == QLatin1String("source")) {
        QWidget* content = bulkSourceSheet(n);
        auto sheet = app_sheet::showAppSheet(context, content);
        const app_sheet::Result picked = co_await std::move(sheet);
        if (!alive || !picked) co_return std::nullopt;
        // value() gives an empty string for a missing item, so a short list gives an empty kind,
        // which sendBulk treats as supplier.
        const QStringList pair = picked->toStringList();
        choice.source = SourceChoice{pair.value(0), pair.value(1)};
    } else if (action == QLatin1String("delete")) {
        kit::ConfirmOptions options;
        options.objectName = QStringLiteral("bulkDeleteDialog");
        options.cancelText = QStringLiteral("تراجع");
        auto asking = kit::confirm(context, QStringLiteral("حذف ") + productCount(n) + QStringLiteral("؟"),
                                   QStringLiteral("بينشالوا من متجرك. الطلبات القديمة بتضلّ متل ما هي."),
                                   QStringLiteral("احذفهن"), true, options);
        const bool yes = co_await std::move(asking);
        if (!alive || !yes) co_return std::nullopt;
    }
    // Show, hide and copy come back with only the action filled in.
    co_return choice;
}

// A copy of each in turn; the first failure stops the round and is named.
QCoro::Task<BulkOutcome> copyEach(QStringList ids) {
    // One duplicate request per product, each awaited before the next, so made counts the copies
    // created before any failure. With 5 ids and the third failing, the message reports 2 copies
    // and the error, and the last two are never tried.
    int made = 0;
    std::optional<QString> stop;
    for (const QString& id : ids) {
        auto call = ProductsService::duplicate(id);
        auto calling = async::attempt(std::move(call));
        auto answer = co_await std::move(calling);
        if (!answer) {
            stop = answer.error();
            break;
        }
        ++made;
    }
    BulkOutcome outcome;
    outcome.failed = stop.has_value();
    outcome.message = outcome.failed
                          ? QStringLiteral("انعملت ") + QString::number(made) + QStringLiteral(" نسخة، ووقفنا: ") + *stop
                          : QStringLiteral("انعملت ") + QString::number(made) + QStringLiteral(" نسخة (مخفية)");
    co_return outcome;
}

// One bulk request for the whole selection, and the line that reports it.
QCoro::Task<BulkOutcome> sendBulk(BulkChoice choice, QStringList ids) {
    // The count comes from the ids sent, not from the current selection.
    const QString count = productCount(static_cast<int>(ids.size()));
    const QString& action = choice.action;
    BulkOutcome outcome;
    QString bulkAction;
    std::optional<QString> status;
    std::optional<QString> category;
    std::optional<QString> value;
    // Each action maps to the server's bulk action name and fills only the argument that action
    // uses; the other optionals stay empty. Show sends status "active" and hide sends "draft".
    if (action == QLatin1String("show") || action == QLatin1String("hide")) {
        bulkAction = QStringLiteral("set_status");
        status = action == QLatin1String("show") ? QStringLiteral("active") : QStringLiteral("draft");
        outcome.message = action == QLatin1String("show") ? QStringLiteral("ظهروا ") + count + QStringLiteral(" بالمتجر")
                                                          : QStringLiteral("انخفوا ") + count;
    } else if (action == QLatin1String("move")) {
        bulkAction = QStringLiteral("move_category");
        category = choice.target;
        outcome.message = QStringLiteral("انتقلوا ") + count;
    } else if (action == QLatin1String("source")) {
        const bool isBrand = choice.source.by == QLatin1String("brand");
        bulkAction = isBrand ? QStringLiteral("set_brand") : QStringLiteral("set_supplier");
        // An empty value is sent as it is, and the message then uses the removal wording.
        value = choice.source.value;
        const QString w = isBrand ? QStringLiteral("الماركة") : QStringLiteral("المورد");
        outcome.message = choice.source.value.isEmpty()
                              ? QStringLiteral("انشال ") + w + QStringLiteral(" عن ") + count
                              : QStringLiteral("صار ") + w + QStringLiteral(" «") + choice.source.value +
                                    QStringLiteral("» لـ") + count;
    } else {
        // Every remaining action arrives here as delete, because bulkMenu sends copy to copyEach
        // and never to this function.
        bulkAction = QStringLiteral("delete");
        outcome.message = QStringLiteral("انحذفوا ") + count;
    }
    auto call = ProductsService::bulk(bulkAction, ids, status, category, value);
    auto calling = async::attempt(std::move(call));
    auto answer = co_await std::move(calling);
    // On failure the prepared success text is replaced by the error text.
    if (!answer) {
        outcome.failed = true;
        outcome.message = answer.error();
    }
    co_return outcome;
}

}  // namespace

namespace products_actions {

// A missing user or store name becomes an empty string, so the text is still built, with a gap
// where the name would be.
QString priceListMessage(const std::optional<QString>& userName, const std::optional<QString>& storeName) {
    return QStringLiteral("مرحبا، أنا ") + userName.value_or(QString()) + QStringLiteral(" من «") +
           storeName.value_or(QString()) + QStringLiteral("» (نقطة البيع).") + QLatin1Char('\n') +
           QStringLiteral("رح ابعتلكن قائمة أسعاري (ملف أو صور) لتعبّوها عندي:");
}

}  // namespace products_actions

// Builds the menu for one product, waits for a choice, and awaits the matching action to its end.
// The template row appears only while its add-on is on. The toggle and soon rows take their icon
// and wording from the product's current state. A dismissed sheet or a closed screen ends here
// with nothing done.
QCoro::Task<> ProductsScreen::Impl::showActions(Product product) {
    QPointer<ProductsScreen> self(q);
    auto* menu = new SheetMenu;
    menu->setObjectName(QStringLiteral("productActions"));
    const QColor primary = AppTheme::primary;
    menu->addWidget(actionRow(QStringLiteral("edit"), QStringLiteral("edit"), primary, QStringLiteral("تعديل المنتج")));
    menu->addWidget(actionRow(QStringLiteral("preview"), QStringLiteral("globe"), primary, QStringLiteral("شوفه بالمتجر"),
                              QStringLiteral("متل ما بيشوفه الزبون — بثيمك وشكل صفحة المنتج")));
    menu->addWidget(actionRow(QStringLiteral("copy"), QStringLiteral("copy"), primary, QStringLiteral("نسخ المنتج"),
                              QStringLiteral("نسخة مخفية بنفس الصور والمتغيّرات — غيّر اللي بدّك وانشرها")));
    if (ApiClient::addonOn(QStringLiteral("templates")))
        menu->addWidget(actionRow(QStringLiteral("template"), QStringLiteral("document_text"), primary,
                                  QStringLiteral("احفظه كقالب"), QStringLiteral("ضيف منتجات جديدة منه بنفس السعر والمتغيّرات")));
    menu->addWidget(actionRow(QStringLiteral("toggle"), product.isActive() ? QStringLiteral("eye_off") : QStringLiteral("eye"),
                              AppTheme::warning,
                              product.isActive() ? QStringLiteral("إيقاف (إخفاء من المتجر)") : QStringLiteral("تفعيل")));
    menu->addWidget(actionRow(QStringLiteral("soon"), QStringLiteral("clock"), AppTheme::warning,
                              product.isComingSoon ? QStringLiteral("إزالة «قريبًا»") : QStringLiteral("علّمه «قريبًا»"),
                              QStringLiteral("يظهر في المتجر بشارة لكن لا يمكن طلبه")));
    menu->addWidget(actionRow(QStringLiteral("up"), QStringLiteral("chevron_up"), primary, QStringLiteral("ارفعه للأعلى في المتجر")));
    menu->addWidget(actionRow(QStringLiteral("down"), QStringLiteral("chevron_down"), primary, QStringLiteral("أنزله للأسفل في المتجر")));
    menu->addWidget(actionRow(QStringLiteral("delete"), QStringLiteral("delete"), AppTheme::danger, QStringLiteral("حذف المنتج"),
                              QString(), true));
    QWidget* context = q;
    auto showing = app_sheet::showAppSheet(context, menu);
    const app_sheet::Result chosen = co_await std::move(showing);
    // A dismissed sheet gives an empty result, and a closed screen must not be touched.
    if (!self || !chosen) co_return;
    const QString key = chosen->toString();
    if (key == QLatin1String("edit")) {
        auto editing = openEdit(product.id);
        co_await std::move(editing);
    } else if (key == QLatin1String("preview")) {
        // The preview page stays open after the sheet: nothing here waits for it.
        async::spawn(store_preview_screen::openProductPreview(q, product.id));
    } else if (key == QLatin1String("copy")) {
        auto copying = duplicate(product);
        co_await std::move(copying);
    } else if (key == QLatin1String("template")) {
        auto saving = saveTemplate(product);
        co_await std::move(saving);
    } else if (key == QLatin1String("toggle")) {
        auto toggling = toggle(product);
        co_await std::move(toggling);
    } else if (key == QLatin1String("soon")) {
        auto marking = toggleSoon(product);
        co_await std::move(marking);
    } else if (key == QLatin1String("up") || key == QLatin1String("down")) {
        const bool up = key == QLatin1String("up");
        auto moving = move(product, up);
        co_await std::move(moving);
    } else if (key == QLatin1String("delete")) {
        auto deleting = confirmDelete(product);
        co_await std::move(deleting);
    }
}

QCoro::Task<> ProductsScreen::Impl::toggle(Product product) {
    QPointer<ProductsScreen> self(q);
    // Requests the opposite of the current status.
    const bool active = !product.isActive();
    auto call = ProductsService::toggleStatus(product.id, active);
    auto calling = async::attempt(std::move(call));
    auto answer = co_await std::move(calling);
    if (!self) co_return;
    if (!answer) {
        common::showAppSnack(q, answer.error(), true);
        co_return;
    }
    // The wording comes from the product as it was before the call, so a product that was active
    // gets the stopped message.
    common::showAppSnack(q, (product.isActive() ? QStringLiteral("تم إيقاف «") : QStringLiteral("تم تفعيل «")) + product.name +
                                QStringLiteral("»"));
    load();
}

// Flips the coming-soon mark and reloads the list on success.
QCoro::Task<> ProductsScreen::Impl::toggleSoon(Product product) {
    QPointer<ProductsScreen> self(q);
    const bool value = !product.isComingSoon;
    auto call = CatalogToolsService::setComingSoon(product.id, value);
    auto calling = async::attempt(std::move(call));
    auto answer = co_await std::move(calling);
    if (!self) co_return;
    if (!answer) {
        common::showAppSnack(q, answer.error(), true);
        co_return;
    }
    // The message follows the value in the server's answer, not the value that was requested.
    common::showAppSnack(q, *answer ? QStringLiteral("«") + product.name + QStringLiteral("» أصبح «قريبًا» — يظهر لكن لا يمكن طلبه")
                                    : QStringLiteral("«") + product.name + QStringLiteral("» عاد متاحًا للطلب"));
    load();
}

// Moves one place up or down in the store's order and reloads the list only when something moved.
QCoro::Task<> ProductsScreen::Impl::move(Product product, bool up) {
    QPointer<ProductsScreen> self(q);
    auto call = CatalogToolsService::moveProduct(product.id, up);
    auto calling = async::attempt(std::move(call));
    auto answer = co_await std::move(calling);
    if (!self) co_return;
    if (!answer) {
        common::showAppSnack(q, answer.error(), true);
        co_return;
    }
    // An answer of zero means the product is already first or last, so only a note is shown and
    // the list is not reloaded.
    if (*answer == 0) {
        common::showAppSnack(q, up ? QStringLiteral("هذا أول منتج") : QStringLiteral("هذا آخر منتج"));
        co_return;
    }
    load();
}

// On success the list reloads first and then the copy opens in the editor; this task ends only
// when the editor does.
QCoro::Task<> ProductsScreen::Impl::duplicate(Product product) {
    QPointer<ProductsScreen> self(q);
    auto call = ProductsService::duplicate(product.id);
    auto calling = async::attempt(std::move(call));
    auto answer = co_await std::move(calling);
    if (!self) co_return;
    if (!answer) {
        common::showAppSnack(q, answer.error(), true);
        co_return;
    }
    const QString copyId = *answer;
    // An empty id in the answer ends here with no message, no reload and no editor.
    if (copyId.isEmpty()) co_return;
    common::showAppSnack(q, QStringLiteral("انعملت نسخة من «") + product.name + QStringLiteral("» — عدّلها وفعّلها"));
    load();
    auto editing = openEdit(copyId);
    co_await std::move(editing);
}

QCoro::Task<> ProductsScreen::Impl::saveTemplate(Product product) {
    QPointer<ProductsScreen> self(q);
    // The name field starts with the product's name and accepts up to 60 characters.
    auto* dialog = new AlertDialog(QStringLiteral("اسم القالب"));
    dialog->setObjectName(QStringLiteral("templateNameDialog"));
    auto* field = new QLineEdit(product.name);
    field->setObjectName(QStringLiteral("templateName"));
    field->setPlaceholderText(QStringLiteral("مثلاً: قميص قطن"));
    field->setMaxLength(60);
    field->setMinimumHeight(AppTheme::size::fieldHeight);
    dialog->setContent(field);
    dialog->addAction(QStringLiteral("إلغاء"), QVariant())->setObjectName(QStringLiteral("templateCancel"));
    // Cancel's value is an invalid QVariant. Because save's own handler is removed below, only a
    // save press can close with a valid value.
    QPushButton* save = dialog->addAction(QStringLiteral("احفظ"), QVariant(), AlertDialog::ActionKind::Filled);
    save->setObjectName(QStringLiteral("templateSave"));
    // The save closes with the trimmed text; the dialog's own value would be fixed when built.
    QObject::disconnect(save, &QPushButton::clicked, nullptr, nullptr);
    QObject::connect(save, &QPushButton::clicked, field, [field] { app_sheet::close(field, QVariant(field->text().trimmed())); });
    field->setFocus();
    QWidget* context = q;
    auto showing = app_sheet::showAppDialog(context, dialog);
    const app_sheet::Result named = co_await std::move(showing);
    // An invalid value means cancel was pressed.
    if (!self || !named || !named->isValid()) co_return;
    const QString name = named->toString();
    // A name that is blank after trimming sends no request.
    if (name.isEmpty()) co_return;
    // Templates are made by the server from the stored product.
    const QString productId = product.id;
    auto call = ProductTemplatesService::saveFrom(productId, name);
    auto calling = async::attempt(std::move(call));
    auto answer = co_await std::move(calling);
    if (!self) co_return;
    if (!answer) {
        common::showAppSnack(q, answer.error(), true);
        co_return;
    }
    common::showAppSnack(q, QStringLiteral("انحفظ القالب «") + name + QStringLiteral("» — بتلاقيه بـ«منتج جديد» ← «من قالب»"));
}

// The row is removed at once, and the delete request waits until the undo window closes. Undo puts
// the row back, and so does a failed request, which also shows its error. When no row matches,
// remove gives nothing and the function does nothing.
QCoro::Task<> ProductsScreen::Impl::confirmDelete(Product product) {
    QPointer<ProductsScreen> self(q);
    const QString id = product.id;
    auto removed = paged->remove([&id](const Product& p) { return p.id == id; });
    if (!removed) co_return;
    const QString message = QStringLiteral("انحذف «") + product.name + QStringLiteral("»");
    QWidget* context = q;
    auto waiting = common::undoWindow(context, message);
    const bool goAhead = co_await std::move(waiting);
    // The row is put back only while the screen exists.
    if (!goAhead) {
        if (!self) co_return;
        paged->putBack(*removed);  // clamped to the rows there are now
        co_return;
    }
    // The snack said it was deleted: the request goes out even when the screen is gone.
    auto call = ProductsService::del(product.id);
    auto calling = async::attempt(std::move(call));
    auto answer = co_await std::move(calling);
    if (!self) co_return;
    if (answer) {
        productChanges->covered();  // the row is already gone here
        co_return;
    }
    paged->putBack(*removed);
    common::showAppSnack(q, answer.error(), true);
}

// Asks which action to run, then any second question, then runs the action. The selection is
// cleared and the list reloaded after failure as well as after success.
QCoro::Task<> ProductsScreen::Impl::bulkMenu() {
    // Runs in the bulk bar's lock: a second press, or a change of the selection, waits for it.
    QPointer<ProductsScreen> self(q);
    // Count and ids are taken before any await, so the work uses the selection as it was when the
    // button was pressed.
    const int n = static_cast<int>(selection.size());
    const QStringList ids = selection;
    QWidget* context = q;
    QString action;
    std::optional<BulkChoice> choice;
    {
        // The questions are not the work yet: the button stays locked without its pulse.
        kit::QuietBusy asking;
        auto showing = app_sheet::showAppSheet(context, bulkMenuSheet(n));
        const app_sheet::Result chosen = co_await std::move(showing);
        if (!self || !chosen) co_return;
        action = chosen->toString();
        auto details = askBulkDetails(context, action, n);
        choice = co_await std::move(details);
        if (!self || !choice) co_return;
    }
    // Copy makes one request per product through copyEach; every other action is a single bulk
    // request.
    auto running = action == QLatin1String("copy") ? copyEach(ids) : sendBulk(*choice, ids);
    const BulkOutcome outcome = co_await std::move(running);
    if (!self) co_return;
    // The selection clears only once the work has finished. When the sheets were dismissed, the
    // selection stays as it was.
    selection.clear();
    syncSelection();
    common::showAppSnack(q, outcome.message, outcome.failed);
    load();
}

// Exports using the list's current status filter. A progress snack appears first, and only a
// failure adds a second one.
QCoro::Task<> ProductsScreen::Impl::exportSheet() {
    QPointer<ProductsScreen> self(q);
    common::showAppSnack(q, QStringLiteral("نجهّز الملف…"));
    std::optional<QString> statusArg = status;
    auto call = ExportService::products(statusArg);
    auto calling = async::attempt(std::move(call));
    auto answer = co_await std::move(calling);
    // Success shows nothing more here.
    if (!self || answer) co_return;
    // A server failure shows the server's own text; any other failure shows a general message.
    common::showAppSnack(q, answer.failure().fromServer ? answer.error() : QStringLiteral("تعذّر التصدير"), true);
}

// Builds a greeting from the signed-in user and store names and opens a chat link to the support
// number outside the program.
QCoro::Task<> ProductsScreen::Impl::sendPriceList() {
    QPointer<ProductsScreen> self(q);
    const QString text = products_actions::priceListMessage(ApiClient::userName, ApiClient::storeName);
    std::optional<QString> link = wa_phone::waLink(common::kSupportWhatsApp, text);
    auto launching = platform_env::launchExternalSafe(link);
    const bool opened = co_await std::move(launching);
    // A failure to open is reported only while the screen still exists.
    if (self && !opened) common::showAppSnack(q, QStringLiteral("تعذّر فتح واتساب."), true);
}
