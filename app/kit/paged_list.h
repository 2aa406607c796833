#pragma once

#include <QAbstractListModel>
#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

#include "core/swr_cache.h"
#include "kit/load_view.h"

class QAbstractItemView;
class QAbstractScrollArea;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace kit {

class Label;

// One page of a paged answer.
template <typename T>
struct PageOf {
    std::vector<T> items;
    int lastPage = 1;
    // Gives the rest of the answer (a total, a lookup) to the screen once the page lands.
    std::function<void()> landed;
};

// The loaded rows of a paged list as a list model: painted lists (a QListView and a
// delegate) read their rows from it, so ten thousand rows cost nothing until painted.
// Delegates read a row's record through at(); data() gives nothing of its own.
template <typename T>
class PagedModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    void setItems(std::vector<T> items) {
        beginResetModel();
        items_ = std::move(items);
        endResetModel();
    }
    void append(std::vector<T> more) {
        if (more.empty()) return;
        const int first = static_cast<int>(items_.size());
        beginInsertRows({}, first, first + static_cast<int>(more.size()) - 1);
        std::move(more.begin(), more.end(), std::back_inserter(items_));
        endInsertRows();
    }
    void insertAt(int row, T item) {
        row = std::clamp(row, 0, static_cast<int>(items_.size()));
        beginInsertRows({}, row, row);
        items_.insert(items_.begin() + row, std::move(item));
        endInsertRows();
    }
    T takeAt(int row) {
        beginRemoveRows({}, row, row);
        T item = std::move(items_[static_cast<size_t>(row)]);
        items_.erase(items_.begin() + row);
        endRemoveRows();
        return item;
    }
    void removeAt(int row) {
        if (row < 0 || row >= static_cast<int>(items_.size())) return;
        (void)takeAt(row);
    }
    void replaceAt(int row, T item) {
        if (row < 0 || row >= static_cast<int>(items_.size())) return;
        items_[static_cast<size_t>(row)] = std::move(item);
        Q_EMIT dataChanged(index(row), index(row));
    }
    // Every row repaints (a selection or a display setting changed).
    void touch() {
        if (!items_.empty()) Q_EMIT dataChanged(index(0), index(static_cast<int>(items_.size()) - 1));
    }

    [[nodiscard]] const std::vector<T>& items() const { return items_; }
    [[nodiscard]] const T* at(int row) const {
        return row >= 0 && row < static_cast<int>(items_.size()) ? &items_[static_cast<size_t>(row)] : nullptr;
    }

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(items_.size());
    }
    QVariant data(const QModelIndex&, int) const override { return {}; }

private:
    std::vector<T> items_;
};

// What every paged list shares, whatever its record: the load view, the scrolling area,
// the footer (a pulse while the next page loads, the failure with a retry), the two
// empty states and the rule for asking the next page.
class PagedListBase : public QWidget {
    Q_OBJECT
public:
    // `skeleton` stands in while the first page loads.
    explicit PagedListBase(QWidget* skeleton, QWidget* parent = nullptr);
    ~PagedListBase() override;

    LoadView* loadView() const { return view_; }
    // Rows made by a row function sit in this scroll's column; the screen may name the
    // scroll, set the column's margins and spacing, and add a foot after the footer.
    QScrollArea* scrollArea() const { return scroll_; }
    QVBoxLayout* rowsLayout() const { return rows_; }
    QWidget* footerPulse() const { return pulse_; }
    QPushButton* moreRetryButton() const { return moreRetry_; }

    // "Nothing yet" and "nothing matches the filter"; `filtered` says which applies.
    void setEmpty(QWidget* empty);
    void setFilteredEmpty(QWidget* empty);
    void setFilteredWhen(std::function<bool()> filtered);
    // Rows of widgets one a line, or two side by side on a wide pane.
    void setAdaptiveColumns(bool adaptive);
    // The rows of widgets in one card, divided, as a settings-like list.
    void setRowsInCard(bool inCard) { inCard_ = inCard; }
    // The rows sit in the page's own scroll (a `Body::Scroll` page) instead of a scroll of
    // their own; the end is judged by that scroll.
    void useOuterScroll();
    void setLoadMoreEdge(int pixels) { edge_ = pixels; }
    // The next page only when asked: a text button under the rows (`text`), reading
    // `busyText` and disabled while the page loads, hidden while the filter of
    // `setFilteredWhen` narrows the rows (the list does not grow then). A failed page says so
    // above it, and the button asks again.
    void setMoreOnRequest(const QString& text, const QString& busyText, const QString& objectName);
    QPushButton* moreButton() const { return more_; }
    // A view that tells its own end (a painted list's near-end signal): the next page,
    // if there is one and none is on its way.
    void endIsNear() { maybeNext(true, true); }

