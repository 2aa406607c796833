/*
 * Builds a read-only preview of a product page from a ProductPreviewData. The product_preview
 * helpers decide the discount and the sold-out state, and the screen and its builders both read
 * them. The private Chip, Gallery and OptionBoxes widgets paint themselves, and the builder
 * functions put together a warning strip, a scrolling column with the gallery and the product
 * details, and a sticky, disabled buy button. Local pictures are decoded once, when the gallery is
 * built; paging through them is the only interaction.
 */
#include "screens/products/product_preview_screen.h"

#include <QHBoxLayout>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextOption>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>

#include "core/api_client.h"
#include "core/formatters.h"
#include "screens/common/utf8.h"
#include "screens/products/description_view.h"
#include "ui/app_icon.h"
#include "kit/controls.h"
#include "ui/theme.h"
#include "widgets/sticky_action_bar.h"

namespace product_preview {

// Both prices must be present and the former price strictly higher; an equal or lower former price
// counts as no discount.
bool hasDiscount(const ProductPreviewData& data) {
    return data.price && data.compareAtPrice && *data.compareAtPrice > *data.price;
}

// For example, a former price of 80 and a price of 60 give 20*100/80 = 25. A former price of 3 and
// a price of 2 give 33.33, which rounds to 33.
int discountPct(const ProductPreviewData& data) {
    if (!hasDiscount(data)) return 0;
    // Multiplied before dividing so that exact halves stay exact; std::round goes away from zero.
    return static_cast<int>(std::round((*data.compareAtPrice - *data.price) * 100.0 / *data.compareAtPrice));
}

// A digital product and an untracked one are never sold out. A tracked product with no stock value
// counts as 0, so it is sold out.
bool soldOut(const ProductPreviewData& data) {
    return !data.digital && data.trackInventory && data.stock.value_or(0) < 1;
}

}  // namespace product_preview

