/*
 * Lets the edit form give each group of active variants one of the product's stored pictures,
 * sending every choice to the server at once. variant_images::group splits the active variants
 * along an option axis: the last varying colour-like option, or else the first varying option, or
 * else one group per variant. The section then draws one tappable row per group. A tap opens a
 * sheet of the stored pictures plus an upload tile and, when the group already has a picture, a
 * button to clear it. assign or upload_ applies the pick inside a submit group that runs one
 * choice at a time. RowPulse marks the busy row, and variants_ takes each id the server answers
 * with.
 */
#include "screens/products/section_variant_images.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <algorithm>

#include "core/api_exception.h"
#include "core/async.h"
#include "core/attempt.h"
#include "screens/common/utf8.h"
#include "screens/products/form_section.h"
#include "screens/products/photo_source.h"
#include "services/catalog_extras_service.h"
#include "ui/app_icon.h"
#include "ui/app_sheet.h"
#include "kit/controls.h"
#include "kit/submit.h"
#include "ui/snack.h"
#include "ui/theme.h"
#include "widgets/busy_pulse.h"
#include "widgets/card_frame.h"
#include "widgets/fade_image.h"

namespace {

// The value of the named option of a variant, "" when it has none.
QString optionOf(const VariantImageRef& v, const QString& name) {
    // The first pair with a matching key wins. An option that is present with an empty value also
    // yields "", which is why hasOption exists as a separate check.
    for (const auto& [key, value] : v.options)
        if (key == name) return value;
    return {};
}

bool hasOption(const VariantImageRef& v, const QString& name) {
    for (const auto& [key, value] : v.options)
        if (key == name) return true;
    return false;
}

}  // namespace

namespace variant_images {

// Inactive variants are skipped entirely, but the member indices still point into the full input
// vector, so callers index variants_ directly.
Grouping group(const std::vector<VariantImageRef>& variants) {
    Grouping out;
    std::vector<int> active;
    for (int i = 0; i < static_cast<int>(variants.size()); ++i)
        if (variants[i].isActive) active.push_back(i);
    out.active = static_cast<int>(active.size());

    // Option names in order of first appearance, with their distinct values.
    std::vector<std::pair<QString, QStringList>> values;
    // Pairs with an empty name or value are ignored, so they never make an option count as
    // varying.
    for (int i : active) {
        for (const auto& [name, value] : variants[i].options) {
            if (name.isEmpty() || value.isEmpty()) continue;
            auto it = std::find_if(values.begin(), values.end(), [&](const auto& e) { return e.first == name; });
            if (it == values.end()) {
                values.push_back({name, {value}});
            } else if (!it->second.contains(value)) {
                it->second << value;
            }
        }
    }
    static const QRegularExpression colour(QStringLiteral("لون|colou?r"), QRegularExpression::CaseInsensitiveOption);
    std::optional<QString> firstVarying;
    for (const auto& [name, seen] : values) {
        // Only options with at least two distinct values among the active variants can become the
        // axis. Example: Size S/M with Colour Red/Red gives Size; Size S/M with Colour Red/Blue
        // gives Colour.
        if (seen.size() < 2) continue;
        if (!firstVarying) firstVarying = name;
        if (colour.match(name).hasMatch()) out.axis = name;  // the last one wins
    }
    if (!out.axis) out.axis = firstVarying;

    // With no varying option, each active variant gets its own group labelled with its name; equal
    // names are not merged here.
    if (!out.axis) {
        for (int i : active) out.groups.push_back({variants[i].name, {i}});
        return out;
    }
    for (int i : active) {
        // A variant without the axis option is grouped under its own name. Labels merge by exact
        // text, e.g. Red-S, Red-M and Blue-S become Red [0,1] and Blue [2], in first-seen order.
        const QString label = hasOption(variants[i], *out.axis) ? optionOf(variants[i], *out.axis) : variants[i].name;
        auto it = std::find_if(out.groups.begin(), out.groups.end(), [&](const Group& g) { return g.label == label; });
        if (it == out.groups.end()) out.groups.push_back({label, {i}});
        else it->members.push_back(i);
    }
    return out;
}

QString title(const std::optional<QString>& axis) {
    if (!axis) return u("صورة لكل متغيّر");
    QString name = *axis;
    // A leading "ال" is dropped from the axis name before it is appended to the fixed heading
    // words.
    if (name.startsWith(u("ال"))) name = name.mid(2);
    return u("صورة لكل ") + name;
}

}  // namespace variant_images

