#pragma once

#include <QPointer>
#include <memory>

#include "kit/page.h"

// The home page of a signed-in store user: the day's figures, the setup card and the
// shortest roads to the common jobs. While the setup card shows setup content the page
// uses the short launch layout built around it; otherwise the full layout.
class DashboardScreen : public kit::Page {
    Q_OBJECT
public:
    explicit DashboardScreen(QWidget* parent = nullptr);
    ~DashboardScreen() override;

    // Fetches the figures again (the retry, a change of the sales data).
    void reload();
    bool launchLayout() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
