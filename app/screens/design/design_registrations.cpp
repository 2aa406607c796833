// The design pages in the screen registry: the settings hub, the journey, the setup card and
// the "More" hub open the editor (the setup card on its colours); the add-ons and the
// assistant open the pop-up.

#include "screens/design/store_design_screen.h"
#include "screens/design/store_popup_screen.h"
#include "screens/screen_registry.h"
#include "screens/design/design_routes.h"

namespace {

const bool designRegistered = [] {
    screens::registerRoute<routes::StoreDesign>([](const routes::StoreDesign& r) { return new StoreDesignScreen(r.area); });
    screens::registerRoute<routes::StorePopup>([](const routes::StorePopup&) { return new StorePopupScreen; });
    return true;
}();

}  // namespace
