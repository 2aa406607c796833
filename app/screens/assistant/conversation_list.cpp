#include "screens/assistant/conversation_list.h"

#include <QEvent>
#include <QScrollBar>
#include <QTimer>
#include <QVariantAnimation>
#include <algorithm>
#include <unordered_map>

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
    // Opaque (the page's own colour, from the palette it passes down): a scroll moves what is
    // drawn and paints only the strip that came into view, instead of every item each frame.
    viewport()->setBackgroundRole(QPalette::Window);
    viewport()->setAutoFillBackground(true);
    verticalScrollBar()->setSingleStep(AppTheme::size::rowHeight / 2);
    scroll_ = new QVariantAnimation(this);
    scroll_->setDuration(conversation_style::scrollMs);
    scroll_->setEasingCurve(QEasingCurve::OutCubic);
    connect(scroll_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { verticalScrollBar()->setValue(v.toInt()); });
}

void ConversationList::setKeys(const std::vector<Key>& keys) {
    // Most often the keys are the ones shown with new ones after them (a reply, a turn).
    const bool appended = keys.size() >= slots_.size() &&
                          std::equal(slots_.begin(), slots_.end(), keys.begin(),
                                     [](const Slot& slot, Key key) { return slot.key == key; });
    if (appended) {
        if (keys.size() == slots_.size()) return;
        slots_.reserve(keys.size());
        for (size_t i = slots_.size(); i < keys.size(); ++i)
            slots_.push_back({keys[i], nullptr, conversation_style::estimatedRow, false});
        scheduleLayout();
        return;
    }
    // Otherwise keys only come and go (entries are appended, hidden ones removed): walk both lists in
    // order and keep the slots whose key is still there.
    std::unordered_map<Key, size_t> wanted;
    wanted.reserve(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) wanted.emplace(keys[i], i);
    std::vector<Slot> next;
    next.reserve(keys.size());
    size_t old = 0;
    for (const Key key : keys) {
        while (old < slots_.size() && !wanted.count(slots_[old].key)) drop(slots_[old++]);
        if (old < slots_.size() && slots_[old].key == key) {
            next.push_back(slots_[old++]);
        } else {
            next.push_back({key, nullptr, conversation_style::estimatedRow, false});
        }
    }
    while (old < slots_.size()) drop(slots_[old++]);
    slots_ = std::move(next);
    scheduleLayout();
}

void ConversationList::rebuild(Key key) {
    for (Slot& s : slots_)
        if (s.key == key && s.widget) {
            s.stale = true;
            scheduleLayout();
        }
}

void ConversationList::rebuildWhere(const std::function<bool(Key)>& stale) {
    for (Slot& s : slots_)
        if (s.widget && !s.stale && stale(s.key)) {
            s.stale = true;
            scheduleLayout();
        }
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
    slot.stale = false;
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
    // Items within one screen above and below are built; they are let go only once they are
    // two screens away, so an item at the edge is not dropped and built again while the list
    // glides or a new item is measured.
    const int buildFrom = top - viewH, buildTo = top + 2 * viewH;
    const int keepFrom = top - 2 * viewH, keepTo = top + 3 * viewH;
    // The last screenful is always built, so the end of the list is measured and a scroll
    // to it lands there.
    int estimated = kPad;
    for (const Slot& s : slots_) estimated += s.height + kGap;
    const int tailFrom = estimated - 2 * viewH;
    int y = kPad;
    for (Slot& s : slots_) {
        const int bottom = y + s.height;
        const bool near = (bottom >= buildFrom && y <= buildTo) || bottom >= tailFrom;
        const bool kept = (bottom >= keepFrom && y <= keepTo) || bottom >= tailFrom - viewH;
        if (near && (!s.widget || s.stale)) {
            if (s.widget) drop(s);
            s.stale = false;
            s.widget = builder_(s.key, viewport());
            if (s.widget) {
                ++builds_;
                s.widget->setParent(viewport());
                s.widget->installEventFilter(this);
            }
        } else if (!kept && s.widget) {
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

void ConversationList::scrollContentsBy(int dx, int dy) {
    if (laying_) return;  // the placing in progress puts every item where it belongs
    // The built items move with what is drawn; placing them again finds them in place and
    // only builds what came near.
    viewport()->scroll(dx, dy);
    layoutNow();
}

bool ConversationList::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::LayoutRequest) scheduleLayout();
    return QAbstractScrollArea::eventFilter(watched, event);
}
