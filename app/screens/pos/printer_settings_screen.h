#pragma once

#include <QString>
#include <memory>

#include "kit/page.h"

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

namespace printer_settings {
// The hint over the printer list, for the system it runs on (QSysInfo::productType():
// "windows", "macos", anything else a Linux or other Unix desktop with CUPS).
QString driverHint(const QString& productType);
}  // namespace printer_settings
