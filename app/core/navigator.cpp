/*
 * Keeps a stack of pages in a QStackedLayout, each entry pairing a page with a completer that
 * push-style calls await. removeEntry takes a page off the stack and completes its completer with
 * the pop value or none. showTop raises, focuses and announces the new top page.
 */
#include "core/navigator.h"

#include <QPainter>
#include <QStackedLayout>

#include "core/theme.h"

Navigator::Navigator(QWidget* parent) : QWidget(parent), layout_(new QStackedLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    setObjectName(QStringLiteral("navigator"));
}

Navigator::~Navigator() {
    // Tasks still awaiting a push resume with none rather than waiting forever.
    for (auto& e : entries_) e.done.complete(std::nullopt);
}

void Navigator::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), AppTheme::backdrop);
}

void Navigator::addPage(QWidget* page) {
    page->setParent(this);
    layout_->addWidget(page);
    entries_.push_back(Entry{page, {}});
    showTop();
}

void Navigator::showTop() {
    QWidget* top = currentPage();
    if (top) {
        layout_->setCurrentWidget(top);
        top->setFocus();
    }
    Q_EMIT currentPageChanged(top);
}

void Navigator::removeEntry(size_t index, Result value) {
    // The entry leaves the vector before its completer fires, so code resumed by complete() sees
    // the stack already without it.
    Entry entry = std::move(entries_[index]);
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
    if (entry.page) {
        layout_->removeWidget(entry.page);
        entry.page->hide();
        // Deletion waits for the event loop, so a page that pops itself from its own handler is
        // not destroyed mid-call.
        entry.page->deleteLater();
    }
    entry.done.complete(std::move(value));
}

QCoro::Task<Navigator::Result> Navigator::push(QWidget* page) {
    addPage(page);
    // A copy of the completer is awaited because later pushes or removals may move or erase the
    // entry.
    auto done = entries_.back().done;
    co_return co_await done.wait();
}

QCoro::Task<Navigator::Result> Navigator::replace(QWidget* page) {
    if (!entries_.empty()) {
        const size_t top = entries_.size() - 1;
        // The new page is added before the old top goes, so the index stays valid: with 3 pages,
        // index 2 is removed and the new page becomes the third.
        addPage(page);
        removeEntry(top, std::nullopt);
    } else {
        addPage(page);
    }
    auto done = entries_.back().done;
    co_return co_await done.wait();
}

QCoro::Task<Navigator::Result> Navigator::pushAndRemoveAll(QWidget* page) {
    addPage(page);
    while (entries_.size() > 1) removeEntry(0, std::nullopt);
    showTop();
    auto done = entries_.back().done;
    co_return co_await done.wait();
}

void Navigator::pop(Result value) {
    if (entries_.empty()) return;
    removeEntry(entries_.size() - 1, std::move(value));
    showTop();
}

QCoro::Task<bool> Navigator::maybePop(Result value) {
    if (!canPop()) co_return false;
    QPointer<Navigator> self(this);
    QPointer<QWidget> top = currentPage();
    if (auto* guard = dynamic_cast<PopGuard*>(top.data())) {
        const bool ok = co_await guard->mayPop();
        // While the guard awaits, the navigator may be destroyed or its top may change; in either
        // case nothing is popped.
        if (!ok || !self || self->currentPage() != top) co_return false;
    }
    self->pop(std::move(value));
    co_return true;
}

QWidget* Navigator::currentPage() const {
    return entries_.empty() ? nullptr : entries_.back().page.data();
}

QList<QWidget*> Navigator::pages() const {
    QList<QWidget*> out;
    for (const auto& e : entries_) out << e.page.data();
    return out;
}

Navigator* Navigator::of(const QWidget* widget) {
    // The search starts at the parent, so a navigator inside another yields its nearest enclosing
    // one; the widget itself counts only when no ancestor matches.
    for (QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto* nav = qobject_cast<Navigator*>(w)) return nav;
    }
    if (auto* self = qobject_cast<const Navigator*>(widget)) return const_cast<Navigator*>(self);
    return nullptr;
}
