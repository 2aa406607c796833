/*
 * Builds the product form's bundle card: a switch that marks the product as a bundle and, while
 * on, its lines with quantities, a savings note and a button that opens a search sheet for adding
 * one variant. The lines are kept in the shared ProductFormState, so each quantity step, removal
 * or pick changes that vector and then rebuilds every row from it. The search sheet debounces
 * typing, ignores answers to all but its newest query, and hands the chosen line back through a
 * shared pointer read once the sheet closes. The bundle_card helpers compute the savings text and
 * merge a pick into the lines.
 */
#include "screens/products/section_bundles.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "core/api_client.h"
#include "core/async.h"
#include "core/attempt.h"
#include "core/formatters.h"
#include "screens/products/form_section.h"
#include "screens/products/product_form.h"
#include "ui/app_icon.h"
#include "ui/app_sheet.h"
#include "kit/controls.h"
#include "ui/snack.h"
#include "ui/theme.h"
#include "widgets/app_switch.h"
#include "widgets/card_frame.h"
#include "widgets/elided_label.h"
#include "widgets/fade_image.h"
#include "widgets/list_skeleton.h"

namespace bundle_card {

namespace {
// Debounce delay in milliseconds between the last keystroke and the search. It is read through
// searchPauseMs and can be changed with setSearchPauseMs.
int pauseMs = 300;
}

// Compares the bundle price with the lines bought separately. For lines of 30×2 and 50×1 the
// separate total is 110: a price of 90 shows savings of 20, while a price of 110 or more gives the
// warning, because equal is not cheaper. A price of zero or less only shows the separate total,
// without a warning.
Savings savings(const std::vector<BundleLine>& lines, double bundlePrice, const QString& currency) {
    double sum = 0;
    for (const BundleLine& line : lines) sum += line.unitPrice * line.quantity;
    const QString total = Fmt::money(sum, currency);
    if (bundlePrice <= 0) return {QStringLiteral("سعرها منفردة: ") + total, false};
    if (sum - bundlePrice > 0)
        return {QStringLiteral("سعرها منفردة ") + total + QStringLiteral(" — يوفّر الزبون ") +
                    Fmt::money(sum - bundlePrice, currency),
                false};
    return {QStringLiteral("سعر العرض ليس أرخص من المنتجات منفردة (") + total + QStringLiteral(") — اخفضه ليكون مغريًا."),
            true};
}

// Picking a variant already in the bundle raises its quantity by one, capped at kMaxQuantity,
// instead of adding a second line. The picked line's own quantity is not used in that case.
void merge(std::vector<BundleLine>& lines, const BundleLine& picked) {
    for (BundleLine& line : lines) {
        if (line.variantId == picked.variantId) {
            line.quantity = std::clamp(line.quantity + 1, 1, kMaxQuantity);
            return;
        }
    }
    lines.push_back(picked);
}

int searchPauseMs() { return pauseMs; }
void setSearchPauseMs(int ms) { pauseMs = ms; }

}  // namespace bundle_card

