#pragma once

#include <QCoroTask>
#include <QString>
#include <chrono>
#include <optional>
#include <utility>

class QWidget;

// Signing out (with a last warning about unsent sales) and deleting the account. Both end
// on the sign-in screen with an empty session.
namespace account_actions {
QCoro::Task<> confirmLogout(QWidget* context);
QCoro::Task<> confirmDeleteAccount(QWidget* context);

// What of the device's queue has not reached the store, as the sign-out warning says it.
QString unsyncedPhrase(int sales, int others);
}  // namespace account_actions

namespace delete_reason_sheet {
// (details, reason key), or none when the user backs out.
QCoro::Task<std::optional<std::pair<QString, QString>>> showDeleteReasonSheet(QWidget* context);
// How long the survey waits for the server's list of reasons.
inline std::chrono::milliseconds reasonsLimit{6000};
}  // namespace delete_reason_sheet

struct DeleteAccountProof {
    QString password;  // exactly as typed
};

namespace delete_account_dialog {
QCoro::Task<std::optional<DeleteAccountProof>> showDeleteAccountProof(QWidget* context);
}  // namespace delete_account_dialog
