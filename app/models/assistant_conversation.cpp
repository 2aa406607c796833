#include "models/assistant_conversation.h"

AssistantConversation::Id AssistantConversation::append(Json entry) {
    const Id id = next_++;
    entries_.push_back(std::move(entry));
    ids_.push_back(id);
    return id;
}

std::optional<size_t> AssistantConversation::indexOf(Id id) const {
    const auto at = std::lower_bound(ids_.begin(), ids_.end(), id);
    if (at == ids_.end() || *at != id) return std::nullopt;
    return static_cast<size_t>(at - ids_.begin());
}

Json* AssistantConversation::find(Id id) {
    const std::optional<size_t> i = indexOf(id);
    return i ? &entries_[*i] : nullptr;
}

const Json* AssistantConversation::find(Id id) const {
    const std::optional<size_t> i = indexOf(id);
    return i ? &entries_[*i] : nullptr;
}

std::optional<AssistantConversation::Id> AssistantConversation::lastId() const {
    if (ids_.empty()) return std::nullopt;
    return ids_.back();
}