namespace {

using AppTheme::TextRole;
using AppTheme::Tone;

// Thumbnail side in pixels. The variant list's indent also uses it, so names line up under the
// text.
constexpr int kSectionBundlesThumb = 40;
constexpr double kThumbRadius = AppTheme::radiusCard;

// The placeholder used for a missing picture and for one that fails to load, so rows keep the same
// layout either way.
QWidget* tintedBox() {
    auto* box = new CardFrame;
    box->setFill(AppTheme::selectedFill);
    box->setBorderless();
    box->setRadius(kThumbRadius);
    box->setFixedSize(kSectionBundlesThumb, kSectionBundlesThumb);
    return box;
}

// The 40 x 40 picture of a row; a tinted box when there is none or it does not load.
QWidget* thumb(const std::optional<QString>& url) {
    // A missing or empty URL gives the placeholder without any network request.
    if (!url || url->isEmpty()) return tintedBox();
    FadeImageOptions options;
    options.width = kSectionBundlesThumb;
    options.height = kSectionBundlesThumb;
    options.fit = ImageFit::Cover;
    options.radius = kThumbRadius;
    options.errorBuilder = [] { return tintedBox(); };
    auto* image = FadeImage::network(*url, options);
    image->setFixedSize(kSectionBundlesThumb, kSectionBundlesThumb);
    return image;
}

// An elided name label, so long product names do not widen the row.
ElidedLabel* nameLabel(const QString& text, TextRole role) {
    auto* name = new ElidedLabel(text);
    name->setFont(AppTheme::font(role));
    name->setColor(AppTheme::ink);
    return name;
}

// Small flat icon button for a line's actions, with its tooltip and colour.
QToolButton* sectionBundlesIconButton(const QString& objectName, const QString& icon, const QString& tip, const QColor& color) {
    auto* b = new QToolButton;
    b->setObjectName(objectName);
    b->setToolTip(tip);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setIcon(app_icon::icon(icon, color, AppTheme::size::iconSm));
    return b;
}

// The search sheet from which the bundle card adds one variant. Only the newest search's
// answer is shown: a slow answer to an earlier query never replaces a later one.
class BundlePickerSheet : public QWidget {
public:
    // excludeId is passed to every search. chosen is shared with the caller, who reads it after
    // the sheet closes. The sheet starts by searching with the empty query.
    BundlePickerSheet(std::optional<QString> excludeId, std::shared_ptr<std::optional<BundleLine>> chosen,
                      int height)
        : excludeId_(std::move(excludeId)), chosen_(std::move(chosen)) {
        setObjectName(QStringLiteral("bundlePicker"));
        setMinimumHeight(height);
        auto* v = new QVBoxLayout(this);
        v->setContentsMargins(AppTheme::space::lg, AppTheme::space::lg, AppTheme::space::lg, AppTheme::space::lg);
        v->setSpacing(AppTheme::space::md);
        query_ = new QLineEdit;
        query_->setObjectName(QStringLiteral("bundleSearch"));
        query_->setPlaceholderText(QStringLiteral("ابحث عن منتج…"));
        query_->setMinimumHeight(AppTheme::size::fieldHeight);
        query_->addAction(app_icon::icon(QStringLiteral("search"), AppTheme::muted), QLineEdit::LeadingPosition);
        v->addWidget(query_);
        skeleton_ = new ListSkeleton;
        skeleton_->setObjectName(QStringLiteral("bundlePickerLoading"));
        v->addWidget(skeleton_, 1);
        empty_ = kit::label(QStringLiteral("لا توجد منتجات بهذا الاسم"), TextRole::Body, Tone::Muted);
        empty_->setObjectName(QStringLiteral("bundlePickerEmpty"));
        empty_->setAlignment(Qt::AlignCenter);
        v->addWidget(empty_, 1);
        auto* scroll = new QScrollArea;
        scroll->setObjectName(QStringLiteral("bundlePickerResults"));
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto* list = new QWidget;
        rows_ = new QVBoxLayout(list);
        rows_->setContentsMargins(0, 0, 0, 0);
        rows_->setSpacing(AppTheme::space::xs);
        scroll->setWidget(list);
        results_ = scroll;
        v->addWidget(scroll, 1);
        // Single-shot and restarted on each text change, so only a pause in typing triggers
        // load().
        timer_ = new QTimer(this);
        timer_->setSingleShot(true);
        connect(timer_, &QTimer::timeout, this, [this] { load(); });
        connect(query_, &QLineEdit::textChanged, this, [this] {
            timer_->start(bundle_card::searchPauseMs());
        });
        // Focusing is deferred to the event loop so it happens once the sheet is shown. The
        // QPointer covers the field being gone by then.
        QTimer::singleShot(0, query_, [q = QPointer<QLineEdit>(query_)] {
            if (q) q->setFocus();
        });
        render();
        load();
    }

private:
    // Each search gets the next sequence number. The request started last is the only one whose
    // answer is applied.
    void load() { async::spawn(search(QPointer<BundlePickerSheet>(this), ++sequence_)); }

