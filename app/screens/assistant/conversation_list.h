#pragma once

#include <QAbstractScrollArea>
#include <cstdint>
#include <functional>
#include <vector>

class QVariantAnimation;

// The conversation's list: items are built only when they come near the visible part (and
// let go again far from it), measured at the list's width and placed one under another.
// Items not built yet count with an estimated height until they are measured.
// Every item has a key that stays with it: a new reply adds one item, a changed entry is built
// anew alone, and the items around them keep their widgets.
class ConversationList : public QAbstractScrollArea {
    Q_OBJECT
public:
    using Key = std::uint64_t;
    // Makes the item's widget inside `pane` (the list's viewport), where it stays.
    using Builder = std::function<QWidget*(Key key, QWidget* pane)>;
    explicit ConversationList(Builder builder, QWidget* parent = nullptr);

    int count() const { return static_cast<int>(slots_.size()); }
    // The list now shows these items, in this order. Items whose key was there before keep
    // their widget and measured height; new keys are built when they come near the view.
    void setKeys(const std::vector<Key>& keys);
    // The item is built anew at the next placing (its widget stays shown until then).
    void rebuild(Key key);
    // Every built item for which `stale` is true is built anew; items not built are built from
    // the state anyway once they come near.
    void rebuildWhere(const std::function<bool(Key)>& stale);
    // The built widget of item i, or none.
    QWidget* built(int i) const;
    int builtCount() const;
    // How many items were built since the list was made (each new widget counts).
    long long builds() const { return builds_; }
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
        Key key = 0;
        QWidget* widget = nullptr;
        int height = 0;
        bool stale = false;
    };
    void scheduleLayout();
    void drop(Slot& slot);
    int measure(QWidget* w, int width) const;

    Builder builder_;
    std::vector<Slot> slots_;
    bool scheduled_ = false;
    bool laying_ = false;
    long long builds_ = 0;
    QVariantAnimation* scroll_;
};
