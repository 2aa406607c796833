#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>
#include <array>

#include "ui/navigator.h"

class QAbstractButton;
class QScrollArea;

// A sheet or a dialog on a navigator: a scrim over the navigator's area and a centred,
// rounded panel that holds the content. A tap on the scrim or Esc closes it with none
// when it is dismissible; its content closes it with a value through close() (or by
// popping the navigator).
class OverlayRoute : public QWidget, public PopGuard {
    Q_OBJECT
public:
    enum class Kind {
        Sheet,   // 620 wide at most, radius 20, no border, up to 86 % of the window tall
        Dialog,  // as wide as its content (280 at least), radius 8, hairline border
    };

    OverlayRoute(Kind kind, QWidget* content, bool dismissible, QColor background);

    Kind kind() const { return kind_; }
    QWidget* content() const { return content_; }
    QWidget* panel() const { return panel_; }
    bool isDismissible() const { return dismissible_; }
    void setDismissible(bool dismissible) { dismissible_ = dismissible; }
    QRect panelRect() const;
    // The widget that opened it: the keyboard goes back to its page when it closes.
    void setOpener(QWidget* opener) { opener_ = opener; }
    QWidget* opener() const { return opener_; }

    // Closes this route with a value, wherever it is in its navigator's stack.
    void close(Navigator::Result value = std::nullopt);
    // The route that holds `widget`, or none.
    static OverlayRoute* of(const QWidget* widget);

    // A back request goes through only when the route is dismissible.
    QCoro::Task<bool> mayPop() override;

    // A widget of the content with this property set stays under the content's scroll
    // (a sheet's save bar); a button with the other is what Enter presses.
    static constexpr const char* kFooterProperty = "overlayFooter";
    static constexpr const char* kDefaultActionProperty = "overlayDefaultAction";

    // The panel's size for an area of `area` in a window of `window` (exposed for tests).
    static QSize sheetSize(QSize area, QSize window, int contentHeight);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void relayout();
    int contentHeightFor(int width) const;
    QAbstractButton* defaultAction() const;
    void reveal(QWidget* field);

    Kind kind_;
    QWidget* content_;
    QWidget* panel_;
    // Empty widgets over the panel's four rounded corners (see the constructor).
    std::array<QWidget*, 4> cornerGuards_{};
    QScrollArea* scroll_ = nullptr;
    QWidget* footer_ = nullptr;
    int anchoredTop_ = -1;  // the panel's top once shown; -1 until then and while the window resizes
    bool dismissible_;
    QColor background_;
    QPointer<QWidget> opener_;
    bool pressOnScrim_ = false;
    bool closing_ = false;
};