namespace {

constexpr int kStrip = 30;
constexpr int kBadgeInset = 12;
constexpr int kDotsBottom = 10;
constexpr int kDot = 6;
constexpr int kDotWide = 18;
constexpr int kBuyHeight = 52;
// Pixel sizes of the strip, the gallery's badge and dots, the buy button and the gallery's icons.
constexpr int kDecodeWidth = 1200;  // pictures are decoded no wider than this
constexpr int kEmptyIcon = 64;
constexpr int kBrokenIcon = 40;

QString badgeText(int pct) { return QStringLiteral("-") + QString::number(pct) + QStringLiteral("%"); }

// A small rounded label: red (pale fill, dark text) or green.
class Chip : public QWidget {
public:
    // The text is also stored as the "chipText" property, so it can be read without knowing this
    // class.
    Chip(const QString& text, bool red, const QString& objectName, bool ltr = false) : text_(text), red_(red), ltr_(ltr) {
        setObjectName(objectName);
        setProperty("chipText", text);
        setFont(AppTheme::font(AppTheme::TextRole::MetaStrong));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QString text() const { return text_; }
    // The text plus md on each side, and its line height plus sm.
    QSize sizeHint() const override {
        const QFontMetrics fm(font());
        return {fm.horizontalAdvance(text_) + 2 * AppTheme::space::md, fm.height() + AppTheme::space::sm};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // Red pairs the pale danger fill with the pressed danger colour for the text; green uses
        // the pale success fill with success text.
        p.setBrush(AppTheme::tileBg(red_ ? AppTheme::danger : AppTheme::success));
        p.drawRoundedRect(QRectF(rect()), AppTheme::radiusCard, AppTheme::radiusCard);
        p.setPen(red_ ? AppTheme::dangerPressed : AppTheme::success);
        p.setFont(font());
        QTextOption option(Qt::AlignCenter);
        if (ltr_) option.setTextDirection(Qt::LeftToRight);  // "-10%" keeps its sign in front
        p.drawText(QRectF(rect()), text_, option);
    }

private:
    QString text_;
    bool red_;
    bool ltr_;
};

// The square picture area: local pictures one at a time (drag, wheel or arrows turn the
// page), the dots and the discount badge; a large photo icon without pictures.
class Gallery : public QWidget {
public:
    // Every path is decoded at once, with EXIF orientation applied. A picture wider than
    // kDecodeWidth is decoded scaled down, keeping its aspect; the height bound of four widths
    // lets tall pictures be limited by width alone. For example, 3000x2000 decodes as 1200x800. A
    // file that does not read stays as a null image, so the pages keep the order of the paths.
    Gallery(const QStringList& paths, int discountPct) : pct_(discountPct) {
        setObjectName(QStringLiteral("previewGallery"));
        setFocusPolicy(Qt::StrongFocus);
        QSizePolicy sp(QSizePolicy::Expanding, QSizePolicy::Preferred);
        sp.setHeightForWidth(true);
        setSizePolicy(sp);
        for (const QString& path : paths) {
            QImageReader reader(path);
            reader.setAutoTransform(true);
            const QSize size = reader.size();
            if (size.isValid() && size.width() > kDecodeWidth)
                reader.setScaledSize(size.scaled(kDecodeWidth, kDecodeWidth * 4, Qt::KeepAspectRatio));
            images_.push_back(reader.read());  // a null image draws as broken
        }
    }
    bool hasHeightForWidth() const override { return true; }
    // Height equals width, which keeps the area square at any width.
    int heightForWidth(int w) const override { return w; }
    QSize sizeHint() const override { return {400, 400}; }
    int page() const { return page_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRect r = rect();
        p.fillRect(r, AppTheme::backdrop);
        if (images_.empty()) {
            drawIcon(p, r, kEmptyIcon);
            return;
        }
        // page_ stays in range because turn clamps it and images_ never changes after the
        // constructor.
        const QImage& img = images_[page_];
        if (img.isNull()) {
            drawIcon(p, r, kBrokenIcon);
        } else {
            // Cover: the picture fills the square, cut at the longer side.
            const QSize scaled = img.size().scaled(r.size(), Qt::KeepAspectRatioByExpanding);
            const QRect target(r.center().x() - scaled.width() / 2 + 1, r.center().y() - scaled.height() / 2 + 1,
                               scaled.width(), scaled.height());
            p.setClipRect(r);
            p.drawImage(target, img);
            p.setClipping(false);
        }
        if (images_.size() >= 2) drawDots(p, r);
        if (pct_ > 0) drawBadge(p, r);
    }
    // A drag turns the page when its horizontal travel on release exceeds a sixth of the width,
    // for example 60 pixels on a 360-wide gallery; a shorter drag does nothing.
    void mousePressEvent(QMouseEvent* e) override { pressX_ = e->position().x(); }
    void mouseReleaseEvent(QMouseEvent* e) override {
        const double dx = e->position().x() - pressX_;
        if (std::abs(dx) > width() / 6.0) turn(dx > 0 ? 1 : -1);
    }
    // Only horizontal wheel movement turns pages; vertical movement goes on to the scroll area so
    // the preview still scrolls.
    void wheelEvent(QWheelEvent* e) override {
        const int dx = e->angleDelta().x();
        if (dx == 0) return QWidget::wheelEvent(e);
        turn(dx > 0 ? 1 : -1);
        e->accept();
    }
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Left) turn(1);
        else if (e->key() == Qt::Key_Right) turn(-1);
        else QWidget::keyPressEvent(e);
    }

private:
    // In a right-to-left page the next picture comes from the left.
    void turn(int towardsLeft) {
        // With fewer than two pictures nothing turns. In right-to-left a rightward drag or the
        // left arrow moves to the next page; left-to-right reverses this. The page is clamped at
        // both ends, so it never wraps around.
        if (images_.size() < 2) return;
        const int step = layoutDirection() == Qt::RightToLeft ? towardsLeft : -towardsLeft;
        page_ = std::clamp(page_ + step, 0, static_cast<int>(images_.size()) - 1);
        update();
    }
    void drawIcon(QPainter& p, const QRect& r, int px) {
        const QPixmap icon = app_icon::pixmap(QStringLiteral("image"), px, AppTheme::hint, devicePixelRatioF());
        p.drawPixmap(QPoint(r.center().x() - px / 2, r.center().y() - px / 2), icon);
    }
    // The row is centred under the picture: the wide bar, then n-1 dots, each with an xs gap. For
    // example, three pictures with a gap of 4 give a width of 18 + 2*(6+4) = 38. In right-to-left,
    // each dot is mirrored around the centre, so the bar sits on the right.
    void drawDots(QPainter& p, const QRect& r) {
        const int n = static_cast<int>(images_.size());
        const int gap = AppTheme::space::xs;
        const int total = kDotWide + (n - 1) * (kDot + gap);
        int x = r.center().x() - total / 2;
        const int y = r.bottom() - kDotsBottom - kDot;
        p.setPen(Qt::NoPen);
        // The first dot (the wide bar) stands at the start edge of the row.
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        std::vector<QRectF> dots;
        for (int i = 0; i < n; ++i) {
            const int w = i == 0 ? kDotWide : kDot;
            dots.emplace_back(x, y, w, kDot);
            x += w + gap;
        }
        if (rtl)
            for (QRectF& d : dots) d.moveLeft(2 * r.center().x() - d.right());
        for (int i = 0; i < n; ++i) {
            QColor c = i == 0 ? AppTheme::primary : AppTheme::ink;
            if (i != 0) c.setAlphaF(0.22f);
            p.setBrush(c);
            p.drawRoundedRect(dots[i], kDot / 2.0, kDot / 2.0);
        }
    }
    // The red badge sits kBadgeInset from the top and the start edge; its text is laid out
    // left-to-right so the minus sign stays in front of the figure.
    void drawBadge(QPainter& p, const QRect& r) {
        const QFont f = AppTheme::font(AppTheme::TextRole::MetaHeavy);
        const QFontMetrics fm(f);
        const QString text = badgeText(pct_);
        const QSize size(fm.horizontalAdvance(text) + 2 * AppTheme::space::sm, fm.height() + AppTheme::space::xs);
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const int x = rtl ? r.right() - kBadgeInset - size.width() : r.left() + kBadgeInset;
        const QRect box(QPoint(x, r.top() + kBadgeInset), size);
        p.setPen(Qt::NoPen);
        p.setBrush(AppTheme::danger);
        p.drawRoundedRect(QRectF(box), AppTheme::radiusSm, AppTheme::radiusSm);
        p.setPen(AppTheme::onPrimary);
        p.setFont(f);
        QTextOption option(Qt::AlignCenter);
        option.setTextDirection(Qt::LeftToRight);
        p.drawText(QRectF(box), text, option);
    }