    // Static and holding only a QPointer, because the sheet can be closed while the request is in
    // flight. A failed search shows a snack and keeps the previous results, and either way loading
    // ends.
    static QCoro::Task<> search(QPointer<BundlePickerSheet> self, int sequence) {
        if (!self) co_return;
        self->loading_ = true;
        self->render();
        // The query is read when the search starts, after the debounce, so it is the text at that
        // moment.
        const QString query = self->query_->text();
        const std::optional<QString> exclude = self->excludeId_;
        auto call = CatalogExtras::searchForBundle(query, exclude);
        auto searching = async::attempt(std::move(call));
        auto result = co_await std::move(searching);
        // Both the widget's existence and the sequence are checked after the await. A destroyed
        // sheet or a newer search makes this answer be dropped.
        if (!self || sequence != self->sequence_) co_return;
        if (result) {
            self->picks_ = std::move(*result);
        } else {
            common::showAppSnack(self, result.error(), true);
        }
        self->loading_ = false;
        self->render();
    }

    // Clears the rows on every call. Exactly one of the skeleton, the empty message and the result
    // list is visible. While loading no rows are built.
    void render() {
        kit::clearLayout(rows_);
        skeleton_->setVisible(loading_);
        empty_->setVisible(!loading_ && picks_.empty());
        results_->setVisible(!loading_ && !picks_.empty());
        if (loading_) return;
        for (const BundlePick& pick : picks_) rows_->addWidget(row(pick));
        rows_->addStretch(1);
    }

    // Stores the line for the caller before closing, so the caller's await sees it set.
    void choose(const BundleLine& line) {
        *chosen_ = line;
        app_sheet::close(this, QVariant(true));
    }

    // With several variants the name becomes the product name followed by the variant name, so
    // lines stay distinct. A new line always starts at quantity 1.
    static BundleLine lineOf(const BundlePick& pick, const BundlePick::Variant& variant, bool withVariantName) {
        BundleLine line;
        line.variantId = variant.id;
        line.productName = withVariantName ? pick.name + QStringLiteral(" — ") + variant.name : pick.name;
        line.unitPrice = variant.price;
        line.imageUrl = pick.imageUrl;
        line.quantity = 1;
        return line;
    }

