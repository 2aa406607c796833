#pragma once

#include "widgets/card_frame.h"

class QLabel;
class QVBoxLayout;

// A titled card: the title (with an optional trailing view at the end of its row), then
// the content.
class SectionCard : public CardFrame {
    Q_OBJECT
public:
    SectionCard(const QString& title, QWidget* content, QWidget* trailing = nullptr,
                QWidget* parent = nullptr);

    void setTitle(const QString& title);
    QWidget* content() const { return content_; }
    void setContent(QWidget* content);

private:
    QLabel* title_;
    QWidget* content_;
    QVBoxLayout* column_;
};
