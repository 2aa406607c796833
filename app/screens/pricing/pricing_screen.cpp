/*
 * Builds the pricing page: a markup card, a bulk price change card, a history of past bulk
 * changes, and an optional banner built from the fx guard's pct, from and to fields. The page
 * state lives in Impl. Each input handler writes one field there and calls refreshBulk, which
 * redraws the controls from that state. A bulk change must be previewed first. The preview is
 * stored with a key made from all the inputs, so any later edit hides it along with the apply
 * button, and apply sends only a change whose preview still matches. Preview, apply and undo share
 * one submit group, and the async work holds a QPointer so it stops once the page is gone.
 */
#include "screens/pricing/pricing_screen.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <cmath>
#include <optional>

#include "core/api_client.h"
#include "core/async.h"
#include "core/attempt.h"
#include "core/formatters.h"
#include "models/category_pricing.h"
#include "models/pricing_rules.h"
#include "models/product.h"
#include "screens/common/pricing_common.h"
#include "screens/common/utf8.h"
#include "screens/pricing/pricing_settings_sheet.h"
#include "services/products_service.h"
#include "ui/alert_dialog.h"
#include "ui/app_icon.h"
#include "ui/app_sheet.h"
#include "widgets/choice_chip.h"
#include "kit/ask.h"
#include "kit/controls.h"
#include "kit/load_view.h"
#include "kit/submit.h"
#include "ui/snack.h"
#include "widgets/card_frame.h"
#include "widgets/elided_label.h"
#include "widgets/list_skeleton.h"

namespace {

// Hands Fmt::count the four word forms for n products, used in the preview summary, the apply
// label and the undo question.
QString pricingProducts(int64_t n) { return Fmt::count(n, u("منتج واحد"), u("منتجين"), u("منتجات"), u("منتجًا")); }

// The history card's count, with the dual form of this card.
QString historyCount(int64_t n) {
    // One and two use fixed words with no number. Any other count is the number followed by one of
    // two plurals.
    if (n == 1) return u("منتج واحد");
    if (n == 2) return u("منتجان");
    // Only the last two digits choose the plural. For example, 105 gives rest 5 and the first
    // form, 13 gives the second form, and 0 takes the first form.
    const int64_t rest = n % 100;
    return Fmt::number(n) + QLatin1Char(' ') + (n == 0 || (rest >= 3 && rest <= 10) ? u("منتجات") : u("منتجًا"));
}

// One bulk mode. key is the value stored in mode and sent to the service, segment is the chip
// text, help and caption are shown above the value field, and hint is its placeholder.
struct Mode {
    const char* key;
    const char* segment;
    const char* help;
    const char* caption;
    const char* hint;
};
// The left-to-right mark keeps the minus sign in front of its number inside Arabic text.
const Mode kModes[] = {
    {"percent", "نسبة ±", "اكتب 10 لترفع الأسعار 10٪، أو \u200E-15 لتخفضها 15٪.", "النسبة %", "10"},
    {"multiply", "ضرب × رقم", "كل سعر × الرقم: 1.1 = زيادة 10٪، و0.01 = حذف صفرين من الأسعار.", "الرقم", "1.1"},
    {"markup", "من سعر الشراء", "سعر البيع = سعر الشراء × (1 + نسبة الربح). المنتجات بلا سعر شراء تبقى كما هي.",
     "نسبة الربح %", "10"},
};

// Linear search by key. An unknown key falls back to the first entry, percent.
const Mode& modeOf(const QString& key) {
    for (const Mode& m : kModes)
        if (key == QLatin1String(m.key)) return m;
    return kModes[0];
}

// The three first reads, handed together from loadAll to fill.
struct PricingLoaded {
    PricingSettings settings;
    std::vector<ProductCategory> categories;
    std::vector<PriceAdjustment> history;
};

QCoro::Task<PricingLoaded> loadAll() {
    // The three reads run together; each is awaited to its end before a failure counts.
    auto settingsCall = ProductsService::pricingSettings();
    // Each call is created before any await, so the three requests are already under way together.
    auto categoriesCall = ProductsService::categories();
    auto historyCall = ProductsService::priceHistory();
    // attempt holds a failure as a value, so one failed read does not abandon the others while
    // they are still running.
    auto settingsRead = async::attempt(std::move(settingsCall));
    auto categoriesRead = async::attempt(std::move(categoriesCall));
    auto historyRead = async::attempt(std::move(historyCall));
    auto settings = co_await std::move(settingsRead);
    auto categories = co_await std::move(categoriesRead);
    auto history = co_await std::move(historyRead);
    // Failures are rethrown in this order, so when several reads fail, the settings error is the
    // one the load view gets.
    if (!settings) std::rethrow_exception(settings.failure().error);
    if (!categories) std::rethrow_exception(categories.failure().error);
    if (!history) std::rethrow_exception(history.failure().error);
    co_return PricingLoaded{std::move(*settings), std::move(*categories), std::move(*history)};
}

// A white card with a bold title, an optional grey subtitle and its content below.
QVBoxLayout* pricingCard(QVBoxLayout* column, const QString& objectName, const QString& title, const QString& subtitle,
                  QWidget** frameOut = nullptr) {
    // The card is appended to column at call time, so the order of the calls sets the order on the
    // page. The returned layout is where the caller adds the content.
    auto* frame = new CardFrame;
    frame->setObjectName(objectName);
    auto* v = new QVBoxLayout(frame);
    v->setContentsMargins(AppTheme::space::lg, AppTheme::space::lg, AppTheme::space::lg, AppTheme::space::lg);
    v->setSpacing(AppTheme::space::sm);
    v->addWidget(kit::label(title, AppTheme::TextRole::Headline));
    if (!subtitle.isEmpty()) v->addWidget(kit::paragraph(subtitle, AppTheme::TextRole::Meta, AppTheme::Tone::Muted));
    column->addWidget(frame);
    if (frameOut) *frameOut = frame;
    return v;
}

// A checkbox with a muted note underneath. onToggle receives the new checked state on each toggle.
QWidget* checkRow(const QString& objectName, const QString& title, const QString& note, bool checked,
                  std::function<void(bool)> onToggle) {
    auto* box = new QWidget;
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(AppTheme::space::xxs);
    auto* check = new QCheckBox(title);
    check->setObjectName(objectName);
    check->setChecked(checked);
    // The row box is the connection's context, so the handler stops when the row is destroyed.
    QObject::connect(check, &QCheckBox::toggled, box, std::move(onToggle));
    v->addWidget(check);
    auto* n = kit::paragraph(note, AppTheme::TextRole::Caption, AppTheme::Tone::Muted);
    // The note is indented on the left by the xl step so it sits apart from the checkbox.
    n->setContentsMargins(AppTheme::space::xl, 0, 0, 0);
    v->addWidget(n);
    return box;
}

}  // namespace

