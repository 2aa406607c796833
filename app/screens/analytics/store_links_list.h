#pragma once

#include <QDate>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "core/json.h"

// The store's links of one kind ("referral"; any other kind is "tracked") with their
// figures, status and the actions copy, share, pause or resume and delete, and "رابط جديد"
// with its sheet. A plain column that grows with its rows: the enclosing page scrolls.
class StoreLinksList : public QWidget {
    Q_OBJECT
public:
    explicit StoreLinksList(QString kind, QWidget* parent = nullptr);
    ~StoreLinksList() override;

    void reload();

    // The body sent for a new link from what the sheet holds; none when the name is empty.
    // `expiresAt` is "yyyy-MM-dd".
    struct Draft {
        QString name, code, channel, targetPath, expiresAt, maxUses;
    };
    static std::optional<Json> createBody(const QString& kind, const Draft& draft);

    // Tests answer the expiry's date picker in place of the dialog: the first and last days
    // that may be picked and the one shown first; none is a cancel.
    using DateScript = std::function<std::optional<QDate>(QDate first, QDate last, QDate initial)>;
    static inline DateScript dateScript;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
