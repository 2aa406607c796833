/*
 * Shows the storefront preview by handing a link to the system browser. The constructor builds the
 * link from `fields_` and the storefront URL, and it keeps the link in `url_` only when the
 * safe-URL check accepts it. The body is a tinted notice band over either an error message (no
 * link) or the link with a button to open it again; the browser is also opened once as the page is
 * built. previewDesign() turns the editor's unsaved values into StorePreviewFields, finding a
 * product first for the product area, and pushes the page.
 */
#include "screens/design/store_preview_screen.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/api_client.h"
#include "core/async.h"
#include "core/attempt.h"
#include "core/platform_env.h"
#include "screens/design/preview_style.h"
#include "services/products_service.h"
#include "kit/controls.h"
#include "ui/navigator.h"
#include "ui/snack.h"
#include "ui/app_icon.h"

using AppTheme::TextRole;
using AppTheme::Tone;

namespace {

// Band height, the alpha applied to the band colour, and the icon size used in the error and hint
// bodies.
constexpr int kBandHeight = 26;
constexpr double kBandOpacity = 0.14;
constexpr int kBodyIcon = 38;

// Shown in place of the hint whenever `url_` is empty.
const QString kNoLink = QStringLiteral("تعذّر تحديد رابط متجرك.");

// The notice under the app bar, on a pale amber band.
class Band : public QWidget {
public:
    explicit Band(const QString& text) {
        setObjectName(QStringLiteral("previewBand"));
        setFixedHeight(kBandHeight);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(AppTheme::space::md, 0, AppTheme::space::md, 0);
        auto* label = kit::label(text, TextRole::CaptionStrong, Tone::Ink);
        label->setFont(AppTheme::font(12, 700));
        label->setObjectName(QStringLiteral("previewBandText"));
        label->setLogicalAlignment(Qt::AlignCenter);
        row->addWidget(label, 1);
    }

protected:
    // Only the background is painted here, the band colour at 14% opacity; the label child draws
    // the text.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QColor fill = AppTheme::previewBand;
        fill.setAlphaF(kBandOpacity);
        p.fillRect(rect(), fill);
    }
};

// The stretches above and below keep the icon and message centred vertically.
QWidget* errorBody(const QString& message) {
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("previewError"));
    auto* col = new QVBoxLayout(body);
    col->addStretch(1);
    col->addWidget(kit::icon(QStringLiteral("wifi_off"), kBodyIcon, AppTheme::muted), 0,
                   Qt::AlignHCenter);
    col->addSpacing(AppTheme::space::md);
    auto* text = kit::paragraph(message, TextRole::Label, Tone::Muted);
    text->setFont(AppTheme::font(13, 400));
    text->setLogicalAlignment(Qt::AlignCenter);
    text->setObjectName(QStringLiteral("previewErrorText"));
    col->addWidget(text);
    col->addStretch(1);
    return body;
}

}  // namespace

