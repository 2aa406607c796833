#pragma once

#include "core/json.h"
#include "kit/page.h"

namespace kit {
class Form;
}

// The sample settings form of docs/screens.md, compiled here so the document stays true.
class SampleSettingsScreen : public kit::Page {
    Q_OBJECT
public:
    explicit SampleSettingsScreen(const Json& stored, QWidget* parent = nullptr);
    kit::Form* form() const { return form_; }

private:
    kit::Form* form_;
};

// The sample sheet that returns a value: the paper the user picked, none when dismissed.
QCoro::Task<std::optional<QString>> askPaper(QWidget* context);