// Page state and widget pointers. The refresh methods rebuild the widgets from the state fields
// and never the other way round.
struct PricingScreen::Impl {
    // ---- state
    std::optional<PricingSettings> settings;
    std::vector<ProductCategory> categories;
    std::vector<PriceAdjustment> history;
    // Always one of the kModes keys. It starts as percent.
    QString mode = QStringLiteral("percent");
    // Either "all" or "category". categoryId counts only with "category".
    QString scope = QStringLiteral("all");
    std::optional<QString> categoryId;
    // Empty until the user picks in the rounding list. After that the pick overrides the store's
    // rounding.
    std::optional<double> roundingChoice;
    bool compareAt = true;
    bool cost = false;
    bool setAuto = true;
    // A preview counts only while previewKey equals inputsKey(), so both are set together and
    // cleared together.
    std::optional<BulkPricePreview> preview;
    QString previewKey;
    // The fx guard's answer. An empty value or a non-object draws no banner.
    std::optional<Json> fx;

    // ---- widgets
    kit::LoadView* view = nullptr;
    // Holds the banner, when there is one, above the cards.
    QVBoxLayout* fxHolder = nullptr;
    kit::Label* markupLine = nullptr;
    QPushButton* editMarkup = nullptr;
    kit::Label* autoLine = nullptr;
    QButtonGroup* modes = nullptr;
    kit::Label* modeHelp = nullptr;
    kit::Label* valueCaption = nullptr;
    QLineEdit* value = nullptr;
    QComboBox* rounding = nullptr;
    ChoiceChip* scopeAll = nullptr;
    ChoiceChip* scopeCategory = nullptr;
    QWidget* categoryBox = nullptr;
    QComboBox* category = nullptr;
    QWidget* setAutoRow = nullptr;
    QWidget* compareAtRow = nullptr;
    QWidget* costRow = nullptr;
    CardFrame* previewPanel = nullptr;
    QVBoxLayout* previewRows = nullptr;
    kit::BusyButton* previewButton = nullptr;
    kit::BusyButton* applyButton = nullptr;
    // Preview, apply and every undo of the history: one runs at a time.
    kit::SubmitGroup* actions = nullptr;
    QVBoxLayout* historyRows = nullptr;

    // ---- derived values
    [[nodiscard]] double effectiveRounding() const {
        // The user's pick comes first, then the store's rounding, then 0 while the settings are
        // not loaded.
        if (roundingChoice) return *roundingChoice;
        return settings ? settings->rounding : 0;
    }
    // Read fresh from the field on every call. It is empty when the text does not parse as a
    // number.
    [[nodiscard]] std::optional<double> typedValue() const { return pricing_rules::typed(value->text()); }
    // Every input that changes the preview, joined with '|'. It uses the raw field text, so typing
    // "10" and then "10.0" gives a new key and hides the old preview even though the number is the
    // same.
    [[nodiscard]] QString inputsKey() const {
        return QStringList{mode,
                           value->text(),
                           scope,
                           categoryId.value_or(QString()),
                           Fmt::trimNum(effectiveRounding()),
                           compareAt ? u("1") : u("0"),
                           cost ? u("1") : u("0"),
                           setAuto ? u("1") : u("0")}
            .join(QLatin1Char('|'));
    }
    // Null when no preview exists or when any input changed after it was fetched. The preview
    // panel and the choice between the preview and apply buttons both follow it.
    [[nodiscard]] const BulkPricePreview* validPreview() const {
        return preview && previewKey == inputsKey() ? &*preview : nullptr;
    }
    [[nodiscard]] bool canPreview() const {
        // Category scope needs a chosen category before anything can be previewed.
        if (scope == QLatin1String("category") && !categoryId) return false;
        // In markup mode an empty field is enough when the store has a markup; the placeholder
        // then shows the store's figure.
        if (mode == QLatin1String("markup")) return typedValue() || (settings && settings->markup);
        return typedValue().has_value();
    }
    // Snapshot of the inputs for the preview and apply calls. value stays empty when nothing
    // parses, which canPreview allows only in markup mode with a store markup.
    [[nodiscard]] BulkPriceValues values() const {
        BulkPriceValues v;
        v.categoryId = categoryId;
        v.compareAt = compareAt;
        v.cost = cost;
        v.mode = mode;
        v.scope = scope;
        v.setAuto = setAuto;
        v.rounding = effectiveRounding();
        v.value = typedValue();
        return v;
    }

