/*
 * Shows a CounterCart beside the counter. The header holds the item-count badge and a clear
 * button, and an empty-state hint shows while the cart is empty. A scrolling list of line cards
 * and a footer with the totals and the pay button are built only when the first line arrives.
 * showCart is the single update path: it reconciles views_, an ordered list of variant id and
 * LineView pairs, with the cart's lines, creating cards with makeLine and refreshing each with
 * fillLine. The panel never changes the cart itself: line buttons emit increase or decrease with
 * the variant id, and the clear and pay buttons are connected to clearAll and pay.
 */
#include "screens/pos/cart_panel.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/formatters.h"
#include "screens/pos/terminal_style.h"
#include "ui/app_icon.h"
#include "kit/controls.h"
#include "ui/theme.h"
#include "widgets/empty_state.h"

namespace {

// A flat square tool button of kQtyButton size with a small icon in the given colour, used for a
// line's plus and minus.
QToolButton* cartPanelIconButton(const QString& objectName, const QString& icon, const QColor& color, const QString& tip) {
    auto* b = new QToolButton;
    b->setObjectName(objectName);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setIcon(app_icon::icon(icon, color, AppTheme::size::iconXs));
    b->setIconSize(QSize(AppTheme::size::iconXs, AppTheme::size::iconXs));
    b->setFixedSize(terminal_style::kQtyButton, terminal_style::kQtyButton);
    b->setToolTip(tip);
    return b;
}

// Text colour goes through the ButtonText palette role; it tints the clear button's label danger
// and the minus sign muted.
void tintText(QWidget* w, const QColor& c) {
    QPalette p = w->palette();
    p.setColor(QPalette::ButtonText, c);
    w->setPalette(p);
}

// The cart's count: white figures on an indigo pill.
class Badge : public kit::Label {
public:
    Badge() {
        setRole(AppTheme::TextRole::CaptionStrong);
        setTone(AppTheme::Tone::OnPrimary);
        setAlignment(Qt::AlignCenter);
    }
    // The pill is never narrower than it is tall: height is the text height plus xs, width the
    // text width plus md or the height if that is larger, so a short count can paint as a circle.
    QSize sizeHint() const override {
        const QSize s = kit::Label::sizeHint();
        const int h = s.height() + AppTheme::space::xs;
        return {qMax(h, s.width() + AppTheme::space::md), h};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // The pill is painted first, with a radius of half the height; the painter is ended before the
    // label paints its text on top.
    void paintEvent(QPaintEvent* e) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(AppTheme::primary);
        const QRectF r(rect());
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        p.end();
        kit::Label::paintEvent(e);
    }
};

// Marked with kind = card, so styling keyed on that property draws it as a card.
QFrame* lineCard() {
    auto* f = new QFrame;
    f->setProperty("kind", QStringLiteral("card"));
    return f;
}

// A row of the totals: the name at the start, the amount at the end.
QWidget* totalRow(const QString& objectName, kit::Label* name, kit::Label* value) {
    auto* row = new QWidget;
    row->setObjectName(objectName);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(name);
    h->addStretch(1);
    value->setObjectName(objectName + QStringLiteral("Value"));
    h->addWidget(value);
    return row;
}

}  // namespace

// Widgets of one cart line; shownQty is the quantity last drawn, −1 before the first fill, so
// fillLine knows when the minus button must change.
struct CartPanel::LineView {
    QFrame* card = nullptr;
    kit::Label* name = nullptr;
    kit::Label* detail = nullptr;
    QToolButton* minus = nullptr;
    kit::Label* qty = nullptr;
    QToolButton* plus = nullptr;
    int shownQty = -1;
};

