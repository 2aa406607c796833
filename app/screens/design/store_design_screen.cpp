/*
 * Lets the user edit a store's design (theme, colours, header and footer, home sections and the
 * product and listing pages) and save or preview it. load() fetches the saved design through
 * StoreDesignService and copies it into Impl's fields with apply(). render() then builds the
 * current area into a new page widget, which takes the place of the previous one. Controls write
 * their changes straight into those fields. Choices that change what is shown call render() again;
 * text fields only store their text, so typing is never interrupted. saveNow() and preview() both
 * read the same fields, and saveNow() first folds the page texts back into the product and listing
 * JSON. The constructor must create the load view and content layout before its closing load(),
 * and every coroutine re-checks a QPointer to the screen after each await.
 */
#include "screens/design/store_design_screen.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <map>
#include <tuple>

#include "core/api_client.h"
#include "core/api_exception.h"
#include "core/async.h"
#include "core/attempt.h"
#include "core/platform_env.h"
#include "models/store_sections.h"
#include "screens/common/card_ui.h"
#include "screens/design/store_preview_screen.h"
#include "screens/common/utf8.h"
#include "screens/design/design_options.h"
#include "screens/design/design_style.h"
#include "screens/design/section_fields_screen.h"
#include "screens/design/theme_card.h"
#include "services/store_design_service.h"
#include "ui/alert_dialog.h"
#include "ui/app_icon.h"
#include "ui/app_sheet.h"
#include "widgets/color_picker.h"
#include "kit/controls.h"
#include "kit/load_view.h"
#include "kit/reload.h"
#include "kit/submit.h"
#include "ui/navigator.h"
#include "widgets/reorder_list.h"
#include "ui/snack.h"
#include "widgets/app_switch.h"
#include "widgets/card_frame.h"
#include "widgets/list_skeleton.h"
#include "widgets/sticky_action_bar.h"

using AppTheme::TextRole;
using AppTheme::Tone;
namespace space = AppTheme::space;

namespace {

// True only when the key matches one of design::designAreas(); the constructor uses this to ignore
// an unknown initial area, so `area` keeps its "theme" default.
bool isArea(const QString& key) {
    for (const design::DesignArea& a : design::designAreas())
        if (key == QString::fromUtf8(a.key)) return true;
    return false;
}

// An empty `text` gives the headline alone. The object name "areaHeading" is the same for every
// area.
QWidget* storeDesignHeading(const QString& title, const QString& text) {
    auto* box = new QWidget;
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, space::sm, 0, space::xs);
    col->setSpacing(space::xs);
    auto* t = kit::label(title, TextRole::Headline);
    t->setObjectName(QStringLiteral("areaHeading"));
    col->addWidget(t);
    if (!text.isEmpty()) col->addWidget(kit::paragraph(text, TextRole::Label, Tone::Muted));
    return box;
}

// The text takes all the spare width (stretch 1) and the icon stays pinned to the top, so a long
// tip wraps beside it. `name` becomes the object name so each tip can be found by itself.
QWidget* infoCard(const QString& icon, const QString& text, const QString& name) {
    auto* card = new CardFrame;
    card->setObjectName(name);
    card->setFill(AppTheme::designTint);
    card->setBorderless();
    card->setRadius(AppTheme::radiusCard);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(space::md, space::md, space::md, space::md);
    row->setSpacing(space::sm);
    row->addWidget(kit::icon(icon, AppTheme::size::iconSm, AppTheme::primary), 0, Qt::AlignTop);
    row->addWidget(kit::paragraph(text, TextRole::Label), 1);
    return card;
}

// The user-facing text of a failure (the server's message, or the general text).
QString messageOf(const async::Failure& f) { return f.message; }

}  // namespace

// Holds the design being edited plus the widgets that show it. The field defaults stand only until
// apply() replaces them with the loaded design.
struct StoreDesignScreen::Impl {
    StoreDesignScreen* q;
    QString area = QStringLiteral("theme");
    QString theme = QStringLiteral("classic");
    std::vector<Json> sections;
    QString header = QStringLiteral("classic");
    QString footer = QStringLiteral("columns");
    // Set when the loaded design had its own header or footer, or when the user picks one. It is
    // passed to design_rules::chromeAfterTheme whenever the theme changes.
    bool chromeTouched = false;
    QString primary = QString::fromLatin1(design_colors::kPrimaryDefault);
    QString accent = QString::fromLatin1(design_colors::kAccentDefault);
    QString promoText;
    QString promoLink;
    Json product = Json::object();
    Json listing = Json::object();
    // An editable copy of every text setting of both pages, keyed "page.key". It is written back
    // into `product` and `listing` only in saveNow(), so edits in the fields never touch that JSON
    // directly.
    std::map<QString, QString> pageTexts;  // "product.trust_a" → text

    // `content` is the layout that holds exactly one area page at a time. `shown` is a QPointer
    // because the old page is deleted later, not at once.
    kit::LoadView* view = nullptr;
    QVBoxLayout* content = nullptr;
    QPointer<QWidget> shown;
    kit::BusyButton* save = nullptr;
    // Guards the sticky save bar so it is attached only once, even when load() runs again after a
    // reload.
    bool barShown = false;

    explicit Impl(StoreDesignScreen* s) : q(s) {}

    // ------------------------------------------------------------ load

