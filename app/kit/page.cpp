#include "kit/page.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QApplication>
#include <QScrollBar>
#include <QCoreApplication>
#include <QPointer>
#include <QShortcut>
#include <QVBoxLayout>

#include "core/async.h"
#include "ui/app_icon.h"
#include "kit/controls.h"
#include "ui/navigator.h"
#include "ui/overlay_close.h"
#include "ui/snack.h"

namespace kit {

namespace {

// Keeps the app bar's row and the scroll over the page's column: on a window wider than
// the column both are inset on both sides by as much as the column is, so the title stands
// over the column's edge and the scroll bar runs along it rather than the window's edge.
// A wheel turned beside the column still scrolls it.
class ScrollOverColumn : public QObject {
public:
    ScrollOverColumn(QWidget* page, QBoxLayout* bar, QBoxLayout* body, QScrollArea* scroll, QWidget* column)
        : QObject(page), page_(page), bar_(bar), body_(body), scroll_(scroll), column_(column) {
        page_->installEventFilter(this);
        column_->installEventFilter(this);
        scroll_->verticalScrollBar()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::Hide:
                follow();
                break;
            case QEvent::Wheel:
                // A wheel the scroll left unused comes up here too: not sent back to it.
                if (watched == body_->parentWidget() && !forwarding_) {
                    forwarding_ = true;
                    QCoreApplication::sendEvent(scroll_->verticalScrollBar(), event);
                    forwarding_ = false;
                    return true;
                }
                break;
            default:
                break;
        }
        return false;
    }

private:
    void follow() {
        const QScrollBar* bar = scroll_->verticalScrollBar();
        const int barWidth = bar->isVisibleTo(scroll_) ? bar->width() : 0;
        const int width = page_->width();
        const int inset = qMax(0, (width - barWidth - qMin(width, column_->maximumWidth())) / 2);
        const QMargins wanted(AppTheme::space::sm + inset, 0, AppTheme::space::lg + inset, 0);
        if (bar_->contentsMargins() != wanted) bar_->setContentsMargins(wanted);
        const QMargins around(inset, 0, inset, 0);
        if (body_->contentsMargins() != around) body_->setContentsMargins(around);
    }

    QWidget* page_;
    QBoxLayout* bar_;
    QBoxLayout* body_;
    QScrollArea* scroll_;
    QWidget* column_;
    bool forwarding_ = false;
};

bool isBackKey(const QKeyEvent* key) {
    return (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) ||
           (key->key() == Qt::Key_Left && key->modifiers() == Qt::AltModifier);
}

// An open drop-down list, completer, calendar or menu takes Esc for itself: it closes, and
// the page under it stays. The page's shortcuts would otherwise see the key first (a popup
// counts as a child of the field that opened it) and leave the page with its edits.
class PopupsKeepBackKeys : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::ShortcutOverride && QApplication::activePopupWidget() &&
            isBackKey(static_cast<QKeyEvent*>(event))) {
            // Accepted: the key is delivered as a plain key press, to the popup.
            event->accept();
            return true;
        }
        return false;
    }
};

void keepBackKeysForPopups() {
    static QPointer<PopupsKeepBackKeys> filter;
    if (filter || !qApp) return;
    filter = new PopupsKeepBackKeys(qApp);
    qApp->installEventFilter(filter);
}

// The route of `w` in `nav`: the ancestor of `w` that the navigator holds as a route.
QWidget* routeOf(const Navigator* nav, const QWidget* w) {
    const QList<QWidget*> pages = nav->pages();
    for (QWidget* at = const_cast<QWidget*>(w); at; at = at->parentWidget()) {
        if (pages.contains(at)) return at;
    }
    return nullptr;
}

}  // namespace

