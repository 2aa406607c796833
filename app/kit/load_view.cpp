#include "kit/load_view.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <algorithm>

#include "kit/controls.h"
#include "ui/snack.h"
#include "widgets/empty_state.h"
#include "widgets/error_retry.h"

namespace kit {

LoadView::LoadView(QWidget* content, QWidget* skeleton, QWidget* parent)
    : QStackedWidget(parent), content_(content), skeleton_(skeleton) {
    setObjectName(QStringLiteral("loadView"));
    if (!skeleton_) skeleton_ = new QWidget;
    skeleton_->setObjectName(skeleton_->objectName().isEmpty() ? QStringLiteral("loadSkeleton") : skeleton_->objectName());
    // Only the state shown stands in the stack (see enter()); the others wait as hidden children.
    addWidget(skeleton_);
    keepAside(content_);
    setCurrentWidget(skeleton_);
    layout()->setSizeConstraint(QLayout::SetNoConstraint);
}

void LoadView::keepAside(QWidget* state) {
    if (!state) return;
    if (indexOf(state) >= 0) removeWidget(state);
    if (state->parentWidget() != this) state->setParent(this);
    state->hide();
}

QSize LoadView::sizeHint() const {
    const QWidget* shown = currentWidget();
    if (!shown) return QStackedWidget::sizeHint();
    QSize hint = shown->sizeHint().expandedTo(shown->minimumSize());
    hint.setHeight(stateHeight(hint.height(), -1));
    return hint;
}

QSize LoadView::minimumSizeHint() const {
    const QWidget* shown = currentWidget();
    return shown ? shown->minimumSizeHint().expandedTo(shown->minimumSize()) : QStackedWidget::minimumSizeHint();
}

bool LoadView::hasHeightForWidth() const {
    const QWidget* shown = currentWidget();
    return shown && shown->hasHeightForWidth();
}

int LoadView::heightForWidth(int width) const {
    const QWidget* shown = currentWidget();
    if (!shown || !shown->hasHeightForWidth()) return -1;
    return stateHeight(shown->heightForWidth(width), width);
}

int LoadView::stateHeight(int natural, int width) const {
    if ((state_ != State::Error || errorLook_ != ErrorLook::Full) && state_ != State::Empty) return natural;
    // As tall as the content would stand, within the room the pane shows: a small card
    // keeps its size, a page-sized form behind a failure no longer pushes it down the page.
    const int content = width >= 0 && content_->hasHeightForWidth() ? content_->heightForWidth(width)
                                                                     : content_->sizeHint().height();
    return std::max(natural, std::min(content, roomInPane()));
}

QScrollArea* LoadView::paneScroll() const {
    for (QWidget* p = parentWidget(); p; p = p->parentWidget()) {
        if (auto* scroll = qobject_cast<QScrollArea*>(p))
            return scroll->widget() && scroll->widget()->isAncestorOf(this) ? scroll : nullptr;
    }
    return nullptr;
}

int LoadView::roomInPane() const {
    QScrollArea* scroll = paneScroll();
    if (!scroll) return 0;
    QWidget* inner = scroll->widget();
    const int top = mapTo(inner, QPoint(0, 0)).y();
    const int bottom = inner->layout() ? inner->layout()->contentsMargins().bottom() : 0;
    return std::max(0, scroll->viewport()->height() - top - bottom);
}

bool LoadView::eventFilter(QObject* watched, QEvent* event) {
    // The pane grew or shrank: a failed or empty view takes its new room.
    if (watched == watchedPane_ && event->type() == QEvent::Resize) updateGeometry();
    return QStackedWidget::eventFilter(watched, event);
}

void LoadView::setEmpty(QWidget* empty) {
    if (empty_) {
        removeWidget(empty_);
        empty_->deleteLater();
    }
    empty_ = empty;
    empty_->setObjectName(QStringLiteral("loadEmpty"));
    if (state_ == State::Empty) {
        addWidget(empty_);
        setCurrentWidget(empty_);
    } else {
        keepAside(empty_);
    }
}

void LoadView::setEmptyMessage(const QString& message) { setEmpty(new EmptyState(message)); }

void LoadView::setErrorLook(ErrorLook look) {
    errorLook_ = look;
    if (error_) {
        removeWidget(error_);
        error_->deleteLater();
        error_ = nullptr;
    }
}

void LoadView::buildError() {
    if (error_) return;
    if (errorLook_ == ErrorLook::Full) {
        auto* full = new ErrorRetry(QString(), [this] { reload(); });
        // In a scrolling page the view is as tall as the pane: the message stands in its
        // upper part, where the eye is, rather than in its middle.
        full->setRaised(paneScroll() != nullptr);
        if (!errorHint_.isEmpty()) full->setHint(errorHint_);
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
    if (!retryText_.isEmpty() && retry_) retry_->setText(retryText_);
    error_->setObjectName(errorName_);
    keepAside(error_);
}

void LoadView::reload() {
    if (reload_) {
        auto run = reload_;
        run();
    }
}

QString LoadView::errorText() const { return errorLabel_ ? errorLabel_->text() : QString(); }

int LoadView::begin() {
    ++seq_;
    // A reload keeps what is on screen until its answer comes; only a first load (or one
    // after a failure) shows the skeleton.
    if (!shownOnce_ || state_ == State::Error) enter(State::Loading);
    return seq_;
}

void LoadView::fail(const QString& message) {
    if (shownOnce_ && state_ != State::Error) {
        // What was shown stays; the failure of the reload is still told.
        common::showAppSnack(this, message, true);
        return;
    }
    buildError();
    errorLabel_->setText(fixedError_.isEmpty() ? message : fixedError_);
    enter(State::Error);
}

void LoadView::finish(bool hasContent) {
    shownOnce_ = true;
    enter(hasContent || !empty_ ? State::Content : State::Empty);
}

void LoadView::setContent(QWidget* content) {
    content_ = content;
    if (state_ == State::Content) {
        if (indexOf(content_) < 0) addWidget(content_);
        setCurrentWidget(content_);
    } else {
        keepAside(content_);
    }
}

void LoadView::showLocal(bool hasContent) { finish(hasContent); }

void LoadView::enter(State state) {
    state_ = state;
    QWidget* shown = skeleton_;
    switch (state) {
        case State::Loading: shown = skeleton_; break;
        case State::Content: shown = content_; break;
        case State::Empty: shown = empty_; break;
        case State::Error: shown = error_; break;
    }
    // The stack sizes itself by every page it holds, hidden ones too (a tall form behind a
    // failed load would push the retry down the page): it holds only the state shown.
    if (indexOf(shown) < 0) addWidget(shown);
    setCurrentWidget(shown);
    for (QWidget* other : {skeleton_, content_, empty_, error_})
        if (other && other != shown) keepAside(other);
    if (state == State::Error || state == State::Empty) {
        QScrollArea* scroll = paneScroll();
        QWidget* pane = scroll ? scroll->viewport() : nullptr;
        if (pane != watchedPane_) {
            if (watchedPane_) watchedPane_->removeEventFilter(this);
            watchedPane_ = pane;
            if (pane) pane->installEventFilter(this);
        }
    }
    updateGeometry();
    Q_EMIT stateChanged(state);
}

}  // namespace kit