    // False until the submit group exists, and while no action runs.
    [[nodiscard]] bool busy() const { return actions && actions->isRunning(); }

    // ---- the parts of the page
    void fill(PricingLoaded loaded) {
        // The state is stored first, because each refresh below reads it.
        settings = std::move(loaded.settings);
        categories = std::move(loaded.categories);
        history = std::move(loaded.history);
        refreshMarkup();
        // The rounding list and the categories are rebuilt before refreshBulk, because refreshBulk
        // selects the current rounding and category inside those lists.
        refreshRoundingList();
        refreshCategories();
        refreshBulk();
        refreshHistory();
    }

    void refreshFx(PricingScreen* screen) {
        // Cleared first, so repeated calls replace the banner instead of stacking banners.
        kit::clearLayout(fxHolder);
        if (!fx || !fx->is_object()) return;
        const double pct = formatters::asDouble(json::field(*fx, "pct"));
        const double from = formatters::asDouble(json::field(*fx, "from"));
        const double to = formatters::asDouble(json::field(*fx, "to"));
        // Only a positive pct counts as up. Zero or a negative value gets the down wording and the
        // success tint.
        const bool up = pct > 0;
        auto* banner = new CardFrame;
        banner->setObjectName(QStringLiteral("fxBanner"));
        banner->setBorderless();
        banner->setFill(AppTheme::tileBg(up ? AppTheme::warning : AppTheme::success));
        auto* v = new QVBoxLayout(banner);
        v->setContentsMargins(AppTheme::space::lg, AppTheme::space::md, AppTheme::space::lg, AppTheme::space::md);
        v->setSpacing(AppTheme::space::sm);
        // The title uses the absolute value, so for example -2.5 shows as 2.5 next to the down
        // wording.
        auto* title = kit::label((up ? u("📈 ارتفع الدولار") : u("📉 انخفض الدولار")) + QLatin1Char(' ') +
                                     pricing_rules::oneDecimal(std::fabs(pct)) + u("٪"),
                                 AppTheme::TextRole::BodyStrong);
        title->setObjectName(QStringLiteral("fxTitle"));
        v->addWidget(title);
        auto* text = kit::paragraph(u("من ") + pricing_rules::oneDecimal(from) + u(" إلى ") +
                                        pricing_rules::oneDecimal(to) + u(" ل.س. ") +
                                        (up ? u("إذا كنت تشتري بضاعتك بالدولار، فقد أصبحت أسعارك أقل من كلفتها.")
                                            : u("إذا أردت المنافسة بالسعر، يمكنك خفض أسعارك.")),
                                    AppTheme::TextRole::Meta, AppTheme::Tone::Muted);
        text->setObjectName(QStringLiteral("fxText"));
        v->addWidget(text);
        // The sign stays in front of the number: "+3.5" up, "-2.5" down.
        const QString signedPct = (up ? u("+") : QString()) + pricing_rules::oneDecimal(pct);
        auto* fillButton = new QPushButton(u("املأ ") + signedPct + u("٪ في التعديل أدناه (ترى المعاينة قبل التطبيق)"));
        fillButton->setObjectName(QStringLiteral("fxFill"));
        fillButton->setProperty("kind", "filled");
        fillButton->setMinimumHeight(AppTheme::size::fieldHeight);
        // The field gets the number without a plus sign, for example 3.5 or -2.5, which percent
        // mode reads as a raise or a cut.
        const QString typed = pricing_rules::oneDecimal(pct);
        // setText alone would refresh only when the text changes. The explicit reset and
        // refreshBulk also cover a switch from another mode with the same text, and never leave an
        // old preview shown.
        QObject::connect(fillButton, &QPushButton::clicked, screen, [this, typed] {
            mode = QStringLiteral("percent");
            value->setText(typed);
            preview.reset();
            previewKey.clear();
            refreshBulk();
        });
        v->addWidget(fillButton);
        fxHolder->addWidget(banner);
        fxHolder->addSpacing(AppTheme::space::md);
    }

    void refreshMarkup() {
        // The markup is optional even after loading. Without it the line asks the user to set one
        // and the button says so.
        const bool has = settings && settings->markup;
        markupLine->setText(has ? Fmt::trimNum(*settings->markup) + u("٪ · ") +
                                      PricingSettings::roundingLabel(settings->rounding)
                                : u("لا توجد نسبة للمتجر بعد"));
        editMarkup->setText(has ? u("تعديل") : u("حدّد"));
        const int64_t autoCount = settings ? settings->autoCount : 0;
        // Hidden when there are no auto-priced products or before the settings load.
        autoLine->setVisible(autoCount > 0);
        autoLine->setText(u("منتجات مسعّرة آليًا: ") + Fmt::number(autoCount) + u("."));
    }

