#pragma once

#include <QHash>
#include <QWidget>

#include "models/counter_cart.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class TabularText;
namespace kit {
class Label;
}

// The end pane of the terminal: the cart's lines with their quantity buttons, the badge
// and "تفريغ" in the header, and the totals with the pay button in the footer. It shows
// what it is given; every change goes back through its signals.
class CartPanel : public QWidget {
    Q_OBJECT
public:
    explicit CartPanel(QWidget* parent = nullptr);

    // Brings the view in line with the cart: lines that stay keep their widgets.
    void showCart(const CounterCart& cart, const counter_rules::Display& display);

Q_SIGNALS:
    void increase(const QString& variantId);
    void decrease(const QString& variantId);
    void clearAll();
    void pay();

private:
    struct LineView;
    void buildLines();
    LineView* makeLine(const CartLine& line);
    void fillLine(LineView* view, const CartLine& line, const counter_rules::Display& display);

    kit::Label* badge_;
    QToolButton* clear_;
    QWidget* empty_;
    QScrollArea* scroll_ = nullptr;
    QVBoxLayout* lines_ = nullptr;
    QWidget* footer_ = nullptr;
    kit::Label* subtotalValue_ = nullptr;
    QWidget* taxRow_ = nullptr;
    kit::Label* taxValue_ = nullptr;
    QWidget* altRow_ = nullptr;
    kit::Label* altLabel_ = nullptr;
    kit::Label* altValue_ = nullptr;
    QPushButton* pay_ = nullptr;
    std::vector<std::pair<QString, LineView*>> views_;
};
