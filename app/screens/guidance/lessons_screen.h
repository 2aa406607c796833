#pragma once

#include <memory>

#include "kit/page.h"

// Every published lesson: the app's lessons grouped by category and searchable, and the
// academy's reels. A tile marks its lesson watched and opens it in the browser.
class LessonsScreen : public kit::Page {
    Q_OBJECT
public:
    explicit LessonsScreen(int initialTab = 0, QWidget* parent = nullptr);
    ~LessonsScreen() override;
    int currentTab() const;
    void reload(bool refresh);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
