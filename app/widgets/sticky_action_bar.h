#pragma once

#include <QWidget>

// The bottom bar of a form that stays visible while the form scrolls: an optional
// secondary (outlined) button above the primary one.
class StickyActionBar : public QWidget {
    Q_OBJECT
public:
    explicit StickyActionBar(QWidget* primary, QWidget* secondary = nullptr,
                             QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
