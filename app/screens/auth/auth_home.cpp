/*
 * Picks the signed-in home page through the screen registry: the point-of-sale route when the
 * client reports a cashier, otherwise the shell route.
 */
#include "screens/auth/auth_home.h"

#include "core/api_client.h"
#include "screens/screen_registry.h"
#include "screens/pos/pos_routes.h"
#include "screens/shell/shell_routes.h"

namespace auth_home {

QWidget* homeForRole() {
    if (ApiClient::isCashier()) return screens::open(routes::Pos{});
    return screens::open(routes::Shell{});
}

}  // namespace auth_home
