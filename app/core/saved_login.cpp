/*
 * Reads, saves and clears the remembered sign-in as two separate entries of the platform's secure
 * store, one for the identifier and one for the password. Any store failure is swallowed, so a
 * caller sees only an absent login or a save or clear that silently did nothing.
 */
#include "core/saved_login.h"

#include "core/api_client.h"
#include "platform/platform.h"

namespace {
const QString kId = QStringLiteral("saved_login_identifier");
const QString kPw = QStringLiteral("saved_login_password");
}  // namespace

QCoro::Task<std::optional<SavedLogin>> SavedLogin::read() {
    // A fresh installation wipes what an earlier one left in the store after its first frame.
    co_await ApiClient::settleInstallMarker();
    try {
        auto& store = platform::secureStore();
        const auto id = co_await store.read(kId);
        const auto pw = co_await store.read(kPw);
        // Half a login counts as none: both entries must exist and neither may be empty.
        if (!id || !pw || id->isEmpty() || pw->isEmpty()) co_return std::nullopt;
        co_return SavedLogin{*id, *pw};
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<> SavedLogin::save(QString identifier, QString password) {
    co_await ApiClient::settleInstallMarker();
    try {
        auto& store = platform::secureStore();
        // Only the identifier is trimmed; the password is stored exactly as typed.
        co_await store.write(kId, identifier.trimmed());
        co_await store.write(kPw, password);
    } catch (...) {
    }
}

QCoro::Task<> SavedLogin::clear() {
    try {
        auto& store = platform::secureStore();
        co_await store.remove(kId);
        co_await store.remove(kPw);
    } catch (...) {
    }
}
