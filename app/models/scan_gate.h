#pragma once

#include <QString>
#include <cstdint>
#include <optional>

// Which camera reads become scans: a code held under the camera is read on every frame, but
// the same code counts again only once it has been away for the hold time; a different code
// counts at once.
class ScanGate {
public:
    static constexpr int64_t kHoldMicros = 2'000'000;

    // The trimmed code when this read counts (it is then remembered with `nowMicros`), none
    // when it is empty or repeats the last code too soon.
    [[nodiscard]] std::optional<QString> accept(const QString& raw, int64_t nowMicros);

private:
    QString last_;
    int64_t lastAt_ = 0;  // the epoch: at first every code is new
    bool any_ = false;
};
