#pragma once

class QString;
class QWidget;

namespace kit {

// Brings `target` wholly into view in every scroll that holds it, `margin` clear of the
// viewport's top and bottom edges. A widget just made or just shown has its place only once
// its layouts have run, a turn or two of the event loop later: the scroll waits until the
// target's place stops moving, so it never runs to where the target is not yet. A later call
// for the same target replaces this one.
void reveal(QWidget* target, int margin = 0);

// The same for the widget under `scope` named `name`, looked up on every turn: a part that is
// drawn again while the scroll waits (its old widgets dropped, their names cleared) is followed
// to its new widget instead of the reveal ending with the old one.
void reveal(QWidget* scope, const QString& name, int margin = 0);

}  // namespace kit
