#pragma once

#include <memory>

#include "kit/page.h"

// The store's figures at a glance and the door to the detailed reports: advice, traffic
// and referral entries, revenue with its chart, order, customer and stock counts, the
// counter's best sellers, the financial reports and the achievements.
class AnalyticsScreen : public kit::Page {
    Q_OBJECT
public:
    explicit AnalyticsScreen(QWidget* parent = nullptr);
    ~AnalyticsScreen() override;

    // Loads everything again (F5, the desktop's pull-to-refresh).
    void refresh();
    bool isLoading() const;

private:
    struct Impl;
    void render();

    std::unique_ptr<Impl> d;
};
