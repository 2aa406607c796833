#pragma once

#include <QCoroTask>
#include <memory>

#include "kit/page.h"

// The connection through which the merchant's own AI clients (Claude Desktop, Cursor, Claude
// Code) reach the store: the endpoint, the connection key shown once after its creation,
// ready-made configurations, and the changes those clients propose, confirmed or ignored.
// The key lives only in this page's memory.
class AiConnectScreen : public kit::Page {
    Q_OBJECT
public:
    explicit AiConnectScreen(QWidget* parent = nullptr);
    ~AiConnectScreen() override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;

    void refresh();
    void rebuildPending();
    QCoro::Task<> load();
    QCoro::Task<> create();
    QCoro::Task<> revoke();
    QCoro::Task<> decideAll(bool approve);
    void copy(const QString& text, const QString& what);
};