    void refreshRoundingList() {
        // Without the blocker, clearing and refilling would fire currentIndexChanged, and the
        // handler would overwrite roundingChoice with a value the user never picked.
        const QSignalBlocker quiet(rounding);
        rounding->clear();
        // Before the settings load, the steps come from a default PricingSettings. Each item
        // carries its step as data.
        for (double step : pricing_rules::roundingSteps(settings.value_or(PricingSettings{})))
            rounding->addItem(PricingSettings::roundingLabel(step), step);
    }

    void refreshCategories() {
        // Without the blocker, clear() would reach the handler with no current data and wipe
        // categoryId, so a reload would lose the chosen category.
        const QSignalBlocker quiet(category);
        category->clear();
        for (const ProductCategory& c : categories) category->addItem(c.name, c.id);
    }

    void refreshBulk() {
        const Mode& m = modeOf(mode);
        // Rechecks the chip of the current mode, which the fx fill button can change without a
        // click.
        for (QAbstractButton* b : modes->buttons())
            b->setChecked(b->property("mode").toString() == mode);
        modeHelp->setText(u(m.help));
        valueCaption->setText(u(m.caption));
        const bool markupMode = mode == QLatin1String("markup");
        // In markup mode with a store markup, the placeholder shows that figure, because an empty
        // field then uses it.
        value->setPlaceholderText(markupMode && settings && settings->markup
                                      ? u("المتجر ") + Fmt::trimNum(*settings->markup)
                                      : u(m.hint));
        pricing_ui::showRounding(rounding, effectiveRounding());
        scopeAll->setChecked(scope == QLatin1String("all"));
        scopeCategory->setChecked(scope == QLatin1String("category"));
        categoryBox->setVisible(scope == QLatin1String("category"));
        {
            const QSignalBlocker quiet(category);
            // The blocker stops this selection from feeding back into categoryId. When the id is
            // missing, findData gives -1 and nothing is shown as selected.
            category->setCurrentIndex(categoryId ? category->findData(*categoryId) : -1);
        }
        // The setAuto option is shown only in markup mode, and compareAt and cost only in the
        // other modes. values() still sends all three flags.
        setAutoRow->setVisible(markupMode);
        compareAtRow->setVisible(!markupMode);
        costRow->setVisible(!markupMode);
        // Preview before action: both read validPreview, and the panel must match the button that
        // is shown.
        refreshPreview();
        refreshAction();
    }

    void refreshPreview() {
        const BulkPricePreview* p = validPreview();
        previewPanel->setVisible(p != nullptr);
        kit::clearLayout(previewRows);
        // The panel stays hidden and empty until a preview matches the current inputs.
        if (!p) return;
        QString summary = u("سيتغيّر سعر ") + pricingProducts(p->changed) + u(" من أصل ") + Fmt::number(p->products) + u(".");
        // Each skipped count is mentioned only when it is at least 1.
        if (p->skippedNoCost >= 1)
            summary += u(" المنتجات بلا سعر شراء (") + Fmt::number(p->skippedNoCost) + u(") تبقى كما هي.");
        if (p->skippedAuto >= 1)
            summary += u(" المنتجات المسعّرة آليًا (") + Fmt::number(p->skippedAuto) +
                       u(") لن تتغيّر — سعرها من سعر الشراء (غيّر نسبة الربح، أو علّم «سعر الشراء أيضًا»).");
        auto* summaryLabel = kit::paragraph(summary, AppTheme::TextRole::BodyStrong);
        summaryLabel->setObjectName(QStringLiteral("previewSummary"));
        previewRows->addWidget(summaryLabel);
        bool warn = false;
        for (const PriceSample& s : p->samples)
            if (s.before > 0 && (s.after / s.before > 5 || s.after / s.before < 0.2)) warn = true;
        if (warn) {
            auto* w = kit::paragraph(u("⚠️ هناك أسعار ستصبح أكثر من 5 أضعاف أو أقل من الخُمس — تأكّد من الرقم."),
                                     AppTheme::TextRole::BodyStrong, AppTheme::Tone::Warning);
            w->setObjectName(QStringLiteral("previewWarning"));
            previewRows->addWidget(w);
        }
        for (const PriceSample& s : p->samples) {
            auto* row = new QWidget;
            row->setObjectName(QStringLiteral("previewSample"));
            row->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
            auto* h = new QHBoxLayout(row);
            h->setContentsMargins(0, 0, 0, 0);
            h->setSpacing(AppTheme::space::xs);
            auto* name = new ElidedLabel(s.name);
            h->addWidget(name, 1);
            h->addWidget(kit::label(Fmt::money(s.before, ApiClient::currency), AppTheme::TextRole::Meta,
                                    AppTheme::Tone::Muted));
            h->addWidget(kit::label(u("  ←  "), AppTheme::TextRole::Meta, AppTheme::Tone::Muted));
            h->addWidget(kit::label(Fmt::money(s.after, ApiClient::currency), AppTheme::TextRole::MetaStrong));
            previewRows->addWidget(row);
        }
        // Shown now rather than on the next turn, so the panel is measured with its rows.
        for (int i = 0; i < previewRows->count(); ++i)
            if (QWidget* w = previewRows->itemAt(i)->widget()) w->show();
        // Forces the layout to recompute now that every row is visible.
        previewRows->activate();
    }

