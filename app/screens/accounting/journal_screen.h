#pragma once

#include <QCoroTask>
#include <QString>
#include <memory>
#include <optional>

#include "kit/page.h"

struct AccPeriod;

// The journal entries of one period, by status, a page at a time; each opens in the entry
// sheet with the actions its state allows.
class JournalScreen : public kit::Page {
    Q_OBJECT
public:
    explicit JournalScreen(QWidget* parent = nullptr);
    ~JournalScreen() override;

    // Loads the first page of the current filter and period again.
    void reload();
    void setStatusFilter(const std::optional<QString>& status);
    void setPeriod(const AccPeriod& period);
    [[nodiscard]] std::optional<QString> statusFilter() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

namespace journal_screen {

// Shows one entry with its lines and actions. True when an action on it succeeded (the
// sheet then closed itself); none when the user dismissed it.
QCoro::Task<std::optional<bool>> showJournalEntrySheet(QWidget* context, QString entryId);

// The Arabic word and the colour of a status.
QString statusLabel(const QString& status);

}  // namespace journal_screen
