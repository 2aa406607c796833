#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class QVBoxLayout;

// A column of items reordered by a drag handle: a press on an item's handle starts moving it at
// once (no long press), the others make room as it passes their middle, and the drop reports
// the old and the final position. Items are kept by key, so a moved item keeps its widgets and
// whatever is being typed in them. The column does not scroll by itself.
class ReorderList : public QWidget {
    Q_OBJECT
public:
    explicit ReorderList(QWidget* parent = nullptr);

    // Appends `item`, moved by `handle` (a widget inside it).
    void addItem(int key, QWidget* item, QWidget* handle);
    // Takes the item away and deletes it.
    void removeKey(int key);
    QList<int> keys() const { return keys_; }
    QWidget* itemOf(int key) const;
    int count() const { return int(keys_.size()); }
    bool isDragging() const { return dragFrom_ >= 0; }

Q_SIGNALS:
    // After a drop that changed the order: the item's old position and its final one.
    void moved(int from, int to);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int indexOfHandle(QObject* handle) const;
    void dragTo(int y);

    QVBoxLayout* column_;
    QList<int> keys_;
    QList<QPointer<QWidget>> items_;
    QList<QPointer<QWidget>> handles_;
    int dragFrom_ = -1;
    int dragAt_ = -1;
};
