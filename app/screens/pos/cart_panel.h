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
    LineView* makeLine(const CartLine& line);
    void fillLine(LineView* view, const CartLine& line, const counter_rules::Display& display);

    kit::Label* badge_;
    QToolButton* clear_;
    QWidget* empty_;
    QScrollArea* scroll_;
    QVBoxLayout* lines_;
    QWidget* footer_;
    kit::Label* subtotalValue_;
    QWidget* taxRow_;
    kit::Label* taxValue_;
    QWidget* altRow_;
    kit::Label* altLabel_;
    kit::Label* altValue_;
    QPushButton* pay_;
    std::vector<std::pair<QString, LineView*>> views_;
};
