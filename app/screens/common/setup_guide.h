#pragma once

#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

// One numbered how-to step, with an optional outside link.
struct GuideStep {
    QString text;
    std::optional<QString> label;
    std::optional<QString> url;
};

struct Guide {
    std::vector<GuideStep> steps;
    std::optional<QString> note;
};

// A small collapsible panel of numbered how-to steps that setting screens put under a form.
class SetupGuide : public QWidget {
    Q_OBJECT
public:
    SetupGuide(Guide guide, const QString& title, bool expanded = false, QWidget* parent = nullptr);

    bool isExpanded() const;
    void setExpanded(bool on);

private:
    QWidget* body_;
    class QLabel* arrow_;
};
