#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QStackedWidget>
#include <functional>
#include <utility>

#include "core/async.h"
#include "core/attempt.h"
#include "core/http_transport_caller.h"

class QLabel;
class QPushButton;

namespace kit {

// One place that loads: a skeleton while the first load runs, the content when it came, an
// empty state when it came with nothing, the failure with a retry when it failed. Loads are
// numbered: the answer of an older load, or of a view that is gone, is dropped.
//
//     view->load([] { return OrdersService::list(); },
//                [this](const OrdersPage& p) { fill(p); return !p.items.empty(); });
class LoadView : public QStackedWidget {
    Q_OBJECT
public:
    enum class State { Loading, Content, Empty, Error };
    enum class ErrorLook {
        Full,     // the offline mascot, the message and a filled retry button
        Compact,  // one line and a retry link, for a card inside a page
    };

    // `content` shows the data; `skeleton` (a ListSkeleton, a pulse) stands in while the
    // first load runs.
    LoadView(QWidget* content, QWidget* skeleton, QWidget* parent = nullptr);

    // What shows when a load came back with nothing.
    void setEmpty(QWidget* empty);
    void setEmptyMessage(const QString& message);
    void setErrorLook(ErrorLook look);
    // The error state's object name (tests and screenshots find it by the screen's name).
    void setErrorName(const QString& name) { errorName_ = name; }
    // A fixed text for the error state instead of the failure's own message.
    void setErrorText(const QString& text) { fixedError_ = text; }
    // The retry control's own words, where a screen names them ("جرّب مرّة تانية").
    void setRetryText(const QString& text) { retryText_ = text; }
    // A line under the error's message saying what to do (full look only).
    void setErrorHint(const QString& hint) { errorHint_ = hint; }

    // Starts a load: `fetch()` gives the task, `apply(value)` puts the answer on screen and
    // says whether there was anything to show. A newer load replaces this one.
    template <typename Fetch, typename Apply>
    void load(Fetch fetch, Apply apply) {
        async::spawn(run(std::move(fetch), std::move(apply)));
    }
    // The same, awaited (a refresh that waits for its answer).
    template <typename Fetch, typename Apply>
    QCoro::Task<> run(Fetch fetch, Apply apply) {
        reload_ = [this, fetch, apply] { load(fetch, apply); };
        const int ticket = begin();
        QPointer<LoadView> self(this);
        // Operands of co_await stay plain names: GCC may destroy temporaries there twice.
        // The reads it starts are this view's: they are abandoned when it goes.
        auto call = http::startedBy(this, fetch);
        auto fetching = async::attempt(std::move(call));
        auto answer = co_await std::move(fetching);
        if (!self || ticket != self->seq_) co_return;
        if (!answer) {
            self->fail(answer.error());
            co_return;
        }
        self->finish(apply(*answer));
    }
    // Runs the last load again (the retry button, F5).
    void reload();
    // Shows what a list holds without a load: a cached answer shown at once, or a local
    // edit (an optimistic delete) that emptied the list or filled it again. The empty
    // state shows when there is nothing and an empty state was set.
    void showLocal(bool hasContent);
    // The next load starts as a first one (the skeleton until its answer): what is on
    // screen answered another question (a new filter).
    void forget() { shownOnce_ = false; }

    State state() const { return state_; }
    int loadsStarted() const { return seq_; }
    QString errorText() const;
    QPushButton* retryButton() const { return retry_; }
    QWidget* content() const { return content_; }
    // Another widget shows the data (a list that swapped its scroll for a painted view).
    void setContent(QWidget* content);

    // Sized by what it shows, not by the largest of its states: a failed or empty view in a
    // scrolling page takes the pane's visible height below its top, with the message and the
    // retry in its upper part, however tall the hidden content would be.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

Q_SIGNALS:
    void stateChanged(kit::LoadView::State state);

private:
    int begin();
    void fail(const QString& message);
    void finish(bool hasContent);
    void enter(State state);
    void buildError();
    // Takes a state that is not shown out of the stack; it stays a hidden child.
    void keepAside(QWidget* state);
    // The scroll that holds the view and the room its pane shows below the view's top; none
    // and 0 outside a scroll.
    class QScrollArea* paneScroll() const;
    int roomInPane() const;
    // The height of the state shown: its own, or for a failure or an empty answer the room
    // the content would have taken in the pane.
    int stateHeight(int natural, int width) const;

    QWidget* content_;
    QWidget* skeleton_;
    QWidget* empty_ = nullptr;
    QWidget* error_ = nullptr;
    QLabel* errorLabel_ = nullptr;
    QPushButton* retry_ = nullptr;
    ErrorLook errorLook_ = ErrorLook::Full;
    QString fixedError_;
    QString errorHint_;
    QString errorName_ = QStringLiteral("loadError");
    QString retryText_;
    State state_ = State::Loading;
    bool shownOnce_ = false;
    int seq_ = 0;
    std::function<void()> reload_;
    QPointer<QWidget> watchedPane_;
};

}  // namespace kit