CartPanel::CartPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("cartPanel"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(AppTheme::space::lg, AppTheme::space::lg, AppTheme::space::lg, AppTheme::space::lg);
    col->setSpacing(AppTheme::space::md);

    // Header.
    auto* head = new QHBoxLayout;
    head->setSpacing(AppTheme::space::sm);
    head->addWidget(kit::icon(QStringLiteral("cart"), AppTheme::size::icon, AppTheme::primary));
    head->addWidget(kit::label(QStringLiteral("السلة"), AppTheme::TextRole::Heading));
    badge_ = new Badge;
    badge_->setObjectName(QStringLiteral("cartBadge"));
    head->addWidget(badge_, 0, Qt::AlignVCenter);
    head->addStretch(1);
    clear_ = new QToolButton;
    clear_->setObjectName(QStringLiteral("cartClear"));
    clear_->setAutoRaise(true);
    clear_->setCursor(Qt::PointingHandCursor);
    clear_->setText(QStringLiteral("تفريغ"));
    clear_->setIcon(app_icon::icon(QStringLiteral("delete"), AppTheme::danger, AppTheme::size::iconXs));
    clear_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    clear_->setFont(AppTheme::font(AppTheme::TextRole::BodyStrong));
    tintText(clear_, AppTheme::danger);
    connect(clear_, &QToolButton::clicked, this, &CartPanel::clearAll);
    head->addWidget(clear_);
    col->addLayout(head);

    // Body.
    EmptyStateOptions emptyOptions;
    emptyOptions.icon = QStringLiteral("cart");
    empty_ = new EmptyState(QStringLiteral("أضف منتجات من القائمة"), emptyOptions);
    empty_->setObjectName(QStringLiteral("cartEmpty"));
    col->addWidget(empty_, 1);
    // Starts with an empty cart and a default display, which only sets the header and the hint,
    // since an empty cart builds no list.
    showCart(CounterCart{}, counter_rules::Display{});
}

