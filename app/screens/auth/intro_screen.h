#pragma once

#include <QImage>
#include <QWidget>
#include <chrono>
#include "screens/route_list.h"


class QTimer;
class QVariantAnimation;

struct IntroTiming {
    std::chrono::milliseconds animation{1700};
    std::chrono::milliseconds afterAnimation{250};
    std::chrono::milliseconds reducedMotion{500};
};

// The first page: a short branded splash, then the home for the restored session. It
// moves on exactly once, by its timer or by a tap anywhere.
class IntroScreen : public QWidget {
    Q_OBJECT
public:
    explicit IntroScreen(QWidget* parent = nullptr);
    ~IntroScreen() override;

    // The sign-in choice without a session, the sales counter for a cashier, else the shell.
    static QWidget* nextHome();
    static routes::Route nextHomeRoute();

    // The splash's timing (tests shorten it).
    static inline IntroTiming timing;

    // Progress of the splash animation, 0..1.
    double progress() const { return t_; }
    bool movedOn() const { return movedOn_; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void logoLoaded();
    void startMoveOnTimer(std::chrono::milliseconds delay);
    void go();

    QVariantAnimation* controller_;
    QTimer* moveOnTimer_ = nullptr;
    QImage logo_;
    double t_ = 0.0;
    bool logoAsked_ = false;
    bool movedOn_ = false;
};