Page::Page(const QString& title, Body body, QWidget* parent) : QWidget(parent) {
    // Where the keyboard goes back to after a sheet, a dialog or a snack's action: the page's
    // keys (Esc, Alt+Left) work only while it holds the keyboard.
    setProperty(overlay_close::kKeyboardHome, true);
    outer_ = new QVBoxLayout(this);
    outer_->setContentsMargins(0, 0, 0, 0);
    outer_->setSpacing(0);

    bar_ = new QWidget;
    bar_->setObjectName(QStringLiteral("appBar"));
    bar_->setFixedHeight(AppTheme::size::appBar);
    auto* row = new QHBoxLayout(bar_);
    row->setContentsMargins(AppTheme::space::sm, 0, AppTheme::space::lg, 0);
    row->setSpacing(AppTheme::space::xs);
    back_ = new QPushButton;
    back_->setObjectName(QStringLiteral("appBarBack"));
    back_->setProperty("kind", "text");
    back_->setToolTip(QStringLiteral("رجوع"));
    back_->setAccessibleName(QStringLiteral("رجوع"));
    back_->setCursor(Qt::PointingHandCursor);
    // Right-to-left: back points to the right.
    back_->setIcon(app_icon::icon(QStringLiteral("arrow_right"), AppTheme::ink, 22));
    back_->setIconSize(QSize(22, 22));
    back_->setFixedSize(AppTheme::size::iconButton, AppTheme::size::iconButton);
    back_->hide();
    connect(back_, &QPushButton::clicked, this, [this] { goBack(); });
    title_ = label(title, TextRole::Title);
    title_->setObjectName(QStringLiteral("appBarTitle"));
    row->addWidget(back_);
    row->addWidget(title_, 1);
    actions_ = new QHBoxLayout;
    actions_->setSpacing(AppTheme::space::xs);
    row->addLayout(actions_);
    outer_->addWidget(bar_);

    if (body == Body::Scroll) {
        scroll_ = new QScrollArea;
        scroll_->setObjectName(QStringLiteral("pageScroll"));
        scroll_->setWidgetResizable(true);
        scroll_->setFrameShape(QFrame::NoFrame);
        scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        holder_ = new QWidget;
        holder_->setObjectName(QStringLiteral("scrollHolder"));
        centreRow_ = new QHBoxLayout(holder_);
        centreRow_->setContentsMargins(0, 0, 0, 0);
        centreRow_->setSpacing(0);
        content_ = new QWidget;
        content_->setObjectName(QStringLiteral("pageContent"));
        content_->setMaximumWidth(AppTheme::size::pageWidth);
        column_ = new QVBoxLayout(content_);
        column_->setContentsMargins(AppTheme::space::gutter, AppTheme::space::gutter, AppTheme::space::gutter,
                                    AppTheme::space::gutter);
        column_->setSpacing(AppTheme::space::md);
        centreColumn_ = new QVBoxLayout;
        centreColumn_->setContentsMargins(0, 0, 0, 0);
        centreColumn_->addWidget(content_);
        // The column takes its full width before the sides take any.
        centreRow_->addStretch(0);
        centreRow_->addLayout(centreColumn_, 100);
        centreRow_->addStretch(0);
        scroll_->setWidget(holder_);
        scroll_->viewport()->setAutoFillBackground(false);
        holder_->setAutoFillBackground(false);
        auto* body = new QWidget;
        body->setObjectName(QStringLiteral("pageBody"));
        auto* around = new QHBoxLayout(body);
        around->setContentsMargins(0, 0, 0, 0);
        around->addWidget(scroll_);
        body->installEventFilter(new ScrollOverColumn(this, row, around, scroll_, content_));
        outer_->addWidget(body, 1);
    }

    keepBackKeysForPopups();
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    esc->setContext(Qt::WidgetWithChildrenShortcut);
    connect(esc, &QShortcut::activated, this, [this] { goBack(); });
    auto* altLeft = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Left), this);
    altLeft->setContext(Qt::WidgetWithChildrenShortcut);
    connect(altLeft, &QShortcut::activated, this, [this] { goBack(); });
}

