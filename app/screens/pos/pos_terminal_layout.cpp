/*
 * Builds the counter's widgets only when they are first needed, each factory caching its widget in
 * a Terminal pointer so a second call returns the same one. buildMain makes the body once and adds
 * it to the page stack: a hidden strip, a layout of bands, and a content stack whose terminal page
 * holds the product pane and the fixed-width cart. showBands reads offline_, pending_ and
 * catalogKept_ to decide which bands to create and which to show. wireTerminal routes the search
 * field, grid and cart panel to the Terminal's search, cart and checkout coroutines. Three small
 * painted widgets give the bands, the search frame and the panes their fills.
 */
#include "screens/pos/pos_terminal.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "core/async.h"
#include "core/formatters.h"
#include "kit/controls.h"
#include "screens/pos/cart_panel.h"
#include "screens/pos/product_grid.h"
#include "screens/pos/terminal_style.h"
#include "ui/app_icon.h"
#include "ui/snack.h"
#include "ui/theme.h"
#include "widgets/busy_pulse.h"
#include "widgets/empty_state.h"
#include "widgets/list_skeleton.h"

namespace {

// The offline banner's sentence, shown while offline_ is set.
const QString kOfflineText = QStringLiteral("غير متصل — البيع متاح وتُحفظ العمليات محلياً ثم تُزامَن تلقائياً");
// Said quietly: selling goes on from the catalogue kept on the device.
const QString kCatalogKept = QStringLiteral("تعذّر تحديث قائمة الأصناف — البيع مستمر من النسخة المحفوظة على الجهاز");

// A band of colour across the page: the offline banner and the pending bar.
class PosBand : public QWidget {
public:
    // The tone's tile colour is worked out once, here, and reused on every paint.
    PosBand(const QColor& tone, QWidget* parent = nullptr) : QWidget(parent), fill_(AppTheme::tileBg(tone)) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // Surface goes down first, so a tile colour that is not fully opaque blends over the
        // surface, not over whatever lies behind the band.
        p.fillRect(rect(), AppTheme::surface);
        p.fillRect(rect(), fill_);
    }

private:
    QColor fill_;
};

// The search field's frame: a white box with a hairline, like the app's fields.
class FieldBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The frame is drawn as focused while the focus is anywhere inside the box, in practice
        // the line edit; with no focus widget the frame is drawn unfocused.
        const bool focus = isAncestorOf(QApplication::focusWidget());
        p.setPen(QPen(focus ? AppTheme::primary : AppTheme::outline, focus ? 1.5 : 1));
        p.setBrush(AppTheme::surface);
        // The one-pixel inset keeps the pen, up to 1.5 wide, from being clipped at the widget's
        // edges.
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), AppTheme::radiusMd, AppTheme::radiusMd);
    }
};

// A pane's plain fill (the product side sits on the page backdrop, the cart on white).
class Pane : public QWidget {
public:
    Pane(const QColor& fill, QWidget* parent = nullptr) : QWidget(parent), fill_(fill) {
        // Painted whole in one opaque colour: what lies under it is not painted first.
        setAttribute(Qt::WA_OpaquePaintEvent, fill.alpha() == 255);
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), fill_); }

private:
    QColor fill_;
};

}  // namespace

// ------------------------------------------------------------------ views made when first shown