    void refreshAction() {
        const BulkPricePreview* p = validPreview();
        // Exactly one of the two buttons is visible: preview while no preview matches, apply once
        // one does.
        previewButton->setVisible(p == nullptr);
        applyButton->setVisible(p != nullptr);
        previewButton->setEnabled(!busy() && canPreview());
        if (p) applyButton->setLabel(u("طبّق على ") + pricingProducts(p->changed));
        // Apply is disabled while any action runs, and also when the matching preview would change
        // no product.
        applyButton->setEnabled(!busy() && p && p->changed != 0);
    }

    void refreshHistory() {
        // Rebuilt from scratch on every call. The old undo buttons go with the cleared rows.
        kit::clearLayout(historyRows);
        if (history.empty()) {
            auto* none = kit::paragraph(u("لم تُجرِ أي تعديل بالجملة بعد."), AppTheme::TextRole::Meta,
                                        AppTheme::Tone::Muted);
            none->setObjectName(QStringLiteral("historyEmpty"));
            historyRows->addWidget(none);
            return;
        }
        bool first = true;
        for (const PriceAdjustment& a : history) {
            // Dividers go only between rows, never before the first row.
            if (!first) historyRows->addWidget(kit::divider());
            first = false;
            auto* row = new QWidget;
            row->setObjectName(QStringLiteral("historyRow"));
            auto* h = new QHBoxLayout(row);
            h->setContentsMargins(0, AppTheme::space::xs, 0, AppTheme::space::xs);
            auto* texts = new QVBoxLayout;
            texts->setSpacing(AppTheme::space::xxs);
            auto* title = kit::label(a.label(), AppTheme::TextRole::BodyStrong);
            title->setObjectName(QStringLiteral("historyTitle"));
            texts->addWidget(title);
            QString sub = historyCount(a.productsCount);
            if (a.createdAt) sub += u(" · ") + Fmt::dateTime(*a.createdAt);
            texts->addWidget(kit::label(sub, AppTheme::TextRole::Meta, AppTheme::Tone::Muted));
            h->addLayout(texts, 1);
            // An undone entry shows a muted label instead of a button, so it cannot be undone
            // twice from this list.
            if (a.undone) {
                auto* done = kit::label(u("تم التراجع"), AppTheme::TextRole::Meta, AppTheme::Tone::Muted);
                done->setObjectName(QStringLiteral("undone_") + a.id);
                h->addWidget(done);
            } else {
                auto* b = new QPushButton(u("تراجع"));
                // undo() finds the button again by this name, so the id must stay unique among the
                // rows.
                b->setObjectName(QStringLiteral("undo_") + a.id);
                b->setProperty("kind", "text");
                b->setIcon(app_icon::icon(QStringLiteral("arrow_clockwise"), AppTheme::primary));
                // Copied into the handler, because a reload replaces history and would otherwise
                // leave it pointing at a discarded entry.
                const QString id = a.id;
                const int64_t count = a.productsCount;
                QObject::connect(b, &QPushButton::clicked, b, [this, id, count] { onUndo(id, count); });
                // Joining the group puts this undo under the same one-at-a-time lock as preview
                // and apply.
                actions->add(b);
                h->addWidget(b);
            }
            historyRows->addWidget(row);
        }
    }
    // Set by the constructor with a guarded pointer to the screen. Impl calls it because the undo
    // coroutine is a screen member.
    std::function<void(QString, int64_t)> onUndo;
};

PricingScreen::PricingScreen(QWidget* parent) : kit::Page(u("التسعير"), Body::Scroll, parent), d(std::make_unique<Impl>()) {
    setObjectName(QStringLiteral("pricingScreen"));
    setPageKey(QStringLiteral("pricing"), Aid::Lesson);
    // Every async path captures this guarded pointer and checks it after each await, so results
    // that arrive after the page closes are dropped.
    QPointer<PricingScreen> self(this);
    // Created before the cards, because buildPreviewAndApply and refreshHistory add their buttons
    // to it.
    d->actions = new kit::SubmitGroup(this);
    // What the buttons may do is read again once an action is over.
    connect(d->actions, &kit::SubmitGroup::runningChanged, this, [self](bool running) {
        if (self && !running) self->d->refreshAction();
    });

    auto* content = new QWidget;
    // Never squeezed below what the cards need: the page scrolls instead.
    content->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(AppTheme::space::md);
    // Stays empty until askFxGuard answers with an object.
    d->fxHolder = new QVBoxLayout;
    d->fxHolder->setContentsMargins(0, 0, 0, 0);
    d->fxHolder->setSpacing(0);
    col->addLayout(d->fxHolder);
    buildMarkupCard(col);
    buildBulkCard(col);
    buildHistoryCard(col);
    col->addStretch(1);

    // The load view shows the skeleton until load() delivers the data, and then shows content.
    d->view = new kit::LoadView(content, new CardsSkeleton);
    d->view->setObjectName(QStringLiteral("pricingLoad"));
    column()->addWidget(d->view, 1);

    // Each undo runs as its own detached task. The pointer check inside it covers a page closed in
    // the meantime.
    d->onUndo = [self](QString id, int64_t count) { async::spawn(undo(self, std::move(id), count)); };
    // Draws the controls for the default state, percent mode with no settings, before any data
    // arrives.
    d->refreshBulk();
    load();
    // Asked once per opening, beside the first load; a refresh does not ask again.
    async::spawn(askFxGuard(self));
}