    void apply(const StoreDesign& r) {
        // Header and footer are resolved from the saved values together with the raw saved theme,
        // before the theme itself is normalized on the next line.
        const auto [h, f] = StoreChrome::resolve(r.header, r.footer, r.theme);
        theme = StoreThemes::normalize(r.theme);
        sections = r.sections;
        header = h;
        footer = f;
        promoText = r.promoText;
        promoLink = r.promoLink;
        // Either saved value being non-empty counts as touched. Both empty means the chrome came
        // from StoreChrome::resolve alone.
        chromeTouched = !r.header.isEmpty() || !r.footer.isEmpty();
        primary = r.primary;
        accent = r.accent;
        product = r.product;
        listing = r.listing;
        pageTexts.clear();
        // The two pages share one loop. The JSON map is chosen by comparing the page name, so
        // "product" reads `product` and "listing" reads `listing`.
        for (const char* page : {"product", "listing"}) {
            const Json& map = QString::fromLatin1(page) == QLatin1String("product") ? product : listing;
            for (const PageSetting& s : StorePages::settings(QString::fromLatin1(page))) {
                if (s.kind != PageSetting::Kind::Text) continue;
                const Json& v = json::field(map, s.key);
                // A missing or null value becomes an empty string, and a string value is used as
                // it is. Any other JSON is stored as its dump: a number 5 becomes "5".
                pageTexts[QString::fromLatin1(page) + QLatin1Char('.') + QString::fromLatin1(s.key)] =
                    v.is_null() ? QString() : (v.is_string() ? QString::fromStdString(v.get<std::string>()) : QString::fromStdString(v.dump()));
            }
        }
    }

    // The result callback returns false when the screen is already gone, and otherwise applies,
    // renders and reports success. The sticky bar wraps the save button made in the constructor.
    void load() {
        QPointer<StoreDesignScreen> self(q);
        view->load([] { return StoreDesignService::fetch(); },
                   [self](const StoreDesign& r) {
                       if (!self) return false;
                       self->d->apply(r);
                       self->d->render();
                       if (!self->d->barShown) {
                           self->d->barShown = true;
                           self->setStickyBar(new StickyActionBar(self->d->save));
                       }
                       return true;
                   });
    }

    // ------------------------------------------------------------ the areas

    void render() {
        // The card just pressed goes with the old area: its focus must not fall to the first
        // control and scroll the gallery up to it (the next click would land on another card).
        const QString focused = shown ? kit::parkFocus(shown, q) : QString();
        // Each area page is named after its key, e.g. "designArea_colors", so the current area can
        // be located by name.
        auto* page = new QWidget;
        page->setObjectName(QStringLiteral("designArea_") + area);
        auto* col = new QVBoxLayout(page);
        col->setContentsMargins(0, 0, 0, space::lg);
        col->setSpacing(space::md);
        QPointer<StoreDesignScreen> self(q);
        // Switching areas only changes `area` and renders again; the edited fields are kept, so
        // nothing is lost between areas.
        col->addWidget(new design::AreaBar(area, [self](const QString& key) {
            if (!self) return;
            self->d->area = key;
            self->d->render();
            // Another area starts at its top.
            if (auto* scroll = self->findChild<QScrollArea*>(QStringLiteral("pageScroll")))
                scroll->verticalScrollBar()->setValue(0);
        }));
        // Any key not listed here falls through to pageArea, which treats "product" as the product
        // page and every other key as the listing page.
        if (area == u"theme") themeArea(col);
        else if (area == u"colors") colorsArea(col);
        else if (area == u"chrome") chromeArea(col);
        else if (area == u"sections") sectionsArea(col);
        else pageArea(col, area);
        col->addStretch(1);
        // The new area stands (shown at once, not on the next turn) before the old one goes,
        // so the column never measures short and the scroll keeps its place.
        content->addWidget(page);
        // The old page is hidden first so it stops showing at once. Its deletion is deferred
        // because render() usually runs from a signal of a widget inside that very page, such as a
        // tapped card.
        page->show();
        if (shown) {
            content->removeWidget(shown);
            shown->hide();
            shown->deleteLater();
        }
        shown = page;
        kit::restoreFocus(page, focused);
    }

    void themeArea(QVBoxLayout* col) {
        col->addWidget(storeDesignHeading(u("ثيم المتجر"), u("الثيم يغيّر شكل متجرك بالكامل — الزوايا، الظلال، الخطوط، وطريقة عرض القسم "
                                                  "الترحيبي. ألوان متجرك تبقى كما هي.")));
        QPointer<StoreDesignScreen> self(q);
        // Each card is selected when its key equals the current theme. The first callback commits
        // the theme; the second previews that theme alone, without changing `theme`.
        for (const StoreThemeDef* def : StoreThemes::pickable(theme)) {
            const QString key = def->keyText();
            auto* card = new design::ThemeCard(
                *def, key == theme,
                [self, key] {
                    if (self) self->d->chooseTheme(key);
                },
                [self, key] {
                    // Passes the card's key as the override, so the preview shows that theme with
                    // every other current choice.
                    if (self) async::spawn(self->d->preview(key));
                });
            col->addWidget(card);
        }
        // The tip appears only under a fashion theme, and is rebuilt on every render of this area.
        if (StoreThemes::isFashion(theme))
            col->addWidget(infoCard(QStringLiteral("sparkle"),
                                    u("هذا الثيم يبرز بصور القطع المقصوصة على خلفية نظيفة. في صفحة كل منتج، استخدم «حسّن الصورة» "
                                      "واختر نمط «قطعة على علّاقة» لتظهر القطعة معلّقة على علّاقة كأنها في متجر."),
                                    QStringLiteral("fashionTip")));
    }