void PosScreen::Terminal::buildMain() {
    using namespace terminal_style;
    // Built once: later calls return at once, so the body, its stacks and its signal connections
    // are never duplicated.
    if (main_) return;
    main_ = new QWidget;
    // It joins the page stack after the skeleton and the error holder.
    stack_->addWidget(main_);
    auto* mv = new QVBoxLayout(main_);
    mv->setContentsMargins(0, 0, 0, 0);
    mv->setSpacing(0);
    stripHolder_ = new QWidget;
    auto* sh = new QVBoxLayout(stripHolder_);
    sh->setContentsMargins(0, 0, 0, 0);
    // The strip stays hidden until the header moves the currency toggle under the bar in a narrow
    // window.
    stripHolder_->hide();
    mv->addWidget(stripHolder_);
    // Band order: offline banner first, then the pending bar, then the catalogue note last. The
    // insert indexes in the band factories keep this order whichever band is made first.
    bands_ = new QVBoxLayout;
    bands_->setContentsMargins(0, 0, 0, 0);
    bands_->setSpacing(0);
    mv->addLayout(bands_);

    content_ = new QStackedWidget;
    // Stretch 1: the content area takes all the height the strip and bands leave.
    mv->addWidget(content_, 1);

    // Terminal: products at the start, the cart at the end.
    terminal_ = new QWidget;
    terminal_->setObjectName(QStringLiteral("terminal"));
    content_->addWidget(terminal_);
    auto* tl = new QHBoxLayout(terminal_);
    tl->setContentsMargins(0, 0, 0, 0);
    tl->setSpacing(0);
    // The product pane takes all spare width (stretch 1); the cart keeps kCartWidth.
    auto* left = new Pane(AppTheme::paneFill);
    auto* lv = new QVBoxLayout(left);
    lv->setContentsMargins(AppTheme::space::lg, AppTheme::space::lg, AppTheme::space::lg, 0);
    lv->setSpacing(AppTheme::space::md);
    // buildSearchRow sets search_ and searchBusy_.
    lv->addLayout(buildSearchRow());
    products_ = new QStackedWidget;
    lv->addWidget(products_, 1);
    grid_ = new ProductGrid;
    products_->addWidget(grid_);
    tl->addWidget(left, 1);
    tl->addWidget(kit::divider());
    cart_view_ = new CartPanel;
    cart_view_->setFixedWidth(kCartWidth);
    cart_view_->setAutoFillBackground(true);
    pos_terminal::tint(cart_view_, QPalette::Window, AppTheme::surface);
    tl->addWidget(cart_view_);
    // Must come after search_, grid_ and cart_view_ exist, since it connects their signals.
    wireTerminal();

    // The grid takes the current currency display here, because fx_ and showAlt_ may have been set
    // before the grid existed.
    grid_->setDisplay(display());
    // The currency switch is placed again, now that the strip under the bar exists.
    toggleFor_.reset();
}

// The bands across the top (offline, pending operations, the kept catalogue's note) are made
// the first time they show: most openings show none of them.
QWidget* PosScreen::Terminal::offlineBannerView() {
    // Cached after the first call; later calls only return it.
    if (offlineBanner_) return offlineBanner_;
    offlineBanner_ = new PosBand(AppTheme::warning);
    offlineBanner_->setObjectName(QStringLiteral("offlineBanner"));
    auto* ob = new QHBoxLayout(offlineBanner_);
    ob->setContentsMargins(AppTheme::space::lg, AppTheme::space::sm, AppTheme::space::lg, AppTheme::space::sm);
    ob->setSpacing(AppTheme::space::sm);
    ob->addWidget(kit::icon(QStringLiteral("wifi_off"), AppTheme::size::iconSm, AppTheme::warning));
    auto* obText = kit::label(kOfflineText, AppTheme::TextRole::LabelStrong, AppTheme::Tone::Warning);
    obText->setObjectName(QStringLiteral("offlineText"));
    ob->addWidget(obText, 1);
    // Index 0 keeps the banner on top even when the pending bar was made before it.
    bands_->insertWidget(0, offlineBanner_);
    return offlineBanner_;
}

// The bar opens the pending sheet (through the event filter), its button syncs.
QWidget* PosScreen::Terminal::pendingBarView() {
    if (pendingBar_) return pendingBar_;
    pendingBar_ = new PosBand(AppTheme::primary);
    pendingBar_->setObjectName(QStringLiteral("pendingBar"));
    // A mouse release on the bar itself is handled in eventFilter, which compares the watched
    // object with pendingBar_.
    pendingBar_->setCursor(Qt::PointingHandCursor);
    auto* pb = new QHBoxLayout(pendingBar_);
    pb->setContentsMargins(AppTheme::space::lg, AppTheme::space::xs, AppTheme::space::md, AppTheme::space::xs);
    pb->setSpacing(AppTheme::space::sm);
    pb->addWidget(kit::icon(QStringLiteral("arrow_sync"), AppTheme::size::iconSm, AppTheme::primary));
    pendingText_ = kit::label(QString(), AppTheme::TextRole::LabelStrong, AppTheme::Tone::Primary);
    pendingText_->setObjectName(QStringLiteral("pendingText"));
    pb->addWidget(pendingText_, 1);
    auto* syncNow = new QPushButton(QStringLiteral("مزامنة الآن"));
    syncNow->setObjectName(QStringLiteral("syncNow"));
    syncNow->setProperty("kind", QStringLiteral("text"));
    syncNow->setCursor(Qt::PointingHandCursor);
    // manual = true: the button asks autoSync for a sync started by the user.
    connect(syncNow, &QPushButton::clicked, this, [this] { async::spawn(autoSync(true)); });
    pb->addWidget(syncNow);
    // Goes after the banner if one exists, otherwise first; a banner made later is inserted above
    // it at 0.
    bands_->insertWidget(offlineBanner_ ? 1 : 0, pendingBar_);
    return pendingBar_;
}

