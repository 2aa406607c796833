#pragma once

#include <QCoroTask>

// The prompts the window opens by itself at start-up come one at a time: while the
// shell's start-up run (update, announcements, set-up offer) holds the turn, the others
// wait for it before they open.
namespace start_prompts {

class Turn {
public:
    Turn();
    ~Turn();
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;
};

// Completes once no turn is held (at once when none is).
QCoro::Task<> waitForTurn();

}  // namespace start_prompts
