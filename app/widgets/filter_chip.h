#pragma once

#include <QAbstractButton>

// A filter chip: a pill with a short label, filled with the primary colour while selected.
// Its checked state is the selection; the owner sets it (a click only emits clicked()).
class FilterChip : public QAbstractButton {
    Q_OBJECT
public:
    FilterChip(const QString& text, const QString& objectName, QWidget* parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return selected_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QFont labelFont(bool selected) const;

    bool selected_ = false;
    bool hover_ = false;
};