// A catalogue refresh that failed keeps the stored rows; the line says so without a snack.
QWidget* PosScreen::Terminal::catalogNoteView() {
    if (catalogNote_) return catalogNote_;
    catalogNote_ = kit::label(kCatalogKept, AppTheme::TextRole::Caption, AppTheme::Tone::Muted);
    catalogNote_->setObjectName(QStringLiteral("catalogKept"));
    catalogNote_->setContentsMargins(AppTheme::space::lg, AppTheme::space::xs, AppTheme::space::lg, AppTheme::space::xs);
    // Appended, so it stays below the other bands.
    bands_->addWidget(catalogNote_);
    return catalogNote_;
}

void PosScreen::Terminal::showBands() {
    // Before buildMain there is no bands_ layout to insert into, so nothing happens.
    if (!main_) return;
    // A band is created only when it first has to show. After that it is only shown or hidden. For
    // example, offline_ false with no banner yet builds nothing.
    if (offline_ || offlineBanner_) offlineBannerView()->setVisible(offline_);
    if (pending_ > 0 || pendingBar_) {
        pendingBarView()->setVisible(pending_ > 0);
        // The text is refreshed on every call while the bar exists. It uses the subject form of
        // operations() because the count opens the sentence.
        pendingText_->setText(pos_terminal::operations(pending_, true) + QStringLiteral(" بانتظار المزامنة"));
    }
    if (catalogKept_ || catalogNote_) catalogNoteView()->setVisible(catalogKept_);
}

// The search field with its busy pulse, and the scan button.
QHBoxLayout* PosScreen::Terminal::buildSearchRow() {
    using namespace terminal_style;
    auto* searchRow = new QHBoxLayout;
    searchRow->setSpacing(AppTheme::space::sm);
    auto* box = new FieldBox;
    // The box is as tall as the square scan button, so the row's two parts line up.
    box->setFixedHeight(kScanButton);
    auto* bl = new QHBoxLayout(box);
    bl->setContentsMargins(AppTheme::space::md, 0, AppTheme::space::md, 0);
    bl->setSpacing(AppTheme::space::sm);
    bl->addWidget(kit::icon(QStringLiteral("search"), AppTheme::size::iconSm, AppTheme::muted));
    search_ = new QLineEdit;
    search_->setObjectName(QStringLiteral("posSearch"));
    search_->setProperty("kind", QStringLiteral("search"));
    search_->setPlaceholderText(QStringLiteral("ابحث بالاسم، أو امسح الباركود بالقارئ…   (F2)"));
    search_->setFont(AppTheme::font(AppTheme::TextRole::Search));
    bl->addWidget(search_, 1);
    searchBusy_ = new BusyPulse(AppTheme::primary);
    searchBusy_->setObjectName(QStringLiteral("searchBusy"));
    searchBusy_->setFixedSize(AppTheme::size::busy, AppTheme::size::busy);
    // The pulse starts hidden.
    searchBusy_->hide();
    bl->addWidget(searchBusy_);
    searchRow->addWidget(box, 1);
    auto* scan = new QPushButton;
    scan->setObjectName(QStringLiteral("scanButton"));
    scan->setCursor(Qt::PointingHandCursor);
    scan->setIcon(app_icon::icon(QStringLiteral("barcode_scanner"), AppTheme::primary, AppTheme::size::icon));
    scan->setIconSize(QSize(AppTheme::size::icon, AppTheme::size::icon));
    scan->setFixedSize(kScanButton, kScanButton);
    scan->setToolTip(QStringLiteral("جاهز للمسح بقارئ الباركود (USB)"));
    // Opens the camera scanner page.
    connect(scan, &QPushButton::clicked, this, [this] { async::spawn(openScanner()); });
    searchRow->addWidget(scan);
    return searchRow;
}

