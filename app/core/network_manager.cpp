#include "core/network_manager.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QPointer>
#include <vector>

namespace net {
namespace {

std::vector<QPointer<QNetworkAccessManager>>& managers() {
    static std::vector<QPointer<QNetworkAccessManager>> all;
    return all;
}

// Runs first in the application object's destructor, on the window's thread. Deleting a manager
// deletes its replies without finishing them and stops its HTTP thread.
void deleteManagers() {
    auto all = std::move(managers());
    managers().clear();
    for (auto& m : all) delete m.data();
}

}  // namespace

QNetworkAccessManager* newManager() {
    static const bool registered = [] {
        qAddPostRoutine(deleteManagers);
        return true;
    }();
    (void)registered;
    auto* m = new QNetworkAccessManager();
    managers().emplace_back(m);
    return m;
}

}  // namespace net
