#pragma once

#include <QWidget>

// Keeps its content at the top centre of its area, at most `maxWidth` wide.
class DesktopNarrow : public QWidget {
    Q_OBJECT
public:
    explicit DesktopNarrow(QWidget* content, int maxWidth = 720, QWidget* parent = nullptr);

    QWidget* content() const { return content_; }
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* content_;
    int maxWidth_;
};

// A screen's primary action placed among its app bar's actions: no button takes no room;
// with one, 4 pixels before it and 8 after it in reading order.
class DesktopCommand : public QWidget {
    Q_OBJECT
public:
    explicit DesktopCommand(QWidget* button = nullptr, QWidget* parent = nullptr);
};