StorePreviewScreen::StorePreviewScreen(StorePreviewFields fields, QWidget* parent)
    : kit::Page(fields.title.value_or(QStringLiteral("معاينة متجرك")), Body::Fill, parent), fields_(std::move(fields)) {
    setObjectName(QStringLiteral("storePreviewScreen"));
    setPageKey(QStringLiteral("design"), Aid::Lesson);
    // Only a link the safe launcher would open counts: anything else cannot be shown either.
    const std::optional<QString> link = store_preview::link(fields_, ApiClient::storefrontUrl);
    // A link that fails safeExternalUrl leaves `url_` empty, so the page shows the error body and
    // never tries to open anything.
    if (link && platform_env::safeExternalUrl(link)) url_ = link;

    QPointer<StorePreviewScreen> self(this);
    auto* open = new QPushButton;
    open->setObjectName(QStringLiteral("previewOpenBrowser"));
    open->setToolTip(QStringLiteral("فتح في المتصفح"));
    open->setAccessibleName(QStringLiteral("فتح في المتصفح"));
    open->setProperty("kind", QStringLiteral("text"));
    open->setIcon(app_icon::icon(QStringLiteral("share"), AppTheme::ink, AppTheme::size::icon));
    // The click spawns a detached task, so it checks the guarded pointer before using the page.
    connect(open, &QPushButton::clicked, this, [self] {
        if (self) async::spawn(self->openExternally());
    });
    addAction(open);

    auto* body = new QWidget;
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(new Band(fields_.subtitle.value_or(
        QStringLiteral("هذه معاينة بتعديلاتك الحالية — لم تُحفظ ولا يراها زبائنك بعد."))));
    if (!url_) {
        col->addWidget(errorBody(kNoLink), 1);
    } else {
        // No page view here: the link, and the way to open it again.
        auto* hint = new QWidget;
        hint->setObjectName(QStringLiteral("previewHint"));
        auto* h = new QVBoxLayout(hint);
        h->addStretch(1);
        h->addWidget(kit::icon(QStringLiteral("globe"), kBodyIcon, AppTheme::primary), 0,
                     Qt::AlignHCenter);
        h->addSpacing(AppTheme::space::md);
        auto* say = kit::paragraph(QStringLiteral("فتحنا المعاينة في متصفحك. إذا لم تظهر، افتحها من جديد:"),
                                   TextRole::Label, Tone::Muted);
        say->setLogicalAlignment(Qt::AlignCenter);
        h->addWidget(say);
        auto* shown = kit::paragraph(*url_, TextRole::Caption, Tone::Hint);
        shown->setObjectName(QStringLiteral("previewLink"));
        // The link is shown left to right so it reads correctly inside the right-to-left page.
        shown->setLayoutDirection(Qt::LeftToRight);
        shown->setLogicalAlignment(Qt::AlignCenter);
        // Selectable so the merchant can copy the link if the browser did not open.
        shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
        h->addWidget(shown);
        h->addSpacing(AppTheme::space::md);
        auto* again = new QPushButton(QStringLiteral("فتح في المتصفح"));
        again->setObjectName(QStringLiteral("previewOpenAgain"));
        connect(again, &QPushButton::clicked, this, [self] {
            if (self) async::spawn(self->openExternally());
        });
        h->addWidget(again, 0, Qt::AlignHCenter);
        h->addStretch(1);
        col->addWidget(hint, 1);
    }
    setBody(body);
    // The merchant asked to see the store: the browser opens at once.
    if (url_) async::spawn(openExternally());
}

StorePreviewScreen::~StorePreviewScreen() = default;

QCoro::Task<> StorePreviewScreen::openExternally(std::optional<QString> link) {
    // An explicit `link` wins. Without one the page's own `url_` is used, and with neither nothing
    // happens.
    const std::optional<QString> target = link ? link : url_;
    if (!target) co_return;
    // The launch result is discarded, so a failed open shows nothing.
    auto opening = platform_env::launchExternalSafe(target);
    (void)co_await std::move(opening);
}

namespace store_preview_screen {

QCoro::Task<> previewDesign(QWidget* context, DesignPreview values) {
    QPointer<QWidget> ctx(context);
    QPointer<Navigator> nav(Navigator::of(context));
    auto fields = std::make_shared<StorePreviewFields>();
    // Any area other than "product" or "listing" leaves `path` unset.
    if (values.area == u"product") {
        // The product page needs a product of the store to show.
        auto listing = ProductsService::list();
        auto asking = async::attempt(std::move(listing));
        auto page = co_await std::move(asking);
        QString slug;
        // A failed listing, an empty page and a first product without a slug all lead to the same
        // snack and no preview.
        if (page && !page->items.empty()) slug = page->items.front().slug.value_or(QString());
        if (slug.isEmpty()) {
            if (ctx) common::showAppSnack(ctx, QStringLiteral("أضف منتجًا واحدًا على الأقل لترى معاينة صفحة المنتج."));
            co_return;
        }
        // The slug as it is: the link encodes the path once ("عباية-سوداء", "summer dress").
        fields->path = QStringLiteral("/products/") + slug;
        fields->title = QStringLiteral("معاينة صفحة المنتج");
    } else if (values.area == u"listing") {
        fields->path = QStringLiteral("/products");
        fields->title = QStringLiteral("معاينة صفحة المنتجات");
    }
    // Checked after the awaited listing, since the context widget or the navigator may be gone by
    // then.
    if (!ctx || !nav) co_return;
    fields->previewTheme = values.theme;
    fields->previewHeader = values.header;
    fields->previewFooter = values.footer;
    fields->previewPromo = values.promoText.trimmed();
    fields->previewPrimary = values.primary;
    fields->previewAccent = values.accent;
    // Both page settings are sent whatever the area, so the product and listing pages preview with
    // their unsaved values.
    fields->pages = Json{{"product", values.product}, {"listing", values.listing}};
    auto* page = new StorePreviewScreen(*fields);
    auto pushing = nav->push(page);
    (void)co_await std::move(pushing);
}

}  // namespace store_preview_screen
