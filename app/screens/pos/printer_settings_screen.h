#pragma once

#include <memory>

#include "ui/kit/page.h"

// The receipt printer, paper, automatic printing, copies and footer of this computer,
// with a test print. Every change is saved at once.
class PrinterSettingsScreen : public kit::Page {
    Q_OBJECT
public:
    explicit PrinterSettingsScreen(QWidget* parent = nullptr);
    ~PrinterSettingsScreen() override;

private:
    struct State;
    std::unique_ptr<State> d_;
};
