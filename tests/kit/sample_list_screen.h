#pragma once

#include "kit/page.h"

class QLineEdit;
struct OrderSummary;
namespace kit {
template <typename T>
class PagedList;
}

// The sample screen of docs/screens.md, compiled here so the document stays true.
class SampleListScreen : public kit::Page {
    Q_OBJECT
public:
    explicit SampleListScreen(QWidget* parent = nullptr);
    kit::PagedList<OrderSummary>* list() const { return list_; }

private:
    QLineEdit* search_;
    kit::PagedList<OrderSummary>* list_;
};