namespace {

constexpr int kRowPicture = 48;
constexpr int kSheetThumb = 64;
constexpr int kUploadTile = 68;
constexpr int kSheetColumns = 5;
constexpr int kPickQuality = 75;

// Sheet results that mean "upload a new picture" or "no picture", as distinct from a stored image
// id.
const QString kUpload = QStringLiteral("__upload");
const QString kNone = QStringLiteral("__none");

// Returns a copy of the colour with its alpha replaced; used for faint tints of theme colours.
QColor sectionVariantImagesFaint(QColor c, double alpha) {
    c.setAlphaF(alpha);
    return c;
}

// The edit form's card that gives each variant, or each colour, its own stored picture.
// Every choice goes to the server at once; the save sends nothing of it.
class VariantImagesSection : public FormSection {
public:
    explicit VariantImagesSection(ProductFormState* state) : FormSection(state) {
        auto* v = new QVBoxLayout(this);
        v->setContentsMargins(0, 0, 0, 0);
        body_ = v;
        // Every row tile goes through this submit group, so a running choice locks all the rows.
        group_ = new kit::SubmitGroup(this);
        hide();
    }

    // Variants are read only when extras are given; without them the list stays empty and redraw
    // hides the section.
    void load(const Json& product, const Json* extras) override {
        variants_.clear();
        if (extras) variants_ = ProductExtras::fromProduct(product).variantRefs;
        redraw();
    }
    void formDataChanged() override { redraw(); }

private:
    // A group's picture is that of its first member. It counts only when the id is among the
    // stored ids and a URL exists at the same index; otherwise the row shows the empty
    // placeholder.
    std::optional<int> pictureIndex(const variant_images::Group& g) const {
        const std::optional<QString>& id = variants_[g.members.front()].imageId;
        if (!id) return std::nullopt;
        const qsizetype at = state()->storedImageIds.indexOf(*id);
        if (at < 0 || at >= state()->storedImageUrls.size()) return std::nullopt;
        return static_cast<int>(at);
    }

    void redraw() {
        // The card is rebuilt from scratch on every call, including each RowPulse start and end,
        // so the layout never holds more than one card.
        kit::clearLayout(body_);
        const variant_images::Grouping grouping = variant_images::group(variants_);
        // Shown only while editing a product that is not a bundle and has at least two active
        // variants.
        if (!state()->editing || state()->isBundle || grouping.active < 2) {
            hide();
            return;
        }
        auto* box = new CardFrame;
        box->setObjectName(QStringLiteral("variantImagesCard"));
        box->setFill(AppTheme::surface);
        box->setBorder(AppTheme::lightDivider);
        box->setRadius(AppTheme::radiusCard);
        auto* col = new QVBoxLayout(box);
        col->setContentsMargins(AppTheme::space::gutter, AppTheme::space::md, AppTheme::space::gutter, AppTheme::space::md);
        col->setSpacing(AppTheme::space::sm);
        auto* heading = kit::label(variant_images::title(grouping.axis), kit::TextRole::BodyStrong);
        heading->setObjectName(QStringLiteral("variantImagesTitle"));
        col->addWidget(heading);
        col->addWidget(kit::paragraph(u("عندما يختار الزبون، تتبدّل الصورة الكبيرة. تُحفظ فورًا."), kit::TextRole::Meta,
                                      kit::Tone::Muted));
        for (const variant_images::Group& g : grouping.groups) col->addWidget(row(g));
        body_->addWidget(box);
        show();
    }

