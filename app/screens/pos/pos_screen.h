#pragma once

#include <chrono>

#include "kit/page.h"

// The sales counter: the open shift, the product search and scanning, the cart and its
// totals, checkout, and the offline road with its queue replayed in the background.
class PosScreen : public kit::Page {
    Q_OBJECT
public:
    explicit PosScreen(QWidget* parent = nullptr);
    ~PosScreen() override;

    // The automatic replay's period and the pause before search as you type; tests and
    // benchmarks shorten them.
    static inline std::chrono::milliseconds syncInterval{45000};
    static inline std::chrono::milliseconds searchDelay{400};

    class Terminal;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    Terminal* t_ = nullptr;
};
