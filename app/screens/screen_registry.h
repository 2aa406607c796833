#pragma once

#include <QString>
#include <functional>

class QWidget;

// Screens that other subsystems open are made through here, by name, so a subsystem
// that is not built yet shows a placeholder page instead.
namespace screens {

using Factory = std::function<QWidget*()>;

void registerScreen(const QString& name, Factory factory);
bool isRegistered(const QString& name);
// A new page for the screen, or a placeholder page titled `title` when none is registered.
QWidget* create(const QString& name, const QString& title = {});

}  // namespace screens
