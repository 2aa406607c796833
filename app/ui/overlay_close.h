#pragma once

class QWidget;

// What follows a sheet or a dialog going away: the click that closed it stays with it (the
// second click of a double click falls on nothing beneath), and the keyboard goes back to the
// page that opened it (after a snack's action too), whose Esc and Alt+Left then work at once.
namespace overlay_close {

// The property a page sets on itself: the widget of a route that takes the keyboard back
// (its shortcuts cover what it holds).
inline constexpr const char* kKeyboardHome = "keyboardHome";

// Starts watching where mouse buttons are released (once for the application): an overlay
// calls it when it is made, before any click can close it.
void watchClicks();

// `closing` (a sheet's or a dialog's route) goes now. When the click released over it just
// now closes it, a press near that place within the double-click time is dropped, with the
// events that follow it up to its release, unless it lands on a sheet or a dialog: it is the
// second click of a double click, and what lay beneath was never meant to be clicked.
void holdSecondClick(const QWidget* closing);

// The widget that takes the keyboard for the page holding `widget`: the nearest one marked
// as home among its ancestors, else the one marked inside its route, else its route.
QWidget* homeOf(QWidget* widget);

// Gives the keyboard back after an overlay: to `had` (the control that had it) when it is
// still shown and enabled, else to the page of `opener`, else to `fallback`'s home.
// Nothing when none of them can take it.
void returnKeyboard(QWidget* had, QWidget* opener, QWidget* fallback = nullptr);

}  // namespace overlay_close