    // The header and footer are recomputed from the new theme together with chromeTouched before
    // rendering, so the chrome cards show the result straight away.
    void chooseTheme(const QString& key) {
        theme = key;
        std::tie(header, footer) = design_rules::chromeAfterTheme(chromeTouched, header, footer, key);
        render();
    }

    void colorsArea(QVBoxLayout* col) {
        col->addWidget(storeDesignHeading(u("ألوان متجرك"), u("لونان فقط: الأساسي للأزرار والروابط، والمميّز للشارات والخصومات. يعملان مع "
                                                   "أي ثيم تختاره — الثيم يغيّر الشكل، وأنت تختار اللون.")));
        QPointer<StoreDesignScreen> self(q);
        // With no presets for the theme, only the two custom colour rows are shown, without the
        // preset heading.
        const auto presets = StoreThemes::presets(theme);
        if (!presets.empty()) {
            col->addWidget(kit::label(u("يليق بثيم «") + StoreThemes::of(theme).nameText() + u("»"), TextRole::LabelStrong));
            int i = 0;
            for (const ColorPreset& p : presets) {
                const QString pp = QString::fromLatin1(p.primary);
                const QString pa = QString::fromLatin1(p.accent);
                // The stored colours are upper-cased before the comparison, so a stored lower-case
                // hex still lights its preset chip. A chip is "on" only when both colours match.
                const bool on = primary.toUpper() == pp && accent.toUpper() == pa;
                col->addWidget(design::presetChip(u(p.name), AppTheme::catalogColor(design_colors::read(pp)),
                                                  AppTheme::catalogColor(design_colors::read(pa)), on,
                                                  [self, pp, pa] {
                                                      if (!self) return;
                                                      self->d->primary = pp;
                                                      self->d->accent = pa;
                                                      self->d->render();
                                                  },
                                                  QStringLiteral("preset%1").arg(i++)));
            }
            col->addWidget(kit::label(u("أو اختر لونك بنفسك"), TextRole::LabelStrong));
        }
        col->addWidget(colorRow(u("اللون الأساسي"), primary, true));
        col->addWidget(colorRow(u("اللون المميّز"), accent, false));
        col->addWidget(kit::paragraph(u("اضغط على العين لترى لونك على متجرك الحقيقي قبل الحفظ."), TextRole::Caption, Tone::Muted));
    }

    // Shows a swatch, the caption, and the hex in upper case. Tapping the row opens the picker for
    // the primary or the accent colour.
    QWidget* colorRow(const QString& label, const QString& value, bool isPrimary) {
        auto* card = new kit::TapCard;
        card->setObjectName(isPrimary ? QStringLiteral("primaryColorRow") : QStringLiteral("accentColorRow"));
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(space::md, space::md, space::md, space::md);
        row->setSpacing(space::md);
        auto* swatch = new CardFrame;
        swatch->setFill(AppTheme::catalogColor(design_colors::read(value)));
        swatch->setBorder(AppTheme::outline);
        swatch->setRadius(AppTheme::radiusCard);
        swatch->setFixedSize(design_style::designSwatch, design_style::designSwatch);
        row->addWidget(swatch);
        row->addWidget(kit::label(label, TextRole::BodyStrong), 1);
        auto* text = kit::label(value.toUpper(), TextRole::MetaStrong, Tone::Muted);
        text->setObjectName(QStringLiteral("colorText"));
        // Forced left-to-right so the hex reads correctly inside the right-to-left layout.
        text->setLayoutDirection(Qt::LeftToRight);
        row->addWidget(text);
        row->addWidget(kit::icon(QStringLiteral("edit"), AppTheme::size::iconSm, AppTheme::muted));
        QPointer<StoreDesignScreen> self(q);
        QObject::connect(card, &kit::TapCard::tapped, card, [self, isPrimary] {
            if (self) async::spawn(self->d->pickColor(isPrimary));
        });
        return card;
    }

    // Opens the picker at the current colour, with the fixed palette and hex entry. A cancelled
    // pick (no colour) changes nothing.
    QCoro::Task<> pickColor(bool isPrimary) {
        QPointer<StoreDesignScreen> self(q);
        color_picker::Ask ask;
        ask.title = isPrimary ? u("اللون الأساسي") : u("اللون المميّز");
        ask.message = isPrimary ? u("لون أزرار متجرك وروابطه — أبرز لون عندك.") : u("لون الشارات والخصومات والتفاصيل الصغيرة.");
        ask.start = AppTheme::catalogColor(design_colors::read(isPrimary ? primary : accent));
        for (const char* hex : design_colors::palette()) ask.palette << AppTheme::catalogColor(design_colors::read(QString::fromLatin1(hex)));
        ask.hexInput = true;
        auto picking = color_picker::pick(q, ask);
        const std::optional<QColor> c = co_await std::move(picking);
        // After the await, the screen may have been closed, so only `self` is used from here on.
        if (!self || !c) co_return;
        (isPrimary ? self->d->primary : self->d->accent) = design_colors::write(AppTheme::argbOf(*c));
        self->d->render();
    }

