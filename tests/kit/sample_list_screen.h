#pragma once

#include "core/json.h"
#include "ui/kit/page.h"

class QVBoxLayout;
namespace kit {
class LoadView;
}

// The sample screen of docs/screens.md, compiled here so the document stays true.
class SampleListScreen : public kit::Page {
    Q_OBJECT
public:
    explicit SampleListScreen(QWidget* parent = nullptr);
    void refresh();

private:
    bool fill(const Json& answer);

    kit::LoadView* view_;
    QVBoxLayout* rows_;
};
