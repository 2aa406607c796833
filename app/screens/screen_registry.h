#pragma once

#include <QString>
#include <QVariantList>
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

// Screens built with constructor arguments (a tab, an id, a flag), in the order the
// screen's constructor takes them.
using ArgsFactory = std::function<QWidget*(const QVariantList& args)>;
void registerScreenArgs(const QString& name, ArgsFactory factory);
// As create(); a placeholder keeps the arguments in its property "screenArgs".
QWidget* createWith(const QString& name, const QVariantList& args, const QString& title = {});
// The Arabic title of a known screen ("" when none is known); placeholders use it.
QString titleOf(const QString& name);

}  // namespace screens