    std::vector<QImage> images_;
    int pct_;
    int page_ = 0;
    double pressX_ = 0;
};

// The option labels as boxes wrapping across lines; the first looks chosen.
class OptionBoxes : public QWidget {
public:
    explicit OptionBoxes(const QStringList& labels) : labels_(labels) {
        setObjectName(QStringLiteral("previewOptions"));
        setFont(AppTheme::font(AppTheme::TextRole::Label));
        QSizePolicy sp(QSizePolicy::Expanding, QSizePolicy::Preferred);
        sp.setHeightForWidth(true);
        setSizePolicy(sp);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return boxes(w).second; }
    QSize sizeHint() const override { return {300, heightForWidth(300)}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setFont(font());
        const auto rects = boxes(width()).first;
        for (size_t i = 0; i < rects.size(); ++i) {
            // The first label always looks chosen, whatever the product's actual choice.
            const bool chosen = i == 0;
            p.setPen(QPen(chosen ? AppTheme::primary : AppTheme::outline, chosen ? 1.5 : 1));
            p.setBrush(chosen ? AppTheme::tileBg(AppTheme::primary) : AppTheme::surface);
            p.drawRoundedRect(QRectF(rects[i]).adjusted(0.5, 0.5, -0.5, -0.5), AppTheme::radiusCard,
                              AppTheme::radiusCard);
            p.setPen(chosen ? AppTheme::primary : AppTheme::ink);
            p.drawText(rects[i], Qt::AlignCenter, labels_[i]);
        }
    }

private:
    // The boxes flow like words. Each box is its text plus lg on each side, capped at the full
    // width. A box wraps to a new line when it would pass the width, unless it is the first box on
    // its line, so an over-wide label still gets a line of its own. For example, at width 300 with
    // a gap of 8 and three 120-wide boxes, the third wraps. The height is 0 when there are no
    // labels.
    std::pair<std::vector<QRect>, int> boxes(int width) const {
        const QFontMetrics fm(font());
        const int h = fm.height() + 2 * AppTheme::space::sm;
        const int gap = AppTheme::space::sm;
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        std::vector<QRect> out;
        int x = 0, y = 0;
        for (const QString& label : labels_) {
            const int w = std::min(width, fm.horizontalAdvance(label) + 2 * AppTheme::space::lg);
            if (x > 0 && x + w > width) {
                x = 0;
                y += h + gap;
            }
            out.emplace_back(rtl ? width - x - w : x, y, w, h);
            x += w + gap;
        }
        return {out, labels_.isEmpty() ? 0 : y + h};
    }
    QStringList labels_;
};

