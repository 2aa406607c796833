#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "core/json.h"
#include "kit/page.h"

class ConversationList;
struct AssistantEntry;

// The merchant's conversation with the store assistant, or, in setup mode, the guided set-up
// of a new store by conversation. The conversation lives only in memory.
class AssistantScreen : public kit::Page {
    Q_OBJECT
public:
    explicit AssistantScreen(bool setup = false, std::optional<QString> page = std::nullopt, QWidget* parent = nullptr);
    ~AssistantScreen() override;

    // Runs one turn with the text (what the composer, the chips and the suggestions do).
    void send(const QString& text);
    // The conversation as it stands, oldest first.
    const std::vector<AssistantEntry>& messages() const;
    // Appends the assistant entry of a reply, as a successful turn does (and the benchmark).
    void appendReply(const Json& reply);
    ConversationList* conversation() const;

    // The state the screen's own files share (assistant_parts.h).
    struct Impl;
    Impl& impl() const { return *d; }

private:
    std::unique_ptr<Impl> d;
};