// Only the structure is built here. refreshMarkup fills the texts once the settings are known.
void PricingScreen::buildMarkupCard(QVBoxLayout* col) {
    Impl* p = d.get();
    QPointer<PricingScreen> self(this);
    QVBoxLayout* markup = pricingCard(col, QStringLiteral("markupCard"), u("نسبة الربح"),
                               u("المنتجات المسعّرة آليًا تأخذ سعرها منها: سعر الشراء + النسبة."));
    auto* markupRow = new QHBoxLayout;
    p->markupLine = kit::label(QString(), AppTheme::TextRole::BodyStrong);
    p->markupLine->setObjectName(QStringLiteral("markupLine"));
    p->editMarkup = new QPushButton;
    p->editMarkup->setObjectName(QStringLiteral("editMarkup"));
    p->editMarkup->setMinimumHeight(AppTheme::size::fieldHeight);
    markupRow->addWidget(p->markupLine, 1);
    markupRow->addWidget(p->editMarkup);
    markup->addLayout(markupRow);
    p->autoLine = kit::label(QString(), AppTheme::TextRole::Meta, AppTheme::Tone::Muted);
    p->autoLine->setObjectName(QStringLiteral("autoCount"));
    markup->addWidget(p->autoLine);
    // The sheet opens only after the settings have loaded; editSettings returns at once otherwise.
    connect(p->editMarkup, &QPushButton::clicked, this, [self] { async::spawn(editSettings(self)); });
}

void PricingScreen::buildBulkCard(QVBoxLayout* col) {
    QVBoxLayout* bulk = pricingCard(col, QStringLiteral("bulkCard"), u("تعديل الأسعار بالجملة"),
                             u("كل تعديل يمكنك التراجع عنه من «آخر التعديلات» أدناه."));
    // The order of these calls is the order of the rows inside the bulk card.
    buildModes(bulk);
    buildValueRow(bulk);
    buildScope(bulk);
    buildOptionRows(bulk);
    buildPreviewAndApply(bulk);
}

void PricingScreen::buildModes(QVBoxLayout* bulk) {
    Impl* p = d.get();
    auto* segments = new QHBoxLayout;
    segments->setSpacing(AppTheme::space::xs);
    p->modes = new QButtonGroup(this);
    // Exclusive, so checking the chip of the current mode in refreshBulk unchecks the others.
    p->modes->setExclusive(true);
    for (const Mode& m : kModes) {
        auto* chip = new ChoiceChip(u(m.segment), QStringLiteral("mode_") + QLatin1String(m.key));
        // refreshBulk compares this property with mode to decide which chip is checked.
        chip->setProperty("mode", QLatin1String(m.key));
        p->modes->addButton(chip);
        segments->addWidget(chip, 1);
        const QString key = QLatin1String(m.key);
        connect(chip, &QPushButton::clicked, this, [p, key] {
            p->mode = key;
            p->refreshBulk();
        });
    }
    bulk->addLayout(segments);
    p->modeHelp = kit::paragraph(QString(), AppTheme::TextRole::Meta, AppTheme::Tone::Muted);
    p->modeHelp->setObjectName(QStringLiteral("modeHelp"));
    bulk->addWidget(p->modeHelp);
}

void PricingScreen::buildValueRow(QVBoxLayout* bulk) {
    Impl* p = d.get();
    auto* valueRow = new QHBoxLayout;
    valueRow->setSpacing(AppTheme::space::md);
    auto* valueBox = new QWidget;
    auto* vb = new QVBoxLayout(valueBox);
    vb->setContentsMargins(0, 0, 0, 0);
    vb->setSpacing(AppTheme::space::xs);
    p->valueCaption = kit::label(QString(), AppTheme::TextRole::MetaStrong);
    p->valueCaption->setObjectName(QStringLiteral("bulkValueCaption"));
    // The value field starts empty. Its caption and placeholder come from the mode in refreshBulk.
    p->value = pricing_ui::numberField(QStringLiteral("bulkValue"), QString());
    vb->addWidget(p->valueCaption);
    vb->addWidget(p->value);
    valueRow->addWidget(valueBox, 1);
    p->rounding = pricing_ui::roundingList(QStringLiteral("bulkRounding"), {});
    valueRow->addWidget(pricing_ui::captioned(u("التقريب"), p->rounding), 1);
    bulk->addLayout(valueRow);
    // Runs on every keystroke. The new text changes inputsKey, so any preview disappears at once.
    connect(p->value, &QLineEdit::textChanged, this, [p] { p->refreshBulk(); });
    connect(p->rounding, &QComboBox::currentIndexChanged, this, [p] {
        // Any index change, the user's or one from showRounding inside refreshBulk, stores an
        // explicit choice that then overrides the store's rounding.
        p->roundingChoice = pricing_ui::chosenRounding(p->rounding);
        p->refreshBulk();
    });
}