    // Loads the first page again and keeps the rows on screen until it answers (F5,
    // back from a detail page).
    void reload() { start(false); }
    // Loads the first page of a new question (a filter or search changed): the skeleton,
    // or the cached first page at once, until it answers.
    void restart() { start(true); }

    virtual int count() const = 0;
    // The rows on screen: the loaded ones that a row filter lets through.
    virtual int shownCount() const { return count(); }
    int page() const { return page_; }
    int lastPage() const { return lastPage_; }
    bool loadingMore() const { return loadingMore_; }
    bool moreFailed() const { return moreFailed_; }

Q_SIGNALS:
    // The rows changed (a page landed, a row was removed or put back).
    void rowsChanged();

protected:
    // Painted rows: `view` replaces the scroll of widget rows; the footer sits under it.
    void usePaintedView(QAbstractItemView* view);
    bool painted() const { return painted_; }
    bool rowsInCard() const { return inCard_; }
    int columns() const { return columns_; }

    virtual void start(bool fresh) = 0;
    virtual void startNext() = 0;
    // Widget rows: builds the rows again from the loaded items.
    virtual void rebuildRows() = 0;

    // Helpers for the typed list.
    void beginFirst(bool fresh);
    // `fresh`: the network's answer, not the cached page (next pages wait for it).
    void landFirst(int lastPage, bool fresh = true);
    void beginNext();
    void landNext(int page, int lastPage);
    void failNext(const QString& message);
    void settleLocal();
    void clearRows();
    void addRow(QWidget* row);
    void scheduleCheck();
    int loadTicket() const { return view_->loadsStarted(); }

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // `byScroll`: the user scrolled near the end, which also asks again after a failure.
    // `told`: the view said its end is near, no need to judge by the scroll bar.
    void maybeNext(bool byScroll, bool told = false);
    void watch(QAbstractScrollArea* scroller);
    int distanceToEnd() const;
    void pickEmpty();
    void placeEmpty(QWidget*& slot, QWidget* empty);
    void showFooter(bool busy, const QString& failure);
    void placeMore();

    LoadView* view_;
    QAbstractScrollArea* scroller_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* holder_ = nullptr;
    QVBoxLayout* rows_ = nullptr;
    QWidget* footer_ = nullptr;
    QWidget* pulse_ = nullptr;
    QWidget* moreError_ = nullptr;
    Label* moreErrorText_ = nullptr;
    QPushButton* moreRetry_ = nullptr;
    QPushButton* more_ = nullptr;  // the next page on request (none: when the end comes near)
    QString moreText_;
    QString moreBusyText_;
    QWidget* empties_ = nullptr;
    QWidget* emptyPlain_ = nullptr;
    QWidget* emptyFiltered_ = nullptr;
    std::function<bool()> filtered_;
    int rowWidgets_ = 0;
    int page_ = 1;
    int lastPage_ = 1;
    int edge_ = 300;
    int columns_ = 1;
    bool adaptive_ = false;
    bool painted_ = false;
    bool loadingMore_ = false;
    bool moreFailed_ = false;
    bool checkQueued_ = false;
    bool awaitingFirst_ = false;
    bool inCard_ = false;
    bool outer_ = false;
};

// A row of `columns` equal cells for adaptive lists.
QWidget* cellsRow(int columns, int itemCount, int rowIndex, const std::function<QWidget*(int)>& cell);
// One card holding the rows, divided.
QWidget* cardOf(const QList<QWidget*>& rows);

// A paged, optionally cache-first list of T:
//
//     auto* list = new kit::PagedList<Customer>(new ListSkeleton);
//     list->setFetch([this](int page) { return CustomersService::list(query(), page); });
//     list->setRow([this](const Customer& c) { return customerRow(c); });
//     list->setEmpty(new EmptyState(QStringLiteral("لا يوجد عملاء بعد")));
//     list->restart();
//
// Loads are numbered: the answer of an older load (or of a next page asked before it)
// never lands. The next page is asked when the end comes near, and also when the rows
// do not fill the pane (a tall window), until the last page.
template <typename T>
class PagedList : public PagedListBase {
public:
    using Row = std::function<QWidget*(const T&)>;
    struct Removed {
        int row = -1;
        T item;
    };

