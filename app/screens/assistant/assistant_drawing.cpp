// Drawing the conversation from the state: one widget per entry (its bubble, pictures, setup
// card, proposed changes and action button), built by the list when the entry comes near the
// view and again when a flow touched it.

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QtMath>
#include <algorithm>
#include <cmath>

#include "core/api_client.h"
#include "core/async.h"
#include "core/formatters.h"
#include "screens/addons/addons_routes.h"
#include "screens/assistant/assistant_cards.h"
#include "screens/assistant/assistant_parts.h"
#include "screens/assistant/conversation_style.h"
#include "screens/coupons/coupons_routes.h"
#include "screens/customers/customers_routes.h"
#include "screens/orders/orders_routes.h"
#include "screens/products/products_routes.h"
#include "screens/settings/settings_routes.h"
#include "ui/app_icon.h"
#include "kit/controls.h"
#include "kit/submit.h"
#include "widgets/busy_pulse.h"
#include "widgets/card_frame.h"
#include "widgets/fade_image.h"
#include "widgets/flow_layout.h"

namespace cs = conversation_style;
namespace rules = assistant_rules;
using AppTheme::space::lg;
using AppTheme::space::md;
using AppTheme::space::sm;
using AppTheme::space::xs;

namespace assistant_ui {
namespace {

// Looks up the button label for a navigation target. Any target missing from the map gets the
// generic open-page label, so the button always has text even when navRoute finds no route for it.
QString navLabel(const QString& target) {
    // Built once, on the first call, and shared by every later call.
    static const QMap<QString, QString> labels = {
        {QStringLiteral("products"), QStringLiteral("افتح المنتجات")},
        {QStringLiteral("orders"), QStringLiteral("افتح الطلبات")},
        {QStringLiteral("settings"), QStringLiteral("افتح الإعدادات")},
        {QStringLiteral("shipping"), QStringLiteral("افتح إعدادات الشحن")},
        {QStringLiteral("payments"), QStringLiteral("افتح طرق الدفع")},
        {QStringLiteral("coupons"), QStringLiteral("افتح الكوبونات")},
        {QStringLiteral("customers"), QStringLiteral("افتح العملاء")},
    };
    return labels.value(target, QStringLiteral("افتح الصفحة"));
}

// Maps a navigation target to a screen route. "shipping" and "payments" have labels of their own
// but open the same Settings route as "settings". An unknown target yields nullopt, and the click
// handler in actionControl then does nothing.
std::optional<routes::Route> navRoute(const QString& target) {
    if (target == QLatin1String("products")) return routes::Products{};
    // Orders opens with an empty status.
    if (target == QLatin1String("orders")) return routes::Orders{.status = QString()};
    if (target == QLatin1String("settings") || target == QLatin1String("shipping") || target == QLatin1String("payments"))
        return routes::Settings{};
    if (target == QLatin1String("coupons")) return routes::Coupons{};
    if (target == QLatin1String("customers")) return routes::Customers{};
    return std::nullopt;
}

// A single child at the left or right edge, as wide as it asks (a bubble) or as wide as the
// row allows up to a share of the window (a column of cards). The row is made first and its
// child inside it: every widget of an entry is made in its final parent, since each move of a
// built part to another parent polishes its labels again.
class SideRow : public QWidget {
public:
    // `right` puts the child at the right edge and `maxWidth` caps its width. `fixedWidth` makes
    // the child keep its own minimum width instead of filling the row.
    SideRow(bool right, int maxWidth, bool fixedWidth, QWidget* parent)
        : QWidget(parent), right_(right), maxWidth_(maxWidth), fixed_(fixedWidth) {}
    // Must be called once the child is built. Until then heightForWidth reports 0 and resizeEvent
    // places nothing.
    void setChild(QWidget* child) { child_ = child; }
    bool hasHeightForWidth() const override { return true; }
    // Asks the child for its height at the width it will really get, so a wrapping child reports a
    // taller height in a narrow row. A child without height-for-width falls back to its size
    // hint's height.
    int heightForWidth(int w) const override {
        if (!child_) return 0;
        const int cw = childWidth(w);
        return child_->hasHeightForWidth() ? child_->heightForWidth(cw) : child_->sizeHint().height();
    }
    // Hints at the full cap, with the height the child needs at that width.
    QSize sizeHint() const override { return {maxWidth_, heightForWidth(maxWidth_)}; }

protected:
    // The row has no layout, so the child is placed by hand. Right-side children sit flush with
    // the right edge: a 500-wide row with a 300-wide child puts it at x = 200.
    void resizeEvent(QResizeEvent*) override {
        if (!child_) return;
        const int cw = childWidth(width());
        child_->setGeometry(right_ ? width() - cw : 0, 0, cw, height());
    }

private:
    // The child gets the row's width capped at maxWidth_. In fixed mode it shrinks further to its
    // own minimum width. With a cap of 400 and a child minimum of 250, a 600-wide row gives 250
    // and a 200-wide row gives 200. bubble() and thinking() pin the minimum width to the measured
    // width for this reason.
    int childWidth(int w) const {
        const int limit = std::min(w, maxWidth_);
        return fixed_ ? std::min(limit, child_->minimumWidth()) : limit;
    }
    QWidget* child_ = nullptr;
    bool right_;
    int maxWidth_;
    bool fixed_;
};

// The answer buttons under the assistant's question: as wide as one line of them, so that they
// stand on the assistant's side under its bubble, wrapping only when the column is narrower.
class HuggingRow : public QWidget {
public:
    using QWidget::QWidget;
    // Assumes the layout is a FlowLayout, which choices() always installs. The hint is one
    // unwrapped line of buttons, with that line's height.
    QSize sizeHint() const override {
        auto* flow = static_cast<FlowLayout*>(layout());
        const int w = flow->singleLineWidth();
        return {w, flow->heightForWidth(w)};
    }
};

// A colour as the store would wear it: an optional square swatch, then a bar of that colour
// with the add-to-cart line on it. Painted: one widget instead of two frames and a label.
class ColourSample : public QWidget {
public:
    // The colour is made opaque before painting. The height is fixed and the width expands to fill
    // the row.
    ColourSample(uint32_t colour, int height, bool square, QWidget* parent)
        : QWidget(parent), colour_(cs::opaque(colour)), square_(square) {
        setFixedHeight(height);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // Four heights wide: a 40-high sample hints 160 × 40.
    QSize sizeHint() const override { return {height() * 4, height()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(colour_);
        QRectF bar(rect());
        // The swatch is a square of the bar's height. The bar takes the rest of the width less an
        // `sm` gap. In left-to-right layouts the swatch covers x 0..height and the bar starts at
        // height + sm. Right-to-left mirrors both.
        if (square_) {
            // The square stands at the row's start, as the first item of a row does.
            const double side = height();
            const bool rtl = layoutDirection() == Qt::RightToLeft;
            const QRectF swatch(rtl ? width() - side : 0, 0, side, side);
            p.drawRoundedRect(swatch, AppTheme::radiusCard, AppTheme::radiusCard);
            bar = rtl ? QRectF(0, 0, width() - side - sm, side) : QRectF(side + sm, 0, width() - side - sm, side);
        }
        p.drawRoundedRect(bar, AppTheme::radiusCard, AppTheme::radiusCard);
        // The label is drawn in the on-primary tone whatever the sample colour, centred on the bar
        // only, not on the swatch.
        p.setFont(AppTheme::font(kit::TextRole::BodyStrong));
        p.setPen(AppTheme::color(kit::Tone::OnPrimary));
        p.drawText(bar, Qt::AlignCenter, QStringLiteral("أضف إلى السلة"));
    }

private:
    QColor colour_;
    bool square_;
};

// The three dots and the sparkles while the assistant thinks.
class AssistantThinking : public QWidget {
public:
    explicit AssistantThinking(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("assistantThinking"));
        setAccessibleName(QStringLiteral("المساعد عم يفكّر"));
        // One icon, one gap, three dots and two gaps between them. The extra `thinkingLift` in
        // height gives the dots room to rise.
        const int w = cs::thinkingIcon + cs::thinkingGap + 3 * cs::thinkingDot + 2 * cs::thinkingDotGap;
        setFixedSize(w, cs::thinkingIcon + cs::thinkingLift);
        anim_ = new QVariantAnimation(this);
        anim_->setDuration(cs::thinkingPeriodMs);
        anim_->setStartValue(0.0);
        anim_->setEndValue(1.0);
        // A loop count of -1 repeats without end. The animation is a child of this widget, so it
        // stops when the widget is destroyed.
        anim_->setLoopCount(-1);
        connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            t_ = v.toDouble();
            update();
        });
        anim_->start();
        // Rendered once, at the pixel ratio the widget has when it is built.
        icon_ = app_icon::pixmap(QStringLiteral("sparkle"), cs::thinkingIcon, cs::indigo, devicePixelRatioF());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // `s` swings over -1..1 and `pulse` over 0..1 once per period. The icon's opacity runs
        // 0.65..1, its tilt is ±0.35 rad, and its scale is 0.9..1.08, all about the icon's centre.
        const double s = std::sin(2 * M_PI * t_);
        const double pulse = 0.5 + 0.5 * s;
        const QPointF c(cs::thinkingIcon / 2.0, height() / 2.0);
        p.save();
        p.setOpacity(0.65 + 0.35 * pulse);
        p.translate(c);
        p.rotate(qRadiansToDegrees(0.35 * s));
        p.scale(0.9 + 0.18 * pulse, 0.9 + 0.18 * pulse);
        p.drawPixmap(QPointF(-cs::thinkingIcon / 2.0, -cs::thinkingIcon / 2.0), icon_);
        p.restore();
        p.setPen(Qt::NoPen);
        for (int i = 0; i < 3; ++i) {
            // Each dot lags the one before it by 0.14 of a period. fmod keeps the sign of a
            // negative lag, so the phase is wrapped back into 0..1. For example, t = 0.1 and i = 2
            // give -0.18, which becomes 0.82.
            double phase = std::fmod(t_ - 0.14 * i, 1.0);
            if (phase < 0) phase += 1.0;
            // A dot rises and falls during the first half of its phase and rests during the
            // second. Its height is greatest at phase 0.25 (h = 1) and zero from 0.5 on.
            const double h = phase < 0.5 ? std::sin(2 * M_PI * phase) : 0.0;
            const double x = cs::thinkingIcon + cs::thinkingGap + i * (cs::thinkingDot + cs::thinkingDotGap);
            const double y = height() / 2.0 - cs::thinkingDot / 2.0 - cs::thinkingLift * h;
            // A resting dot is drawn at 0.35 opacity. A dot at the top of its hop is fully opaque.
            p.setOpacity(0.35 + 0.65 * h);
            p.setBrush(cs::indigo);
            p.drawEllipse(QRectF(x, y, cs::thinkingDot, cs::thinkingDot));
        }
    }

private:
    QVariantAnimation* anim_;
    QPixmap icon_;
    double t_ = 0;
};

// A bubble's cap is a share of the window's width, but never less than half the form width, so
// narrow windows still give readable bubbles.
int bubbleMax(AssistantScreen* s) {
    const int w = s->window() ? s->window()->width() : s->width();
    return std::max(AppTheme::size::formWidth / 2, static_cast<int>(w * cs::bubbleShare));
}

QWidget* emptyEntry(const char* name, QWidget* parent) {
    auto* none = new QWidget(parent);
    none->setObjectName(QString::fromLatin1(name));
    none->setFixedHeight(0);
    return none;
}

QWidget* doneLine(const QString& text, const char* name, QWidget* parent) {
    auto* l = kit::label(text, kit::TextRole::BodyStrong, kit::Tone::Success, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

// A column without margins inside `parent`, `spacing` apart.
QVBoxLayout* entryColumn(QWidget* parent, int spacing) {
    auto* col = new QVBoxLayout(parent);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(spacing);
    return col;
}

// A reply's picture: loading, failed with a retry, or shown with its save button.
class ReplyImage : public QWidget {
public:
    // Logo previews are recognised from the link. They are shown smaller, contained instead of
    // cropped, and without the save link.
    ReplyImage(const QString& link, std::function<void(QString)> save, QWidget* parent)
        : QWidget(parent), link_(link), save_(std::move(save)) {
        setObjectName(QStringLiteral("replyImage"));
        logo_ = rules::isLogoPreview(link);
        col_ = entryColumn(this, xs);
        load();
    }

private:
    // Clears the column first, so a retry replaces the failed picture and its save link rather
    // than stacking a second copy under them.
    void load() {
        kit::clearLayout(col_);
        const int side = logo_ ? cs::logoSide : cs::imageSide;
        FadeImage::Options o;
        o.width = side;
        o.height = side;
        o.fit = logo_ ? ImageFit::Contain : ImageFit::Cover;
        o.radius = AppTheme::radiusCard;
        // The cache is asked for twice the displayed side.
        o.cacheWidth = side * 2;
        const bool logo = logo_;
        // The builder copies the values it needs instead of capturing `this`.
        o.loadingBuilder = [side, logo] {
            auto* well = new CardFrame;
            well->setFill(cs::imageWell);
            well->setRadius(AppTheme::radiusCard);
            well->setFixedSize(side, side);
            auto* c = new QVBoxLayout(well);
            c->addStretch(1);
            c->addWidget(new BusyPulse(AppTheme::primary), 0, Qt::AlignHCenter);
            auto* t = kit::label(logo ? QStringLiteral("ينزّل الشعار…") : QStringLiteral("تنزّل الصورة…"), kit::TextRole::Caption,
                                 kit::Tone::Muted, well);
            t->setAlignment(Qt::AlignCenter);
            c->addWidget(t);
            c->addStretch(1);
            return static_cast<QWidget*>(well);
        };
        // The error well and its retry button can outlive this widget. A guarded pointer turns a
        // late click into a no-op.
        QPointer<ReplyImage> self(this);
        o.errorBuilder = [self, side] {
            auto* well = new CardFrame;
            well->setObjectName(QStringLiteral("imageFailed"));
            well->setFill(cs::imageWell);
            well->setRadius(AppTheme::radiusCard);
            well->setFixedSize(side, static_cast<int>(side * 0.6));
            auto* c = new QVBoxLayout(well);
            auto* t = kit::label(QStringLiteral("تعذّر عرض الصورة"), kit::TextRole::Caption, kit::Tone::Muted, well);
            t->setAlignment(Qt::AlignCenter);
            c->addWidget(t);
            auto* retry = kit::link(QStringLiteral("حاول مرة أخرى"), QStringLiteral("imageRetry"));
            QObject::connect(retry, &QPushButton::clicked, well, [self] {
                if (!self) return;
                ++self->retries_;
                // The reload waits for the next event-loop turn, so it runs only after this click
                // handler has returned.
                QTimer::singleShot(0, self, [self] {
                    if (self) self->load();
                });
            });
            c->addWidget(retry, 0, Qt::AlignHCenter);
            return static_cast<QWidget*>(well);
        };
        // A new retry count is a new picture to the cache.
        const QString url = retries_ == 0 ? link_ : link_ + QStringLiteral("#") + QString::number(retries_);
        col_->addWidget(FadeImage::network(url, o, this));
        if (!logo_) {
            auto* save = kit::link(QStringLiteral("تحميل المنشور"), QStringLiteral("savePost"));
            save->setIcon(app_icon::icon(QStringLiteral("arrow_sync"), AppTheme::primary));
            // Copies the link and the callback, so the click handler does not reach back into this
            // widget.
            const QString link = link_;
            auto saver = save_;
            connect(save, &QPushButton::clicked, this, [saver, link] {
                if (saver) saver(link);
            });
            // AlignAbsolute keeps it on the left even in a right-to-left layout.
            col_->addWidget(save, 0, Qt::AlignLeft | Qt::AlignAbsolute);
        }
    }

    QString link_;
    std::function<void(QString)> save_;
    bool logo_ = false;
    int retries_ = 0;
    QVBoxLayout* col_;
};

// The white card of a setup question: its title, then what the caller adds to the column.
QVBoxLayout* uiShell(const QString& title, const char* name, QWidget* parent, QWidget** card) {
    // Hands back the card through `card` and returns its column. The caller appends the card's
    // controls below the title.
    auto* f = new CardFrame(parent);
    f->setObjectName(QString::fromLatin1(name));
    f->setFill(cs::white);
    f->setBorder(cs::cardBorder);
    f->setRadius(AppTheme::radiusCard);
    auto* col = new QVBoxLayout(f);
    col->setContentsMargins(md, md, md, md);
    col->setSpacing(sm);
    col->addWidget(kit::paragraph(title, kit::TextRole::BodyStrong, kit::Tone::Ink, f));
    *card = f;
    return col;
}

// A pulse and a muted line, shown in place of a setup card's controls while its answer is saved.
QWidget* busyLine(const QString& text, QWidget* parent) {
    auto* w = new QWidget(parent);
    w->setObjectName(QStringLiteral("setupSaving"));
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    auto* pulse = new BusyPulse(AppTheme::primary, std::nullopt, w);
    pulse->setFixedSize(AppTheme::size::busy, AppTheme::size::busy);
    h->addWidget(pulse);
    h->addWidget(kit::label(text, kit::TextRole::Meta, kit::Tone::Muted, w), 1);
    return w;
}

// A row of round colour swatches of the palette (`name`, with a "hex" property each), `side`
// wide, the chosen one ringed; a tap hands its colour to `picked`.
void addSwatches(FlowLayout* flow, QWidget* row, const char* name, int side, std::optional<uint32_t> chosen,
                 QObject* context, const std::function<void(uint32_t)>& picked) {
    // One swatch per palette colour. The chosen colour is matched by comparing hex forms. Each tap
    // is connected with `context`, so taps stop reaching `picked` once that object is destroyed.
    for (uint32_t c : rules::palette()) {
        auto* sw = new kit::TapCard(row);
        sw->setObjectName(QString::fromLatin1(name));
        sw->setProperty("hex", rules::colorToHex(c));
        sw->setFill(cs::opaque(c));
        sw->setBorder(chosen && rules::colorToHex(*chosen) == rules::colorToHex(c) ? cs::swatchRing : cs::swatchThin);
        sw->setRadius(side / 2.0);
        sw->setFixedSize(side, side);
        QObject::connect(sw, &kit::TapCard::tapped, context, [picked, c] { picked(c); });
        flow->addWidget(sw);
    }
}

}  // namespace

// User bubbles stand at the right edge and assistant bubbles at the left. The frame's width
// follows the measured text, so short messages get narrow bubbles.
QWidget* Ui::bubble(AssistantScreen* s, const QString& text, bool user, QWidget* parent) {
    const int maxW = bubbleMax(s);
    auto* row = new SideRow(user, maxW, true, parent);
    auto* frame = new CardFrame(row);
    frame->setObjectName(user ? QStringLiteral("userBubble") : QStringLiteral("assistantBubble"));
    frame->setFill(user ? AppTheme::primary : cs::assistantFill);
    frame->setRadius(AppTheme::radiusSheet / 2);
    auto* box = new QVBoxLayout(frame);
    box->setContentsMargins(md, sm + xs / 2, md, sm + xs / 2);
    auto* label = kit::paragraph(text, kit::TextRole::Body, user ? kit::Tone::OnPrimary : kit::Tone::Ink, frame);
    label->setObjectName(QStringLiteral("bubbleText"));
    // Plain text, so markup in a message shows as typed. The text cannot be selected.
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    box->addWidget(label);
    // Measures the text wrapped within the cap less the side margins. The large height keeps the
    // measurement from being cut off. Empty text is measured as a space, so an empty bubble still
    // keeps a one-line width.
    const QRect need = label->fontMetrics().boundingRect(QRect(0, 0, maxW - 2 * md, 100000), Qt::TextWordWrap,
                                                         text.isEmpty() ? QStringLiteral(" ") : text);
    // Text measuring 120 wide gives a frame of 120 + 2·md + xs, but never more than the cap.
    const int width = std::min(need.width() + 2 * md + xs, maxW);
    // Minimum equal to maximum pins the width. The SideRow, in fixed mode, reads it back through
    // minimumWidth().
    frame->setMinimumWidth(width);
    frame->setMaximumWidth(width);
    row->setChild(frame);
    return row;
}

QWidget* Ui::thinking(AssistantScreen* s, QWidget* parent) {
    const int maxW = bubbleMax(s);
    auto* row = new SideRow(false, maxW, true, parent);
    auto* frame = new CardFrame(row);
    frame->setObjectName(QStringLiteral("assistantBubble"));
    frame->setFill(cs::assistantFill);
    frame->setRadius(AppTheme::radiusSheet / 2);
    auto* box = new QVBoxLayout(frame);
    box->setContentsMargins(md, sm + xs / 2, md, sm + xs / 2);
    auto* dots = new AssistantThinking(frame);
    box->addWidget(dots);
    // Sized like a bubble around the dots: their width plus the side margins, capped like any
    // bubble.
    const int width = std::min(std::max(dots->sizeHint().width(), dots->minimumWidth()) + 2 * md, maxW);
    frame->setMinimumWidth(width);
    frame->setMaximumWidth(width);
    row->setChild(frame);
    return row;
}

QWidget* Ui::intro(QWidget* parent) {
    auto* card = new CardFrame(parent);
    card->setObjectName(QStringLiteral("setupIntro"));
    card->setFill(AppTheme::atAlpha(AppTheme::primary, 0.07));
    card->setBorderless();
    card->setRadius(AppTheme::radiusCard);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(lg, lg, lg, lg);
    row->setSpacing(md);
    auto* icon = new QLabel(card);
    icon->setPixmap(app_icon::pixmap(QStringLiteral("sparkle"), AppTheme::size::icon, AppTheme::primary, icon->devicePixelRatioF()));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* col = new QVBoxLayout;
    col->setSpacing(xs);
    col->addWidget(kit::paragraph(QStringLiteral("جاوب كم سؤال، ومتجرك بيطلع جاهز للبيع"), kit::TextRole::BodyStrong,
                                  kit::Tone::Ink, card));
    col->addWidget(kit::paragraph(
        QStringLiteral("المساعد بيعمل الشغل بدالك: الشكل والشحن والدفع. ومع الأسئلة بيضيفلك الإضافات اللي بتناسب شغلك (كاشير "
                       "لمحلّك، محفظة لزبائنك، مساعد بيردّ عليهم…) حتى تخصّص متجرك عكيفك، وبتشيل أي وحدة وقت ما بدّك."),
        kit::TextRole::Label, kit::Tone::Muted, card));
    row->addLayout(col, 1);
    return card;
}

// The two special keys build the intro card and the thinking bubble. Every other key is a
// conversation entry id.
QWidget* Ui::item(AssistantScreen* s, Key key, QWidget* parent) {
    if (key == kIntroKey) return intro(parent);
    if (key == kThinkingKey) return thinking(s, parent);
    return entry(s, key, parent);
}

QWidget* Ui::entry(AssistantScreen* s, Id id, QWidget* parent) {
    // A missing entry or a hidden one still returns a widget, zero high, so the list keeps one
    // widget per key.
    const AssistantEntry* found = st(s).conversation.find(id);
    if (!found) return emptyEntry("goneEntry", parent);
    const AssistantEntry& e = *found;
    if (e.hidden) return emptyEntry("hiddenEntry", parent);
    if (e.role == AssistantEntry::Role::User) return bubble(s, e.text, true, parent);
    // The parts stand on the assistant's side, under its bubble: the bubble, the pictures,
    // the setup card or its answer, the add-on's setup, the proposed changes, the action.
    const Qt::Alignment side = Qt::AlignLeft | Qt::AlignAbsolute;
    // Not fixed: the column takes the row's width up to the bubble cap, while its parts align
    // themselves inside it.
    auto* row = new SideRow(false, bubbleMax(s), false, parent);
    auto* entry = new QWidget(row);
    entry->setObjectName(QStringLiteral("assistantEntry"));
    QVBoxLayout* col = entryColumn(entry, sm);
    col->addWidget(bubble(s, e.text, false, entry));
    for (QWidget* image : images(e.images, entry)) col->addWidget(image, 0, side);
    // The answer buttons and the answered line hug the assistant's side. Other setup cards stretch
    // across the column.
    if (QWidget* ui = setupUi(s, id, e, entry)) {
        const bool hugs = ui->objectName() == QLatin1String("setupChoices") || ui->objectName() == QLatin1String("setupAnswer");
        col->addWidget(ui, 0, hugs ? side : Qt::Alignment());
    }
    if (e.addonSetup)
        if (QWidget* addon = addonSetup(s, *e.addonSetup, entry)) col->addWidget(addon, 0, side);
    for (QWidget* card : writeCards(s, id, e, entry)) col->addWidget(card);
    // Navigate, apply-once and create-product actions produce a control. Any other kind produces
    // none.
    if (QWidget* a = actionControl(s, id, e, entry)) col->addWidget(a, 0, side);
    row->setChild(entry);
    return row;
}

QWidget* Ui::actionControl(AssistantScreen* s, Id id, const AssistantEntry& entry, QWidget* parent) {
    using Kind = AssistantAction::Kind;
    auto& d = st(s);
    Self self(s);
    const AssistantAction& action = entry.action;
    // The button is drawn for any target. An unknown target's click finds no route and does
    // nothing.
    if (action.kind == Kind::Navigate) {
        const QString target = action.target;
        auto* b = button(navLabel(target), QStringLiteral("actionNavigate"), QStringLiteral("outlined"), QStringLiteral("arrow_left"),
                         parent);
        QObject::connect(b, &QPushButton::clicked, s, [self, target] {
            if (!self) return;
            if (auto route = navRoute(target)) pushRoute(self, *route);
        });
        return b;
    }
    // Once applied, the entry shows a done line instead of a button. The same branch serves the
    // zone action and the plain apply, differing only in texts, icon and the call made.
    if (action.appliesOnce()) {
        const bool zone = action.kind == Kind::AddShippingZone;
        if (entry.applied)
            return doneLine(zone ? QStringLiteral("تمت إضافة المنطقة ✅") : QStringLiteral("تم التطبيق ✅"), "actionDone", parent);
        auto* b = button(zone ? QStringLiteral("تأكيد وإضافة المنطقة") : QStringLiteral("تأكيد وتطبيق"),
                         zone ? QStringLiteral("actionAddZone") : QStringLiteral("actionApply"), QStringLiteral("filled"),
                         zone ? QStringLiteral("location") : QStringLiteral("checkmark"), parent);
        // One change to the store's settings at a time, across the whole conversation.
        kit::SubmitWork work = [self, id, zone]() -> QCoro::Task<> {
            auto applying = zone ? addShippingZone(self, id) : confirmApply(self, id);
            co_await std::move(applying);
        };
        d.applyLock->submit(b, std::move(work));
        return b;
    }
    // Once the product is published, only the done line is shown. A product that is not a JSON
    // object yields no control at all.
    if (action.kind == Kind::CreateProduct) {
        if (entry.created) return doneLine(QStringLiteral("تم نشر المنتج ✅"), "actionDone", parent);
        const Json& product = action.product;
        if (!product.is_object()) return nullptr;
        auto* card = new CardFrame(parent);
        card->setObjectName(QStringLiteral("productCard"));
        card->setFill(cs::white);
        card->setBorder(cs::productBorder);
        card->setRadius(AppTheme::radiusCard);
        auto* col = new QVBoxLayout(card);
        col->setContentsMargins(md, md, md, md);
        col->setSpacing(xs);
        col->addWidget(kit::paragraph(QStringLiteral("منتج جديد: ") + fieldText(product, "name"), kit::TextRole::BodyStrong,
                                      kit::Tone::Ink, card));
        // A null stock is shown as 0.
        const Json& stock = json::field(product, "stock");
        col->addWidget(kit::label(QStringLiteral("السعر: ") + rules::amountText(json::field(product, "price"), ApiClient::currency) +
                                      QStringLiteral("  ·  الكمية: ") +
                                      (stock.is_null() ? QStringLiteral("0") : formatters::asString(stock)),
                                  kit::TextRole::Meta, kit::Tone::Muted, card));
        // Only the entry being published shows the busy text, and without an icon. The card is
        // rebuilt when the flow updates the entry.
        const bool publishing = d.publishing == id;
        auto* b = busyButton(publishing ? QStringLiteral("جارٍ النشر…") : QStringLiteral("أضف صورة وانشر المنتج"),
                             QStringLiteral("actionPublish"), QStringLiteral("filled"),
                             publishing ? QString() : QStringLiteral("camera"), card);
        // Publishing goes through its own lock, separate from the settings lock above.
        kit::SubmitWork work = [self, id]() -> QCoro::Task<> {
            auto publishing = createProduct(self, id);
            co_await std::move(publishing);
        };
        d.publishLock->submit(b, std::move(work));
        col->addWidget(b);
        return card;
    }
    return nullptr;
}

// The sample of the proposed colour, then palette swatches that replace it, then a dropper that
// opens the picker at the current colour. Each choice goes to this entry's write `writeId`.
QWidget* Ui::colorPreview(AssistantScreen* s, Id id, const QString& writeId, uint32_t color, QWidget* parent) {
    Self self(s);
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("colorPreview"));
    QVBoxLayout* col = entryColumn(box, sm);
    col->addWidget(new ColourSample(color, cs::swatch, true, box));
    auto* swatches = new QWidget(box);
    auto* flow = new FlowLayout(sm, swatches);
    // The screen is the connection context, so taps stop reaching the handler once the screen is
    // gone.
    addSwatches(flow, swatches, "previewSwatch", cs::smallSwatch, color, s, [self, id, writeId](uint32_t c) {
        if (self) overrideColour(self, id, writeId, c);
    });
    // A bare tool button: a push button's padding leaves a swatch-sized square no room for its icon.
    auto* dropper = new QToolButton(swatches);
    dropper->setObjectName(QStringLiteral("previewDropper"));
    dropper->setAutoRaise(true);
    dropper->setCursor(Qt::PointingHandCursor);
    dropper->setIcon(app_icon::icon(QStringLiteral("color"), AppTheme::ink));
    dropper->setIconSize(QSize(cs::smallSwatch - xs, cs::smallSwatch - xs));
    dropper->setFixedSize(cs::smallSwatch + xs, cs::smallSwatch + xs);
    QObject::connect(dropper, &QToolButton::clicked, s, [self, id, writeId, color] {
        if (self) async::spawn(openColorPicker(self, id, writeId, color));
    });
    flow->addWidget(dropper);
    col->addWidget(swatches);
    return box;
}

// An undecided change gets its summary, an optional colour preview, a reassurance line and the
// preview, confirm and reject buttons. Confirm, reject and preview share one decisions lock.
QWidget* Ui::writeCard(AssistantScreen* s, Id entryId, const AssistantWrite& w, QWidget* parent) {
    auto& d = st(s);
    Self self(s);
    const QString id = w.id;
    auto* card = new CardFrame(parent);
    card->setObjectName(QStringLiteral("writeCard"));
    card->setFill(cs::writeFill);
    card->setBorder(cs::writeBorder);
    card->setRadius(AppTheme::radiusCard);
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(md, md, md, md);
    col->setSpacing(sm);
    auto* head = new QHBoxLayout;
    auto* mark = new QLabel(card);
    mark->setPixmap(app_icon::pixmap(QStringLiteral("warning"), AppTheme::size::iconSm, cs::amberInk, mark->devicePixelRatioF()));
    head->addWidget(mark, 0, Qt::AlignTop);
    auto* summary = kit::paragraph(w.summary, kit::TextRole::BodyStrong, kit::Tone::Ink, card);
    summary->setObjectName(QStringLiteral("writeSummary"));
    head->addWidget(summary, 1);
    col->addLayout(head);
    // A decided change shows only its outcome, with no buttons.
    if (w.decision) {
        col->addWidget(doneLine(*w.decision == AssistantDecision::Applied ? QStringLiteral("✅ تم التنفيذ") : QStringLiteral("تجاهلته"),
                                "writeDecided", card));
        return card;
    }
    if (const std::optional<uint32_t> colour = w.shownColour()) col->addWidget(colorPreview(s, entryId, id, *colour, card));
    col->addWidget(kit::paragraph(QStringLiteral("لم يتغيّر شيء بعد — يتم التغيير فقط حين تضغط تأكيد."), kit::TextRole::Caption,
                                  kit::Tone::Muted, card));
    auto* buttons = new QWidget(card);
    auto* flow = new FlowLayout(sm, buttons);
    const QString preview = w.previewUrl;
    // The preview button appears only when the change carries a preview link.
    if (!preview.isEmpty()) {
        auto* p = button(QStringLiteral("معاينة"), QStringLiteral("writePreview"), QStringLiteral("text"), QStringLiteral("eye"), buttons);
        kit::SubmitWork look = [self, entryId, id, preview]() -> QCoro::Task<> {
            auto opening = openPreview(self, entryId, id, preview);
            co_await std::move(opening);
        };
        d.decisions->submit(p, std::move(look));
        flow->addWidget(p);
    }
    // The card being decided shows an ellipsis and no icon on its confirm button.
    const bool busy = d.deciding == id;
    auto* ok = busyButton(busy ? QStringLiteral("…") : QStringLiteral("تأكيد"), QStringLiteral("writeConfirm"), QStringLiteral("filled"),
                          busy ? QString() : QStringLiteral("checkmark"), buttons);
    std::optional<QString> override;
    // When the user picked a colour of their own, its hex is handed to the confirm call. Otherwise
    // the proposal goes as it stands.
    if (w.pickedColour) override = rules::colorToHex(*w.pickedColour);
    kit::SubmitWork confirm = [self, entryId, id, override]() -> QCoro::Task<> {
        auto deciding = decideWrite(self, entryId, id, true, override);
        co_await std::move(deciding);
    };
    d.decisions->submit(ok, std::move(confirm));
    flow->addWidget(ok);
    auto* no = button(QStringLiteral("تجاهل"), QStringLiteral("writeReject"), QStringLiteral("outlined"), QString(), buttons);
    kit::SubmitWork reject = [self, entryId, id]() -> QCoro::Task<> {
        auto deciding = decideWrite(self, entryId, id, false, std::nullopt);
        co_await std::move(deciding);
    };
    d.decisions->submit(no, std::move(reject));
    flow->addWidget(no);
    col->addWidget(buttons);
    return card;
}

// With two or more undecided changes, an apply-all button comes first, labelled with their count,
// e.g. three undecided give "(3)".
QList<QWidget*> Ui::writeCards(AssistantScreen* s, Id entryId, const AssistantEntry& entry, QWidget* parent) {
    QList<QWidget*> out;
    if (entry.writes.empty()) return out;
    auto& d = st(s);
    Self self(s);
    // The undecided ids are fixed when the card is built. Apply-all sends that list, not whatever
    // is undecided at click time.
    const QStringList undecided = entry.undecidedIds();
    if (undecided.size() >= 2) {
        const QString label = QStringLiteral("طبّق الكل (") + QString::number(undecided.size()) + QStringLiteral(")");
        auto* all = busyButton(d.applyingAll ? QStringLiteral("…") : label, QStringLiteral("applyAll"), QStringLiteral("filled"),
                               QStringLiteral("ribbon"), parent);
        kit::SubmitWork work = [self, entryId, undecided]() -> QCoro::Task<> {
            auto applying = applyAll(self, entryId, undecided);
            co_await std::move(applying);
        };
        d.decisions->submit(all, std::move(work));
        out << all;
    }
    // Every change gets a card, decided or not.
    for (const AssistantWrite& w : entry.writes) out << writeCard(s, entryId, w, parent);
    return out;
}

// One picture widget per link. Each save spawns its own task, independent of the screen.
QList<QWidget*> Ui::images(const QStringList& links, QWidget* parent) {
    QList<QWidget*> out;
    for (const QString& link : links)
        out << new ReplyImage(link, [](QString l) { async::spawn(savePost(l)); }, parent);
    return out;
}

// ---- the setup cards

QWidget* Ui::setupUi(AssistantScreen* s, Id entryId, const AssistantEntry& entry, QWidget* parent) {
    const Json& ui = entry.ui;
    // No setup card unless the entry's ui is a JSON object.
    if (!ui.is_object()) return nullptr;
    if (entry.answer) {
        // The check mark leads the line, unless the answer already carries one of its own.
        const QString& answer = *entry.answer;
        // "✓ done" or any text containing ✅ is kept as it is. "Red" becomes "✓ Red".
        const bool marked = answer.contains(QStringLiteral("✅")) || answer.startsWith(QStringLiteral("✓"));
        return doneLine(marked ? answer : QStringLiteral("✓ ") + answer, "setupAnswer", parent);
    }
    const QString type = fieldText(ui, "type");
    if (type == QLatin1String("plan")) {
        QStringList steps;
        const Json& list = json::field(ui, "steps");
        // Steps that are not an array leave the plan with an empty list.
        if (list.is_array())
            for (const Json& step : list) steps << formatters::asString(step);
        return assistantPlanCard(fieldText(ui, "title"), steps, parent);
    }
    if (type == QLatin1String("chart")) return assistantChartCard(ui, parent);
    if (type == QLatin1String("currency")) return currencyCard(s, entryId, parent);
    if (type == QLatin1String("color")) return colourCard(s, entryId, ui, parent);
    if (type == QLatin1String("logo")) return logoCard(s, entryId, ui, parent);
    if (type == QLatin1String("choices")) return choices(s, entryId, ui, parent);
    // Any unknown type shows no card.
    return nullptr;
}

QWidget* Ui::currencyCard(AssistantScreen* s, Id entryId, QWidget* parent) {
    Self self(s);
    QWidget* card = nullptr;
    QVBoxLayout* col = uiShell(QStringLiteral("بأي عملة تريد أن تعرض أسعارك؟"), "currencyCard", parent, &card);
    // While this entry's answer is being saved, the card shows only its title and the busy line.
    if (st(s).setupSaving == entryId) {
        col->addWidget(busyLine(QStringLiteral("نحفظ العملة…"), card));
        return card;
    }
    auto* row = new QWidget(card);
    auto* flow = new FlowLayout(sm, row);
    // Three fixed currencies. Each button's object name carries its code, e.g. currency_SYP.
    const std::pair<const char*, const char*> codes[] = {{"ليرة سورية", "SYP"}, {"دولار", "USD"}, {"ليرة تركية", "TRY"}};
    for (const auto& [label, code] : codes) {
        auto* b = button(QString::fromUtf8(label), QStringLiteral("currency_") + QLatin1String(code), QStringLiteral("outlined"),
                         QString(), row);
        const QString c = QLatin1String(code);
        kit::SubmitWork save = [self, entryId, c]() -> QCoro::Task<> {
            // The same call saves the colour card's answer. Here the second argument is false;
            // there it is true.
            auto saving = applySetupCall(self, entryId, false, c);
            co_await std::move(saving);
        };
        st(s).setupLock->submit(b, std::move(save));
        flow->addWidget(b);
    }
    auto* more = button(QStringLiteral("عملة أخرى"), QStringLiteral("currencyMore"), QStringLiteral("text"), QString(), row);
    kit::SubmitWork pick = [self, entryId]() -> QCoro::Task<> {
        auto picking = pickMoreCurrencies(self, entryId);
        co_await std::move(picking);
    };
    // Asking for another currency goes through the same setup lock as the fixed choices.
    st(s).setupLock->submit(more, std::move(pick));
    flow->addWidget(more);
    col->addWidget(row);
    col->addWidget(kit::label(QStringLiteral("ستُعرض كل أسعار متجرك بها."), kit::TextRole::Caption, kit::Tone::Muted, card));
    return card;
}

QWidget* Ui::colourCard(AssistantScreen* s, Id entryId, const Json& ui, QWidget* parent) {
    Self self(s);
    // A missing or unreadable current colour falls back to the default colour.
    const uint32_t colour = rules::hexToColor(fieldText(ui, "current")).value_or(rules::kDefaultColor);
    QWidget* card = nullptr;
    QVBoxLayout* col = uiShell(QStringLiteral("اختر لون متجرك"), "colorCard", parent, &card);
    auto* bar = new ColourSample(colour, cs::sampleBar, false, card);
    bar->setObjectName(QStringLiteral("colorSample"));
    bar->setProperty("hex", rules::colorToHex(colour));
    col->addWidget(bar);
    if (st(s).setupSaving == entryId) {
        col->addWidget(busyLine(QStringLiteral("نحفظ اللون…"), card));
    } else {
        auto* row = new QWidget(card);
        auto* flow = new FlowLayout(sm, row);
        kit::SubmitGroup* lock = st(s).setupLock;
        addSwatches(flow, row, "colorSwatch", cs::swatch, std::nullopt, s, [self, entryId, lock](uint32_t c) {
            if (!self) return;
            kit::SubmitWork save = [self, entryId, c]() -> QCoro::Task<> {
                auto saving = applySetupCall(self, entryId, true, rules::colorToHex(c));
                co_await std::move(saving);
            };
            async::spawn(lock->run(nullptr, std::move(save)));
        });
        // Only the row's direct tap cards are enrolled, which are exactly the swatches. The
        // dropper is added after this and joins the lock through submit.
        for (auto* swatch : row->findChildren<kit::TapCard*>(QString(), Qt::FindDirectChildrenOnly)) lock->add(swatch);
        auto* dropper = new QPushButton(row);
        dropper->setObjectName(QStringLiteral("colorDropper"));
        dropper->setProperty("kind", QStringLiteral("icon"));
        dropper->setIcon(app_icon::icon(QStringLiteral("color"), AppTheme::ink));
        dropper->setFixedSize(cs::swatch, cs::swatch);
        kit::SubmitWork wheel = [self, entryId, colour]() -> QCoro::Task<> {
            auto picking = openWheel(self, entryId, colour);
            co_await std::move(picking);
        };
        lock->submit(dropper, std::move(wheel));
        flow->addWidget(dropper);
        col->addWidget(row);
    }
    // The caption shows both while saving and while choosing.
    col->addWidget(kit::label(QStringLiteral("اضغط على اللون ويُحفظ فورًا."), kit::TextRole::Caption, kit::Tone::Muted, card));
    return card;
}

QWidget* Ui::logoCard(AssistantScreen* s, Id entryId, const Json& ui, QWidget* parent) {
    Self self(s);
    // Only a JSON true counts as having a logo. A missing field or any other value shows the
    // first-logo texts.
    const bool hasLogo = json::field(ui, "has_logo") == Json(true);
    QWidget* card = nullptr;
    QVBoxLayout* col =
        uiShell(hasLogo ? QStringLiteral("هل تريد تغيير شعار متجرك؟") : QStringLiteral("شعار متجرك"), "logoCard", parent, &card);
    if (st(s).setupSaving == entryId) {
        col->addWidget(busyLine(QStringLiteral("جاري رفع الشعار…"), card));
        return card;
    }
    auto* up = button(hasLogo ? QStringLiteral("ارفع شعارًا جديدًا") : QStringLiteral("ارفع شعار كافريل"), QStringLiteral("logoUpload"),
                      QStringLiteral("filled"), QStringLiteral("image"), card);
    kit::SubmitWork upload = [self, entryId]() -> QCoro::Task<> {
        auto uploading = uploadLogo(self, entryId);
        co_await std::move(uploading);
    };
    st(s).setupLock->submit(up, std::move(upload));
    col->addWidget(up);
    auto* skip = button(QStringLiteral("ليس لدي شعار الآن"), QStringLiteral("logoSkip"), QStringLiteral("text"), QString(), card);
    // Skipping bypasses the setup lock. It records the answer on this entry first, then sends the
    // follow-up text that moves the setup on.
    QObject::connect(skip, &QPushButton::clicked, s, [self, entryId] {
        if (!self) return;
        answerSetup(self, entryId, QStringLiteral("سنكمل بلا شعار الآن"));
        async::spawn(continueSetup(self, QStringLiteral("ليس لدي شعار الآن — انتقل إلى الخطوة التالية وسأضيفه لاحقًا.")));
    });
    col->addWidget(skip, 0, Qt::AlignLeft | Qt::AlignAbsolute);
    col->addWidget(kit::label(QStringLiteral("صورة من هاتفك — وتستطيع تغييره في أي وقت من الإعدادات."), kit::TextRole::Caption,
                              kit::Tone::Muted, card));
    return card;
}

QWidget* Ui::choices(AssistantScreen* s, Id entryId, const Json& ui, QWidget* parent) {
    auto& d = st(s);
    Self self(s);
    const Json& options = json::field(ui, "options");
    // Answer buttons are shown only on the latest entry, so an older question loses its buttons
    // once the conversation moves on. A non-array options field gives none either.
    if (!options.is_array() || d.conversation.lastId() != entryId) return nullptr;
    auto* row = new HuggingRow(parent);
    row->setObjectName(QStringLiteral("setupChoices"));
    auto* flow = new FlowLayout(sm, row);
    for (const Json& o : options) {
        const QString text = formatters::asString(o);
        auto* b = button(text, QStringLiteral("setupChoice"), QStringLiteral("outlined"), QString(), row);
        b->setMinimumHeight(cs::suggestionHeight);
        // The buttons are disabled while the assistant is busy. Their state changes only when the
        // entry is rebuilt.
        b->setEnabled(!d.busy);
        // A choice records itself as this entry's answer and is then sent as the user's message.
        QObject::connect(b, &QPushButton::clicked, s, [self, entryId, text] {
            if (!self) return;
            answerSetup(self, entryId, text);
            self->send(text);
        });
        flow->addWidget(b);
    }
    return row;
}

QWidget* Ui::addonSetup(AssistantScreen* s, const AssistantAddonSetup& setup, QWidget* parent) {
    // Setups without a screen get no button.
    const auto route = addons_screen::addonSetupScreen(setup.setup);
    if (!route) return nullptr;
    // Without a title, the button falls back to a generic name for the add-on.
    auto* b = button(QStringLiteral("جهّز ") + setup.title.value_or(QStringLiteral("الإضافة")), QStringLiteral("addonSetup"),
                     QStringLiteral("outlined"), QStringLiteral("plug_connected"), parent);
    Self self(s);
    const routes::Route r = *route;
    QObject::connect(b, &QPushButton::clicked, s, [self, r] {
        if (self) pushRoute(self, r);
    });
    return b;
}

}  // namespace assistant_ui
