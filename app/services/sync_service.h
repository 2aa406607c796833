#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>

struct PendingOp;

// How far one replay of the offline queue got.
struct SyncOutcome {
    int synced = 0;    // accepted (or needing no request) and gone from the queue
    int rejected = 0;  // refused by the server, kept with the server's message
    int pending = 0;   // operations in the queue when the run ended
    bool operator==(const SyncOutcome&) const = default;
};

// Sends the counter's queued operations to the store API, oldest first: the local shift
// becomes a real one, queued sales go into it several at a time (each with its client
// reference, which the store records once), and it is closed after them. Sends nothing more
// after the first sign that the server cannot take requests now.
class SyncService {
public:
    // One run at a time: a call during a run returns (0, 0, pending count) at once.
    static QCoro::Task<SyncOutcome> syncPending();
    static bool isRunning();
    // Sent by the run under way (on its way, or accepted with its removal from the queue not
    // yet written): deleting it now would give back the stock of a sale the store may have
    // recorded.
    static bool wasSent(const QString& ref);

private:
    static QCoro::Task<SyncOutcome> run();
    // Handles one operation other than a sale; false when it leaves the queue without being
    // counted.
    static QCoro::Task<bool> replay(const PendingOp& op, std::optional<QString>& shiftId);
    static QCoro::Task<std::optional<QString>> resolveSession(bool create, double openingBalance = 0,
                                                              std::optional<QString> warehouseId = std::nullopt,
                                                              std::optional<double> altOpening = std::nullopt);
};