    // A product with one variant is chosen by tapping its row, which shows its price. With several
    // variants the row shows their count and toggles a hidden list where each variant can be
    // tapped to choose it.
    QWidget* row(const BundlePick& pick) {
        const QString currency = ApiClient::currency;
        auto* card = new QWidget;
        auto* col = new QVBoxLayout(card);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(0);
        auto* head = new kit::TapCard;
        head->setObjectName(QStringLiteral("bundlePick"));
        head->setBorderless();
        auto* h = new QHBoxLayout(head);
        h->setContentsMargins(AppTheme::space::sm, AppTheme::space::sm, AppTheme::space::sm, AppTheme::space::sm);
        h->setSpacing(AppTheme::space::md);
        h->addWidget(thumb(pick.imageUrl));
        auto* text = new QVBoxLayout;
        text->setSpacing(AppTheme::space::xxs);
        text->addWidget(nameLabel(pick.name, TextRole::BodyStrong));
        const bool single = pick.variants.size() == 1;
        const QString sub = single ? Fmt::money(pick.variants.front().price, currency)
                                   : QString::number(pick.variants.size()) + QStringLiteral(" أشكال — اختر واحدًا");
        text->addWidget(kit::label(sub, TextRole::Meta, Tone::Muted));
        h->addLayout(text, 1);
        h->addWidget(kit::icon(single ? QStringLiteral("add") : QStringLiteral("chevron_down"), AppTheme::size::iconSm,
                               AppTheme::primary));
        col->addWidget(head);
        if (single) {
            const BundleLine line = lineOf(pick, pick.variants.front(), false);
            connect(head, &kit::TapCard::tapped, this, [this, line] { choose(line); });
            return card;
        }
        auto* variants = new QWidget;
        variants->setObjectName(QStringLiteral("bundlePickVariants"));
        auto* vl = new QVBoxLayout(variants);
        vl->setContentsMargins(kSectionBundlesThumb + AppTheme::space::xl, 0, AppTheme::space::sm, AppTheme::space::xs);
        vl->setSpacing(0);
        for (const BundlePick::Variant& variant : pick.variants) {
            auto* compact = new kit::TapCard;
            compact->setObjectName(QStringLiteral("bundlePickVariant"));
            compact->setBorderless();
            auto* r = new QHBoxLayout(compact);
            r->setContentsMargins(AppTheme::space::sm, AppTheme::space::xs, AppTheme::space::sm, AppTheme::space::xs);
            r->addWidget(nameLabel(variant.name, TextRole::Body), 1);
            r->addWidget(kit::label(Fmt::money(variant.price, currency), TextRole::Meta, Tone::Muted));
            r->addWidget(kit::icon(QStringLiteral("add"), AppTheme::size::iconSm, AppTheme::primary));
            const BundleLine line = lineOf(pick, variant, true);
            connect(compact, &kit::TapCard::tapped, this, [this, line] { choose(line); });
            vl->addWidget(compact);
        }
        variants->hide();
        col->addWidget(variants);
        // The toggle uses the variant list as its context, so it is disconnected if that widget is
        // deleted.
        connect(head, &kit::TapCard::tapped, variants, [variants] { variants->setVisible(!variants->isVisible()); });
        return card;
    }

    std::optional<QString> excludeId_;
    std::shared_ptr<std::optional<BundleLine>> chosen_;
    QLineEdit* query_;
    ListSkeleton* skeleton_;
    QLabel* empty_;
    QWidget* results_;
    QVBoxLayout* rows_;
    QTimer* timer_;
    bool loading_ = true;
    int sequence_ = 0;
    std::vector<BundlePick> picks_;
};

// The switch that makes the product a bundle and, while on, its contents and price check.
// The lines live in the form's state; the save puts them in the body.
class BundlesSection : public FormSection {
public:
    // The switch, body, lines and savings note all read from the shared form state. Toggling the
    // switch writes isBundle there and rebuilds. The add button opens the picker unless one is
    // already open.
    explicit BundlesSection(ProductFormState* state) : FormSection(state) {
        auto* outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        auto* box = new CardFrame;
        box->setObjectName(QStringLiteral("bundleCard"));
        box->setBorder(AppTheme::outline);
        box->setRadius(AppTheme::radiusCard);
        outer->addWidget(box);
        auto* v = new QVBoxLayout(box);
        v->setContentsMargins(AppTheme::space::md, AppTheme::space::sm, AppTheme::space::md, AppTheme::space::md);
        v->setSpacing(AppTheme::space::sm);
        switch_ = new AppSwitchListTile(
            QStringLiteral("هذا المنتج عرض مجمّع"), state->isBundle, {},
            QStringLiteral("عدة منتجات بسعر واحد — طقم، صندوق هدايا، «3 بسعر 2». المخزون من محتوياته."));
        switch_->setObjectName(QStringLiteral("bundleSwitch"));
        // The handler is set after the switch is built and also sets the switch's own value,
        // keeping the tile and the state in step.
        switch_->setOnChanged([this](bool on) {
            this->state()->isBundle = on;
            switch_->setValue(on);
            rebuild();
            Q_EMIT changed();
        });
        v->addWidget(switch_);
        body_ = new QWidget;
        auto* bv = new QVBoxLayout(body_);
        bv->setContentsMargins(0, 0, 0, 0);
        bv->setSpacing(AppTheme::space::sm);
        lines_ = new QVBoxLayout;
        lines_->setSpacing(AppTheme::space::xs);
        bv->addLayout(lines_);
        savings_ = kit::paragraph(QString(), TextRole::MetaStrong, Tone::Success);
        savings_->setObjectName(QStringLiteral("bundleSavings"));
        bv->addWidget(savings_);
        auto* add = new QPushButton(QStringLiteral("أضف منتجًا إلى العرض"));
        add->setObjectName(QStringLiteral("addBundleItem"));
        add->setProperty("kind", QStringLiteral("outlined"));
        add->setMinimumHeight(AppTheme::size::buttonHeight);
        connect(add, &QPushButton::clicked, this, [this] {
            // picking_ stays true until the sheet's await returns, so repeated taps cannot stack
            // sheets.
            if (!picking_) async::spawn(pick(QPointer<BundlesSection>(this)));
        });
        bv->addWidget(add);
        v->addWidget(body_);
        setVisible(ApiClient::addonOn(QStringLiteral("bundles")));
        // The sale price field is the bundle's price; it sits elsewhere in the form, which
        // holds this section by the time the queue runs.
        QTimer::singleShot(0, this, [this] {
            for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
                if (auto* edit = w->findChild<QLineEdit*>(QStringLiteral("salePrice"))) {
                    price_ = edit;
                    connect(edit, &QLineEdit::textChanged, this, [this] { refreshSavings(); });
                    break;
                }
            }
            refreshSavings();
        });
        rebuild();
    }