// The search, the grid and the cart panel to what they do.
void PosScreen::Terminal::wireTerminal() {
    // textEdited, not textChanged: only the user's typing starts a search, so text set from code,
    // such as clearSearch, does not.
    connect(search_, &QLineEdit::textEdited, this, [this](const QString& t) { onSearchChanged(t); });
    connect(search_, &QLineEdit::returnPressed, this, [this] {
        // Reads the field's text at the moment Enter is pressed and hands it to onSearchSubmitted.
        const QString text = search_->text();
        async::spawn(onSearchSubmitted(text));
    });
    connect(grid_, &ProductGrid::productChosen, this, [this](const PosProduct& p) { addFromTile(p); });
    connect(cart_view_, &CartPanel::increase, this, [this](const QString& id) {
        // Finds the line by variant id and adds its product again through addToCart, so the same
        // refusal rules apply as for a tile. A refusal shows as an error snack; with no matching
        // line nothing is added.
        for (const CartLine& l : cart_.lines()) {
            if (l.product.variantId != id) continue;
            // Copied first, because addToCart changes the cart whose line l refers to.
            const PosProduct product = l.product;
            if (const auto refusal = addToCart(product)) common::showErrorSnack(*refusal);
            break;
        }
        // Focus goes back to the search field after each cart action, so the next typed or scanned
        // code lands there.
        focusSearch();
    });
    connect(cart_view_, &CartPanel::decrease, this, [this](const QString& id) {
        cart_.decrease(id);
        renderCart();
        focusSearch();
    });
    connect(cart_view_, &CartPanel::clearAll, this, [this] {
        cart_.clear();
        renderCart();
        focusSearch();
    });
    // Pay runs the same checkout as F9.
    connect(cart_view_, &CartPanel::pay, this, [this] { async::spawn(checkout()); });
}

QWidget* PosScreen::Terminal::noShiftView() {
    using namespace terminal_style;
    // Cached after the first call.
    if (noShift_) return noShift_;
    noShift_ = new Pane(AppTheme::paneFill);
    noShift_->setObjectName(QStringLiteral("noShiftView"));
    auto* ns = new QVBoxLayout(noShift_);
    ns->setSpacing(AppTheme::space::md);
    ns->addStretch(1);
    // The icon is drawn at half the box size, and the corner radius is half the box, so the tile
    // is round.
    auto* nsIcon = kit::iconBox(QStringLiteral("cart"), kNoShiftIcon / 2, AppTheme::primary,
                                AppTheme::tileBg(AppTheme::primary), kNoShiftIcon, kNoShiftIcon / 2.0);
    ns->addWidget(nsIcon, 0, Qt::AlignHCenter);
    auto* nsTitle = kit::label(QStringLiteral("جاهز للبيع؟"), AppTheme::TextRole::Display);
    nsTitle->setAlignment(Qt::AlignCenter);
    ns->addWidget(nsTitle);
    auto* nsText = kit::paragraph(QStringLiteral("امسح الصنف أو ابحث عنه وادفع — تُسجَّل كل بيعة في المحاسبة والمخزون تلقائيًا.\n"
                                                 "صنف غير مسجّل؟ اكتب اسمه وسعره ويُضاف."),
                                  AppTheme::TextRole::Body, AppTheme::Tone::Muted);
    nsText->setAlignment(Qt::AlignCenter);
    // A fixed width makes the paragraph wrap at a set measure under the title.
    nsText->setFixedWidth(kNoShiftWidth);
    // Centred by stretches, not by an alignment flag: a layout gives an aligned item its
    // size hint's height, which clips a wrapped paragraph.
    auto* nsTextRow = new QHBoxLayout;
    nsTextRow->addStretch(1);
    nsTextRow->addWidget(nsText);
    nsTextRow->addStretch(1);
    ns->addLayout(nsTextRow);
    startButton_ = new kit::BusyButton(QStringLiteral("ابدأ البيع"), QStringLiteral("quickStart"));
    startButton_->setIcon(app_icon::icon(QStringLiteral("play"), AppTheme::onPrimary, AppTheme::size::iconSm));
    startButton_->setFixedWidth(kNoShiftWidth);
    // Both shift buttons are in one submit group: while either one's work runs, both stay locked.
    shiftActions_->submit(startButton_, quickStartWork());
    ns->addWidget(startButton_, 0, Qt::AlignHCenter);
    openWithCash_ = kit::link(QStringLiteral("افتح شفتًا برصيد افتتاحي"), QStringLiteral("openShiftWithCash"));
    // The work can outlive the terminal. The guarded pointer lets it see that the terminal is
    // gone.
    QPointer<Terminal> self(this);
    shiftActions_->submit(openWithCash_, [self]() -> QCoro::Task<> {
        if (!self) co_return;
        // The sheet's question is not the work yet: the buttons stay locked without a pulse.
        kit::QuietBusy asking;
        // The task is kept and awaited while `asking` is alive, so the quiet lock lasts for the
        // whole sheet.
        auto sheet = self->openShiftSheet();
        co_await std::move(sheet);
    });
    ns->addWidget(openWithCash_, 0, Qt::AlignHCenter);
    ns->addStretch(2);
    // Joins the content stack beside the terminal page.
    content_->addWidget(noShift_);
    return noShift_;
}

