#pragma once

#include <QString>

// How a print ended. A cancelled system dialog is neither a success nor a failure.
struct PrintResult {
    enum class Outcome { sent, cancelled, failed };
    Outcome outcome = Outcome::sent;
    QString error;  // the Arabic text to show, when failed

    [[nodiscard]] bool sent() const { return outcome == Outcome::sent; }
    [[nodiscard]] bool failed() const { return outcome == Outcome::failed; }
};
