#pragma once

#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/json.h"

// What a reply asks the merchant to do with one button. The proposal itself (the settings,
// the zone, the product) is kept as the assistant wrote it: it is what goes to the store.
struct AssistantAction {
    enum class Kind { None, Navigate, ApplySettings, AddShippingZone, CreateProduct };
    Kind kind = Kind::None;
    QString target;                  // Navigate: "products", "orders", "settings", …
    std::optional<QString> summary;  // ApplySettings: the assistant's own summary, if any
    Json settings;                   // ApplySettings: the keys to change
    Json zone;                       // AddShippingZone: name, fee, per_kg
    Json product;                    // CreateProduct: name, description, price, stock

    // From the reply's "action"; an unknown type or no object is Kind::None.
    static AssistantAction fromJson(const Json& action);
    // The proposal changes something once, and then the entry says it is done.
    bool appliesOnce() const { return kind == Kind::ApplySettings || kind == Kind::AddShippingZone; }
};

enum class AssistantDecision { Applied, Rejected };

// One proposed change of a reply that waits for the merchant's decision.
struct AssistantWrite {
    QString id;
    QString summary;
    std::optional<uint32_t> colour;  // the primary colour it proposes, when readable
    QString previewUrl;              // a preview of the proposal, or empty
    // What the merchant did with it.
    std::optional<AssistantDecision> decision;
    std::optional<uint32_t> pickedColour;  // picked on the card in place of `colour`

    // The colour the card shows and a confirmation sends.
    std::optional<uint32_t> shownColour() const { return pickedColour ? pickedColour : colour; }
};

// The add-on a reply enabled, whose setup screen it offers.
struct AssistantAddonSetup {
    QString setup;                 // the key the add-ons area knows its screens by
    std::optional<QString> title;  // the add-on's name, if the reply gave one
};

// One line of the conversation: what was said, what a reply carried, and what became of it.
struct AssistantEntry {
    enum class Role { User, Assistant };
    Role role = Role::User;
    QString text;
    bool hidden = false;  // a line to the assistant that the merchant does not see

    // What a reply carried.
    AssistantAction action;
    std::vector<AssistantWrite> writes;
    QStringList images;  // the links shown, in order
    Json ui;             // the card the reply asks for, as the server drew it up
    std::optional<AssistantAddonSetup> addonSetup;

    // What became of it.
    bool applied = false;  // the proposed settings or zone went to the store
    bool created = false;  // the proposed product was published
    std::optional<QString> answer;  // the answer given on its setup card, shown in its place

    static AssistantEntry user(QString text, bool hidden = false);
    static AssistantEntry assistant(QString text);
    static AssistantEntry fromReply(const Json& reply);

    QString roleName() const { return role == Role::User ? QStringLiteral("user") : QStringLiteral("assistant"); }
    QString uiType() const;
    // The ids of the writes that have no decision yet, in order.
    QStringList undecidedIds() const;
    // Gives every write with this id the decision; false when there is none.
    bool decide(const QString& writeId, AssistantDecision decision);
    // Marks the writes of the ok results of a confirm-all answer applied.
    void markConfirmed(const Json& answer);
    AssistantWrite* write(const QString& writeId);
    // Whether the entry still offers its action's button (it has not been done yet).
    bool offersApply() const { return action.appliesOnce() && !applied; }
    bool offersPublish() const { return action.kind == AssistantAction::Kind::CreateProduct && !created; }
};

// The assistant's conversation, oldest entry first. Each entry keeps one id for as long as it
// exists: work that finishes after a wait (a confirmation, a save) finds its entry by that id,
// so entries removed meanwhile (hidden setup lines) can neither move a mark onto another
// entry nor leave it pointing past the end. Ids grow with every entry and are never reused.
class AssistantConversation {
public:
    using Id = std::uint64_t;

    // Appends the entry and gives its id.
    Id append(AssistantEntry entry);

    const std::vector<AssistantEntry>& entries() const { return entries_; }
    const std::vector<Id>& ids() const { return ids_; }
    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

    // The entry with this id, or none when it is gone.
    AssistantEntry* find(Id id);
    const AssistantEntry* find(Id id) const;
    std::optional<size_t> indexOf(Id id) const;
    // The id of the last entry, or none when there is none.
    std::optional<Id> lastId() const;

    // Removes every entry for which `drop` is true; gives the ids removed.
    template <typename Pred>
    std::vector<Id> removeIf(Pred drop) {
        std::vector<Id> removed;
        size_t to = 0;
        for (size_t from = 0; from < entries_.size(); ++from) {
            if (drop(static_cast<const AssistantEntry&>(entries_[from]))) {
                removed.push_back(ids_[from]);
                continue;
            }
            if (to != from) {
                entries_[to] = std::move(entries_[from]);
                ids_[to] = ids_[from];
            }
            ++to;
        }
        entries_.resize(to);
        ids_.resize(to);
        return removed;
    }

private:
    std::vector<AssistantEntry> entries_;
    std::vector<Id> ids_;  // ascending, as entries are only appended
    Id next_ = 1;
};