// Fills the widget's background with `fill` through its palette's Window role.
QWidget* tinted(QWidget* w, const QColor& fill) {
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, fill);
    w->setPalette(pal);
    return w;
}

// Without a price only a muted "no price yet" label shows, with no discount. With a price, the
// former price, the chip and the saving line appear only when hasDiscount holds.
QWidget* priceBlock(const ProductPreviewData& data, const QString& currency) {
    auto* block = new QWidget;
    block->setObjectName(QStringLiteral("previewPrice"));
    auto* col = new QVBoxLayout(block);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(AppTheme::space::xs);
    if (!data.price) {
        auto* none = kit::label(u("لم يُحدَّد السعر بعد"), AppTheme::TextRole::Body, AppTheme::Tone::Muted);
        none->setObjectName(QStringLiteral("previewNoPrice"));
        col->addWidget(none);
        return block;
    }
    auto* row = new QHBoxLayout;
    row->setSpacing(AppTheme::space::sm);
    auto* price = kit::label(Fmt::money(*data.price, currency), AppTheme::TextRole::Display);
    price->setObjectName(QStringLiteral("previewPriceValue"));
    row->addWidget(price);
    const int pct = product_preview::discountPct(data);
    if (product_preview::hasDiscount(data)) {
        auto* old = kit::label(Fmt::money(*data.compareAtPrice, currency), AppTheme::TextRole::Body,
                               AppTheme::Tone::Muted);
        old->setObjectName(QStringLiteral("previewCompareAt"));
        QFont struck = old->font();
        struck.setStrikeOut(true);
        old->setFont(struck);
        row->addWidget(old);
        row->addWidget(new Chip(badgeText(pct), true, QStringLiteral("previewDiscountChip"), true));
    }
    row->addStretch(1);
    col->addLayout(row);
    if (product_preview::hasDiscount(data)) {
        // The saving is the former price minus the price, shown under the price row.
        auto* saved = kit::label(u("وفّرت ") + Fmt::money(*data.compareAtPrice - *data.price, currency),
                                 AppTheme::TextRole::MetaStrong, AppTheme::Tone::Success);
        saved->setObjectName(QStringLiteral("previewSaving"));
        col->addWidget(saved);
    }
    return block;
}

// A tracked physical product shows either sold out (including a missing stock value) or its
// counted stock. An untracked physical product gets no chip, so the caller must check for null. A
// digital product always gets the digital chip.
QWidget* stockChip(const ProductPreviewData& data) {
    if (!data.digital && data.trackInventory) {
        if (data.stock.value_or(0) < 1) return new Chip(u("نفد المخزون"), true, QStringLiteral("previewStock"));
        if (data.stock)
            return new Chip(u("متوفّر — ") + Fmt::count(*data.stock, u("قطعة واحدة"), u("قطعتان"), u("قطع"), u("قطعة")),
                            false, QStringLiteral("previewStock"));
    }
    if (data.digital) return new Chip(u("منتج رقمي — تسليم فوري"), false, QStringLiteral("previewStock"));
    return nullptr;
}