    explicit PagedList(QWidget* skeleton, QWidget* parent = nullptr)
        : PagedListBase(skeleton, parent), model_(new PagedModel<T>(this)) {}

    // `fetch(page)` gives a task of any page record with `items` and `lastPage`.
    template <typename Fetch>
    void setFetch(Fetch fetch) {
        setFetch(std::move(fetch), [](const auto&, int) {});
    }
    // The same; `landed(answer, page)` sees the whole answer of every page that lands
    // (what else it carries: a total, a lookup), before its rows are made.
    template <typename Fetch, typename Landed>
    void setFetch(Fetch fetch, Landed landed) {
        using Answer = typename std::decay_t<decltype(fetch(1))>::value_type;
        fetch_ = [fetch, landed](int page, QString cacheKey) -> QCoro::Task<PageOf<T>> {
            auto call = fetch(page);
            std::function<void(const Answer&)> told = [landed, page](const Answer& a) { landed(a, page); };
            return adapt<Answer>(std::move(call), std::move(cacheKey), std::move(told));
        };
        peek_ = [](const QString& key) -> std::optional<PageOf<T>> {
            std::optional<Answer> kept = SwrCache::peek<Answer>(key);
            if (!kept) return std::nullopt;
            return pageOf(*kept);
        };
    }
    // The first page is kept under this key and shown at once the next time, then
    // refreshed.
    void setCacheKey(std::function<QString()> key) { cacheKey_ = std::move(key); }
    // Rows as widgets, one per record.
    void setRow(Row row) { row_ = std::move(row); }
    // Rows painted by `view`'s delegate from `model` (which this list fills).
    void setPaintedView(QAbstractItemView* view, PagedModel<T>* model) {
        if (model != model_) {
            if (model_->parent() == this) model_->deleteLater();
            model_ = model;
        }
        usePaintedView(view);
    }

    PagedModel<T>* model() const { return model_; }
    const std::vector<T>& items() const { return model_->items(); }
    int count() const override { return model_->rowCount(); }

    // Takes the first row that `match` accepts off the list (an optimistic delete); the
    // empty state shows when it was the last.
    template <typename Match>
    std::optional<Removed> remove(Match match) {
        const auto& all = model_->items();
        const auto it = std::find_if(all.begin(), all.end(), match);
        if (it == all.end()) return std::nullopt;
        const int row = static_cast<int>(it - all.begin());
        Removed removed{row, model_->takeAt(row)};
        if (!painted()) rebuildRows();
        settleLocal();
        return removed;
    }
    // Puts a removed row back where it stood (the undo, or the delete failed).
    void putBack(Removed removed) {
        model_->insertAt(removed.row, std::move(removed.item));
        if (!painted()) rebuildRows();
        settleLocal();
    }
    // Changes the loaded records that `match` accepts (what an action changed on the
    // server), and shows them anew.
    template <typename Match, typename Change>
    void update(Match match, Change change) {
        const auto& all = model_->items();
        for (int row = 0; row < static_cast<int>(all.size()); ++row) {
            if (!match(all[static_cast<size_t>(row)])) continue;
            T copy = all[static_cast<size_t>(row)];
            change(copy);
            model_->replaceAt(row, std::move(copy));
        }
        if (!painted()) rebuildRows();
    }
    // Only the loaded rows that `shows` accepts are on screen: a search over what was
    // loaded, without asking the server. Rows of widgets only. `refilter()` applies a
    // changed filter (the filtered empty state shows when nothing passes).
    void setRowFilter(std::function<bool(const T&)> shows) { shows_ = std::move(shows); }
    void refilter() {
        if (!painted()) rebuildRows();
        settleLocal();
    }
    int shownCount() const override {
        if (!shows_) return count();
        const auto& all = model_->items();
        return static_cast<int>(std::count_if(all.begin(), all.end(), shows_));
    }
    // Builds the rows again (a selection changed what they show).
    void refreshRows() {
        if (painted()) model_->touch();
        else rebuildRows();
    }

protected:
    void start(bool fresh) override {
        if (!fetch_) return;
        beginFirst(fresh);
        const QString key = cacheKey_ ? cacheKey_() : QString();
        if (!key.isEmpty()) {
            if (std::optional<PageOf<T>> cached = peek_(key)) {
                model_->setItems(std::move(cached->items));
                if (!painted()) rebuildRows();
                landFirst(cached->lastPage, false);
                loadView()->showLocal(count() > 0);
            }
        }
        loadView()->load(firstFetch(key), firstApply());
    }

