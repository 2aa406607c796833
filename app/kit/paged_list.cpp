#include "kit/paged_list.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "kit/controls.h"
#include "widgets/adaptive_rows.h"
#include "widgets/busy_pulse.h"

namespace kit {

namespace {
// The "more" button held the keyboard when its page began to load.
const char* kMoreHeldFocus = "kitMoreHeldFocus";
}  // namespace

PagedListBase::PagedListBase(QWidget* skeleton, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pagedList"));
    scroll_ = new QScrollArea;
    scroll_->setObjectName(QStringLiteral("pagedRows"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    holder_ = new QWidget;
    rows_ = new QVBoxLayout(holder_);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(AppTheme::space::sm);

    footer_ = new QWidget;
    footer_->setObjectName(QStringLiteral("pagedFooter"));
    auto* foot = new QVBoxLayout(footer_);
    foot->setContentsMargins(0, AppTheme::space::xs, 0, AppTheme::space::xs);
    foot->setSpacing(AppTheme::space::xs);
    auto* pulse = new BusyPulse;
    pulse->setObjectName(QStringLiteral("pagedMore"));
    pulse_ = pulse;
    foot->addWidget(pulse_, 0, Qt::AlignHCenter);
    moreError_ = new QWidget;
    moreError_->setObjectName(QStringLiteral("pagedMoreError"));
    auto* errorCol = new QVBoxLayout(moreError_);
    errorCol->setContentsMargins(0, 0, 0, 0);
    errorCol->setSpacing(AppTheme::space::xxs);
    moreErrorText_ = paragraph(QString(), TextRole::Label, Tone::Muted);
    moreErrorText_->setObjectName(QStringLiteral("pagedMoreErrorText"));
    moreErrorText_->setLogicalAlignment(Qt::AlignCenter);
    errorCol->addWidget(moreErrorText_);
    moreRetry_ = link(QStringLiteral("إعادة المحاولة"), QStringLiteral("pagedMoreRetry"));
    connect(moreRetry_, &QPushButton::clicked, this, [this] {
        moreFailed_ = false;
        if (!loadingMore_ && page_ < lastPage_) startNext();
    });
    errorCol->addWidget(moreRetry_, 0, Qt::AlignHCenter);
    foot->addWidget(moreError_);
    footer_->hide();
    pulse_->hide();
    moreError_->hide();

    rows_->addWidget(footer_);
    rows_->addStretch(1);
    scroll_->setWidget(holder_);
    // The rows stand on the page's own background: the scroll area would paint its widget and
    // its viewport in the window colour, a grey box down to the pane's bottom under short lists.
    holder_->setAutoFillBackground(false);
    scroll_->viewport()->setAutoFillBackground(false);
    scroller_ = scroll_;

    view_ = new LoadView(scroll_, skeleton);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(view_);

    watch(scroll_);
}

void PagedListBase::watch(QAbstractScrollArea* scroller) {
    scroller_ = scroller;
    connect(scroller->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { maybeNext(true); });
    connect(scroller->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { scheduleCheck(); });
    scroller->viewport()->installEventFilter(this);
}

void PagedListBase::useOuterScroll() {
    if (outer_ || painted_) return;
    outer_ = true;
    scroll_->takeWidget();
    view_->removeWidget(scroll_);
    scroll_->deleteLater();
    scroll_ = nullptr;
    scroller_ = nullptr;
    view_->insertWidget(1, holder_);
    view_->setContent(holder_);
    // The page's scroll is known once the list is placed in it.
    installEventFilter(this);
}

void PagedListBase::usePaintedView(QAbstractItemView* view) {
    if (painted_) return;
    painted_ = true;
    // The widget-row scroll gives way to the view; the footer moves under it.
    rows_->removeWidget(footer_);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("pagedContent"));
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(view, 1);
    col->addWidget(footer_);
    view_->removeWidget(scroll_);
    scroll_->deleteLater();
    scroll_ = nullptr;
    rows_ = nullptr;
    view_->insertWidget(1, content);
    // LoadView shows its content widget by pointer: give it the new one.
    view_->setContent(content);
    watch(view);
}

PagedListBase::~PagedListBase() {
    // The empty state not on screen has no parent: it is ours.
    for (QWidget* empty : {emptyPlain_, emptyFiltered_})
        if (empty && !empty->parent()) delete empty;
}

void PagedListBase::setEmpty(QWidget* empty) { placeEmpty(emptyPlain_, empty); }

void PagedListBase::setFilteredEmpty(QWidget* empty) { placeEmpty(emptyFiltered_, empty); }

void PagedListBase::placeEmpty(QWidget*& slot, QWidget* empty) {
    if (!empties_) {
        empties_ = new QWidget;
        auto* col = new QVBoxLayout(empties_);
        col->setContentsMargins(0, 0, 0, 0);
        view_->setEmpty(empties_);
    }
    if (slot && slot != empty) {
        if (slot->parent() == empties_) empties_->layout()->removeWidget(slot);
        delete slot;
    }
    slot = empty;
    empty->hide();
    empty->setParent(nullptr);
    pickEmpty();
}

void PagedListBase::setFilteredWhen(std::function<bool()> filtered) { filtered_ = std::move(filtered); }

void PagedListBase::setAdaptiveColumns(bool adaptive) { adaptive_ = adaptive; }

void PagedListBase::setMoreOnRequest(const QString& text, const QString& busyText, const QString& objectName) {
    moreText_ = text;
    moreBusyText_ = busyText;
    if (!more_) {
        more_ = link(text, objectName);
        connect(more_, &QPushButton::clicked, this, [this] {
            if (!loadingMore_ && page_ < lastPage_ && !awaitingFirst_) startNext();
        });
        footer_->layout()->addWidget(more_);
        footer_->layout()->setAlignment(more_, Qt::AlignHCenter);
    }
    more_->setObjectName(objectName);
    // The button is the way to ask again: no second retry beside it.
    moreRetry_->hide();
    placeMore();
}

void PagedListBase::pickEmpty() {
    if (!empties_) return;
    const bool filtered = filtered_ && filtered_();
    QWidget* shown = filtered && emptyFiltered_ ? emptyFiltered_ : emptyPlain_ ? emptyPlain_ : emptyFiltered_;
    // Only the empty state that applies is in the page: the other is taken out, so a
    // search of the page by name finds what is shown.
    for (QWidget* empty : {emptyPlain_, emptyFiltered_}) {
        if (!empty || empty == shown || empty->parent() != empties_) continue;
        empties_->layout()->removeWidget(empty);
        empty->hide();
        empty->setParent(nullptr);
    }
    if (shown && shown->parent() != empties_) {
        empties_->layout()->addWidget(shown);
        shown->show();
    }
}

void PagedListBase::beginFirst(bool fresh) {
    // A next page of the old question never lands: its ticket is older than this load's.
    loadingMore_ = false;
    moreFailed_ = false;
    // Next pages follow the fresh first page, never a cached one.
    awaitingFirst_ = true;
    showFooter(false, QString());
    pickEmpty();
    if (fresh) view_->forget();
}

void PagedListBase::landFirst(int lastPage, bool fresh) {
    page_ = 1;
    lastPage_ = lastPage;
    moreFailed_ = false;
    if (fresh) awaitingFirst_ = false;
    pickEmpty();
    placeMore();
    scheduleCheck();
    Q_EMIT rowsChanged();
}

void PagedListBase::beginNext() {
    loadingMore_ = true;
    moreFailed_ = false;
    showFooter(true, QString());
}

void PagedListBase::landNext(int page, int lastPage) {
    loadingMore_ = false;
    page_ = page;
    lastPage_ = lastPage;
    showFooter(false, QString());
    scheduleCheck();
    Q_EMIT rowsChanged();
}

void PagedListBase::failNext(const QString& message) {
    loadingMore_ = false;
    moreFailed_ = true;
    showFooter(false, message);
}

void PagedListBase::settleLocal() {
    pickEmpty();
    placeMore();
    // Only a shown list changes state: a list still loading or failed keeps its look.
    const LoadView::State state = view_->state();
    if (state == LoadView::State::Content || state == LoadView::State::Empty) view_->showLocal(shownCount() > 0);
    Q_EMIT rowsChanged();
}

void PagedListBase::showFooter(bool busy, const QString& failure) {
    pulse_->setVisible(busy && !more_);
    moreError_->setVisible(!failure.isEmpty());
    moreErrorText_->setText(failure);
    footer_->setVisible(busy || !failure.isEmpty());
    placeMore();
}

void PagedListBase::placeMore() {
    if (!more_) return;
    const bool narrowed = filtered_ && filtered_();
    const bool shown = loadingMore_ || (!awaitingFirst_ && page_ < lastPage_ && !narrowed);
    more_->setText(loadingMore_ ? moreBusyText_ : moreText_);
    // Where the keyboard waits: what holds the rows and their footer.
    QWidget* park = footer_->parentWidget();
    if (loadingMore_ && park && more_->hasFocus()) {
        // Disabled, the pressed button would hand the keyboard on to the next control (the
        // search field at the top), and the scroll would follow it there: the next press,
        // meant for the button, would open the row that came under the pointer. What holds
        // the rows keeps the keyboard while the page loads; nothing scrolls.
        more_->setProperty(kMoreHeldFocus, true);
        park->setFocus(Qt::OtherFocusReason);
    }
    more_->setEnabled(!loadingMore_);
    more_->setVisible(shown);
    if (shown) footer_->show();
    else footer_->setVisible(pulse_->isVisibleTo(footer_) || moreError_->isVisibleTo(footer_));
    if (!loadingMore_ && more_->property(kMoreHeldFocus).toBool()) {
        more_->setProperty(kMoreHeldFocus, QVariant());
        // Back to the button when the keyboard still rests where it was parked.
        if (park && park->hasFocus() && more_->isVisible() && more_->isEnabled()) more_->setFocus(Qt::OtherFocusReason);
    }
}

void PagedListBase::clearRows() {
    if (!rows_) return;
    // A focused row that goes would hand the focus to the next one, and the scroll would
    // jump to it: the rows' holder takes it instead.
    if (QWidget* focused = QApplication::focusWidget(); focused && holder_->isAncestorOf(focused)) holder_->setFocus();
    const int keep = scroll_ ? scroll_->verticalScrollBar()->value() : 0;
    // The rows lead the layout; what follows them (the footer's place) stays.
    kit::clearLayout(rows_, {rows_->count() - rowWidgets_, false});
    rowWidgets_ = 0;
    if (adaptive_) columns_ = adaptive_rows::adaptiveColumns(scroll_ ? scroll_->viewport()->width() : holder_->width());
    if (!scroll_) return;
    // Restored once the new rows are laid out.
    QPointer<QScrollArea> scroll(scroll_);
    QTimer::singleShot(0, this, [scroll, keep] {
        if (scroll) scroll->verticalScrollBar()->setValue(keep);
    });
}

void PagedListBase::addRow(QWidget* row) {
    if (!rows_ || !row) return;
    // A long list scrolls; its rows never squeeze to fit the pane.
    row->setSizePolicy(row->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    rows_->insertWidget(rowWidgets_++, row);
    // Shown now, not on a later turn of the event loop: a rebuild from inside an input
    // event would otherwise leave its rows hidden.
    if (holder_->isVisible()) row->show();
}

void PagedListBase::scheduleCheck() {
    if (checkQueued_) return;
    checkQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        checkQueued_ = false;
        maybeNext(false);
    });
}

void PagedListBase::maybeNext(bool byScroll, bool told) {
    if (more_) return;  // asked by its button only
    // After a failure only the user asks again: the retry, or scrolling near the end.
    if (awaitingFirst_ || loadingMore_ || (moreFailed_ && !byScroll) || page_ >= lastPage_) return;
    if (view_->state() != LoadView::State::Content || !isVisible() || !scroller_) return;
    // Near the end, or the rows do not fill the pane (nothing to scroll): the next page.
    // A scroll is judged by its bar, where the user took it; the rest by what the rows
    // measure (the bar follows the layout a few turns of the event loop later).
    if (!told) {
        QScrollBar* bar = scroller_->verticalScrollBar();
        if (byScroll ? bar->value() < bar->maximum() - edge_ : distanceToEnd() > edge_) return;
    }
    startNext();
}

int PagedListBase::distanceToEnd() const {
    // What the rows measure now, not the scroll bar: a stale "nothing to scroll" would ask
    // one page too many.
    QScrollBar* bar = scroller_->verticalScrollBar();
    const int seen = bar->value() + scroller_->viewport()->height();
    if (auto* view = qobject_cast<QAbstractItemView*>(scroller_)) {
        view->doItemsLayout();
        return bar->maximum() - bar->value();
    }
    QWidget* inner = scroll_ ? holder_ : nullptr;
    if (!inner)
        if (auto* area = qobject_cast<QScrollArea*>(scroller_)) inner = area->widget();
    if (!inner) return bar->maximum() - bar->value();
    const int width = scroller_->viewport()->width();
    const int height = inner->hasHeightForWidth() ? inner->heightForWidth(width) : inner->sizeHint().height();
    return height - seen;
}

bool PagedListBase::eventFilter(QObject* watched, QEvent* event) {
    if (outer_ && !scroller_ && watched == this && (event->type() == QEvent::Show || event->type() == QEvent::ParentChange)) {
        for (QWidget* up = parentWidget(); up; up = up->parentWidget()) {
            if (auto* area = qobject_cast<QAbstractScrollArea*>(up)) {
                watch(area);
                scheduleCheck();
                break;
            }
        }
    }
    const bool viewport = scroller_ && watched == scroller_->viewport();
    if (viewport && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
        if (adaptive_ && scroll_ && count() > 0 &&
            adaptive_rows::adaptiveColumns(scroll_->viewport()->width()) != columns_)
            rebuildRows();
        scheduleCheck();
    }
    return QWidget::eventFilter(watched, event);
}

QWidget* cardOf(const QList<QWidget*>& rows) { return card(rows); }

QWidget* cellsRow(int columns, int itemCount, int rowIndex, const std::function<QWidget*(int)>& cell) {
    return adaptive_rows::adaptiveRow(columns, itemCount, cell, rowIndex);
}

}  // namespace kit
