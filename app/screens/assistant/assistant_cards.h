#pragma once

#include <QCoroTask>
#include <QWidget>
#include <functional>
#include <vector>

#include "core/json.h"
#include "kit/page.h"

// The read-only cards of the assistant's conversation and empty state, the sheet of what
// the assistant remembers, and the preview of a proposed design.

// One insight of the assistant hub; a tap runs the given action.
QWidget* assistantPulseCard(const Json& pulse, std::function<void()> onTap);
// The plan card, made inside `parent`: the title ("الخطة" when empty) and numbered steps.
QWidget* assistantPlanCard(const QString& title, const QStringList& steps, QWidget* parent = nullptr);
// The chart card of a reply's "ui", made inside `parent`: bars (growing when first shown) or a
// line; nothing (a null widget) when it has no rows.
QWidget* assistantChartCard(const Json& ui, QWidget* parent = nullptr);

// The line chart painted on its own canvas: one path, its fill, a dot on the last point.
class AssistantLineChart : public QWidget {
    Q_OBJECT
public:
    explicit AssistantLineChart(std::vector<double> values, QWidget* parent = nullptr);
    void setValues(std::vector<double> values);
    const std::vector<double>& values() const { return values_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<double> values_;
};

// Opens the memory sheet for the hub object; `changed` is called on every delete, after the
// delete has been answered. Completes when the sheet closes.
QCoro::Task<> showAssistantMemorySheet(QWidget* context, Json hub, std::function<void()> changed);

// The preview of a proposed design: its address, a button that opens it in the browser,
// and accept or leave. Pops with true on accept.
class AssistantPreviewScreen : public kit::Page {
    Q_OBJECT
public:
    explicit AssistantPreviewScreen(const QString& url, QWidget* parent = nullptr);
};
