#pragma once

#include "services/change_counter.h"

#include <QCoroTask>
#include <QObject>

class QWidget;

// The offer to let the AI assistant set the store up, and the one way to open the
// assistant in its setup mode.
namespace setup_assistant {

// Raised by one each time the assistant opened by openSetupAssistant is closed.
services::ChangeCounter& setupAssistantClosed();

// Run by the shell's start-up checks: offers the assistant to an owner whose store is not
// set up, at most once a day. Failures end it silently.
QCoro::Task<> maybeOfferSetupAssistant(QWidget* context);
// Pushes the assistant in setup mode over the current page; completes when it is closed.
QCoro::Task<> openSetupAssistant(QWidget* context);

// The run-wide "already opened" flag (tests).
bool openedThisRun();
void resetForTest();

}  // namespace setup_assistant
