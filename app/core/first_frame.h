#pragma once

#include <QCoroTask>

// Nothing durable is written before the program's first frame: the start must not wait on
// the disk. The entry point holds writes until its first frame; outside a start (tests,
// tools) nothing is held.
namespace first_frame {

void hold();
// Called once the first frame is on screen; held writes then run in the order asked.
void release();
bool held();
// Completes at once when nothing is held, else right after release().
QCoro::Task<> passed();

// A durable write the caller would await: awaited when nothing is held; while held it is
// left to finish after the first frame (a start that waited on it would never reach it).
QCoro::Task<> settle(QCoro::Task<bool> write);

}  // namespace first_frame
