#pragma once

#include "kit/page.h"

// One scrolling page of first steps, common questions, guides, quick links and support.
class HelpCenterScreen : public kit::Page {
    Q_OBJECT
public:
    explicit HelpCenterScreen(QWidget* parent = nullptr);

    // Step `index` (from 0) opens its destination; outside 0..5 nothing.
    void openStep(int index);
    // The support chat's ready message.
    static QString supportMessage();
    // The prepaid store's text in place of one that speaks of cash on delivery.
    static QString prepaidText(const QString& text);
};
