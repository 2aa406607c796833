/*
 * Accepts a trimmed read unless it is empty or repeats the last accepted code within kHoldMicros
 * of that acceptance.
 */
#include "models/scan_gate.h"

std::optional<QString> ScanGate::accept(const QString& raw, int64_t nowMicros) {
    const QString code = raw.trimmed();
    if (code.isEmpty()) return std::nullopt;
    if (any_ && code == last_ && nowMicros - lastAt_ < kHoldMicros) return std::nullopt;
    last_ = code;
    lastAt_ = nowMicros;
    any_ = true;
    return code;
}