    void chromeArea(QVBoxLayout* col) {
        col->addWidget(storeDesignHeading(u("الهيدر والفوتر"), u("الهيدر هو الشريط الأعلى، والفوتر نهاية الصفحة. كل الأشكال تحتوي الأزرار "
                                                      "والمعلومات نفسها — الفرق في الترتيب وفي مكان الشعار.")));
        QPointer<StoreDesignScreen> self(q);
        col->addWidget(design::chromeLabel(u("شكل الهيدر")));
        // Picking a header marks chromeTouched, so the user's choice counts as their own from then
        // on.
        for (const ChromeOption& o : StoreChrome::headers()) {
            const QString key = o.keyText();
            col->addWidget(design::chromeCard(o, key == header, new design::HeaderWire(key),
                                              [self, key] {
                                                  if (!self) return;
                                                  self->d->header = key;
                                                  self->d->chromeTouched = true;
                                                  self->d->render();
                                              },
                                              QStringLiteral("header_") + key));
        }
        col->addWidget(design::chromeLabel(u("شريط إعلان أعلى الصفحة")));
        col->addWidget(kit::paragraph(u("شريط رفيع فوق الهيدر لعرض سريع. اتركه فارغًا ليختفي. أفضل النتائج بجملة قصيرة جدًا (أقل من "
                                        "١٠ كلمات) ورابط واحد — الشريط بجملتين ورابطين يشتّت الانتباه بدل أن يجمعه."),
                                      TextRole::Caption, Tone::Muted));
        col->addWidget(kit::label(u("نص الشريط"), TextRole::LabelStrong));
        // The text is capped at promoMax characters. Each change updates `promoText` and the
        // counter without a render, so the field keeps focus while typing.
        auto* text = new QLineEdit(promoText);
        text->setObjectName(QStringLiteral("promoText"));
        text->setPlaceholderText(u("شحن مجاني على الطلبات فوق ١٠٠٠٠٠ ل.س"));
        text->setMaxLength(design_style::promoMax);
        text->setMinimumHeight(AppTheme::size::fieldHeight);
        col->addWidget(text);
        // The counter reads as used/maximum, e.g. "12/60" for 12 characters when promoMax is 60.
        // It is laid out left to right.
        auto* counter = kit::label(QStringLiteral("%1/%2").arg(promoText.size()).arg(design_style::promoMax), TextRole::Caption, Tone::Hint);
        counter->setObjectName(QStringLiteral("promoCounter"));
        counter->setLayoutDirection(Qt::LeftToRight);
        col->addWidget(counter);
        QObject::connect(text, &QLineEdit::textChanged, text, [self, counter](const QString& t) {
            if (!self) return;
            self->d->promoText = t;
            counter->setText(QStringLiteral("%1/%2").arg(t.size()).arg(design_style::promoMax));
        });
        col->addWidget(kit::label(u("رابط الشريط (اختياري)"), TextRole::LabelStrong));
        // The link is stored untrimmed while typing; saveNow() trims both promo values.
        auto* link = kit::ltrField(QStringLiteral("promoLink"), QStringLiteral("/products"));
        link->setText(promoLink);
        col->addWidget(link);
        QObject::connect(link, &QLineEdit::textChanged, link, [self](const QString& t) {
            if (self) self->d->promoLink = t;
        });
        col->addWidget(design::chromeLabel(u("شكل الفوتر")));
        for (const ChromeOption& o : StoreChrome::footers()) {
            const QString key = o.keyText();
            col->addWidget(design::chromeCard(o, key == footer, new design::FooterWire(key),
                                              [self, key] {
                                                  if (!self) return;
                                                  self->d->footer = key;
                                                  self->d->chromeTouched = true;
                                                  self->d->render();
                                              },
                                              QStringLiteral("footer_") + key));
        }
    }

