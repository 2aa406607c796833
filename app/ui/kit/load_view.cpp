/*
 * A stacked view that switches between a skeleton, the content, an empty page and an error page as
 * a load progresses. The caller calls begin() before a load, then finish() or fail() with the
 * outcome. enter() records the state, shows the matching page and emits stateChanged. The error
 * page is built only at the first failure shown, in one of two looks, and its retry control calls
 * the reload callback. After the first finish(), a reload keeps the current page in place and
 * reports a failure only in a snack.
 */
#include "ui/kit/load_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/kit/controls.h"
#include "ui/snack.h"
#include "widgets/empty_state.h"
#include "widgets/error_retry.h"

namespace kit {

LoadView::LoadView(QWidget* content, QWidget* skeleton, QWidget* parent)
    : QStackedWidget(parent), content_(content), skeleton_(skeleton) {
    setObjectName(QStringLiteral("loadView"));
    // Without a skeleton, a blank widget is used, so enter(Loading) always has a page to show.
    if (!skeleton_) skeleton_ = new QWidget;
    // A name the caller already gave the skeleton is kept; only an unnamed skeleton gets the
    // default name.
    skeleton_->setObjectName(skeleton_->objectName().isEmpty() ? QStringLiteral("loadSkeleton") : skeleton_->objectName());
    addWidget(skeleton_);
    addWidget(content_);
    setCurrentWidget(skeleton_);
}

void LoadView::setEmpty(QWidget* empty) {
    // The old empty page is taken out of the stack and deleted on a later turn of the event loop.
    if (empty_) {
        removeWidget(empty_);
        empty_->deleteLater();
    }
    empty_ = empty;
    empty_->setObjectName(QStringLiteral("loadEmpty"));
    addWidget(empty_);
    // The new page is shown at once only when the view is already in the empty state.
    if (state_ == State::Empty) setCurrentWidget(empty_);
}

void LoadView::setEmptyMessage(const QString& message) { setEmpty(new EmptyState(message)); }

// Dropping the built page makes the next failure rebuild it in the new look.
void LoadView::setErrorLook(ErrorLook look) {
    errorLook_ = look;
    if (error_) {
        removeWidget(error_);
        error_->deleteLater();
        error_ = nullptr;
    }
}

void LoadView::buildError() {
    // The page is built only once; setErrorLook() clears it to force a rebuild.
    if (error_) return;
    if (errorLook_ == ErrorLook::Full) {
        auto* full = new ErrorRetry(QString(), [this] { reload(); });
        if (!errorHint_.isEmpty()) full->setHint(errorHint_);
        // In the full look, the message label is found by its name inside ErrorRetry.
        errorLabel_ = full->findChild<QLabel*>(QStringLiteral("errorMessage"));
        retry_ = full->retryButton();
        error_ = full;
    } else {
        error_ = new QWidget;
        auto* col = new QVBoxLayout(error_);
        col->setContentsMargins(AppTheme::space::md, AppTheme::space::md, AppTheme::space::md, AppTheme::space::md);
        col->setSpacing(AppTheme::space::xs);
        Label* line = paragraph(QString(), TextRole::Label, Tone::Muted);
        line->setObjectName(QStringLiteral("errorMessage"));
        line->setLogicalAlignment(Qt::AlignCenter);
        errorLabel_ = line;
        col->addWidget(line);
        retry_ = link(QStringLiteral("إعادة المحاولة"), QStringLiteral("retryButton"));
        connect(retry_, &QPushButton::clicked, this, [this] { reload(); });
        col->addWidget(retry_, 0, Qt::AlignHCenter);
        col->addStretch(1);  // in a tall view the room goes below, not between the line and its link
    }
    // A custom retry text replaces the default text of either look.
    if (!retryText_.isEmpty() && retry_) retry_->setText(retryText_);
    error_->setObjectName(errorName_);
    addWidget(error_);
}

void LoadView::reload() {
    if (reload_) {
        // The callback is copied before it runs, so it may replace reload_ while it is running.
        auto run = reload_;
        run();
    }
}

QString LoadView::errorText() const { return errorLabel_ ? errorLabel_->text() : QString(); }

int LoadView::begin() {
    // Returns a number that grows with each call, one for each load.
    ++seq_;
    // A reload keeps what is on screen until its answer comes; only a first load (or one
    // after a failure) shows the skeleton.
    if (!shownOnce_ || state_ == State::Error) enter(State::Loading);
    return seq_;
}

void LoadView::fail(const QString& message) {
    // For example, if content is shown and a reload fails, the content stays and a red snack
    // carries the message; a failing first load shows the error page instead.
    if (shownOnce_ && state_ != State::Error) {
        // What was shown stays; the failure of the reload is still told.
        common::showAppSnack(this, message, true);
        return;
    }
    buildError();
    // A fixed error text, when one is set, replaces whatever message the load gave.
    errorLabel_->setText(fixedError_.isEmpty() ? message : fixedError_);
    enter(State::Error);
}

void LoadView::finish(bool hasContent) {
    shownOnce_ = true;
    // With no empty page set, an empty result still shows the content page.
    enter(hasContent || !empty_ ? State::Content : State::Empty);
}

void LoadView::setContent(QWidget* content) {
    // The widget is added only if it is not already in the stack; the previous content widget
    // stays in the stack.
    if (indexOf(content) < 0) addWidget(content);
    content_ = content;
    if (state_ == State::Content) setCurrentWidget(content_);
}

// Shows data already at hand without a load, and it also counts as a first showing.
void LoadView::showLocal(bool hasContent) { finish(hasContent); }

void LoadView::enter(State state) {
    // Every state change passes through here, so stateChanged fires each time, even if the state
    // stays the same.
    state_ = state;
    switch (state) {
        case State::Loading: setCurrentWidget(skeleton_); break;
        case State::Content: setCurrentWidget(content_); break;
        case State::Empty: setCurrentWidget(empty_); break;
        case State::Error: setCurrentWidget(error_); break;
    }
    Q_EMIT stateChanged(state);
}

}  // namespace kit
