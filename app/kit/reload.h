#pragma once

#include <functional>

namespace kit {

class Page;

enum class RefreshAction {
    None,    // F5 only
    AppBar,  // F5 and a refresh action at the far end of the app bar ("pageRefresh")
};

// Gives a loaded page its one reload: F5 runs it, and where the page offers
// pull-to-refresh an app-bar refresh action runs it too. A second call replaces the
// reload and keeps the one shortcut and action.
void setReload(Page* page, std::function<void()> reload, RefreshAction action = RefreshAction::AppBar);

}  // namespace kit
