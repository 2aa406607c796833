#pragma once

#include <QColor>
#include <QCoroTask>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <optional>
#include <vector>

#include "core/completer.h"

class QVariantAnimation;

// A page that may refuse to be popped (an unsaved-changes guard). The navigator asks the
// page itself, or the first widget inside it that is a PopGuard.
class PopGuard {
public:
    virtual ~PopGuard() = default;
    // True when the page may go.
    virtual QCoro::Task<bool> mayPop() = 0;
};

// A stack of routes in one area of the window. A route is a page, which fills the area
// and hides what lies below it, or an overlay (a sheet or a dialog) that covers the
// area while the route below stays visible under its scrim. push() completes with the
// value the route was popped with, or none when it was removed some other way.
class Navigator : public QWidget {
    Q_OBJECT
public:
    using Result = std::optional<QVariant>;

    // How a page comes in (and goes out, backwards).
    enum class Transition {
        FadeForwards,  // fades in while sliding a little along the reading direction
        PaneRise,      // fades in while rising from 2.5 % of its height below its place
        None,
    };

    explicit Navigator(QWidget* parent = nullptr);
    ~Navigator() override;

    QCoro::Task<Result> push(QWidget* page);
    // The current page is removed (its push completes with none) and `page` takes its place.
    QCoro::Task<Result> replace(QWidget* page);
    // Every route is removed and `page` becomes the only one.
    QCoro::Task<Result> pushAndRemoveAll(QWidget* page);
    // An overlay over the current route. It is laid out over the navigator's whole area
    // and paints its own scrim.
    QCoro::Task<Result> pushOverlay(QWidget* overlay);

    bool canPop() const { return entries_.size() > 1; }
    // Pops the top route unconditionally.
    void pop(Result value = std::nullopt);
    // Pops the top route unless it refuses; true when it went.
    QCoro::Task<bool> maybePop(Result value = std::nullopt);
    // Removes the route of `widget` wherever it is in the stack; false when it holds none.
    bool removeRoute(QWidget* widget, Result value = std::nullopt);
    // Pops until the first route is on top.
    void popUntilFirst();

    // The widget of the top route (a page or an overlay).
    QWidget* currentPage() const;
    int depth() const { return static_cast<int>(entries_.size()); }
    QList<QWidget*> pages() const;
    bool isOverlay(const QWidget* route) const;
    bool hasOverlay() const;

    // The nearest navigator that holds `widget`, or none.
    static Navigator* of(const QWidget* widget);
    // The route (page or overlay) that holds `widget`, or none.
    static QWidget* routeOf(const QWidget* widget);
    // True while the route's entrance runs (routeEntered follows when it ends).
    static bool isEntering(const QWidget* route);

    // Look of the pages: how they come in, the colour they are painted on, and the widest a
    // page may be (0: no limit; pages with the property "fullWidth" set are never limited).
    void setTransition(Transition transition) { transition_ = transition; }
    void setBackground(QColor color);
    void setPageMaxWidth(int width);
    // Children with the property "keepOnTop" set (snacks) stay above every route.

Q_SIGNALS:
    void currentPageChanged(QWidget* page);
    // A route came or went anywhere in the stack (the pages under the top changed too).
    void stackChanged();
    // A route's entrance animation has ended.
    void routeEntered(QWidget* route);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Entry {
        QPointer<QWidget> widget;
        async::Completer<Result> done;
        bool overlay = false;
        QPointer<QWidget> savedFocus;  // where focus was when a route covered this one
    };
    void addRoute(QWidget* widget, bool overlay);
    void removeEntry(size_t index, Result value, bool animate);
    void restack();
    void placeRoute(QWidget* widget, bool overlay);
    void animateIn(QWidget* widget, bool overlay);
    void animateOut(QWidget* widget, bool overlay);
    QCoro::Task<Result> waitTop();

    std::vector<Entry> entries_;
    std::vector<QPointer<QWidget>> leaving_;
    Transition transition_ = Transition::FadeForwards;
    QColor background_;
    int pageMaxWidth_ = 0;
    QPointer<QWidget> lastTop_;
};
