#pragma once

#include <QAbstractScrollArea>
#include <functional>
#include <vector>

class QVariantAnimation;

// The conversation's list: items are built only when they come near the visible part (and
// let go again far from it), measured at the list's width and placed one under another.
// Items not built yet count with an estimated height until they are measured.
class ConversationList : public QAbstractScrollArea {
    Q_OBJECT
public:
    using Builder = std::function<QWidget*(int index)>;
    explicit ConversationList(Builder builder, QWidget* parent = nullptr);

    int count() const { return static_cast<int>(slots_.size()); }
    // The list now has `n` items; items from `firstChanged` on are built anew.
    void setCount(int n, int firstChanged);
    // Every built item is built anew (the state that draws them changed).
    void rebuildAll();
    // The built widget of item i, or none.
    QWidget* built(int i) const;
    int builtCount() const;
    // Scrolls to the end: at once, or over 250 ms with an ease-out.
    void scrollToEnd(bool animated);
    // Places the items now instead of at the next pass of the event loop.
    void layoutNow();
    bool atEnd() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Slot {
        QWidget* widget = nullptr;
        int height = 0;
    };
    void scheduleLayout();
    void drop(Slot& slot);
    int measure(QWidget* w, int width) const;

    Builder builder_;
    std::vector<Slot> slots_;
    bool scheduled_ = false;
    bool laying_ = false;
    QVariantAnimation* scroll_;
};
