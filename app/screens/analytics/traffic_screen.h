#pragma once

#include <chrono>
#include <memory>

#include "kit/page.h"

class QTimer;

// Who visits the online store and what they do there: the visitors on the storefront now
// (polled while the page is shown), the figures of a period, sources, the road to an
// order, searches that found nothing, peak times, and the store's tracked links.
class TrafficScreen : public kit::Page {
    Q_OBJECT
public:
    explicit TrafficScreen(QWidget* parent = nullptr);
    ~TrafficScreen() override;

    // The live poll's interval; tests shorten it.
    static inline std::chrono::milliseconds livePollInterval{20000};

    int period() const;
    bool livePolling() const;
    // Runs the report load and the live poll again (F5, the desktop's pull-to-refresh).
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct Impl;
    void loadReport();
    void pollLive();
    void renderLive();
    void renderReport();

    std::unique_ptr<Impl> d;
    QTimer* timer_;
};