    void pageArea(QVBoxLayout* col, const QString& page) {
        // `map` refers to the product or listing JSON itself, so the switch and template writes
        // below change the stored design.
        const bool isProduct = page == u"product";
        Json& map = isProduct ? product : listing;
        col->addWidget(storeDesignHeading(isProduct ? u("شكل صفحة المنتج") : u("شكل صفحة المنتجات"),
                               isProduct ? u("كيف تُعرض صور المنتج ومعلوماته. اضغط على العين لمعاينته على منتج حقيقي من متجرك.")
                                         : u("كيف تُصفّ منتجاتك في صفحة «كل المنتجات». اضغط على العين للمعاينة.")));
        QPointer<StoreDesignScreen> self(q);
        // Atelier themes replace the product template choice with a note; the switches and texts
        // below still appear.
        if (isProduct && StoreThemes::isAtelier(theme)) {
            col->addWidget(infoCard(QStringLiteral("sparkle"),
                                    u("شكل صفحة المنتج يأتي من ثيم «") + StoreThemes::of(theme).nameText() +
                                        u("»: الصور والاسم والسعر وزرّ الشراء في أول شاشة على الهاتف. إذا كتبت في الوصف أسطرًا مثل "
                                          "«المقاس: 42» تظهر جدول مواصفات تلقائيًا."),
                                    QStringLiteral("atelierProductNote")));
        } else {
            // A missing or non-string template is passed as an empty string, and
            // StorePages::templateOf decides the current template from the page and theme.
            const Json& saved = json::field(map, "template");
            const QString current = StorePages::templateOf(page, saved.is_string() ? QString::fromStdString(saved.get<std::string>()) : QString(), theme);
            for (const ChromeOption& o : StorePages::templates(page)) {
                const QString key = o.keyText();
                col->addWidget(design::templateCard(o, key == current,
                                                    [self, page, key] {
                                                        if (!self) return;
                                                        (page == u"product" ? self->d->product : self->d->listing)["template"] =
                                                            key.toStdString();
                                                        self->d->render();
                                                    },
                                                    QStringLiteral("template_") + key));
            }
        }
        col->addWidget(design::areaLabel(u("ماذا يظهر في الصفحة")));
        QList<QWidget*> rows;
        for (const PageSetting& s : StorePages::settings(page)) {
            if (s.kind != PageSetting::Kind::Switch) continue;
            const std::string key = s.key;
            // design_rules::switchOn reads the stored value for the key, so the tile opens in the
            // saved state.
            auto* tile = new AppSwitchListTile(u(s.label), design_rules::switchOn(map, s.key), {}, s.help ? u(s.help) : QString());
            tile->setObjectName(QStringLiteral("switch_") + QString::fromLatin1(s.key));
            QPointer<AppSwitchListTile> t(tile);
            // The new value is written into the page JSON and pushed to the tile itself, without a
            // render, so the list keeps its place. The QPointer stops the update if the tile is
            // already gone.
            tile->setOnChanged([self, t, page, key](bool v) {
                if (!self) return;
                (page == u"product" ? self->d->product : self->d->listing)[key] = v;
                if (t) t->setValue(v);
            });
            rows << tile;
        }
        col->addWidget(kit::card(rows));
        col->addWidget(design::areaLabel(u("نصوص الصفحة")));
        // pageTexts[ctrl] inserts an empty entry when the key is absent, so the field opens empty
        // and saveNow() later finds the key.
        for (const PageSetting& s : StorePages::settings(page)) {
            if (s.kind != PageSetting::Kind::Text) continue;
            const QString ctrl = page + QLatin1Char('.') + QString::fromLatin1(s.key);
            col->addWidget(kit::label(u(s.label), TextRole::LabelStrong));
            auto* edit = new QLineEdit(pageTexts[ctrl]);
            edit->setObjectName(QStringLiteral("text_") + QString::fromLatin1(s.key));
            edit->setMinimumHeight(AppTheme::size::fieldHeight);
            if (s.placeholder) edit->setPlaceholderText(u(s.placeholder));
            QObject::connect(edit, &QLineEdit::textChanged, edit, [self, ctrl](const QString& t) {
                if (self) self->d->pageTexts[ctrl] = t;
            });
            col->addWidget(edit);
        }
        col->addWidget(kit::paragraph(u("اترك أي نص فارغًا ليستخدم متجرك النص الافتراضي."), TextRole::Caption, Tone::Muted));
    }

    // ------------------------------------------------------------ home sections

    void sectionsArea(QVBoxLayout* col) {
        col->addWidget(storeDesignHeading(u("أقسام الصفحة الرئيسية"),
                               u("اسحب من المقبض لتغيير الترتيب، اضغط العين لإخفاء قسم، واضغط على القسم لتعديل نصوصه وصوره. القسم "
                                 "بلا عنوان لا يظهر للزبائن.")));
        QPointer<StoreDesignScreen> self(q);
        // An empty section list shows a placeholder card instead of the reorderable list; the add
        // button below appears in both cases.
        if (sections.empty()) {
            auto* card = new CardFrame;
            card->setObjectName(QStringLiteral("sectionsEmpty"));
            card->setBorder(AppTheme::outline);
            card->setRadius(AppTheme::radiusCard);
            auto* c = new QVBoxLayout(card);
            c->setContentsMargins(space::lg, space::xl, space::lg, space::xl);
            c->setSpacing(space::sm);
            c->addWidget(kit::icon(QStringLiteral("grid"), AppTheme::size::icon, AppTheme::muted), 0, Qt::AlignHCenter);
            auto* t = kit::label(u("صفحتك الرئيسية فارغة"), TextRole::BodyStrong);
            t->setAlignment(Qt::AlignCenter);
            c->addWidget(t);
            auto* p = kit::paragraph(u("ابدأ بالقسم الترحيبي، ثم الفئات، ثم شبكة منتجات."), TextRole::Label, Tone::Muted);
            p->setAlignment(Qt::AlignCenter);
            c->addWidget(p);
            col->addWidget(card);
        } else {
            auto* hint = new QWidget;
            auto* hl = new QHBoxLayout(hint);
            hl->setContentsMargins(0, 0, 0, 0);
            hl->setSpacing(space::xs);
            hl->addWidget(kit::icon(QStringLiteral("lightbulb"), AppTheme::size::iconXs, AppTheme::muted));
            hl->addWidget(kit::paragraph(u("اضغط على أي قسم لتخصيصه — أو اسحبه من ⣿ لتغيير ترتيبه."), TextRole::Caption, Tone::Muted), 1);
            col->addWidget(hint);
            auto* list = new ReorderList;
            list->setObjectName(QStringLiteral("sectionsList"));
            // Each row's item id is its index in `sections`, and the handle returned by sectionRow
            // is what the list uses for dragging.
            for (size_t i = 0; i < sections.size(); ++i) {
                QWidget* handle = nullptr;
                QWidget* row = sectionRow(int(i), &handle);
                list->addItem(int(i), row, handle);
            }
            // `to` is the final position after removal. With [A, B, C], moving 0 to 2 erases A to
            // give [B, C], then inserts it at 2 to give [B, C, A].
            QObject::connect(list, &ReorderList::moved, list, [self](int from, int to) {
                if (!self) return;
                auto& s = self->d->sections;
                Json moving = std::move(s[from]);
                s.erase(s.begin() + from);
                s.insert(s.begin() + to, std::move(moving));
                // The rows are rebuilt after the drop has finished with the handle.
                QMetaObject::invokeMethod(self, [self] {
                    if (self) self->d->render();
                }, Qt::QueuedConnection);
            });
            col->addWidget(list);
        }
        // Opens the add-section sheet; see addSection().
        auto* add = new QPushButton(app_icon::icon(QStringLiteral("add"), AppTheme::primary), u("إضافة قسم"));
        add->setObjectName(QStringLiteral("addSection"));
        add->setProperty("outlined", true);
        add->setMinimumHeight(AppTheme::size::buttonHeight);
        QObject::connect(add, &QPushButton::clicked, add, [self] {
            if (self) async::spawn(self->d->addSection());
        });
        col->addWidget(add);
    }