void Page::setTitle(const QString& title) { title_->setText(title); }

void Page::setTitleWidget(QWidget* widget) {
    title_->hide();
    auto* row = static_cast<QHBoxLayout*>(bar_->layout());
    row->insertWidget(row->indexOf(title_) + 1, widget, 1);
}

QString Page::title() const { return title_->text(); }

void Page::setLargeTitle(bool large) {
    title_->setRole(large ? TextRole::Display : TextRole::Title);
    bar_->setFixedHeight(large ? AppTheme::size::appBar + 4 : AppTheme::size::appBar);
}

void Page::setPageKey(const QString& key, Aid aid) {
    pageKey_ = key;
    if (!aidFactory) return;
    for (QWidget* w : aidFactory(key, aid)) addAction(w);
}

void Page::addAction(QWidget* action) { actions_->addWidget(action); }

void Page::setAppBarVisible(bool visible) { bar_->setVisible(visible); }

void Page::setPageWidth(int width) {
    if (content_) content_->setMaximumWidth(width);
}

void Page::setCentredVertically(bool centred) {
    if (!centreColumn_) return;
    if (centred) {
        centreColumn_->insertStretch(0, 1);
        centreColumn_->addStretch(1);
    }
}

void Page::setBodyFill(const QColor& color) {
    if (!holder_) return;
    QPalette pal = holder_->palette();
    pal.setColor(QPalette::Window, color);
    holder_->setPalette(pal);
    holder_->setAutoFillBackground(true);
}

void Page::setBody(QWidget* body) {
    if (scroll_) {
        column_->addWidget(body);
        return;
    }
    if (body_) {
        outer_->removeWidget(body_);
        body_->deleteLater();
    }
    body_ = body;
    outer_->insertWidget(1, body, 1);
}

void Page::setStickyBar(QWidget* bar) {
    if (sticky_) {
        outer_->removeWidget(sticky_);
        sticky_->deleteLater();
    }
    sticky_ = bar;
    if (!bar) return;
    bar->setProperty(common::kSnackKeepsClear, true);
    outer_->addWidget(bar);
}

void Page::setOnBack(std::function<void()> onBack) {
    onBack_ = std::move(onBack);
    refreshBack();
}

bool Page::canGoBack() const {
    if (onBack_) return true;
    const Navigator* nav = Navigator::of(this);
    if (!nav || !nav->canPop()) return false;
    // Only a page above the first route of its navigator has somewhere to go back to.
    QWidget* route = routeOf(nav, this);
    return route && nav->pages().indexOf(route) > 0;
}

bool Page::goBack() {
    if (onBack_) {
        auto run = onBack_;
        run();
        return true;
    }
    if (!canGoBack()) return false;
    if (Navigator* nav = Navigator::of(this)) async::spawn(nav->maybePop());
    return true;
}

void Page::refreshBack() { back_->setVisible(canGoBack()); }

void Page::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refreshBack();
}

bool Page::event(QEvent* event) {
    // The navigator adopts the page after it was made: look again once it has a parent, and
    // whenever its stack changes (the pages under it removed after it came in).
    if (event->type() == QEvent::ParentChange) {
        Navigator* nav = Navigator::of(this);
        if (nav != watched_) {
            if (watched_) disconnect(watched_, &Navigator::stackChanged, this, nullptr);
            watched_ = nav;
            if (nav) connect(nav, &Navigator::stackChanged, this, [this] { refreshBack(); });
        }
        refreshBack();
    }
    return QWidget::event(event);
}

void Page::keyPressEvent(QKeyEvent* event) {
    // Keys the shortcuts did not see (a child passed them up unhandled).
    const bool back = event->key() == Qt::Key_Escape ||
                      (event->key() == Qt::Key_Left && event->modifiers() == Qt::AltModifier);
    if (back && goBack()) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Page::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::BackButton) {
        goBack();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

}  // namespace kit
