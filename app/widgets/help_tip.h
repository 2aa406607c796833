#pragma once

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QWidget>

class QTimer;

// A small circled question mark that shows an explanation in a dark bubble: at once when
// tapped (for 6 seconds), or after the pointer rests on it for 250 ms.
class HelpTip : public QWidget {
    Q_OBJECT
public:
    explicit HelpTip(const QString& explanation, int size = 16, QWidget* parent = nullptr);

    QString explanation() const { return explanation_; }
    bool isBubbleShown() const;
    QWidget* bubble() const { return bubble_; }
    void showBubble(int forMs = 6000);
    void hideBubble();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString explanation_;
    int size_;
    QPointer<QWidget> bubble_;
    QTimer* hoverTimer_;
    QTimer* hideTimer_;
};

// A field or section label that carries a HelpTip at its end when it has an explanation.
class TipLabel : public QWidget {
    Q_OBJECT
public:
    TipLabel(const QString& label, const QString& explanation = {}, const QFont& font = QFont(),
             const QColor& color = QColor(), QWidget* parent = nullptr);

    HelpTip* tip() const { return tip_; }
    QString shownText() const;

private:
    class ElidedLabel* label_;
    HelpTip* tip_ = nullptr;
};
