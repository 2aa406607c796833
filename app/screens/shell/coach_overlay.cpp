/*
 * Dims the whole overlay with a scrim, leaves a rounded hole around one tour stop and places a
 * card that explains the stop above or below the hole. The constructor clamps the index, builds
 * the card (title, text, skip link, progress marks and next button) and connects the buttons to
 * the owner's callbacks. `target` maps the stop's window rectangle into the overlay's own
 * coordinates, and `hole` widens it; both `paintEvent` and `placeCard` use them. `placeCard` runs
 * again on resize, show and reparent, because the overlay's offset inside its window can change.
 * Presses are swallowed, and a release outside the card calls `onNext_`.
 */
#include "screens/shell/coach_overlay.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include "kit/controls.h"
#include "ui/theme.h"
#include "widgets/card_frame.h"

namespace {

// Pixels the hole reaches past the target on each side, so the ring is drawn clear of the lit
// widget.
constexpr int kGrow = 6;
// The hole's corners are twice a card's and the card's rounder still, softer than the window's
// own cards so the spotlight reads as a layer above them.
constexpr double kHoleRadius = AppTheme::radiusCard * 2;                         // 16
constexpr double kCardRadius = AppTheme::radiusCard + AppTheme::radiusSheet / 2;  // 18
// Margin between the card and each side edge of the overlay; the card's width is the overlay width
// minus twice this.
constexpr int kCardSide = 16;
// Vertical gap between the target rectangle and the nearer edge of the card.
constexpr int kCardGap = 18;
const QColor kCurrentMark = AppTheme::primary;
const QColor kOtherMark = AppTheme::lightDivider;

// One mark per stop, the current one long.
class ProgressMarks : public QWidget {
public:
    ProgressMarks(int count, int current) : count_(count), current_(current) {
        setObjectName(QStringLiteral("coachMarks"));
        setFixedSize(width(count), 7);
    }
    // Total width for `count` marks: the 18-wide current mark, 7 for each other mark and a 2-pixel
    // gap between neighbours. For count 4: 18 + 3*7 + 3*2 = 45.
    static int width(int count) { return 18 + (count - 1) * 7 + (count - 1) * 2; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // Right-to-left layouts mirror each mark from the right edge. With width 45 and the
        // current mark first, mark 0 (w 18, x 0) is drawn at left 27. `QWidget::` is needed
        // because the static `width(int)` hides the base method.
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        int x = 0;
        for (int i = 0; i < count_; ++i) {
            const int w = i == current_ ? 18 : 7;
            const int left = rtl ? QWidget::width() - x - w : x;
            p.setBrush(i == current_ ? kCurrentMark : kOtherMark);
            p.drawRoundedRect(QRectF(left, 0, w, 7), AppTheme::radiusSm, AppTheme::radiusSm);
            x += w + 2;
        }
    }

private:
    int count_;
    int current_;
};

}  // namespace

CoachOverlay::CoachOverlay(std::vector<CoachStop> stops, int index, std::function<void()> onNext,
                           std::function<void()> onSkip, QWidget* parent)
    : QWidget(parent), stops_(std::move(stops)), index_(index), onNext_(std::move(onNext)), onSkip_(std::move(onSkip)) {
    setObjectName(QStringLiteral("coachOverlay"));
    setAttribute(Qt::WA_TranslucentBackground);
    const int count = static_cast<int>(stops_.size());
    // With no stops, qMax(0, -1) gives 0, so index_ is 0. The stop is then default-constructed
    // with an empty title and text, and `last` is true.
    index_ = qBound(0, index_, qMax(0, count - 1));
    const CoachStop stop = stops_.empty() ? CoachStop{} : stops_[static_cast<size_t>(index_)];
    const bool last = index_ + 1 >= count;

    auto* card = new CardFrame(this);
    card->setObjectName(QStringLiteral("coachCard"));
    card->setBorderless();
    card->setRadius(kCardRadius);
    card->setCardShadow(true);
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(AppTheme::space::lg + AppTheme::space::xxs, AppTheme::space::lg, AppTheme::space::lg + AppTheme::space::xxs, AppTheme::space::md);
    col->setSpacing(0);
    auto* title = kit::label(stop.title, kit::TextRole::Heading);
    title->setObjectName(QStringLiteral("coachTitle"));
    auto* text = kit::paragraph(stop.text, kit::TextRole::Label, kit::Tone::Muted);
    text->setObjectName(QStringLiteral("coachText"));
    col->addWidget(title);
    col->addSpacing(AppTheme::space::sm);
    col->addWidget(text);
    col->addSpacing(AppTheme::space::md);
    auto* row = new QHBoxLayout;
    row->setSpacing(AppTheme::space::sm);
    auto* skip = kit::link(QStringLiteral("تخطّي"), QStringLiteral("coachSkip"));
    // The button label on the final stop differs from the label on every earlier stop.
    auto* next = new QPushButton(last ? QStringLiteral("تم") : QStringLiteral("التالي"));
    next->setObjectName(QStringLiteral("coachNext"));
    next->setProperty("kind", "filled");
    next->setMinimumHeight(40);
    // Minimum width is the label's advance plus 18 on each side plus a small spacing, so the
    // filled button always fits its own text.
    next->setMinimumWidth(next->fontMetrics().horizontalAdvance(next->text()) + 2 * 18 + AppTheme::space::sm);
    row->addWidget(skip);
    row->addStretch(1);
    // qMax keeps at least one mark, so `ProgressMarks::width` never gets a count below 1.
    row->addWidget(new ProgressMarks(qMax(1, count), index_));
    row->addStretch(1);
    row->addWidget(next);
    col->addLayout(row);
    // Both callbacks are checked because an empty std::function would throw when called.
    connect(skip, &QPushButton::clicked, this, [this] {
        if (onSkip_) onSkip_();
    });
    connect(next, &QPushButton::clicked, this, [this] {
        if (onNext_) onNext_();
    });
    card_ = card;
    // The overlay starts by covering its parent's area; the card is then placed for that size.
    if (parent) setGeometry(parent->rect());
    placeCard();
}