    // Builds one section row and reports its drag handle through `handleOut`. The captured index
    // `i` stays valid until the next render rebuilds every row.
    QWidget* sectionRow(int i, QWidget** handleOut) {
        const Json& s = sections[size_t(i)];
        // A non-string type is shown as its JSON dump. When no definition matches it, `def` is
        // null and the title shows the raw type.
        const QString type = QString::fromStdString(json::field(s, "type").is_string() ? json::field(s, "type").get<std::string>() : json::field(s, "type").dump());
        const StoreSectionDef* def = StoreSectionDef::of(type);
        const bool shown = section_rules::isShown(s);
        QPointer<StoreDesignScreen> self(q);
        auto* card = new kit::TapCard;
        const Json& id = json::field(s, "id");
        card->setObjectName(QStringLiteral("sectionRow"));
        // The key is the section's string id when it has one. Otherwise it is "index-type", e.g.
        // "2-t" for the third section of type t.
        card->setProperty("sectionKey", id.is_string() ? QString::fromStdString(id.get<std::string>())
                                                       : QString::number(i) + QLatin1Char('-') + type);
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(space::sm, space::sm, space::sm, space::sm);
        row->setSpacing(space::sm);
        auto* handle = kit::icon(QStringLiteral("list"), design_style::handleIcon, AppTheme::muted);
        handle->setObjectName(QStringLiteral("sectionHandle"));
        row->addWidget(handle);
        *handleOut = handle;
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto* title = kit::label(def ? QString::fromUtf8(def->title) : type, TextRole::BodyStrong);
        title->setObjectName(QStringLiteral("sectionTitle"));
        texts->addWidget(title);
        auto* sub = kit::label(section_rules::label(s), TextRole::Meta, Tone::Muted);
        sub->setObjectName(QStringLiteral("sectionLabel"));
        // A minimum width of 1 lets the label shrink below its text width, so a long label cannot
        // widen the row.
        sub->setMinimumWidth(1);
        texts->addWidget(sub);
        row->addLayout(texts, 1);
        auto* edit = card_ui::iconButton(QStringLiteral("sectionEdit"), QStringLiteral("paint_brush"), u("تخصيص هذا القسم"), AppTheme::primary);
        auto* eye = card_ui::iconButton(QStringLiteral("sectionEye"), shown ? QStringLiteral("eye") : QStringLiteral("eye_off"),
                                        shown ? u("إخفاء من المتجر") : u("إظهار في المتجر"),
                                        shown ? AppTheme::muted : AppTheme::designHidden);
        auto* del = card_ui::iconButton(QStringLiteral("sectionDelete"), QStringLiteral("delete"), u("حذف القسم"), AppTheme::danger);
        row->addWidget(edit);
        row->addWidget(eye);
        row->addWidget(del);
        // Hidden sections stay in the list but are faded. The hiddenSection property records the
        // same state on the card.
        if (!shown) {
            auto* fade = new QGraphicsOpacityEffect(card);
            fade->setOpacity(design_style::hiddenOpacity);
            card->setGraphicsEffect(fade);
        }
        card->setProperty("hiddenSection", !shown);
        // Tapping the card and the brush button both open the editor for the same index.
        QObject::connect(card, &kit::TapCard::tapped, card, [self, i] {
            if (self) async::spawn(self->d->editSection(i));
        });
        QObject::connect(edit, &QToolButton::clicked, edit, [self, i] {
            if (self) async::spawn(self->d->editSection(i));
        });
        QObject::connect(eye, &QToolButton::clicked, eye, [self, i] {
            if (!self) return;
            Json& sec = self->d->sections[size_t(i)];
            // The new visibility is written as an explicit boolean: the opposite of what
            // section_rules::isShown reports now.
            sec["visible"] = !section_rules::isShown(sec);
            self->d->render();
        });
        QObject::connect(del, &QToolButton::clicked, del, [self, i] {
            if (self) async::spawn(self->d->confirmDelete(i));
        });
        return card;
    }

