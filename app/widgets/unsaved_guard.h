#pragma once

#include <QCoroTask>
#include <QWidget>
#include <functional>

#include "ui/navigator.h"

// Wraps an editing page's content so that leaving the page with unsaved changes asks
// first. The navigator asks it on every back request (Navigator::maybePop).
class UnsavedGuard : public QWidget, public PopGuard {
    Q_OBJECT
public:
    UnsavedGuard(std::function<bool()> isDirty, QWidget* child, QWidget* parent = nullptr);

    // Re-asks isDirty whenever `sender` emits `signal` (a field's textChanged, a value's
    // changed signal); dirtyChanged() tells the page.
    template <typename Sender, typename Signal>
    void listenTo(const Sender* sender, Signal signal) {
        connect(sender, signal, this, &UnsavedGuard::recheck);
    }

    bool isDirty() const { return isDirty_ && isDirty_(); }
    QWidget* child() const { return child_; }

    // Clean: go. Dirty: ask "تطلع بلا حفظ؟"; go only when the user chose to leave.
    QCoro::Task<bool> mayPop() override;

Q_SIGNALS:
    void dirtyChanged(bool dirty);

private:
    void recheck();

    std::function<bool()> isDirty_;
    QWidget* child_;
    bool lastDirty_ = false;
};

namespace unsaved_guard {
// The leave-without-saving question; true only when the user chose "اطلع بلا حفظ".
QCoro::Task<bool> confirmDiscardChanges(QWidget* context);
}  // namespace unsaved_guard
