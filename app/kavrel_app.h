#pragma once

#include <QWidget>

class Navigator;
class WindowTitleBar;

// The root view: the custom title bar on top, the root navigator below it.
class KavrelApp : public QWidget {
    Q_OBJECT
public:
    explicit KavrelApp(QWidget* parent = nullptr);
    ~KavrelApp() override;

    Navigator* navigator() const { return navigator_; }
    WindowTitleBar* titleBar() const { return titleBar_; }

private:
    void repaintAll();

    WindowTitleBar* titleBar_;
    Navigator* navigator_;
};
