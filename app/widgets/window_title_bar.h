#pragma once

#include <QWidget>

class QLabel;
class CaptionButton;

// The window's own title bar: logo, product and store name, a drag area that moves
// the window and maximises it on a double click, and the three caption buttons.
class WindowTitleBar : public QWidget {
    Q_OBJECT
public:
    explicit WindowTitleBar(QWidget* parent = nullptr);

    bool isMaximizedState() const { return maximized_; }
    bool isFocusedState() const { return focused_; }
    QColor foreground() const;
    // Re-reads the store name from the session.
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void toggleMaximize();
    // The window manager's state changes, and the window's state at the start.
    void followWindowManager();
    void applyState();

    bool maximized_ = false;
    bool focused_ = true;
    QColor styledFor_;  // the colour the labels' style sheets were last set for
    QString shownName_;  // the store's name and the room it was fitted to, last time
    int shownRoom_ = -1;
    bool dragArmed_ = false;
    QPoint pressPos_;
    QLabel* logo_;
    QLabel* product_;
    QLabel* separator_;
    QLabel* store_;
    CaptionButton* minimize_;
    CaptionButton* maximize_;
    CaptionButton* close_;
};

// One caption button, drawn by the app (46 x 32).
class CaptionButton : public QWidget {
    Q_OBJECT
public:
    enum class Glyph { Minimize, Maximize, Restore, Close };

    CaptionButton(Glyph glyph, bool isClose, QWidget* parent = nullptr);
    void setGlyph(Glyph glyph);
    Glyph glyph() const { return glyph_; }
    void setForeground(const QColor& color);
    bool hovered() const { return hovered_; }
    bool pressed() const { return pressed_; }
    QColor background() const;
    QColor glyphColor() const;

    // Draws a glyph in a box of side s (exposed for tests).
    static void paintGlyph(QPainter& p, Glyph glyph, const QColor& color, double s);

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    Glyph glyph_;
    bool isClose_;
    bool hovered_ = false;
    bool pressed_ = false;
    QColor foreground_;
};