// Stretches on both sides centre the icon and text within their half of the assurance row.
QWidget* assurance(const QString& icon, const QString& text) {
    auto* w = new QWidget;
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(AppTheme::space::xs + AppTheme::space::xxs);
    row->addStretch(1);
    row->addWidget(kit::icon(icon, AppTheme::size::iconSm, AppTheme::muted));
    row->addWidget(kit::label(text, AppTheme::TextRole::Meta, AppTheme::Tone::Muted));
    row->addStretch(1);
    return w;
}

// The strip over the preview: what it shows and what it cannot yet.
QWidget* previewNoticeStrip() {
    auto* strip = tinted(new QWidget, AppTheme::tileBg(AppTheme::warning));
    strip->setObjectName(QStringLiteral("previewStrip"));
    // A fixed-height strip that sits above the scroll area, so it stays in view while the preview
    // scrolls.
    strip->setFixedHeight(kStrip);
    auto* stripRow = new QHBoxLayout(strip);
    stripRow->setContentsMargins(AppTheme::space::lg, 0, AppTheme::space::lg, 0);
    stripRow->addWidget(kit::label(u("نفس ترتيب صفحة المنتج بمتجرك — الصور المحليّة لم تُرفع بعد."),
                                   AppTheme::TextRole::Caption, AppTheme::Tone::Warning));
    return strip;

}

// Under the gallery: the category, the name, the price, the choices, the stock, the
// description, the assurances, and a word when there is no picture yet.
QWidget* previewInfoColumn(const ProductPreviewData& d, const QString& currency) {
    auto* info = new QWidget;
    auto* col = new QVBoxLayout(info);
    // The bottom margin is 0 because the content list adds its own lg margin below.
    col->setContentsMargins(AppTheme::space::lg, AppTheme::space::lg, AppTheme::space::lg, 0);
    col->setSpacing(AppTheme::space::sm);
    // A blank or missing category shows nothing. toUpper changes only scripts that have letter
    // case.
    const QString category = d.categoryName.value_or(QString()).trimmed();
    if (!category.isEmpty()) {
        auto* c = kit::label(category.toUpper(), AppTheme::TextRole::CaptionStrong, AppTheme::Tone::Primary);
        c->setObjectName(QStringLiteral("previewCategory"));
        col->addWidget(c);
    }
    const QString name = d.name.trimmed();
    // A blank name shows a placeholder so the title line never collapses.
    auto* title = kit::paragraph(name.isEmpty() ? u("اسم المنتج") : name, AppTheme::TextRole::Display);
    title->setObjectName(QStringLiteral("previewName"));
    col->addWidget(title);
    col->addWidget(priceBlock(d, currency));
    col->addSpacing(AppTheme::space::xs);
    col->addWidget(kit::divider());
    if (!d.optionLabels.isEmpty()) {
        col->addWidget(kit::label(u("اختر الخيار"), AppTheme::TextRole::BodyStrong));
        col->addWidget(new OptionBoxes(d.optionLabels));
    }
    // AlignLeading keeps the chip at its own width on the start side instead of stretching across
    // the column.
    if (QWidget* chip = stockChip(d)) col->addWidget(chip, 0, Qt::AlignLeading);
    if (!d.description.trimmed().isEmpty()) {
        col->addSpacing(AppTheme::space::xs);
        col->addWidget(kit::label(u("الوصف"), AppTheme::TextRole::BodyStrong));
        col->addWidget(new DescriptionView(d.description, AppTheme::TextRole::Body, AppTheme::Tone::Muted));
    }
    col->addSpacing(AppTheme::space::xs);
    col->addWidget(kit::divider());
    auto* assurances = new QHBoxLayout;
    assurances->addWidget(assurance(QStringLiteral("arrow_sync"), u("إرجاع مجاني")), 1);
    assurances->addWidget(assurance(QStringLiteral("checkmark_circle"), u("منتج أصلي")), 1);
    col->addLayout(assurances);
    col->addWidget(kit::divider());
    // The warning box appears only when the data reports no picture of any kind.
    if (!d.hasAnyImage()) {
        auto* box = tinted(new QWidget, AppTheme::tileBg(AppTheme::warning));
        box->setObjectName(QStringLiteral("previewNoImages"));
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(AppTheme::space::md, AppTheme::space::md, AppTheme::space::md, AppTheme::space::md);
        row->addWidget(kit::icon(QStringLiteral("info"), AppTheme::size::iconSm, AppTheme::warning), 0, Qt::AlignTop);
        row->addWidget(kit::paragraph(u("لا توجد صور بعد. المنتج بلا صورة نادرًا ما يُشترى — أضف صورة واحدة على الأقل قبل "
                                        "الحفظ."),
                                      AppTheme::TextRole::Meta, AppTheme::Tone::Warning),
                       1);
        col->addWidget(box);
    }
    return info;
}

