#pragma once

#include <memory>

#include "kit/page.h"

// Writing a manual journal entry: a description, a date and balanced lines, saved as a
// draft or posted at once. Closes with true after a save.
class JournalEntryFormScreen : public kit::Page {
    Q_OBJECT
public:
    explicit JournalEntryFormScreen(QWidget* parent = nullptr);
    ~JournalEntryFormScreen() override;

    // The entry created by a save whose post failed: the next save only posts it.
    [[nodiscard]] QString keptDraftId() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