    QWidget* row(const variant_images::Group& g) {
        const std::optional<int> index = pictureIndex(g);
        auto* tile = new kit::TapCard;
        tile->setObjectName(QStringLiteral("variantImageRow"));
        tile->setAccessibleName(g.label);
        tile->setBorderless();
        tile->setFill(AppTheme::surface);
        auto* h = new QHBoxLayout(tile);
        h->setContentsMargins(0, AppTheme::space::xs, 0, AppTheme::space::xs);
        h->setSpacing(AppTheme::space::md);
        if (index) {
            FadeImageOptions options;
            options.width = kRowPicture;
            options.height = kRowPicture;
            options.fit = ImageFit::Cover;
            options.radius = AppTheme::radiusCard;
            options.errorBuilder = [] { return kit::icon(QStringLiteral("image"), AppTheme::size::iconSm, AppTheme::hint); };
            auto* picture = FadeImage::network(state()->storedImageUrls[*index], options);
            picture->setObjectName(QStringLiteral("variantImagePicture"));
            picture->setFixedSize(kRowPicture, kRowPicture);
            h->addWidget(picture);
        } else {
            auto* empty = kit::iconBox(QStringLiteral("image"), AppTheme::size::iconSm, AppTheme::hint,
                                       sectionVariantImagesFaint(AppTheme::primary, 0.06), kRowPicture, 8);
            empty->setObjectName(QStringLiteral("variantImageEmpty"));
            h->addWidget(empty);
        }
        auto* texts = new QVBoxLayout;
        texts->setSpacing(AppTheme::space::xxs);
        auto* name = kit::label(g.label, kit::TextRole::BodyStrong);
        name->setObjectName(QStringLiteral("variantImageLabel"));
        texts->addWidget(name);
        auto* stateLine = kit::label(index ? u("له صورة") : u("بصورة المنتج"), kit::TextRole::Meta, kit::Tone::Muted);
        stateLine->setObjectName(QStringLiteral("variantImageState"));
        texts->addWidget(stateLine);
        h->addLayout(texts, 1);
        // busy_ holds a group label; the row with that label shows a pulse instead of the action
        // text.
        if (busy_ && *busy_ == g.label) {
            auto* pulse = new BusyPulse(AppTheme::primary);
            pulse->setObjectName(QStringLiteral("variantImageBusy"));
            pulse->setFixedSize(AppTheme::size::iconSm, AppTheme::size::iconSm);
            h->addWidget(pulse);
        } else {
            auto* action = kit::label(index ? u("غيّر") : u("اختر"), kit::TextRole::LabelStrong, kit::Tone::Primary);
            action->setObjectName(QStringLiteral("variantImageAction"));
            h->addWidget(action);
        }
        QPointer<VariantImagesSection> self(this);
        // The group is copied into the lambda because the grouping it comes from is local to
        // redraw.
        const variant_images::Group group = g;
        connect(tile, &kit::TapCard::tapped, this, [self, group] {
            if (self) async::spawn(self->chooseLocked(group));
        });
        return group_->add(tile);
    }

    // One group's choice at a time: every row stays locked from the tap to the last answer,
    // also the rows drawn again meanwhile.
    QCoro::Task<> chooseLocked(variant_images::Group g) {
        QPointer<VariantImagesSection> self(this);
        // The work re-checks the guarded pointer, since the section may be gone by the time the
        // submit group starts it.
        kit::SubmitWork work = [self, g]() -> QCoro::Task<> {
            if (!self) co_return;
            auto choosing = self->choose(g);
            co_await std::move(choosing);
        };
        auto running = group_->run(nullptr, std::move(work));
        (void)co_await std::move(running);
    }