// The placeholder for the product area, made once and added to the products stack.
QWidget* PosScreen::Terminal::productsSkeletonView() {
    if (productsSkeleton_) return productsSkeleton_;
    productsSkeleton_ = new ListSkeleton;
    productsSkeleton_->setObjectName(QStringLiteral("productsSkeleton"));
    products_->addWidget(productsSkeleton_);
    return productsSkeleton_;
}

// The "search or scan" hint, made once and added to the products stack.
QWidget* PosScreen::Terminal::productsEmptyView() {
    if (productsEmpty_) return productsEmpty_;
    EmptyStateOptions options;
    options.icon = QStringLiteral("barcode_scanner");
    productsEmpty_ = new EmptyState(QStringLiteral("ابحث عن منتج أو امسح باركوده لإضافته"), options);
    productsEmpty_->setObjectName(QStringLiteral("productsEmpty"));
    products_->addWidget(productsEmpty_);
    return productsEmpty_;
}

QWidget* PosScreen::Terminal::noMatchView() {
    if (noMatchView_) return noMatchView_;
    noMatchView_ = new QWidget;
    noMatchView_->setObjectName(QStringLiteral("noMatchPrompt"));
    auto* nm = new QVBoxLayout(noMatchView_);
    nm->setSpacing(AppTheme::space::md);
    nm->addStretch(1);
    // The box side is tileBox plus lg, and its radius is half of that, so it is round.
    nm->addWidget(kit::iconBox(QStringLiteral("search"), AppTheme::size::icon, AppTheme::primary,
                               AppTheme::tileBg(AppTheme::primary), AppTheme::size::tileBox + AppTheme::space::lg,
                               (AppTheme::size::tileBox + AppTheme::space::lg) / 2.0),
                  0, Qt::AlignHCenter);
    // Starts empty; it is filled elsewhere when a search finds nothing.
    noMatchText_ = kit::label(QString(), AppTheme::TextRole::Heading);
    noMatchText_->setObjectName(QStringLiteral("noMatchText"));
    noMatchText_->setAlignment(Qt::AlignCenter);
    nm->addWidget(noMatchText_);
    auto* nmHint = kit::label(QStringLiteral("أضفه الآن باسمه وسعره، ويُضاف إلى الأصناف والسلّة."), AppTheme::TextRole::Body,
                              AppTheme::Tone::Muted);
    nmHint->setAlignment(Qt::AlignCenter);
    nm->addWidget(nmHint);
    auto* nmButton = new QPushButton(QStringLiteral("أضفه كصنف جديد"));
    nmButton->setObjectName(QStringLiteral("addNoMatch"));
    nmButton->setProperty("kind", QStringLiteral("filled"));
    nmButton->setCursor(Qt::PointingHandCursor);
    nmButton->setMinimumHeight(AppTheme::size::buttonHeight);
    // The button starts addNoMatch, which adds the unmatched text as a new product.
    connect(nmButton, &QPushButton::clicked, this, [this] { async::spawn(addNoMatch()); });
    nm->addWidget(nmButton, 0, Qt::AlignHCenter);
    nm->addStretch(2);
    products_->addWidget(noMatchView_);
    return noMatchView_;
}