    auto firstFetch(QString key) {
        QPointer<PagedList> self(this);
        return [self, key]() -> QCoro::Task<PageOf<T>> {
            if (!self) return none();
            return self->fetch_(1, key);
        };
    }
    auto firstApply() {
        QPointer<PagedList> self(this);
        return [self](const PageOf<T>& answer) {
            if (!self) return false;
            if (answer.landed) answer.landed();
            self->model_->setItems(answer.items);
            if (!self->painted()) self->rebuildRows();
            self->landFirst(answer.lastPage);
            return self->shownCount() > 0;
        };
    }

    void startNext() override { async::spawn(nextPage()); }

public:
    // The reload, awaited: ends when the first page's answer landed or failed (an action
    // that shows the list anew before it unlocks its buttons).
    QCoro::Task<> reloaded() {
        if (!fetch_) co_return;
        beginFirst(false);
        auto fetch = firstFetch(cacheKey_ ? cacheKey_() : QString());
        auto apply = firstApply();
        auto running = loadView()->run(std::move(fetch), std::move(apply));
        co_await std::move(running);
    }

protected:

    void rebuildRows() override {
        clearRows();
        if (!row_) return;
        std::vector<const T*> shown;
        for (const T& item : model_->items())
            if (!shows_ || shows_(item)) shown.push_back(&item);
        const int n = static_cast<int>(shown.size());
        if (rowsInCard()) {
            QList<QWidget*> rows;
            for (const T* item : shown) rows << row_(*item);
            if (!rows.isEmpty()) addRow(cardOf(rows));
            return;
        }
        if (columns() <= 1) {
            for (const T* item : shown) addRow(row_(*item));
            return;
        }
        for (int r = 0; r * columns() < n; ++r)
            addRow(cellsRow(columns(), n, r, [this, &shown](int i) { return row_(*shown[static_cast<size_t>(i)]); }));
    }

private:
    template <typename Answer>
    static QCoro::Task<PageOf<T>> adapt(QCoro::Task<Answer> call, QString cacheKey,
                                        std::function<void(const Answer&)> told) {
        Answer answer = co_await std::move(call);
        // The first page lands in the cache even when the list moved on.
        if (!cacheKey.isEmpty()) SwrCache::keep<Answer>(cacheKey, answer);
        PageOf<T> page = pageOf(answer);
        page.landed = [told = std::move(told), answer = std::move(answer)] { told(answer); };
        co_return page;
    }
    static QCoro::Task<PageOf<T>> none() { co_return PageOf<T>{}; }
    // An answer of one page only (a record without `lastPage`, or the rows alone) is a
    // last page.
    template <typename Answer>
    static PageOf<T> pageOf(const Answer& answer) {
        if constexpr (requires { answer.items; }) {
            int last = 1;
            if constexpr (requires { answer.lastPage; }) last = answer.lastPage;
            return PageOf<T>{std::vector<T>(answer.items.begin(), answer.items.end()), last, {}};
        } else {
            return PageOf<T>{std::vector<T>(answer.begin(), answer.end()), 1, {}};
        }
    }

    QCoro::Task<> nextPage() {
        QPointer<PagedList> self(this);
        const int ticket = loadTicket();
        const int next = page() + 1;
        beginNext();
        const QString noKey;
        // The reads it starts are this list's: they are abandoned when it goes.
        auto call = http::startedBy(this, fetch_, next, noKey);
        auto fetching = async::attempt(std::move(call));
        auto answer = co_await std::move(fetching);
        if (!self || ticket != self->loadTicket()) co_return;
        if (!answer) {
            self->failNext(answer.error());
            co_return;
        }
        if (answer->landed) answer->landed();
        self->model_->append(std::move(answer->items));
        if (!self->painted()) self->rebuildRows();
        self->landNext(next, answer->lastPage);
    }

    PagedModel<T>* model_;
    Row row_;
    std::function<bool(const T&)> shows_;
    std::function<QCoro::Task<PageOf<T>>(int, QString)> fetch_;
    std::function<std::optional<PageOf<T>>(const QString&)> peek_;
    std::function<QString()> cacheKey_;
};


}  // namespace kit