// The buy button as the customer will see it, inactive here.
QWidget* previewBuyBar(const ProductPreviewData& d) {
    auto* bar = new QWidget;
    auto* barCol = new QVBoxLayout(bar);
    barCol->setContentsMargins(0, 0, 0, 0);
    barCol->setSpacing(AppTheme::space::xs);
    // The icon and label sit together in the middle (a styled button would split them in a
    // right-to-left row).
    auto* buy = new QPushButton;
    buy->setObjectName(QStringLiteral("previewBuy"));
    buy->setProperty("kind", QStringLiteral("filled"));
    buy->setFixedHeight(kBuyHeight);
    // The button is disabled and only shows what the customer will see; its label follows soldOut.
    buy->setEnabled(false);
    auto* buyRow = new QHBoxLayout(buy);
    buyRow->setSpacing(AppTheme::space::sm);
    buyRow->addStretch(1);
    buyRow->addWidget(kit::icon(QStringLiteral("shopping_bag"), AppTheme::size::iconSm, AppTheme::onPrimary));
    auto* buyText = kit::label(product_preview::soldOut(d) ? u("نفد المخزون") : u("أضف للسلة"),
                               AppTheme::TextRole::BodyStrong, AppTheme::Tone::OnPrimary);
    buyText->setObjectName(QStringLiteral("previewBuyText"));
    buyRow->addWidget(buyText);
    buyRow->addStretch(1);
    barCol->addWidget(buy);
    auto* caption = kit::label(u("هكذا سيظهر زر الشراء للزبون."), AppTheme::TextRole::Caption, AppTheme::Tone::Muted);
    caption->setAlignment(Qt::AlignCenter);
    barCol->addWidget(caption);
    return bar;
}

}  // namespace

ProductPreviewScreen::ProductPreviewScreen(ProductPreviewData data, QWidget* parent)
    : kit::Page(u("معاينة المنتج"), Body::Fill, parent), data_(std::move(data)) {
    setObjectName(QStringLiteral("productPreviewScreen"));
    // The currency is read once, when the screen is built.
    const QString currency = ApiClient::currency;
    const ProductPreviewData& d = data_;

    auto* body = tinted(new QWidget, AppTheme::surface);
    auto* outer = new QVBoxLayout(body);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(previewNoticeStrip());

    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("previewScroll"));
    // A resizable widget takes the viewport's width, which the gallery and option boxes need to
    // work out their heights.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = tinted(new QWidget, AppTheme::surface);
    auto* list = new QVBoxLayout(content);
    list->setContentsMargins(0, 0, 0, AppTheme::space::lg);
    list->setSpacing(0);
    // With no picture the gallery gets 0, so no badge is drawn over the empty icon, while the
    // price block still shows the discount.
    list->addWidget(new Gallery(d.localImagePaths, d.hasAnyImage() ? product_preview::discountPct(d) : 0));
    list->addWidget(previewInfoColumn(d, currency));
    list->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);
    setBody(body);

    // The buy bar sits outside the scroll area, so it stays pinned while the details scroll.
    setStickyBar(new StickyActionBar(previewBuyBar(d)));
}
