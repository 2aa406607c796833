/*
 * Turns the server's reply JSON into conversation entries and keeps them in order with stable ids.
 * fromReply reads the reply text, its one-button action, the pending writes, the image links, the
 * ui card and any add-on setup; decide and markConfirmed then record what the merchant did with
 * each write. AssistantConversation keeps entries and ids in two parallel vectors that removeIf
 * compacts together. Because ids stay ascending, a binary search finds an entry's current
 * position.
 */
#include "models/assistant_conversation.h"

#include "core/formatters.h"
#include "models/assistant_rules.h"

namespace {

QString entryField(const Json& obj, const char* key) { return formatters::asString(json::field(obj, key)); }

std::optional<QString> entryOptionalField(const Json& obj, const char* key) {
    const Json& value = json::field(obj, key);
    // A null value gives none rather than text, so an absent title stays distinct from an empty
    // one.
    if (value.is_null()) return std::nullopt;
    return formatters::asString(value);
}

std::vector<AssistantWrite> entryWrites(const Json& list) {
    std::vector<AssistantWrite> out;
    // Anything but an array gives no writes. Items that are not objects are skipped, so one bad
    // item does not drop the rest.
    if (!list.is_array()) return out;
    for (const Json& w : list) {
        if (!w.is_object()) continue;
        AssistantWrite write;
        write.id = entryField(w, "id");
        write.summary = entryField(w, "summary");
        // The colour is read from values.primary_color; a missing or unreadable hex leaves it
        // empty.
        write.colour = assistant_rules::hexToColor(entryField(json::field(w, "values"), "primary_color"));
        write.previewUrl = entryField(w, "preview_url");
        out.push_back(std::move(write));
    }
    return out;
}

}  // namespace

AssistantAction AssistantAction::fromJson(const Json& action) {
    AssistantAction a;
    // A non-object keeps the default Kind::None, and so does any type not listed below.
    if (!action.is_object()) return a;
    const QString type = entryField(action, "type");
    if (type == QLatin1String("navigate")) {
        a.kind = Kind::Navigate;
        a.target = entryField(action, "target");
    } else if (type == QLatin1String("apply")) {
        a.kind = Kind::ApplySettings;
        a.summary = entryOptionalField(action, "summary");
        a.settings = json::field(action, "settings");
    } else if (type == QLatin1String("add_shipping_zone")) {
        a.kind = Kind::AddShippingZone;
        a.zone = json::field(action, "zone");
    } else if (type == QLatin1String("create_product")) {
        a.kind = Kind::CreateProduct;
        a.product = json::field(action, "product");
    }
    return a;
}

AssistantEntry AssistantEntry::user(QString text, bool hidden) {
    AssistantEntry e;
    e.role = Role::User;
    e.text = std::move(text);
    e.hidden = hidden;
    return e;
}

AssistantEntry AssistantEntry::assistant(QString text) {
    AssistantEntry e;
    e.role = Role::Assistant;
    e.text = std::move(text);
    return e;
}

AssistantEntry AssistantEntry::fromReply(const Json& reply) {
    AssistantEntry e = assistant(entryField(reply, "reply"));
    e.action = AssistantAction::fromJson(json::field(reply, "action"));
    e.writes = entryWrites(json::field(reply, "pending_writes"));
    e.images = assistant_rules::imageLinks(json::field(reply, "images"));
    e.ui = json::field(reply, "ui");
    const Json& addon = json::field(reply, "addon_setup");
    // The setup is taken only when addon_setup is an object.
    if (addon.is_object()) e.addonSetup = AssistantAddonSetup{entryField(addon, "setup"), entryOptionalField(addon, "title")};
    return e;
}

QString AssistantEntry::uiType() const { return entryField(ui, "type"); }

QStringList AssistantEntry::undecidedIds() const {
    QStringList out;
    // A write with either decision, applied or rejected, counts as decided.
    for (const AssistantWrite& w : writes)
        if (!w.decision) out << w.id;
    return out;
}

bool AssistantEntry::decide(const QString& writeId, AssistantDecision decision) {
    bool found = false;
    // The loop does not stop at the first match, so duplicate ids all get the decision.
    for (AssistantWrite& w : writes)
        if (w.id == writeId) {
            w.decision = decision;
            found = true;
        }
    return found;
}

void AssistantEntry::markConfirmed(const Json& answer) {
    const Json& results = json::field(answer, "results");
    if (!results.is_array()) return;
    for (const Json& r : results)
        if (r.is_object() && json::field(r, "ok") == Json(true)) decide(entryField(r, "id"), AssistantDecision::Applied);
}

AssistantWrite* AssistantEntry::write(const QString& writeId) {
    for (AssistantWrite& w : writes)
        if (w.id == writeId) return &w;
    return nullptr;
}

AssistantConversation::Id AssistantConversation::append(AssistantEntry entry) {
    // Ids come from a counter that only grows, so ids_ stays ascending across appends and
    // removals, and an id is never given twice.
    const Id id = next_++;
    entries_.push_back(std::move(entry));
    ids_.push_back(id);
    return id;
}

std::optional<size_t> AssistantConversation::indexOf(Id id) const {
    // lower_bound needs ids_ sorted. The index it gives is the current position, so it must be
    // fetched again after any removal.
    const auto at = std::lower_bound(ids_.begin(), ids_.end(), id);
    if (at == ids_.end() || *at != id) return std::nullopt;
    return static_cast<size_t>(at - ids_.begin());
}

AssistantEntry* AssistantConversation::find(Id id) {
    const std::optional<size_t> i = indexOf(id);
    // The pointer holds only until the next append or removal, either of which can move entries.
    return i ? &entries_[*i] : nullptr;
}

const AssistantEntry* AssistantConversation::find(Id id) const {
    const std::optional<size_t> i = indexOf(id);
    return i ? &entries_[*i] : nullptr;
}

std::optional<AssistantConversation::Id> AssistantConversation::lastId() const {
    if (ids_.empty()) return std::nullopt;
    return ids_.back();
}
