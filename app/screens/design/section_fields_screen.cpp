/*
 * Builds a page that edits one home section's JSON data. It holds a tinted card with the section's
 * description, then one input per catalogue field from design::fieldInput. For every type but
 * "hero" it adds a collapsible card with two extra colour inputs. Every input writes its value
 * straight into Impl::data under its own key. The done button pops the navigator with that data
 * serialized as JSON text.
 */
#include "screens/design/section_fields_screen.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <vector>

#include "models/store_sections.h"
#include "screens/common/utf8.h"
#include "screens/design/design_style.h"
#include "screens/design/section_inputs.h"
#include "ui/app_icon.h"
#include "kit/controls.h"
#include "ui/navigator.h"
#include "widgets/card_frame.h"
#include "widgets/sticky_action_bar.h"

using AppTheme::TextRole;
using AppTheme::Tone;
namespace space = AppTheme::space;

namespace {

// The two colours every section but the hero may set for itself; no catalogue entry has them.
constexpr SectionField kOwnColors[] = {
    {.key = "bg_color", .label = "لون خلفية هذا القسم", .kind = FieldKind::color,
     .help = "اتركه فارغاً ليتبع لون الثيم. استخدمه لتمييز قسم واحد فقط — تلوين كل الأقسام يضيّع التمييز."},
    {.key = "text_color", .label = "لون نصوص هذا القسم", .kind = FieldKind::color,
     .help = "غيّره فقط إذا جعلت الخلفية داكنة، وإلا صار النص غير مقروء."},
};

}  // namespace

// Private state behind the page: the section definition, the data being edited, and each catalogue
// field paired with the block built for it.
struct SectionFieldsScreen::Impl {
    // Held by reference, so the StoreSectionDef passed in must outlive the page.
    const StoreSectionDef& section;
    Json data;
    // The field pointers point into section.fields and stay valid as long as the section
    // definition does.
    std::vector<std::pair<const SectionField*, QWidget*>> blocks;

    // Anything but a JSON object (null, an array, a string) is replaced by an empty object, so the
    // later data[key] writes and json::field reads always work on an object.
    Impl(const StoreSectionDef& s, Json d) : section(s), data(d.is_object() ? std::move(d) : Json::object()) {}

    // Re-evaluates every catalogue block against the whole current data. A change to one field can
    // therefore show or hide others. Hidden blocks keep their values in data.
    void showFields() {
        for (auto& [field, block] : blocks) block->setVisible(section_rules::fieldShown(*field, data));
    }
};

SectionFieldsScreen::SectionFieldsScreen(const StoreSectionDef& section, Json data, QWidget* parent)
    : kit::Page(QString::fromUtf8(section.title), Body::Scroll, parent), d(std::make_unique<Impl>(section, std::move(data))) {
    setObjectName(QStringLiteral("sectionFieldsScreen"));
    QVBoxLayout* col = column();
    col->setSpacing(space::sm);

    auto* about = new CardFrame;
    about->setObjectName(QStringLiteral("sectionAbout"));
    about->setFill(AppTheme::designTint);
    about->setBorderless();
    about->setRadius(AppTheme::radiusCard);
    auto* al = new QVBoxLayout(about);
    al->setContentsMargins(space::md, space::md, space::md, space::md);
    al->addWidget(kit::paragraph(QString::fromUtf8(section.description), TextRole::Label, Tone::Muted));
    col->addWidget(about);
    col->addSpacing(space::sm);

    // Callbacks capture the raw Impl pointer rather than the page; Impl is owned by d for the
    // page's whole life.
    Impl* impl = d.get();
    for (const SectionField& field : section.fields) {
        // The key is copied into a std::string so each callback carries its own key.
        const std::string key = field.key;
        // Each edit stores the new value and re-runs showFields, so blocks that depend on this
        // field appear or disappear at once.
        QWidget* block = design::fieldInput(field, json::field(impl->data, field.key), [impl, key](Json v) {
            impl->data[key] = std::move(v);
            impl->showFields();
        });
        d->blocks.emplace_back(&field, block);
        col->addWidget(block);
    }
    // First pass, so blocks hidden by the starting data never show.
    d->showFields();

    // The type text is compared as UTF-8; only the exact type "hero" goes without the colour card.
    if (QString::fromUtf8(section.type) != QLatin1String("hero")) {
        auto* card = new CardFrame;
        card->setObjectName(QStringLiteral("sectionColors"));
        card->setBorder(AppTheme::outline);
        card->setRadius(AppTheme::radiusCard);
        auto* cl = new QVBoxLayout(card);
        cl->setContentsMargins(0, 0, 0, 0);
        cl->setSpacing(0);
        auto* head = new kit::TapCard;
        head->setObjectName(QStringLiteral("sectionColorsToggle"));
        head->setBorderless();
        auto* hl = new QHBoxLayout(head);
        hl->setContentsMargins(space::md, space::md, space::md, space::md);
        hl->setSpacing(space::sm);
        hl->addWidget(kit::icon(QStringLiteral("paint_brush"), AppTheme::size::iconSm, AppTheme::primary));
        auto* titles = new QVBoxLayout;
        titles->setSpacing(0);
        titles->addWidget(kit::label(u("ألوان هذا القسم"), TextRole::BodyStrong));
        titles->addWidget(kit::label(u("اختياري"), TextRole::Caption, Tone::Muted));
        hl->addLayout(titles, 1);
        auto* chevron = kit::icon(QStringLiteral("chevron_down"), AppTheme::size::iconSm, AppTheme::muted);
        hl->addWidget(chevron);
        cl->addWidget(head);
        auto* body = new QWidget;
        body->setObjectName(QStringLiteral("sectionColorsBody"));
        auto* bl = new QVBoxLayout(body);
        bl->setContentsMargins(space::md, 0, space::md, space::sm);
        bl->addWidget(kit::paragraph(u("افتراضيًا يتبع كل قسم ألوان متجرك من صفحة «الألوان». غيّر هنا فقط إذا أردت تمييز قسم "
                                       "واحد — مثلًا شريط عرض بخلفية داكنة."),
                                     TextRole::Caption, Tone::Muted));
        // These callbacks only store the value and do not re-run showFields.
        for (const SectionField& field : kOwnColors) {
            const std::string key = field.key;
            bl->addWidget(design::fieldInput(field, json::field(impl->data, field.key),
                                             [impl, key](Json v) { impl->data[key] = std::move(v); }));
        }
        // The body starts collapsed; each tap on the head flips its visibility.
        body->hide();
        cl->addWidget(body);
        QObject::connect(head, &kit::TapCard::tapped, body, [body] { body->setVisible(!body->isVisible()); });
        col->addWidget(card);
    }
    col->addStretch(1);

    auto* done = new QPushButton(app_icon::icon(QStringLiteral("checkmark"), AppTheme::onPrimary), u("تم"));
    done->setObjectName(QStringLiteral("fieldsDone"));
    done->setMinimumHeight(design_style::saveHeight);
    // The click handler checks this guard before reaching the page or its data.
    QPointer<SectionFieldsScreen> self(this);
    connect(done, &QPushButton::clicked, this, [self] {
        if (!self) return;
        // The whole data object is sent as dump() text, including keys of blocks hidden at that
        // moment, e.g. {"title":"x","bg_color":""}.
        if (Navigator* nav = Navigator::of(self)) nav->pop(QVariant(QString::fromStdString(self->d->data.dump())));
    });
    setStickyBar(new StickyActionBar(done));
}

SectionFieldsScreen::~SectionFieldsScreen() = default;

// The same object the done button serializes, as edited so far.
const Json& SectionFieldsScreen::data() const { return d->data; }
