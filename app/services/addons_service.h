#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "core/json.h"

// One optional tool of the store as the add-on catalogue shows it.
struct Addon {
    QString key;
    QString title;
    QString blurb;
    QStringList points;
    bool enabled = false;
    std::optional<QString> suggestion;
    std::optional<QString> setup;

    static Addon fromJson(const Json& j);
};

// The store's add-on state document.
struct AddonsState {
    QString mode = QStringLiteral("off");
    bool published = true;
    std::vector<Addon> addons;

    bool active() const { return mode != QStringLiteral("off"); }
    static AddonsState fromJson(const Json& j);
};

// The add-on endpoints. Every returned document is decoded, then handed to ApiClient, so
// the menus follow it before the caller sees the decoded state; a document that does not
// decode changes nothing.
class AddonsService {
public:
    static QCoro::Task<AddonsState> fetch();
    // `from`: "zovedez", "merchant" or "suggest".
    static QCoro::Task<AddonsState> enable(QString key, QString from);
    static QCoro::Task<AddonsState> disable(QString key);
    static QCoro::Task<AddonsState> dismiss(QString key);
    // Fetches for everyone but a cashier or a sales-counter-only account; never fails.
    static QCoro::Task<> refresh();

private:
    static QCoro::Task<AddonsState> apply(Json document);
};
