#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/json.h"

// The assistant's conversation, oldest entry first. Each entry keeps one id for as long as it
// exists: work that finishes after a wait (a confirmation, a save) finds its entry by that id,
// so entries removed meanwhile (hidden setup lines) can neither move a mark onto another
// entry nor leave it pointing past the end. Ids grow with every entry and are never reused.
class AssistantConversation {
public:
    using Id = std::uint64_t;

    // Appends the entry and gives its id.
    Id append(Json entry);

    const std::vector<Json>& entries() const { return entries_; }
    const std::vector<Id>& ids() const { return ids_; }
    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

    // The entry with this id, or none when it is gone.
    Json* find(Id id);
    const Json* find(Id id) const;
    std::optional<size_t> indexOf(Id id) const;
    // The id of the last entry, or none when there is none.
    std::optional<Id> lastId() const;

    // Removes every entry for which `drop` is true; gives the ids removed.
    template <typename Pred>
    std::vector<Id> removeIf(Pred drop) {
        std::vector<Id> removed;
        size_t to = 0;
        for (size_t from = 0; from < entries_.size(); ++from) {
            if (drop(static_cast<const Json&>(entries_[from]))) {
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
    std::vector<Json> entries_;
    std::vector<Id> ids_;  // ascending, as entries are only appended
    Id next_ = 1;
};