    // The picture sheet of one group.
    QCoro::Task<> choose(variant_images::Group g) {
        QPointer<VariantImagesSection> self(this);
        // The current picture is read from the first member, matching what the row shows.
        const std::optional<QString> current = variants_[g.members.front()].imageId;
        auto* content = new QWidget;
        content->setObjectName(QStringLiteral("variantImageSheet"));
        auto* col = new QVBoxLayout(content);
        col->setContentsMargins(AppTheme::space::gutter, AppTheme::space::lg, AppTheme::space::gutter, AppTheme::space::lg);
        col->setSpacing(AppTheme::space::md);
        col->addWidget(kit::label(u("صورة «") + g.label + u("»"), kit::TextRole::Heading));
        auto* grid = new QGridLayout;
        grid->setSpacing(AppTheme::space::sm);
        // Copies taken before the sheet opens; ids and URLs pair by index, and only as many as the
        // shorter list holds are shown.
        const QStringList ids = state()->storedImageIds;
        const QStringList urls = state()->storedImageUrls;
        int cell = 0;
        for (int i = 0; i < ids.size() && i < urls.size(); ++i) {
            auto* thumb = new kit::TapCard;
            thumb->setObjectName(QStringLiteral("variantImageChoice"));
            thumb->setProperty("imageId", ids[i]);
            thumb->setFixedSize(kSheetThumb + 4, kSheetThumb + 4);
            thumb->setBorderless();
            thumb->setRadius(AppTheme::radiusCard);
            // The group's current picture gets a primary-coloured frame; the others get a fully
            // transparent fill.
            thumb->setFill(current && *current == ids[i] ? AppTheme::primary : sectionVariantImagesFaint(AppTheme::surface, 0));
            auto* inner = new QHBoxLayout(thumb);
            inner->setContentsMargins(AppTheme::space::xxs, AppTheme::space::xxs, AppTheme::space::xxs, AppTheme::space::xxs);
            FadeImageOptions options;
            options.width = kSheetThumb;
            options.height = kSheetThumb;
            options.fit = ImageFit::Cover;
            options.radius = AppTheme::radiusCard;
            auto* picture = FadeImage::network(urls[i], options);
            picture->setFixedSize(kSheetThumb, kSheetThumb);
            inner->addWidget(picture);
            const QString id = ids[i];
            connect(thumb, &kit::TapCard::tapped, thumb, [thumb, id] { app_sheet::close(thumb, QVariant(id)); });
            // Cells fill row by row, five to a row; for example, cell 7 lands at row 1, column 2.
            grid->addWidget(thumb, cell / kSheetColumns, cell % kSheetColumns);
            ++cell;
        }
        auto* upload = new kit::TapCard;
        upload->setObjectName(QStringLiteral("variantImageUpload"));
        upload->setAccessibleName(u("رفع صورة جديدة"));
        upload->setFixedSize(kUploadTile, kUploadTile);
        upload->setRadius(AppTheme::radiusCard);
        upload->setFill(sectionVariantImagesFaint(AppTheme::primary, 0.04));
        upload->setBorder(sectionVariantImagesFaint(AppTheme::primary, 0.3));
        auto* ul = new QHBoxLayout(upload);
        ul->addWidget(kit::icon(QStringLiteral("image"), AppTheme::size::icon, AppTheme::primary), 0, Qt::AlignCenter);
        connect(upload, &kit::TapCard::tapped, upload, [upload] { app_sheet::close(upload, QVariant(kUpload)); });
        // The upload tile takes the cell right after the last picture.
        grid->addWidget(upload, cell / kSheetColumns, cell % kSheetColumns);
        // The tiles stay packed at the start of the row whatever the sheet's width.
        grid->setColumnStretch(kSheetColumns, 1);
        col->addLayout(grid);
        // The clear button appears only when the group has a picture, since otherwise there is
        // nothing to clear.
        if (current) {
            auto* none = new QPushButton(u("بلا صورة — صورة المنتج"));
            none->setObjectName(QStringLiteral("variantImageNone"));
            none->setProperty("kind", QStringLiteral("text"));
            none->setIcon(app_icon::icon(QStringLiteral("dismiss"), AppTheme::muted, AppTheme::size::iconSm));
            connect(none, &QPushButton::clicked, none, [none] { app_sheet::close(none, QVariant(kNone)); });
            col->addWidget(none, 0, Qt::AlignLeading);
        }

        auto showing = app_sheet::showAppSheet(this, content);
        const app_sheet::Result picked = co_await std::move(showing);
        // A dismissed sheet or a destroyed section ends the choice without sending any request.
        if (!self || !picked) co_return;
        const QString choice = picked->toString();
        if (choice == kUpload) {
            auto uploading = upload_(g);
            co_await std::move(uploading);
        } else {
            // kNone is sent as an empty optional, which clears the picture; any other result is a
            // stored image id.
            const std::optional<QString> imageId = choice == kNone ? std::nullopt : std::optional<QString>(choice);
            auto assigning = assign(g, imageId);
            co_await std::move(assigning);
        }
    }

    // The row of the group being sent shows a pulse while it is sent, and loses it in every
    // outcome (an answer, a refusal, the section gone).
    class RowPulse {
    public:
        // Setting busy_ and redrawing right away shows the pulse before the first request goes
        // out.
        RowPulse(VariantImagesSection* section, const QString& label) : section_(section) {
            section->busy_ = label;
            section->redraw();
        }
        // Through the guarded pointer, the destructor skips the reset and the redraw when the
        // section was destroyed during an await.
        ~RowPulse() {
            if (!section_) return;
            section_->busy_.reset();
            section_->redraw();
        }
        RowPulse(const RowPulse&) = delete;
        RowPulse& operator=(const RowPulse&) = delete;

