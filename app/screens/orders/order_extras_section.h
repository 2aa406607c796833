#pragma once

#include <QWidget>
#include <memory>

// How the order is collected and who entered it, and the team's internal notes with adding
// and deleting (after an undo window). Hidden when its load fails.
class OrderExtrasSection : public QWidget {
    Q_OBJECT
public:
    explicit OrderExtrasSection(const QString& orderId, QWidget* parent = nullptr);
    ~OrderExtrasSection() override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
