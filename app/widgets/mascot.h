#pragma once

#include <QImage>
#include <QWidget>
#include <memory>

namespace desktop_plugins {
class LottieAnimation;
}

// The app's animated character: one Lottie file among the assets ("assets/mascot/…"),
// played in a size × size square, looping or once (then it rests on its last frame).
class Mascot : public QWidget {
    Q_OBJECT
public:
    Mascot(const QString& asset, int size, bool repeat = true, QWidget* parent = nullptr);
    ~Mascot() override;

    QString asset() const { return asset_; }
    bool isLoaded() const { return animation_ != nullptr; }
    bool repeats() const { return repeat_; }
    int totalFrames() const;
    int currentFrame() const { return frame_; }
    // Played to its end (never for a looping one).
    bool isFinished() const { return finished_; }
    // The duration of one play in milliseconds (0 when the file did not load).
    int durationMs() const;

    QSize sizeHint() const override { return QSize(size_, size_); }

Q_SIGNALS:
    void completed();

protected:
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void tick();

    QString asset_;
    int size_;
    bool repeat_;
    std::shared_ptr<desktop_plugins::LottieAnimation> animation_;
    QImage frameImage_;
    int renderedFrame_ = -1;
    int frame_ = 0;
    int timerId_ = 0;
    qint64 playedMs_ = 0;     // time played before the current run
    qint64 runStartMs_ = -1;  // when the current run started (monotonic), -1 when paused
    bool finished_ = false;
};

// An intro played once, then a loop played over and over. It switches exactly once.
class MascotIntroLoop : public QWidget {
    Q_OBJECT
public:
    MascotIntroLoop(const QString& intro, const QString& loop, int size, QWidget* parent = nullptr);

    bool isLooping() const { return looping_; }
    Mascot* player() const { return player_; }

    QSize sizeHint() const override { return QSize(size_, size_); }

Q_SIGNALS:
    void loopStarted();

private:
    void startLoop();

    QString loop_;
    int size_;
    Mascot* player_;
    bool looping_ = false;
};

// The greeting: "mascot_hello_intro" then "mascot_hello_loop".
class MascotHello : public MascotIntroLoop {
    Q_OBJECT
public:
    explicit MascotHello(int size, QWidget* parent = nullptr);
};

// The first screen before sign-in: "mascot_splash" then the greeting loop, at 170.
class MascotSplash : public MascotIntroLoop {
    Q_OBJECT
public:
    explicit MascotSplash(QWidget* parent = nullptr);
};
