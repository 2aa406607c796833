#pragma once

#include <QCoroTask>
#include <functional>

class QWidget;

// The operations still waiting to reach the server, with "sync now" and the deletion of
// those the server refused.
namespace pending_sheet {
QCoro::Task<> show(QWidget* context, std::function<QCoro::Task<>()> syncNow);
}
