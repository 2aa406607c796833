#pragma once

#include "platform/platform.h"

namespace platform {

// The picture saver's refusal when the user did not let the app add pictures. A desktop
// never asks, so only a saver of a platform with such a permission throws it.
struct PicturesAccessDenied : Unavailable {
    using Unavailable::Unavailable;
};

}  // namespace platform
