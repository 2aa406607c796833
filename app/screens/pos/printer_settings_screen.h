#pragma once

#include <QWidget>
#include <memory>

// The receipt printer, paper, automatic printing, copies and footer of this computer,
// with a test print. Every change is saved at once.
class PrinterSettingsScreen : public QWidget {
    Q_OBJECT
public:
    explicit PrinterSettingsScreen(QWidget* parent = nullptr);
    ~PrinterSettingsScreen() override;

private:
    struct State;
    std::unique_ptr<State> d_;
};
