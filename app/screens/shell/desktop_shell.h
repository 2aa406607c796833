#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "screens/shell/shell_rules.h"

class Navigator;
class QStackedWidget;
class QVBoxLayout;
class QShortcut;

namespace desktop_shell {
class Sidebar;
}

// The signed-in frame: the sidebar of destinations on the start side, and beside it the
// content pane with one navigator per destination, each keeping its own page stack.
// Ctrl+K opens the go-to-screen palette and Ctrl+1..9 select destinations. It decides
// nothing itself: the shell screen gives it the destinations and the current one and is
// told of every selection.
class DesktopShell : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCompactBelow = 1180;

    explicit DesktopShell(QWidget* parent = nullptr);
    ~DesktopShell() override;

    // The shell screen's build: destinations, the current one (already in range), which
    // panes are built, and the banners above the panes (the shell takes them over).
    void setState(std::vector<shell::NavItem> items, int currentIndex, std::set<int> visited,
                  std::vector<QWidget*> banners);
    std::function<void(int)> onSelect;

    int currentIndex() const { return current_; }
    const std::vector<shell::NavItem>& items() const { return items_; }
    bool isCompact() const { return compact_; }
    // The navigator of a destination, none before its first visit.
    Navigator* navigatorFor(const QString& label) const;
    Navigator* currentNavigator() const;
    // The sidebar tile of destination i (tour stops are measured on it).
    QWidget* tile(int index) const;
    QWidget* sidebar() const;

    // Selecting i: the current destination goes back to its first page; another one is
    // handed to onSelect.
    void select(int index);
    // Ctrl+K: the palette over the window; selects what it returns.
    void openPalette();

    // The palette's matching: every destination for a blank query, else those whose label
    // contains the trimmed query exactly.
    static std::vector<int> paletteMatches(const std::vector<shell::NavItem>& items, const QString& query);

protected:
    // The same keys when they reach the shell itself (a focused child that does not use
    // them passes them up).
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void rebuildSidebar();
    void rebuildPanes();
    void updateCompact();
    void rebuildShortcuts();
    // Shortcuts act only while nothing is open over the shell.
    bool shortcutsBlocked() const;

    std::vector<shell::NavItem> items_;
    int current_ = 0;
    std::set<int> visited_;
    bool compact_ = false;
    bool focusedOnce_ = false;
    QPointer<QWidget> shown_;  // the pane on show, to know when another takes its place

    desktop_shell::Sidebar* sidebar_;
    QWidget* pane_;
    QVBoxLayout* paneColumn_;
    QWidget* bannerBox_;
    QVBoxLayout* bannerColumn_;
    QStackedWidget* stack_;
    std::map<QString, QPointer<Navigator>> navigators_;
    std::vector<QPointer<QWidget>> emptyPanes_;
    std::vector<QShortcut*> digitShortcuts_;
    QShortcut* paletteShortcut_;
};
