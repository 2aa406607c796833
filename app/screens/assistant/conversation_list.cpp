#include "screens/assistant/conversation_list.h"

#include <QEvent>
#include <QScrollBar>
#include <QTimer>
#include <QVariantAnimation>
#include <algorithm>

#include "screens/assistant/conversation_style.h"

namespace {
constexpr int kGap = AppTheme::space::md;
constexpr int kPad = AppTheme::space::md;
}  // namespace

ConversationList::ConversationList(Builder builder, QWidget* parent)
    : QAbstractScrollArea(parent), builder_(std::move(builder)) {
    setObjectName(QStringLiteral("assistantMessages"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(AppTheme::size::rowHeight / 2);
    scroll_ = new QVariantAnimation(this);
    scroll_->setDuration(conversation_style::scrollMs);
    scroll_->setEasingCurve(QEasingCurve::OutCubic);
    connect(scroll_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { verticalScrollBar()->setValue(v.toInt()); });
}

void ConversationList::setCount(int n, int firstChanged) {
    for (int i = std::max(0, firstChanged); i < count(); ++i) drop(slots_[static_cast<size_t>(i)]);
    if (n < count()) {
        for (int i = n; i < count(); ++i) drop(slots_[static_cast<size_t>(i)]);
        slots_.resize(static_cast<size_t>(n));
    }
    while (count() < n) slots_.push_back({nullptr, conversation_style::estimatedRow});
    scheduleLayout();
}

void ConversationList::rebuildAll() {
    for (Slot& s : slots_) drop(s);
    scheduleLayout();
}

QWidget* ConversationList::built(int i) const {
    return i >= 0 && i < count() ? slots_[static_cast<size_t>(i)].widget : nullptr;
}

int ConversationList::builtCount() const {
    return static_cast<int>(std::count_if(slots_.begin(), slots_.end(), [](const Slot& s) { return s.widget; }));
}

void ConversationList::drop(Slot& slot) {
    if (!slot.widget) return;
    // A button of the item may be the one being pressed now: it goes once the press is over.
    slot.widget->removeEventFilter(this);
    slot.widget->hide();
    slot.widget->deleteLater();
    slot.widget = nullptr;
}

int ConversationList::measure(QWidget* w, int width) const {
    return std::max(0, w->hasHeightForWidth() ? w->heightForWidth(width) : w->sizeHint().height());
}

void ConversationList::scheduleLayout() {
    if (scheduled_) return;
    scheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        if (scheduled_) layoutNow();
    });
}

bool ConversationList::atEnd() const { return verticalScrollBar()->value() >= verticalScrollBar()->maximum(); }

void ConversationList::layoutNow() {
    scheduled_ = false;
    if (laying_) return;
    laying_ = true;
    const int width = std::max(1, viewport()->width() - 2 * kPad);
    const int viewH = viewport()->height();
    const int top = verticalScrollBar()->value();
    // Items within one screen above and below are kept built; farther ones are let go.
    const int keepFrom = top - viewH, keepTo = top + 2 * viewH;
    // The last screenful is always built, so the end of the list is measured and a scroll
    // to it lands there.
    int estimated = kPad;
    for (const Slot& s : slots_) estimated += s.height + kGap;
    const int tailFrom = estimated - 2 * viewH;
    int y = kPad;
    for (Slot& s : slots_) {
        const bool near = (y + s.height >= keepFrom && y <= keepTo) || y + s.height >= tailFrom;
        const int i = static_cast<int>(&s - slots_.data());
        if (near && !s.widget) {
            s.widget = builder_(i);
            if (s.widget) {
                s.widget->setParent(viewport());
                s.widget->installEventFilter(this);
            }
        } else if (!near && s.widget) {
            drop(s);
        }
        if (s.widget) {
            s.height = measure(s.widget, width);
            s.widget->setGeometry(kPad, y - top, width, s.height);
            s.widget->show();
        }
        y += s.height + (s.height > 0 ? kGap : 0);
    }
    const int total = y + kPad;
    verticalScrollBar()->setPageStep(viewH);
    verticalScrollBar()->setRange(0, std::max(0, total - viewH));
    laying_ = false;
    // Measured heights moved what the scroll bar shows: place again from the clamped value.
    if (verticalScrollBar()->value() != top) layoutNow();
}

void ConversationList::scrollToEnd(bool animated) {
    layoutNow();
    if (!animated) {
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
        layoutNow();
    } else {
        scroll_->stop();
        scroll_->setStartValue(verticalScrollBar()->value());
        scroll_->setEndValue(verticalScrollBar()->maximum());
        scroll_->start();
    }
}

void ConversationList::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    const bool end = atEnd();
    layoutNow();
    if (end) {
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
        layoutNow();
    }
}

void ConversationList::scrollContentsBy(int, int) {
    if (!laying_) layoutNow();
}

bool ConversationList::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::LayoutRequest) scheduleLayout();
    return QAbstractScrollArea::eventFilter(watched, event);
}
