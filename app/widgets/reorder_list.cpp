/*
 * A vertical list of keyed widgets reordered by dragging their handles. keys_, items_ and handles_
 * are parallel lists kept in the same order as the layout. The list filters its handles' mouse
 * events: a press starts a drag, each move calls dragTo to shift the item past neighbours, and the
 * release emits moved(from, to) once with the start and end indexes.
 */
#include "widgets/reorder_list.h"

#include <QMouseEvent>
#include <QVBoxLayout>

#include "ui/theme.h"

ReorderList::ReorderList(QWidget* parent) : QWidget(parent) {
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(AppTheme::space::sm);
}

// Keys are not checked for duplicates, and lookups find the first match. An item with a null
// handle cannot be dragged.
void ReorderList::addItem(int key, QWidget* item, QWidget* handle) {
    keys_.append(key);
    items_.append(item);
    handles_.append(handle);
    column_->addWidget(item);
    if (handle) {
        handle->installEventFilter(this);
        handle->setCursor(Qt::OpenHandCursor);
    }
}

void ReorderList::removeKey(int key) {
    const int i = int(keys_.indexOf(key));
    if (i < 0) return;
    QWidget* item = items_[i];
    keys_.removeAt(i);
    items_.removeAt(i);
    handles_.removeAt(i);
    // The item may already have been destroyed elsewhere. Only a live one is taken out of the
    // layout and deleted.
    if (item) {
        column_->removeWidget(item);
        item->hide();
        item->deleteLater();
    }
}

QWidget* ReorderList::itemOf(int key) const {
    const int i = int(keys_.indexOf(key));
    return i < 0 ? nullptr : items_[i].data();
}

int ReorderList::indexOfHandle(QObject* handle) const {
    for (int i = 0; i < handles_.size(); ++i)
        if (handles_[i] == handle) return i;
    return -1;
}

void ReorderList::dragTo(int y) {
    if (dragAt_ < 0) return;
    // The item passes a neighbour once the pointer crosses that neighbour's middle.
    int to = dragAt_;
    for (int i = 0; i < items_.size(); ++i) {
        if (i == dragAt_ || !items_[i]) continue;
        const int mid = items_[i]->geometry().center().y();
        // Moving up takes the first earlier item whose middle lies below the pointer. Moving down
        // takes the last later item whose middle lies above it. With middles 20, 60 and 100,
        // dragging item 0 to y 70 moves it to index 1.
        if (i < dragAt_ && y < mid) { to = i; break; }
        if (i > dragAt_ && y > mid) to = i;
    }
    if (to == dragAt_) return;
    keys_.move(dragAt_, to);
    items_.move(dragAt_, to);
    handles_.move(dragAt_, to);
    QWidget* item = items_[to];
    column_->removeWidget(item);
    // The layout is moved the same way as the three lists, so indexes stay in step.
    column_->insertWidget(to, item);
    // Applies the new geometry now, so the next move compares against the new positions.
    column_->activate();
    dragAt_ = to;
}

bool ReorderList::eventFilter(QObject* watched, QEvent* event) {
    auto* handle = qobject_cast<QWidget*>(watched);
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* e = static_cast<QMouseEvent*>(event);
            const int i = indexOfHandle(watched);
            if (i < 0 || e->button() != Qt::LeftButton) break;
            // dragFrom_ keeps the start for the final signal. dragAt_ follows the item as it
            // moves.
            dragFrom_ = dragAt_ = i;
            handle->setCursor(Qt::ClosedHandCursor);
            if (items_[i]) items_[i]->raise();
            return true;
        }
        case QEvent::MouseMove: {
            if (dragFrom_ < 0) break;
            auto* e = static_cast<QMouseEvent*>(event);
            // Converts handle coordinates into list coordinates, where the items' middles are
            // measured.
            dragTo(handle->mapTo(this, e->position().toPoint()).y());
            return true;
        }
        case QEvent::MouseButtonRelease: {
            if (dragFrom_ < 0) break;
            auto* e = static_cast<QMouseEvent*>(event);
            dragTo(handle->mapTo(this, e->position().toPoint()).y());
            handle->setCursor(Qt::OpenHandCursor);
            const int from = dragFrom_;
            const int to = dragAt_;
            dragFrom_ = dragAt_ = -1;
            // Dropping the item back where it started emits nothing.
            if (from != to) Q_EMIT moved(from, to);
            return true;
        }
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}