    // The switch is set from the form state, not from the product JSON.
    void load(const Json& product, const Json* extras) override {
        (void)product;
        // Without the stored contents the card could only show them empty: the edit save
        // leaves the bundle keys out then, so the card is not offered either.
        setVisible(extras && ApiClient::addonOn(QStringLiteral("bundles")));
        switch_->setValue(state()->isBundle);
        rebuild();
    }

private:
    // With no price field found, the field destroyed (the QPointer becomes null) or text that does
    // not parse, the price is 0, and savings() then shows only the separate total.
    double bundlePrice() const {
        if (!price_) return 0;
        return product_form::number(price_->text()).value_or(0);
    }

    // The note is hidden for an empty bundle. Its tone and the "warning" property both follow
    // savings().warning.
    void refreshSavings() {
        const std::vector<BundleLine>& lines = state()->bundleLines;
        savings_->setVisible(!lines.empty());
        if (lines.empty()) return;
        const bundle_card::Savings s = bundle_card::savings(lines, bundlePrice(), ApiClient::currency);
        savings_->setText(s.text);
        savings_->setTone(s.warning ? Tone::Warning : Tone::Success);
        savings_->setProperty("warning", s.warning);
    }

    void linesChanged() {
        rebuild();
        Q_EMIT changed();
    }

