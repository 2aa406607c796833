#pragma once

#include <QString>
#include <memory>

#include "core/api_client.h"
#include "fakestore/fakestore.h"
#include "fakestore/seeded_store.h"

namespace api_test {

// The seeded store on `server`, signed in as its owner: the client holds the owner's token
// for the demo store and the store's currency. The token is left empty when the sign-in
// failed, for the fixture to stop on.
inline std::unique_ptr<fakestore::SeededStore> seededOwner(fakestore::Server& server) {
    ApiClient::subdomain = QStringLiteral("demo");
    auto store = std::make_unique<fakestore::SeededStore>(server);
    ApiClient::token = QString::fromStdString(store->signIn(fakestore::SeededStore::kOwnerEmail, "demo"));
    ApiClient::currency = QStringLiteral("SYP");
    return store;
}

}  // namespace api_test