// The lines and the footer are made for the first product: an empty cart shows only its
// header and hint, and the counter opens with fewer widgets.
void CartPanel::buildLines() {
    // Builds once; each later call returns at once.
    if (scroll_) return;
    // The panel's own column from the constructor: the list goes below the empty state and the
    // footer below the list.
    auto* column = static_cast<QVBoxLayout*>(layout());
    scroll_ = new QScrollArea;
    scroll_->setObjectName(QStringLiteral("cartLines"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* holder = new QWidget;
    holder->setAutoFillBackground(false);
    lines_ = new QVBoxLayout(holder);
    lines_->setContentsMargins(0, 0, 0, 0);
    lines_->setSpacing(terminal_style::kLineGap);
    lines_->addStretch(1);
    scroll_->setWidget(holder);
    holder->setAutoFillBackground(false);  // setWidget turned it on: the panel's white shows through
    scroll_->viewport()->setAutoFillBackground(false);
    column->addWidget(scroll_, 1);

    // Footer: the totals and the pay button.
    footer_ = new QWidget;
    footer_->setObjectName(QStringLiteral("cartTotals"));
    auto* f = new QVBoxLayout(footer_);
    f->setContentsMargins(0, AppTheme::space::sm, 0, 0);
    f->setSpacing(AppTheme::space::sm);
    f->addWidget(kit::divider());
    subtotalValue_ = kit::label(QString(), AppTheme::TextRole::Figure);
    f->addWidget(totalRow(QStringLiteral("totalSubtotal"), kit::label(QStringLiteral("المجموع"), AppTheme::TextRole::Body, AppTheme::Tone::Muted),
                          subtotalValue_));
    taxValue_ = kit::label(QString(), AppTheme::TextRole::Figure);
    taxRow_ = totalRow(QStringLiteral("totalTax"), kit::label(QStringLiteral("الضريبة"), AppTheme::TextRole::Body, AppTheme::Tone::Muted),
                       taxValue_);
    f->addWidget(taxRow_);
    altLabel_ = kit::label(QString(), AppTheme::TextRole::Body, AppTheme::Tone::Muted);
    altValue_ = kit::label(QString(), AppTheme::TextRole::Figure, AppTheme::Tone::Primary);
    altRow_ = totalRow(QStringLiteral("totalAlt"), altLabel_, altValue_);
    f->addWidget(altRow_);
    pay_ = new QPushButton;
    pay_->setObjectName(QStringLiteral("payButton"));
    pay_->setProperty("kind", QStringLiteral("filled"));
    pay_->setCursor(Qt::PointingHandCursor);
    pay_->setMinimumHeight(AppTheme::size::buttonHeight + AppTheme::space::sm);
    pay_->setFont(AppTheme::font(AppTheme::TextRole::Heading));
    pay_->setIcon(app_icon::icon(QStringLiteral("payment"), AppTheme::onPrimary, AppTheme::size::iconSm));
    connect(pay_, &QPushButton::clicked, this, &CartPanel::pay);
    f->addWidget(pay_);
    column->addWidget(footer_);

}

// Creates the widgets of one line and returns a heap LineView; showCart keeps it in views_ and
// deletes it when the line leaves the cart.
CartPanel::LineView* CartPanel::makeLine(const CartLine& line) {
    auto* v = new LineView;
    v->card = lineCard();
    v->card->setObjectName(QStringLiteral("cartLine"));
    v->card->setProperty("variantId", line.product.variantId);
    // A line keeps its height while the list grows: squeezed for one frame and stretched
    // back the next, every line would be painted twice for each scan.
    v->card->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* h = new QHBoxLayout(v->card);
    h->setContentsMargins(AppTheme::space::md, AppTheme::space::sm, AppTheme::space::md, AppTheme::space::sm);
    h->setSpacing(AppTheme::space::sm);
    auto* text = new QVBoxLayout;
    text->setSpacing(AppTheme::space::xxs);
    v->name = kit::label(QString(), AppTheme::TextRole::BodyStrong);
    v->name->setObjectName(QStringLiteral("lineName"));
    // A minimum width of 1 with an Ignored policy lets a long name shrink with the panel instead
    // of widening it; fillLine elides the text to fit.
    v->name->setMinimumWidth(1);
    v->name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    v->detail = kit::label(QString(), AppTheme::TextRole::Meta, AppTheme::Tone::Muted);
    v->detail->setObjectName(QStringLiteral("lineDetail"));
    v->detail->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    text->addWidget(v->name);
    text->addWidget(v->detail);
    h->addLayout(text, 1);
    v->minus = cartPanelIconButton(QStringLiteral("lineMinus"), QStringLiteral("delete"), AppTheme::danger, {});
    v->minus->setFont(AppTheme::font(AppTheme::TextRole::Heading));
    tintText(v->minus, AppTheme::muted);
    v->qty = kit::label(QString(), AppTheme::TextRole::Figure);
    v->qty->setObjectName(QStringLiteral("lineQty"));
    v->qty->setAlignment(Qt::AlignCenter);
    v->qty->setMinimumWidth(terminal_style::kQtyButton);
    v->plus = cartPanelIconButton(QStringLiteral("linePlus"), QStringLiteral("add"), AppTheme::primary,
                         QStringLiteral("زيادة الكمية"));
    h->addWidget(v->minus);
    h->addWidget(v->qty);
    h->addWidget(v->plus);
    const QString id = line.product.variantId;
    // The lambdas capture the variant id by value, so each signal names its line however the cart
    // changes later.
    connect(v->plus, &QToolButton::clicked, this, [this, id] { Q_EMIT increase(id); });
    connect(v->minus, &QToolButton::clicked, this, [this, id] { Q_EMIT decrease(id); });
    return v;
}

void CartPanel::fillLine(LineView* v, const CartLine& line, const counter_rules::Display& display) {
    const QString name = line.product.displayName();
    const QFontMetrics fm(v->name->font());
    const int room = qMax(1, v->name->width());
    // Before the label is laid out its width is 1 or less and the full name is set; after that the
    // name is elided at the end to the label's width, and the tooltip always holds the full name.
    v->name->setText(v->name->width() > 1 ? fm.elidedText(name, Qt::ElideRight, room) : name);
    v->name->setToolTip(name);
    // Price 5 and quantity 3 read as money(5) × 3 = money(15), each amount formatted by
    // display.money.
    v->detail->setText(display.money(line.product.price) + QStringLiteral(" × ") + Fmt::number(line.qty) +
                       QStringLiteral(" = ") + display.money(line.product.price * line.qty));
    v->qty->setText(Fmt::number(line.qty));
    // The minus button is restyled only on the first fill or when the quantity crosses 1: going
    // from 1 to 2 swaps the bin for '−', while 2 to 3 leaves it as it is.
    if ((v->shownQty == 1) != (line.qty == 1) || v->shownQty < 0) {
        const bool one = line.qty == 1;
        // The set has no minus glyph: a grey minus sign stands for it, the red bin for removal.
        v->minus->setIcon(one ? app_icon::icon(QStringLiteral("delete"), AppTheme::danger, AppTheme::size::iconXs) : QIcon());
        v->minus->setText(one ? QString() : QStringLiteral("−"));
        v->minus->setToolButtonStyle(one ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextOnly);
        v->minus->setToolTip(one ? QStringLiteral("حذف من السلّة") : QStringLiteral("إنقاص الكمية"));
    }
    v->shownQty = line.qty;
}

void CartPanel::showCart(const CounterCart& cart, const counter_rules::Display& display) {
    const auto& lines = cart.lines();
    // The list and the footer are built for the first non-empty cart and kept after it empties
    // again.
    if (!lines.empty()) buildLines();
    // Lines that went away.
    for (auto it = views_.begin(); it != views_.end();) {
        const bool kept = std::any_of(lines.begin(), lines.end(),
                                      [&](const CartLine& l) { return l.product.variantId == it->first; });
        if (kept) {
            ++it;
            continue;
        }
        it->second->card->deleteLater();
        lines_->removeWidget(it->second->card);
        delete it->second;
        it = views_.erase(it);
    }
    // Lines in the cart's order; new ones are appended.
    for (size_t i = 0; i < lines.size(); ++i) {
        const CartLine& line = lines[i];
        LineView* v = nullptr;
        if (i < views_.size() && views_[i].first == line.product.variantId) {
            v = views_[i].second;
        } else {
            v = makeLine(line);
            views_.insert(views_.begin() + static_cast<std::ptrdiff_t>(i), {line.product.variantId, v});
            // Index i in views_ is also index i in lines_, because the stretch added in buildLines
            // sits after all the cards.
            lines_->insertWidget(static_cast<int>(i), v->card);
        }
        fillLine(v, line, display);
    }
    if (!lines.empty()) {
        // Lay the list out and let the scroll area take its new height now, so that the new
        // line is scrolled to once, at its place, instead of once now and again after the
        // layout has caught up (each time painting every line shown).
        lines_->activate();
        QCoreApplication::sendPostedEvents(scroll_->viewport(), QEvent::LayoutRequest);
        // The last line's card is scrolled fully into view with no margin, so the list follows the
        // end of the cart.
        scroll_->ensureWidgetVisible(views_.back().second->card, 0, 0);
    }

    const bool any = !cart.empty();
    // The badge shows cart.totalQuantity(), and it and the clear button appear only while the cart
    // holds something.
    badge_->setText(Fmt::number(cart.totalQuantity()));
    badge_->setVisible(any);
    clear_->setVisible(any);
    empty_->setVisible(!any);
    // Until buildLines has run there is no list or footer to toggle.
    if (!scroll_) return;
    scroll_->setVisible(any);
    footer_->setVisible(any);
    if (!any) return;

    const double subtotal = cart.subtotal();
    const double tax = cart.tax();
    subtotalValue_->setText(display.money(subtotal));
    taxValue_->setText(display.money(tax));
    // The tax row is hidden when the tax is zero.
    taxRow_->setVisible(tax > 0);
    altRow_->setVisible(display.twoCurrencies());
    // In two-currency display the extra row gives the rate label and the grand total, subtotal
    // plus tax, in the other currency.
    if (display.twoCurrencies()) {
        altLabel_->setText(display.fx->rateLabel());
        altValue_->setText(QStringLiteral("= ") + display.otherMoney(subtotal + tax));
    }
    // The pay button carries the grand total and the F9 hint.
    pay_->setText(QStringLiteral("الدفع — ") + display.money(subtotal + tax) + QStringLiteral("   (F9)"));
}