    // Rows are rebuilt from scratch after every change. Their handlers capture the row index,
    // which matches the vector until the next change rebuilds everything.
    void rebuild() {
        kit::clearLayout(lines_);
        body_->setVisible(state()->isBundle);
        const QString currency = ApiClient::currency;
        std::vector<BundleLine>& lines = state()->bundleLines;
        for (size_t i = 0; i < lines.size(); ++i) {
            const BundleLine& line = lines[i];
            auto* row = new QWidget;
            row->setObjectName(QStringLiteral("bundleLine"));
            auto* h = new QHBoxLayout(row);
            h->setContentsMargins(0, AppTheme::space::xs, 0, AppTheme::space::xs);
            h->setSpacing(AppTheme::space::sm);
            h->addWidget(thumb(line.imageUrl));
            auto* text = new QVBoxLayout;
            text->setSpacing(AppTheme::space::xxs);
            text->addWidget(nameLabel(line.productName, TextRole::BodyStrong));
            text->addWidget(kit::label(Fmt::money(line.unitPrice, currency), TextRole::Meta, Tone::Muted));
            h->addLayout(text, 1);
            auto* less = new QToolButton;
            less->setObjectName(QStringLiteral("bundleLess"));
            less->setToolTip(QStringLiteral("أقل"));
            less->setAutoRaise(true);
            less->setText(QStringLiteral("−"));
            less->setFont(AppTheme::font(TextRole::Heading));
            auto* quantity = kit::label(QString::number(line.quantity), TextRole::BodyStrong);
            quantity->setObjectName(QStringLiteral("bundleQuantity"));
            quantity->setAlignment(Qt::AlignCenter);
            quantity->setMinimumWidth(AppTheme::space::xl);
            auto* more = sectionBundlesIconButton(QStringLiteral("bundleMore"), QStringLiteral("add"), QStringLiteral("أكثر"),
                                    AppTheme::primary);
            auto* remove = sectionBundlesIconButton(QStringLiteral("bundleRemove"), QStringLiteral("delete"),
                                      QStringLiteral("أزل من العرض"), AppTheme::danger);
            h->addWidget(less);
            h->addWidget(quantity);
            h->addWidget(more);
            h->addWidget(remove);
            connect(less, &QToolButton::clicked, this, [this, i] { step(i, -1); });
            connect(more, &QToolButton::clicked, this, [this, i] { step(i, +1); });
            connect(remove, &QToolButton::clicked, this, [this, i] {
                std::vector<BundleLine>& all = state()->bundleLines;
                // Bounds check in case the vector shrank after this row was built, so a stale
                // index is ignored.
                if (i >= all.size()) return;
                all.erase(all.begin() + static_cast<std::ptrdiff_t>(i));
                linesChanged();
            });
            lines_->addWidget(row);
        }
        refreshSavings();
    }

    // Quantities stay within 1 to kMaxQuantity. A step outside that range does nothing: "−" at 1
    // leaves the line as it is, and removing it is done with the delete button.
    void step(size_t i, int by) {
        std::vector<BundleLine>& all = state()->bundleLines;
        if (i >= all.size()) return;
        const int next = all[i].quantity + by;
        if (next < 1 || next > bundle_card::kMaxQuantity) return;
        all[i].quantity = next;
        linesChanged();
    }

    // Opens the picker sheet at three quarters of the window's height, or 0 without a window. When
    // editing, the product's own id is excluded so a bundle cannot contain itself. After the await
    // the section may be gone, and a dismissed sheet leaves chosen empty, in which case nothing
    // changes.
    static QCoro::Task<> pick(QPointer<BundlesSection> self) {
        if (!self) co_return;
        self->picking_ = true;
        auto chosen = std::make_shared<std::optional<BundleLine>>();
        const QWidget* win = self->window();
        const int height = win ? win->height() * 3 / 4 : 0;
        auto* sheet = new BundlePickerSheet(self->state()->editing ? std::optional<QString>(self->state()->productId)
                                                                   : std::nullopt,
                                            chosen, height);
        QWidget* context = self;
        auto showing = app_sheet::showAppSheet(context, sheet);
        (void)co_await std::move(showing);
        if (!self) co_return;
        self->picking_ = false;
        if (!*chosen) co_return;
        // The pick is merged into the shared lines, which either adds a line or raises an existing
        // quantity, then the rows are rebuilt and a change is emitted.
        bundle_card::merge(self->state()->bundleLines, **chosen);
        self->linesChanged();
    }

    AppSwitchListTile* switch_;
    QWidget* body_;
    QVBoxLayout* lines_;
    kit::Label* savings_;
    QPointer<QLineEdit> price_;
    bool picking_ = false;
};

// Runs during static initialization and registers the bundle section factory under its key. The
// stored bool exists only so this runs.
const bool sectionBundlesRegistered = [] {
    form_sections::registerSection(QString::fromLatin1(form_sections::kBundles),
                                   [](ProductFormState* s) { return new BundlesSection(s); });
    return true;
}();

}  // namespace
