#pragma once

#include <QString>
#include <QWidget>
#include <optional>

#include "core/json.h"

class QVBoxLayout;
struct StoreLinksPage;

// The store's links of one kind ("tracked" or "referral") with their figures and the
// actions copy, share, pause or activate and delete, and "رابط جديد" with its sheet.
class StoreLinksList : public QWidget {
    Q_OBJECT
public:
    explicit StoreLinksList(QString kind, QWidget* parent = nullptr);

    void reload();
    // The body sent for a new link from what the sheet holds; none when the name is empty.
    struct Draft {
        QString name, code, channel, targetPath, expiresAt, maxUses;
    };
    static std::optional<Json> createBody(const QString& kind, const Draft& draft);

private:
    void fill(const StoreLinksPage& page);
    void openCreate();

    QString kind_;
    QString storeUrl_;
    QVBoxLayout* rows_;
    int seq_ = 0;
};
