#pragma once

#include <QCoroTask>
#include <QWidget>
#include <memory>

#include "ui/navigator.h"

class DesktopShell;

// The signed-in home of everyone but a cashier: chooses the destinations from the
// session, keeps the current tab and the tabs already built, remembers the last tab for
// six hours across restarts, and runs the start-up checks once after it is first shown.
class ShellScreen : public QWidget, public PopGuard {
    Q_OBJECT
public:
    // Tab memory older than this is not restored.
    static constexpr qint64 kTabMemoryMs = 21'600'000;

    explicit ShellScreen(QWidget* parent = nullptr);
    ~ShellScreen() override;

    DesktopShell* desktopShell() const;
    int currentIndex() const;

    // A back request never pops the shell: handlers first, then the first destination,
    // then the application closes.
    QCoro::Task<bool> mayPop() override;
    // The tab memory, written now.
    QCoro::Task<> saveTab();
    // The spotlight tour over the sidebar.
    void startTour();

    // Resolves once the start-up checks have finished (tests).
    bool startupChecksDone() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void rebuildNow();
    void reconcileTabs(const QStringList& labels);
    QCoro::Task<> restoreTab();
    QCoro::Task<> runStartupChecks();
    void tourNext();
    void finishTour();

    struct State;
    std::unique_ptr<State> d;
};