    // Shows a sheet listing the section types that section_rules::addable allows for the current
    // list. Tapping a type closes the sheet with that type's text.
    QCoro::Task<> addSection() {
        QPointer<StoreDesignScreen> self(q);
        auto* menu = new SheetMenu;
        menu->setObjectName(QStringLiteral("addSectionSheet"));
        // The menu's rows run edge to edge; the title and the cards keep the sheet's margin.
        auto* body = new QWidget;
        auto* col = new QVBoxLayout(body);
        col->setContentsMargins(space::lg, 0, space::lg, 0);
        col->setSpacing(space::sm);
        auto* title = kit::label(u("اختر قسماً لإضافته"), TextRole::Heading);
        col->addWidget(title);
        for (const StoreSectionDef* def : section_rules::addable(sections)) {
            auto* card = new kit::TapCard;
            card->setObjectName(QStringLiteral("addType_") + QString::fromUtf8(def->type));
            auto* row = new QHBoxLayout(card);
            row->setContentsMargins(space::md, space::sm, space::md, space::sm);
            row->setSpacing(space::md);
            row->addWidget(kit::icon(QString::fromUtf8(def->icon), AppTheme::size::icon, AppTheme::primary), 0, Qt::AlignTop);
            auto* texts = new QVBoxLayout;
            texts->setSpacing(0);
            texts->addWidget(kit::label(QString::fromUtf8(def->title), TextRole::BodyStrong));
            texts->addWidget(kit::paragraph(QString::fromUtf8(def->description), TextRole::Caption, Tone::Muted));
            row->addLayout(texts, 1);
            const QString type = QString::fromUtf8(def->type);
            QObject::connect(card, &kit::TapCard::tapped, card, [card, type] { app_sheet::closeWith(card, type); });
            col->addWidget(card);
        }
        menu->addWidget(body);
        auto showing = app_sheet::showAppSheet<QString>(q, menu);
        const std::optional<QString> type = co_await std::move(showing);
        // A dismissed sheet, a closed screen or an unknown type adds nothing.
        if (!self || !type) co_return;
        const StoreSectionDef* def = StoreSectionDef::of(*type);
        if (!def) co_return;
        // The blank section is appended and rendered before its editor opens at the new last
        // index, so it stays in the list even if the editor is left without a result.
        self->d->sections.push_back(StoreSectionDef::blank(*def));
        self->d->render();
        auto editing = self->d->editSection(int(self->d->sections.size()) - 1);
        co_await std::move(editing);
    }

    // Opens SectionFieldsScreen on the section's data, or on an empty object when the data is not
    // an object. Sections of unknown type are not editable.
    QCoro::Task<> editSection(int i) {
        QPointer<StoreDesignScreen> self(q);
        if (i < 0 || size_t(i) >= sections.size()) co_return;
        const Json& s = sections[size_t(i)];
        const Json& type = json::field(s, "type");
        const StoreSectionDef* def = StoreSectionDef::of(type.is_string() ? QString::fromStdString(type.get<std::string>()) : QString());
        if (!def) co_return;
        const Json& data = json::field(s, "data");
        Navigator* nav = Navigator::of(q);
        if (!nav) co_return;
        auto pushing = nav->push(new SectionFieldsScreen(*def, data.is_object() ? data : Json::object()));
        const Navigator::Result result = co_await std::move(pushing);
        // The index is checked again after the await, because the list may have shrunk while the
        // editor was open.
        if (!self || !result || size_t(i) >= self->d->sections.size()) co_return;
        // The result comes back as JSON text and is parsed without exceptions. Text that fails to
        // parse, or that is not an object, is ignored.
        Json edited = Json::parse(result->toString().toStdString(), nullptr, false);
        if (!edited.is_object()) co_return;
        // Only "data" is replaced; the section's other keys, such as type, id and visible, are
        // copied unchanged.
        Json copy = self->d->sections[size_t(i)];
        copy["data"] = std::move(edited);
        self->d->sections[size_t(i)] = std::move(copy);
        self->d->render();
    }

    // Asks before deleting. The dialog's text names the section's title, or a general word when
    // the type is unknown.
    QCoro::Task<> confirmDelete(int i) {
        QPointer<StoreDesignScreen> self(q);
        if (i < 0 || size_t(i) >= sections.size()) co_return;
        const Json& type = json::field(sections[size_t(i)], "type");
        const StoreSectionDef* def = StoreSectionDef::of(type.is_string() ? QString::fromStdString(type.get<std::string>()) : QString());
        auto* dialog = new AlertDialog(u("حذف القسم؟"), u("سيُحذف «") + (def ? QString::fromUtf8(def->title) : u("القسم")) +
                                                           u("» من صفحتك الرئيسية مع نصوصه. إذا أردت إخفاءه مؤقتًا فقط، استخدم زر "
                                                             "العين بدل الحذف."));
        dialog->setObjectName(QStringLiteral("deleteSectionDialog"));
        dialog->addAction(u("إلغاء"), false)->setObjectName(QStringLiteral("deleteCancel"));
        dialog->addAction(u("حذف"), true, AlertDialog::ActionKind::Danger)->setObjectName(QStringLiteral("deleteConfirm"));
        auto asking = app_sheet::showAppDialog(q, dialog);
        const app_sheet::Result answer = co_await std::move(asking);
        // Only the danger action was added with the value true, so cancelling or dismissing the
        // dialog keeps the section. The bounds are re-checked after the await.
        if (!self || !answer || !answer->toBool() || size_t(i) >= self->d->sections.size()) co_return;
        self->d->sections.erase(self->d->sections.begin() + i);
        self->d->render();
    }

    // ------------------------------------------------------------ save, preview, store