QRect CoachOverlay::target() const {
    // An empty rectangle when there are no stops, which puts the hole at the origin.
    if (stops_.empty()) return {};
    // The stop is measured in the window; the overlay may start below the title bar.
    const QPoint origin = window() == this ? QPoint() : mapTo(window(), QPoint(0, 0));
    // Example: an overlay at (0, 30) in its window and a stop at window y 100 give a target at y
    // 70 here.
    return stops_[static_cast<size_t>(index_)].rect.translated(-origin);
}

QRectF CoachOverlay::hole() const { return QRectF(target()).adjusted(-kGrow, -kGrow, kGrow, kGrow); }

void CoachOverlay::placeCard() {
    if (!card_) return;
    // The width is fixed before the height is taken, so the wrapped paragraph gets its height for
    // this exact width.
    const int w = qMax(0, width() - 2 * kCardSide);
    card_->setFixedWidth(w);
    card_->adjustSize();
    QLayout* lay = card_->layout();
    const int h = lay && lay->hasHeightForWidth() ? lay->totalHeightForWidth(w) : card_->sizeHint().height();
    card_->setFixedHeight(h);
    const QRect r = target();
    // The side is chosen in window coordinates, while the card is moved with the overlay-relative
    // `r`.
    const QRect inWindow = stops_.empty() ? QRect() : stops_[static_cast<size_t>(index_)].rect;
    const int windowHeight = window() ? window()->height() : height();
    // Lower than the middle of the window: above the target; at the middle or higher: below.
    const bool above = inWindow.top() + inWindow.height() / 2.0 > windowHeight / 2.0;
    // QRect::bottom() is top + height - 1, hence the +1 before adding the gap.
    const int y = above ? r.top() - kCardGap - h : r.bottom() + 1 + kCardGap;
    card_->move(kCardSide, y);
    // Records which side was chosen as a dynamic property on the card.
    card_->setProperty("above", above);
}

void CoachOverlay::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeCard();
}

bool CoachOverlay::event(QEvent* event) {
    // Reparenting or showing can change where the overlay sits in its window, which shifts
    // `target`.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) placeCard();
    return QWidget::event(event);
}

void CoachOverlay::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath all;
    all.addRect(QRectF(rect()));
    QPainterPath hole;
    hole.addRoundedRect(this->hole(), kHoleRadius, kHoleRadius);
    // The scrim fills the whole rectangle minus the rounded hole, so the stop shows through
    // undimmed. The ring is then stroked along the hole's edge.
    p.fillPath(all.subtracted(hole), AppTheme::tourScrim);
    p.setPen(QPen(AppTheme::tourRing, 2.5));
    p.setBrush(Qt::NoBrush);
    p.drawPath(hole);
}

// Accepting the press keeps it from widgets underneath, and makes sure the overlay receives the
// matching release.
void CoachOverlay::mousePressEvent(QMouseEvent* event) { event->accept(); }

void CoachOverlay::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    // The card's own area (outside its buttons) is not a tap on the overlay.
    if (card_ && card_->geometry().contains(event->position().toPoint())) return;
    if (onNext_) onNext_();
}