void PricingScreen::buildScope(QVBoxLayout* bulk) {
    // All products, or one category chosen below.
    Impl* p = d.get();
    auto* scopes = new QHBoxLayout;
    scopes->setSpacing(AppTheme::space::xs);
    p->scopeAll = new ChoiceChip(u("كل المنتجات"), QStringLiteral("scopeAll"));
    p->scopeCategory = new ChoiceChip(u("فئة"), QStringLiteral("scopeCategory"));
    scopes->addWidget(p->scopeAll);
    scopes->addWidget(p->scopeCategory);
    scopes->addStretch(1);
    bulk->addLayout(scopes);
    connect(p->scopeAll, &QPushButton::clicked, this, [p] {
        p->scope = QStringLiteral("all");
        p->refreshBulk();
    });
    connect(p->scopeCategory, &QPushButton::clicked, this, [p] {
        p->scope = QStringLiteral("category");
        p->refreshBulk();
    });
    p->category = new QComboBox;
    p->category->setObjectName(QStringLiteral("bulkCategory"));
    p->category->setMinimumHeight(AppTheme::size::fieldHeight);
    p->categoryBox = pricing_ui::captioned(u("الفئة"), p->category);
    bulk->addWidget(p->categoryBox);
    // A current index of -1 has no valid data, which clears categoryId and so disables the preview
    // in category scope.
    connect(p->category, &QComboBox::currentIndexChanged, this, [p] {
        const QVariant id = p->category->currentData();
        p->categoryId = id.isValid() ? std::optional<QString>(id.toString()) : std::nullopt;
        p->refreshBulk();
    });
}

void PricingScreen::buildOptionRows(QVBoxLayout* bulk) {
    Impl* p = d.get();
    // Each option writes its flag and refreshes, and the flag is part of inputsKey, so toggling
    // any option hides the current preview.
    p->setAutoRow = checkRow(QStringLiteral("setAuto"), u("اجعلها تتسعّر آليًا لاحقًا"),
                             u("كلما تغيّر سعر شرائها، يتحدّث سعر بيعها تلقائيًا."), p->setAuto, [p](bool on) {
                                 p->setAuto = on;
                                 p->refreshBulk();
                             });
    p->compareAtRow = checkRow(QStringLiteral("compareAt"), u("السعر قبل الخصم أيضًا"), u("ليبقى الخصم المعروض صحيحًا."),
                               p->compareAt, [p](bool on) {
                                   p->compareAt = on;
                                   p->refreshBulk();
                               });
    p->costRow = checkRow(QStringLiteral("costToo"), u("سعر الشراء أيضًا"),
                          u("عندما تتغيّر العملة نفسها (مثل حذف صفرين) — لا عندما ترفع أسعارك."), p->cost, [p](bool on) {
                              p->cost = on;
                              p->refreshBulk();
                          });
    bulk->addWidget(p->setAutoRow);
    bulk->addWidget(p->compareAtRow);
    bulk->addWidget(p->costRow);
}

void PricingScreen::buildPreviewAndApply(QVBoxLayout* bulk) {
    Impl* p = d.get();
    QPointer<PricingScreen> self(this);
    // Hidden by refreshPreview until a preview matches the inputs.
    p->previewPanel = new CardFrame;
    p->previewPanel->setObjectName(QStringLiteral("previewPanel"));
    p->previewPanel->setBorderless();
    p->previewPanel->setFill(AppTheme::tileBg(AppTheme::primary));
    p->previewPanel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    p->previewRows = new QVBoxLayout(p->previewPanel);
    p->previewRows->setContentsMargins(AppTheme::space::md, AppTheme::space::md, AppTheme::space::md,
                                       AppTheme::space::md);
    p->previewRows->setSpacing(AppTheme::space::xs);
    bulk->addWidget(p->previewPanel);

    // Both buttons join the submit group, so neither can start while the other or an undo is
    // running.
    p->previewButton = p->actions->add(new kit::BusyButton(u("معاينة"), QStringLiteral("runPreview")));
    p->applyButton = p->actions->add(new kit::BusyButton(u("طبّق"), QStringLiteral("applyBulk")));
    bulk->addWidget(p->previewButton);
    bulk->addWidget(p->applyButton);
    connect(p->previewButton, &QPushButton::clicked, this, [self] { async::spawn(runPreview(self)); });
    connect(p->applyButton, &QPushButton::clicked, this, [self] { async::spawn(apply(self)); });
}

void PricingScreen::buildHistoryCard(QVBoxLayout* col) {
    // No subtitle, so the card shows only its title above the rows.
    QVBoxLayout* historyCard = pricingCard(col, QStringLiteral("historyCard"), u("آخر التعديلات"), QString());
    d->historyRows = new QVBoxLayout;
    d->historyRows->setSpacing(AppTheme::space::xs);
    historyCard->addLayout(d->historyRows);
}

PricingScreen::~PricingScreen() = default;

void PricingScreen::load() {
    QPointer<PricingScreen> self(this);
    // The load view runs loadAll. The callback returns false when the page is gone, and fills the
    // page otherwise.
    d->view->load([] { return loadAll(); },
                  [self](PricingLoaded loaded) {
                      if (!self) return false;
                      self->d->fill(std::move(loaded));
                      return true;
                  });
}

QCoro::Task<> PricingScreen::askFxGuard(QPointer<PricingScreen> self) {
    auto asking = ProductsService::fxGuard();
    // Runs apart from the main load, so a slow or empty answer never holds back the cards.
    std::optional<Json> guard = co_await std::move(asking);
    if (!self) co_return;
    self->d->fx = std::move(guard);
    self->d->refreshFx(self);
}