    private:
        QPointer<VariantImagesSection> section_;
    };

    // Gives every variant of the group one stored picture (none: the product's own), one
    // request after another, so a failure leaves the earlier ones changed and the rest as
    // they were.
    QCoro::Task<> assign(variant_images::Group g, std::optional<QString> imageId) {
        QPointer<VariantImagesSection> self(this);
        // Lives for the whole coroutine, so the pulse stays through every request and is removed
        // however the loop ends.
        const RowPulse pulse(this, g.label);
        const QString productId = state()->productId;
        for (int m : g.members) {
            // Members index variants_ as it was when the rows were drawn; if a later load made it
            // shorter, the remaining members are skipped.
            if (m >= static_cast<int>(variants_.size())) break;
            const QString variantId = variants_[m].id;
            auto call = CatalogExtras::setVariantImage(productId, variantId, imageId);
            auto calling = async::attempt(std::move(call));
            auto answer = co_await std::move(calling);
            if (!self) co_return;
            // A failed request rethrows its error and ends the loop: earlier variants keep their
            // new picture, later ones keep their old one, and the pulse is cleared on unwind.
            if (!answer) std::rethrow_exception(answer.failure().error);
            // Stores the id the server answers with, not the one that was requested.
            variants_[m].imageId = *answer;
        }
    }

    // A new picture from the computer for the group: uploaded for its first variant, then
    // given to the others, then the form re-reads the product's pictures to show it.
    QCoro::Task<> upload_(variant_images::Group g) {
        QPointer<VariantImagesSection> self(this);
        auto picking = photo_source::pickPhotos(kPickQuality, false);
        const QList<photo_source::PickedPhoto> picked = co_await std::move(picking);
        // The pulse starts only after a picture is picked, so cancelling the picker leaves the row
        // untouched.
        if (!self || picked.isEmpty()) co_return;
        const RowPulse pulse(this, g.label);
        const QString productId = state()->productId;
        // Only the first member's upload creates the picture; the other members are then pointed
        // at the id it returned.
        const int first = g.members.front();
        const QString firstId = variants_[first].id;
        const QString path = picked.first().path;
        auto call = CatalogExtras::uploadVariantImage(productId, firstId, path);
        auto calling = async::attempt(std::move(call));
        auto uploaded = co_await std::move(calling);
        if (!self) co_return;
        if (!uploaded) std::rethrow_exception(uploaded.failure().error);
        variants_[first].imageId = *uploaded;
        const std::optional<QString> newId = *uploaded;
        for (size_t k = 1; k < g.members.size(); ++k) {
            const int m = g.members[k];
            if (m >= static_cast<int>(variants_.size())) break;
            const QString variantId = variants_[m].id;
            auto next = CatalogExtras::setVariantImage(productId, variantId, newId);
            auto sending = async::attempt(std::move(next));
            auto answer = co_await std::move(sending);
            if (!self) co_return;
            if (!answer) std::rethrow_exception(answer.failure().error);
            variants_[m].imageId = *answer;
        }
        // The stored lists are read again so pictureIndex can find the new id and the row can show
        // it; a failed reload rethrows like a failed request.
        if (state()->reloadStoredImages) {
            auto reloading = state()->reloadStoredImages();
            auto waiting = async::attempt(std::move(reloading));
            auto reloaded = co_await std::move(waiting);
            if (!self) co_return;
            if (!reloaded) std::rethrow_exception(reloaded.failure().error);
        }
    }

    QVBoxLayout* body_;
    std::vector<VariantImageRef> variants_;
    std::optional<QString> busy_;  // the group whose row shows the pulse
    kit::SubmitGroup* group_ = nullptr;
};

// Registers the section under its key at static initialisation.
const bool sectionVariantImagesRegistered = [] {
    form_sections::registerSection(QString::fromLatin1(form_sections::kVariantImages),
                                   [](ProductFormState* s) { return new VariantImagesSection(s); });
    return true;
}();

}  // namespace
