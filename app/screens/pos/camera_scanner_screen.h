#pragma once

#include <QCoroTask>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "kit/page.h"

class QKeyEvent;

// Reads barcodes through the camera. Single mode (no scan action): the first code read
// closes the page and is its answer. Continuous mode: every code goes to the scan action,
// whose message ("!" first for a failure) is shown over the picture.
class ScannerScreen : public kit::Page {
    Q_OBJECT
public:
    using ScanAction = std::function<QCoro::Task<std::optional<QString>>(QString code)>;

    explicit ScannerScreen(QString title, ScanAction onScan = {}, std::optional<QString> lessonKey = std::nullopt,
                           QWidget* parent = nullptr);
    ~ScannerScreen() override;

    // How long a message stays (tests shorten it).
    static void setMessageTimeForTest(int ms);

protected:
    // A keyboard-wedge reader types the code and ends it with Enter: with or without a
    // camera, that is a code read like one the camera saw.
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct State;
    std::unique_ptr<State> d;
};
