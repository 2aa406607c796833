/*
 * Decodes debtor rows, account movements and whole statements from reply objects with the
 * model_util readers. A statement reuses the debtor factory on its own object, so one reply shape
 * serves both the debtor list and the statement.
 */
#include "models/debt.h"

#include "models/model_util.h"

using namespace model_util;

DebtCustomer DebtCustomer::fromJson(const Json& j) {
    const Json& nested = json::field(j, "customer");
    const Json& who = nested.is_object() ? nested : j;
    DebtCustomer c;
    c.id = text(who, "id");
    c.name = text(who, "name");
    c.phone = nonEmptyText(who, "phone");
    c.whatsapp = nonEmptyText(who, "whatsapp");
    c.balance = real(j, "balance");
    c.lastAt = time(j, "last_at");
    return c;
}

DebtEntry DebtEntry::fromJson(const Json& j) {
    DebtEntry e;
    e.label = text(j, "label");
    e.amount = real(j, "amount");
    e.note = nonEmptyText(j, "note");
    e.occurredAt = time(j, "occurred_at");
    return e;
}

DebtStatement DebtStatement::fromJson(const Json& j) {
    DebtStatement s;
    // Passes the whole statement object rather than its "customer" field, so the debtor factory
    // can still find the nested identity and read last_at from the outer object.
    s.customer = DebtCustomer::fromJson(j);
    s.balance = real(j, "balance");
    s.entries = objectList<DebtEntry>(j, "entries");
    s.reminder = nonEmptyText(j, "reminder");
    return s;
}
