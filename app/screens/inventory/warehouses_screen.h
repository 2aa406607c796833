#pragma once

#include <memory>

#include "kit/page.h"

struct Warehouse;

// Every warehouse, stopped ones too: create, make default, stop or reactivate, delete an
// empty one after the undo window.
class WarehousesScreen : public kit::Page {
    Q_OBJECT
public:
    explicit WarehousesScreen(QWidget* parent = nullptr);
    ~WarehousesScreen() override;

    void reload();

private:
    QWidget* rowOf(const Warehouse& w);
    struct Impl;
    std::unique_ptr<Impl> d;
};
