#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <optional>
#include <vector>

#include "core/completer.h"

class QStackedLayout;

// A page that may refuse to be popped (an unsaved-changes guard).
class PopGuard {
public:
    virtual ~PopGuard() = default;
    // True when the page may go.
    virtual QCoro::Task<bool> mayPop() = 0;
};

// A stack of pages in one area of the window. push() completes with the value the
// page was popped with, or none when it was removed some other way.
class Navigator : public QWidget {
    Q_OBJECT
public:
    using Result = std::optional<QVariant>;

    explicit Navigator(QWidget* parent = nullptr);
    ~Navigator() override;

    QCoro::Task<Result> push(QWidget* page);
    // The current page is removed (its push completes with none) and `page` takes its place.
    QCoro::Task<Result> replace(QWidget* page);
    // Every page is removed and `page` becomes the only one.
    QCoro::Task<Result> pushAndRemoveAll(QWidget* page);

    bool canPop() const { return entries_.size() > 1; }
    // Pops the top page unconditionally.
    void pop(Result value = std::nullopt);
    // Pops the top page unless it refuses; true when it went.
    QCoro::Task<bool> maybePop(Result value = std::nullopt);

    QWidget* currentPage() const;
    int depth() const { return static_cast<int>(entries_.size()); }
    QList<QWidget*> pages() const;

    // The nearest navigator that holds `widget`, or none.
    static Navigator* of(const QWidget* widget);

Q_SIGNALS:
    void currentPageChanged(QWidget* page);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Entry {
        QPointer<QWidget> page;
        async::Completer<Result> done;
    };
    void addPage(QWidget* page);
    void removeEntry(size_t index, Result value);
    void showTop();

    QStackedLayout* layout_;
    std::vector<Entry> entries_;
};