QCoro::Task<> PricingScreen::runPreview(QPointer<PricingScreen> self) {
    Impl* p = self->d.get();
    // Checked again here, because the click could come after another action started or after the
    // inputs changed.
    if (p->busy() || !p->canPreview()) co_return;
    // 1. The answer belongs to the inputs as they are now.
    const QString key = p->inputsKey();
    // 2.
    const BulkPriceValues values = p->values();
    kit::SubmitWork work = [self, key, values]() -> QCoro::Task<> {
        auto call = ProductsService::previewBulkPrices(values);
        BulkPricePreview answer = co_await std::move(call);
        if (!self) co_return;
        // Stored with the key from before the request, not a fresh one, so inputs edited during
        // the call make it invalid.
        self->d->preview = std::move(answer);
        self->d->previewKey = key;
    };
    auto running = p->actions->run(p->previewButton, std::move(work));
    (void)co_await std::move(running);
    // 3. Inputs changed meanwhile give another key, so the stale preview stays hidden.
    if (self) self->d->refreshBulk();
}

QCoro::Task<> PricingScreen::apply(QPointer<PricingScreen> self) {
    Impl* p = self->d.get();
    // Only the change that was previewed for exactly these inputs is sent, and only once.
    const BulkPricePreview* shown = p->validPreview();
    if (p->busy() || !shown || shown->changed == 0) co_return;
    // These are the inputs the preview was made for, because validPreview matched just above.
    const BulkPriceValues values = p->values();
    kit::SubmitWork work = [self, values]() -> QCoro::Task<> {
        auto call = ProductsService::applyBulkPrices(values);
        const auto answer = co_await std::move(call);
        if (!self) co_return;
        common::showAppSnack(self, answer.message);
        Impl* done = self->d.get();
        // After a success, the preview and the typed value are cleared. The cleared field
        // refreshes the bulk card through textChanged.
        done->preview.reset();
        done->previewKey.clear();
        done->value->clear();
    };
    auto running = p->actions->run(p->applyButton, std::move(work));
    // run reports whether the work finished without failing.
    const bool applied = co_await std::move(running);
    // A failure keeps the preview, so the change can be tried again.
    if (!self || !applied) co_return;
    // Redraws the buttons for the cleared state, then reloads the history so the new entry and its
    // undo button appear.
    self->d->refreshBulk();
    auto reloading = reloadHistory(self);
    co_await std::move(reloading);
}

QCoro::Task<> PricingScreen::reloadHistory(QPointer<PricingScreen> self) {
    auto call = ProductsService::priceHistory();
    // attempt keeps a failed read from throwing out of this task.
    auto reading = async::attempt(std::move(call));
    auto answer = co_await std::move(reading);
    // A failed reload keeps the history that is shown.
    if (!self || !answer) co_return;
    self->d->history = std::move(*answer);
    self->d->refreshHistory();
}

QCoro::Task<> PricingScreen::undo(QPointer<PricingScreen> self, QString id, qint64 productsCount) {
    // 1.
    kit::ConfirmOptions options;
    options.objectName = QStringLiteral("undoDialog");
    options.cancelText = u("لا");
    // The question names the count of products taken from the history entry. Nothing is sent
    // unless the user agrees.
    auto asking = kit::confirm(self, u("تراجع عن التعديل؟"),
                               u("تعود أسعار ") + pricingProducts(productsCount) +
                                   u(" كما كانت قبله. المنتج الذي عدّلته يدويًا بعده يبقى على تعديلك."),
                               u("تراجع"), false, options);
    const bool yes = co_await std::move(asking);
    if (!self || !yes) co_return;
    // The page's actions stay locked while the undo runs, also the entry's button drawn
    // again meanwhile: an undo is never sent twice.
    QPushButton* button = self->findChild<QPushButton*>(QStringLiteral("undo_") + id);
    // 2.
    kit::SubmitWork work = [self, id]() -> QCoro::Task<> {
        auto call = ProductsService::undoPriceAdjustment(id);
        const QString message = co_await std::move(call);
        // 3.
        if (self) common::showAppSnack(self, message);
    };
    // The group locks every action for as long as the undo request runs.
    auto running = self->d->actions->run(button, std::move(work));
    const bool undone = co_await std::move(running);
    if (!self || !undone) co_return;
    // Reloaded so the entry shows as undone and loses its button.
    auto reloading = reloadHistory(self);
    co_await std::move(reloading);
}

QCoro::Task<> PricingScreen::editSettings(QPointer<PricingScreen> self) {
    // Nothing to edit before the settings load.
    if (!self->d->settings) co_return;
    // The sheet gets a copy. The page keeps its settings unless a saved value comes back.
    const PricingSettings current = *self->d->settings;
    auto showing = PricingSettingsSheet::show(self, current);
    std::optional<PricingSettings> saved = co_await std::move(showing);
    if (!self || !saved) co_return;
    Impl* p = self->d.get();
    // The rounding list is rebuilt because its steps depend on the settings. refreshBulk then
    // reselects the effective rounding and redraws the placeholder, which can show the new markup.
    p->settings = std::move(*saved);
    p->refreshMarkup();
    p->refreshRoundingList();
    p->refreshBulk();
    // A save may have repriced products, which adds a history entry.
    auto reloading = reloadHistory(self);
    co_await std::move(reloading);
}