    QCoro::Task<> saveNow() {
        QPointer<StoreDesignScreen> self(q);
        for (const char* page : {"product", "listing"}) {
            std::map<QString, QString> texts;
            for (const PageSetting& s : StorePages::settings(QString::fromLatin1(page)))
                if (s.kind == PageSetting::Kind::Text)
                    texts[QString::fromLatin1(s.key)] = pageTexts[QString::fromLatin1(page) + QLatin1Char('.') + QString::fromLatin1(s.key)];
            design_rules::applyPageTexts(QString::fromLatin1(page) == QLatin1String("product") ? product : listing, texts);
        }
        StoreDesign design;
        design.theme = theme;
        design.sections = sections;
        design.header = header;
        design.footer = footer;
        design.promoText = promoText.trimmed();
        design.promoLink = promoLink.trimmed();
        design.primary = primary;
        design.accent = accent;
        design.product = product;
        design.listing = listing;
        auto saving = StoreDesignService::save(std::move(design));
        auto attempting = async::attempt(std::move(saving));
        auto result = co_await std::move(attempting);
        // A failure is rethrown as a UserFacingError carrying the failure's message. The success
        // snack needs the screen to still exist.
        if (!result) throw UserFacingError(u("تعذّر الحفظ: ") + messageOf(result.failure()));
        if (self) common::showAppSnack(self, u("حُفظ تصميم متجرك. افتح متجرك لترى الشكل الجديد."));
    }

    // Previews the unsaved state. The current area is passed along, and `themeOverride` lets a
    // theme card preview its own theme; `sections` and `promoLink` are not part of the preview
    // values.
    QCoro::Task<> preview(std::optional<QString> themeOverride) {
        DesignPreview values;
        values.area = area;
        values.theme = themeOverride.value_or(theme);
        values.header = header;
        values.footer = footer;
        values.promoText = promoText;
        values.primary = primary;
        values.accent = accent;
        values.product = product;
        values.listing = listing;
        auto previewing = store_preview_screen::previewDesign(q, values);
        co_await std::move(previewing);
    }

    // Does nothing when no storefront URL is set. A launch that throws, or that reports false,
    // shows an error snack.
    QCoro::Task<> openStore() {
        QPointer<StoreDesignScreen> self(q);
        const QString url = ApiClient::storefrontUrl.value_or(QString()).trimmed();
        if (url.isEmpty()) co_return;
        const std::optional<QString> link = url;
        auto opening = async::attempt(platform_env::launchExternalSafe(link));
        auto opened = co_await std::move(opening);
        if (self && (!opened || !*opened)) common::showAppSnack(self, u("تعذّر فتح المتجر."), true);
    }
};

// Creates the toolbar actions, the load view and the save button, then starts the first load.
// d->content and d->view must exist before load() runs.
StoreDesignScreen::StoreDesignScreen(const QString& initialArea, QWidget* parent)
    : kit::Page(u("تصميم المتجر"), Body::Scroll, parent), d(std::make_unique<Impl>(this)) {
    setObjectName(QStringLiteral("storeDesignScreen"));
    // An unknown initial area leaves the default "theme".
    if (isArea(initialArea)) d->area = initialArea;
    QPointer<StoreDesignScreen> self(this);

    // Previews the current design with no theme override.
    auto* eye = card_ui::iconButton(QStringLiteral("designPreview"), QStringLiteral("eye"), u("معاينة تعديلاتك"), AppTheme::ink);
    connect(eye, &QToolButton::clicked, this, [self] {
        if (self) async::spawn(self->d->preview(std::nullopt));
    });
    addAction(eye);
    auto* store = card_ui::iconButton(QStringLiteral("designOpenStore"), QStringLiteral("globe"), u("فتح كافريل"), AppTheme::ink);
    connect(store, &QToolButton::clicked, this, [self] {
        if (self) async::spawn(self->d->openStore());
    });
    addAction(store);
    setPageKey(QStringLiteral("design"), Aid::Help);

    auto* content = new QWidget;
    d->content = new QVBoxLayout(content);
    d->content->setContentsMargins(0, 0, 0, 0);
    // The skeleton of four rows shows while the design loads; render() fills `content` once the
    // fetch succeeds.
    d->view = new kit::LoadView(content, new FormSkeleton(4));
    d->view->setObjectName(QStringLiteral("designLoad"));
    d->view->setErrorName(QStringLiteral("designError"));
    column()->addWidget(d->view);

    d->save = new kit::BusyButton(u("حفظ التصميم"), QStringLiteral("saveDesign"));
    d->save->setIcon(app_icon::icon(QStringLiteral("checkmark"), AppTheme::onPrimary));
    d->save->setMinimumHeight(design_style::saveHeight);
    // The button shows a saving label during the save. The scope guard restores the normal label
    // whether saveNow() finishes or throws.
    kit::submit(d->save, [self]() -> QCoro::Task<> {
        if (!self) co_return;
        // While it saves the button says so, beside the pulse, and reads as before in every outcome.
        QPointer<kit::BusyButton> button(self->d->save);
        button->setLabel(u("جارٍ الحفظ…"));
        const auto restore = qScopeGuard([button] {
            if (button) button->setLabel(u("حفظ التصميم"));
        });
        auto saving = self->d->saveNow();
        co_await std::move(saving);
    });
    // Reloads only from the error state, so the user's unsaved edits are never overwritten by a
    // refetch.
    kit::setReload(this, [self] {
        if (self && self->d->view->state() == kit::LoadView::State::Error) self->d->load();
    }, kit::RefreshAction::None);
    d->load();
}

StoreDesignScreen::~StoreDesignScreen() = default;

// Returns the area currently shown, which changes as the user moves between areas.
QString StoreDesignScreen::area() const { return d->area; }
